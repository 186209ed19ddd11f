/*
 * Shows a long column of rows in a scroll area while keeping widgets for just the rows around the
 * view. The setters, scrolling and resizing lead to relayout, which measures what is unknown, sets
 * the scroll range, and moves widgets between m_bound (row to widget) and m_spare (hidden, for
 * reuse). Row positions come from one of two schemes: a common height with a few exceptions
 * (m_ownRows), or a shape number per row, with one height measured per shape. Setting one scheme
 * clears the other. A factory makes the widgets and a binder fills them; until both are set
 * nothing is laid out.
 */
#include "ui/VirtualColumn.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace velto::ui {

VirtualColumn::VirtualColumn(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
}

void VirtualColumn::setMargins(int margins)
{
    m_margins = margins;
    relayout();
}

// The room is added below the last row in the scroll range alone; no row moves for it.
void VirtualColumn::setEndRoom(int room)
{
    m_endRoom = qMax(0, room);
    relayout();
}

void VirtualColumn::setSpacing(int spacing)
{
    m_spacing = spacing;
    relayout();
}

// Releases the bound widgets so that the rows are filled again, even when the count is unchanged.
// Shape heights measured so far are kept.
void VirtualColumn::setRowCount(int count)
{
    m_rowCount = qMax(0, count);
    m_ownHeights.clear();
    m_shapeTops.clear();
    releaseAll();
    relayout();
}

// Unlike setRowCount, this leaves the bound widgets in place, so visible rows are not filled
// again. `shapes` counts only when the column already works with shapes.
void VirtualColumn::appendRows(int count, const QList<int>& shapes)
{
    if (count <= 0)
        return;
    m_rowCount += count;
    if (!m_shapes.isEmpty())
        m_shapes.append(shapes);
    // The tops are counted again (the heights stay): a new row of a new shape is measured.
    m_shapeTops.clear();
    relayout();
}

void VirtualColumn::setOwnHeightRows(QList<int> rows)
{
    // The list must be sorted and free of duplicates: topOf, heightOf and measureCommonHeight
    // search it by halving, and m_ownHeights and m_ownExtra run parallel to it.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    m_ownRows = std::move(rows);
    m_ownHeights.clear();
    m_ownExtra.clear();
    m_shapes.clear();
    m_shapeHeights.clear();
    m_shapeTops.clear();
    releaseAll();
    relayout();
}

void VirtualColumn::setRowShapes(QList<int> shapes)
{
    // A shape's height is kept while its first row stays the same row: rows appended to a list keep
    // the heights measured so far.
    for (auto it = m_shapeHeights.begin(); it != m_shapeHeights.end();) {
        // Compares old and new lists, so it has to run before m_shapes is replaced. From {1, 1, 2}
        // to {1, 1, 2, 3} both heights stay; to {2, 1} both are dropped, as each shape now starts
        // at another row.
        const qsizetype before = m_shapes.indexOf(it.key());
        if (before < 0 || shapes.indexOf(it.key()) != before)
            it = m_shapeHeights.erase(it);
        else
            ++it;
    }
    m_shapes = std::move(shapes);
    m_shapeTops.clear();
    m_ownRows.clear();
    m_ownHeights.clear();
    m_ownExtra.clear();
    releaseAll();
    relayout();
}

void VirtualColumn::scrollToRow(int row)
{
    // A row height of 0 means nothing has been measured yet, so there is no position to scroll to.
    if (row < 0 || row >= m_rowCount || m_rowHeight <= 0)
        return;
    const int top = topOf(row);
    const int height = heightOf(row);
    QScrollBar* bar = verticalScrollBar();
    // Scrolls by the least needed, and not at all for a row in full view. With a view 400 high at
    // 0, a row at 500 that is 60 high gives 500 + 60 - 400 = 160.
    if (top < bar->value())
        bar->setValue(top);
    else if (top + height > bar->value() + viewport()->height())
        bar->setValue(top + height - viewport()->height());
}

void VirtualColumn::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void VirtualColumn::scrollContentsBy(int, int)
{
    // The distances are not needed: relayout places rows from the scroll bar's value, not by
    // shifting them.
    relayout();
}

bool VirtualColumn::viewportEvent(QEvent* event)
{
    // The rows are child widgets of the viewport; it paints nothing of its own.
    if (event->type() == QEvent::Paint)
        return true;
    return QAbstractScrollArea::viewportEvent(event);
}

