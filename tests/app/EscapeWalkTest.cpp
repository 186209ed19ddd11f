// The program's dialogs and sheets, each opened as its screen opens it and left by Escape, as a
// merchant at a keyboard leaves it; the few that must be answered stay. Pages pushed on the
// navigator go back on Escape by the navigator's own rule, and a page shown in a sheet by the
// overlay's (both held by the toolkit's tests).
#include "app/account/DelegateLoginDialog.h"
#include "app/account/FeedbackSheet.h"
#include "app/signin/LoginErrorDialog.h"
#include "common/Identity.h"
#include "common/views/DeleteCountdownDialog.h"
#include "common/views/PasswordConfirmDialog.h"
#include "customers/CustomerDeleteConfirmDialog.h"
#include "customers/CustomerPortalLinkDialog.h"
#include "debtbooks/DailyDebtPaymentsSheet.h"
#include "debtbooks/DebtPaymentSavedDialog.h"
#include "debtbooks/DuePagesSheet.h"
#include "debtbooks/PreviousPaymentCard.h"
#include "home/lists/NoPhoneDialog.h"
#include "installments/InstallmentDeleteConfirmDialog.h"
#include "installments/SearchPeriodSheet.h"
#include "installments/account/PaymentNoteDialog.h"
#include "installments/contracts/ContractRefusalDialog.h"
#include "installments/receive/PaymentRefusalDialog.h"
#include "installments/receive/PaymentSaveErrorDialog.h"
#include "portal/LinkRequestDialog.h"
#include "receipts/settings/PrinterChoiceDialog.h"
#include "settings/print/PrintSettingsSheet.h"
#include "support/MerchantStore.h"
#include "support/TestWindow.h"
#include "ui/OverlayLayer.h"
#include "ui/Overlays.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QTest>

using namespace velto;

