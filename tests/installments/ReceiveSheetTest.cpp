// The receive sheet and its dialogs, on a display: the date pickers open where the merchant expects
// whatever the fields hold, in the window's or the customer page's form; unticking the note drops the
// typed note; the amount is the field map's; the handle closes the sheet on a flick only; the payment
// dialogs ignore a tap outside, the saved one stays open for WhatsApp and closes before the receipt.
#include "common/views/DropdownField.h"
#include "installments/receive/PaymentRefusalDialog.h"
#include "installments/receive/PaymentSaveErrorDialog.h"
#include "installments/receive/PaymentSavedDialog.h"
#include "installments/receive/ReceiveAmountCard.h"
#include "installments/receive/ReceiveDateField.h"
#include "installments/receive/ReceiveInstallmentFlow.h"
#include "installments/receive/ReceiveInstallmentSheet.h"
#include "installments/receive/SheetDragHandle.h"
#include "support/FakeContext.h"
#include "support/TestWindow.h"
#include "ui/Animations.h"
#include "ui/DatePicker.h"
#include "ui/OverlayLayer.h"
#include "ui/SnackBar.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>

using namespace velto;
using namespace velto::installments;

namespace {

// Puts the receive sheet and its dialogs on a test window, works them with mouse and keyboard, and
// reads the result from the widgets, the flow's field map and the overlay host's count of open
// layers. Most sheet tests start from Fixture, which prepares a flow with the contract row below,
// overwrites the fields with fixed texts and only then builds the sheet from them. The dialog
// tests open their dialogs directly on a window. Animations run in real time, so a test waits for
// an entrance to end before it clicks and for a layer to go before it looks for the next.
RowMap contractRow()
{
    return RowMap{{"id", QStringLiteral("c1")},
                  {"customer_id", QStringLiteral("k1")},
                  {"item_type", QStringLiteral("ثلاجة")},
                  {"installment_type", QStringLiteral("monthly")},
                  {"due_date", QStringLiteral("2025-07-10")},
                  {"monthly_payment", 50000},
                  {"total_with_interest", 600000},
                  {"remaining_amount", 300000},
                  {"customers", QVariant::fromValue(RowMap{{"cust_name", QStringLiteral("علي حسن")}})}};
}

// Host and paymentDate choose the sheet and the field; opensAt, last and language are what the
// picker must then show.
struct Picking
{
    ReceiveHost host;
    bool paymentDate;
    QDate opensAt;
    QDate last;
    QLocale::Language language;
};

// The sheet over a screen of its own, opened as the screens open it.
struct Fixture
{
    // Declared before the flow, which is built from its context and must be destroyed first;
    // members go in reverse order.
    test::FakeContext fx;
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    ReceiveInstallmentFlow flow;
    ReceiveInstallmentSheet* sheet = nullptr;

    // A settleMs of 0 returns while the sheet is still coming in, for the test that has to catch
    // the card's shake.
    explicit Fixture(ReceiveHost host = ReceiveHost::InstallmentsWindow, int settleMs = 350)
        : flow(fx.context, host)
    {
        QTest::qWait(350); // the first page has opened
        // Runs before the fields are set, so that the fixed texts below replace whatever it put
        // there.
        test::run(flow.prepare(contractRow()));
        ReceiveFields& fields = flow.fields();
        fields.paymentDate = QStringLiteral("2025-07-15");
        fields.dueDate = QStringLiteral("2025-08-14");
        fields.monthlyAmount = QStringLiteral("50,000");
        fields.totalWithInterest = QStringLiteral("600,000");
        fields.remainingAmount = QStringLiteral("300,000");
        // Built after the fields are filled, because the sheet shows their texts from the start.
        sheet = new ReceiveInstallmentSheet(window.home, flow);
        ui::SheetOptions options;
        options.initial = 0.85;
        // The sheet brings its own SheetDragHandle, so the overlay must not add a second one.
        options.handle = false;
        ui::showBottomSheet(window.home, sheet, options);
        QTest::qWait(settleMs);
    }
    // Searches the whole window, as overlays do not lie below the home page. Null means that no
    // such widget exists, which is how the tests see that a dialog is gone.
    template <typename T> T* find() const { return window.top.findChild<T*>(); }
};

} // namespace

