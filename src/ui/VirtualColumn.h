#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>

#include <functional>

namespace velto::ui {

// A scrolling column of rows of one height (but for a few rows of their own height, such as a card
// opened to show more, or rows of a few shapes that each have a height) that keeps widgets only for
// the rows in view: a
// widget scrolled out of view is handed the next row that comes in, so a list of tens of thousands
// of rows costs a screenful of widgets. The widgets are real ones (buttons, tooltips and
// animations work); the factory makes them and the binder fills one with a row.
class VirtualColumn : public QAbstractScrollArea
{
    Q_OBJECT
public:
    using Factory = std::function<QWidget*(QWidget* parent)>;
    using Binder = std::function<void(QWidget* widget, int row)>;

    explicit VirtualColumn(QWidget* parent = nullptr);

    void setFactory(Factory factory) { m_factory = std::move(factory); }
    void setBinder(Binder binder) { m_binder = std::move(binder); }
    // Room around the rows and between two of them.
    void setMargins(int margins);
    void setSpacing(int spacing);
    // Room after the last row besides the margin, so that what floats over the column's end (an
    // add button) leaves the last row clear once scrolled to the end.
    void setEndRoom(int room);

    // The rows changed (their number or their content): every row in view is filled anew.
    void setRowCount(int count);
    // `count` rows came after the last ones, of `shapes` when the column has shapes: the rows in
    // view keep their widgets.
    void appendRows(int count, const QList<int>& shapes = {});
    int rowCount() const { return m_rowCount; }
    // Rows measured one by one instead of sharing the common height (sorted or not); every row in
    // view is filled anew.
    void setOwnHeightRows(QList<int> rows);
    // Rows of a few shapes, by row (a row beyond the list has the shape of the last one): the rows
    // of one shape share the height of its first row, so a list of tens of thousands of cards of
    // two or three shapes measures two or three of them. Replaces the rows of their own height
    // (and these replace the shapes); every row in view is filled anew.
    void setRowShapes(QList<int> shapes);
    // The height of one row, taken from a filled widget at the current width.
    int rowHeight() const { return m_rowHeight; }

    // The widget showing `row`, or null when the row is out of view.
    QWidget* widgetFor(int row) const { return m_bound.value(row); }
    // Every widget made so far, in view or kept for reuse.
    int widgetCount() const { return int(m_bound.size() + m_spare.size()); }
    // Scrolls so that `row` is in view.
    void scrollToRow(int row);

protected:
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    void releaseAll();
    QWidget* takeWidget();
    int measure(QWidget* widget, int width) const;
    void relayout();
    void measureOwnRows(int width);
    void measureShapes(int width);
    bool measureCommonHeight(int width);
    int topOf(int row) const;
    int heightOf(int row) const;
    int rowAt(int y) const;

    Factory m_factory;
    Binder m_binder;
    int m_margins = 0;
    int m_spacing = 0;
    int m_endRoom = 0;
    int m_rowCount = 0;
    int m_rowHeight = 0;
    int m_laidOutWidth = -1;
    bool m_inLayout = false;
    // The rows of their own height, ascending, their heights, and the sum of what each one and
    // those before it add to the common height.
    QList<int> m_ownRows;
    QList<int> m_ownHeights;
    QList<int> m_ownExtra;
    // The shape of every row, the height of each shape at the laid-out width, and the top of every
    // row with the end of the last one after them (empty until measured).
    QList<int> m_shapes;
    QHash<int, int> m_shapeHeights;
    QList<int> m_shapeTops;
    QHash<int, QWidget*> m_bound;
    QList<QWidget*> m_spare;
};

} // namespace velto::ui
