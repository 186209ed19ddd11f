#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace velto {
struct AppContext;
}

namespace velto::settings {

class DelegateCard;
class DelegatesState;

// The delegates tile's way in: shows the manager over `anchor`'s window; completes when it closes.
QCoro::Task<> openDelegatesManager(QWidget* anchor, AppContext& context, QColor accent);

// The delegates manager sheet: the name and password of a new delegate, its add button, and the
// merchant's delegates (newest first), each with its switch, its delete and its edit.
class DelegatesManager : public QWidget
{
    Q_OBJECT
public:
    DelegatesManager(AppContext& context, QColor accent, QWidget* parent = nullptr);

    DelegatesState* state() const { return m_state; }
    QLineEdit* usernameField() const { return m_username; }
    QLineEdit* passwordField() const { return m_password; }
    QPushButton* addButton() const { return m_add; }
    QList<DelegateCard*> cards() const { return m_cards; }
    QLabel* emptyLabel() const { return m_empty; }

    QCoro::Task<> add();
    QCoro::Task<> edit(QString id, QString username);

private:
    void renderList();

    AppContext& m_context;
    QColor m_accent;
    DelegatesState* m_state;
    QLineEdit* m_username;
    QLineEdit* m_password;
    QPushButton* m_add;
    QStackedWidget* m_list;
    QLabel* m_empty;
    QWidget* m_rows;
    QVBoxLayout* m_rowsColumn;
    QList<DelegateCard*> m_cards;
};

} // namespace velto::settings