Q_DECLARE_METATYPE(Picking)
Q_DECLARE_METATYPE(velto::installments::ReceiveHost)

class ReceiveSheetTest : public QObject
{
    Q_OBJECT

private slots:
    void datePickerOpensWhereExpected_data();
    void datePickerOpensWhereExpected();
    void untickingTheNoteDropsIt();
    void amountIsTheFieldMaps();
    void handleClosesOnAFlickOnly();
    void refusalAndErrorDialogsIgnoreATapOutside();
    void savedDialogStaysForWhatsAppAndClosesToPrint();
    void restsWhereItsHostLetsIt_data();
    void restsWhereItsHostLetsIt();
    void unreadableRulesKeepTheSheetShutAndSaySo();
};

// The sheet opens at 85 % and moves between 50 % and 95 % on every screen; it rests at 95 % only
// over the home tab's lists.
void ReceiveSheetTest::restsWhereItsHostLetsIt_data()
{
    QTest::addColumn<ReceiveHost>("host");
    QTest::addColumn<QList<qreal>>("rests");
    QTest::newRow("installments window") << ReceiveHost::InstallmentsWindow << QList<qreal>{0.5, 0.85};
    QTest::newRow("customer page") << ReceiveHost::CustomerPage << QList<qreal>{0.5, 0.85};
    // The only host with a third rest; the other two can be dragged up to 95 % but do not stay
    // there.
    QTest::newRow("daily lists") << ReceiveHost::DailyLists << QList<qreal>{0.5, 0.85, 0.95};
}

void ReceiveSheetTest::restsWhereItsHostLetsIt()
{
    QFETCH(ReceiveHost, host);
    QFETCH(QList<qreal>, rests);
    // The options come from the host alone, so no window or sheet is needed.
    const ui::SheetOptions options = receiveSheetOptions(host);
    QCOMPARE(options.initial, 0.85);
    QCOMPARE(options.min, 0.5);
    QCOMPARE(options.max, 0.95);
    QCOMPARE(options.snapSizes, rests);
}

// "استلام قسط" with rules that cannot be read: no sheet, and a red notice says why.
void ReceiveSheetTest::unreadableRulesKeepTheSheetShutAndSaySo()
{
    test::FakeContext fx;
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    QTest::qWait(350);
    // The failure is armed before the sheet is asked for and hits the next select on
    // user_settings.
    fx.backend.failNext.insert(QStringLiteral("user_settings:select"),
                               Error::of(QLatin1String("x"), QStringLiteral("down")));
    ReceiveInstallmentFlow flow(fx.context, ReceiveHost::InstallmentsWindow);
    QVERIFY(fx.prefs.setText(QStringLiteral("UserID"), QStringLiteral("u1")).ok());
    test::run(showReceiveInstallmentSheet(window.home, flow, contractRow()));
    QTest::qWait(50);
    QVERIFY(!window.top.findChild<ReceiveInstallmentSheet*>());
    bool told = false;
    // The notice is looked for by its text among all labels of the window, so the test does not
    // depend on the widget that shows it.
    for (const QLabel* label : window.top.findChildren<QLabel*>())
        told = told || label->text() == QStringLiteral("تعذر قراءة إعدادات المستخدم، حاول مرة أخرى.");
    QVERIFY(told);
}

void ReceiveSheetTest::datePickerOpensWhereExpected_data()
{
    QTest::addColumn<Picking>("p");
    const QDate today(2025, 7, 15);
    QTest::newRow("window, payment date")
        << Picking{ReceiveHost::InstallmentsWindow, true, today, QDate(2100, 12, 31), QLocale::English};
    // Thirty days after 15 July is 14 August.
    QTest::newRow("window, due date") << Picking{ReceiveHost::InstallmentsWindow, false, today.addDays(30),
                                                 QDate(2100, 12, 31), QLocale::English};
    QTest::newRow("customer page, payment date")
        << Picking{ReceiveHost::CustomerPage, true, today, QDate(2100, 1, 1), QLocale::Arabic};
    QTest::newRow("customer page, due date")
        << Picking{ReceiveHost::CustomerPage, false, today.addDays(30), QDate(2100, 1, 1), QLocale::Arabic};
}

