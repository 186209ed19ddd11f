#pragma once

#include <QWidget>

namespace velto::app {

// The rounded bar of the five items in narrow windows.
class ShellBottomBar : public QWidget
{
    Q_OBJECT
public:
    explicit ShellBottomBar(int selected, QWidget* parent = nullptr);
    void setSelected(int index);
    int selected() const { return m_selected; }

Q_SIGNALS:
    void tabSelected(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect itemRect(int index) const;
    int m_selected;
    int m_previous;
    qreal m_progress = 1.0;
};

} // namespace velto::app
