/*
 * Draws an animated selection box and builds the placeholder card, the icon-label-value row and
 * the money text that list cards use. The box keeps two positions, m_progress for its size and
 * m_fill for its colours; two animations write them and ask for a repaint, and paintEvent derives
 * the whole picture from them. A tap only reports the wished value through the callback;
 * setSelected, called by the owner, is what changes the value and starts the animations.
 */
#include "common/views/ListPieces.h"

#include "core/Money.h"
#include "ui/Icons.h"
#include "ui/PlaceholderBlock.h"
#include "ui/ShimmerEffect.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velto::views {

namespace {

constexpr int kBoxSize = 24;
constexpr int kAnimationMs = 200;
// The size at progress 0; scale() adds the remaining 0.2 times the curve's value.
constexpr qreal kSmallest = 0.8;

// The overshooting ease-out of the box's growth.
QEasingCurve easeOutBack()
{
    // The second control point has a y of 1.275, above the end value, which carries the curve past
    // 1 before it settles. The last point has to be (1, 1), or Qt does not take the spline as
    // complete.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.175, 0.885), QPointF(0.32, 1.275), QPointF(1, 1));
    return curve;
}

// The animation is a child of `owner`, which is also the connection's context, so `apply` may
// capture the owner: no call can come after its death. The easing is linear unless the caller sets
// another.
QVariantAnimation* progressAnimation(QObject* owner, std::function<void(qreal)> apply)
{
    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(kAnimationMs);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                     [apply = std::move(apply)](const QVariant& value) { apply(value.toReal()); });
    return animation;
}

// Turns a running animation round where it stands, so a quick second change does not make the box
// jump: reversed after 120 of its 200 ms, it takes 120 ms back.
void runTowards(QVariantAnimation* animation, bool forward)
{
    const auto direction = forward ? QAbstractAnimation::Forward : QAbstractAnimation::Backward;
    if (animation->state() == QAbstractAnimation::Running) {
        animation->setDirection(direction);
        return;
    }
    // The direction goes first because start() chooses its beginning by it: 0 ms forward, 200 ms
    // backward.
    animation->setDirection(direction);
    animation->start();
}

} // namespace

SelectionCheckbox::SelectionCheckbox(bool selected, std::function<void(bool)> toggled, QWidget* parent)
    : QWidget(parent), m_selected(selected), m_toggled(std::move(toggled))
{
    setFixedSize(kBoxSize, kBoxSize);
    setCursor(Qt::PointingHandCursor);
    // This progress stays linear, since scale() bends it; the colours' animation below carries its
    // own easing, so m_fill arrives already eased.
    m_scale = progressAnimation(this, [this](qreal p) {
        m_progress = p;
        update();
    });
    m_colours = progressAnimation(this, [this](qreal p) {
        m_fill = p;
        update();
    });
    m_colours->setEasingCurve(QEasingCurve::InOutCubic);
    if (selected) {
        // A box created selected grows into place; its colours are there at once.
        m_fill = 1;
        runTowards(m_scale, true);
    }
}

// Does nothing for the value already held, so a repeated call restarts no animation. The callback
// is not called from here, so an owner may call this from inside it without a loop.
void SelectionCheckbox::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    runTowards(m_scale, selected);
    runTowards(m_colours, selected);
}

qreal SelectionCheckbox::scale() const
{
    // Built once and shared by all boxes. Progress 0 gives 0.8 and progress 1 gives 1; where the
    // curve overshoots to 1.1, the result is 0.8 + 0.2 * 1.1 = 1.02.
    static const QEasingCurve curve = easeOutBack();
    return kSmallest + (1 - kSmallest) * curve.valueForProgress(m_progress);
}

