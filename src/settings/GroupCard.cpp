/*
 * Shows one group as a face widget laid over a hand-painted card, and turns a horizontal drag or a
 * right click into a call of onDelete or onEdit. The shared state is m_offset: mouse moves, the
 * slide animation and resizes go through setOffset, which moves the face, and paintEvent reads its
 * sign to choose the action painted underneath. The card changes no stored data itself; its owner
 * sets the callbacks and gives it a row through setRow.
 */
#include "settings/GroupCard.h"

#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace velto::settings {

namespace {

constexpr int kRadius = 12;
constexpr int kDragStart = 8;

} // namespace

GroupCard::GroupCard(QWidget* parent) : QWidget(parent), m_slide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("groupCard"));
    setMinimumHeight(56);
    setCursor(Qt::OpenHandCursor);
    m_face = new QWidget(this);
    // The face covers the whole card at rest, so it lets the mouse through; otherwise presses
    // would land on it and not on the card's own handlers.
    m_face->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui::setSurface(m_face, ui::Theme::background, kRadius, ui::Theme::divider);
    auto* row = new QHBoxLayout(m_face);
    row->setContentsMargins(16, 10, 16, 10);
    // One line from the list's right edge, whatever the name's script; a long one ends in "...".
    m_name = new ui::ElidedLabel(m_face);
    m_name->setObjectName(QStringLiteral("groupName"));
    m_name->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    m_name->setColour(ui::Theme::textColor);
    row->addWidget(m_name, 1);
    row->addWidget(ui::iconLabel(QStringLiteral("folder_open"), ui::Theme::grey, 20, m_face));
    m_slide->setDuration(200);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setOffset(value.toInt()); });
}

void GroupCard::setRow(const RowMap& row)
{
    m_row = row;
    // Isolated, a Latin name keeps its own order ("VIP 😀") inside the right-to-left line.
    m_name->setText(QChar(0x2068) + row.text(QStringLiteral("group_name")) + QChar(0x2069));
    // A card can be given another row while it is still sliding; stopping and resetting keeps the
    // new row from appearing half dragged.
    m_slide->stop();
    setOffset(0);
}

QString GroupCard::name() const
{
    return m_row.text(QStringLiteral("group_name"));
}

int GroupCard::actionDistance() const
{
    // A quarter of the width, but no less than 60 px, so a narrow card still needs a deliberate
    // drag: 320 px gives 80, while 200 px gives 60 and not 50.
    return std::max(60, width() / 4);
}

void GroupCard::setOffset(int offset)
{
    m_offset = offset;
    m_face->setGeometry(rect().translated(offset, 0));
    update();
}

void GroupCard::slideBack()
{
    m_slide->stop();
    m_slide->setStartValue(m_offset);
    m_slide->setEndValue(0);
    m_slide->start();
}

void GroupCard::resizeEvent(QResizeEvent*)
{
    // No layout holds the face, so it takes the card's new size here and keeps its current offset.
    setOffset(m_offset);
}

void GroupCard::paintEvent(QPaintEvent*)
{
    if (m_offset == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    const bool deleting = m_offset < 0;
    p.fillPath(box, deleting ? ui::Theme::red : ui::Theme::blue);
    // The uncovered side holds the action: the right for a drag to the left, the left otherwise.
    const QString text = deleting ? QStringLiteral("حذف") : QStringLiteral("تعديل");
    const QPixmap glyph =
        ui::iconPixmap(deleting ? QStringLiteral("delete") : QStringLiteral("edit"), ui::Theme::white, 22);
    p.setFont(ui::Theme::pixelFont(15, QFont::Bold));
    p.setPen(ui::Theme::white);
    const int textWidth = p.fontMetrics().horizontalAdvance(text);
    const int blockWidth = 22 + 8 + textWidth;
    // Icon, gap and text form one block, kept 20 px from the uncovered edge. With a width of 320
    // and a text of 30 px the block is 60 wide, so a deletion starts at 240 and its text at 270.
    const int left = deleting ? width() - 20 - blockWidth : 20;
    const int mid = height() / 2;
    p.drawPixmap(QPoint(left, mid - 11), glyph);
    p.drawText(QRect(left + 30, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}

void GroupCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_dragging = false;
    m_pressAt = event->position().toPoint();
    m_slide->stop();
}

void GroupCard::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const int dx = event->position().toPoint().x() - m_pressAt.x();
    // The threshold counts only until the drag has begun: 7 px is ignored, 8 px starts it, and
    // from then on the face follows the pointer even back through 0 to the other side.
    if (!m_dragging && std::abs(dx) < kDragStart)
        return;
    m_dragging = true;
    setCursor(Qt::ClosedHandCursor);
    setOffset(std::clamp(dx, -width(), width()));
}

void GroupCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    setCursor(Qt::OpenHandCursor);
    // Taken before slideBack, whose animation changes m_offset. The slide runs even without a
    // drag, because the press may have stopped an earlier one part way.
    const int travelled = m_offset;
    slideBack();
    if (!m_dragging)
        return;
    m_dragging = false;
    if (travelled <= -actionDistance() && onDelete)
        onDelete(m_row);
    else if (travelled >= actionDistance() && onEdit)
        onEdit(m_row);
}

void GroupCard::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* edit =
        menu.addAction(ui::icon(QStringLiteral("edit"), ui::Theme::blue, 20), QStringLiteral("تعديل"));
    QAction* remove =
        menu.addAction(ui::icon(QStringLiteral("delete"), ui::Theme::red, 20), QStringLiteral("حذف"));
    // The menu runs its own event loop, during which setRow may rebind this card; the copy keeps
    // the action on the group that was clicked. A dismissed menu returns null and does nothing.
    const RowMap row = m_row;
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == edit && onEdit)
        onEdit(row);
    else if (chosen == remove && onDelete)
        onDelete(row);
}

} // namespace velto::settings
