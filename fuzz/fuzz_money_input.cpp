// Amounts as the merchant types them: the amount fields' thousands formatter at every edit, and
// the parsers and formatters of money. A formatted amount must read back as itself, and
// formatting must be stable: the field's own text, formatted again, stays as it is.

#include "FuzzInput.h"
#include "core/Money.h"
#include "core/NumberInput.h"

#include <array>

using namespace velto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    FuzzedDataProvider in(data, size);
    static const std::array<QString, 4> patterns{QStringLiteral("#,##0"), QStringLiteral("#,##0.##"),
                                                 QStringLiteral("#,##0.###"), QStringLiteral("#,###")};
    const QString& pattern = patterns.at(in.ConsumeIntegralInRange<size_t>(0, patterns.size() - 1));
    const auto variant = in.ConsumeBool() ? ThousandsSeparatorInputFormatter::Variant::WholeNumber
                                          : ThousandsSeparatorInputFormatter::Variant::Decimal;
    const bool minusMark = in.ConsumeBool();
    const ThousandsSeparatorInputFormatter formatter(variant, pattern, minusMark);

    TextEditingValue before = TextEditingValue::caretAtEnd(fuzz::text(in, 64));
    before.selectionBase = in.ConsumeIntegral<int>();
    const QString typed = fuzz::text(in, 256);
    const TextEditingValue proposed = TextEditingValue::caretAtEnd(typed);
    const TextEditingValue shown = formatter.formatEditUpdate(before, proposed);
    if (shown != before && shown != proposed) {
        const TextEditingValue again = formatter.formatEditUpdate(shown, shown);
        FUZZ_CHECK(again.text == shown.text, qPrintable(typed));
        FUZZ_CHECK(shown.selectionBase == shown.text.size(), "the caret goes to the end");
    }

    const double amount = parseAmount(typed);
    const QString money = formatAmount(amount);
    FUZZ_CHECK(formatAmount(parseAmount(money)) == money, qPrintable(typed));
    (void)parseDecimal(typed);
    const qint64 whole = parseDigits(typed);
    FUZZ_CHECK(whole >= 0, qPrintable(typed));
    FUZZ_CHECK(parseDigits(formatWholeNumber(whole, pattern, minusMark)) == whole, qPrintable(typed));
    (void)formatNumber(in.ConsumeFloatingPoint<double>(), pattern, minusMark);
    (void)formatWholeNumber(in.ConsumeIntegral<qint64>(), pattern, minusMark);
    return 0;
}
