/*
 * Supplies the painted parts of a receipt: bordered text boxes, rules and the logo. Each widget
 * reserves its size through margins, a fixed size or height-for-width, and then paints inside that
 * space with the same stored measures. Margins and painting must therefore change together, or
 * text would run into a frame and the logo would not fit its height.
 */
#include "receipts/print/ReceiptBoxes.h"

#include "ui/Theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace velto::receipts {

namespace {

// Room between the frame and the text at the box's sides, so that a long wrapped text does not
// touch the frame.
constexpr int kSideRoom = 2;

} // namespace

ReceiptBox::ReceiptBox(Look look, int border, int verticalPadding, QLabel* text, QWidget* parent)
    : QWidget(parent), m_look(look), m_border(border)
{
    auto* layout = new QVBoxLayout(this);
    // Hanging has no top border, so no room is kept for one. With border 2 and padding 4 the top
    // margin is 4 for Hanging and 6 for the other looks, while the bottom is 6 for all three.
    const int top = look == Look::Hanging ? 0 : border;
    layout->setContentsMargins(border + kSideRoom, top + verticalPadding, border + kSideRoom,
                               border + verticalPadding);
    layout->setSpacing(0);
    text->setParent(this);
    text->setAlignment(Qt::AlignCenter);
    if (look == Look::Filled) {
        QPalette pal = text->palette();
        pal.setColor(QPalette::WindowText, ui::Theme::white);
        text->setPalette(pal);
    }
    layout->addWidget(text);
}

// Filled is one solid rectangle, so its frame needs no strokes of its own. Hanging paints neither
// a background nor a top edge and leaves what lies behind it showing.
void ReceiptBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    if (m_look == Look::Filled) {
        p.fillRect(r, ui::Theme::black);
        return;
    }
    if (m_look == Look::Framed)
        p.fillRect(r, ui::Theme::white);
    const int b = m_border;
    if (m_look == Look::Framed)
        p.fillRect(QRect(r.left(), r.top(), r.width(), b), ui::Theme::black);
    // QRect's bottom() and right() name the last pixel inside, hence the + 1. At height 40 with
    // border 2, bottom() is 39 and the strip covers rows 38 and 39.
    p.fillRect(QRect(r.left(), r.bottom() - b + 1, r.width(), b), ui::Theme::black);
    p.fillRect(QRect(r.left(), r.top(), b, r.height()), ui::Theme::black);
    p.fillRect(QRect(r.right() - b + 1, r.top(), b, r.height()), ui::Theme::black);
}

ReceiptRule::ReceiptRule(qreal thickness, QWidget* parent) : QWidget(parent), m_thickness(thickness)
{
    // Widget heights are whole numbers, so the thickness is rounded up and the painted strip
    // centred in it: 1.5 gives height 2 with the strip starting at 0.25.
    setFixedHeight(int(std::ceil(thickness)));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ReceiptRule::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, (height() - m_thickness) / 2, width(), m_thickness), ui::Theme::black);
}

ReceiptLogo::ReceiptLogo(QImage image, QSize stretchedTo, QWidget* parent)
    : QWidget(parent), m_image(std::move(image)), m_stretched(true), m_width(stretchedTo.width())
{
    setFixedSize(stretchedTo);
}

ReceiptLogo::ReceiptLogo(QImage image, int width, QWidget* parent)
    : QWidget(parent), m_image(std::move(image)), m_stretched(false), m_width(width)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumWidth(1);
}

QSize ReceiptLogo::sizeHint() const
{
    if (m_stretched)
        return size();
    return QSize(m_width, heightForWidth(m_width));
}

// The logo shrinks with a narrow column but never grows past m_width. For a 400 × 200 image and
// m_width 200, a column of 300 gives height 100 and one of 120 gives 60. An empty image takes no
// height, which also avoids dividing by zero.
int ReceiptLogo::heightForWidth(int width) const
{
    if (m_stretched)
        return height();
    const int w = qMin(width, m_width);
    if (m_image.width() <= 0)
        return 0;
    return qMax(1, qRound(double(w) * m_image.height() / m_image.width()));
}

void ReceiptLogo::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_stretched) {
        p.drawImage(rect(), m_image);
        return;
    }
    // Uses the same width limit as heightForWidth, then centres the logo: 200 wide in a column of
    // 300 starts at x = 50.
    const int w = qMin(width(), m_width);
    const QRect target((width() - w) / 2, 0, w, heightForWidth(w));
    p.drawImage(target, m_image);
}

} // namespace velto::receipts
