// Receiving a payment from a row of a daily list, over the embedded store: the next due date the
// sheet proposes with the keep-due rule off and on, the sheet's heights, the due-date calendar of
// the lists, and the list's reload finished before the sheet closes and the saved dialog opens.
#include "common/views/DropdownField.h"
#include "installments/receive/PaymentSavedDialog.h"
#include "installments/receive/ReceiveAmountCard.h"
#include "installments/receive/ReceiveDateField.h"
#include "installments/receive/ReceiveInstallmentFlow.h"
#include "installments/receive/ReceiveInstallmentSheet.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"
#include "support/TestWindow.h"
#include "ui/BusyButton.h"
#include "ui/DatePicker.h"
#include "ui/SheetLayer.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>

using namespace velto;
using namespace velto::installments;

namespace {

// One contract with its keep-due setting. The type and due date go into the installment row, the
// two keep values into the merchant's settings, and the expected date is compared three times: as
// proposed, after a cancelled calendar, and as stored once the payment is saved.
struct ReceiveCase
{
    QString type;
    QString due;
    bool keep = false;
    int keepDays = 0;
    QString expected;
};

// What the list's reload saw.
struct Probe
{
    // Must be set before the flow can reload, since listReload dereferences it without a check.
    test::TestWindow* window = nullptr;
    int reloads = 0;
    bool sheetOpenAtReload = false;
    bool savedDialogAtReload = false;
};

// Returns the first sheet whose overlay is not closed, or null. A closed one can still hang in the
// widget tree, so a search by type alone could report a sheet that the user no longer sees.
ReceiveInstallmentSheet* openSheet(const QWidget& top)
{
    for (ReceiveInstallmentSheet* s : top.findChildren<ReceiveInstallmentSheet*>())
        if (!ui::isInClosedOverlay(s))
            return s;
    return nullptr;
}

// Uses the same filter as openSheet; null means that the dialog is not up, which is what
// listReload records.
PaymentSavedDialog* savedDialog(const QWidget& top)
{
    for (PaymentSavedDialog* d : top.findChildren<PaymentSavedDialog*>())
        if (!ui::isInClosedOverlay(d))
            return d;
    return nullptr;
}

// Plays the list's part in the flow. The coroutine never suspends, so both flags describe the
// window at the very moment the flow asks for the reload. A second call would overwrite them,
// which is why the test also checks the count.
QCoro::Task<> listReload(Probe* probe)
{
    ++probe->reloads;
    probe->sheetOpenAtReload = openSheet(probe->window->top) != nullptr;
    probe->savedDialogAtReload = savedDialog(probe->window->top) != nullptr;
    co_return;
}

} // namespace

// Lets the struct travel through the test's data table as a QVariant. The macro has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(ReceiveCase)

class DailyReceiveTest : public QObject
{
    Q_OBJECT
private slots:
    void receivesFromAListRow_data();
    void receivesFromAListRow();
};

void DailyReceiveTest::receivesFromAListRow_data()
{
    QTest::addColumn<ReceiveCase>("c");
    // The clock stands at 2025-07-15 10:00.
    QTest::newRow("daily, ten days late") << ReceiveCase{"daily", "2025-07-05", false, 0, "2025-07-06"};
    // A monthly step is 30 days and not a calendar month: 2025-07-15 plus 30 days is 2025-08-14,
    // not 08-15. The daily row above counts from its old due date, 07-05 plus one day, and not
    // from the clock's 07-15.
    QTest::newRow("monthly, due today") << ReceiveCase{"monthly", "2025-07-15", false, 0, "2025-08-14"};
    // The kept days replace the weekly step: 07-05 plus 5 days is 07-10, where a week would give
    // 07-12.
    QTest::newRow("keep 5 days") << ReceiveCase{"weekly", "2025-07-05", true, 5, "2025-07-10"};
}

