#include "home/lists/DueMessageConfirmDialog.h"

#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::home {

QString dueCustomerName(const RowMap& row)
{
    const QVariant name = row.embedded(QStringLiteral("customers")).value(QStringLiteral("cust_name"));
    return name.isNull() || !name.isValid() ? QStringLiteral("العميل") : name.toString();
}

DueMessageConfirmDialog::DueMessageConfirmDialog(const RowMap& row, QWidget* parent)
    : ui::DialogContent(400, parent),
      m_question(ui::textLabel(QStringLiteral("هل تريد إرسال رسالة استحقاق إلى ") + dueCustomerName(row) +
                                   QStringLiteral("؟"),
                               15, QFont::Normal, this)),
      m_cancel(ui::dialogTextButton(QStringLiteral("إلغاء"), this)),
      m_yes(ui::dialogTextButton(QStringLiteral("نعم"), this))
{
    setObjectName(QStringLiteral("DueMessageConfirmDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 12);
    layout->setSpacing(14);
    layout->addWidget(ui::textLabel(QStringLiteral("تأكيد الإرسال"), 20, QFont::Bold, this));
    m_question->setWordWrap(true);
    ui::setTextColour(m_question, ui::Theme::captionText);
    layout->addWidget(m_question);

    for (QPushButton* button : {m_cancel, m_yes})
        button->setFont(ui::Theme::pixelFont(15, QFont::Bold));
    m_cancel->setObjectName(QStringLiteral("cancelDueMessage"));
    m_yes->setObjectName(QStringLiteral("confirmDueMessage"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_yes);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, [this] { ui::closeOverlay(this, false); });
    connect(m_yes, &QPushButton::clicked, this, [this] { ui::closeOverlay(this, true); });
}

QString DueMessageConfirmDialog::question() const
{
    return m_question->text();
}

QCoro::Task<bool> DueMessageConfirmDialog::ask(const QWidget* anchor, const RowMap& row)
{
    auto* dialog = new DueMessageConfirmDialog(row);
    const QVariant answer = co_await ui::showDialog(anchor, dialog);
    co_return answer.toBool();
}

} // namespace velto::home
