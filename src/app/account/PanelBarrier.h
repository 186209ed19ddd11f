#pragma once

#include <QWidget>

#include <functional>

namespace velto::app {

// A dim veil over the page under an open panel: a click anywhere on it closes the panel.
class PanelBarrier : public QWidget
{
public:
    PanelBarrier(std::function<void()> tapped, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    std::function<void()> m_tapped;
};

} // namespace velto::app
