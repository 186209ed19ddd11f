/*
 * Builds a card of stacked labels for one archived row and fills it. The constructor fixes the
 * number of labels by bin, and `setRow` turns a row into texts and copies them into those labels
 * in order, so one card can be given another row later.
 */
#include "settings/TrashCard.h"

#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velto::settings {

QStringList TrashCard::linesOf(TrashBin bin, const RowMap& row)
{
    const QString customer = QStringLiteral("العميل: ") + trashText(row, QStringLiteral("customer_name"));
    const QString item = QStringLiteral("الصنف: ") + trashText(row, QStringLiteral("item_type"));
    const QString deleted =
        QStringLiteral("تاريخ الحذف: ") + trashDateText(row.value(QStringLiteral("date_delete")));
    if (bin == TrashBin::Installments)
        return {customer, item, deleted};
    return {customer,
            item,
            QStringLiteral("المبلغ المسدد: ") + trashAmountText(row.value(QStringLiteral("amount_paid"))),
            QStringLiteral("تاريخ التسديد: ") + trashDateText(row.value(QStringLiteral("payment_date"))),
            deleted,
            QStringLiteral("النوع: ") + trashText(row, QStringLiteral("type"))};
}

TrashCard::TrashCard(TrashBin bin, QWidget* parent) : QWidget(parent), m_bin(bin)
{
    setObjectName(QStringLiteral("trashCard"));
    ui::setSurface(this, ui::Theme::background, 12, ui::Theme::divider);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(4);
    // Must match the number of lines `linesOf` returns for the bin: the fill loop stops at the
    // shorter list, so an extra text would not be shown.
    const int count = bin == TrashBin::Installments ? 3 : 6;
    for (int i = 0; i < count; ++i) {
        QLabel* line = ui::textLabel(QString(), 14, i == 0 ? QFont::Bold : QFont::Normal, this);
        ui::setTextColour(line, i == 0 ? ui::Theme::textColor : ui::Theme::captionText);
        ui::alignToLineStart(line);
        column->addWidget(line);
        m_lines.append(line);
    }
}

void TrashCard::setRow(const RowMap& row)
{
    // Kept without the direction marks added below, so `lines()` returns the plain texts.
    m_texts = linesOf(m_bin, row);
    for (int i = 0; i < m_lines.size() && i < m_texts.size(); ++i) {
        // A date or an amount keeps its own left-to-right order after the Arabic label.
        const QString& text = m_texts.at(i);
        // Only the first ": " splits label from value. In "المبلغ المسدد: 1,250.00" it is found at
        // 13, so 15 characters stay outside the isolate and "1,250.00" goes inside.
        const qsizetype cut = text.indexOf(QStringLiteral(": "));
        m_lines.at(i)->setText(cut < 0 ? text
                                       : text.left(cut + 2) + ui::leftToRightIsolate(text.mid(cut + 2)));
    }
}

} // namespace velto::settings
