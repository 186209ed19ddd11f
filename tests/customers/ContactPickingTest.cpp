// Filling the customer's phone from the device's contacts: the number's cleaning, the permission's
// answers and their messages, one question at a time, and a cancelled pick.
#include "customers/ContactPicking.h"

#include "customers/CustomerFormState.h"
#include "support/FakeContext.h"

#include <QSignalSpy>
#include <QTest>

using namespace velto;
using namespace velto::customers;

// Registers the enum with Qt's meta-type system, so that addColumn can store it in a data row and
// QFETCH can read it back. It stands outside the namespaces because the macro specialises a
// template of Qt's own global namespace.
Q_DECLARE_METATYPE(velto::ContactsPermission)

namespace {

// One entry per notice in both lists, kept in step: texts[i] and actions[i] come from the same
// signal.
struct Shown
{
    QStringList texts;
    QList<ContactsNoticeAction> actions;
};

// Must be called before the request is run, since only later notices are collected. The list is
// shared between the caller and the connected lambda, so it stays valid whichever of them goes
// first. Passing the object as the connection's context ends the connection together with it.
std::shared_ptr<Shown> noticesOf(ContactPicking* picking)
{
    auto shown = std::make_shared<Shown>();
    QObject::connect(picking, &ContactPicking::notice, picking,
                     [shown](const Notice& n, ContactsNoticeAction action) {
                         // A failed QCOMPARE returns from the lambda, so a notice of another kind
                         // or duration marks the test as failed and is also missing from the
                         // lists.
                         QCOMPARE(n.kind(), Notice::Kind::Plain);
                         QCOMPARE(n.seconds(), 4);
                         shown->texts.append(n.text());
                         shown->actions.append(action);
                     });
    return shown;
}

// One text serves a plain refusal, contacts that answer as unavailable, and a context without a
// contacts source. The tests below compare it letter for letter.
const QString kRefused = QStringLiteral("يجب منح إذن الوصول إلى جهات الاتصال للاستمرار");

} // namespace

