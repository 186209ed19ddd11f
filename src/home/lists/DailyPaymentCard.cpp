#include "home/lists/DailyPaymentCard.h"

#include "common/views/ListPieces.h"
#include "home/lists/TodaysInvoicesCard.h"
#include "home/lists/TodaysInvoicesState.h"
#include "ui/Icons.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velto::home {

DailyPaymentCard::DailyPaymentCard(const RowMap& row, const QDate& today, bool selected, QWidget* parent)
    : SelectableCard(parent), m_id(row.text(QStringLiteral("id")))
{
    setObjectName(QStringLiteral("dailyPaymentCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    m_box = new views::SelectionCheckbox(
        selected, [this](bool on) { emit boxToggled(on); }, this);
    top->addWidget(m_box);
    const QVariant name = row.embedded(QStringLiteral("customers")).value(QStringLiteral("cust_name"));
    top->addWidget(
        cardTitle(name.isNull() || !name.isValid() ? QStringLiteral("غير معروف") : name.toString(), this), 1);
    const DayBadge badge =
        dayBadge(row.value(QStringLiteral("payment_date")), today, QStringLiteral("تسديد اليوم"));
    top->addWidget(dayPill(badge.text, badge.late, this));
    layout->addLayout(top);

    const QVariant item = row.embedded(QStringLiteral("installments")).value(QStringLiteral("item_type"));
    layout->addWidget(
        itemLine(item.isNull() || !item.isValid() ? QStringLiteral("غير محدد") : item.toString(), this));

    const QVariant paid = row.value(QStringLiteral("amount_paid"));
    if (!paid.isNull() && paid.isValid()) {
        auto* line = new QWidget(this);
        line->setObjectName(QStringLiteral("paidLine"));
        auto* paidLayout = new QHBoxLayout(line);
        paidLayout->setContentsMargins(0, 0, 0, 0);
        paidLayout->setSpacing(8);
        paidLayout->addWidget(
            ui::iconLabel(QStringLiteral("attach_money"), ui::Theme::secondaryText, 18, line));
        paidLayout->addWidget(ui::textLabel(QStringLiteral("المبلغ المسدد:"), 14, QFont::Normal, line));
        QLabel* amount = ui::textLabel(views::listMoneyText(paid), 14, QFont::Bold, line);
        amount->setObjectName(QStringLiteral("paidAmount"));
        paidLayout->addWidget(amount, 1);
        layout->addWidget(line);
    }
    SelectableCard::setSelected(selected);
}

void DailyPaymentCard::showSelected(bool selected)
{
    m_box->setSelected(selected);
    setSelected(selected);
}

} // namespace velto::home
