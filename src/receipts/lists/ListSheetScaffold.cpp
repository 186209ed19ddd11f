#include "receipts/lists/ListSheetScaffold.h"

#include "common/views/ListPieces.h"
#include "receipts/lists/DailyListState.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velto::receipts {

namespace {

QCoro::Task<> previewOver(QPointer<QWidget> host, ui::Page* page)
{
    co_await showListPreview(std::move(host), page);
}

// The line "نوع الصنف:" with the item, wrapping onto further lines when long.
QWidget* itemLine(const QString& item, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(ui::iconLabel(QStringLiteral("category"), ui::Theme::secondaryText, 18, line), 0,
                      Qt::AlignTop);
    layout->addWidget(ui::textLabel(QStringLiteral("نوع الصنف:"), 14, QFont::Bold, line), 0, Qt::AlignTop);
    QLabel* value = ui::textLabel(item, 14, QFont::Normal, line);
    value->setObjectName(QStringLiteral("itemText"));
    value->setWordWrap(true);
    layout->addWidget(value, 1);
    return line;
}

} // namespace

DailyListCard::DailyListCard(const RowMap& row, const DayBadge& badge, const QString& item, bool selected,
                             QWidget* parent)
    : DailyListCard(row.text(QStringLiteral("id")), listCustomerName(row), badge.text,
                    badge.late ? ui::Theme::errorText : ui::Theme::secondaryText, selected, parent)
{
    m_lines->addWidget(itemLine(item, this));
}

DailyListCard::DailyListCard(QString id, const QString& name, const QString& pill, const QColor& pillColour,
                             bool selected, QWidget* parent)
    : SelectableCard(parent), m_id(std::move(id)), m_lines(new QVBoxLayout(this))
{
    m_lines->setContentsMargins(16, 14, 16, 14);
    m_lines->setSpacing(10);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    m_box = new views::SelectionCheckbox(
        selected, [this](bool on) { emit boxToggled(on); }, this);
    top->addWidget(m_box);
    top->addWidget(cardTitle(name, this), 1);
    top->addWidget(dayPill(pill, pillColour, this));
    m_lines->addLayout(top);
    SelectableCard::setSelected(selected);
}

void DailyListCard::showSelected(bool selected)
{
    m_box->setSelected(selected);
    setSelected(selected);
}

DailyListSheet::DailyListSheet(AppContext& context, DailyListSheetSetup setup, QWidget* parent)
    : QWidget(parent), m_context(context), m_setup(std::move(setup)), m_selectAll(new SelectAllChip(this)),
      m_print(new ListPrintButton(this)), m_header(new QHBoxLayout)
{
    setObjectName(m_setup.objectName);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(sheetTitle(m_setup.title, this));

    m_header->setContentsMargins(16, 0, 16, 0);
    m_header->addWidget(m_selectAll);
    m_header->addStretch();
    layout->addLayout(m_header);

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
}

void DailyListSheet::bind(DailyListState* list)
{
    m_list = list;
    connect(m_selectAll, &SelectAllChip::tapped, m_list, &DailyListState::toggleAll);
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    connect(m_list, &DailyListState::changed, this, &DailyListSheet::render);
    render();
    load();
}

QList<DailyListCard*> DailyListSheet::listedCards() const
{
    return m_listed;
}

void DailyListSheet::render()
{
    if (m_list->listRevision() != m_shownRevision)
        renderList();
    const ListSelection& selection = m_list->selection();
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it)
        it.value()->showSelected(selection.contains(it.key()));
    m_selectAll->setTicked(selection.coversAll(m_list->rows()));
    m_print->show(int(selection.ids().size()), m_list->isPrintRunning());
}

void DailyListSheet::renderList()
{
    m_shownRevision = m_list->listRevision();
    m_cards.clear();
    m_listed.clear();
    // Taken out now, deleted later: the retry button that asked for this may still be running.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    listCleared();
    if (!m_list->loadError().isEmpty()) {
        m_rows->addWidget(listMessage(QStringLiteral("cloud_off"), m_list->loadError(), m_column,
                                      [sheet = QPointer<DailyListSheet>(this)] {
                                          if (sheet)
                                              sheet->load();
                                      }));
        return;
    }
    const RowList& rows = m_list->rows();
    if (m_list->isLoading()) {
        for (int i = 0; i < 6; ++i)
            m_rows->addWidget(views::shimmerCard(m_column));
    } else if (rows.isEmpty()) {
        m_rows->addWidget(listMessage(m_setup.emptyIcon, m_setup.emptyText, m_column));
        return;
    } else {
        const QDate today = m_list->today();
        const ListSelection& selection = m_list->selection();
        for (const RowMap& row : rows) {
            DailyListCard* card = buildCard(row, today, selection.contains(row.text(QStringLiteral("id"))));
            const QString id = card->id();
            connect(card, &SelectableCard::tapped, m_list, [list = m_list, id] { list->toggle(id); });
            connect(card, &DailyListCard::boxToggled, m_list,
                    [list = m_list, id](bool on) { list->setSelected(id, on); });
            m_cards.insert(id, card);
            m_listed.append(card);
            m_rows->addWidget(placeCard(card));
        }
    }
    if (QWidget* footer = buildFooter())
        m_rows->addWidget(footer);
    m_rows->addStretch();
}

QCoro::Task<> DailyListSheet::print()
{
    if (m_list->isPrintRunning())
        co_return;
    const QPointer<QWidget> host(this);
    const QPointer<DailyListState> list(m_list);
    const ShowPreviewPage show = [host](ui::Page* page) { return previewOver(host, page); };
    const ReportContent content = m_setup.report;
    const QString fileName = m_setup.reportFile;
    co_await preparePdfPreview(this, m_context, *m_list, content, fileName, show);
    if (list)
        list->setPrintRunning(false);
}

QCoro::Task<> showDailyListSheet(QWidget* anchor, DailyListSheet* sheet)
{
    co_await openListSheet(anchor, sheet, dailyListSheetOptions());
}

} // namespace velto::receipts
