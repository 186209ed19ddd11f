/*
 * Draws the gradient card with today's received amount and turns presses on it into signals.
 * setAmount is the one way in for data: it sets the text and the eye icon and sends the bar
 * towards a new fraction, which the m_bar animation feeds to paintEvent step by step. A second
 * animation, m_press, drives the scale effect. The card holds no decision of its own: eyePressed
 * only reports the click, and the amount stays as it is until the owner calls setAmount with the
 * other flag.
 */
#include "home/ReceivedTodayCard.h"

#include "home/HomeDashboardState.h"
#include "ui/Animations.h"
#include "ui/Icons.h"
#include "ui/SoftShadow.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace velto::home {

namespace {

constexpr int kShadowRoom = 12;
constexpr int kRadius = 20;
constexpr int kPadding = 20;

QString eyeIcon(bool amountsShown)
{
    return amountsShown ? QStringLiteral("visibility") : QStringLiteral("visibility_off");
}

} // namespace

ReceivedTodayCard::ReceivedTodayCard(QWidget* parent)
    : QWidget(parent), m_bar(new QVariantAnimation(this)), m_press(new QVariantAnimation(this)),
      m_scale(new ui::TransformEffect(this))
{
    setObjectName(QStringLiteral("receivedTodayCard"));
    // 142 for the surface and 12 above and below for the shadow make 166.
    setFixedHeight(cardHeight + 2 * kShadowRoom);
    setCursor(Qt::PointingHandCursor);
    setGraphicsEffect(m_scale);

    auto* layout = new QVBoxLayout(this);
    // The bottom margin of 38 is the shadow room of 12, the 20 below the bar and the bar's own 6,
    // so the labels end where paintEvent starts the bar. Change one and the other has to follow.
    layout->setContentsMargins(kShadowRoom + kPadding, kShadowRoom + 16, kShadowRoom + kPadding,
                               kShadowRoom + kPadding + 6);
    layout->setSpacing(2);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    auto* iconBox = new QLabel(this);
    iconBox->setFixedSize(36, 36);
    iconBox->setAlignment(Qt::AlignCenter);
    iconBox->setPixmap(ui::iconPixmap(QStringLiteral("attach_money"), ui::Theme::white, 22));
    ui::setSurface(iconBox, ui::Theme::tint(ui::Theme::white, 51), 10);
    top->addWidget(iconBox);
    top->addStretch();
    m_eye = new QToolButton(this);
    m_eye->setObjectName(QStringLiteral("eyeButton"));
    m_eye->setIconSize(QSize(30, 30));
    m_eye->setFixedSize(40, 40);
    m_eye->setIcon(ui::icon(eyeIcon(true), ui::Theme::white, 30));
    m_eye->setCursor(Qt::PointingHandCursor);
    ui::makeBare(m_eye);
    // The button takes its own mouse presses, so a click on the eye does not also press the card.
    connect(m_eye, &QToolButton::clicked, this, &ReceivedTodayCard::eyePressed);
    top->addWidget(m_eye);
    layout->addLayout(top);

    auto* title = new QLabel(QStringLiteral("المبالغ المستلمة اليوم"), this);
    title->setFont(ui::Theme::pixelFont(19, QFont::Bold));
    ui::setTextColour(title, ui::Theme::white);
    layout->addWidget(title);
    m_amount = new QLabel(this);
    m_amount->setObjectName(QStringLiteral("receivedAmount"));
    m_amount->setFont(ui::Theme::pixelFont(28, QFont::Bold));
    ui::setTextColour(m_amount, ui::Theme::white);
    layout->addWidget(m_amount);
    ui::alignToLineStart(m_amount);
    layout->addStretch();

    m_bar->setDuration(800);
    m_bar->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_bar, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_barFraction = v.toReal();
        update();
    });
    m_press->setDuration(200);
    m_press->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_press, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_scale->setScale(v.toReal()); });
    // This has to come last, since it writes to m_amount and m_eye.
    setAmount(0, true);
}

