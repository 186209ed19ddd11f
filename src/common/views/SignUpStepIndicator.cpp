/*
 * Paints a row of dots whose widths ease towards targets derived from a page position.
 * setPosition() saves the widths now drawn and restarts one shared animation, whose ticks blend
 * each dot from its saved width to its target and repaint.
 */
#include "common/views/SignUpStepIndicator.h"

#include "common/SignUpRules.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace velto {

namespace {
constexpr double kRest = 8;
constexpr double kCurrent = 18;
constexpr int kGap = 3;
const QColor& kInactive = ui::Theme::divider;

double targetWidth(int index, double position)
{
    return isCurrentSignUpDot(index, position) ? kCurrent : kRest;
}
} // namespace

SignUpStepIndicator::SignUpStepIndicator(int count, QWidget* parent)
    : QWidget(parent), m_count(count), m_ease(new QVariantAnimation(this))
{
    for (int i = 0; i < count; ++i)
        m_widths.append(targetWidth(i, 0));
    m_ease->setDuration(250);
    m_ease->setStartValue(0.0);
    m_ease->setEndValue(1.0);
    connect(m_ease, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double t = v.toDouble();
        // Halfway from rest to current, a dot is 8 + (18 - 8) × 0.5 = 13 wide.
        for (int i = 0; i < m_count; ++i)
            m_widths[i] = m_from[i] + (targetWidth(i, m_position) - m_from[i]) * t;
        update();
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SignUpStepIndicator::setPosition(double position)
{
    m_position = position;
    // Taken from the drawn widths, not the old targets, so a position arriving in mid-ease
    // continues smoothly.
    m_from = m_widths;
    m_ease->stop();
    m_ease->start();
}

double SignUpStepIndicator::dotWidth(int index) const
{
    // An index out of range gives 0.
    return m_widths.value(index);
}

QSize SignUpStepIndicator::sizeHint() const
{
    // Room for one wide dot, the rest small, and a gap on both sides of each: three dots need 18 +
    // 16 + 18 = 52.
    return QSize(int(kCurrent + (m_count - 1) * kRest + m_count * 2 * kGap), 8);
}

void SignUpStepIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The edge where the next dot's slot begins; it moves leftwards in a right-to-left layout.
    double x = rtl ? width() : 0;
    for (int i = 0; i < m_count; ++i) {
        const double w = m_widths[i];
        const double left = rtl ? x - kGap - w : x + kGap;
        const bool current = isCurrentSignUpDot(i, m_position);
        p.setBrush(current ? ui::Theme::primary : kInactive);
        p.drawRoundedRect(QRectF(left, (height() - 8) / 2.0, w, 8), 6, 6);
        x = rtl ? left - kGap : left + w + kGap;
    }
}

} // namespace velto
