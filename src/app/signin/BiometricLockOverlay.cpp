/*
 * Paints a full-size gradient cover with a title, a hint, a round button and a status row, and
 * turns a tap on the button into retryRequested. It decides nothing about the lock: its user sets
 * the face and busy flags, which choose the texts, the glyph or spinner and whether a tap counts.
 * One looping animation drives both the button's scale and the spinner, and it runs between show
 * and hide. The painted button and the hit test both start from buttonRect, so moving that
 * rectangle moves them together.
 */
#include "app/signin/BiometricLockOverlay.h"

#include "app/startup/WaitingPage.h"
#include "common/AppContext.h"
#include "platform/Biometrics.h"
#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

namespace velto::app {

BiometricLockOverlay::BiometricLockOverlay(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("biometricLockOverlay"));
    setAttribute(Qt::WA_NoMousePropagation);
    // The pulse: 0.95 → 1.08 and back over 1200 ms, while the gate lives.
    auto* pulse = new QVariantAnimation(this);
    pulse->setStartValue(0.95);
    pulse->setKeyValueAt(0.5, 1.08);
    // The end equals the start, so the endless loop wraps without a jump in size.
    pulse->setEndValue(0.95);
    pulse->setDuration(1200);
    pulse->setEasingCurve(QEasingCurve::InOutQuad);
    pulse->setLoopCount(-1);
    connect(pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_pulse = v.toReal();
        // The spinner has no timer of its own. A pulse tick turns it by 10 degrees and the modulo
        // wraps 350 to 0, so stopping the pulse stops the spinner too.
        if (m_busy)
            m_spin = (m_spin + 10) % 360;
        update();
    });
    m_pulseAnimation = pulse;
}

void BiometricLockOverlay::showEvent(QShowEvent*)
{
    // Started on show rather than in the constructor, so a hidden cover does not tick.
    m_pulseAnimation->start();
}

void BiometricLockOverlay::hideEvent(QHideEvent*)
{
    m_pulseAnimation->stop();
}

void BiometricLockOverlay::setFace(bool face)
{
    m_face = face;
    update();
}

void BiometricLockOverlay::setBusy(bool busy)
{
    // A repeated call with the same value must not start another fade.
    if (m_busy == busy)
        return;
    m_busy = busy;
    auto* fade = new QVariantAnimation(this);
    // The fade begins at the opacity now stored, so its first frame does not jump. Its ticks also
    // bring the repaint for the new state, as setBusy calls no update itself.
    fade->setStartValue(m_statusOpacity);
    fade->setEndValue(busy ? 0.7 : 1.0);
    fade->setDuration(300);
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_statusOpacity = v.toReal();
        update();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

QString BiometricLockOverlay::titleText() const
{
    return m_face ? QStringLiteral("قفل Face ID مفعل") : QStringLiteral("قفل البصمة مفعل");
}

QString BiometricLockOverlay::hintText() const
{
    return m_face ? QStringLiteral("المتابعة تتطلب التحقق ببصمة الوجه")
                  : QStringLiteral("المتابعة تتطلب التحقق ببصمة الإصبع");
}

QString BiometricLockOverlay::statusText() const
{
    if (m_busy)
        return QStringLiteral("جاري التحقق…");
    return m_face ? QStringLiteral("اضغط للتأكد ببصمة الوجه") : QStringLiteral("اضغط للتأكد ببصمة الإصبع");
}

QRect BiometricLockOverlay::buttonRect() const
{
    // The square is centred across but reaches 40 up and 70 down from the middle, so it sits about
    // 15 pixels low. In a 400 x 800 widget the centre is (199, 399) and the square starts at (144,
    // 359).
    const QPoint c = rect().center();
    return QRect(c.x() - 55, c.y() - 40, 110, 110);
}

void BiometricLockOverlay::mousePressEvent(QMouseEvent* event)
{
    // Taking the press makes this widget receive the release that follows, where the tap is
    // judged.
    event->accept();
}

// The hit area is the fixed square from buttonRect, not the circle as painted, so it does not grow
// and shrink with the pulse.
void BiometricLockOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // While a check runs every tap is ignored.
    if (!m_busy && buttonRect().contains(event->position().toPoint()))
        Q_EMIT retryRequested();
}

