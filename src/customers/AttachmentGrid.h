#pragma once

#include <QList>
#include <QWidget>

namespace velto::customers {

class AttachmentCell;

// Nine square cells in three columns, 8 pixels apart both ways, as high as its width asks.
class AttachmentGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr int columns = 3;
    static constexpr int spacing = 8;

    explicit AttachmentGrid(QWidget* parent = nullptr);

    AttachmentCell* cell(int index) const { return m_cells.at(index); }
    int cellCount() const { return int(m_cells.size()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QList<AttachmentCell*> m_cells;
};

} // namespace velto::customers
