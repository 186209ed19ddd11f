#include "receipts/lists/ListSheetScaffold.h"

#include "common/views/ListPieces.h"
#include "receipts/lists/DailyListState.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/VirtualColumn.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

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

namespace {

// What a card's line keeps beside a text that wraps (the margins, the box, the pill or the label
// before it, the amount after it): a text narrower than the column less this stays on one line.
constexpr int kBesideWrappingText = 320;

// A row of the list's column: one widget inside the sheet's margins. The widget it held before goes
// when it is handed another (taken out at once, deleted later: it may be the one whose click asked
// for the change).
class ListRow : public QWidget
{
public:
    explicit ListRow(QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
    {
        m_layout->setSpacing(0);
    }
    void hold(QWidget* content, const QMargins& margins)
    {
        clear();
        m_layout->setContentsMargins(margins);
        content->setParent(this);
        m_layout->addWidget(content);
        content->show();
        // Measured before it is shown: its styles are taken now.
        ensurePolished();
    }
    void clear()
    {
        if (QLayoutItem* item = m_layout->takeAt(0)) {
            if (QWidget* old = item->widget()) {
                old->hide();
                old->setParent(nullptr);
                old->deleteLater();
            }
            delete item;
        }
    }

private:
    QVBoxLayout* m_layout;
};

QWidget* summaryHead(const QString& title, QWidget* parent)
{
    auto* head = new QWidget(parent);
    head->setObjectName(QStringLiteral("daySummary"));
    auto* layout = new QVBoxLayout(head);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(ui::horizontalDivider(head));
    layout->addWidget(ui::textLabel(title, 16, QFont::Bold, head));
    return head;
}

QWidget* summaryTotal(const QString& total, QWidget* parent)
{
    auto* tail = new QWidget(parent);
    auto* layout = new QVBoxLayout(tail);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(ui::horizontalDivider(tail));
    QLabel* amount = nullptr;
    layout->addWidget(summaryLine(QStringLiteral("المجموع:"), total, true, tail, &amount));
    amount->setObjectName(QStringLiteral("dayTotal"));
    return tail;
}

} // namespace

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

    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("listArea"));
    ui::setSurface(area, ui::Theme::background);
    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    m_body = new QStackedWidget(area);
    areaLayout->addWidget(m_body);

    // An empty or failed list's message.
    auto* scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("listScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_messages = new QWidget;
    m_messages->setAutoFillBackground(false);
    m_messageLayout = new QVBoxLayout(m_messages);
    m_messageLayout->setContentsMargins(16, 4, 16, 16);
    scroll->setWidget(m_messages);
    m_body->addWidget(scroll);

    m_view = new ui::VirtualColumn(m_body);
    m_view->setObjectName(QStringLiteral("listRows"));
    m_view->setMargins(0);
    m_view->setSpacing(0);
    m_view->setFactory([](QWidget* parent) -> QWidget* { return new ListRow(parent); });
    m_view->setBinder([this](QWidget* slot, int row) { bindRow(slot, row); });
    // The shapes follow the width: a text that fitted its line may wrap on a narrower one.
    m_view->viewport()->installEventFilter(this);
    m_body->addWidget(m_view);
    layout->addWidget(area, 1);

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

QWidget* DailyListSheet::column() const
{
    return m_view->viewport();
}

QString DailyListSheet::shownTotal() const
{
    return m_summary ? m_summary->total : QString();
}

QString DailyListSheet::cardShape(const RowMap& row, const QDate&) const
{
    return row.text(QStringLiteral("id"));
}

QString DailyListSheet::wrapShape(const QString& text, int pixelSize, QFont::Weight weight) const
{
    const int room = m_view->viewport()->width() - kBesideWrappingText;
    if (room <= 0)
        return text;
    const int font = pixelSize * 1000 + int(weight);
    auto metrics = m_metrics.find(font);
    if (metrics == m_metrics.end())
        metrics = m_metrics.emplace(font, QFontMetrics(ui::Theme::pixelFont(pixelSize, weight))).first;
    // A short text fits without being shaped: no sign is twice as wide as the font's widest.
    const int widest = metrics->second.maxWidth();
    if (widest > 0 && text.size() * 2 * widest <= room)
        return {};
    const QString key = QString::number(font) + QLatin1Char('|') + text;
    auto advance = m_advances.constFind(key);
    if (advance == m_advances.cend())
        advance = m_advances.insert(key, metrics->second.horizontalAdvance(text));
    return *advance <= room ? QString() : text;
}

QString DailyListSheet::dailyCardShape(const RowMap& row, const DayBadge& badge, const QString& item) const
{
    return badge.text + QLatin1Char('|') + wrapShape(listCustomerName(row), 16, QFont::Bold) +
           QLatin1Char('|') + wrapShape(item, 14, QFont::Normal);
}

bool DailyListSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show) &&
        m_view->viewport()->width() != m_shapesWidth && m_body->currentWidget() == m_view)
        showRows();
    return QWidget::eventFilter(watched, event);
}

