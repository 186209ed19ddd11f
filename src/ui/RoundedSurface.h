#pragma once

#include <QWidget>

namespace velto::ui {

// A white surface whose round corners clip what lies inside it (a screen placed beside a panel).
class RoundedSurface : public QWidget
{
public:
    explicit RoundedSurface(int radius, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    int m_radius;
};

} // namespace velto::ui