// Each test sets up the fake contacts source first, then runs requestContactsPermission to its end
// and reads the fake's counters. Some tests drive ContactPicking alone. Others reach it through
// CustomerFormState, because what matters there is whether the picked number ends up in the form's
// cust_phone field.
class ContactPickingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleansTheNumber_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("cleaned");
        struct Row
        {
            const char* name;
            QString number;
            QString cleaned;
        };
        // Spaces, brackets and hyphens are dropped, and the country code goes only when it leads
        // with + or 00. So "00964 770 123 4567" becomes "7701234567", while "964 770 123 4567"
        // keeps its 964. Replacing +964 anywhere would turn "0770+9641" into "07701", which the
        // fifth row rules out.
        const Row rows[] = {
            {"country code with groups", QStringLiteral("+964 (770) 123-45-67"),
             QStringLiteral("7701234567")},
            {"00964 in front", QStringLiteral("00964 770 123 4567"), QStringLiteral("7701234567")},
            {"national keeps its zero", QStringLiteral("(0770) 123-4567"), QStringLiteral("07701234567")},
            {"964 without + or 00 stays", QStringLiteral("964 770 123 4567"),
             QStringLiteral("9647701234567")},
            {"+964 inside is kept", QStringLiteral("0770+9641"), QStringLiteral("0770+9641")},
            {"other characters stay", QStringLiteral("+1.555/0100"), QStringLiteral("+1.555/0100")},
        };
        for (const Row& r : rows)
            QTest::newRow(r.name) << r.number << r.cleaned;
    }
    void cleansTheNumber()
    {
        QFETCH(QString, number);
        QFETCH(QString, cleaned);
        QCOMPARE(cleanContactPhone(number), cleaned);
    }

    void answersOfThePermission_data()
    {
        // status is what the source reports before anything is asked, and answer is what the
        // question then yields. An empty phone means that the field must keep its old text, and an
        // empty message means that no notice may appear.
        QTest::addColumn<ContactsPermission>("status");
        QTest::addColumn<ContactsPermission>("answer");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("offersSettings");
        const QString two = QStringLiteral("تم رفض إذن الوصول إلى جهات الاتصال بشكل دائم.\n"
                                           "يرجى تفعيله من إعدادات التطبيق.");
        // The answer is Denied on purpose: with the permission already granted it must not be
        // consulted, so the number still arrives and requests stays 0.
        QTest::newRow("granted already: no question")
            << ContactsPermission::Granted << ContactsPermission::Denied << 0 << QStringLiteral("7701234567")
            << QString() << false;
        QTest::newRow("granted when asked") << ContactsPermission::Denied << ContactsPermission::Granted << 1
                                            << QStringLiteral("7701234567") << QString() << false;
        QTest::newRow("refused") << ContactsPermission::Denied << ContactsPermission::Denied << 1 << QString()
                                 << kRefused << false;
        // Only this answer offers the settings, and its text differs from the plain refusal
        // because asking again would not help.
        QTest::newRow("refused for good")
            << ContactsPermission::Denied << ContactsPermission::PermanentlyDenied << 1 << QString() << two
            << true;
        // An unavailable status does not end the matter: the question is still put once, and its
        // answer decides the message.
        QTest::newRow("a desktop: asked once, refused")
            << ContactsPermission::Unavailable << ContactsPermission::Denied << 1 << QString() << kRefused
            << false;
        QTest::newRow("no contacts answered as unavailable")
            << ContactsPermission::Unavailable << ContactsPermission::Unavailable << 1 << QString()
            << kRefused << false;
    }
    void answersOfThePermission()
    {
        QFETCH(ContactsPermission, status);
        QFETCH(ContactsPermission, answer);
        QFETCH(int, requests);
        QFETCH(QString, phone);
        QFETCH(QString, message);
        QFETCH(bool, offersSettings);
        test::FakeContext fx;
        // The context gets a pointer to the fake's own member, so fx is declared before the form
        // and outlives it.
        fx.context.contacts = &fx.contacts;
        fx.contacts.status = status;
        fx.contacts.answer = answer;
        fx.contacts.numbers = {QStringLiteral("+964 770 123 4567")};
        CustomerFormState form(fx.context);
        const auto shown = noticesOf(form.contacts());
        // A recognisable old value tells an untouched field from one that was cleared.
        form.setField(QStringLiteral("cust_phone"), QStringLiteral("old"));

        test::run(form.contacts()->requestContactsPermission());
        QVERIFY(!form.contacts()->requesting());
        QCOMPARE(fx.contacts.requests, requests);
        // The source offers "+964 770 123 4567", so the expected "7701234567" also shows that the
        // number is cleaned on its way into the field.
        QCOMPARE(form.fields().field(QStringLiteral("cust_phone")),
                 phone.isEmpty() ? QStringLiteral("old") : phone);
        QCOMPARE(shown->texts, message.isEmpty() ? QStringList() : QStringList{message});
        // first() is reached only with exactly one notice present, because the comparison of the
        // texts above returns on any other count.
        if (!message.isEmpty())
            QCOMPARE(shown->actions.first(),
                     offersSettings ? ContactsNoticeAction::OpenSettings : ContactsNoticeAction::None);
        // The notice merely offers the action. The settings open on this separate call, so the
        // count is 1 and not 2.
        if (offersSettings) {
            form.contacts()->openAppSettings();
            QCOMPARE(fx.contacts.settingsOpened, 1);
        }
    }

    void aFailedQuestionIsLoggedAndSaid()
    {
        test::FakeContext fx;
        fx.context.contacts = &fx.contacts;
        // The failure comes from reading the status, before any question is put. It gets a message
        // of its own, not the refusal, and the cause goes to the diagnostics.
        fx.contacts.failStatus = true;
        test::DiagCapture diag;
        ContactPicking picking(fx.context);
        const auto shown = noticesOf(&picking);
        test::run(picking.requestContactsPermission());
        QCOMPARE(shown->texts, QStringList{QStringLiteral("حدث خطأ أثناء الوصول إلى جهات الاتصال")});
        QVERIFY(diag.text().contains(QStringLiteral("❌ خطأ أثناء طلب الإذن: ")));
        // The flag has to drop on the failing path too: while it is up, further presses do
        // nothing.
        QVERIFY(!picking.requesting());
    }

    void aMachineWithoutContactsIsARefusal()
    {
        test::FakeContext fx;
        // Without a source there is nobody to ask, and the user gets the same text as after a
        // refusal.
        fx.context.contacts = nullptr;
        ContactPicking picking(fx.context);
        const auto shown = noticesOf(&picking);
        test::run(picking.requestContactsPermission());
        QCOMPARE(shown->texts, QStringList{kRefused});
    }

    void aSecondPressWhileTheQuestionIsOpenDoesNothing()
    {
        test::FakeContext fx;
        fx.context.contacts = &fx.contacts;
        fx.contacts.status = ContactsPermission::Denied;
        fx.contacts.answer = ContactsPermission::Granted;
        // The delay keeps the first question open long enough for the second press to fall inside
        // it.
        fx.contacts.delayMs = 30;
        fx.contacts.numbers = {QStringLiteral("07701234567"), QStringLiteral("07709999999")};
        ContactPicking picking(fx.context);
        QSignalSpy picked(&picking, &ContactPicking::phonePicked);
        // The request starts at the call itself, not when it is run: requesting() is already true
        // on the next line.
        auto first = picking.requestContactsPermission();
        QVERIFY(picking.requesting());
        // The second press is run to its end while the first is still pending, so it must return
        // without waiting for an answer.
        test::run(picking.requestContactsPermission());
        test::run(std::move(first));
        // One status read shows that the second press was turned away before it touched the source
        // at all, not just before the question or the pick.
        QCOMPARE(fx.contacts.statusReads, 1);
        QCOMPARE(fx.contacts.requests, 1);
        QCOMPARE(fx.contacts.picks, 1);
        QCOMPARE(picked.size(), 1);
        // Once it ended, the button asks again.
        test::run(picking.requestContactsPermission());
        QCOMPARE(fx.contacts.picks, 2);
    }

    void aCancelledOrFailedPickLeavesTheField_data()
    {
        QTest::addColumn<bool>("fail");
        // Both rows look the same to the user: the field stays and no notice appears. They differ
        // only in the diagnostics.
        QTest::newRow("cancelled") << false;
        QTest::newRow("picker failed") << true;
    }
    void aCancelledOrFailedPickLeavesTheField()
    {
        QFETCH(bool, fail);
        test::FakeContext fx;
        fx.context.contacts = &fx.contacts;
        fx.contacts.failPick = fail;
        test::DiagCapture diag;
        CustomerFormState form(fx.context);
        const auto shown = noticesOf(form.contacts());
        form.setField(QStringLiteral("cust_phone"), QStringLiteral("0770"));
        test::run(form.contacts()->requestContactsPermission());
        QCOMPARE(form.fields().field(QStringLiteral("cust_phone")), QStringLiteral("0770"));
        QVERIFY(shown->texts.isEmpty());
        // Comparing with fail checks both directions: a failed picker must be logged, and a
        // cancelled pick must not be.
        QCOMPARE(diag.text().contains(QStringLiteral("❌ فشل في اختيار جهة الاتصال: ")), fail);
    }
};

QTEST_GUILESS_MAIN(ContactPickingTest)
#include "ContactPickingTest.moc"