// Widgets are hidden and kept rather than deleted. Without hiding, a spare one would stay on
// screen at its old place.
void VirtualColumn::releaseAll()
{
    for (QWidget* w : std::as_const(m_bound)) {
        w->hide();
        m_spare.append(w);
    }
    m_bound.clear();
}

// A reused widget still shows its former row, so the caller has to bind it before measuring or
// showing it, and then put it in m_bound or back in m_spare.
QWidget* VirtualColumn::takeWidget()
{
    if (!m_spare.isEmpty())
        return m_spare.takeLast();
    return m_factory ? m_factory(viewport()) : nullptr;
}

int VirtualColumn::measure(QWidget* widget, int width) const
{
    // A row is never laid out below its own least height: it would overlap the next row.
    const int wanted =
        widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    return std::max(wanted, widget->minimumHeight());
}

void VirtualColumn::measureOwnRows(int width)
{
    m_ownHeights.clear();
    m_ownExtra.clear();
    int extra = 0;
    for (int row : std::as_const(m_ownRows)) {
        int height = m_rowHeight;
        // A row outside the column counts with the common height, which adds nothing and keeps the
        // lists as long as m_ownRows.
        if (row >= 0 && row < m_rowCount) {
            if (QWidget* probe = takeWidget()) {
                m_binder(probe, row);
                height = qMax(1, measure(probe, width));
                probe->hide();
                m_spare.append(probe);
            }
        }
        m_ownHeights.append(height);
        // A running sum of the differences from the common height: with 60 as common, own heights
        // of 100 and 80 give 40 and 60.
        extra += height - m_rowHeight;
        m_ownExtra.append(extra);
    }
}

void VirtualColumn::measureShapes(int width)
{
    const auto shapeOf = [this](int row) {
        // Rows beyond the end of the list take its last shape.
        return m_shapes.at(std::min<qsizetype>(row, m_shapes.size() - 1));
    };
    m_shapeTops.resize(m_rowCount + 1);
    int top = m_margins;
    for (int row = 0; row < m_rowCount; ++row) {
        const int shape = shapeOf(row);
        auto height = m_shapeHeights.constFind(shape);
        if (height == m_shapeHeights.constEnd()) {
            QWidget* probe = m_bound.value(row);
            if (!probe) {
                probe = takeWidget();
                if (!probe)
                    return;
                m_binder(probe, row);
                // The probe stays bound to its row, so it need not be filled twice if that row is
                // in view; relayout releases it otherwise.
                m_bound.insert(row, probe);
            }
            height = m_shapeHeights.insert(shape, qMax(1, measure(probe, width)));
        }
        m_shapeTops[row] = top;
        top += *height + m_spacing;
    }
    // One entry past the last row marks its bottom, without spacing. With margin 10, spacing 5 and
    // heights 60 and 100 the entries are 10, 75 and 175.
    m_shapeTops[m_rowCount] = top - m_spacing;
    m_rowHeight = m_shapeHeights.value(shapeOf(0));
}

// Counted over the own rows above `row`, so a column of 100,000 rows with a few opened ones costs
// a search among those few.
int VirtualColumn::topOf(int row) const
{
    if (!m_shapeTops.isEmpty())
        return m_shapeTops.at(row);
    // Counts the own rows strictly above `row`. With margin 10, height 60, spacing 5 and own rows
    // 2 and 5 adding 40 and 60 in all, row 3 stands at 10 + 3 * 65 + 40 = 245.
    const auto before = std::lower_bound(m_ownRows.cbegin(), m_ownRows.cend(), row) - m_ownRows.cbegin();
    const int extra = before > 0 && before <= m_ownExtra.size() ? m_ownExtra.at(before - 1) : 0;
    return m_margins + row * (m_rowHeight + m_spacing) + extra;
}

int VirtualColumn::heightOf(int row) const
{
    if (!m_shapeTops.isEmpty())
        return m_shapeTops.at(row + 1) - m_shapeTops.at(row) - (row + 1 < m_rowCount ? m_spacing : 0);
    const auto it = std::lower_bound(m_ownRows.cbegin(), m_ownRows.cend(), row);
    if (it == m_ownRows.cend() || *it != row)
        return m_rowHeight;
    const auto index = it - m_ownRows.cbegin();
    return index < m_ownHeights.size() ? m_ownHeights.at(index) : m_rowHeight;
}

