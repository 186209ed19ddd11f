/*
 * Asks whether to go on when an amount would take a page past its credit limit, and brings the
 * answer back as a bool. Each button closes the overlay with its own value, and
 * confirmCreditLimitExceeded() receives that value as the result of the awaited dialog. The two
 * amounts are only displayed, not compared, so the caller decides when the question is due.
 */
#include "debtbooks/CreditLimitExceededDialog.h"

#include "debtbooks/DebtBookRules.h"
#include "debtbooks/DebtPageRules.h"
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

namespace velto::debtbooks {

CreditLimitExceededDialog::CreditLimitExceededDialog(double limit, double totalAfter, QWidget* parent)
    : ui::DialogContent(440, parent)
{
    setObjectName(QStringLiteral("CreditLimitExceededDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(10);
    auto* title = new QHBoxLayout;
    title->addWidget(ui::iconLabel(QStringLiteral("warning_amber"), ui::Theme::orange, 28, this));
    title->addWidget(ui::textLabel(QStringLiteral("تجاوز السقف المالي"), 18, QFont::Bold, this), 1);
    column->addLayout(title);
    // Adds one wrapped line to the column, so the order of the calls below is the order on screen.
    // The object name lets a single line be found from outside.
    const auto text = [this, column](const QString& content, QFont::Weight weight, const QColor& colour,
                                     const QString& name) {
        QLabel* label = ui::textLabel(content, 15, weight, this);
        label->setObjectName(name);
        label->setWordWrap(true);
        // The `{}` passed by some calls makes an invalid QColor, which leaves the label in its
        // default colour.
        if (colour.isValid())
            ui::setTextColour(label, colour);
        column->addWidget(label);
    };
    text(QStringLiteral("المبلغ المدخل سيجعل مجموع الصفحة يتجاوز السقف المالي المحدد."), QFont::Normal, {},
         QStringLiteral("limitWarning"));
    text(QStringLiteral("السقف المالي للصفحة: ") + leftToRight(formatPageAmount(limit)) +
             QStringLiteral(" د.ع"),
         QFont::Bold, {}, QStringLiteral("limitLine"));
    text(QStringLiteral("المجموع بعد الإضافة: ") + leftToRight(formatPageAmount(totalAfter)) +
             QStringLiteral(" د.ع"),
         QFont::Bold, ui::Theme::red, QStringLiteral("totalLine"));
    text(QStringLiteral("هل تريد المتابعة بالرغم من تجاوز السقف؟"), QFont::Normal, {},
         QStringLiteral("limitQuestion"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = ui::dialogTextButton(QStringLiteral("إلغاء"), this);
    // Restyles the button that dialogTextButton() has just made, so it must come after it.
    ui::makeTextButton(m_cancel, ui::Theme::grey);
    m_continue = new ui::FilledButton(QStringLiteral("متابعة"), ui::Theme::red, QString(), this, 10);
    m_continue->setMinimumHeight(40);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_continue);
    column->addLayout(buttons);
    // The value given to closeOverlay() is the only thing that tells the two buttons apart.
    connect(m_cancel, &QPushButton::clicked, this, [this] { ui::closeOverlay(this, false); });
    connect(m_continue, &QPushButton::clicked, this, [this] { ui::closeOverlay(this, true); });
}

QCoro::Task<bool> confirmCreditLimitExceeded(const QWidget* anchor, double limit, double totalAfter)
{
    const QVariant answer = co_await ui::showDialog(anchor, new CreditLimitExceededDialog(limit, totalAfter));
    // An invalid QVariant converts to false, so an empty answer counts as a refusal and the amount
    // needs an explicit yes.
    co_return answer.toBool();
}

} // namespace velto::debtbooks