void DailyReceiveTest::receivesFromAListRow()
{
    QFETCH(ReceiveCase, c);
    test::StoreFixture store;
    const test::Account merchant = test::signUpMerchant(store.client(), QStringLiteral("7701234567"));
    test::FakeContext fx{store.client(), store.prefs, store.clock};
    test::must(store.prefs.setText(QStringLiteral("UserID"), merchant.id), "store the merchant");
    // Saved before the flow is built, so the rule is in the store by the time the sheet proposes a
    // date. An update changes the merchant's existing settings row and would not add one.
    test::must(
        test::run(store.client()
                      .from(QStringLiteral("user_settings"))
                      .update(RowMap{{"keep_due_days_enabled", c.keep}, {"keep_due_days_value", c.keepDays}})
                      .eq(QStringLiteral("user_id"), merchant.id)
                      .execute()),
        "the keep-due rule");
    const QString customer =
        store.seed(QStringLiteral("customers"), {{"user_id", merchant.id},
                                                 {"cust_name", QStringLiteral("سارة محمود")},
                                                 {"cust_phone", QStringLiteral("07701112222")}});
    // Nothing is paid yet, as the remaining amount equals the total. One payment of 50000
    // therefore leaves the 250000 checked at the end.
    const QString contract =
        store.seed(QStringLiteral("installments"), {{"user_id", merchant.id},
                                                    {"customer_id", customer},
                                                    {"item_type", QStringLiteral("ثلاجة")},
                                                    {"total_with_interest", 300000},
                                                    {"remaining_amount", 300000},
                                                    {"monthly_payment", 50000},
                                                    {"installment_type", c.type},
                                                    {"start_date", QStringLiteral("2025-01-01")},
                                                    {"due_date", c.due}});
    // The row as a daily list loads it.
    const RowList rows =
        test::must(test::run(store.client()
                                 .from(QStringLiteral("installments"))
                                 .select(QStringLiteral(
                                     "id, customer_id, sponsor_name, group_id, item_type, notes, "
                                     "remaining_amount, monthly_payment, total_with_interest, due_date, "
                                     "installment_type, customers(id, cust_name, cust_phone)"))
                                 .eq(QStringLiteral("id"), contract)
                                 .execute()),
                   "the list's row");

    // Declared before the probe and the flow, so it is destroyed after them: the probe keeps the
    // window's address, and the flow's reload keeps a reference to the probe.
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    Probe probe{&window};
    ReceiveInstallmentFlow flow(fx.context, ReceiveHost::DailyLists);
    flow.setReload([&probe] { return listReload(&probe); });
    showReceiveInstallmentSheet(window.home, flow, rows.first());
    QTRY_VERIFY(openSheet(window.top));
    ReceiveInstallmentSheet* sheet = openSheet(window.top);
    // The flow's value and the sheet's text are compared separately, so a date that was computed
    // but not shown would also fail.
    QCOMPARE(flow.fields().dueDate, c.expected);
    QCOMPARE(sheet->dueDateField()->text(), c.expected);
    QCOMPARE(sheet->paymentDateField()->text(), QStringLiteral("2025-07-15"));

    // The sheet at 85 % of the window, dragged between 50 % and 95 %, resting at 50, 85 or 95.
    auto* layer = qobject_cast<ui::SheetLayer*>(sheet->parentWidget());
    QVERIFY(layer);
    QCOMPARE(layer->options().initial, 0.85);
    QCOMPARE(layer->options().min, 0.5);
    QCOMPARE(layer->options().max, 0.95);
    QCOMPARE(layer->options().snapSizes, (QList<qreal>{0.5, 0.85, 0.95}));
    // Gives the sheet time to come to rest before the picture is taken and the fields are clicked.
    QTest::qWait(600);
    // The tag is a plain char pointer, so the QByteArray makes this a comparison of text and not
    // of addresses. The string has to match the row's name in the data method.
    if (QTest::currentDataTag() == QByteArray("daily, ten days late"))
        test::shoot(&window.top, QStringLiteral("daily-list-receive-sheet"));

    // The fields cannot be typed into; the due date's calendar opens a month ahead, in Arabic,
    // up to 2100-01-01; cancelling keeps the field.
    auto* dropdown = sheet->dueDateField()->findChild<views::DropdownField*>();
    QVERIFY(dropdown);
    QTest::mouseClick(dropdown, Qt::LeftButton);
    ui::DatePickerDialog* picker = nullptr;
    // The assignment is meant: the macro evaluates the condition again until it holds, and the
    // last result stays in picker.
    QTRY_VERIFY((picker = window.top.findChild<ui::DatePickerDialog*>()));
    // The clock's 2025-07-15 plus 30 days, the same in all the cases. In the late daily case the
    // field shows 2025-07-06, so the calendar does not open on the proposed date.
    QCOMPARE(picker->selectedDate(), QDate(2025, 8, 14));
    QCOMPARE(picker->calendar()->maximumDate(), QDate(2100, 1, 1));
    QCOMPARE(picker->calendar()->locale().language(), QLocale::Arabic);
    QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
    // A cancelled dialog may be deleted or may linger in a closed overlay, and either counts as
    // gone. The null check comes first, so the second half gets a dialog whenever it runs.
    QTRY_VERIFY(!window.top.findChild<ui::DatePickerDialog*>() ||
                ui::isInClosedOverlay(window.top.findChild<ui::DatePickerDialog*>()));
    QCOMPARE(sheet->dueDateField()->text(), c.expected);

    QLineEdit* amount = sheet->amountCard()->edit();
    // Emptied first, so that 50000 is the whole amount and is not joined to whatever the sheet had
    // filled in.
    amount->selectAll();
    amount->del();
    test::typeText(amount, QStringLiteral("50000"));
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    // The dialog is the last step of the sequence, so once it is up the probe can be read without
    // a wait of its own.
    QTRY_VERIFY(savedDialog(window.top));
    // The list was fresh while the sheet still stood, before the saved dialog.
    QCOMPARE(probe.reloads, 1);
    QVERIFY(probe.sheetOpenAtReload);
    QVERIFY(!probe.savedDialogAtReload);
    // The sheet may still be closing when the dialog appears, so this is polled while the probe's
    // flags are not.
    QTRY_VERIFY(!openSheet(window.top));
    QVERIFY(!flow.isSavingPayment());
    // Read from the database and not from the flow, to prove that the date proposed on the sheet
    // is the one saved.
    QCOMPARE(test::scalar(store.client().database(),
                          QStringLiteral("SELECT due_date FROM installments WHERE id = ?"), {contract})
                 .toString(),
             c.expected);
    QCOMPARE(test::scalar(store.client().database(),
                          QStringLiteral("SELECT remaining_amount FROM installments WHERE id = ?"),
                          {contract})
                 .toDouble(),
             250000.0);
}

QTEST_MAIN(DailyReceiveTest)
#include "DailyReceiveTest.moc"
