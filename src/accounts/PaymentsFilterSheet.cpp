/*
 * Offers the three periods as rows, each with its icon and, for today and the month, its count.
 * The period number ties the parts together: it picks the icon, names the row, places it in
 * m_entries and is the value the sheet closes with. A click goes through choose(), which reports
 * the period and then closes the overlay.
 */
#include "accounts/PaymentsFilterSheet.h"

#include "installments/FilterSheetRow.h"
#include "ui/Animations.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::accounts {

QString PaymentsFilterSheet::entryText(int paymentPeriod, PeriodCounts counts)
{
    switch (paymentPeriod) {
    case period::Today:
        return QStringLiteral("عرض تسديدات اليوم فقط (") + QString::number(counts.today) + QLatin1Char(')');
    case period::ThisMonth:
        return QStringLiteral("عرض تسدادت الشهر الحالي فقط (") + QString::number(counts.thisMonth) +
               QLatin1Char(')');
    // Covers All and any unknown number; this text carries no count.
    default:
        return QStringLiteral("عرض جميع التسديدات ");
    }
}

PaymentsFilterSheet::PaymentsFilterSheet(PeriodCounts counts, int current, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaymentsFilterSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    QLabel* title = ui::centredLabel(QStringLiteral("تصفية النتائج"), 18, QFont::Bold, this);
    ui::setTextColour(title, ui::Theme::textColor);
    layout->addWidget(title);
    const QStringList icons{QStringLiteral("list_alt"), QStringLiteral("today"),
                            QStringLiteral("calendar_month")};
    // The order has to follow the values 0, 1, 2: entry() looks a row up in m_entries by its
    // period number, so a swapped pair would hand out the wrong button. A new period needs an icon
    // at its own index as well, as at() does not allow an index past the end.
    for (int p : {period::All, period::Today, period::ThisMonth}) {
        QPushButton* row = makeEntry(p, icons.at(p), entryText(p, counts), p == current);
        layout->addWidget(row);
        ui::staggeredSlideIn(row, p);
        m_entries.append(row);
    }
    layout->addStretch();
}

QPushButton* PaymentsFilterSheet::makeEntry(int paymentPeriod, const QString& icon, const QString& text,
                                            bool marked)
{
    const installments::FilterSheetRow made = installments::filterSheetRow(
        QStringLiteral("periodEntry%1").arg(paymentPeriod), icon, text, marked, this);
    connect(made.row, &QPushButton::clicked, this, [this, paymentPeriod] { choose(paymentPeriod); });
    return made.row;
}

void PaymentsFilterSheet::choose(int paymentPeriod)
{
    // A second click, on this row or another, can still arrive after the first; the flag stays up
    // so that one sheet gives one answer.
    if (m_chosen)
        return;
    m_chosen = true;
    emit periodChosen(paymentPeriod);
    // The period travels as the overlay's result, which is what the filter bar waits for. Period 0
    // is a valid result and differs from a sheet closed without a choice.
    ui::closeOverlay(this, paymentPeriod);
}

ui::SheetOptions PaymentsFilterSheet::sheetOptions()
{
    ui::SheetOptions options;
    options.min = 0.3;
    options.max = 0.9;
    options.initial = 0.6;
    return options;
}

} // namespace velto::accounts
