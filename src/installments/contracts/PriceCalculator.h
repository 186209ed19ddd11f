#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <optional>

namespace velto::installments {

// The four money fields of the new-contract form.
enum class PriceField
{
    Purchase,
    Sale,
    Profit,
    Rate
};

// The colour of the sale price: black while empty, red below the purchase price, green otherwise.
enum class SaleMark
{
    Black,
    Red,
    Green
};

// Keeps the sale price, the profit and the interest rate of a contract consistent with its
// purchase price: the merchant types one of the three and the other two follow from it and the
// purchase price, which is the base of every calculation and recomputes nothing itself.
//
// A handler writes the other fields and announces each write with `written` while it is still
// running; a view that shows the written text runs that field's handler again, and the busy flag
// makes that run return at once, so one edit never bounces between the fields.
class PriceCalculator : public QObject
{
    Q_OBJECT
public:
    explicit PriceCalculator(QObject* parent = nullptr);

    const QString& text(PriceField field) const { return m_texts[std::size_t(field)]; }
    // What the merchant typed (after the field's input rule); runs no handler.
    void setText(PriceField field, const QString& text);
    SaleMark saleMark() const { return m_saleMark; }
    bool isBusy() const { return m_busy; }

    // Each runs on every change of its field, caret moves included.
    void onSalePriceChanged();
    void onProfitChanged();
    void onInterestRateChanged();
    // The handler of `field` (the purchase field has none).
    void onFieldChanged(PriceField field);
    // The Enter key in the purchase field: its text rewritten as a formatted amount.
    void finishPurchase();

Q_SIGNALS:
    // A handler replaced this field's text (the field keeps no caret position).
    void written(velto::installments::PriceField field);
    void changed();

private:
    template <typename Work> void run(Work work);
    void write(PriceField field, const QString& text);

    std::array<QString, 4> m_texts;
    SaleMark m_saleMark = SaleMark::Black;
    bool m_busy = false;
};

// The rate field's input rule: the leading part of `text` of one or more digits, at most one
// point and at most two digits after it; empty when `text` does not begin with a digit.
QString rateInputText(const QString& text);

// A rate as the calculator writes it: exactly two decimals, no separators ("25.00").
QString rateText(double rate);

// The periodic payment kept at or below the sale price (the purchase price while the sale is
// empty, 0 when neither reads): the text to put in place of `typed`, or nothing when it stays.
std::optional<QString> cappedPeriodicPayment(const QString& typed, const QString& saleText,
                                             const QString& purchaseText);

} // namespace velto::installments
