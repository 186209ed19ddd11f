/*
 * Lets a face widget slide sideways to uncover action buttons behind it on either side. A single
 * signed offset holds the position: positive uncovers the start pane, negative the end pane, zero
 * covers both. Drags and the slide animation both change it through setOffset(), which clamps it
 * and calls place() to arrange the face and panes. Releasing the mouse settles the face open or
 * closed through setReveal(), and a context menu offers the same actions without a drag.
 */
#include "common/views/SlideActionsFrame.h"

#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVariantAnimation>

#include <algorithm>

namespace velto::views {

namespace {

// Movement below this many pixels still counts as a tap.
constexpr int kDragStart = 8;

} // namespace

SlideActionsFrame::SlideActionsFrame(QWidget* face, QWidget* parent) : QWidget(parent), m_face(face)
{
    m_face->setParent(this);
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(180);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setOffset(v.toInt()); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Replaces whatever the side held before. The pane's width is a share of the frame's, so it
// follows later resizes.
void SlideActionsFrame::setActions(Side side, QList<Action> actions, qreal widthShare)
{
    if (side == Side::None)
        return;
    Pane& p = pane(side);
    delete p.widget;
    p.widget = new QWidget(this);
    p.actions = std::move(actions);
    // The old buttons went with their pane, so their pointers must be dropped too.
    p.buttons.clear();
    p.share = widthShare;
    auto* row = new QHBoxLayout(p.widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (int i = 0; i < p.actions.size(); ++i) {
        const Action& a = p.actions.at(i);
        auto* button = new QPushButton(ui::icon(a.icon, ui::Theme::white, 22), a.text, p.widget);
        button->setFont(ui::Theme::pixelFont(14, QFont::Bold));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setCursor(Qt::PointingHandCursor);
        ui::makeFilled(button, a.colour, 12, {}, 4);
        connect(button, &QPushButton::clicked, this, [this, side, i] { runAction(side, i); });
        row->addWidget(button);
        p.buttons.append(button);
    }
    p.widget->hide();
    // A newly created child is stacked on top, so the face has to be raised to cover the pane
    // again.
    m_face->raise();
    // Also shows the new pane if the face is already open on that side.
    place();
}

QPushButton* SlideActionsFrame::actionButton(Side side, int index) const
{
    if (side == Side::None)
        return nullptr;
    const Pane& p = pane(side);
    return index >= 0 && index < p.buttons.size() ? p.buttons.at(index) : nullptr;
}

void SlideActionsFrame::runAction(Side side, int index)
{
    if (side == Side::None)
        return;
    const Pane& p = pane(side);
    if (index < 0 || index >= p.actions.size())
        return;
    // Copied out of the list so that the callable survives if the action itself replaces this
    // side's actions.
    const auto run = p.actions.at(index).run;
    // Closes the face before the action runs, whether it came from a button or the menu.
    setReveal(Side::None);
    if (run)
        run();
}

int SlideActionsFrame::heightForWidth(int width) const
{
    return m_face->hasHeightForWidth() ? m_face->heightForWidth(width) : m_face->sizeHint().height();
}

QSize SlideActionsFrame::sizeHint() const
{
    // With no width yet, 600 stands in so that a face whose height depends on its width can still
    // answer.
    const int w = width() > 0 ? width() : 600;
    return {w, heightForWidth(w)};
}

int SlideActionsFrame::paneWidth(Side side) const
{
    // A side without actions set has width 0, which also stops the face from sliding that way.
    if (side == Side::None || !pane(side).widget)
        return 0;
    return int(width() * pane(side).share);
}

void SlideActionsFrame::setReveal(Side side)
{
    m_reveal = side;
    const int target = side == Side::Start ? paneWidth(Side::Start)
                       : side == Side::End ? -paneWidth(Side::End)
                                           : 0;
    m_slide->stop();
    // A hidden frame goes straight to its target, with no slide to watch.
    if (!isVisible()) {
        setOffset(target);
        return;
    }
    m_slide->setStartValue(m_offset);
    m_slide->setEndValue(target);
    m_slide->start();
}

void SlideActionsFrame::setOffset(int offset)
{
    // With a start pane of 150 and no end pane, the offset stays between 0 and 150 however far the
    // drag goes.
    m_offset = std::clamp(offset, -paneWidth(Side::End), paneWidth(Side::Start));
    place();
}

void SlideActionsFrame::resizeEvent(QResizeEvent*)
{
    // Clamps again because the pane widths changed: an offset of 300 with a half-width pane
    // becomes 200 when the frame shrinks to 400. It also rearranges the children.
    setOffset(m_offset);
}

void SlideActionsFrame::place()
{
    const QRect box = rect();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Positive offsets move the face towards the end side (left in a right-to-left window).
    m_face->setGeometry(box.translated(rtl ? -m_offset : m_offset, 0));
    const int startW = paneWidth(Side::Start);
    const int endW = paneWidth(Side::End);
    if (m_start.widget) {
        // QRect::right() is one less than left plus width, hence the added 1: in a frame 600 wide,
        // a pane of 150 starts at 450.
        m_start.widget->setGeometry(rtl ? QRect(box.right() - startW + 1, 0, startW, box.height())
                                        : QRect(0, 0, startW, box.height()));
        // Only the pane being uncovered is visible.
        m_start.widget->setVisible(m_offset > 0);
    }
    if (m_end.widget) {
        m_end.widget->setGeometry(rtl ? QRect(0, 0, endW, box.height())
                                      : QRect(box.right() - endW + 1, 0, endW, box.height()));
        m_end.widget->setVisible(m_offset < 0);
    }
}

void SlideActionsFrame::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_dragging = false;
    m_pressAt = event->position().toPoint();
    // Drags are measured from the offset at the press; stopping the slide lets the user catch the
    // face in mid-motion.
    m_pressOffset = m_offset;
    m_slide->stop();
    event->accept();
}

void SlideActionsFrame::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    int dx = event->position().toPoint().x() - m_pressAt.x();
    // The threshold applies only until the drag begins, so moving back near the press point still
    // drags the face.
    if (!m_dragging && std::abs(dx) < kDragStart)
        return;
    m_dragging = true;
    // Converts screen movement to the offset's sense: dragging 30 pixels left in a right-to-left
    // window adds 30.
    if (layoutDirection() == Qt::RightToLeft)
        dx = -dx;
    setOffset(m_pressOffset + dx);
    event->accept();
}

void SlideActionsFrame::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    if (m_dragging) {
        m_dragging = false;
        // A pane opens once more than half of it is uncovered: one of 150 needs an offset above
        // 75, otherwise the face slides back.
        if (m_offset > paneWidth(Side::Start) / 2)
            setReveal(Side::Start);
        else if (-m_offset > paneWidth(Side::End) / 2)
            setReveal(Side::End);
        else
            setReveal(Side::None);
        return;
    }
    // A tap on an open face only closes it; tapped() is emitted from the closed state.
    if (m_reveal != Side::None) {
        setReveal(Side::None);
        return;
    }
    emit tapped();
}

void SlideActionsFrame::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    // Lists the start actions before the end ones, and each entry goes through runAction() just as
    // its button does.
    for (Side side : {Side::Start, Side::End}) {
        const Pane& p = pane(side);
        for (int i = 0; i < p.actions.size(); ++i)
            menu.addAction(ui::icon(p.actions.at(i).icon, p.actions.at(i).colour, 20), p.actions.at(i).text,
                           this, [this, side, i] { runAction(side, i); });
    }
    // With no actions on either side, no empty menu pops up.
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
}

} // namespace velto::views
