#pragma once

#include "core/RowMap.h"
#include "receipts/documents/ReportPreview.h"
#include "receipts/lists/ListSheetChrome.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace velto {
struct AppContext;
}
namespace velto::views {
class SelectionCheckbox;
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
};

// A daily list's sheet: the title, a header with the select-all chip, a scrolling column with one
// card per row (placeholders while they load, a message when there are none or the load failed,
// with a retry there) and the print bar whose button previews the ticked rows' report.
class DailyListSheet : public QWidget
{
    Q_OBJECT
public:
    SelectAllChip* selectAll() const { return m_selectAll; }
    ListPrintButton* printButton() const { return m_print; }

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
    QWidget* column() const { return m_column; }
    // The cards as listed, from the top.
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
    virtual DailyListCard* buildCard(const RowMap& row, const QDate& today, bool selected) = 0;
    // The widget that stands in the column for `card` (a frame around it, say); the card itself by
    // default.
    virtual QWidget* placeCard(DailyListCard* card) { return card; }
    // What stands under the cards or their placeholders; none by default.
    virtual QWidget* buildFooter() { return nullptr; }
    // The column has just been emptied for a new rendering.
    virtual void listCleared() {}

private:
    QList<DailyListCard*> listedCards() const;
    void renderList();

    AppContext& m_context;
    DailyListSheetSetup m_setup;
    DailyListState* m_list = nullptr;
    SelectAllChip* m_selectAll;
    ListPrintButton* m_print;
    QHBoxLayout* m_header;
    QWidget* m_column;
    QVBoxLayout* m_rows;
    QHash<QString, DailyListCard*> m_cards;
    QList<DailyListCard*> m_listed;
    int m_shownRevision = -1;
};

// `sheet` in a list sheet over `anchor`'s window, growing in; completes when it closes.
QCoro::Task<> showDailyListSheet(QWidget* anchor, DailyListSheet* sheet);

} // namespace velto::receipts