void ReceiveSheetTest::datePickerOpensWhereExpected()
{
    QFETCH(Picking, p);
    Fixture f(p.host);
    ReceiveDateField* field = p.paymentDate ? f.sheet->paymentDateField() : f.sheet->dueDateField();
    // A reference into the flow's map, not a copy, so the checks below see what the picker writes
    // there.
    QString& mapped = p.paymentDate ? f.flow.fields().paymentDate : f.flow.fields().dueDate;
    // The customer page draws the shared picker field, the window an outlined field with a hint.
    auto* dropdown = field->findChild<views::DropdownField*>();
    auto* edit = field->findChild<QLineEdit*>();
    QCOMPARE(dropdown != nullptr, p.host == ReceiveHost::CustomerPage);
    if (edit) {
        QCOMPARE(edit->placeholderText(), QStringLiteral("YYYY-MM-DD"));
        QVERIFY(edit->isReadOnly());
    }
    // The cast gives both branches one pointer type. Exactly one of the two controls is expected,
    // depending on the host.
    QWidget* target = dropdown ? static_cast<QWidget*>(dropdown) : edit;

    if (dropdown && p.paymentDate)
        test::shoot(&f.window.top, QStringLiteral("receive-sheet-customer-page"));
    // The merchant picked another day before: the picker still opens at its own day.
    field->setText(QStringLiteral("2025-12-01"));
    // The map is set along with the shown text, so a picker that followed either of them would
    // open in December and fail.
    mapped = QStringLiteral("2025-12-01");
    // The first round cancels and the second confirms, which also shows that a cancelled picker
    // opens at the same day again.
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(target, Qt::LeftButton);
        QTRY_VERIFY(f.find<ui::DatePickerDialog>());
        auto* picker = f.find<ui::DatePickerDialog>();
        // The dialog exists before it is on screen, and a click on it would be lost until then.
        QTRY_VERIFY(picker->isVisible());
        QCOMPARE(picker->selectedDate(), p.opensAt);
        QCOMPARE(picker->calendar()->maximumDate(), p.last);
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2000, 1, 1));
        QCOMPARE(picker->calendar()->locale().language(), p.language);
        if (round == 0) {
            // Cancelled: the field is as it was.
            QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
            // The old picker must be gone before the next round, or find would return it again.
            QTRY_VERIFY(!f.find<ui::DatePickerDialog>());
            QCOMPARE(field->text(), QStringLiteral("2025-12-01"));
            QCOMPARE(mapped, QStringLiteral("2025-12-01"));
            continue;
        }
        // A day that no field has held so far, so the final checks can pass only if confirming
        // wrote it to both places.
        picker->calendar()->setSelectedDate(QDate(2025, 9, 3));
        QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!f.find<ui::DatePickerDialog>());
    }
    QCOMPARE(field->text(), QStringLiteral("2025-09-03"));
    QCOMPARE(mapped, QStringLiteral("2025-09-03"));
}

void ReceiveSheetTest::untickingTheNoteDropsIt()
{
    Fixture f;
    QPlainTextEdit* note = f.sheet->noteEdit();
    // Asks about visibility relative to the sheet, so the answer depends on the tick and not on
    // whether the window is shown.
    QVERIFY(!note->isVisibleTo(f.sheet));
    f.sheet->noteCheck()->click();
    QVERIFY(note->isVisibleTo(f.sheet));
    test::typeText(note, QStringLiteral("دفعة مبكرة"));
    // The note reaches the map while it is typed, without a save.
    QCOMPARE(f.flow.fields().note, QStringLiteral("دفعة مبكرة"));
    test::shoot(&f.window.top, QStringLiteral("receive-sheet"));
    f.sheet->noteCheck()->click();
    QVERIFY(!note->isVisibleTo(f.sheet));
    // Hiding the field is not enough: a note left in the map would still be there for the save.
    QCOMPARE(f.flow.fields().note, QString());
    // Ticked again, the field starts empty.
    f.sheet->noteCheck()->click();
    QCOMPARE(note->toPlainText(), QString());
}

