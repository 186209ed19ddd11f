#include "home/lists/TodaysInvoicesCard.h"

#include "common/views/ListPieces.h"
#include "home/lists/TodaysInvoicesState.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velto::home {

QWidget* itemLine(const QString& item, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(ui::iconLabel(QStringLiteral("category"), ui::Theme::secondaryText, 18, line), 0,
                      Qt::AlignTop);
    layout->addWidget(ui::textLabel(QStringLiteral("نوع الصنف:"), 14, QFont::Bold, line), 0, Qt::AlignTop);
    QLabel* value = ui::textLabel(item, 14, QFont::Normal, line);
    value->setObjectName(QStringLiteral("itemText"));
    value->setWordWrap(true);
    layout->addWidget(value, 1);
    return line;
}

TodaysInvoicesCard::TodaysInvoicesCard(const RowMap& row, const QDate& today, bool selected, QWidget* parent)
    : SelectableCard(parent), m_id(row.text(QStringLiteral("id")))
{
    setObjectName(QStringLiteral("todaysInvoiceCard"));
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
        dayBadge(row.value(QStringLiteral("start_date")), today, QStringLiteral("قسط اليوم"));
    top->addWidget(dayPill(badge.text, badge.late, this));
    layout->addLayout(top);

    layout->addWidget(itemLine(row.text(QStringLiteral("item_type")), this));
    const QVariant start = row.value(QStringLiteral("start_date"));
    layout->addWidget(views::iconLabelValueRow(
        QStringLiteral("calendar_today"), QStringLiteral("تاريخ القسط:"),
        start.isNull() || !start.isValid() ? std::nullopt : std::optional<QString>(start.toString()), this));
    const QVariant remaining = row.value(QStringLiteral("remaining_amount"));
    if (!remaining.isNull() && remaining.isValid()) {
        QWidget* money =
            views::iconLabelValueRow(QStringLiteral("payments"), QStringLiteral("المبلغ المتبقي:"),
                                     views::listMoneyText(remaining), this);
        money->setObjectName(QStringLiteral("remainingLine"));
        layout->addWidget(money);
    }
    SelectableCard::setSelected(selected);
}

void TodaysInvoicesCard::showSelected(bool selected)
{
    m_box->setSelected(selected);
    setSelected(selected);
}

} // namespace velto::home
