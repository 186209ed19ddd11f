#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace velto {
struct AppContext;
}

namespace velto::ui {
class VirtualColumn;
}

namespace velto::settings {

class GroupsManagerState;
class SettingsState;
class GroupCard;

// The groups manager sheet: the name field and "حفظ المجموعة" above the merchant's groups, newest
// first; a card dragged one way deletes its group, the other way renames it. The name field's
// text belongs to the settings tab, so it is still there when the sheet opens again.
class GroupsManager : public QWidget
{
    Q_OBJECT
public:
    GroupsManager(AppContext& context, SettingsState& tab, QColor accent, QWidget* parent = nullptr);

    // Opens the sheet over `anchor`; completes once it is shown.
    static void open(QWidget* anchor, AppContext& context, SettingsState& tab, QColor accent);

    GroupsManagerState* state() const { return m_state; }
    QLabel* titleLabel() const { return m_title; }
    QLineEdit* nameField() const { return m_name; }
    QPushButton* saveButton() const { return m_save; }
    ui::VirtualColumn* list() const { return m_list; }
    QWidget* currentBody() const;
    GroupCard* cardAt(int row) const;

    QCoro::Task<> addGroup();

private:
    void render();

    GroupsManagerState* m_state;
    QPointer<SettingsState> m_tab;
    QLabel* m_title;
    QLineEdit* m_name;
    QPushButton* m_save;
    QStackedWidget* m_body;
    QWidget* m_loading;
    QLabel* m_empty;
    ui::VirtualColumn* m_list;
};

} // namespace velto::settings
