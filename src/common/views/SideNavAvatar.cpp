/*
 * Paints a circular picture in layers: a shadow, a white disc, then either the photo clipped to a
 * smaller circle or a grey disc with an icon. Setting the photo decodes the bytes once, and each
 * paint scales the kept pixmap.
 */
#include "common/views/SideNavAvatar.h"

#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace velto {

namespace {

constexpr int kDiameter = 105;
// Room around the circle for its shadow.
constexpr int kShadowRoom = 16;

} // namespace

SideNavAvatar::SideNavAvatar(QWidget* parent) : QWidget(parent)
{
    setFixedSize(kDiameter + kShadowRoom, kDiameter + kShadowRoom);
}

void SideNavAvatar::setPhoto(const std::optional<QByteArray>& bytes)
{
    // Cleared first so that absent bytes, or bytes that fail to decode, leave a null pixmap, which
    // paintEvent() takes as no photo.
    m_photo = QPixmap();
    if (bytes)
        m_photo.loadFromData(*bytes);
    update();
}

void SideNavAvatar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF outer(8, 6, kDiameter, kDiameter);
    // Five faint discs, each a pixel larger all round than the last, overlap so that the shadow
    // thins out towards its edge.
    for (int i = 0; i < 5; ++i) {
        QColor c = ui::Theme::navyAccent;
        c.setAlphaF(0.03f);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(outer.translated(0, 3).adjusted(-i, -i, i, i));
    }
    p.setBrush(ui::Theme::white);
    p.drawEllipse(outer);
    const QRectF inner = outer.adjusted(4, 4, -4, -4);
    QPainterPath clip;
    clip.addEllipse(inner);
    if (!m_photo.isNull()) {
        p.setClipPath(clip);
        // Scaled in device pixels to stay sharp: the 97-pixel circle asks for 194 at a ratio of 2.
        const QPixmap scaled = m_photo.scaled(inner.size().toSize() * devicePixelRatioF(),
                                              Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawPixmap(inner, scaled, QRectF(QPointF(0, 0), scaled.size()));
        return;
    }
    p.setBrush(ui::Theme::lightGrey);
    p.drawEllipse(inner);
    const QPixmap glyph =
        ui::iconPixmap(QStringLiteral("people"), ui::Theme::navyAccent, 50, devicePixelRatioF());
    p.drawPixmap(QRectF(inner.center().x() - 25, inner.center().y() - 25, 50, 50), glyph, glyph.rect());
}

} // namespace velto
