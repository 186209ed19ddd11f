#include "settings/delegates/EditDelegateDialog.h"

#include "settings/delegates/DelegatesState.h"
#include "ui/FilledButton.h"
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
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::settings {

EditDelegateDialog::EditDelegateDialog(DelegatesState* state, QString id, const QString& username,
                                       QColor accent, QWidget* parent)
    : QWidget(parent), m_state(state), m_id(std::move(id))
{
    setObjectName(QStringLiteral("EditDelegateDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    QLabel* title = ui::textLabel(QStringLiteral("تعديل المندوب"), 20, QFont::Bold, this);
    ui::setTextColour(title, accent);
    column->addWidget(title);
    auto* name = new ui::LabelledField(QStringLiteral("اسم المستخدم"), QStringLiteral("person"), this);
    m_username = name->edit();
    m_username->setObjectName(QStringLiteral("username"));
    m_username->setText(username);
    m_username->setLayoutDirection(Qt::LeftToRight);
    column->addWidget(name);
    auto* password = new ui::LabelledField(QStringLiteral("كلمة المرور"), QStringLiteral("lock"), this);
    m_password = password->edit();
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setLayoutDirection(Qt::LeftToRight);
    column->addWidget(password);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* cancel = ui::dialogTextButton(QStringLiteral("إلغاء"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    m_save = new ui::FilledButton(QStringLiteral("تعديل"), accent, {}, this);
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setMinimumHeight(42);
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    connect(m_username, &QLineEdit::returnPressed, m_password, qOverload<>(&QWidget::setFocus));
    connect(cancel, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
    connect(m_save, &QPushButton::clicked, this, &EditDelegateDialog::save);
}

QSize EditDelegateDialog::sizeHint() const
{
    const int width = std::min(440, std::max(300, (parentWidget() ? window()->width() : 480) - 80));
    return {width, QWidget::sizeHint().height()};
}

void EditDelegateDialog::save()
{
    [](EditDelegateDialog* self) -> QCoro::Task<> {
        const ui::PageGuard guard(self);
        const ui::WriteHold hold(self);
        const auto outcome = co_await self->m_state->updateDelegate(self->m_id, self->m_username->text(),
                                                                    self->m_password->text());
        if (guard.gone() || outcome != DelegatesState::Outcome::Done)
            co_return;
        ui::closeOverlay(self, true);
    }(this);
}

} // namespace velto::settings
