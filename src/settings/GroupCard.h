#pragma once

#include "core/RowMap.h"

#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace velto::ui {
class ElidedLabel;
}

namespace velto::settings {

// The card of one group: its name in bold and a small grey icon at its end. Dragged to the left it
// uncovers a red "حذف" at its right and, let go past the mark, asks for the deletion; dragged to the
// right it uncovers a blue "تعديل" at its left and asks for the rename. The card always slides
// back; a deleted group leaves with the list's next read. A right click offers both as a menu.
class GroupCard : public QWidget
{
    Q_OBJECT
public:
    explicit GroupCard(QWidget* parent = nullptr);

    void setRow(const RowMap& row);
    const RowMap& row() const { return m_row; }
    QString name() const;

    std::function<void(const RowMap& row)> onDelete;
    std::function<void(const RowMap& row)> onEdit;

    // How far the face is dragged to the right (negative: to the left), in pixels.
    int offset() const { return m_offset; }
    // How far a drag must go before letting go acts.
    int actionDistance() const;

    QSize sizeHint() const override { return {320, 64}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setOffset(int offset);
    void slideBack();

    RowMap m_row;
    QWidget* m_face;
    ui::ElidedLabel* m_name;
    int m_offset = 0;
    QVariantAnimation* m_slide;
    QPoint m_pressAt;
    bool m_pressed = false;
    bool m_dragging = false;
};

} // namespace velto::settings
