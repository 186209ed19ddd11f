#include "home/lists/DailyPaymentsSheet.h"

#include "common/AppContext.h"
#include "common/views/ListPieces.h"
#include "core/Clock.h"
#include "home/lists/DailyPaymentCard.h"
#include "home/lists/DailyPaymentsState.h"
#include "home/lists/ListSheetChrome.h"
#include "receipts/documents/ReportPreview.h"
#include "ui/Animations.h"
#include "ui/DatePicker.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velto::home {

namespace {

QCoro::Task<> previewOver(QPointer<QWidget> host, ui::Page* page)
{
    co_await showListPreview(std::move(host), page);
}

QString nameOf(const RowMap& row)
{
    const QVariant name = row.embedded(QStringLiteral("customers")).value(QStringLiteral("cust_name"));
    return name.isNull() || !name.isValid() ? QStringLiteral("غير معروف") : name.toString();
}

// One line of the summary: a text at the start and an amount at the end.
QWidget* summaryLine(const QString& text, const QString& amount, bool boldText, QWidget* parent,
                     QLabel** amountLabel = nullptr)
{
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(4, 0, 4, 0);
    QLabel* label = ui::textLabel(text, 15, boldText ? QFont::Bold : QFont::Normal, line);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    QLabel* value = ui::textLabel(amount, 15, QFont::Bold, line);
    layout->addWidget(value);
    if (amountLabel)
        *amountLabel = value;
    return line;
}

} // namespace