void ReceivedTodayCard::setAmount(double paymentsToday, bool amountsShown)
{
    m_amountsShown = amountsShown;
    m_amount->setText(receivedAmountText(paymentsToday, amountsShown));
    m_eye->setIcon(ui::icon(eyeIcon(amountsShown), ui::Theme::white, 30));
    const qreal target = paymentsBarFraction(paymentsToday, amountsShown);
    // qFuzzyCompare compares relative to the values' size and is of no use near 0, so both sides
    // are moved up by 1. An unchanged target leaves a running animation alone instead of starting
    // it over.
    if (qFuzzyCompare(1 + target, 1 + m_barTarget))
        return;
    m_barTarget = target;
    // start() does nothing on a running animation, so it is stopped first. The new run begins at
    // the fraction drawn now: a bar at 0.3 on its way to 0.8 that is given 0.5 goes on from 0.3
    // without a jump.
    m_bar->stop();
    m_bar->setStartValue(m_barFraction);
    m_bar->setEndValue(target);
    m_bar->start();
}

QString ReceivedTodayCard::amountText() const
{
    return m_amount->text();
}

QRect ReceivedTodayCard::surfaceRect() const
{
    return rect().adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom);
}

void ReceivedTodayCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = surfaceRect();
    ui::paintSoftShadow(p, card, kRadius, ui::Theme::tint(ui::Theme::navy, 102), 20, QPointF(0, 8));

    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    QLinearGradient wash(card.topLeft(), card.bottomRight());
    wash.setColorAt(0, ui::Theme::navy);
    wash.setColorAt(1, ui::Theme::dueTodayBlue);
    p.fillPath(shape, wash);

    // Two faint circles cut off at the corners.
    p.save();
    // The clip follows the rounded shape, and restore() lifts it again before the bar is drawn.
    // The first circle, for one, is centred 10 pixels inside the top right corner and reaches 30
    // beyond both edges.
    p.setClipPath(shape);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::Theme::tint(ui::Theme::white, 26));
    p.drawEllipse(QRectF(card.right() - 50, card.top() - 30, 80, 80));
    p.drawEllipse(QRectF(card.left() - 30, card.bottom() - 60, 100, 100));
    p.restore();

    // The bar: the track and, from the start of the line, the fill.
    const QRectF track(card.left() + kPadding, card.bottom() - kPadding - 6, card.width() - 2 * kPadding, 6);
    // restore() also brought back the earlier pen, so the outline is switched off again.
    p.setPen(Qt::NoPen);
    p.setBrush(ui::Theme::tint(ui::Theme::white, 77));
    p.drawRoundedRect(track, 3, 3);
    if (m_barFraction > 0) {
        // On a card surface 300 wide the track is 260, and a fraction of 0.5 fills 130 of it.
        const qreal w = track.width() * std::clamp(m_barFraction, 0.0, 1.0);
        QRectF fill = track;
        fill.setWidth(w);
        // moveRight shifts the fill without changing its width, so in a right-to-left layout it
        // grows from the right end.
        if (layoutDirection() == Qt::RightToLeft)
            fill.moveRight(track.right());
        p.setBrush(ui::Theme::white);
        p.drawRoundedRect(fill, 3, 3);
    }
}

void ReceivedTodayCard::setPressed(bool pressed)
{
    m_pressed = pressed;
    m_press->stop();
    // Starting from the present scale lets a quick release turn the shrinking round midway. Only
    // the drawing is scaled; surfaceRect, which the mouse handlers test against, stays the same.
    m_press->setStartValue(m_scale->scale());
    m_press->setEndValue(pressed ? 0.98 : 1.0);
    m_press->start();
}

void ReceivedTodayCard::mousePressEvent(QMouseEvent* event)
{
    // A press in the shadow room or with another button goes to the base class and leaves
    // m_pressed false, so its release is passed on too.
    if (event->button() != Qt::LeftButton || !surfaceRect().contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    setPressed(true);
}

void ReceivedTodayCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    setPressed(false);
    // A press dragged off the card and let go there is cancelled: the card only takes its size back.
    if (!surfaceRect().contains(event->position().toPoint()))
        return;
    // The card is the timer's context object, so nothing is emitted if it is destroyed within the
    // 150 ms. The signal comes while the 200 ms return to full size is still running.
    QTimer::singleShot(openDelayMs, this, [this] {
        ui::hapticTap();
        emit activated();
    });
}

} // namespace velto::home
