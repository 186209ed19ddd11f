#pragma once

#include <QList>
#include <QString>
#include <QToolButton>

class QMenu;

namespace velto::installments {

// The button beside the search field that chooses what the field searches: a menu of the
// searchable columns, each entry its own text.
class SearchColumnMenu : public QToolButton
{
    Q_OBJECT
public:
    struct Column
    {
        QString key;
        QString menuText;
    };

    explicit SearchColumnMenu(const QList<Column>& columns, QWidget* parent = nullptr);
    // The five searchable columns of the contract and payment lists, as their menus list them.
    static QList<Column> searchKeyColumns();

    QMenu* columnMenu() const { return m_menu; }
    // The key of each entry, and its text, in menu order.
    QStringList keys() const;
    QStringList texts() const;
    // Chooses an entry as the merchant does.
    void choose(const QString& key);

Q_SIGNALS:
    void columnChosen(const QString& key);

private:
    QMenu* m_menu;
};

} // namespace velto::installments
