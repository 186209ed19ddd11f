/*
 * Paints a base64 picture cropped into a rounded block, or a plain block while it is awaited.
 * showLoading() and showPhoto() switch the state held in m_loading and m_picture; painting and
 * tapping both read that state, so a tap counts only when a picture is on display.
 */
#include "installments/account/ContractPhoto.h"

#include "ui/ShimmerEffect.h"
#include "ui/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace velto::installments {

ContractPhoto::ContractPhoto(int height, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ContractPhoto"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QPixmap ContractPhoto::decoded(const QString& base64)
{
    // With this option one invalid character fails the whole text instead of being skipped. That
    // case and bytes that are no image both end in a null pixmap.
    const auto bytes =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    QPixmap photo;
    if (bytes)
        photo.loadFromData(*bytes);
    return photo;
}

void ContractPhoto::showLoading()
{
    m_loading = true;
    m_picture = QPixmap();
    // The owner may call this repeatedly during one load; an effect already in place is kept
    // rather than applied again.
    if (!graphicsEffect())
        ui::applyShimmer(this, ui::Theme::divider, ui::Theme::mutedSurface);
    setCursor(Qt::ArrowCursor);
    setVisible(true);
    update();
}

void ContractPhoto::showPhoto(const QString& base64)
{
    m_loading = false;
    // Qt deletes the installed effect here, which also lets the next showLoading() apply a new
    // one.
    setGraphicsEffect(nullptr);
    m_picture = base64.isEmpty() ? QPixmap() : decoded(base64);
    setVisible(!m_picture.isNull());
    setCursor(Qt::PointingHandCursor);
    update();
}

void ContractPhoto::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    if (m_loading || m_picture.isNull()) {
        p.fillPath(shape, ui::Theme::divider);
        return;
    }
    p.setClipPath(shape);
    // Cropped to fill: the picture's middle part of the widget's shape.
    const QSizeF scaled = QSizeF(m_picture.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    QRectF target(QPointF(), scaled);
    target.moveCenter(QRectF(rect()).center());
    p.drawPixmap(target, m_picture, QRectF(m_picture.rect()));
}

void ContractPhoto::mouseReleaseEvent(QMouseEvent* event)
{
    // The position test ignores a press that was dragged off the photo before release.
    if (event->button() == Qt::LeftButton && !m_loading && !m_picture.isNull() &&
        rect().contains(event->pos()))
        emit tapped();
}

} // namespace velto::installments
