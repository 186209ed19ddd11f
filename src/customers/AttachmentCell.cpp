/*
 * Paints one grid cell according to m_look, which showPhoto and showEmpty set together with the
 * pixmap and the badge. The remove badge is a child button with its own signal; it needs both
 * m_removable and a photo to be visible. The cell only reports presses and leaves opening or
 * removing a photo to its owner.
 */
#include "customers/AttachmentCell.h"

#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace velto::customers {

namespace {

constexpr int kRadius = 8;
constexpr int kBadge = 24;
constexpr int kBadgeInset = 4;

} // namespace

void AttachmentCell::drawIcon(QPainter& p, const QString& name, int side) const
{
    QRect place(QPoint(), QSize(side, side));
    place.moveCenter(rect().center());
    p.drawPixmap(place, ui::iconPixmap(name, ui::Theme::grey, side));
}

AttachmentCell::AttachmentCell(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    m_badge = new QToolButton(this);
    m_badge->setObjectName(QStringLiteral("removeAttachment"));
    m_badge->setAccessibleName(QStringLiteral("حذف الصورة"));
    ui::makeRoundButton(m_badge, ui::Theme::shade(153), kBadge);
    m_badge->setIcon(ui::icon(QStringLiteral("close"), ui::Theme::white, 16));
    m_badge->setIconSize(QSize(16, 16));
    m_badge->hide();
    // The badge handles its own presses, so removing a photo does not also emit the cell's
    // clicked.
    connect(m_badge, &QToolButton::clicked, this, &AttachmentCell::removeClicked);
}

void AttachmentCell::showPhoto(const QPixmap& photo)
{
    m_look = Look::Photo;
    m_photo = photo;
    m_badge->setVisible(m_removable);
    update();
}

// Meant for the looks without a picture; the old pixmap is dropped here so that the cell no longer
// holds its memory.
void AttachmentCell::showEmpty(Look look)
{
    m_look = look;
    m_photo = QPixmap();
    m_badge->hide();
    update();
}

void AttachmentCell::setRemovable(bool removable)
{
    // The wish is remembered even while the cell is empty, so setRemovable and showPhoto may be
    // called in either order.
    m_removable = removable;
    m_badge->setVisible(removable && m_look == Look::Photo);
}

void AttachmentCell::resizeEvent(QResizeEvent*)
{
    // In a right-to-left window the badge's place depends on the width: in a cell 120 wide it
    // stands at x = 120 - 24 - 4 = 92.
    placeBadge();
}

void AttachmentCell::placeBadge()
{
    // The top corner on the reading side: the right in a right-to-left window.
    const int x = layoutDirection() == Qt::RightToLeft ? width() - kBadge - kBadgeInset : kBadgeInset;
    m_badge->move(x, kBadgeInset);
}

void AttachmentCell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Half a pixel inwards puts the 1-pixel outline on pixel centres, which keeps it sharp and
    // inside the cell.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    switch (m_look) {
    case Look::Photo: {
        // Cover the cell: the photo is scaled to fill it and its overflow cut off evenly.
        p.setClipPath(shape);
        // The size in logical pixels suits the box's units; a null pixmap gives an empty size and
        // takes the branch below.
        const QSizeF source = m_photo.deviceIndependentSize();
        if (source.isEmpty()) {
            // A file that is gone or not a picture still holds its place (and can be removed).
            p.fillPath(shape, ui::Theme::lightGrey);
            drawIcon(p, QStringLiteral("broken_image"), 36);
            return;
        }
        // For a box of 119 × 119, a photo of 200 × 100 becomes 238 × 119, and centring it leaves
        // 59.5 to be clipped at the left and at the right.
        QSizeF covered = source.scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        QRectF target(QPointF(), covered);
        target.moveCenter(box.center());
        // The source rectangle counts the pixmap's own pixels, unlike the target, so the whole
        // picture is drawn at any pixel ratio.
        p.drawPixmap(target, m_photo, QRectF(m_photo.rect()));
        return;
    }
    case Look::AddPhoto:
        p.setPen(QPen(ui::Theme::outline, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
        drawIcon(p, QStringLiteral("add_a_photo"), 40);
        return;
    case Look::NoImage:
        p.setPen(QPen(ui::Theme::outline, 1));
        p.setBrush(ui::Theme::lightGrey);
        p.drawPath(shape);
        drawIcon(p, QStringLiteral("image_not_supported"), 36);
        return;
    case Look::Placeholder:
        p.setPen(Qt::NoPen);
        p.setBrush(ui::Theme::white);
        p.drawPath(shape);
        return;
    }
}

} // namespace velto::customers