DailyListSheet::RowAt DailyListSheet::rowAt(int row) const
{
    if (row < m_leadRows)
        return {m_list->isLoading() ? RowKind::Placeholder : RowKind::Card, row};
    const int summaryRow = row - m_leadRows;
    if (summaryRow == 0)
        return {RowKind::SummaryHead, 0};
    if (summaryRow <= m_list->rows().size())
        return {RowKind::SummaryLine, summaryRow - 1};
    return {RowKind::SummaryTotal, 0};
}

QList<DailyListCard*> DailyListSheet::listedCards() const
{
    QList<std::pair<int, DailyListCard*>> bound;
    for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it) {
        const auto& [row, card] = it.value();
        if (m_view->widgetFor(row) == it.key())
            bound.append({row, card});
    }
    std::sort(bound.begin(), bound.end());
    QList<DailyListCard*> cards;
    for (const auto& [row, card] : std::as_const(bound))
        cards.append(card);
    return cards;
}

void DailyListSheet::render()
{
    if (m_list->listRevision() != m_shownRevision)
        renderList();
    const ListSelection& selection = m_list->selection();
    for (const auto& [row, card] : std::as_const(m_bound))
        card->showSelected(selection.contains(card->id()));
    m_selectAll->setTicked(selection.coversAll(m_list->rows()));
    m_print->show(int(selection.ids().size()), m_list->isPrintRunning());
}