namespace {

using Opener = QCoro::Task<> (*)(QWidget* anchor, AppContext& context);

// Each opener suspends until its dialog or sheet has closed and drops the answer, so the finished
// task tells the test that the caller was released too.
QCoro::Task<> deleteCountdown(QWidget* anchor, AppContext&)
{
    co_await DeleteCountdownDialog::ask(anchor, QStringLiteral("هل تريد حذف هذا العنصر؟"));
}
QCoro::Task<> customerDeletion(QWidget* anchor, AppContext&)
{
    co_await customers::CustomerDeleteConfirmDialog::ask(anchor);
}
QCoro::Task<> portalLinkCode(QWidget* anchor, AppContext&)
{
    co_await customers::CustomerPortalLinkDialog::ask(anchor);
}
QCoro::Task<> loginError(QWidget* anchor, AppContext&)
{
    co_await app::LoginErrorDialog::open(anchor, QStringLiteral("كلمة المرور غير صحيحة"));
}
QCoro::Task<> passwordConfirm(QWidget* anchor, AppContext& context)
{
    PasswordConfirmDialog::Options options;
    options.prompt = QStringLiteral("أدخل كلمة المرور للمتابعة");
    // The callback does nothing, since this walk enters no password and looks only at how the
    // dialog is left.
    co_await PasswordConfirmDialog::open(
        anchor, context, [] {}, options);
}
QCoro::Task<> delegateLogin(QWidget* anchor, AppContext& context)
{
    co_await app::DelegateLoginDialog::open(anchor, context);
}
QCoro::Task<> feedback(QWidget* anchor, AppContext& context)
{
    co_await app::FeedbackSheet::open(anchor, context);
}
QCoro::Task<> contractRefusal(QWidget* anchor, AppContext&)
{
    co_await installments::showContractRefusal(anchor, QStringLiteral("لا يمكن إنشاء العقد"));
}
QCoro::Task<> paymentRefusal(QWidget* anchor, AppContext&)
{
    co_await installments::PaymentRefusalDialog::show(anchor, QStringLiteral("المبلغ أكبر من المتبقي"));
}
QCoro::Task<> paymentSaveError(QWidget* anchor, AppContext&)
{
    co_await installments::PaymentSaveErrorDialog::show(anchor);
}
QCoro::Task<> debtPaymentSaved(QWidget* anchor, AppContext&)
{
    co_await debtbooks::DebtPaymentSavedDialog::show(anchor);
}
QCoro::Task<> noPhone(QWidget* anchor, AppContext&)
{
    co_await home::NoPhoneDialog::show(anchor);
}
QCoro::Task<> paymentNote(QWidget* anchor, AppContext&)
{
    co_await installments::PaymentNoteDialog::showNote(anchor, QStringLiteral("دفعة نقدية"));
}
QCoro::Task<> debtPaymentNote(QWidget* anchor, AppContext&)
{
    co_await debtbooks::showPaymentNoteDialog(anchor, QStringLiteral("دفعة نقدية"));
}
QCoro::Task<> searchPeriod(QWidget* anchor, AppContext& context)
{
    // Today comes from the context's clock, not the system's, so the period agrees with what the
    // rest of the application takes as today. With 31 March as today the first date is 1 March.
    const QDate today = context.clock.today();
    co_await installments::SearchPeriodSheet::ask(anchor, today.addDays(-30), today, today);
}
QCoro::Task<> contractDeletion(QWidget* anchor, AppContext&)
{
    // The row holds just an id and a customer name; nothing is read from the store to build it.
    RowMap row;
    row.insert(QStringLiteral("id"), QStringLiteral("contract"));
    row.insert(QStringLiteral("cust_name"), QStringLiteral("أحمد علي"));
    co_await installments::InstallmentDeleteConfirmDialog::ask(anchor, row);
}
QCoro::Task<> printerChoice(QWidget* anchor, AppContext&)
{
    QList<receipts::PrinterChoiceDialog::Entry> printers;
    // One entry is enough to have a list to choose from.
    printers.append({QStringLiteral("print"), QStringLiteral("P-58")});
    co_await receipts::PrinterChoiceDialog::choose(anchor, QStringLiteral("اختر الطابعة"), printers);
}
QCoro::Task<> printSettings(QWidget* anchor, AppContext& context)
{
    co_await settings::openPrintSettings(anchor, context, ui::Theme::blue);
}
QCoro::Task<> daysDebtPayments(QWidget* anchor, AppContext& context)
{
    // The dereference needs a user id in the preferences behind the context, so this opener can't
    // run on a store where nobody is signed in. The overdue sheet below takes the optional as it
    // is.
    co_await debtbooks::showDailyDebtPaymentsSheet(anchor, context, *storedUserId(context.prefs));
}
QCoro::Task<> overduePages(QWidget* anchor, AppContext& context)
{
    co_await debtbooks::showDuePagesSheet(anchor, context, debtbooks::DuePagesKind::Overdue,
                                          storedUserId(context.prefs));
}
QCoro::Task<> pagesDueToday(QWidget* anchor, AppContext& context)
{
    // Passes no user id at all, unlike the overdue sheet, so the sheet is also opened without one.
    co_await debtbooks::showDuePagesSheet(anchor, context, debtbooks::DuePagesKind::DueToday, std::nullopt);
}
// A request to link a merchant must be answered: approved or refused.
QCoro::Task<> linkRequest(QWidget* anchor, AppContext& context)
{
    co_await portal::LinkRequestDialog::ask(anchor, context.backend, QStringLiteral("link"),
                                            QStringLiteral("متجر المستقبل"));
}

} // namespace

// Lets a function pointer travel through the test's data table as a `QVariant`. The macro has to
// stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(Opener)

class EscapeWalkTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first row, so every window and dialog is built with the theme already
    // applied.
    void initTestCase() { ui::Theme::apply(*qApp); }

    void eachDialogAndSheetIsLeftByEscape_data()
    {
        // The column names and types have to match the `QFETCH` lines of the test function, which
        // looks them up by name while running.
        QTest::addColumn<Opener>("open");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("delete countdown") << &deleteCountdown << true;
        QTest::newRow("customer deletion") << &customerDeletion << true;
        QTest::newRow("portal link code") << &portalLinkCode << true;
        QTest::newRow("login error") << &loginError << true;
        QTest::newRow("password confirmation") << &passwordConfirm << true;
        QTest::newRow("delegate sign-in") << &delegateLogin << true;
        QTest::newRow("feedback") << &feedback << true;
        QTest::newRow("contract refusal") << &contractRefusal << true;
        QTest::newRow("payment refusal") << &paymentRefusal << true;
        QTest::newRow("payment save error") << &paymentSaveError << true;
        QTest::newRow("debt payment saved") << &debtPaymentSaved << true;
        QTest::newRow("no phone") << &noPhone << true;
        QTest::newRow("payment note") << &paymentNote << true;
        QTest::newRow("debt payment note") << &debtPaymentNote << true;
        QTest::newRow("search period") << &searchPeriod << true;
        QTest::newRow("contract deletion") << &contractDeletion << true;
        QTest::newRow("printer choice") << &printerChoice << true;
        QTest::newRow("print settings") << &printSettings << true;
        QTest::newRow("day's debt payments") << &daysDebtPayments << true;
        QTest::newRow("overdue pages") << &overduePages << true;
        QTest::newRow("pages due today") << &pagesDueToday << true;
        // The one row that expects Escape to be ignored. A new dialog needs an opener above and a
        // row here, with false only if it must be answered.
        QTest::newRow("link request stays") << &linkRequest << false;
    }

    // Runs once for each row: opens the overlay, waits for it to settle, presses Escape, checks
    // what is left on the host and then lets the opener finish.
    void eachDialogAndSheetIsLeftByEscape()
    {
        QFETCH(Opener, open);
        QFETCH(bool, leaves);
        // Declared before the window and the task, so it is destroyed after both, even when a
        // failed check returns early; the widgets and the suspended opener still refer to its
        // context.
        test::MerchantStore m;
        test::TestWindow w{test::TestWindowOptions{.homePage = true}};
        // The task starts at once and runs to its first suspension. It has to be kept in a
        // variable, as the dialog is open while it is pending.
        QCoro::Task<> opened = open(w.home, m.fx.context);
        // An opener may load data before it shows anything, so the layer may not exist yet; the
        // first half guards the second against null. Waiting for 1.0 keeps the key from arriving
        // halfway through the opening.
        QTRY_VERIFY(w.host->topLayer() && w.host->topLayer()->progress() == 1.0);
        ui::OverlayLayer* layer = w.host->topLayer();
        QWidget* focus = QApplication::focusWidget();
        // The key goes where a keyboard would send it: to the focused widget if that lies inside
        // the layer, such as a text field, otherwise to the layer's content. Focus can be null or
        // still on the page behind, and a key sent there would not test the overlay.
        QTest::keyClick(focus && layer->isAncestorOf(focus) ? focus : layer->content(), Qt::Key_Escape);
        if (leaves) {
            // Polled, since the layer may leave the host only after its closing has played out.
            QTRY_COMPARE(w.host->modalCount(), 0);
        } else {
            // Checking at once would pass even if a close had just begun, so the loop runs for 300
            // ms before the count is read.
            QTest::qWait(300);
            QCOMPARE(w.host->modalCount(), 1);
            // Escape did not end this dialog, so it is closed from code; otherwise the opener
            // would stay suspended and the wait below would not end.
            QVERIFY(w.host->closeTop());
        }
        // Has to follow the closing, since the opener resumes only then. The task is moved because
        // it can't be copied.
        test::run(std::move(opened));
        // The one Escape must not also have reached the navigator and changed the page behind the
        // overlay.
        QCOMPARE(w.navigator->top(), w.home);
    }
};

QTEST_MAIN(EscapeWalkTest)
#include "EscapeWalkTest.moc"
