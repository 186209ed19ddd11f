#include "ui/CrossFade.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

namespace velto::ui {

namespace {

constexpr auto CoverName = "crossFadeCover";

// The old face of the area, drawn at the clock's opacity.
class FadingPicture : public QWidget
{
public:
    FadingPicture(QWidget* area, QPixmap picture, int durationMs)
        : QWidget(area), m_picture(std::move(picture)), m_clock(new QVariantAnimation(this))
    {
        setObjectName(QLatin1String(CoverName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(area->rect());
        m_clock->setStartValue(1.0);
        m_clock->setEndValue(0.0);
        m_clock->setDuration(durationMs);
        connect(m_clock, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        connect(m_clock, &QVariantAnimation::finished, this, &QObject::deleteLater);
        area->installEventFilter(this);
        raise();
        show();
        m_clock->start();
    }

    QVariantAnimation* clock() const { return m_clock; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(m_clock->currentValue().toReal());
        painter.drawPixmap(0, 0, m_picture);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A resized area no longer matches the picture: show the new face at once.
        if (event->type() == QEvent::Resize && watched == parent())
            deleteLater();
        // A view the area raises above the picture keeps it on top.
        else if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ZOrderChange)
            raise();
        return false;
    }

private:
    QPixmap m_picture;
    QVariantAnimation* m_clock;
};

FadingPicture* coverOf(const QWidget* area)
{
    for (QObject* child : area->children()) {
        if (child->objectName() == QLatin1String(CoverName))
            return static_cast<FadingPicture*>(child);
    }
    return nullptr;
}

} // namespace

void crossFade(QWidget* area, int durationMs)
{
    if (!area || durationMs <= 0 || !area->isVisible() || area->size().isEmpty())
        return;
    // A fade that is still running: the picture is taken of the blend on screen now. The picture
    // starts clear: a widget that counts as opaque but leaves parts of itself unpainted would
    // otherwise bring whatever the fresh pixmap held into the fade.
    const qreal ratio = area->devicePixelRatioF();
    QPixmap picture(area->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    area->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    delete coverOf(area);
    new FadingPicture(area, picture, durationMs);
}

QVariantAnimation* crossFadeClock(const QWidget* area)
{
    FadingPicture* cover = area ? coverOf(area) : nullptr;
    return cover ? cover->clock() : nullptr;
}

} // namespace velto::ui
