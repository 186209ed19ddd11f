#include "settings/export/DataExportDialog.h"

#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/views/NoticeSnackBar.h"
#include "settings/export/DataExportState.h"
#include "ui/AccentControls.h"
#include "ui/FilledButton.h"
#include "ui/FittedScrollArea.h"
#include "ui/Overlays.h"
#include "ui/PushButton.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace velto::settings {

namespace {

struct TableChoice
{
    ExportTable table;
    QString text;
};

const QList<TableChoice>& tableChoices()
{
    // Both texts end in a blank, as the merchant has always seen them.
    static const QList<TableChoice> choices{
        {ExportTable::Customers, QStringLiteral("بيانات العملاء والموردين")},
        {ExportTable::Installments, QStringLiteral("الأقساط والمبالغ المتبقية ")},
        {ExportTable::Payments, QStringLiteral("المبالغ المسددة ")},
    };
    return choices;
}

QRadioButton* formatRadio(const QString& text, const QColor& accent, QWidget* parent)
{
    auto* radio = new QRadioButton(text, parent);
    radio->setFont(ui::Theme::pixelFont(15, QFont::Medium));
    ui::makeAccentChoice(radio, accent);
    return radio;
}

} // namespace

DataExportDialog::DataExportDialog(AppContext& context, QColor accent, QWidget* parent)
    : QWidget(parent), m_state(new DataExportState(context, this))
{
    setObjectName(QStringLiteral("DataExportDialog"));
    // The sheet follows its content's height as the progress rows come and go.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new ui::FittedScrollArea(this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(12);

    QLabel* title = ui::centredLabel(QStringLiteral("سحب البيانات"), 20, QFont::Bold, this);
    title->setObjectName(QStringLiteral("title"));
    ui::setTextColour(title, accent);
    column->addWidget(title);

    auto* formats = new QHBoxLayout;
    formats->setSpacing(24);
    m_excel = formatRadio(QStringLiteral("Excel (XLSX)"), accent, this);
    m_csv = formatRadio(QStringLiteral("CSV"), accent, this);
    formats->addStretch();
    formats->addWidget(m_excel);
    formats->addWidget(m_csv);
    formats->addStretch();
    column->addLayout(formats);
    column->addWidget(ui::horizontalDivider(this));

    for (const TableChoice& choice : tableChoices()) {
        auto* box = new QCheckBox(choice.text, this);
        box->setFont(ui::Theme::pixelFont(15));
        box->setMinimumHeight(36);
        ui::makeAccentChoice(box, accent);
        connect(box, &QCheckBox::toggled, this,
                [this, table = choice.table](bool on) { m_state->setChosen(table, on); });
        m_tables.append(box);
        column->addWidget(box);
    }

    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    ui::makeAccentProgress(m_progress, accent);
    column->addWidget(m_progress);
    m_progressText = ui::centredLabel(QString(), 14, QFont::Medium, this);
    ui::setTextColour(m_progressText, ui::Theme::secondaryText);
    column->addWidget(m_progressText);
    m_progressDetail = ui::centredLabel(QString(), 13, QFont::Normal, this);
    m_progressDetail->setObjectName(QStringLiteral("progressDetail"));
    m_progressDetail->setWordWrap(true);
    ui::setTextColour(m_progressDetail, ui::Theme::secondaryText);
    column->addWidget(m_progressDetail);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_cancel = new ui::PushButton(QStringLiteral("إلغاء"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setMinimumHeight(48);
    m_cancel->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    ui::makeOutlined(m_cancel, ui::Theme::grey, 12);
    m_export = new ui::FilledButton(QStringLiteral("استخراج"), accent, QStringLiteral("download"), this);
    m_export->setObjectName(QStringLiteral("export"));
    m_export->setMinimumHeight(48);
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_export, 1);
    column->addLayout(buttons);
    scroll->setContent(content);
    outer->addWidget(scroll);

    connect(m_excel, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_state->setFormat(ExportFormat::Excel);
    });
    connect(m_csv, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_state->setFormat(ExportFormat::Csv);
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
    connect(m_export, &QPushButton::clicked, this, [this] { m_state->exportData(); });
    connect(m_state, &DataExportState::changed, this, &DataExportDialog::render);
    connect(m_state, &DataExportState::notice, this,
            [this](const Notice& notice) { showNotice(this, notice); });
    connect(m_state, &DataExportState::exported, this, [this] { ui::closeOverlay(this); });
    render();
}

QRadioButton* DataExportDialog::formatButton(ExportFormat format) const
{
    return format == ExportFormat::Excel ? m_excel : m_csv;
}

QCheckBox* DataExportDialog::tableBox(ExportTable table) const
{
    for (int i = 0; i < tableChoices().size(); ++i)
        if (tableChoices().at(i).table == table)
            return m_tables.at(i);
    return nullptr;
}

void DataExportDialog::render()
{
    const bool busy = m_state->busy();
    formatButton(m_state->format())->setChecked(true);
    for (int i = 0; i < m_tables.size(); ++i) {
        m_tables.at(i)->setChecked(m_state->isChosen(tableChoices().at(i).table));
        m_tables.at(i)->setEnabled(!busy);
    }
    for (QWidget* control : {static_cast<QWidget*>(m_excel), static_cast<QWidget*>(m_csv),
                             static_cast<QWidget*>(m_cancel), static_cast<QWidget*>(m_export)})
        control->setEnabled(!busy);
    m_progress->setVisible(busy);
    m_progressText->setVisible(busy);
    m_progress->setValue(int(std::lround(m_state->progress() * 100)));
    m_progressText->setText(m_state->progressText());
    m_progressDetail->setVisible(busy && !m_state->progressDetail().isEmpty());
    m_progressDetail->setText(m_state->progressDetail());
}

QCoro::Task<> openDataExport(QWidget* anchor, AppContext& context, QColor accent)
{
    if (!storedUserId(context.prefs)) {
        showNotice(anchor, Notice::plain(QStringLiteral("لم يتم العثور على المستخدم الحالي")));
        co_return;
    }
    ui::SheetOptions options;
    options.draggable = false;
    options.max = 1.0;
    // The sheet's result does not matter: the tile is done once it is shown.
    (void)ui::showBottomSheet(anchor, new DataExportDialog(context, accent), options);
    co_return;
}

} // namespace velto::settings
