#pragma once

#include "core/RowMap.h"
#include "receipts/documents/ReportPreview.h"
#include "receipts/lists/ListSheetChrome.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

class QHBoxLayout;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace velto {
struct AppContext;
}
namespace velto::views {
class SelectionCheckbox;
}
namespace velto::ui {
class VirtualColumn;
}

namespace velto::receipts {

struct DayBadge;
class DailyListState;

// A daily list's card: the selection box, the customer's name and the day pill on top, the item
// under them ("نوع الصنف:", wrapping when long), then the lines the derived card adds. A tap on the
// card toggles it; the box ticks or unticks it.
class DailyListCard : public SelectableCard
{
    Q_OBJECT
public:
    const QString& id() const { return m_id; }
    void showSelected(bool selected);

signals:
    void boxToggled(bool selected);

protected:
    DailyListCard(const RowMap& row, const DayBadge& badge, const QString& item, bool selected,
                  QWidget* parent);
    // A card titled `name` whose pill reads `pill` in `pillColour`, without the item line.
    DailyListCard(QString id, const QString& name, const QString& pill, const QColor& pillColour,
                  bool selected, QWidget* parent);
    // The card's column, for the lines under the item.
    QVBoxLayout* lines() const { return m_lines; }

private:
    QString m_id;
    views::SelectionCheckbox* m_box;
    QVBoxLayout* m_lines;
};

// What sets one daily list's sheet apart from the others.
struct DailyListSheetSetup
{
    QString objectName;
    QString title;
    // What stands in for the rows of an empty list: a Material icon's name and a text.
    QString emptyIcon;
    QString emptyText;
    // The report of the ticked rows and the name of its file.
    ReportContent report;
    QString reportFile;
    // How the report's preview stands, and what the print button reads while it is busy ("" for
    // the button's own text).
    ListPreviewOptions preview;
    QString printingText;
};

// One line of a day's summary: the text at the start (with a smaller hint under it when there is
// one) and the amount at the end.
struct SummaryLine
{
    QString text;
    QString amount;
    bool boldText = false;
    QString hint;
};

// A day's summary under the cards: a divider, the title, one line per listed row, a divider and the
// total.
struct ListSummary
{
    QString title;
    std::function<SummaryLine(const RowMap& row)> line;
    QString total;
};

// A daily list's sheet: the title, a header with the select-all chip, a scrolling column with one
// card per row (placeholders while they load, a message when there are none or the load failed,
// with a retry there), the summary under them when the list has one, and the print bar whose
// button previews the ticked rows' report. Only the rows in view have widgets: a day of thousands
// of payments costs a screenful of cards.
class DailyListSheet : public QWidget
{
    Q_OBJECT
public:
    SelectAllChip* selectAll() const { return m_selectAll; }
    ListPrintButton* printButton() const { return m_print; }
    // The column of the cards and the summary's lines.
    ui::VirtualColumn* rowsView() const { return m_view; }
    // The summary's total, "" while there is no summary.
    QString shownTotal() const;

    // The preview of the ticked rows' report.
    QCoro::Task<> print();

protected:
    DailyListSheet(AppContext& context, DailyListSheetSetup setup, QWidget* parent);

    // For the derived sheet's constructor once its list exists: the chip, the print button and the
    // list's changes are bound, the sheet rendered and the first load started.
    void bind(DailyListState* list);

    AppContext& context() const { return m_context; }
    // The header's row: the select-all chip, a stretch; further controls go at its end.
    QHBoxLayout* header() const { return m_header; }
    // The parent a card is built under.
    QWidget* column() const;
    // The cards in view, from the top.
    template <typename Card> QList<Card*> cardsOf() const
    {
        QList<Card*> out;
        for (DailyListCard* card : listedCards())
            if (auto* typed = qobject_cast<Card*>(card))
                out.append(typed);
        return out;
    }

    // Shows the list: its rows when they changed, then the ticks, the chip and the print button.
    virtual void render();
    // The list's load: when the sheet opens and from the retry of a failed load.
    virtual void load() = 0;
    // The card of `row`, built as the row comes into view.
    virtual DailyListCard* buildCard(const RowMap& row, const QDate& today, bool selected) = 0;
    // The widget that stands in the column for `card` (a frame around it, say); the card itself by
    // default.
    virtual QWidget* placeCard(DailyListCard* card) { return card; }
    // What decides the height of `row`'s card: cards of one shape share the height of the first of
    // them. By default each card is measured on its own.
    virtual QString cardShape(const RowMap& row, const QDate& today) const;
    // For cardShape: "" when `text`, set in a label of `pixelSize` and `weight`, stays on one line
    // of a card at the column's width, else the text itself (a card of its own height).
    QString wrapShape(const QString& text, int pixelSize, QFont::Weight weight) const;
    // The shape of a DailyListCard's own lines: the pill beside the name, and the name and the item,
    // which wrap.
    QString dailyCardShape(const RowMap& row, const DayBadge& badge, const QString& item) const;
    // The summary under the cards or their placeholders; none by default.
    virtual std::optional<ListSummary> summary() const { return std::nullopt; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class RowKind
    {
        Placeholder,
        Card,
        SummaryHead,
        SummaryLine,
        SummaryTotal,
    };
    struct RowAt
    {
        RowKind kind;
        int index;
    };
    // What the column lists: the rows it was built from, as many placeholders or cards as lead
    // it, then the summary's rows, when it shows.
    struct Listing
    {
        RowList rows;
        int leadRows = 0;
        bool placeholders = false;
        std::optional<ListSummary> summary;

        int rowCount() const;
        RowAt rowAt(int row) const;
    };
    // A listing being shaped at a width, a step at a time: the shapes of its rows so far.
    struct Shaping
    {
        Listing listing;
        QDate today;
        int width = 0;
        QList<int> shapes;
    };
    QList<DailyListCard*> listedCards() const;
    void renderList();
    void showRows();
    void shapeListing(Listing listing, bool now);
    void shapeStep();
    int shapeOf(const Listing& listing, const QDate& today, int row);
    void bindRow(QWidget* slot, int row);

    AppContext& m_context;
    DailyListSheetSetup m_setup;
    DailyListState* m_list = nullptr;
    SelectAllChip* m_selectAll;
    ListPrintButton* m_print;
    QHBoxLayout* m_header;
    QStackedWidget* m_body;
    QWidget* m_messages;
    QVBoxLayout* m_messageLayout;
    ui::VirtualColumn* m_view;
    // What the column shows, and the listing being shaped to take its place (a long day's rows are
    // shaped over several turns of the event loop, the rows shown so far staying until then).
    Listing m_listing;
    std::optional<Shaping> m_shaping;
    QTimer* m_shapeTimer;
    // The card each row widget of the column holds, with its row.
    QHash<QWidget*, std::pair<int, DailyListCard*>> m_bound;
    QHash<QString, int> m_shapeIds;
    // The fonts the wrapping texts are measured in, and the widths measured so far.
    mutable std::unordered_map<int, QFontMetrics> m_metrics;
    mutable QHash<QString, int> m_advances;
    int m_shapesWidth = -1;
    int m_shownRevision = -1;
};

// `sheet` in a list sheet over `anchor`'s window, growing in; completes when it closes.
QCoro::Task<> showDailyListSheet(QWidget* anchor, DailyListSheet* sheet);

} // namespace velto::receipts