DailyPaymentsSheet::DailyPaymentsSheet(AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_state(new DailyPaymentsState(context, this)),
      m_selectAll(new SelectAllChip(this)), m_dayChip(new QPushButton(this)),
      m_print(new ListPrintButton(this))
{
    setObjectName(QStringLiteral("DailyPaymentsSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(sheetTitle(QStringLiteral("تسديدات العملاء اليومية"), this));

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 16, 0);
    header->addWidget(m_selectAll);
    header->addStretch();
    m_dayChip->setObjectName(QStringLiteral("dayChip"));
    m_dayChip->setIcon(ui::icon(QStringLiteral("calendar_today"), ui::Theme::primary, 20));
    m_dayChip->setFont(ui::Theme::pixelFont(14, QFont::Bold));
    m_dayChip->setMinimumHeight(36);
    m_dayChip->setMinimumWidth(150);
    // The day reads left to right, after its icon.
    m_dayChip->setLayoutDirection(Qt::LeftToRight);
    ui::makeOutlined(m_dayChip, ui::Theme::primary, 12);
    header->addWidget(m_dayChip);
    layout->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("listScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_column = new QWidget;
    ui::setSurface(m_column, ui::Theme::background);
    m_rows = new QVBoxLayout(m_column);
    m_rows->setContentsMargins(16, 4, 16, 16);
    m_rows->setSpacing(12);
    scroll->setWidget(m_column);
    layout->addWidget(scroll, 1);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("printBar"));
    ui::setTopRoundedSurface(bar, ui::Theme::background, 20);
    ui::dropShadow(bar, 16, 30, -2);
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(16, 16, 16, 16);
    barLayout->addWidget(m_print);
    layout->addWidget(bar);

    connect(m_selectAll, &SelectAllChip::tapped, m_state, &DailyPaymentsState::toggleAll);
    connect(m_dayChip, &QPushButton::clicked, this, [this] { chooseDay(); });
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    connect(m_state, &DailyPaymentsState::changed, this, &DailyPaymentsSheet::render);
    render();
    m_state->loadDailyPayments();
}

QList<DailyPaymentCard*> DailyPaymentsSheet::cards() const
{
    QList<DailyPaymentCard*> out;
    for (int i = 0; i < m_rows->count(); ++i)
        if (auto* card = qobject_cast<DailyPaymentCard*>(m_rows->itemAt(i)->widget()))
            out.append(card);
    return out;
}

QString DailyPaymentsSheet::shownTotal() const
{
    return m_total ? m_total->text() : QString();
}

void DailyPaymentsSheet::render()
{
    m_dayChip->setText(m_state->dayText());
    if (m_state->listRevision() != m_shownRevision)
        renderList();
    const ListSelection& selection = m_state->selection();
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it)
        it.value()->showSelected(selection.contains(it.key()));
    m_selectAll->setTicked(selection.coversAll(m_state->rows()));
    m_print->show(int(selection.ids().size()), m_state->isPrintRunning());
}

void DailyPaymentsSheet::renderList()
{
    m_shownRevision = m_state->listRevision();
    m_cards.clear();
    m_total = nullptr;
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const RowList& rows = m_state->rows();
    if (!m_state->loadError().isEmpty()) {
        m_rows->addWidget(listMessage(QStringLiteral("cloud_off"), m_state->loadError(), m_column,
                                      [state = QPointer<DailyPaymentsState>(m_state)] {
                                          if (state)
                                              state->loadDailyPayments();
                                      }));
        return;
    }
    if (m_state->isLoading()) {
        for (int i = 0; i < 6; ++i)
            m_rows->addWidget(views::shimmerCard(m_column));
    } else if (rows.isEmpty()) {
        m_rows->addWidget(
            listMessage(QStringLiteral("money_off"), QStringLiteral("لا توجد تسديدات اليوم"), m_column));
        return;
    } else {
        const QDate today = m_context.clock.now().date();
        const ListSelection& selection = m_state->selection();
        for (const RowMap& row : rows) {
            auto* card = new DailyPaymentCard(row, today, selection.contains(row.text(QStringLiteral("id"))),
                                              m_column);
            const QString id = card->id();
            connect(card, &SelectableCard::tapped, m_state, [state = m_state, id] { state->toggle(id); });
            connect(card, &DailyPaymentCard::boxToggled, m_state,
                    [state = m_state, id](bool on) { state->setSelected(id, on); });
            m_cards.insert(id, card);
            m_rows->addWidget(card);
        }
    }
    // The summary stands whenever there are rows, also while another day loads.
    if (!rows.isEmpty())
        m_rows->addWidget(buildSummary());
    m_rows->addStretch();
}

QWidget* DailyPaymentsSheet::buildSummary()
{
    auto* box = new QWidget(m_column);
    box->setObjectName(QStringLiteral("daySummary"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(10);
    layout->addWidget(ui::horizontalDivider(box));
    layout->addWidget(ui::textLabel(QStringLiteral("التسديدات المسددة اليوم:"), 16, QFont::Bold, box));
    for (const RowMap& row : m_state->rows())
        layout->addWidget(summaryLine(
            nameOf(row), views::listMoneyText(row.value(QStringLiteral("amount_paid"))), false, box));
    layout->addWidget(ui::horizontalDivider(box));
    layout->addWidget(
        summaryLine(QStringLiteral("المجموع:"), views::listMoneyText(m_state->total()), true, box, &m_total));
    m_total->setObjectName(QStringLiteral("dayTotal"));
    return box;
}

QCoro::Task<> DailyPaymentsSheet::chooseDay()
{
    const ui::PageGuard guard(this);
    const QPointer<DailyPaymentsState> state(m_state);
    ui::DatePickerOptions options;
    options.initial = m_state->day().date();
    options.first = m_state->firstDay();
    options.last = m_state->lastDay();
    options.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    options.accent = ui::Theme::primary;
    const std::optional<QDate> picked = co_await ui::showDatePicker(this, options);
    if (guard.gone() || !state)
        co_return;
    co_await state->chooseDailyPaymentsDay(picked);
}

QCoro::Task<> DailyPaymentsSheet::print()
{
    if (m_state->isPrintRunning())
        co_return;
    const QPointer<QWidget> host(this);
    const QPointer<DailyPaymentsState> state(m_state);
    const receipts::ShowPreviewPage show = [host](ui::Page* page) { return previewOver(host, page); };
    const receipts::ReportContent content = &dailyPaymentsReport;
    const QString fileName = QStringLiteral("تسديدات_يومية.pdf");
    co_await receipts::preparePdfPreview(this, m_context, *m_state, content, fileName, show);
    if (state)
        state->setPrintRunning(false);
}

QCoro::Task<> showDailyPaymentsSheet(QWidget* anchor, AppContext& context)
{
    auto* sheet = new DailyPaymentsSheet(context);
    ui::fadeAndGrowIn(sheet, 500, 0.95, ui::easeOutBack(), QEasingCurve::InOutCubic);
    const ui::SheetOptions options = dailyListSheetOptions();
    co_await ui::showBottomSheet(anchor, sheet, options);
}

} // namespace velto::home
