#pragma once

#include <QColor>
#include <QWidget>

namespace velto::debtbooks {

// A thin rounded bar filled from the left edge over a share (0 to 1) in one colour.
class DebtShareBar : public QWidget
{
    Q_OBJECT
public:
    explicit DebtShareBar(QWidget* parent = nullptr);
    void setShare(double share, const QColor& colour);
    double share() const { return m_share; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_share = 0;
    QColor m_colour;
};

} // namespace velto::debtbooks
