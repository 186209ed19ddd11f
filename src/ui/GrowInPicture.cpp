#include "ui/GrowInPicture.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

namespace velto::ui {

namespace {

constexpr auto CoverName = "growInPicture";

// Lays out at once the window down to what `area` holds, so that the picture shows the view as it
// will stand (texts set just before the call, or a window just shown, have only asked for a
// layout so far).
void settleLayouts(QWidget* area)
{
    QList<QWidget*> chain;
    for (QWidget* w = area->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        chain.prepend(w);
    for (QWidget* w : std::as_const(chain)) {
        if (QLayout* layout = w->layout())
            layout->activate();
    }
    if (QLayout* own = area->layout())
        own->activate();
    const auto inner = area->findChildren<QWidget*>();
    for (QWidget* child : inner) {
        if (QLayout* layout = child->layout())
            layout->activate();
    }
}

// What lies behind `area`: each widget from its window down to the area itself painting only its
// own background, cut to the area's rectangle.
QPixmap backdropOf(QWidget* area)
{
    const qreal ratio = area->devicePixelRatioF();
    QPixmap backdrop(area->size() * ratio);
    backdrop.setDevicePixelRatio(ratio);
    backdrop.fill(Qt::transparent);
    QList<QWidget*> chain;
    for (QWidget* w = area; w; w = w->isWindow() ? nullptr : w->parentWidget())
        chain.prepend(w);
    for (int i = 0; i < chain.size(); ++i) {
        QWidget* w = chain.at(i);
        const QRect under(area->mapTo(w, QPoint()), area->size());
        w->render(&backdrop, QPoint(), QRegion(under),
                  i == 0 ? QWidget::RenderFlags(QWidget::DrawWindowBackground) : QWidget::RenderFlags());
    }
    return backdrop;
}

class GrowingPicture : public QWidget
{
public:
    GrowingPicture(QWidget* area, const GrowInLook& look)
        : QWidget(area->parentWidget()), m_area(area), m_look(look), m_clock(new QVariantAnimation(this))
    {
        setObjectName(QLatin1String(CoverName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(area->geometry());
        // Just above the view, under whatever stands above it (a floating button, a cross-fade).
        stackUnder(area);
        area->stackUnder(this);
        m_clock->setStartValue(0.0);
        m_clock->setEndValue(1.0);
        m_clock->setDuration(look.durationMs);
        connect(m_clock, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        connect(m_clock, &QVariantAnimation::finished, this, &QObject::deleteLater);
        area->installEventFilter(this);
        // A scrolling view whose content settles while the picture shows (its scroll bar comes
        // or goes as its rows take their heights) is taken again.
        if (auto* scrolling = qobject_cast<QAbstractScrollArea*>(area)) {
            connect(scrolling->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
                m_picture = QPixmap();
                update();
            });
        }
        connect(area, &QObject::destroyed, this, [this] {
            hide();
            deleteLater();
        });
        show();
        m_clock->start();
    }

    const QWidget* area() const { return m_area; }
    QVariantAnimation* clock() const { return m_clock; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const qreal t = m_clock->currentValue().toReal();
        const qreal start = std::clamp(m_look.fadeFrom, 0.0, 0.99);
        const qreal fade = std::clamp((t - start) / (1 - start), 0.0, 1.0);
        const qreal opacity = std::clamp(m_look.fadeCurve.valueForProgress(fade), 0.0, 1.0);
        const qreal scale = m_look.fromScale + (1 - m_look.fromScale) * m_look.scaleCurve.valueForProgress(t);
        // The pictures are taken when painted, not when the entrance is asked for: a page still
        // sliding in draws nothing until it lands, and a view settles its scroll bars and sizes
        // after its first frame. What lies behind is taken anew while nothing else shows; the
        // view once, when it starts to show.
        if (m_area && (m_backdrop.isNull() || m_picture.isNull()))
            m_backdrop = backdropOf(m_area);
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_backdrop);
        if (opacity <= 0 || !m_area)
            return;
        if (m_picture.isNull()) {
            m_picture = m_backdrop;
            m_area->render(&m_picture, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(opacity);
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
        painter.drawPixmap(0, 0, m_picture);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_area) {
            switch (event->type()) {
            case QEvent::Move:
                move(m_area->pos());
                break;
            // The picture no longer matches the view: the view shows at once.
            case QEvent::Resize:
            case QEvent::Hide:
                hide();
                deleteLater();
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    QPointer<QWidget> m_area;
    GrowInLook m_look;
    QVariantAnimation* m_clock;
    QPixmap m_backdrop;
    QPixmap m_picture;
};

constexpr auto WaiterName = "growInPictureWaiter";

// The entrance of a view not yet on screen, run when it is first shown.
class ShowWaiter : public QObject
{
public:
    ShowWaiter(QWidget* area, const GrowInLook& look) : QObject(area), m_look(look)
    {
        setObjectName(QLatin1String(WaiterName));
        area->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            auto* area = static_cast<QWidget*>(parent());
            area->removeEventFilter(this);
            // Out of the way of the entrance, which replaces a waiter it finds.
            setObjectName(QString());
            deleteLater();
            growInPicture(area, m_look);
        }
        return false;
    }

private:
    GrowInLook m_look;
};

GrowingPicture* coverOf(const QWidget* area)
{
    const QWidget* parent = area->parentWidget();
    if (!parent)
        return nullptr;
    for (QObject* child : parent->children()) {
        if (child->objectName() == QLatin1String(CoverName)) {
            auto* cover = static_cast<GrowingPicture*>(child);
            if (cover->area() == area && cover->isVisible())
                return cover;
        }
    }
    return nullptr;
}

} // namespace

void growInPicture(QWidget* area, const GrowInLook& look)
{
    if (!area || !area->parentWidget() || area->isWindow() || look.durationMs <= 0)
        return;
    delete area->findChild<ShowWaiter*>(QLatin1String(WaiterName), Qt::FindDirectChildrenOnly);
    delete coverOf(area);
    if (!area->isVisible()) {
        new ShowWaiter(area, look);
        return;
    }
    settleLayouts(area);
    if (area->size().isEmpty())
        return;
    new GrowingPicture(area, look);
}

QVariantAnimation* growInPictureClock(const QWidget* area)
{
    GrowingPicture* cover = area ? coverOf(area) : nullptr;
    return cover ? cover->clock() : nullptr;
}

} // namespace velto::ui