void ReceiveSheetTest::amountIsTheFieldMaps()
{
    // No settling time, since the shake starts soon after showing and would be partly over after
    // the usual 350 ms.
    Fixture f(ReceiveHost::InstallmentsWindow, 0);
    QLineEdit* amount = f.sheet->amountCard()->edit();
    QCOMPARE(amount->text(), QStringLiteral("50,000"));
    // Any text goes in; the save reads it as a number.
    amount->selectAll();
    test::typeText(amount, QStringLiteral("-12ab"));
    QCOMPARE(f.flow.fields().monthlyAmount, QStringLiteral("-12ab"));
    // The card shakes soon after it is shown, at most 5 degrees, and comes to rest.
    QWidget* slot = f.sheet->amountCard()->parentWidget();
    // Forty looks, 20 ms apart, follow the shake for at least 800 ms and keep the largest angle in
    // either direction.
    qreal widest = 0;
    for (int i = 0; i < 40; ++i) {
        // Fetched again at each look, because the effect may be set or removed while the animation
        // runs.
        if (auto* effect = qobject_cast<ui::TransformEffect*>(slot->graphicsEffect()))
            widest = std::max(widest, std::abs(effect->rotation()));
        QTest::qWait(20);
    }
    // Rotation is in radians: pi / 36 is 5 degrees, about 0.087. The lower bound of 0.03, under 2
    // degrees, proves that the card moved at all, and 1e-6 allows for rounding.
    QVERIFY2(widest > 0.03 && widest <= M_PI / 36 + 1e-6, qPrintable(QString::number(widest)));
    // At rest the effect is either gone or back at zero.
    auto* effect = qobject_cast<ui::TransformEffect*>(slot->graphicsEffect());
    QVERIFY(!effect || qFuzzyIsNull(effect->rotation()));
    // The two sums are shown as the field map has them.
    QStringList values;
    for (QLabel* label : f.sheet->findChildren<QLabel*>(QStringLiteral("statValue")))
        values.append(label->text());
    // The order matters too: the total comes first, then what remains.
    QCOMPARE(values, (QStringList{QStringLiteral("600,000"), QStringLiteral("300,000")}));
}

void ReceiveSheetTest::handleClosesOnAFlickOnly()
{
    Fixture f;
    auto* handle = f.sheet->findChild<SheetDragHandle*>();
    QVERIFY(handle);
    const QPoint start = handle->rect().center();
    // A slow drag, 5 pixels at a time: the sheet stays where it was.
    const QRect before = f.window.host->topLayer()->geometry();
    // Six moves add up to 30 pixels, well past the 10 that close the sheet in one step. A handle
    // that measured from the press point would fail here.
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    for (int i = 1; i <= 6; ++i)
        QTest::mouseMove(handle, start + QPoint(0, 5 * i));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(0, 30));
    // Gives a closing that started wrongly time to show before the count is read.
    QTest::qWait(50);
    QCOMPARE(f.window.host->modalCount(), 1);
    QCOMPARE(f.window.host->topLayer()->geometry(), before);
    // One step of more than 10 pixels downwards closes it.
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    // No release follows, because the move itself closes the sheet and the handle may go with it.
    QTest::mouseMove(handle, start + QPoint(0, 14));
    QTRY_COMPARE(f.window.host->modalCount(), 0);
}