void DailyListSheet::renderList()
{
    m_shownRevision = m_list->listRevision();
    // Taken out now, deleted later: the retry button that asked for this may still be running.
    while (QLayoutItem* item = m_messageLayout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    m_leadRows = 0;
    m_summary.reset();
    if (!m_list->loadError().isEmpty()) {
        m_messageLayout->addWidget(listMessage(QStringLiteral("cloud_off"), m_list->loadError(), m_messages,
                                               [sheet = QPointer<DailyListSheet>(this)] {
                                                   if (sheet)
                                                       sheet->load();
                                               }));
    } else if (!m_list->isLoading() && m_list->rows().isEmpty()) {
        m_messageLayout->addWidget(listMessage(m_setup.emptyIcon, m_setup.emptyText, m_messages));
    } else {
        m_leadRows = m_list->isLoading() ? 6 : int(m_list->rows().size());
        m_summary = summary();
    }
    if (m_leadRows == 0) {
        m_messageLayout->addStretch();
        m_view->setRowCount(0);
        m_bound.clear();
        for (ListRow* row : m_view->viewport()->findChildren<ListRow*>(Qt::FindDirectChildrenOnly))
            row->clear();
        m_body->setCurrentIndex(0);
        return;
    }
    m_body->setCurrentWidget(m_view);
    showRows();
}

// Every row's shape at the column's width, then the rows in view filled anew.
void DailyListSheet::showRows()
{
    const int count = m_leadRows + (m_summary ? int(m_list->rows().size()) + 2 : 0);
    // Shaped at the width the column shows them at: until it is laid out, no rows (its resize
    // brings them).
    if (!m_view->viewport()->isVisible() || m_view->viewport()->width() <= kBesideWrappingText) {
        m_shapesWidth = -1;
        m_view->setRowCount(0);
        return;
    }
    m_shapesWidth = m_view->viewport()->width();
    QList<int> shapes;
    shapes.reserve(count);
    for (int row = 0; row < count; ++row)
        shapes.append(shapeOf(row));
    // The rows of the last rendering go first: none of them is bound by what it no longer is.
    m_view->setRowCount(0);
    m_view->setRowShapes(shapes);
    m_view->setRowCount(count);
}

int DailyListSheet::shapeOf(int row)
{
    const RowAt at = rowAt(row);
    QString key;
    switch (at.kind) {
    case RowKind::Placeholder:
    case RowKind::Card:
        // The first has a little room above it, the last the column's margin under it, unless the
        // summary follows.
        key = at.index == 0 ? QStringLiteral("first ") : QString();
        if (at.index == m_leadRows - 1)
            key += m_summary ? QStringLiteral("above ") : QStringLiteral("last ");
        if (at.kind == RowKind::Placeholder)
            key += QStringLiteral("placeholder");
        else
            key += QStringLiteral("card ") + cardShape(m_list->rows().at(at.index), m_list->today());
        break;
    case RowKind::SummaryHead:
        key = QStringLiteral("head");
        break;
    case RowKind::SummaryLine: {
        const SummaryLine line = m_summary->line(m_list->rows().at(at.index));
        key = QStringLiteral("line ") + QLatin1Char(line.boldText ? 'b' : 'r') +
              wrapShape(line.text, 15, line.boldText ? QFont::Bold : QFont::Normal);
        if (!line.hint.isEmpty())
            key += QStringLiteral(" hint ") + wrapShape(line.hint, 13, QFont::Normal);
        break;
    }
    case RowKind::SummaryTotal:
        key = QStringLiteral("total");
        break;
    }
    const auto known = m_shapeIds.constFind(key);
    if (known != m_shapeIds.cend())
        return *known;
    const int id = int(m_shapeIds.size());
    m_shapeIds.insert(key, id);
    return id;
}

void DailyListSheet::bindRow(QWidget* slot, int row)
{
    auto* holder = static_cast<ListRow*>(slot);
    const RowAt at = rowAt(row);
    m_bound.remove(slot);
    switch (at.kind) {
    case RowKind::Placeholder:
    case RowKind::Card: {
        const QMargins margins(16, at.index == 0 ? 4 : 0, 16,
                               at.index == m_leadRows - 1 && !m_summary ? 16 : 12);
        if (at.kind == RowKind::Placeholder) {
            holder->hold(views::shimmerCard(holder), margins);
            return;
        }
        const RowMap& data = m_list->rows().at(at.index);
        const QString id = data.text(QStringLiteral("id"));
        DailyListCard* card = buildCard(data, m_list->today(), m_list->selection().contains(id));
        connect(card, &SelectableCard::tapped, m_list, [list = m_list, id] { list->toggle(id); });
        connect(card, &DailyListCard::boxToggled, m_list,
                [list = m_list, id](bool on) { list->setSelected(id, on); });
        holder->hold(placeCard(card), margins);
        m_bound.insert(slot, {row, card});
        return;
    }
    case RowKind::SummaryHead:
        holder->hold(summaryHead(m_summary->title, holder), QMargins(16, 4, 16, 0));
        return;
    case RowKind::SummaryLine: {
        const SummaryLine line = m_summary->line(m_list->rows().at(at.index));
        holder->hold(receipts::summaryLine(line.text, line.amount, line.boldText, holder, nullptr, line.hint),
                     QMargins(16, 10, 16, 0));
        return;
    }
    case RowKind::SummaryTotal:
        holder->hold(summaryTotal(m_summary->total, holder), QMargins(16, 10, 16, 20));
        return;
    }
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
