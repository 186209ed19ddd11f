// Phones as they are typed, pasted or stored: the normalisers, the field rules, the WhatsApp
// number and link, and the store's reading of a phone argument. A phone the rules accept has
// one stored form, that form reads back as itself, and every path to a WhatsApp chat gives the
// same number.

#include "FuzzInput.h"
#include "backend/local/services/ProcedureArguments.h"
#include "core/Phone.h"
#include "core/WhatsApp.h"

#include <QRegularExpression>
#include <QUrlQuery>

using namespace velto;

namespace {

// Compares against ASCII '0' to '9', so Arabic-Indic digits do not count as digits here. An empty
// string passes, which is why the callers also check a length or a prefix.
bool onlyDigits(const QString& s)
{
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Text a message can carry: no lone surrogate, no noncharacter (which a URL cannot carry).
bool isText(const QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t code = s.at(i).unicode();
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            // The pair is joined before the noncharacter test because neither half shows it alone:
            // D83F DFFE joins to U+1FFFE, a noncharacter.
            code = QChar::surrogateToUcs4(s.at(i), s.at(i + 1));
            // Steps over the low half, which the next round would otherwise take for a lone
            // surrogate and refuse.
            ++i;
        } else if (s.at(i).isSurrogate()) {
            return false;
        }
        if (QChar::isNonCharacter(code))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    FuzzedDataProvider in(data, size);
    const QString phone = fuzz::text(in, 512);
    const QString message = fuzz::text(in, 1024);

    (void)normalizeIraqiPhone(phone);
    (void)withCountryCode(phone);
    (void)phoneForDisplay(phone);
    (void)phoneToLoginEmail(phone, QStringLiteral("velto.app"));
    (void)signUpPhoneRule(phone);
    // A rule answers something only when it refuses, so an empty answer means the phone is
    // accepted.
    const bool loginAccepts = !loginPhoneRule(phone);

    static const QRegularExpression storedForm(QStringLiteral("^\\+9647[0-9]{9}$"));
    const std::optional<QString> stored = toStoredIraqiPhone(phone);
    // One direction only: whatever login accepts must have a stored form, but a storable phone may
    // still be refused at login.
    FUZZ_CHECK(!loginAccepts || stored, qPrintable(phone));
    // Here both directions hold: the profile rule accepts exactly the phones that have a stored
    // form.
    FUZZ_CHECK(stored.has_value() == !profilePhoneRule(phone), qPrintable(phone));
    if (stored) {
        FUZZ_CHECK(storedForm.match(*stored).hasMatch(), qPrintable(*stored));
        FUZZ_CHECK(toStoredIraqiPhone(*stored) == stored, qPrintable(*stored));
        // Drops the four characters "+964": "+9647000000001" leaves "7000000001", the form both
        // normalisers must give back.
        const QString national = stored->mid(4);
        FUZZ_CHECK(normalizeIraqiPhone(*stored) == national, qPrintable(*stored));
        FUZZ_CHECK(local::nationalIraqiNumber(*stored) == national, qPrintable(*stored));
        FUZZ_CHECK(!loginPhoneRule(phoneForDisplay(*stored)), qPrintable(*stored));
        const QString chat = QStringLiteral("964") + national;
        FUZZ_CHECK(toWhatsAppNumber(*stored) == chat, qPrintable(*stored));
        FUZZ_CHECK(toWhatsAppNumber(phoneForDisplay(*stored)) == chat, qPrintable(*stored));
    }
    // From here on the checks hold for any input, accepted or not: the answer is either empty or
    // ten digits starting with 7.
    const QString national = local::nationalIraqiNumber(phone);
    FUZZ_CHECK(national.isEmpty() ||
                   (national.size() == 10 && national.startsWith(QLatin1Char('7')) && onlyDigits(national)),
               qPrintable(phone));

    const QString chat = toWhatsAppNumber(phone);
    // The prefix check also rules out an empty number, which onlyDigits alone would let through.
    FUZZ_CHECK(chat.startsWith(QLatin1String("964")) && onlyDigits(chat), qPrintable(phone));
    FUZZ_CHECK(toWhatsAppNumber(chat) == chat, qPrintable(phone));

    const QUrl link = buildWhatsAppLink(phone, message);
    FUZZ_CHECK(link.isValid(), qPrintable(link.errorString()));
    FUZZ_CHECK(link.path() == QLatin1Char('/') + chat, qPrintable(link.toString()));
    // Other messages still go through the link checks above, but their text is not expected to
    // come back unchanged.
    if (isText(message)) {
        const QString back = QUrlQuery(link).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded);
        FUZZ_CHECK(back == message, qPrintable(QString::fromLatin1(message.toUtf8().toHex(' ')) +
                                               QStringLiteral(" came back as ") +
                                               QString::fromLatin1(back.toUtf8().toHex(' '))));
    }
    return 0;
}
