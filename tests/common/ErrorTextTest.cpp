/*
 * Runs errorDescription over a table in which each row pairs an Error with the sentence the
 * merchant should see, and one test function compares the two. The rows cover three outcomes: a
 * fixed Arabic sentence picked by the error's code, the error's own message where it is already
 * Arabic, and a general sentence for the rest. Diagnostics are captured during the call, so an
 * error whose text is replaced on screen must still leave its original message there.
 */
#include "common/ErrorText.h"

#include "backend/ErrorCodes.h"
#include "support/DiagCapture.h"

#include <QTest>

using namespace velto;

namespace {

struct ErrorCase
{
    Error error;
    QString shown;
};

// Expected wherever neither the code nor the message yields a sentence of its own, the wholly
// empty Error included.
const QString kGeneral = QStringLiteral("تعذر إتمام العملية، يرجى المحاولة مرة أخرى");

} // namespace

Q_DECLARE_METATYPE(ErrorCase)

class ErrorTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The merchant reads Arabic whatever the error's own text is; the store's and the system's
    // English stays in the diagnostics.
    void describesTheErrorInArabic_data()
    {
        QTest::addColumn<ErrorCase>("row");
        QTest::newRow("the store's constraint") << ErrorCase{
            Error::of(errc::UniqueViolation, QStringLiteral("UNIQUE constraint failed: groups.name")),
            kGeneral};
        QTest::newRow("the store's row rule") << ErrorCase{
            Error::of(errc::CheckViolation, QStringLiteral("the page still owes money")), kGeneral};
        QTest::newRow("the preference file") << ErrorCase{
            Error{QStringLiteral("sqlite"), QStringLiteral("disk I/O error"), QStringLiteral("prefs.db")},
            kGeneral};
        // The code is the HTTP status as text and the message is English, so neither gives a
        // specific sentence.
        QTest::newRow("a service's status") << ErrorCase{
            Error{QStringLiteral("500"), QStringLiteral("Send OTP failed: 500 upstream"), {}}, kGeneral};
        QTest::newRow("no connection")
            << ErrorCase{Error::of(errc::Network, QStringLiteral("Connection refused")),
                         QStringLiteral("لا يوجد اتصال بالإنترنت")};
        QTest::newRow("no answer in time")
            << ErrorCase{Error::of(errc::Timeout, QStringLiteral("no answer within 15000 ms")),
                         QStringLiteral("انتهت مهلة الاتصال، تحقق من الإنترنت وحاول مرة أخرى")};
        QTest::newRow("no session") << ErrorCase{Error::of(errc::Unauthorized, QStringLiteral("JWT expired")),
                                                 QStringLiteral("المستخدم غير مسجل دخول")};
        QTest::newRow("a row of another merchant") << ErrorCase{
            Error::of(errc::PermissionDenied, QStringLiteral("new row violates row-level security")),
            QStringLiteral("لا تملك صلاحية لهذا الإجراء")};
        // The Arabic message must come through unchanged, and the English third value must not
        // reach the merchant.
        QTest::newRow("a service that speaks Arabic")
            << ErrorCase{Error::of(QLatin1String("network_printer"), QStringLiteral("رفضت الطابعة الاتصال"),
                                   QStringLiteral("Connection refused")),
                         QStringLiteral("رفضت الطابعة الاتصال")};
        // Arabic digits lie in the same Unicode block as the letters, so a check for the block
        // alone would show "٤٠٤ not found" as it stands.
        QTest::newRow("Arabic digits only are no Arabic words")
            << ErrorCase{Error{QStringLiteral("io"), QStringLiteral("٤٠٤ not found"), {}}, kGeneral};
        QTest::newRow("no message") << ErrorCase{Error{}, kGeneral};
        // This code and errc::RateLimited in the next row must lead to the same sentence.
        QTest::newRow("an account that waits after wrong passwords")
            << ErrorCase{Error{QStringLiteral("too_many_attempts"),
                               QStringLiteral("Too many wrong passwords"), QStringLiteral("auth")},
                         QStringLiteral("محاولات كثيرة، حاول مرة أخرى بعد قليل")};
        QTest::newRow("over a limit of the server")
            << ErrorCase{Error::of(errc::RateLimited, QStringLiteral("too many requests, try again later")),
                         QStringLiteral("محاولات كثيرة، حاول مرة أخرى بعد قليل")};
    }
    void describesTheErrorInArabic()
    {
        QFETCH(ErrorCase, row);
        // Has to exist before errorDescription is called, or the message logged by that call would
        // be missed.
        const test::DiagCapture diag;
        QCOMPARE(errorDescription(row.error), row.shown);
        // Every text contains the empty one, so for the "no message" row the check would prove
        // nothing.
        if (!row.error.message.isEmpty())
            QVERIFY2(diag.text().contains(row.error.message), qPrintable(diag.text()));
    }
};

QTEST_GUILESS_MAIN(ErrorTextTest)
#include "ErrorTextTest.moc"
