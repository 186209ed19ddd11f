#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;

namespace velto::home {

// One figure of the home page's grid: its title, an icon badge in its accent, the figure and a
// bar of the figure out of 100. A tile with a tap action opens its list; one without does nothing.
class StatisticsTile : public QWidget
{
    Q_OBJECT
public:
    StatisticsTile(const QString& title, const QColor& accent, const QString& icon,
                   QWidget* parent = nullptr);

    void setFigure(double figure);
    void setTapAction(std::function<void()> action) { m_action = std::move(action); }
    bool hasTapAction() const { return bool(m_action); }

    QString title() const { return m_title; }
    QString figureText() const;
    qreal barFraction() const { return m_barFraction; }

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_title;
    QColor m_accent;
    QLabel* m_figure;
    qreal m_barFraction = 0;
    std::function<void()> m_action;
};

// The tiles in two rows of two equal columns, each tile as high as the grid's width allows.
class StatisticsGrid : public QWidget
{
    Q_OBJECT
public:
    // Right to left: `first` and `second` on the first row, `third` and `fourth` on the second.
    StatisticsGrid(QWidget* first, QWidget* second, QWidget* third, QWidget* fourth,
                   QWidget* parent = nullptr);

    int tileHeight() const { return m_tileHeight; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setTileHeight(int height);

    QList<QWidget*> m_tiles;
    int m_tileHeight = 0;
};

} // namespace velto::home
