/*
 * Draws one report of the sheet as a tappable row and animates its badge between an idle and a
 * running look. The row is itself the button: labels and badge let mouse events through, so a
 * press on them reaches it. The constructor builds the children; setBusy() then swaps icon and
 * spinner and starts m_grow, whose ticks write m_diameter and repaint the badge. The badge reads
 * m_diameter and m_busy by reference, so a change needs only a repaint.
 */
#include "home/reports/ReportChoiceRow.h"

#include "common/views/ProgressRing.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTransform>
#include <QVBoxLayout>

namespace velto::home {

namespace {

constexpr int kIdle = 40;
constexpr int kRunning = 48;
constexpr int kIconSize = 20;

QPixmap mirrored(const QPixmap& pixmap)
{
    return pixmap.transformed(QTransform().scale(-1, 1));
}

// Paints the badge's circle; its icon and spinner are children placed over it.
class Badge : public QWidget
{
public:
    // diameter and running are kept as references, so they must be members that live as long as
    // the badge paints, never temporaries; the colours are copied.
    Badge(const qreal& diameter, const QColor& idle, const QColor& busy, const bool& running, QWidget* parent)
        : QWidget(parent), m_diameter(diameter), m_idle(idle), m_busy(busy), m_running(running)
    {
        // The widget has the running size even when idle, so the growing circle does not push the
        // texts aside.
        setFixedSize(kRunning, kRunning);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_running ? m_busy : m_idle);
        const qreal d = m_diameter;
        // At a diameter of 40 the circle starts at (48 - 40) / 2 = 4; at 48 it starts at 0 and
        // fills the widget.
        painter.drawEllipse(QRectF((width() - d) / 2, (height() - d) / 2, d, d));
    }

private:
    const qreal& m_diameter;
    QColor m_idle;
    QColor m_busy;
    const bool& m_running;
};

} // namespace

ReportChoiceRow::ReportChoiceRow(const QString& icon, const QColor& colour, const QString& title,
                                 const QString& description, bool mirrorIcon, QWidget* parent)
    : QAbstractButton(parent), m_iconName(icon), m_colour(colour), m_mirrorIcon(mirrorIcon)
{
    setCursor(Qt::PointingHandCursor);
    // Also the button's own text, which paintEvent() does not draw; the visible heading is a
    // label.
    setText(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);

    m_badge = new Badge(m_diameter, ui::Theme::lightGrey, ui::Theme::blend(colour, ui::Theme::white, 0.82),
                        m_busy, this);
    m_icon = new QLabel(m_badge);
    m_icon->setFixedSize(kIconSize, kIconSize);
    m_icon->setAttribute(Qt::WA_TranslucentBackground);
    m_spinner = new ProgressRing(20, 2, colour, m_badge);
    m_spinner->hide();
    row->addWidget(m_badge, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel* heading = ui::textLabel(title, 16, QFont::DemiBold, this);
    ui::setTextColour(heading, ui::Theme::textColor);
    QLabel* detail = ui::textLabel(description, 12, QFont::Normal, this);
    ui::setTextColour(detail, ui::Theme::secondaryText);
    for (QLabel* l : {heading, detail}) {
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(l);
    }
    row->addLayout(texts, 1);

    m_arrow = new QLabel(this);
    m_arrow->setFixedSize(16, 16);
    m_arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_arrow, 0, Qt::AlignVCenter);

    m_grow.setDuration(300);
    connect(&m_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_diameter = v.toReal();
        m_badge->update();
    });
    placeBadge();
    drawIcons();
}

// Layouts mirror themselves but pixmaps do not, so both pictures are made anew for the current
// direction.
void ReportChoiceRow::drawIcons()
{
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // An icon that points along the reading direction turns with it; the trailing arrow points
    // away from the text, whichever way it reads.
    QPixmap picture = ui::iconPixmap(m_iconName, m_colour, kIconSize);
    m_icon->setPixmap(m_mirrorIcon && rightToLeft ? mirrored(picture) : picture);
    QPixmap arrow = ui::iconPixmap(QStringLiteral("arrow_forward_ios"), ui::Theme::grey, 16);
    m_arrow->setPixmap(rightToLeft ? mirrored(arrow) : arrow);
}

void ReportChoiceRow::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        drawIcons();
}

void ReportChoiceRow::setBusy(bool busy)
{
    // A repeated call must not restart the animation.
    if (m_busy == busy)
        return;
    m_busy = busy;
    m_icon->setVisible(!busy);
    m_spinner->setVisible(busy);
    m_grow.stop();
    // Starts from the present diameter, so a change halfway does not jump: cleared at 44, the
    // badge shrinks from 44 to 40.
    m_grow.setStartValue(m_diameter);
    // The cast makes both ends qreal; the animation interpolates only between values of one type.
    m_grow.setEndValue(qreal(busy ? kRunning : kIdle));
    m_grow.start();
    m_badge->update();
}

QSize ReportChoiceRow::sizeHint() const
{
    return {QAbstractButton::sizeHint().width(), layout()->sizeHint().height()};
}

void ReportChoiceRow::paintEvent(QPaintEvent*)
{
    if (!isDown())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), ui::Theme::pressedSurface);
}

void ReportChoiceRow::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    placeBadge();
}

void ReportChoiceRow::placeBadge()
{
    const QPoint centre(kRunning / 2, kRunning / 2);
    // With the centre at 24, the 20 pixel icon and spinner both go to 14.
    m_icon->move(centre - QPoint(kIconSize / 2, kIconSize / 2));
    m_spinner->move(centre - QPoint(10, 10));
}

} // namespace velto::home
