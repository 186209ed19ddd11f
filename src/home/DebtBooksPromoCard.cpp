#include "home/DebtBooksPromoCard.h"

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
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <utility>

namespace velto::home {

namespace {

// Room for the glow around the card, deeper below it where the glow falls.
constexpr int kShadowRoom = 12;
constexpr int kShadowBelow = 24;
constexpr int kRadius = 24;
constexpr int kPeriodMs = 2000;
// The card pulses once (out and back) when it comes into view or the pointer comes over it, then
// rests: an endless pulse kept the window repainting (and a core busy) while nobody looked, and
// each frame draws the card and its picture again.
constexpr int kLegsPerShowing = 2;

// The round badge with the book, its own glow and the small dot that moves with the pulse.
class PromoBadge : public QWidget
{
public:
    PromoBadge(const DebtBooksPromoCard* card, QWidget* parent) : QWidget(parent), m_card(card)
    {
        setFixedSize(60 + 2 * room, 60 + 2 * room);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    static constexpr int room = 10;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(room, room, 60, 60);
        ui::paintSoftShadow(p, circle, 30, ui::Theme::tint(ui::Theme::orange, int(255 * m_card->glow())), 18,
                            QPointF(0, 6));
        QLinearGradient fill(circle.topLeft(), circle.bottomRight());
        fill.setColorAt(0, ui::Theme::promoBadgeLight);
        fill.setColorAt(1, ui::Theme::promoBadgeDeep);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(circle);
        p.drawPixmap(QPointF(circle.center().x() - 15, circle.center().y() - 15),
                     ui::iconPixmap(QStringLiteral("menu_book"), ui::Theme::white, 30));
        // The dot: 8 pixels from the top, 8 + 4 × the pulse from the right edge.
        const qreal fromRight = 8 + 4 * m_card->pulse();
        p.setBrush(ui::Theme::tint(ui::Theme::white, 230));
        p.drawEllipse(QRectF(circle.right() - fromRight - 8, circle.top() + 8, 8, 8));
    }

private:
    const DebtBooksPromoCard* m_card;
};

} // namespace

DebtBooksPromoCard::DebtBooksPromoCard(const QString& title, const QString& subtitle,
                                       std::function<void()> action, QWidget* parent)
    : QWidget(parent), m_action(std::move(action)), m_controller(new QVariantAnimation(this)),
      m_scale(new ui::TransformEffect(this))
{
    setObjectName(QStringLiteral("debtBooksPromoCard"));
    setCursor(Qt::PointingHandCursor);
    setGraphicsEffect(m_scale);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kShadowRoom + 10, kShadowRoom + 6, kShadowRoom + 16, kShadowBelow + 6);
    row->setSpacing(10);
    m_badge = new PromoBadge(this, this);
    row->addWidget(m_badge);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* name = new QLabel(title, this);
    name->setFont(ui::Theme::pixelFont(18, QFont::Bold));
    ui::setTextColour(name, ui::Theme::textColor);
    auto* line = new QLabel(subtitle, this);
    line->setFont(ui::Theme::pixelFont(13));
    ui::setTextColour(line, ui::Theme::secondaryText);
    auto* hint = new QHBoxLayout;
    hint->setSpacing(4);
    m_hintIcon = new QLabel(this);
    m_hintIcon->setFixedSize(16, 16);
    hint->addWidget(m_hintIcon);
    auto* hintText = new QLabel(QStringLiteral("نظّم ديونك اليومية بسهولة"), this);
    hintText->setFont(ui::Theme::pixelFont(11, QFont::DemiBold));
    ui::setTextColour(hintText, ui::Theme::dueOrange);
    hint->addWidget(hintText);
    hint->addStretch();
    texts->addStretch();
    texts->addWidget(name);
    texts->addWidget(line);
    texts->addLayout(hint);
    texts->addStretch();
    row->addLayout(texts, 1);
    m_arrow = new QLabel(this);
    m_arrow->setFixedSize(26, 26);
    row->addWidget(m_arrow);
    mirrorIcons();

    // One controller, two seconds one way and two back, for as long as the card is shown.
    m_controller->setStartValue(0.0);
    m_controller->setEndValue(1.0);
    m_controller->setDuration(kPeriodMs);
    connect(m_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_pulse = v.toReal();
        // A frame is drawn only when the pulse shows a change: the card two pixels wider or
        // narrower, its glow a step darker or lighter. At the timer's every tick the card and its
        // picture were drawn again some sixty times a second for changes no eye sees.
        const std::pair<int, int> look{int(std::lround(width() * scale())) / 2,
                                       int(std::lround(255 * glow())) / 4};
        if (look == m_drawnLook)
            return;
        m_drawnLook = look;
        m_scale->setScale(scale());
        m_badge->update();
        update();
    });
    connect(m_controller, &QVariantAnimation::finished, this, [this] {
        if (--m_legsLeft <= 0)
            return;
        m_controller->setDirection(m_controller->direction() == QAbstractAnimation::Forward
                                       ? QAbstractAnimation::Backward
                                       : QAbstractAnimation::Forward);
        m_controller->start();
    });
    m_scale->setScale(scale());
}

// The two icons that point along the line turn with the reading direction.
void DebtBooksPromoCard::mirrorIcons()
{
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const QPixmap rising = ui::iconPixmap(QStringLiteral("trending_up"), ui::Theme::orange, 16);
    m_hintIcon->setPixmap(rightToLeft ? rising.transformed(QTransform().scale(-1, 1)) : rising);
    m_arrow->setPixmap(
        ui::iconPixmap(rightToLeft ? QStringLiteral("arrow_back_ios") : QStringLiteral("arrow_forward_ios"),
                       ui::Theme::grey, 26));
}

void DebtBooksPromoCard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        mirrorIcons();
}

qreal DebtBooksPromoCard::eased() const
{
    // Ease-in-out: cubic (0.42, 0, 0.58, 1).
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve.valueForProgress(m_pulse);
}

qreal DebtBooksPromoCard::scale() const
{
    return 0.98 + 0.04 * eased();
}

qreal DebtBooksPromoCard::glow() const
{
    return 0.15 + 0.2 * eased();
}

bool DebtBooksPromoCard::isPulsing() const
{
    return m_controller->state() == QAbstractAnimation::Running;
}

void DebtBooksPromoCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_legsLeft = kLegsPerShowing;
    if (m_controller->state() == QAbstractAnimation::Paused)
        m_controller->resume();
    else if (m_controller->state() == QAbstractAnimation::Stopped)
        m_controller->start();
}

void DebtBooksPromoCard::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (m_controller->state() != QAbstractAnimation::Stopped)
        return;
    m_legsLeft = kLegsPerShowing;
    m_controller->setDirection(QAbstractAnimation::Forward);
    m_controller->start();
}

void DebtBooksPromoCard::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_controller->state() == QAbstractAnimation::Running)
        m_controller->pause();
}

void DebtBooksPromoCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowBelow);
    ui::paintSoftShadow(p, card, kRadius, ui::Theme::tint(ui::Theme::orange, int(255 * glow())), 25,
                        QPointF(0, 10), 1);
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    QLinearGradient wash(card.topLeft(), card.bottomRight());
    wash.setColorAt(0, ui::Theme::promoWashLight);
    wash.setColorAt(1, ui::Theme::promoWashDeep);
    p.fillPath(shape, wash);
}

void DebtBooksPromoCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    emit tapped();
    if (m_action)
        m_action();
}

} // namespace velto::home
