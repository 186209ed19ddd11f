/*
 * Shows the sums of the listed payments in three coloured boxes with a count line beneath. The
 * constructor builds the boxes from a table of titles and collects their value labels;
 * setSummary() then writes into those labels by position, and texts() reads them back in the same
 * order. The card computes nothing itself.
 */
#include "delegates/DelegatePaymentsSummaryCard.h"

#include "core/Money.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velto::delegates {

namespace {

// The pattern has no decimal places, so this is where the unrounded sums lose their fractions, for
// display only.
QString money(double amount)
{
    return formatNumber(amount, QStringLiteral("#,##0"), true) + QStringLiteral(" د.ع");
}

} // namespace

DelegatePaymentsSummaryCard::DelegatePaymentsSummaryCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DelegatePaymentsSummaryCard"));
    // Qt draws a style sheet background on a QWidget subclass only with this attribute set or a
    // paintEvent of its own.
    setAttribute(Qt::WA_StyledBackground);
    ui::setSurface(this, ui::Theme::background, 14, ui::Theme::divider);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);
    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(8);
    // The order here fixes the order of m_values, which setSummary() relies on: received, profit,
    // capital. Moving an entry means changing the indexes there too.
    const QList<std::pair<QString, QColor>> titles{{QStringLiteral("💵 المستلم"), ui::Theme::primaryDark},
                                                   {QStringLiteral("📈 الربح"), ui::Theme::doneGreen},
                                                   {QStringLiteral("💼 رأس المال"), ui::Theme::indigo}};
    for (const auto& [title, colour] : titles) {
        auto* box = new QWidget(this);
        ui::setSurface(box, ui::Theme::tint(colour, 26), 12, ui::Theme::tint(colour, 77));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(10, 8, 10, 8);
        column->setSpacing(4);
        QLabel* caption = ui::centredLabel(title, 14, QFont::DemiBold, box);
        ui::setTextColour(caption, colour);
        QLabel* value = ui::centredLabel(QString(), 16, QFont::Bold, box);
        ui::setTextColour(value, colour);
        column->addWidget(caption);
        column->addWidget(value);
        boxes->addWidget(box, 1);
        // Kept only for writing the amount later; the label belongs to its box.
        m_values.append(value);
    }
    layout->addLayout(boxes);
    m_count = ui::centredLabel(QString(), 14, QFont::Bold, this);
    m_count->setObjectName(QStringLiteral("paymentsCount"));
    ui::setTextColour(m_count, ui::Theme::captionText);
    layout->addWidget(m_count);
    // Comes last because it needs all three value labels and the count line. It shows zeros until
    // the first real sums arrive.
    setSummary({}, 0);
}

void DelegatePaymentsSummaryCard::setSummary(const ProfitSplit& sums, int count)
{
    m_values.at(0)->setText(money(sums.paid));
    m_values.at(1)->setText(money(sums.profit));
    m_values.at(2)->setText(money(sums.principal));
    // The count is passed separately, as ProfitSplit holds only amounts.
    m_count->setText(QStringLiteral("📌 عدد الأقساط المعروضة: ") + QString::number(count));
}

QStringList DelegatePaymentsSummaryCard::texts() const
{
    QStringList out;
    for (const QLabel* value : m_values)
        out << value->text();
    out << m_count->text();
    return out;
}

} // namespace velto::delegates
