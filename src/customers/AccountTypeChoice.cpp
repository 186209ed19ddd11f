/*
 * Paints a rounded button from two numbers, m_highlight and m_checkScale, which two animations
 * write and paintEvent reads. setChosen is the way in: it halts both animations, then fades the
 * look from where it stands to its new end. When a fade ends with the button chosen, the pulse of
 * the check mark follows. A click does not alter the state here; whoever handles clicked has to
 * call setChosen.
 */
#include "customers/AccountTypeChoice.h"

#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace velto::customers {

namespace {
constexpr int kChangeMs = 300;
constexpr int kCheckSize = 20;
} // namespace

AccountTypeChoice::AccountTypeChoice(const QString& text, QWidget* parent)
    : QAbstractButton(parent), m_fade(new QVariantAnimation(this)), m_pulse(new QVariantAnimation(this))
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFont(ui::Theme::pixelFont(15, QFont::Bold));
    m_fade->setDuration(kChangeMs);
    m_fade->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_highlight = v.toReal();
        update();
    });
    // A fade cut short by stop() does not emit finished, and one that ends unchosen fails the
    // test, so the pulse waits for a completed fade towards chosen.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        if (m_chosen)
            m_pulse->start();
    });
    // Down to 95 % and back, 300 ms each way.
    m_pulse->setDuration(2 * kChangeMs);
    // The easing covers the whole 600 ms, not each half. At 150 ms it gives 2 · 0.25² = 0.125, a
    // quarter of the way to the middle key, so the scale is 0.9875.
    m_pulse->setStartValue(1.0);
    m_pulse->setKeyValueAt(0.5, 0.95);
    m_pulse->setEndValue(1.0);
    m_pulse->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_checkScale = v.toReal();
        update();
    });
}

void AccountTypeChoice::setChosen(bool chosen)
{
    // Setting the same state again must not restart the fade or the pulse.
    if (chosen == m_chosen)
        return;
    m_chosen = chosen;
    // A pulse stopped halfway would leave the check mark small, so the scale is put back by hand.
    m_pulse->stop();
    m_checkScale = 1;
    m_fade->stop();
    // Starting from the current value avoids a jump when the choice changes in mid-fade: at 0.6
    // the way back runs from 0.6 to 0.
    m_fade->setStartValue(m_highlight);
    m_fade->setEndValue(chosen ? 1.0 : 0.0);
    if (isVisible()) {
        m_fade->start();
    } else {
        // A hidden button takes its final look at once, and without the pulse.
        m_highlight = chosen ? 1 : 0;
        update();
    }
}

QSize AccountTypeChoice::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // Room for the check mark is kept even when it is not shown, so choosing does not change the
    // size hint. A text 60 wide asks for 128; with check mark and spacing it fills 88, leaving 20
    // on each side.
    return {textWidth + kCheckSize + 48, 48};
}

void AccountTypeChoice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = ui::Theme::blend(ui::Theme::lightGrey, ui::Theme::primary, m_highlight);
    const QColor ink = ui::Theme::blend(ui::Theme::secondaryText, ui::Theme::white, m_highlight);
    // The inset of 1 leaves room for the outer half (0.75) of the focus outline's pen.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 12, 12);

    const int textWidth = fontMetrics().horizontalAdvance(text());
    const bool checked = m_highlight > 0.01;
    const int spacing = 8;
    // Text and check mark are centred as one group, so the text moves by 14 pixels, half of 20 +
    // 8, once the mark takes part.
    const int total = textWidth + (checked ? kCheckSize + spacing : 0);
    const int start = (width() - total) / 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The check mark comes first in the reading direction.
    QRect textRect(rtl ? start : start + (checked ? kCheckSize + spacing : 0), 0, textWidth, height());
    if (checked) {
        const int checkX = rtl ? start + textWidth + spacing : start;
        const QRectF check(checkX, (height() - kCheckSize) / 2.0, kCheckSize, kCheckSize);
        painter.save();
        painter.setOpacity(m_highlight);
        // Moving the origin to the mark's centre and back makes it shrink around its middle rather
        // than towards the widget's corner.
        painter.translate(check.center());
        painter.scale(m_checkScale, m_checkScale);
        painter.translate(-check.center());
        painter.drawPixmap(check.toRect(), ui::iconPixmap(QStringLiteral("check_circle"), ink, kCheckSize,
                                                          devicePixelRatioF()));
        painter.restore();
    }
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(textRect, Qt::AlignCenter, text());
    if (hasFocus()) {
        painter.setPen(QPen(ui::Theme::primaryDark, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 12, 12);
    }
}

} // namespace velto::customers
