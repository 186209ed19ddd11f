/*
 * Builds the rename form in the constructor and runs the rename as a coroutine. The confirm button
 * and Enter both lead to confirm(), which passes the typed text to the shared GroupsManagerState
 * and waits for its answer. Checking the name is left to that state, so the dialog acts on the
 * returned bool alone.
 */
#include "settings/EditGroupDialog.h"

#include "settings/GroupsManagerState.h"
#include "ui/LabelledField.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WriteHold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::settings {

EditGroupDialog::EditGroupDialog(GroupsManagerState& state, RowMap group, QWidget* parent)
    : ui::DialogContent(380, parent), m_state(state), m_group(std::move(group))
{
    setObjectName(QStringLiteral("EditGroupDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(14);
    QLabel* title = ui::textLabel(QStringLiteral("تعديل المجموعة"), 18, QFont::Bold, this);
    ui::setTextColour(title, ui::Theme::textColor);
    column->addWidget(title);
    auto* field = new ui::LabelledField(QStringLiteral("اسم المجموعة"), QString(), this);
    field->errorLabel()->hide();
    m_name = field->edit();
    m_name->setObjectName(QStringLiteral("groupNameEdit"));
    m_name->setText(m_group.text(QStringLiteral("group_name")));
    column->addWidget(field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = ui::dialogTextButton(QStringLiteral("إلغاء"), this);
    m_cancel->setObjectName(QStringLiteral("cancelRename"));
    buttons->addWidget(m_cancel);
    m_confirm = ui::dialogTextButton(QStringLiteral("تعديل"), this);
    m_confirm->setObjectName(QStringLiteral("confirmRename"));
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { confirm(); });
}

QCoro::Task<> EditGroupDialog::confirm()
{
    // Disabling the button does not stop Enter in the name field, so m_busy turns away a second
    // rename while the first is waiting.
    if (m_busy)
        co_return;
    const ui::PageGuard guard(this);
    const ui::WriteHold hold(this);
    m_busy = true;
    m_confirm->setEnabled(false);
    const bool renamed = co_await m_state.renameGroup(m_group, m_name->text());
    // The dialog may have been destroyed during the wait; past that point no member may be
    // touched, so the check comes before m_busy is reset.
    if (guard.gone())
        co_return;
    m_busy = false;
    m_confirm->setEnabled(true);
    // After a failed rename the button works again and the typed text stays, ready for another
    // try.
    if (renamed)
        ui::closeOverlay(this, true);
}

QCoro::Task<> EditGroupDialog::open(QWidget* anchor, GroupsManagerState& state, RowMap group)
{
    auto* dialog = new EditGroupDialog(state, std::move(group));
    co_await ui::showDialog(anchor, dialog);
}

} // namespace velto::settings
