/*
 * Asks for confirmation before a contract is deleted and hands the answer to a waiting coroutine.
 * The constructor builds the whole content from the row; each button closes the overlay with its
 * own answer, and `ask` resumes with that value as a bool. The deletion itself is not done here.
 */
#include "installments/InstallmentDeleteConfirmDialog.h"

#include "installments/InstallmentCardTexts.h"
#include "ui/FilledButton.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::installments {

// The row is read only during construction and not kept, so later changes to it do not reach an
// open dialog.
InstallmentDeleteConfirmDialog::InstallmentDeleteConfirmDialog(const RowMap& row, QWidget* parent)
    : ui::DialogContent(420, parent), m_cancel(ui::dialogTextButton(QStringLiteral("إلغاء"), this)),
      m_confirm(new ui::FilledButton(QStringLiteral("حذف"), ui::Theme::red, QString(), this, 10))
{
    setObjectName(QStringLiteral("InstallmentDeleteConfirmDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(8);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(ui::iconLabel(QStringLiteral("warning"), ui::Theme::orange, 28, this));
    QLabel* title = ui::textLabel(QStringLiteral("تأكيد الحذف"), 18, QFont::Bold, this);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);
    layout->addSpacing(6);

    m_lines << QStringLiteral("اسم العميل: ") + installmentCustomerName(row)
            << QStringLiteral("نوع الصنف: ") + row.text(QStringLiteral("item_type"));
    // At this point `m_lines` holds just the customer and the item. The question and its
    // consequence are appended after the loop because they get their own fonts; appended earlier,
    // they would be drawn twice.
    for (const QString& line : std::as_const(m_lines))
        layout->addWidget(ui::textLabel(line, 14, QFont::Normal, this));
    layout->addSpacing(10);
    const QString question = QStringLiteral("هل أنت متأكد من رغبتك في حذف هذا القسط؟");
    const QString consequence = QStringLiteral("سيتم حذف جميع الدفعات المرتبطة به.");
    m_lines << question << consequence;
    layout->addWidget(ui::textLabel(question, 14, QFont::Bold, this));
    QLabel* note = ui::textLabel(consequence, 13, QFont::Normal, this);
    ui::setTextColour(note, ui::Theme::secondaryText);
    layout->addWidget(note);
    layout->addSpacing(8);

    m_cancel->setObjectName(QStringLiteral("cancelDelete"));
    m_confirm->setObjectName(QStringLiteral("confirmDelete"));
    m_confirm->setMinimumHeight(40);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);

    // The second argument is the answer that `ask` receives from `showDialog`.
    connect(m_cancel, &QPushButton::clicked, this, [this] { ui::closeOverlay(this, false); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { ui::closeOverlay(this, true); });
}

QString InstallmentDeleteConfirmDialog::bodyText() const
{
    // Four lines in the order shown: customer, item, question, consequence. The title is not among
    // them.
    return m_lines.join(QLatin1Char('\n'));
}

QCoro::Task<bool> InstallmentDeleteConfirmDialog::ask(const QWidget* anchor, const RowMap& row)
{
    ui::DialogOptions options;
    options.barrierDismissible = true;
    // The row is used up here, before the coroutine suspends, so the caller's reference need not
    // outlive the wait.
    auto* dialog = new InstallmentDeleteConfirmDialog(row);
    const QVariant answer = co_await ui::showDialog(anchor, dialog, options);
    // A QVariant without a value converts to false, so a dialog closed without an answer never
    // counts as a yes.
    co_return answer.toBool();
}

} // namespace velto::installments