void SelectionCheckbox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = kBoxSize * scale();
    const QPointF centre = QRectF(rect()).center();
    // Drawn in by 1 px on each side because the 2 px pen is centred on the edge. At rest
    // unselected the side is 24 * 0.8 = 19.2, so the box is 17.2 wide and starts at 12 - 9.6 + 1 =
    // 3.4.
    const QRectF box(centre.x() - side / 2 + 1, centre.y() - side / 2 + 1, side - 2, side - 2);
    const QColor border = ui::Theme::blend(ui::Theme::divider, ui::Theme::primary, m_fill);
    painter.setPen(QPen(border, 2));
    painter.setBrush(ui::Theme::tint(ui::Theme::primary, int(255 * m_fill)));
    painter.drawRoundedRect(box, 6 * scale(), 6 * scale());
    // The fill is tested as well as the value, so a box being unselected keeps its tick until the
    // colours have faded out.
    if (m_selected || m_fill > 0) {
        // Rounded to whole pixels for the icon: 16 * 0.8 = 12.8 gives 13, and a full box gives 16.
        const int tick = qRound(16 * scale());
        const QPixmap pixmap = ui::iconPixmap(QStringLiteral("check"), ui::Theme::white, tick);
        painter.setOpacity(m_fill);
        painter.drawPixmap(QRectF(centre.x() - tick / 2.0, centre.y() - tick / 2.0, tick, tick), pixmap,
                           QRectF(pixmap.rect()));
    }
}

void SelectionCheckbox::mousePressEvent(QMouseEvent* event)
{
    // Taken here, so that the card under the box does not see the tap too.
    event->accept();
}

void SelectionCheckbox::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that took the press wherever the pointer is by then, so
    // the bounds test lets the user drop a tap by dragging off the box.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_toggled)
        m_toggled(!m_selected);
    event->accept();
}

QWidget* shimmerCard(QWidget* parent)
{
    // The card stands 16 px in from the list's sides with 12 px under it.
    auto* outer = new QWidget(parent);
    outer->setObjectName(QStringLiteral("shimmerCard"));
    auto* outerLayout = new QVBoxLayout(outer);
    outerLayout->setContentsMargins(16, 0, 16, 12);
    auto* card = new QWidget(outer);
    ui::setSurface(card, ui::Theme::background, 16, ui::Theme::divider);
    outerLayout->addWidget(card);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    cardLayout->setSpacing(0);
    // The blocks have a widget of their own so that the shimmer is applied to them alone and not
    // to the card's surface and outline.
    auto* blocks = new QWidget(card);
    cardLayout->addWidget(blocks);
    auto* layout = new QVBoxLayout(blocks);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    top->addWidget(new ui::PlaceholderBlock(QSize(24, 24), 4, blocks));
    top->addSpacing(12);
    top->addWidget(new ui::PlaceholderBlock(QSize(150, 18), 4, blocks));
    top->addStretch();
    top->addWidget(new ui::PlaceholderBlock(QSize(80, 24), 8, blocks));
    layout->addLayout(top);
    layout->addSpacing(16);
    for (int line = 0; line < 2; ++line) {
        if (line > 0)
            layout->addSpacing(8);
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new ui::PlaceholderBlock(QSize(18, 18), 4, blocks));
        row->addWidget(new ui::PlaceholderBlock(QSize(80, 14), 4, blocks));
        row->addWidget(new ui::PlaceholderBlock(QSize(150, 14), 4, blocks));
        row->addStretch();
        layout->addLayout(row);
    }
    ui::applyShimmer(blocks, ui::Theme::outline, ui::Theme::mutedSurface);
    return outer;
}

QString listMoneyText(const QVariant& value)
{
    bool ok = false;
    // A null value skips the parsing and leaves `ok` false, so it ends at 0 like unreadable text
    // does.
    const double number = value.isNull() ? 0 : value.toString().trimmed().toDouble(&ok);
    return formatAmount(ok ? number : 0);
}

QWidget* iconLabelValueRow(const QString& icon, const QString& label, const std::optional<QString>& value,
                           QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("iconLabelValueRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(ui::iconLabel(icon, ui::Theme::secondaryText, 18, row), 0, Qt::AlignVCenter);
    QLabel* labelText = ui::textLabel(label, 14, QFont::Normal, row);
    labelText->setObjectName(QStringLiteral("rowLabel"));
    labelText->setWordWrap(false);
    ui::setTextColour(labelText, ui::Theme::secondaryText);
    line->addWidget(labelText, 0, Qt::AlignVCenter);
    // Only a missing value gets the fallback text; an empty string is shown as it is.
    QLabel* valueText = ui::textLabel(value.value_or(QStringLiteral("غير محدد")), 14, QFont::Bold, row);
    valueText->setObjectName(QStringLiteral("rowValue"));
    valueText->setWordWrap(false);
    line->addWidget(valueText, 0, Qt::AlignVCenter);
    // Takes the spare width, so icon, label and value stay together at the reading side.
    line->addStretch(1);
    return row;
}

} // namespace velto::views
