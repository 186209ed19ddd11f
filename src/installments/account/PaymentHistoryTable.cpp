/*
 * Shows exactly one of several states in a single column: a spinner, a message, or a table with a
 * line under it. Each show method starts with clear(), which empties the column and resets the
 * recorded state, and then builds its own widgets. The texts are also kept in members as they are
 * built, so the accessors answer from those, or from the message label, without walking the table.
 */
#include "installments/account/PaymentHistoryTable.h"

#include "common/views/PresentationPieces.h"
#include "common/views/ProgressRing.h"
#include "installments/account/CustomerCardFigures.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velto::installments {

namespace {

QLabel* cell(const QString& text, bool header, QWidget* parent)
{
    QLabel* label = ui::textLabel(text, 13, header ? QFont::Bold : QFont::Normal, parent);
    label->setAlignment(Qt::AlignCenter);
    ui::setTextColour(label, header ? ui::Theme::textColor : ui::Theme::captionText);
    return label;
}

QWidget* tableRow(const QStringList& texts, bool header, const QColor& fill, QWidget* parent)
{
    auto* row = new QWidget(parent);
    ui::setSurface(row, fill);
    auto* cells = new QHBoxLayout(row);
    cells->setContentsMargins(8, 6, 8, 6);
    cells->setSpacing(8);
    // Each row has its own layout, so it is the equal stretch, together with the same margins and
    // spacing, that lines the columns up from row to row.
    for (const QString& text : texts)
        cells->addWidget(cell(text, header, row), 1);
    return row;
}

} // namespace

PaymentHistoryTable::PaymentHistoryTable(QWidget* parent) : QWidget(parent), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("PaymentHistoryTable"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
}

// Returns the column to its empty state. takeAt hands over the layout item, which is deleted here
// at once, while its widget is removed later by the event loop. The old label therefore still
// exists for a moment, and m_message must be reset so that messageText() does not read it.
void PaymentHistoryTable::clear()
{
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    m_loading = false;
    m_message = nullptr;
    m_cells.clear();
    m_remainingText.clear();
}

void PaymentHistoryTable::showLoading()
{
    clear();
    m_loading = true;
    auto* ring = new ProgressRing(22, 3, ui::Theme::primary, this);
    m_column->addWidget(ring, 0, Qt::AlignHCenter);
}

void PaymentHistoryTable::showError(const QString& error)
{
    clear();
    m_message = ui::textLabel(QStringLiteral("حدث خطأ: ") + error, 13, QFont::Normal, this);
    ui::setTextColour(m_message, ui::Theme::errorText);
    m_column->addWidget(m_message);
}

void PaymentHistoryTable::showPayments(const RowList& payments, qint64 totalMonths)
{
    clear();
    // Without payments only the message appears: the early return skips the remaining months, so
    // remainingMonthsText() stays empty whatever totalMonths is.
    if (payments.isEmpty()) {
        m_message = ui::textLabel(QStringLiteral("لا توجد دفعات بعد."), 13, QFont::Normal, this);
        ui::setTextColour(m_message, ui::Theme::secondaryText);
        m_column->addWidget(m_message);
        return;
    }
    auto* table = new QWidget(this);
    table->setObjectName(QStringLiteral("paymentsTable"));
    ui::setSurface(table, ui::Theme::white, 8, ui::Theme::outline);
    auto* rows = new QVBoxLayout(table);
    // The one-pixel margin keeps the filled rows from covering the table's outline.
    rows->setContentsMargins(1, 1, 1, 1);
    rows->setSpacing(0);
    const QStringList header{QStringLiteral("المبلغ"), QStringLiteral("التاريخ"),
                             QStringLiteral("الملاحظات")};
    rows->addWidget(tableRow(header, true, ui::Theme::tealMist, table));
    for (qsizetype i = 0; i < payments.size(); ++i) {
        const RowMap& payment = payments.at(i);
        const QStringList texts{paymentAmountText(payment.value(QStringLiteral("amount_paid"))),
                                payment.text(QStringLiteral("payment_date")),
                                payment.text(QStringLiteral("notes"))};
        // Only payment rows are recorded; the header is left out, so index 0 of cellTexts() is the
        // first payment.
        m_cells.append(texts);
        // Fills alternate by index: rows 0 and 2 are muted, row 1 is white.
        rows->addWidget(
            tableRow(texts, false, i % 2 == 0 ? ui::Theme::mutedSurface : ui::Theme::white, table));
    }
    m_column->addWidget(table);
    // The number of payment rows is what goes in beside totalMonths; their dates and amounts play
    // no part.
    m_remainingText = QString::number(remainingMonths(totalMonths, payments.size())) + QStringLiteral(" شهر");
    m_column->addWidget(views::labelValueRow(QStringLiteral("الأشهر المتبقية"), m_remainingText, {}, this));
}

QString PaymentHistoryTable::messageText() const
{
    // While loading or showing a table there is no message label, and the answer is an empty
    // string.
    return m_message ? m_message->text() : QString();
}

QList<QStringList> PaymentHistoryTable::cellTexts() const
{
    return m_cells;
}

} // namespace velto::installments
