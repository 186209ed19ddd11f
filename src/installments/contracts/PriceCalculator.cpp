/*
 * Recomputes two of sale price, profit and rate from the third and the purchase price, with the
 * field texts as the only stored amounts. A caller stores the typed text with setText and then
 * calls onFieldChanged, which picks the handler. The handler parses the texts, writes the two
 * dependent fields through write and sets the sale mark, all inside run, which announces the
 * finished state with changed. The free functions at the end shape the rate text and cap a
 * periodic payment.
 */
#include "installments/contracts/PriceCalculator.h"

#include "core/Money.h"

#include <QRegularExpression>

namespace velto::installments {

PriceCalculator::PriceCalculator(QObject* parent) : QObject(parent) {}

void PriceCalculator::setText(PriceField field, const QString& text)
{
    m_texts[std::size_t(field)] = text;
}

// A nested call returns before its work and without emitting changed(), so one edit announces its
// result once, after both fields are written. The flag is cleared before that signal, so a slot on
// changed() may start a handler of its own.
template <typename Work> void PriceCalculator::run(Work work)
{
    if (m_busy)
        return;
    m_busy = true;
    work();
    m_busy = false;
    Q_EMIT changed();
}

void PriceCalculator::write(PriceField field, const QString& text)
{
    m_texts[std::size_t(field)] = text;
    Q_EMIT written(field);
}

void PriceCalculator::onSalePriceChanged()
{
    // With a purchase of 200, a sale of 250 gives profit 50, rate 25.00 and a green mark. A sale
    // of 150 gives profit 0 and rate 0.00, not negative values, and a red mark.
    run([this] {
        const double purchase = double(parseDigits(text(PriceField::Purchase)));
        const double sale = double(parseDigits(text(PriceField::Sale)));
        const double profit = sale - purchase > 0 ? sale - purchase : 0;
        // A zero purchase price would make the division infinite or undefined, so the rate is then
        // 0.
        const double rate = purchase != 0 ? profit * 100 / purchase : 0;
        write(PriceField::Profit, formatAmount(profit));
        write(PriceField::Rate, rateText(rate));
        // Set after both writes, so a slot on written() still reads the previous mark; it is
        // current by the time changed() comes.
        m_saleMark = sale == 0 ? SaleMark::Black : sale < purchase ? SaleMark::Red : SaleMark::Green;
    });
}

void PriceCalculator::onProfitChanged()
{
    run([this] {
        const double purchase = double(parseDigits(text(PriceField::Purchase)));
        const double profit = double(parseDigits(text(PriceField::Profit)));
        const double sale = purchase + profit;
        const double rate = purchase != 0 ? profit * 100 / purchase : 0;
        write(PriceField::Rate, rateText(rate));
        write(PriceField::Sale, formatAmount(sale));
        m_saleMark = sale < purchase ? SaleMark::Red : SaleMark::Green;
    });
}

void PriceCalculator::onInterestRateChanged()
{
    // The rate text itself is not rewritten, so it stays as typed. A purchase of 200 at 12.5 gives
    // profit 25 and sale 225.
    run([this] {
        const double purchase = double(parseDigits(text(PriceField::Purchase)));
        const double rate = parseDecimal(text(PriceField::Rate));
        // Both kept unrounded: each is rounded on its own as it is written.
        const double profit = purchase * rate / 100;
        const double sale = purchase + purchase * rate / 100;
        write(PriceField::Profit, formatAmount(profit));
        write(PriceField::Sale, formatAmount(sale));
        m_saleMark = sale >= purchase ? SaleMark::Green : SaleMark::Red;
    });
}

void PriceCalculator::onFieldChanged(PriceField field)
{
    switch (field) {
    case PriceField::Sale:
        onSalePriceChanged();
        break;
    case PriceField::Profit:
        onProfitChanged();
        break;
    case PriceField::Rate:
        onInterestRateChanged();
        break;
    case PriceField::Purchase:
        break; // the purchase price recomputes nothing
    }
}

void PriceCalculator::finishPurchase()
{
    // Runs outside run(), so written() goes out with the busy flag clear; a view that answers with
    // the purchase field's handler still starts nothing.
    write(PriceField::Purchase, formatAmount(double(parseDigits(text(PriceField::Purchase)))));
    Q_EMIT changed();
}

QString rateInputText(const QString& text)
{
    // Latin digits only: other scripts' digits are not typed into an amount.
    static const QRegularExpression leading(QStringLiteral("^[0-9]+\\.?[0-9]{0,2}"));
    // "12.345" becomes "12.34", "7." keeps its point so that decimals can follow, and ".5" becomes
    // empty.
    const QRegularExpressionMatch match = leading.match(text);
    return match.hasMatch() ? match.captured(0) : QString();
}

QString rateText(double rate)
{
    return QString::number(rate, 'f', 2);
}

std::optional<QString> cappedPeriodicPayment(const QString& typed, const QString& saleText,
                                             const QString& purchaseText)
{
    const std::optional<qint64> amount = readTypedWholeNumber(typed);
    if (!amount)
        return std::nullopt;
    // The purchase price steps in when the sale text cannot be read, not when it reads as 0. With
    // a sale of 250, a typed 300 is replaced by 250, while a typed 250 stays.
    const qint64 cap =
        readTypedWholeNumber(saleText).value_or(readTypedWholeNumber(purchaseText).value_or(0));
    if (cap >= *amount)
        return std::nullopt;
    return formatWholeNumber(cap, QStringLiteral("#,##0.###"));
}

} // namespace velto::installments
