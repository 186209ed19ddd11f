/*
 * Builds a day's list sheet around a virtual column that holds widgets just for the rows in view.
 * A change of the list state reaches render(), which rebuilds the listing when its revision moved,
 * then refreshes the ticks, the chip and the print button. A new listing is first shaped: each row
 * gets a number standing for its height, in short steps driven by a timer, and after the last one
 * the listing replaces the one shown and bindRow() fills the rows from it. A derived sheet calls
 * bind() once its list exists, since rendering, shaping and printing read m_list.
 */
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
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace velto::receipts {

namespace {

// The guarded pointer comes by value, so it belongs to the coroutine and not to a caller that may
// be gone by then.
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
    // Icon and label are held to the top, so they stay beside the item's first line when it wraps.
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

// Builds the card through the other constructor, then adds the item line, so what a derived
// constructor appends to lines() lands under the item. A late badge takes the error colour,
// another the secondary one.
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
    // The box reports the wish and leaves the list alone: bindRow() connects boxToggled to the
    // list, whose change comes back through render() and showSelected().
    m_box = new views::SelectionCheckbox(
        selected, [this](bool on) { emit boxToggled(on); }, this);
    top->addWidget(m_box);
    top->addWidget(cardTitle(name, this), 1);
    top->addWidget(dayPill(pill, pillColour, this));
    m_lines->addLayout(top);
    SelectableCard::setSelected(selected);
}

// Box and frame each keep a state of their own, so both are set here; setSelected() alone would
// leave the box behind.
void DailyListCard::showSelected(bool selected)
{
    m_box->setSelected(selected);
    setSelected(selected);
}

namespace {

// How long one step of shaping a listing runs before the event loop turns: the rows of a long day
// are shaped over several steps, so the window goes on painting and taking input meanwhile.
constexpr qint64 kShapeStepNs = 8'000'000;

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
        // Emptied first, so the layout holds one item at most; clear() relies on that when it
        // takes item 0 alone.
        clear();
        m_layout->setContentsMargins(margins);
        content->setParent(this);
        m_layout->addWidget(content);
        // Changing a widget's parent hides it, so it has to be shown again.
        content->show();
        // Measured before it is shown: its styles are taken now.
        ensurePolished();
    }
    void clear()
    {
        if (QLayoutItem* item = m_layout->takeAt(0)) {
            if (QWidget* old = item->widget()) {
                // Hidden before it loses its parent, since a visible widget without one would be a
                // window. Without the parent it no longer counts among the row's children while
                // its deletion waits for the event loop.
                old->hide();
                old->setParent(nullptr);
                old->deleteLater();
            }
            // takeAt() hands the item to the caller. Deleting it frees the layout's entry, not the
            // widget.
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
    // summaryLine() hands back the amount's label here, so the name goes on the figure and not on
    // the whole line.
    QLabel* amount = nullptr;
    layout->addWidget(summaryLine(QStringLiteral("المجموع:"), total, true, tail, &amount));
    amount->setObjectName(QStringLiteral("dayTotal"));
    return tail;
}

} // namespace

// Builds the widgets only; m_list stays null until bind(), so nothing here may render or load.
DailyListSheet::DailyListSheet(AppContext& context, DailyListSheetSetup setup, QWidget* parent)
    : QWidget(parent), m_context(context), m_setup(std::move(setup)), m_selectAll(new SelectAllChip(this)),
      m_print(new ListPrintButton(this)), m_header(new QHBoxLayout), m_shapeTimer(new QTimer(this))
{
    m_shapeTimer->setSingleShot(true);
    // Zero interval and single shot: a step runs once when the event loop comes round, and
    // shapeStep() starts the timer again while rows are left.
    m_shapeTimer->setInterval(0);
    connect(m_shapeTimer, &QTimer::timeout, this, &DailyListSheet::shapeStep);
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
    // Added first, so it is page 0 of the stack, the number renderList() selects for a message.
    m_body->addWidget(scroll);

    m_view = new ui::VirtualColumn(m_body);
    m_view->setObjectName(QStringLiteral("listRows"));
    // The column adds no gaps of its own. bindRow() puts them into each row's margins, as they
    // depend on the row's place, and so they count towards the height a shape stands for.
    m_view->setMargins(0);
    m_view->setSpacing(0);
    // The factory makes empty holders and the binder fills them; bindRow() casts its slot to
    // ListRow without a check, so the two have to change together.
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

// Called once per sheet, as a second call would double the connections. m_list is set before
// render() reads it, and the sheet is rendered before load() so that it shows the list's present
// state at once.
void DailyListSheet::bind(DailyListState* list)
{
    m_list = list;
    connect(m_selectAll, &SelectAllChip::tapped, m_list, &DailyListState::toggleAll);
    // The task is dropped here: a QCoro coroutine starts at once and runs on without being
    // awaited.
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    connect(m_list, &DailyListState::changed, this, &DailyListSheet::render);
    render();
    load();
}

// A card is built under the viewport only for a moment; ListRow::hold() then moves it, or the
// frame around it, into its row.
QWidget* DailyListSheet::column() const
{
    return m_view->viewport();
}

// Reads the listing on show, so while a new one is still being shaped this stays the old total.
QString DailyListSheet::shownTotal() const
{
    return m_listing.summary ? m_listing.summary->total : QString();
}

// The id makes the key unique to the row, so no two cards with different ids share a height.
QString DailyListSheet::cardShape(const RowMap& row, const QDate&) const
{
    return row.text(QStringLiteral("id"));
}

// Gives the part of a shape key that a text decides. At a viewport 720 wide the room is 400: a
// text of 390 gives "", so all such cards share a shape, while one of 410 gives itself, so only
// cards with that same text share its height.
QString DailyListSheet::wrapShape(const QString& text, int pixelSize, QFont::Weight weight) const
{
    const int room = m_view->viewport()->width() - kBesideWrappingText;
    // With no room left the text counts as wrapping.
    if (room <= 0)
        return text;
    // Size and weight in one number: 16 pixels at weight 700 give 16700.
    const int font = pixelSize * 1000 + int(weight);
    auto metrics = m_metrics.find(font);
    if (metrics == m_metrics.end())
        metrics = m_metrics.emplace(font, QFontMetrics(ui::Theme::pixelFont(pixelSize, weight))).first;
    // A short text fits without being shaped: no sign is twice as wide as the font's widest.
    const int widest = metrics->second.maxWidth();
    // With 400 of room and a widest sign of 20, texts of up to 10 characters pass here (10 * 2 *
    // 20 = 400) and are neither measured nor stored.
    if (widest > 0 && text.size() * 2 * widest <= room)
        return {};
    const QString key = QString::number(font) + QLatin1Char('|') + text;
    // The stored width depends on font and text, not on the column, so shaping again after a
    // resize only compares it with the new room.
    auto advance = m_advances.constFind(key);
    if (advance == m_advances.cend())
        advance = m_advances.insert(key, metrics->second.horizontalAdvance(text));
    return *advance <= room ? QString() : text;
}

// The pill's text goes in whole, as it takes room beside the name. The sizes and weights must
// match the labels' own: 14 and normal is what itemLine() sets the item in.
QString DailyListSheet::dailyCardShape(const RowMap& row, const DayBadge& badge, const QString& item) const
{
    return badge.text + QLatin1Char('|') + wrapShape(listCustomerName(row), 16, QFont::Bold) +
           QLatin1Char('|') + wrapShape(item, 14, QFont::Normal);
}

bool DailyListSheet::eventFilter(QObject* watched, QEvent* event)
{
    // Once rows are shown at a width, a change of height alone does nothing. Rows that were held
    // back leave m_shapesWidth at -1, which no width equals, so the next show or resize brings
    // them.
    if (watched == m_view->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show) &&
        m_view->viewport()->width() != m_shapesWidth && m_body->currentWidget() == m_view)
        showRows();
    return QWidget::eventFilter(watched, event);
}

// Five cards with a summary make 5 + 5 + 2 = 12 rows, the 2 being the head and the total. Six
// placeholders over a summary without rows make 8.
int DailyListSheet::Listing::rowCount() const
{
    return leadRows + (summary ? int(rows.size()) + 2 : 0);
}

// With three cards and a summary, rows 0 to 2 are the cards, 3 the head, 4 to 6 the lines with
// index 0 to 2, and 7 the total. Without a summary rowCount() ends at leadRows, so no row gets
// past the first test.
DailyListSheet::RowAt DailyListSheet::Listing::rowAt(int row) const
{
    if (row < leadRows)
        return {placeholders ? RowKind::Placeholder : RowKind::Card, row};
    const int summaryRow = row - leadRows;
    if (summaryRow == 0)
        return {RowKind::SummaryHead, 0};
    if (summaryRow <= rows.size())
        return {RowKind::SummaryLine, summaryRow - 1};
    return {RowKind::SummaryTotal, 0};
}

QList<DailyListCard*> DailyListSheet::listedCards() const
{
    QList<std::pair<int, DailyListCard*>> bound;
    for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it) {
        const auto& [row, card] = it.value();
        // An entry counts only while the column still shows that widget for that row.
        if (m_view->widgetFor(row) == it.key())
            bound.append({row, card});
    }
    // The hash has no order of its own; the pairs sort by row first, which puts the cards from top
    // to bottom.
    std::sort(bound.begin(), bound.end());
    QList<DailyListCard*> cards;
    for (const auto& [row, card] : std::as_const(bound))
        cards.append(card);
    return cards;
}