void ReceiveSheetTest::refusalAndErrorDialogsIgnoreATapOutside()
{
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    const QString reason = QStringLiteral("لا يمكن استلام مبلغ اكبر من المبلغ المتبقي!");
    // Both dialogs go through the same steps in one window, first the refusal, then the save
    // error.
    for (int which = 0; which < 2; ++which) {
        if (which == 0)
            PaymentRefusalDialog::show(window.home, reason);
        else
            PaymentSaveErrorDialog::show(window.home);
        QTRY_COMPARE(window.host->modalCount(), 1);
        QTest::qWait(750); // the entrance is over
        // The click goes to the native window, not to a widget, so Qt delivers it to whatever lies
        // at that corner, as it would a real tap outside the dialog.
        QTest::mouseClick(window.top.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
        // Without this pause the count could be read before a closing dialog had left, and the
        // check would prove nothing.
        QTest::qWait(100);
        QCOMPARE(window.host->modalCount(), 1);
        QPushButton* close = nullptr;
        // Tells the dialogs apart by which one exists, which works only because the first is gone
        // by the second round.
        if (auto* refusal = window.top.findChild<PaymentRefusalDialog*>()) {
            // The label ends in a space, and the comparison includes it.
            QCOMPARE(refusal->closeButton()->text(), QStringLiteral("اغلاق النافذة "));
            QVERIFY(refusal->findChild<QLabel*>(QStringLiteral("dialogText"))->text() == reason);
            close = refusal->closeButton();
        } else {
            auto* error = window.top.findChild<PaymentSaveErrorDialog*>();
            QVERIFY(error);
            QCOMPARE(error->findChild<QLabel*>(QStringLiteral("dialogText"))->text(),
                     QStringLiteral(
                         "لا يمكن استلام قسط آخر لهذا الشخص مباشرة.\nيرجى الانتظار 5 ثوانٍ على الأقل قبل "
                         "المحاولة مرة أخرى."));
            close = error->closeButton();
        }
        test::shoot(&window.top,
                    which == 0 ? QStringLiteral("payment-refusal") : QStringLiteral("payment-save-error"));
        QTest::mouseClick(close, Qt::LeftButton);
        // Waits for the layer to go, so that the next round counts and finds only its own dialog.
        QTRY_COMPARE(window.host->modalCount(), 0);
    }
}

void ReceiveSheetTest::savedDialogStaysForWhatsAppAndClosesToPrint()
{
    test::FakeContext fx;
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    // The flow is never prepared with a contract here; the dialog gets the payment's details from
    // the receipt.
    ReceiveInstallmentFlow flow(fx.context, ReceiveHost::InstallmentsWindow);
    PaymentReceipt receipt;
    receipt.customerId = QStringLiteral("k1");
    receipt.customerName = QStringLiteral("علي حسن");
    receipt.amountPaid = QStringLiteral("50000.0");
    // What is left of 300,000 after paying 50,000, written as a plain decimal without commas like
    // the amount above.
    receipt.remainingAfter = QStringLiteral("250000.0");
    PaymentSavedDialog::show(window.home, flow, receipt);
    QTRY_COMPARE(window.host->modalCount(), 1);
    QTest::qWait(750);
    auto* dialog = window.top.findChild<PaymentSavedDialog*>();
    QVERIFY(dialog);
    test::shoot(&window.top, QStringLiteral("payment-saved"));
    QTest::mouseClick(window.top.windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::qWait(100);
    QCOMPARE(window.host->modalCount(), 1);

    // WhatsApp leaves the dialog open, whatever its hand-off answered.
    QTest::mouseClick(dialog->whatsAppButton(), Qt::LeftButton);
    QTest::qWait(200);
    QCOMPARE(window.host->modalCount(), 1);

    // Printing closes the dialog first; without a printer the merchant is told so.
    test::DiagCapture diag;
    QTest::mouseClick(dialog->printButton(), Qt::LeftButton);
    // Checked without waiting, so the line must be logged during the click itself. The capture
    // therefore has to exist before the button is pressed.
    QVERIFY(diag.lines.contains(QStringLiteral("📱 بدأ طباعة بشكل عام ")));
    // The dialog has to be gone before the notice is looked at, or it would cover the notice's
    // action.
    QTRY_COMPARE(window.host->modalCount(), 0);
    QTRY_VERIFY(window.host->currentSnackBar());
    QCOMPARE(window.host->currentSnackBar()->text(),
             QStringLiteral("⚠️ لا توجد طابعة صالحة للطباعة على Windows"));
    // The notice lasts four seconds, and the press on its action below has to fall within them.
    QCOMPARE(window.host->currentSnackBar()->options().durationSeconds, 4.0);

    // Its action opens the printer settings.
    auto* action = window.host->currentSnackBar()->findChild<QPushButton*>(QStringLiteral("snackAction"));
    QVERIFY(action);
    // The action button exists before the notice has come in, so the click waits until it can be
    // hit.
    QTRY_VERIFY(action->isVisible());
    QTest::mouseClick(action, Qt::LeftButton);
    QTRY_COMPARE(window.navigator->top()->objectName(), QStringLiteral("PrinterSettingsScreen"));
}

// Starts a full QApplication, which widgets need; a guiless main would not do here.
QTEST_MAIN(ReceiveSheetTest)
#include "ReceiveSheetTest.moc"
