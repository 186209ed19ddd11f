/*
 * Draws a four-digit code as boxes while an invisible line edit holds the text and does the
 * editing. Each text change goes through follow(), which starts the animations of the boxes whose
 * state differs, and then out as codeChanged. The animations write their progress into m_fill, and
 * paintEvent() draws from those values alone, never from the text.
 */
#include "customers/PortalCodeBoxes.h"

#include "ui/Style.h"
#include "ui/Theme.h"

#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QVariantAnimation>

namespace velto::customers {

namespace {
constexpr int kGap = 10;
constexpr int kChangeMs = 140;
constexpr int kRadius = 12;
} // namespace

PortalCodeBoxes::PortalCodeBoxes(QWidget* parent) : QWidget(parent), m_edit(new QLineEdit(this))
{
    // Keeps the hidden field left to right, which it inherits, even in a right-to-left
    // application. The boxes' own order comes from box(), which counts from the left edge.
    setLayoutDirection(Qt::LeftToRight);
    setFocusProxy(m_edit);
    setCursor(Qt::IBeamCursor);
    m_edit->setMaxLength(boxCount);
    m_edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_edit));
    m_edit->setInputMethodHints(Qt::ImhDigitsOnly);
    ui::makeInvisibleInput(m_edit);
    m_edit->setAccessibleName(QStringLiteral("رمز التفعيل"));
    for (int i = 0; i < boxCount; ++i) {
        auto* animation = new QVariantAnimation(this);
        animation->setDuration(kChangeMs);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        // The index is captured by value because each box has its own animation writing to its own
        // slot. m_fills and m_fill grow together, so one index serves both.
        connect(animation, &QVariantAnimation::valueChanged, this, [this, i](const QVariant& v) {
            m_fill[i] = v.toReal();
            update();
        });
        m_fills.append(animation);
        m_fill.append(0);
    }
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        follow(text);
        Q_EMIT codeChanged(text);
    });
    setFixedSize(sizeHint());
}

QString PortalCodeBoxes::code() const
{
    return m_edit->text();
}

qreal PortalCodeBoxes::fill(int index) const
{
    return m_fill.value(index);
}

// Aims each box at 1 when the text reaches past its index, otherwise at 0. Going from "1" to "12",
// box 0 already rests at 1 and is skipped, and box 1 starts from 0 towards 1.
void PortalCodeBoxes::follow(const QString& text)
{
    for (int i = 0; i < boxCount; ++i) {
        const qreal target = text.size() > i ? 1.0 : 0.0;
        QVariantAnimation* animation = m_fills.at(i);
        const bool heading =
            animation->state() == QAbstractAnimation::Running && animation->endValue().toReal() == target;
        // A box already moving to the target, or at rest on it, is left alone, as a restart would
        // stretch its change. One moving the other way turns round from its present value, say 0.4
        // back to 0, without a jump.
        if (heading || (animation->state() != QAbstractAnimation::Running && m_fill.at(i) == target))
            continue;
        animation->stop();
        animation->setStartValue(m_fill.at(i));
        animation->setEndValue(target);
        animation->start();
    }
    update();
}

QSize PortalCodeBoxes::sizeHint() const
{
    // 4 × 54 + 3 × 10 = 246 wide and 54 + 2 = 56 high. In that size box 1 begins at x = 64 and y =
    // 1.
    return QSize(boxCount * boxSize + (boxCount - 1) * kGap, boxSize + 2);
}

QRect PortalCodeBoxes::box(int index) const
{
    const int total = boxCount * boxSize + (boxCount - 1) * kGap;
    const int left = (width() - total) / 2 + index * (boxSize + kGap);
    return QRect(left, (height() - boxSize) / 2, boxSize, boxSize);
}

void PortalCodeBoxes::resizeEvent(QResizeEvent*)
{
    m_edit->setGeometry(rect());
}

void PortalCodeBoxes::mousePressEvent(QMouseEvent*)
{
    m_edit->setFocus();
    // Wherever the press lands, the cursor goes to the end: the next digit fills the next box and
    // Backspace empties the last filled one.
    m_edit->setCursorPosition(int(m_edit->text().size()));
}

void PortalCodeBoxes::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(ui::Theme::pixelFont(26, QFont::Bold));
    for (int i = 0; i < boxCount; ++i) {
        const qreal t = m_fill.at(i);
        // The inset of 1 keeps the border inside the box, as half of its widest pen is 0.8.
        const QRectF r = QRectF(box(i)).adjusted(1, 1, -1, -1);
        p.setPen(QPen(ui::Theme::blend(ui::Theme::grey, ui::Theme::primary, t), 1.0 + 0.6 * t));
        p.setBrush(ui::Theme::background);
        p.drawRoundedRect(r, kRadius, kRadius);
        if (t > 0) {
            p.setOpacity(t);
            p.setPen(ui::Theme::textColor);
            p.drawText(r, Qt::AlignCenter, QStringLiteral("•"));
            // The painter is shared by the boxes, so without this reset the next border would be
            // drawn faded.
            p.setOpacity(1);
        }
    }
}

} // namespace velto::customers
