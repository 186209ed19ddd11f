/*
 * Builds the sheet that adds, lists, renames and deletes groups, and leaves the data and the
 * requests to GroupsManagerState. User actions call the state, which answers through its changed
 * signal, on which render picks the visible page and the row count, and through its notice signal,
 * which is shown as a message. The list creates cards with the factory and fills them with the
 * binder, so a card holds no group until it is bound. Typed text is copied to the tab as it
 * changes.
 */
#include "settings/GroupsManager.h"

#include "common/views/NoticeSnackBar.h"
#include "settings/EditGroupDialog.h"
#include "settings/GroupCard.h"
#include "settings/GroupsManagerState.h"
#include "settings/SettingsState.h"
#include "ui/BusyIndicator.h"
#include "ui/FilledButton.h"
#include "ui/LabelledField.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/VirtualColumn.h"
#include "ui/WriteHold.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velto::settings {

namespace {

ui::SheetOptions sheetOptions()
{
    ui::SheetOptions options;
    options.initial = 0.8;
    options.min = 0.4;
    options.max = 0.9;
    return options;
}

} // namespace

GroupsManager::GroupsManager(AppContext& context, SettingsState& tab, QColor accent, QWidget* parent)
    : QWidget(parent), m_state(new GroupsManagerState(context, this)), m_tab(&tab)
{
    setObjectName(QStringLiteral("GroupsManager"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 12);
    column->setSpacing(12);
    m_title = ui::centredLabel(QStringLiteral("إدارة المجموعات"), 20, QFont::Bold, this);
    m_title->setObjectName(QStringLiteral("title"));
    ui::setTextColour(m_title, accent);
    column->addWidget(m_title);

    auto* field = new ui::LabelledField(QStringLiteral("اسم المجموعة"), QStringLiteral("group_work"), this);
    field->errorLabel()->hide();
    m_name = field->edit();
    m_name->setObjectName(QStringLiteral("groupName"));
    // Filled in before textChanged is connected below, so restoring the kept text does not write
    // it back to the tab.
    m_name->setText(tab.groupNameText());
    column->addWidget(field);

    m_save = new ui::FilledButton(QStringLiteral("حفظ المجموعة"), accent, QStringLiteral("save"), this);
    m_save->setObjectName(QStringLiteral("saveGroup"));
    m_save->setMinimumHeight(48);
    column->addWidget(m_save);

    m_body = new QStackedWidget(this);
    m_loading = new QWidget(m_body);
    auto* loadingColumn = new QVBoxLayout(m_loading);
    loadingColumn->addWidget(new ui::BusyIndicator(m_loading, 36, accent), 0, Qt::AlignCenter);
    m_body->addWidget(m_loading);
    m_empty = ui::centredLabel(QStringLiteral("لا توجد مجموعات مسجلة"), 15, QFont::Medium, m_body);
    m_empty->setObjectName(QStringLiteral("noGroups"));
    ui::setTextColour(m_empty, ui::Theme::grey);
    m_body->addWidget(m_empty);
    m_list = new ui::VirtualColumn(m_body);
    m_list->setObjectName(QStringLiteral("groupList"));
    m_list->setSpacing(10);
    m_list->setMargins(2);
    m_list->setFactory([this](QWidget* parent) {
        auto* card = new GroupCard(parent);
        // The group comes from the card at the moment of the action, not from its creation, so a
        // card bound to a new row acts on the group it shows now.
        card->onDelete = [this](const RowMap& group) {
            ui::holdOpenWhile(this, m_state->deleteGroup(group));
        };
        card->onEdit = [this](const RowMap& group) { EditGroupDialog::open(this, *m_state, group); };
        return card;
    });
    m_list->setBinder([this](QWidget* widget, int row) {
        // The row must lie inside the state's current list; render keeps that true by setting the
        // row count from the same list.
        static_cast<GroupCard*>(widget)->setRow(m_state->groups().at(row));
    });
    m_body->addWidget(m_list);
    column->addWidget(m_body, 1);

    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The pointer turns null if the tab is destroyed while the sheet is open; typing then
        // changes only the field.
        if (m_tab)
            m_tab->setGroupNameText(text);
    });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { addGroup(); });
    connect(m_save, &QPushButton::clicked, this, [this] { addGroup(); });
    connect(m_state, &GroupsManagerState::changed, this, &GroupsManager::render);
    connect(m_state, &GroupsManagerState::notice, this,
            [this](const Notice& notice) { showNotice(this, notice); });
    // Shows the loading page before the first read. The signals must be connected by now: with
    // nobody signed in, the read finishes without waiting and emits changed during the call
    // itself.
    render();
    m_state->loadManagedGroups();
}

QWidget* GroupsManager::currentBody() const
{
    return m_body->currentWidget();
}

GroupCard* GroupsManager::cardAt(int row) const
{
    return qobject_cast<GroupCard*>(m_list->widgetFor(row));
}

void GroupsManager::render()
{
    m_save->setEnabled(!m_state->isAdding());
    // The state never goes back to unloaded, so the loading page shows only before the first
    // answer; later reads leave the present list in view until they finish.
    if (!m_state->hasLoaded())
        m_body->setCurrentWidget(m_loading);
    else if (m_state->groups().isEmpty())
        m_body->setCurrentWidget(m_empty);
    else
        m_body->setCurrentWidget(m_list);
    m_list->setRowCount(int(m_state->groups().size()));
}

QCoro::Task<> GroupsManager::addGroup()
{
    const ui::PageGuard guard(this);
    const ui::WriteHold hold(this);
    // The sheet may be destroyed during this wait, so the guard is asked before any member is
    // touched. Enter and the button both lead here, and the state refuses a second call while one
    // is writing.
    const bool added = co_await m_state->addGroup(m_name->text());
    if (guard.gone() || !added)
        co_return;
    // Clearing also fires textChanged, which empties the text kept by the tab. A refused or failed
    // addition skips this, leaving the name ready for another try.
    m_name->clear();
}

void GroupsManager::open(QWidget* anchor, AppContext& context, SettingsState& tab, QColor accent)
{
    auto* sheet = new GroupsManager(context, tab, accent);
    ui::showBottomSheet(anchor, sheet, sheetOptions());
}

} // namespace velto::settings