void BiometricLockOverlay::wheelEvent(QWheelEvent* event)
{
    // Accepted so that the wheel does not travel on to the parent widget.
    event->accept();
}

void BiometricLockOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient bg(rect().topLeft(), rect().bottomRight());
    bg.setColorAt(0, ui::Theme::nightTop);
    bg.setColorAt(0.5, ui::Theme::nightMiddle);
    bg.setColorAt(1, ui::Theme::nightBottom);
    p.fillRect(rect(), bg);
    p.fillRect(rect(), ui::Theme::shade(31));

    const QRect button = buttonRect();
    const int w = width() - 48;

    // Title and hint above the button.
    p.setPen(Qt::white);
    QFont title = ui::Theme::pixelFont(24, QFont::Bold);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    p.setFont(title);
    // The texts are stacked upwards from the button: with its top at 359 the hint starts at 309
    // and the title at 267.
    const QRect hintRect(24, button.top() - 26 - 24, w, 24);
    const QRect titleRect(24, hintRect.top() - 8 - 34, w, 34);
    p.drawText(titleRect, Qt::AlignCenter, titleText());
    p.setFont(ui::Theme::pixelFont(15));
    p.setPen(ui::Theme::tint(ui::Theme::white, 178));
    p.drawText(hintRect, Qt::AlignCenter, hintText());

    // The round button, scaled by the pulse.
    p.save();
    // With the origin in the button's middle the scale grows it evenly to all sides, and the
    // shapes below use coordinates around zero. The restore must come before the status row, which
    // is laid out in widget coordinates.
    p.translate(button.center());
    p.scale(m_pulse, m_pulse);
    const QRectF circle(-55, -55, 110, 110);
    // Six translucent ellipses grow by 1.6 pixels a side, from 0 to 8. They overlap most in the
    // middle, which makes the edge fade out.
    for (int i = 0; i < 6; ++i) { // a soft shadow, 10 pixels down
        p.setPen(Qt::NoPen);
        p.setBrush(ui::Theme::shade(14));
        p.drawEllipse(circle.translated(0, 10).adjusted(-i * 1.6, -i * 1.6, i * 1.6, i * 1.6));
    }
    QLinearGradient teal(circle.topLeft(), circle.bottomRight());
    teal.setColorAt(0, ui::Theme::glowTeal);
    teal.setColorAt(1, ui::Theme::glowTealLight);
    p.setBrush(teal);
    p.drawEllipse(circle);
    if (m_busy) {
        QPen pen(Qt::white, 3);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // QPainter counts angles in sixteenths of a degree, counter-clockwise. The minus therefore
        // turns the arc clockwise as m_spin grows (90 gives -1440), and a span of 270 degrees
        // leaves a quarter open.
        p.drawArc(QRectF(-14, -14, 28, 28), -m_spin * 16, 270 * 16);
    } else {
        const QPixmap glyph = ui::iconPixmap(m_face ? QStringLiteral("face") : QStringLiteral("fingerprint"),
                                             Qt::white, 54, devicePixelRatioF());
        // The pixmap may hold more pixels than 54 x 54 on a dense screen; its whole rect is mapped
        // into the logical square.
        p.drawPixmap(QRectF(-27, -27, 54, 54), glyph, glyph.rect());
    }
    p.restore();

    // The status row below the button.
    p.setOpacity(m_statusOpacity);
    const QRect row(24, button.bottom() + 16, w, 24);
    p.setFont(ui::Theme::pixelFont(14));
    p.setPen(ui::Theme::tint(ui::Theme::white, 178));
    const int textWidth = p.fontMetrics().horizontalAdvance(statusText());
    const int total = 18 + 6 + textWidth;
    // The icon and text are centred as one group. For a text 100 wide the total is 124, so start
    // lies 62 right of the centre: the icon fills the 18 pixels left of it, then come a gap of 6
    // and the text.
    const int start = row.center().x() + total / 2; // right to left: the icon comes first
    const QPixmap info = ui::iconPixmap(QStringLiteral("info_outline"),
                                        ui::Theme::tint(ui::Theme::white, 178), 18, devicePixelRatioF());
    p.drawPixmap(QRect(start - 18, row.top() + 3, 18, 18), info);
    p.drawText(QRect(start - total, row.top(), textWidth, 24), Qt::AlignVCenter | Qt::AlignRight,
               statusText());
}

} // namespace velto::app
