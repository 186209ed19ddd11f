/*
 * Embeds the receipt widget in a graphics scene and shrinks only the view's transform, so the
 * widget keeps its full size. A change of available width refits at once, while a layout request
 * from the receipt queues a refit for the next turn of the event loop. Each fit sizes the receipt,
 * then the proxy, then the scale, scene and stage.
 */
#include "receipts/print/ReceiptStage.h"

#include "ui/Theme.h"

#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QTimer>

#include <cmath>

namespace velto::receipts {

ReceiptStage::ReceiptStage(QWidget* boundary, QWidget* parent) : QGraphicsView(parent), m_boundary(boundary)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setBackgroundBrush(ui::Theme::white);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The receipt only shows; it takes no input of its own.
    setInteractive(false);
    setFocusPolicy(Qt::NoFocus);
    auto* scene = new QGraphicsScene(this);
    scene->setBackgroundBrush(ui::Theme::white);
    m_proxy = scene->addWidget(boundary);
    setScene(scene);
    boundary->installEventFilter(this);
    fit();
}

void ReceiptStage::setAvailableWidth(int width)
{
    if (width == m_available)
        return;
    m_available = width;
    fit();
}

// Rounded up so the last partly covered pixel is not cut off: a 576 by 1000 receipt at scale
// 400/576 gives 400 by 695.
QSize ReceiptStage::sizeHint() const
{
    const QSize natural = m_boundary->size();
    return {int(std::ceil(natural.width() * m_scale)), int(std::ceil(natural.height() * m_scale))};
}

bool ReceiptStage::eventFilter(QObject* watched, QEvent* event)
{
    // Requests that arrive while fit() is itself resizing the receipt are ignored, or each fit
    // could queue another.
    if (watched == m_boundary && event->type() == QEvent::LayoutRequest && !m_fitting)
        QTimer::singleShot(0, this, &ReceiptStage::fit);
    return QGraphicsView::eventFilter(watched, event);
}

void ReceiptStage::fit()
{
    m_fitting = true;
    const QSize hint = m_boundary->sizeHint().expandedTo(m_boundary->minimumSizeHint());
    const int width = std::max(m_boundary->minimumWidth(), hint.width());
    const int height = m_boundary->hasHeightForWidth() ? m_boundary->heightForWidth(width) : hint.height();
    m_boundary->resize(width, std::max(1, height));
    m_proxy->setGeometry(QRectF(QPointF(0, 0), QSizeF(m_boundary->size())));
    m_fitting = false;

    const QSize natural = m_boundary->size();
    // An available width of 0 means no limit. A 576 wide receipt in 400 gets about 0.69; in 800 it
    // stays at 1.
    m_scale = m_available > 0 && natural.width() > m_available ? qreal(m_available) / natural.width() : 1.0;
    scene()->setSceneRect(QRectF(QPointF(0, 0), QSizeF(natural)));
    setTransform(QTransform::fromScale(m_scale, m_scale));
    // sizeHint() reads m_scale, so the scale has to be settled before this call.
    setFixedSize(sizeHint());
    updateGeometry();
}

} // namespace velto::receipts
