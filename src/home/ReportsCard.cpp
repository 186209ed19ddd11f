/*
 * Draws the card that leads to the reports and the small animated page inside it. ReportsCard lays
 * out the picture, two lines of text and a badge, paints its own surface under them and emits
 * tapped on a left release. DocumentAnimation depends on nothing but its size: a timed value from
 * 0 to 1 is rounded into m_progress, and paintEvent works out from it how much of each written
 * line to show. The two share no state, and the picture lets mouse events through to the card.
 */
#include "home/ReportsCard.h"

#include "home/HomeDashboardState.h"
#include "ui/Animations.h"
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

#include <algorithm>
#include <cmath>

namespace velto::home {

namespace {

constexpr int kShadowRoom = 12;
constexpr int kRadius = 16;

} // namespace

ReportsCard::ReportsCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("reportsCard"));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kShadowRoom + 16, kShadowRoom + 16, kShadowRoom + 16, kShadowRoom + 16);
    row->setSpacing(14);

    auto* circle = new QWidget(this);
    circle->setFixedSize(50, 50);
    // A radius of 25 is half the side of 50, which makes the square a circle. The margins of 5 on
    // each side leave exactly the 40 pixels of the animation.
    ui::setSurface(circle, ui::Theme::tint(ui::Theme::reportsIndigo, 26), 25);
    auto* inCircle = new QVBoxLayout(circle);
    inCircle->setContentsMargins(5, 5, 5, 5);
    inCircle->addWidget(new DocumentAnimation(40, circle));
    row->addWidget(circle);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("طباعة تقارير"), this);
    title->setFont(ui::Theme::pixelFont(16, QFont::DemiBold));
    ui::setTextColour(title, ui::Theme::captionText);
    auto* line = new QLabel(QStringLiteral("طباعة تقارير لبياناتك"), this);
    line->setFont(ui::Theme::pixelFont(12));
    ui::setTextColour(line, ui::Theme::grey);
    texts->addWidget(title);
    texts->addWidget(line);
    // The stretch of 1 gives the texts all the spare width and so pushes the badge to the far end
    // of the row.
    row->addLayout(texts, 1);

    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("reportsBadge"));
    m_badge->setFont(ui::Theme::pixelFont(18, QFont::Bold));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setMinimumHeight(36);
    ui::makeChip(m_badge, ui::Theme::tint(ui::Theme::reportsIndigo, 26), ui::Theme::reportsIndigo,
                 ui::Theme::tint(ui::Theme::reportsIndigo, 77), 12, 12);
    row->addWidget(m_badge);
    // Gives the badge a text before the first figures arrive; it needs m_badge to exist already.
    setOpenContracts(0);
}

void ReportsCard::setOpenContracts(double count)
{
    m_badge->setText(figureText(count));
}

QString ReportsCard::badgeText() const
{
    return m_badge->text();
}

void ReportsCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom);
    ui::paintSoftShadow(p, card, kRadius, ui::Theme::tint(ui::Theme::reportsIndigo, 40), 16, QPointF(0, 4));
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    // The plain fill goes between shadow and wash, so that the faint gradient tints the card's
    // surface and not the shadow painted under it.
    p.fillPath(shape, ui::Theme::background);
    QLinearGradient wash(card.topLeft(), card.bottomRight());
    wash.setColorAt(0, ui::Theme::tint(ui::Theme::reportsIndigo, 20));
    wash.setColorAt(1, ui::Theme::tint(ui::Theme::reportsIndigo, 5));
    p.fillPath(shape, wash);
}

void ReportsCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget where the press began, even after the pointer has left
    // it, so a press dragged off the card is dropped here. The test uses the whole widget, shadow
    // room included.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    ui::hapticTap();
    emit tapped();
}

DocumentAnimation::DocumentAnimation(int size, QWidget* parent)
    : QWidget(parent), m_run(new QVariantAnimation(this))
{
    setFixedSize(size, size);
    // Without this a click on the picture would land on this widget instead of passing straight to
    // the card.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // One run takes 2.4 seconds and three make 7.2, after which the animation stops at 1 with
    // every line written.
    m_run->setStartValue(0.0);
    m_run->setEndValue(1.0);
    m_run->setDuration(2400);
    m_run->setLoopCount(3);
    connect(m_run, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // In 64 steps a run: each step grows the lines by a pixel or two, and the card behind is
        // not drawn again at every tick of the timer for less.
        const qreal stepped = std::floor(v.toReal() * 64) / 64;
        if (stepped == m_progress)
            return;
        m_progress = stepped;
        update();
    });
    m_run->start();
}

bool DocumentAnimation::isRunning() const
{
    return m_run->state() == QAbstractAnimation::Running;
}

void DocumentAnimation::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // start() on a stopped animation begins again at the first loop. One that is still running,
    // such as the one the constructor started, is left to go on.
    if (m_run->state() == QAbstractAnimation::Stopped)
        m_run->start();
}

void DocumentAnimation::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (m_run->state() == QAbstractAnimation::Stopped)
        m_run->start();
}

void DocumentAnimation::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // All measures are shares of the width, so the picture scales as a whole. At a size of 40 the
    // sheet starts at (8, 3.2), is 24 wide and 33.6 high, and its fold is 6.4.
    const qreal s = width();
    // The sheet with a folded corner.
    const QRectF sheet(s * 0.2, s * 0.08, s * 0.6, s * 0.84);
    const qreal fold = s * 0.16;
    QPainterPath page;
    // The outline cuts across the top right corner; the separate path below adds the two edges of
    // the folded flap.
    page.moveTo(sheet.topLeft());
    page.lineTo(sheet.right() - fold, sheet.top());
    page.lineTo(sheet.right(), sheet.top() + fold);
    page.lineTo(sheet.bottomRight());
    page.lineTo(sheet.bottomLeft());
    page.closeSubpath();
    p.fillPath(page, ui::Theme::background);
    p.setPen(QPen(ui::Theme::reportsIndigo, 1.6));
    p.drawPath(page);
    QPainterPath corner;
    corner.moveTo(sheet.right() - fold, sheet.top());
    corner.lineTo(sheet.right() - fold, sheet.top() + fold);
    corner.lineTo(sheet.right(), sheet.top() + fold);
    p.drawPath(corner);
    // Four lines, written from the right one after another.
    p.setPen(QPen(ui::Theme::reportsIndigo, 2, Qt::SolidLine, Qt::RoundCap));
    const int lines = 4;
    const qreal left = sheet.left() + s * 0.1, right = sheet.right() - s * 0.1;
    for (int i = 0; i < lines; ++i) {
        // Progress is spread over five parts for four lines. At 0.5 the product is 2.5: the first
        // two lines are full, the third is half written and the fourth has not begun. All are full
        // at 0.8, and the last fifth of the run shows the finished page.
        const qreal share = std::clamp(m_progress * (lines + 1) - i, 0.0, 1.0);
        // A line of no length would still leave a dot, because the pen has round caps.
        if (share <= 0)
            continue;
        const qreal y = sheet.top() + fold + s * 0.08 + i * s * 0.13;
        // The last line stops at 60% of the width, like the end of a paragraph: at a size of 40,
        // 9.6 pixels instead of 16.
        const qreal full = (i == lines - 1 ? 0.6 : 1.0) * (right - left);
        p.drawLine(QPointF(right, y), QPointF(right - full * share, y));
    }
}

} // namespace velto::home