void DailyListSheet::render()
{
    // With an unchanged revision the row widgets stay and only the ticks below are brought up to
    // date.
    if (m_list->listRevision() != m_shownRevision)
        renderList();
    const ListSelection& selection = m_list->selection();
    // Reaches just the cards that are bound now; a card that comes into view later reads its tick
    // in bindRow().
    for (const auto& [row, card] : std::as_const(m_bound))
        card->showSelected(selection.contains(card->id()));
    m_selectAll->setTicked(selection.coversAll(m_list->rows()));
    m_print->show(int(selection.ids().size()), m_list->isPrintRunning(), m_setup.printingText);
}

void DailyListSheet::renderList()
{
    m_shownRevision = m_list->listRevision();
    const bool failed = !m_list->loadError().isEmpty();
    // Taken out now, deleted later: the retry button that asked for this may still be running.
    while (QLayoutItem* item = m_messageLayout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // An error goes before everything else, and an empty list counts as empty only once it has
    // finished loading; until then it shows placeholders.
    if (failed || (!m_list->isLoading() && m_list->rows().isEmpty())) {
        // A listing still being shaped is dropped, or its last step would put its rows back into
        // the column.
        m_shaping.reset();
        m_shapeTimer->stop();
        if (failed)
            m_messageLayout->addWidget(listMessage(QStringLiteral("cloud_off"), m_list->loadError(),
                                                   m_messages, [sheet = QPointer<DailyListSheet>(this)] {
                                                       if (sheet)
                                                           sheet->load();
                                                   }));
        else
            m_messageLayout->addWidget(listMessage(m_setup.emptyIcon, m_setup.emptyText, m_messages));
        m_messageLayout->addStretch();
        m_listing = Listing{};
        m_view->setRowCount(0);
        // The cards are about to be deleted and render() walks m_bound right after this, so no
        // entry may remain.
        m_bound.clear();
        for (ListRow* row : m_view->viewport()->findChildren<ListRow*>(Qt::FindDirectChildrenOnly))
            row->clear();
        m_body->setCurrentIndex(0);
        return;
    }
    Listing listing;
    listing.rows = m_list->rows();
    listing.placeholders = m_list->isLoading();
    // While loading there are six placeholders, however many rows the list holds.
    listing.leadRows = listing.placeholders ? 6 : int(listing.rows.size());
    listing.summary = summary();
    // The first step runs at once, so a listing that fits in one step is in the column before this
    // returns.
    shapeListing(std::move(listing), true);
}

// The listing being shaped, else the one shown, shaped anew at the column's width from the next
// turn of the event loop on: a width change comes in the middle of a layout (the scroll bar that
// came with the rows, say), which should not wait for the shapes.
void DailyListSheet::showRows()
{
    // The parameter is taken by value, so the listing is out of m_shaping before shapeListing()
    // resets it.
    shapeListing(m_shaping ? std::move(m_shaping->listing) : m_listing, false);
}

// Every row's shape at the column's width, a step at a time; once all are shaped the listing
// takes the place of the one shown and the rows in view are filled anew.
void DailyListSheet::shapeListing(Listing listing, bool now)
{
    m_shapeTimer->stop();
    m_shaping.reset();
    // Shaped at the width the column shows them at: until it is laid out, no rows (its resize
    // brings them).
    m_body->setCurrentWidget(m_view);
    // A viewport no wider than the constant would leave wrapShape() no room, so the listing waits
    // in m_listing, where showRows() picks it up.
    if (!m_view->viewport()->isVisible() || m_view->viewport()->width() <= kBesideWrappingText) {
        m_listing = std::move(listing);
        m_shapesWidth = -1;
        m_view->setRowCount(0);
        return;
    }
    // The day is read once, so rows shaped in a later step are judged by the same date as the
    // first ones.
    m_shaping = Shaping{std::move(listing), m_list->today(), m_view->viewport()->width(), {}};
    m_shaping->shapes.reserve(m_shaping->listing.rowCount());
    if (now)
        shapeStep();
    else
        m_shapeTimer->start();
}

void DailyListSheet::shapeStep()
{
    if (!m_shaping)
        return;
    Shaping& shaping = *m_shaping;
    const int count = shaping.listing.rowCount();
    QElapsedTimer step;
    step.start();
    // Goes on where the last step stopped: the number of shapes stored so far is the next row.
    for (int row = int(shaping.shapes.size()); row < count; ++row) {
        shaping.shapes.append(shapeOf(shaping.listing, shaping.today, row));
        // The clock is read after rows 31, 63 and so on, so a step that stops early has shaped at
        // least 32 rows. After the last row there is no stop, as only the handover is left.
        if (row % 32 == 31 && row + 1 < count && step.nsecsElapsed() >= kShapeStepNs) {
            m_shapeTimer->start();
            return;
        }
    }
    m_listing = std::move(shaping.listing);
    m_shapesWidth = shaping.width;
    const QList<int> shapes = std::move(shaping.shapes);
    // Ends the life of what `shaping` refers to, so the shapes were moved out before. It also
    // comes before the calls on the column: a resize they cause then starts from m_listing, which
    // is already the new one.
    m_shaping.reset();
    // The rows of the last rendering go first: none of them is bound by what it no longer is.
    m_view->setRowCount(0);
    // Handed over while the column is empty, so the shapes are in place when the count brings the
    // rows back.
    m_view->setRowShapes(shapes);
    m_view->setRowCount(count);
}

// Describes in a key what decides the row's height and turns equal keys into one number. In a list
// of one card without a summary the key begins "first last card "; with three, the middle one has
// just "card " before its shape.
int DailyListSheet::shapeOf(const Listing& listing, const QDate& today, int row)
{
    const RowAt at = listing.rowAt(row);
    QString key;
    switch (at.kind) {
    case RowKind::Placeholder:
    case RowKind::Card:
        // The first has a little room above it, the last the column's margin under it, unless the
        // summary follows.
        key = at.index == 0 ? QStringLiteral("first ") : QString();
        // These cases mirror the margins in bindRow(), 4 or 0 above and 16 or 12 below; a change
        // there needs one here, or rows of different heights would share a shape.
        if (at.index == listing.leadRows - 1)
            key += listing.summary ? QStringLiteral("above ") : QStringLiteral("last ");
        if (at.kind == RowKind::Placeholder)
            key += QStringLiteral("placeholder");
        else
            key += QStringLiteral("card ") + cardShape(listing.rows.at(at.index), today);
        break;
    case RowKind::SummaryHead:
        key = QStringLiteral("head");
        break;
    case RowKind::SummaryLine: {
        const SummaryLine line = listing.summary->line(listing.rows.at(at.index));
        key = QStringLiteral("line ") + QLatin1Char(line.boldText ? 'b' : 'r') +
              wrapShape(line.text, 15, line.boldText ? QFont::Bold : QFont::Normal);
        // The word goes in even when the hint fits its line and wrapShape() gives "", so a line
        // with a hint never shares a shape with one without.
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
    // Entries are not removed, so the size is the next unused number, and a key keeps its number
    // for the sheet's life.
    const int id = int(m_shapeIds.size());
    m_shapeIds.insert(key, id);
    return id;
}

void DailyListSheet::bindRow(QWidget* slot, int row)
{
    auto* holder = static_cast<ListRow*>(slot);
    const RowAt at = m_listing.rowAt(row);
    // The card this widget held is about to be replaced, and a row that is not a card puts no
    // entry back.
    m_bound.remove(slot);
    switch (at.kind) {
    case RowKind::Placeholder:
    case RowKind::Card: {
        const QMargins margins(16, at.index == 0 ? 4 : 0, 16,
                               at.index == m_listing.leadRows - 1 && !m_listing.summary ? 16 : 12);
        if (at.kind == RowKind::Placeholder) {
            holder->hold(views::shimmerCard(holder), margins);
            return;
        }
        const RowMap& data = m_listing.rows.at(at.index);
        const QString id = data.text(QStringLiteral("id"));
        DailyListCard* card = buildCard(data, m_list->today(), m_list->selection().contains(id));
        // The id is captured, not the row number, which may stand for another row once the list
        // changes. With m_list as the context the connection ends with the list.
        connect(card, &SelectableCard::tapped, m_list, [list = m_list, id] { list->toggle(id); });
        connect(card, &DailyListCard::boxToggled, m_list,
                [list = m_list, id](bool on) { list->setSelected(id, on); });
        // The row holds whatever placeCard() returns, a frame perhaps, while m_bound keeps the
        // card itself for its ticks.
        holder->hold(placeCard(card), margins);
        m_bound.insert(slot, {row, card});
        return;
    }
    case RowKind::SummaryHead:
        holder->hold(summaryHead(m_listing.summary->title, holder), QMargins(16, 4, 16, 0));
        return;
    case RowKind::SummaryLine: {
        const SummaryLine line = m_listing.summary->line(m_listing.rows.at(at.index));
        holder->hold(receipts::summaryLine(line.text, line.amount, line.boldText, holder, nullptr, line.hint),
                     QMargins(16, 10, 16, 0));
        return;
    }
    case RowKind::SummaryTotal:
        holder->hold(summaryTotal(m_listing.summary->total, holder), QMargins(16, 10, 16, 20));
        return;
    }
}

QCoro::Task<> DailyListSheet::print()
{
    if (m_list->isPrintRunning())
        co_return;
    // Copies in the coroutine's own frame: the sheet may be closed and deleted while the preview
    // is awaited, after which its members can't be read.
    const QPointer<QWidget> host(this);
    const QPointer<DailyListState> list(m_list);
    const ShowPreviewPage show = [host](ui::Page* page) { return previewOver(host, page); };
    const ReportContent content = m_setup.report;
    const QString fileName = m_setup.reportFile;
    const QString fontFile = reportPreviewFontFile();
    const ListPreviewOptions options = m_setup.preview;
    co_await preparePdfPreview(this, m_context, *m_list, content, fileName, show, fontFile, options);
    // After the wait only the guarded pointer is used, never m_list. Clearing the flag lets
    // print() run again.
    if (list)
        list->setPrintRunning(false);
}

// Gives each sheet opened this way the same height and drag range.
QCoro::Task<> showDailyListSheet(QWidget* anchor, DailyListSheet* sheet)
{
    co_await openListSheet(anchor, sheet, dailyListSheetOptions());
}

} // namespace velto::receipts