// The row at `y` of the content, or the last one above it.
int VirtualColumn::rowAt(int y) const
{
    int low = 0;
    int high = m_rowCount - 1;
    while (low < high) {
        // Rounded up so that the search always shrinks: with low 3 and high 4, rounding down would
        // give 3 again and never end.
        const int middle = (low + high + 1) / 2;
        if (topOf(middle) <= y)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

// Every row but the own ones has the height of one filled at this width; false without a widget to
// measure.
bool VirtualColumn::measureCommonHeight(int width)
{
    const auto isOwn = [this](int row) {
        return std::binary_search(m_ownRows.cbegin(), m_ownRows.cend(), row);
    };
    QWidget* probe = nullptr;
    for (auto it = m_bound.cbegin(); it != m_bound.cend() && !probe; ++it) {
        if (!isOwn(it.key()))
            probe = it.value();
    }
    if (!probe) {
        // With no common row bound, starts at the scroll position so that the probe is likely a
        // row about to be shown. If the rows from there on are all own ones, the last row serves.
        int first = m_rowHeight > 0 ? rowAt(verticalScrollBar()->value()) : 0;
        while (first < m_rowCount - 1 && isOwn(first))
            ++first;
        if (m_bound.contains(first)) {
            probe = m_bound.value(first);
        } else {
            probe = takeWidget();
            if (!probe)
                return false;
            m_binder(probe, first);
            m_bound.insert(first, probe);
        }
    }
    const int common = qMax(1, measure(probe, width));
    // The extras are relative to the common height, so a new one makes them stale; differing sizes
    // mean the own heights were cleared.
    if (common != m_rowHeight || m_ownHeights.size() != m_ownRows.size()) {
        m_rowHeight = common;
        measureOwnRows(width);
    }
    return true;
}

void VirtualColumn::relayout()
{
    // Setting the range can move or show the scroll bar, which calls back here through
    // scrollContentsBy or resizeEvent. The flag stops that, so each way out has to reset it.
    if (m_inLayout)
        return;
    m_inLayout = true;
    const int width = qMax(0, viewport()->width() - 2 * m_margins);
    // A new width may change what the rows show (their sizes follow the width): fill them anew.
    if (width != m_laidOutWidth) {
        m_laidOutWidth = width;
        m_ownHeights.clear();
        m_shapeHeights.clear();
        m_shapeTops.clear();
        releaseAll();
    }
    if (m_rowCount == 0 || !m_factory || !m_binder) {
        verticalScrollBar()->setRange(0, 0);
        m_inLayout = false;
        return;
    }

    if (!m_shapes.isEmpty()) {
        if (m_shapeTops.size() != m_rowCount + 1)
            measureShapes(width);
        if (m_shapeTops.size() != m_rowCount + 1) {
            m_inLayout = false;
            return;
        }
    } else if (!measureCommonHeight(width)) {
        m_inLayout = false;
        return;
    }
    // For 100 rows of 60 with spacing 5, margin 10 and no end room: 10 + 99 * 65 + 60 + 10 = 6515.
    const int total =
        m_rowCount > 0 ? topOf(m_rowCount - 1) + heightOf(m_rowCount - 1) + m_margins + m_endRoom : 0;
    const int viewHeight = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, qMax(0, total - viewHeight));
    bar->setPageStep(viewHeight);
    bar->setSingleStep(qMax(1, (m_rowHeight + m_spacing) / 4));
    // Read after setRange, which may have pulled the value back into a shorter range.
    const int offset = bar->value();

    const int first = rowAt(offset);
    const int last = rowAt(offset + viewHeight);
    // Rows that left the view are released before new ones are taken, so scrolling reuses their
    // widgets instead of making more.
    for (auto it = m_bound.begin(); it != m_bound.end();) {
        if (it.key() < first || it.key() > last) {
            it.value()->hide();
            m_spare.append(it.value());
            it = m_bound.erase(it);
        } else {
            ++it;
        }
    }
    for (int row = first; row <= last; ++row) {
        // A row still bound is only moved, not filled again.
        QWidget* w = m_bound.value(row);
        if (!w) {
            w = takeWidget();
            if (!w)
                break;
            m_binder(w, row);
            m_bound.insert(row, w);
        }
        w->setGeometry(m_margins, topOf(row) - offset, width, heightOf(row));
        w->show();
    }
    // Cleared before the check below, or the second relayout would return at once.
    m_inLayout = false;
    // The scroll bar may have come or gone and changed the width: lay out once more for it.
    if (qMax(0, viewport()->width() - 2 * m_margins) != m_laidOutWidth)
        relayout();
}

} // namespace velto::ui
