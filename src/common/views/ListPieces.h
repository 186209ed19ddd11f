#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

namespace velto::views {

// The small pieces the daily lists' cards share: the selection box, the loading placeholder, the
// money text and the icon-label-value line.

// A 24 by 24 selection box. A tap calls `toggled` with the opposite of the shown value; the box
// itself changes only when its owner calls `setSelected`.
class SelectionCheckbox : public QWidget
{
    Q_OBJECT
public:
    SelectionCheckbox(bool selected, std::function<void(bool)> toggled, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_selected;
    std::function<void(bool)> m_toggled;
};

// One shimmering placeholder card of a loading list.
QWidget* shimmerCard(QWidget* parent = nullptr);

// A row value as list money: read as a decimal number (missing or not a number: 0), "#,##0".
QString listMoneyText(const QVariant& value);

// One line: the icon in the hint colour, the label, the value in bold ("غير محدد" for none).
QWidget* iconLabelValueRow(const QString& icon, const QString& label, const std::optional<QString>& value,
                           QWidget* parent = nullptr);

} // namespace velto::views
