#pragma once

#include <QWidget>

namespace velto::ui {

// A rounded block of a placeholder (a bar of text, a square of an icon) for the shimmer to paint.
class PlaceholderBlock : public QWidget
{
    Q_OBJECT
public:
    explicit PlaceholderBlock(QSize size, int cornerRadius = 6, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_radius;
};

} // namespace velto::ui
