// Both customer screens in the main window's arrangement: typing, the name message, the numeric
// fields, the contacts button's messages, a save that closes the page, the edit screen's load and
// its refusal to save a record it could not load.
#include "customers/AccountTypeChoice.h"
#include "customers/AccountTypeSelector.h"
#include "customers/CustomerAttachmentsSheet.h"
#include "customers/CustomerEditScreen.h"
#include "customers/CustomerEditState.h"
#include "customers/CustomerFormBody.h"
#include "customers/CustomerFormScreen.h"
#include "customers/CustomerFormState.h"
#include "customers/CustomerRecord.h"
#include "support/FakeContext.h"
#include "support/TestWindow.h"
#include "ui/BusyButton.h"
#include "ui/LabelledField.h"
#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/SnackBar.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace velto;
using namespace velto::customers;
using velto::test::shoot;

using velto::test::typeText;

namespace {

// Returns empty text while no bar is shown, so callers can poll it with QTRY_COMPARE until the
// message appears.
QString snackText(const test::TestWindow& w)
{
    const ui::SnackBar* bar = w.host->currentSnackBar();
    return bar ? bar->text() : QString();
}

// The opening animation takes 800 ms; pictures and clicks wait for it.
void waitForOpening()
{
    // qWait keeps the event loop running, so the animation and any delayed backend answers move on
    // meanwhile; the extra 100 ms is margin.
    QTest::qWait(900);
}

} // namespace

class CustomerFormViewsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ui::Theme::apply(*qApp); }

    void newAccountFormSavesAndCloses()
    {
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
        fx.backend.latencyMs = 20;
        // homePage puts a page under the form, which is what the navigator falls back to when the
        // form closes. The window is declared after fx and so destroyed before it, while the
        // context given to its pages still exists.
        test::TestWindow w{{.homePage = true}};
        auto* screen = new CustomerFormScreen(fx.context);
        w.navigator->push(screen);
        waitForOpening();
        CustomerFormBody* body = screen->body();
        QVERIFY(body->contactsButton());
        QCOMPARE(body->contactsButton()->toolTip(), QStringLiteral("اختر من جهات الاتصال"));
        QCOMPARE(body->attachmentsButton()->text(), QStringLiteral("إضافة مرفقات للعميل"));
        QVERIFY(body->typeSelector()->customerChoice()->isChosen());
        QVERIFY(!body->typeSelector()->supplierChoice()->isChosen());
        shoot(&w.top, QStringLiteral("customer-form"));

        // Saved from the foot of the form: it scrolls up to the name's message and the caret
        // goes there.
        auto* scroll = screen->findChild<QScrollArea*>();
        // At this height the form has to be taller than its viewport, or there would be nothing to
        // scroll. The wait lets the new layout set the scroll bar's maximum before it is read.
        w.top.resize(1600, 600);
        QTest::qWait(100);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QVERIFY(scroll->verticalScrollBar()->value() > 0);
        QTest::mouseClick(body->saveButton(), Qt::LeftButton);
        ui::LabelledField* name = body->field(QStringLiteral("cust_name"));
        QCOMPARE(name->error(), QStringLiteral("الرجاء إدخال الاسم"));
        QVERIFY(fx.backend.queriesOn(QStringLiteral("customers")).isEmpty());
        // The label's rectangle is moved into viewport coordinates. contains() asks for the whole
        // rectangle, so a label cut off by the top edge, with a negative y, fails. Nothing waits
        // after the click, so the scroll and the focus have to be done when it returns.
        const QRect shown = name->errorLabel()->rect().translated(
            name->errorLabel()->mapTo(scroll->viewport(), QPoint(0, 0)));
        QVERIFY2(scroll->viewport()->rect().contains(shown), "the message is in view");
        QVERIFY(name->edit()->hasFocus());
        shoot(&w.top, QStringLiteral("customer-form-name-missing"));
        // A name typed takes the message away.
        typeText(name->edit(), QStringLiteral("س"));
        QCOMPARE(name->error(), QString());
        // Empties the field again; otherwise the name typed further down would be stored with this
        // letter in front of it.
        QTest::keyClick(name->edit(), Qt::Key_Backspace);
        QCOMPARE(name->edit()->text(), QString());
        w.top.resize(1600, 1000);
        QTest::qWait(100);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        shoot(&w.top, QStringLiteral("customer-form-bottom"));

        // No field refuses or reformats what is typed, the numeric ones included.
        QLineEdit* age = body->field(QStringLiteral("cust_age"))->edit();
        age->setFocus();
        QTest::keyClicks(age, QStringLiteral("30.57"));
        QCOMPARE(age->text(), QStringLiteral("30.57"));
        QLineEdit* phone = body->field(QStringLiteral("cust_phone"))->edit();
        phone->setFocus();
        QTest::keyClicks(phone, QStringLiteral("+964 (770) 123-4567"));
        QCOMPARE(phone->text(), QStringLiteral("+964 (770) 123-4567"));
        // The hint asks an on-screen keyboard to open with digits; it does not filter what is
        // typed, as the spaces, brackets and plus sign above show.
        QVERIFY(phone->inputMethodHints() & Qt::ImhPreferNumbers);
        QLineEdit* address = body->field(QStringLiteral("cust_address"))->edit();
        address->setFocus();
        QTest::keyClicks(address, QStringLiteral("-12 a"));
        QCOMPARE(address->text(), QStringLiteral("-12 a"));

        QTest::mouseClick(body->typeSelector()->supplierChoice(), Qt::LeftButton);
        QVERIFY(body->typeSelector()->supplierChoice()->isChosen());
        typeText(name->edit(), QStringLiteral("سارة محمد"));
        QTest::mouseClick(body->saveButton(), Qt::LeftButton);
        // The 20 ms latency keeps the insert pending here, so the busy state can be seen.
        QVERIFY(body->saveButton()->isBusy());
        QTRY_COMPARE(w.navigator->top(), w.home);
        const RowList rows = fx.backend.tables.value(QStringLiteral("customers"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().text(QStringLiteral("cust_name")), QStringLiteral("سارة محمد"));
        QCOMPARE(rows.first().text(QStringLiteral("cust_age")), QStringLiteral("30.57"));
        QCOMPARE(rows.first().text(QStringLiteral("type")), kSupplierAccount);
    }

    void attachmentsButtonTakesEveryListTheSheetReports()
    {
        test::FakeContext fx;
        test::TestWindow w{{.homePage = true}};
        auto* screen = new CustomerFormScreen(fx.context);
        w.navigator->push(screen);
        waitForOpening();
        QTest::mouseClick(screen->body()->attachmentsButton(), Qt::LeftButton);
        QTRY_COMPARE(w.host->modalCount(), 1);
        auto* sheet = w.host->findChild<CustomerAttachmentsSheet*>();
        QVERIFY(sheet);
        emit sheet->attachmentsChanged({QStringLiteral("/pictures/1.jpg")});
        QCOMPARE(screen->body()->attachmentsButton()->text(), QStringLiteral("تمت إضافة المرفقات"));
        // An empty list replaces the earlier one instead of being ignored: the button returns to
        // its first text and the state holds no attachments.
        emit sheet->attachmentsChanged({});
        QCOMPARE(screen->body()->attachmentsButton()->text(), QStringLiteral("إضافة مرفقات للعميل"));
        QVERIFY(screen->state()->fields().attachments().isEmpty());
    }

    void contactsButtonSaysWhatTheDeviceAnswered()
    {
        test::FakeContext fx;
        // The pointer to the fake is set before the screen is built from the context. The test
        // then changes the fake between presses, so one screen goes through the three cases.
        fx.context.contacts = &fx.contacts;
        test::TestWindow w{{.homePage = true}};
        auto* screen = new CustomerFormScreen(fx.context);
        w.navigator->push(screen);
        waitForOpening();

        // As a desktop answers: no address book, and a refusal when asked.
        fx.contacts.status = ContactsPermission::Unavailable;
        fx.contacts.answer = ContactsPermission::Denied;
        QTest::mouseClick(screen->body()->contactsButton(), Qt::LeftButton);
        QTRY_COMPARE(snackText(w), QStringLiteral("يجب منح إذن الوصول إلى جهات الاتصال للاستمرار"));

        // status is what the device reports before it is asked, and answer is the outcome of
        // asking. A permanent refusal brings a longer message with a button to the settings.
        fx.contacts.status = ContactsPermission::Denied;
        fx.contacts.answer = ContactsPermission::PermanentlyDenied;
        QTest::mouseClick(screen->body()->contactsButton(), Qt::LeftButton);
        // The first message has no line break, so waiting for one tells the new bar from the old
        // one, which may still be showing.
        QTRY_VERIFY(snackText(w).contains(QLatin1Char('\n')));
        auto* action = w.host->currentSnackBar()->findChild<QPushButton*>(QStringLiteral("snackAction"));
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("الإعدادات"));
        shoot(&w.top, QStringLiteral("customer-form-contacts-denied"));
        QTest::mouseClick(action, Qt::LeftButton);
        QCOMPARE(fx.contacts.settingsOpened, 1);

        // answer is still PermanentlyDenied, so a filled phone field also shows that a granted
        // status goes straight to the numbers. "+964 770 123 4567" loses its spaces and the 964
        // country code and becomes 7701234567.
        fx.contacts.status = ContactsPermission::Granted;
        fx.contacts.numbers = {QStringLiteral("+964 770 123 4567")};
        QTest::mouseClick(screen->body()->contactsButton(), Qt::LeftButton);
        QTRY_COMPARE(screen->body()->field(QStringLiteral("cust_phone"))->edit()->text(),
                     QStringLiteral("7701234567"));
    }

    void editScreenLoadsAndSavesWithTrue()
    {
        test::FakeContext fx;
        const QString merchant =
            fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
        // The row is put straight into the fake's table. Its null type matters: neither account
        // type may appear chosen after the load, unlike a new form, which starts on customer.
        fx.backend.tables[QStringLiteral("customers")].append(
            RowMap{{"id", QStringLiteral("c1")},
                   {"user_id", merchant},
                   {"cust_name", QStringLiteral("علي حسن")},
                   {"cust_phone", QStringLiteral("07701112233")},
                   {"spon_name", QStringLiteral("حسن علي")},
                   {"type", QVariant()}});
        // The load is held back for 200 ms, so the look after 60 ms below still finds the screen
        // loading.
        fx.backend.latencyMs = 200;
        test::TestWindow w{{.homePage = true}};
        auto* screen = new CustomerEditScreen(fx.context, QStringLiteral("c1"));
        QVariant result;
        bool closed = false;
        // The coroutine takes what it needs as parameters and captures nothing: parameters are
        // kept in its frame, while captures would die with the temporary lambda at the end of the
        // statement. result and closed are references to locals, which have to outlive the page's
        // closing.
        auto waiting = [](ui::Navigator* nav, ui::Page* page, QVariant& into, bool& done) -> QCoro::Task<> {
            into = co_await nav->push(page);
            done = true;
        }(w.navigator, screen, result, closed);
        QTest::qWait(60);
        QVERIFY(screen->state()->loading());
        shoot(&w.top, QStringLiteral("customer-edit-loading"));
        QTRY_VERIFY(!screen->state()->loading());
        waitForOpening();
        CustomerFormBody* body = screen->body();
        QVERIFY(!body->contactsButton());
        QCOMPARE(body->field(QStringLiteral("cust_name"))->edit()->text(), QStringLiteral("علي حسن"));
        QCOMPARE(body->field(QStringLiteral("spon_name"))->edit()->text(), QStringLiteral("حسن علي"));
        QVERIFY(!body->typeSelector()->customerChoice()->isChosen());
        QVERIFY(!body->typeSelector()->supplierChoice()->isChosen());
        QCOMPARE(body->saveButton()->text(), QStringLiteral("تعديل البيانات"));
        shoot(&w.top, QStringLiteral("customer-edit"));

        QLineEdit* name = body->field(QStringLiteral("cust_name"))->edit();
        // Selecting the loaded name makes the typing replace it; otherwise the new text would be
        // added to the old.
        name->selectAll();
        typeText(name, QStringLiteral("علي حسين"));
        QTest::mouseClick(body->saveButton(), Qt::LeftButton);
        // closed is set right after result in the waiting coroutine, so once it is true the page's
        // value can be compared.
        QTRY_VERIFY(closed);
        QCOMPARE(result, QVariant(true));
        QCOMPARE(fx.backend.findRow(QStringLiteral("customers"), QStringLiteral("id"), QStringLiteral("c1"))
                     ->text(QStringLiteral("cust_name")),
                 QStringLiteral("علي حسين"));
    }

    void editScreenOfARecordItCouldNotLoadRefusesToSave()
    {
        test::FakeContext fx;
        // The merchant is signed in and the id "gone" matches no row added here, so the load fails
        // for want of the record and not of the merchant.
        fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
        test::TestWindow w{{.homePage = true}};
        auto* screen = new CustomerEditScreen(fx.context, QStringLiteral("gone"));
        w.navigator->push(screen);
        // loading() turns false on failure too; loadFailed() is what tells the two endings apart.
        QTRY_VERIFY(!screen->state()->loading());
        waitForOpening();
        QVERIFY(screen->state()->loadFailed());
        QCOMPARE(snackText(w), QStringLiteral("تعذر تحميل بيانات العميل"));
        auto* problem = screen->body()->findChild<QLabel*>(QStringLiteral("formProblem"));
        QVERIFY(problem && problem->isVisible());
        // Saving a form that was not filled from its record could write blanks over it, so the
        // button is disabled and no update may appear among the backend's queries.
        QVERIFY(!screen->body()->saveButton()->isEnabled());
        shoot(&w.top, QStringLiteral("customer-edit-load-failed"));
        QVERIFY(fx.backend.queriesOn(QStringLiteral("customers"), QueryKind::Update).isEmpty());
        QTest::mouseClick(screen->findChild<QToolButton*>(QStringLiteral("backButton")), Qt::LeftButton);
        QTRY_COMPARE(w.navigator->top(), w.home);
    }
};

QTEST_MAIN(CustomerFormViewsTest)
#include "CustomerFormViewsTest.moc"
