#pragma once

#include "ui/OverlayLayer.h"
#include "ui/Overlays.h"

#include <QPixmap>

namespace velto::ui {

// A dialog centred in the window, entering with the chosen transition.
class DialogLayer : public OverlayLayer
{
    Q_OBJECT
public:
    DialogLayer(QWidget* content, const DialogOptions& options, QWidget* host);
    QRect surfaceRect() const override { return m_surface; }

protected:
    void relayout() override;
    void progressChanged() override;
    void prepareClose() override;
    void paintSurface(QPainter& painter) override;

private:
    DialogOptions m_options;
    QRect m_surface;
    // The content drawn as a picture while it moves, since widgets cannot be scaled or faded as a
    // whole; the live content is shown once the transition ends.
    QPixmap m_snapshot;
};

} // namespace velto::ui
