#pragma once

#include <QColor>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace velto::views {

// The small pieces the daily lists' cards share: the selection box, the loading placeholder, the
// money text and the icon-label-value line.

// A 24 by 24 selection box. A tap calls `toggled` with the opposite of the shown value; the box
// itself changes only when its owner calls `setSelected`. The fill and border follow the value
// over 200 ms; the box grows from 80 % to 100 % (with a slight overshoot) on becoming selected and
// shrinks back on becoming unselected, so an unselected box stands at 80 %.
class SelectionCheckbox : public QWidget
{
    Q_OBJECT
public:
    SelectionCheckbox(bool selected, std::function<void(bool)> toggled, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The drawn size as a share of the full box (0.8 unselected, 1 selected, between while moving).
    qreal scale() const;
    // How far the colours have moved towards the selected look (0 to 1).
    qreal fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_selected;
    std::function<void(bool)> m_toggled;
    qreal m_progress = 0; // of the scale animation, before its curve
    qreal m_fill = 0;
    QVariantAnimation* m_scale;
    QVariantAnimation* m_colours;
};

// One shimmering placeholder card of a loading list.
QWidget* shimmerCard(QWidget* parent = nullptr);

// A row value as list money: read as a decimal number (missing or not a number, "1,500" included:
// 0), "#,##0" with Latin digits; no currency.
QString listMoneyText(const QVariant& value);

// One line: the icon (a Material name) in the hint colour, the label, the value in bold ("غير محدد"
// for none).
QWidget* iconLabelValueRow(const QString& icon, const QString& label, const std::optional<QString>& value,
                           QWidget* parent = nullptr);

} // namespace velto::views
