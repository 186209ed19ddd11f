#pragma once

#include "core/RowMap.h"
#include "ui/DialogContent.h"

#include <QCoro/QCoroTask>

class QLineEdit;
class QPushButton;

namespace velto::settings {

class GroupsManagerState;

// The rename dialog of one group: its current name in a field, "إلغاء" and "تعديل". It closes
// once the new name is stored; a blank name or a failed write keeps it open.
class EditGroupDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    EditGroupDialog(GroupsManagerState& state, RowMap group, QWidget* parent = nullptr);

    // Opens the dialog over `anchor`; completes when it closes.
    static QCoro::Task<> open(QWidget* anchor, GroupsManagerState& state, RowMap group);

    QLineEdit* nameField() const { return m_name; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

    QCoro::Task<> confirm();

private:
    GroupsManagerState& m_state;
    RowMap m_group;
    QLineEdit* m_name;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
    bool m_busy = false;
};

} // namespace velto::settings
