#include "ui/VirtualColumn.h"

#include <QEvent>
#include <QScrollBar>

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

void VirtualColumn::setSpacing(int spacing)
{
    m_spacing = spacing;
    relayout();
}

void VirtualColumn::setRowCount(int count)
{
    m_rowCount = qMax(0, count);
    releaseAll();
    relayout();
}

void VirtualColumn::scrollToRow(int row)
{
    if (row < 0 || row >= m_rowCount || m_rowHeight <= 0)
        return;
    const int top = m_margins + row * (m_rowHeight + m_spacing);
    QScrollBar* bar = verticalScrollBar();
    if (top < bar->value())
        bar->setValue(top);
    else if (top + m_rowHeight > bar->value() + viewport()->height())
        bar->setValue(top + m_rowHeight - viewport()->height());
}

void VirtualColumn::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void VirtualColumn::scrollContentsBy(int, int)
{
    relayout();
}

bool VirtualColumn::viewportEvent(QEvent* event)
{
    // The rows are child widgets of the viewport; it paints nothing of its own.
    if (event->type() == QEvent::Paint)
        return true;
    return QAbstractScrollArea::viewportEvent(event);
}

void VirtualColumn::releaseAll()
{
    for (QWidget* w : std::as_const(m_bound)) {
        w->hide();
        m_spare.append(w);
    }
    m_bound.clear();
}

QWidget* VirtualColumn::takeWidget()
{
    if (!m_spare.isEmpty())
        return m_spare.takeLast();
    return m_factory ? m_factory(viewport()) : nullptr;
}

int VirtualColumn::measure(QWidget* widget, int width) const
{
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

void VirtualColumn::relayout()
{
    if (m_inLayout)
        return;
    m_inLayout = true;
    const int width = qMax(0, viewport()->width() - 2 * m_margins);
    // A new width may change what the rows show (their sizes follow the width): fill them anew.
    if (width != m_laidOutWidth) {
        m_laidOutWidth = width;
        releaseAll();
    }
    if (m_rowCount == 0 || !m_factory || !m_binder) {
        verticalScrollBar()->setRange(0, 0);
        m_inLayout = false;
        return;
    }

    // Every row has the height of one filled at this width.
    QWidget* probe = m_bound.isEmpty() ? nullptr : *m_bound.cbegin();
    if (!probe) {
        probe = takeWidget();
        if (!probe) {
            m_inLayout = false;
            return;
        }
        const int first =
            m_rowHeight > 0
                ? qBound(0, (verticalScrollBar()->value() - m_margins) / (m_rowHeight + m_spacing),
                         m_rowCount - 1)
                : 0;
        m_binder(probe, first);
        m_bound.insert(first, probe);
    }
    m_rowHeight = qMax(1, measure(probe, width));
    const int stride = m_rowHeight + m_spacing;
    const int total = 2 * m_margins + m_rowCount * m_rowHeight + (m_rowCount - 1) * m_spacing;
    const int viewHeight = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, qMax(0, total - viewHeight));
    bar->setPageStep(viewHeight);
    bar->setSingleStep(qMax(1, stride / 4));
    const int offset = bar->value();

    const int first = qBound(0, (offset - m_margins) / stride, m_rowCount - 1);
    const int last = qBound(0, (offset + viewHeight - m_margins) / stride, m_rowCount - 1);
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
        QWidget* w = m_bound.value(row);
        if (!w) {
            w = takeWidget();
            if (!w)
                break;
            m_binder(w, row);
            m_bound.insert(row, w);
        }
        w->setGeometry(m_margins, m_margins + row * stride - offset, width, m_rowHeight);
        w->show();
    }
    m_inLayout = false;
    // The scroll bar may have come or gone and changed the width: lay out once more for it.
    if (qMax(0, viewport()->width() - 2 * m_margins) != m_laidOutWidth)
        relayout();
}

} // namespace velto::ui
