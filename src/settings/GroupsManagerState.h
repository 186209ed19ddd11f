#pragma once

#include "common/Notice.h"
#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace velto {
struct AppContext;
}

namespace velto::settings {

// The merchant's groups as the groups manager shows them, with their addition, renaming and
// deletion. A group still named by a contract stays: the store refuses its deletion, and this
// state says so before asking. Payments that carry the group's id do not keep it.
class GroupsManagerState : public QObject
{
    Q_OBJECT
public:
    static QString inUseText() { return QStringLiteral("لا يمكن حذف مجموعة مرتبطة بأقساط"); }

    explicit GroupsManagerState(AppContext& context, QObject* parent = nullptr);

    // Reads the groups, newest first; a failed read keeps the list shown and says so.
    QCoro::Task<> loadManagedGroups();
    bool hasLoaded() const { return m_loaded; }
    const RowList& groups() const { return m_groups; }

    // Adds a group under the trimmed name; a blank name adds nothing. True once added (the name
    // field is then emptied and the list read again).
    QCoro::Task<bool> addGroup(QString name);
    // True when the group left the list; false when it stays (in use, or the write failed; said).
    QCoro::Task<bool> deleteGroup(RowMap group);
    // True once renamed (the dialog then closes); a blank name changes nothing.
    QCoro::Task<bool> renameGroup(RowMap group, QString newName);
    bool isAdding() const { return m_adding; }

Q_SIGNALS:
    void changed();
    void notice(const velto::Notice& notice);

private:
    AppContext& m_context;
    RowList m_groups;
    bool m_loaded = false;
    bool m_adding = false;
    int m_loadGeneration = 0;
};

} // namespace velto::settings
