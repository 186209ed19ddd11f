/*
 * Creates a fixed set of kAttachmentSlots cells and places them by hand, without a layout.
 * heightForWidth and resizeEvent both take the side from cellSide, so the height asked for matches
 * the rows that are placed.
 */
#include "customers/AttachmentGrid.h"

#include "customers/AttachmentCell.h"
#include "customers/CustomerRecord.h"

namespace velto::customers {

namespace {

int cellSide(int width)
{
    // Whole pixels only: widths 376 and 377 both give (width - 16) / 3 = 120, and the odd pixel
    // stays free at the end of the row. A width below the gaps gives 0, not a negative side.
    return std::max(0, (width - (AttachmentGrid::columns - 1) * AttachmentGrid::spacing) /
                           AttachmentGrid::columns);
}

int rowsOf(int cells)
{
    // Rounds up, so a part-filled last row counts: 9 cells need 3 rows, 10 would need 4.
    return (cells + AttachmentGrid::columns - 1) / AttachmentGrid::columns;
}

} // namespace

AttachmentGrid::AttachmentGrid(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (int i = 0; i < kAttachmentSlots; ++i) {
        auto* cell = new AttachmentCell(this);
        cell->setObjectName(QStringLiteral("attachmentCell%1").arg(i + 1));
        m_cells.append(cell);
    }
}

int AttachmentGrid::heightForWidth(int width) const
{
    const int rows = rowsOf(cellCount());
    return rows * cellSide(width) + (rows - 1) * spacing;
}

QSize AttachmentGrid::sizeHint() const
{
    const int width = 3 * 120 + 2 * spacing;
    return {width, heightForWidth(width)};
}

void AttachmentGrid::resizeEvent(QResizeEvent*)
{
    const int side = cellSide(width());
    // Cell 1 stands at the start of the reading direction (the right in a right-to-left window).
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < cellCount(); ++i) {
        const int column = i % columns;
        const int row = i / columns;
        const int x = column * (side + spacing);
        // Right to left mirrors x within the full width: at width 376 the first cell starts at 376
        // - 0 - 120 = 256.
        m_cells[i]->setGeometry(rtl ? width() - x - side : x, row * (side + spacing), side, side);
    }
}

} // namespace velto::customers
