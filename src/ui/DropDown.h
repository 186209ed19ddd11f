#pragma once

#include <QComboBox>

namespace velto::ui {

// The outlined rounded drop-down of the forms. It draws itself so that a right-to-left window reads
// it as a field: the icon at the reading side, the chosen text (or the hint) next to it, the arrow
// at the far side.
class DropDown : public QComboBox
{
    Q_OBJECT
public:
    explicit DropDown(const QString& icon = {}, QWidget* parent = nullptr);

    // The choices open as a list under the field (above it when there is no room below) instead of
    // over it: `rows` at most in view, the rest scrolled to, each row in the field's font with room
    // around its text.
    void setChoicesList(int rows);

    // Where the parts are drawn for the current size and direction.
    QRect iconRect() const;
    QRect arrowRect() const;
    QRect textRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // A part `size` square at the reading side (start) or at the far side, inset from the edge.
    QRect sideRect(bool start, int size) const;

    QString m_icon;
};

} // namespace velto::ui
