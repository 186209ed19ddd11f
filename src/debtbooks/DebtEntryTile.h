#pragma once

#include "core/RowMap.h"

#include <QWidget>

class QLabel;
class QToolButton;

namespace velto::ui {
class ClampedLabel;
}

namespace velto::debtbooks {

// One item of a page: its number, its name (cut after 30 characters) and its price; a tap opens
// it to show the whole name, the moment it was entered and the delete button.
class DebtEntryTile : public QWidget
{
    Q_OBJECT
public:
    DebtEntryTile(int position, const RowMap& item, QWidget* parent = nullptr);

    const RowMap& item() const { return m_item; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QString shownName() const;
    QToolButton* deleteButton() const { return m_delete; }

signals:
    void deleteRequested(const QString& entryId);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    RowMap m_item;
    bool m_expanded = false;
    ui::ClampedLabel* m_name;
    QWidget* m_details;
    QToolButton* m_delete;
};

} // namespace velto::debtbooks
