// The delegate's window and the merchant's delegates' report on screen over the embedded store:
// a payment received through the card, the notice of a switched-off delegate, the report's cards
// in both widths, and its print preview.
#include "app/account/DelegateLoginState.h"
#include "backend/ErrorCodes.h"
#include "common/PreferenceKeys.h"
#include "common/views/SlideActionsFrame.h"
#include "delegates/DelegateDisabledDialog.h"
#include "delegates/DelegateFilterBar.h"
#include "delegates/DelegateInstallmentCard.h"
#include "delegates/DelegateInstallmentsScreen.h"
#include "delegates/DelegateInstallmentsState.h"
#include "delegates/DelegatePaymentCard.h"
#include "delegates/DelegatePaymentsPdfPreview.h"
#include "delegates/DelegatePaymentsReportScreen.h"
#include "delegates/DelegatePaymentsReportState.h"
#include "delegates/DelegatePaymentsSummaryCard.h"
#include "installments/SearchPeriodSheet.h"
#include "installments/account/InstallmentDetailsReadOnlyScreen.h"
#include "installments/receive/PaymentSavedDialog.h"
#include "installments/receive/ReceiveAmountCard.h"
#include "installments/receive/ReceiveInstallmentSheet.h"
#include "support/MerchantStore.h"
#include "support/TestWindow.h"
#include "ui/Animations.h"
#include "ui/BusyButton.h"
#include "ui/DropDown.h"
#include "ui/Theme.h"
#include "ui/VirtualColumn.h"

#include <QAbstractItemView>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace velto;
using namespace velto::delegates;

namespace {

// Finds the first T anywhere below top that is visible and outside a closed overlay, so a sheet or
// dialog already dismissed does not count. Returns null when there is none yet, which lets callers
// poll it inside QTRY_VERIFY until the widget appears.
template <typename T> T* shown(QWidget& top)
{
    for (T* w : top.findChildren<T*>())
        if (!ui::isInClosedOverlay(w) && w->isVisible())
            return w;
    return nullptr;
}

using Side = views::SlideActionsFrame::Side;

// Drags a card's frame sideways by half its width, as a finger does, towards the reading start.
void slideOpen(views::SlideActionsFrame* frame)
{
    // In a right-to-left layout the reading start is the right edge, so the drag goes towards
    // larger x. A 400 pixel wide frame is dragged from x = 200 to x = 400 there, and from 200 to 0
    // in a left-to-right layout.
    const int towards = frame->layoutDirection() == Qt::RightToLeft ? 1 : -1;
    const QPoint from(frame->width() / 2, frame->height() / 2);
    const QPoint to = from + QPoint(towards * frame->width() / 2, 0);
    QTest::mousePress(frame, Qt::LeftButton, {}, from);
    // Five moves between press and release, each a tenth of the frame's width, so the frame sees a
    // gradual drag and not one jump. With the 400 pixel frame, right to left, they land at 240,
    // 280, 320, 360 and 400.
    for (int step = 1; step <= 5; ++step) {
        const QPointF at = from + (to - from) * step / 5;
        // A move event has no button of its own, hence NoButton; the held left button goes in the
        // buttons argument, which is what tells a drag from a hover.
        QMouseEvent move(QEvent::MouseMove, at, frame->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        // sendEvent delivers at once, so all five moves have been handled before the release
        // below.
        QCoreApplication::sendEvent(frame, &move);
    }
    QTest::mouseRelease(frame, Qt::LeftButton, {}, to);
}

// The common start of the tests: one merchant with two customers, a contract for each, and the
// delegate "ahmad", with the preferences set to delegate mode. The order of the members matters,
// since they are initialised as declared: the contract needs the customer's id, and all three ids
// need the store in shop.
struct Shop
{
    test::MerchantStore shop;
    QString customer = test::addCustomer(shop.store.client(), shop.merchant.id, QStringLiteral("سارة محمود"));
    QString contract = test::addContract(shop.store.client(), shop.merchant.id, customer, 150000);
    QString delegate =
        test::addDelegate(shop.store.client(), shop.merchant.id, QStringLiteral("ahmad"), true);
    // Declared last, so it is destroyed first, while the store and context that its screens were
    // given still exist.
    test::TestWindow window;

    // Runs before a test creates its screen, so a DelegateInstallmentsScreen finds the delegate's
    // id and the delegate flag already stored.
    Shop()
    {
        test::must(shop.store.prefs.setText(prefkey::DelegateID, delegate), "store the delegate");
        test::must(shop.store.prefs.setBool(prefkey::isDelegate, true), "delegate mode");
        // A name long enough that the card has to shorten it. This contract is added second but
        // the tests find it at row 0 of the list, with سارة محمود at row 1.
        const QString other = test::addCustomer(shop.store.client(), shop.merchant.id,
                                                QStringLiteral("عبد الرحمن إسماعيل عبد الكريم الجبوري"));
        test::addContract(shop.store.client(), shop.merchant.id, other, 2'400'000);
    }
};

} // namespace

// Tests the screens as a user works them, with clicks and drags, then checks the widgets and,
// where it matters, the database rows. Every test builds its own Shop, so payments, sessions and a
// switched-off delegate do not carry over to the next one; only the theme is shared.
class DelegateScreensTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the first test, so sizes and fonts are measured under the
    // application's theme.
    void initTestCase() { ui::Theme::apply(*qApp); }

    // Follows one contract from tap to payment: open the card, slide it, look at the details, come
    // back, slide again, receive an amount, then read from the database which delegate the payment
    // was booked to.
    void delegateReceivesAPaymentThroughItsCard()
    {
        Shop s;
        auto* screen = new DelegateInstallmentsScreen(s.shop.fx.context);
        s.window.navigator->push(screen);
        // Must directly follow the push: no event loop has been run in between by the test, so the
        // loading view is still the body. The wait for two rows comes after it.
        QCOMPARE(screen->currentBody(), screen->loadingView());
        QTRY_COMPARE(screen->list()->rowCount(), 2);
        QTest::qWait(900); // the entrance has ended
        DelegateInstallmentCard* card = screen->cardAt(1);
        QVERIFY(card);
        QCOMPARE(card->nameText(), QStringLiteral("سارة محمود"));
        // The card holds no buttons: its actions wait under it.
        QVERIFY(card->findChildren<QPushButton*>().isEmpty());
        QCOMPARE(card->arrowTurn(), 0.0);
        // Taps near the card's top edge, at y = 8. The card is then asked for again by its row, so
        // the checks do not lean on the earlier pointer.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 8));
        QTRY_VERIFY(screen->cardAt(1) && screen->cardAt(1)->isExpanded());
        // Opened, its arrow turns to point up rather than jumping there.
        QVERIFY(screen->cardAt(1)->arrowTurn() < 1.0);
        QTRY_COMPARE(screen->cardAt(1)->arrowTurn(), 1.0);
        QCOMPARE(screen->cardAt(0)->nameText().right(3), QStringLiteral("..."));
        test::shoot(&s.window.top, QStringLiteral("delegate-window"));

        // Slid aside, the card shows its two actions over 60 % of its width.
        views::SlideActionsFrame* frame = screen->frameAt(1);
        QVERIFY(frame);
        slideOpen(frame);
        QCOMPARE(frame->reveal(), Side::End);
        QPushButton* receive = frame->actionButton(Side::End, 0);
        QPushButton* details = frame->actionButton(Side::End, 1);
        QVERIFY(receive && details);
        QCOMPARE(receive->text(), QStringLiteral("استلام قسط"));
        QCOMPARE(details->text(), QStringLiteral("تفاصيل"));
        QTRY_VERIFY(receive->isVisible());
        // The product is cut down to whole pixels, not rounded: a frame 401 pixels wide gives
        // 240.6, so the strip must be 240 wide.
        QCOMPARE(receive->parentWidget()->width(), int(frame->width() * 0.6));
        QVERIFY(screen->cardAt(1)->isExpanded()); // sliding is no tap
        QTest::qWait(300);
        test::shoot(&s.window.top, QStringLiteral("delegate-window-actions"));

        // "تفاصيل" opens the contract read-only over the window.
        details->click();
        installments::InstallmentDetailsReadOnlyScreen* detailsPage = nullptr;
        // The assignment sits inside the macro because QTRY_VERIFY evaluates its expression again
        // on each try; the pointer stays null until the page exists. The extra parentheses mark
        // the assignment as intended.
        QTRY_VERIFY(
            (detailsPage = s.window.top.findChild<installments::InstallmentDetailsReadOnlyScreen*>()));
        // Using an action folds the card back, which is why the frame has to be slid open again
        // before the second action below.
        QCOMPARE(frame->reveal(), Side::None);
        s.window.navigator->pop();
        // findChild searches the object tree and ignores visibility, so this waits until the
        // popped page has really left the window's tree.
        QTRY_VERIFY(!s.window.top.findChild<installments::InstallmentDetailsReadOnlyScreen*>());

        slideOpen(frame);
        frame->actionButton(Side::End, 0)->click();
        installments::ReceiveInstallmentSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = shown<installments::ReceiveInstallmentSheet>(s.window.top)));
        QTest::qWait(500);
        test::shoot(&s.window.top, QStringLiteral("delegate-receive-sheet"));
        // Setting the text from code emits textChanged but not textEdited, so the sheet has to
        // take the amount without a keystroke.
        sheet->amountCard()->findChild<QLineEdit*>()->setText(QStringLiteral("15000"));
        sheet->confirmButton()->click();
        installments::PaymentSavedDialog* saved = nullptr;
        QTRY_VERIFY((saved = shown<installments::PaymentSavedDialog>(s.window.top)));
        // Reads the stored row itself and not what the screen says. The contract is new in this
        // Shop, so the payment just confirmed is the one found for it.
        QCOMPARE(test::scalar(s.shop.store.client().database(),
                              QStringLiteral("SELECT delegate_id FROM payments WHERE installment_id = ?"),
                              {s.contract})
                     .toString(),
                 s.delegate);
        saved->closeButton()->click();
        // Closing the dialog must bring the screen back to its list. The cast is there because
        // QCOMPARE wants both sides to have the same type.
        QTRY_COMPARE(screen->currentBody(), static_cast<QWidget*>(screen->list()));
    }

    // The delegate's period sheet marks both days as editable and lets its confirm button fade in.
    void delegatesPeriodSheetMarksItsDaysAndFadesInItsConfirm()
    {
        Shop s;
        auto* screen = new DelegateInstallmentsScreen(s.shop.fx.context);
        s.window.navigator->push(screen);
        QTRY_COMPARE(screen->list()->rowCount(), 2);
        QTest::qWait(900);
        screen->filterBar()->rangeButton()->click();
        // Started just after the click, so it measures slightly less than the time since the sheet
        // was asked for. The check further down uses it to tell whether the fade can still be
        // running.
        QElapsedTimer opened;
        opened.start();
        installments::SearchPeriodSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = shown<installments::SearchPeriodSheet>(s.window.top)));
        QTest::qWait(500);
        // Still fading half a second in; whole once its 1.2 seconds are over.
        const auto* fade = qobject_cast<const ui::TransformEffect*>(sheet->confirmButton()->graphicsEffect());
        // The half-way opacity is checked only while there is time to spare before 1.2 seconds; on
        // a slow machine that has passed 1100 ms the check is skipped. The line after it holds in
        // both cases, as the effect is taken off the button when the fade ends.
        if (opened.elapsed() < 1100)
            QVERIFY(fade && fade->opacity() > 0 && fade->opacity() < 1);
        QTRY_VERIFY(!sheet->confirmButton()->graphicsEffect());
        for (QPushButton* tile : {sheet->fromTile(), sheet->toTile()}) {
            // The mark is looked up by its object name. On a tile 400 pixels wide its right edge
            // has to stay below x = 100.
            const QLabel* mark = tile->findChild<QLabel*>(QStringLiteral("periodEditMark"));
            QVERIFY(mark && mark->isVisible());
            // At the tile's far end (the left, right to left), clear of the centred day.
            QVERIFY(mark->geometry().right() < tile->width() / 4);
            QVERIFY(tile->text().startsWith(QStringLiteral("من: ")) ||
                    tile->text().startsWith(QStringLiteral("إلى: ")));
        }
        test::shoot(&s.window.top, QStringLiteral("delegate-period-sheet"));
    }

    // The delegate is switched off before the screen is created, so the notice has to come from
    // the check the screen makes on opening, not from a later request.
    void switchedOffDelegateGetsANoticeThatClosesTheApplication()
    {
        Shop s;
        test::must(test::run(s.shop.store.client()
                                 .from(QStringLiteral("delegates"))
                                 .update(RowMap{{"isactive", false}})
                                 .eq(QStringLiteral("id"), s.delegate)
                                 .execute()),
                   "switch the delegate off");
        auto* screen = new DelegateInstallmentsScreen(s.shop.fx.context);
        // The spy is attached before the push, so a close request sent too early would be counted
        // too and the final count of 1 would fail.
        QSignalSpy closing(screen, &DelegateInstallmentsScreen::closeApplicationRequested);
        s.window.navigator->push(screen);
        DelegateDisabledDialog* notice = nullptr;
        QTRY_VERIFY((notice = shown<DelegateDisabledDialog>(s.window.top)));
        QTest::qWait(400);
        test::shoot(&s.window.top, QStringLiteral("delegate-disabled"));
        // Neither a tap on the barrier nor Escape closes it.
        QTest::mouseClick(&s.window.top, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::keyClick(notice, Qt::Key_Escape);
        // Gives a closing animation time to finish; without the wait, a notice on its way out
        // could still be found and pass the next check.
        QTest::qWait(300);
        QVERIFY(shown<DelegateDisabledDialog>(s.window.top));
        notice->closeAppButton()->click();
        QTRY_COMPARE(closing.count(), 1);
        // Only the run ends: the next start opens the window again, whose check shows the notice.
        QVERIFY(s.shop.store.prefs.flag(prefkey::isDelegate));
        QCOMPARE(s.shop.store.prefs.text(prefkey::DelegateID), s.delegate);
    }

    // The delegate's road on one device: the merchant is signed in, the delegate signs in there
    // (the merchant's session on it ends), takes a payment; the merchant switches it off from
    // another client; the delegate's next request finds its session ended and the window shows
    // the notice.
    void theDelegatesRoad()
    {
        Shop s;
        local::LocalBackendClient& device = s.shop.store.client();
        QVERIFY(device.auth().currentSession());
        QVERIFY(device.auth().currentSession()->delegateId.isEmpty());
        // Counts the merchant's own sessions. A delegate's session carries a delegate_id, so the
        // one opened below does not make up for the one that ends.
        const auto merchantSessions = [&s] {
            return test::scalar(s.shop.store.client().database(),
                                QStringLiteral("SELECT COUNT(*) FROM auth_sessions WHERE user_id = ? AND "
                                               "delegate_id IS NULL"),
                                {s.shop.merchant.id})
                .toLongLong();
        };
        const qint64 before = merchantSessions();
        app::DelegateLoginState login(s.shop.fx.context);
        QCOMPARE(test::run(login.signInDelegate(QStringLiteral("ahmad"), QStringLiteral("delegate-pw"))),
                 app::DelegateLoginState::Outcome::SignedIn);
        QCOMPARE(device.auth().currentSession()->delegateId, s.delegate);
        // Compared with the count taken before, not with zero: signing the delegate in ends
        // exactly one of the merchant's sessions.
        QCOMPARE(merchantSessions(), before - 1);

        auto* screen = new DelegateInstallmentsScreen(s.shop.fx.context);
        s.window.navigator->push(screen);
        QTRY_COMPARE(screen->list()->rowCount(), 2);
        QTest::qWait(900);
        QTest::mouseClick(screen->cardAt(1), Qt::LeftButton, {}, QPoint(screen->cardAt(1)->width() / 2, 8));
        QTRY_VERIFY(screen->cardAt(1) && screen->cardAt(1)->isExpanded());
        slideOpen(screen->frameAt(1));
        screen->frameAt(1)->actionButton(Side::End, 0)->click();
        installments::ReceiveInstallmentSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = shown<installments::ReceiveInstallmentSheet>(s.window.top)));
        sheet->amountCard()->findChild<QLineEdit*>()->setText(QStringLiteral("15000"));
        sheet->confirmButton()->click();
        installments::PaymentSavedDialog* saved = nullptr;
        QTRY_VERIFY((saved = shown<installments::PaymentSavedDialog>(s.window.top)));
        QCOMPARE(test::scalar(device.database(),
                              QStringLiteral("SELECT delegate_id FROM payments WHERE installment_id = ?"),
                              {s.contract})
                     .toString(),
                 s.delegate);
        saved->closeButton()->click();
        QTRY_COMPARE(screen->currentBody(), static_cast<QWidget*>(screen->list()));
        QVERIFY(!shown<DelegateDisabledDialog>(s.window.top));

        // The merchant, in another window, switches the delegate off.
        test::FakePreferenceStore otherPrefs;
        // The merchant's second client works on the same store and clock but has its own
        // preferences, so the device keeps its delegate mode. otherPrefs is declared first and
        // therefore outlives the client using it.
        auto other = s.shop.store.openClient(otherPrefs, s.shop.store.clock);
        QVERIFY(test::run(other->auth().signInWithPassword(s.shop.merchant.email, s.shop.merchant.password))
                    .ok());
        const auto off = test::run(other->from(QStringLiteral("delegates"))
                                       .update(RowMap{{"isactive", false}})
                                       .eq(QStringLiteral("id"), s.delegate)
                                       .select(QStringLiteral("id"))
                                       .execute());
        // The update asks for the ids it changed, so a size of 1 shows that the delegate's row was
        // really switched off; ok alone would not tell that from a filter matching no row.
        QVERIFY(off.ok() && off->size() == 1);

        // The delegate's next request.
        const auto next =
            test::run(device.from(QStringLiteral("installments")).select(QStringLiteral("id")).execute());
        QVERIFY(!next.ok());
        QCOMPARE(next.error().code, QString(errc::Unauthorized));
        // The refused request also makes the client drop its session. The test does not touch the
        // screen after this, so the notice has to appear in answer to that.
        QVERIFY(!device.auth().currentSession());
        DelegateDisabledDialog* notice = nullptr;
        QTRY_VERIFY((notice = shown<DelegateDisabledDialog>(s.window.top)));
        const QList<QLabel*> labels = notice->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [](const QLabel* l) {
            return l->text().contains(QStringLiteral("تم تعطيل حساب المندوب"));
        }));
        QTest::qWait(400);
        test::shoot(&s.window.top, QStringLiteral("delegate-road-disabled"));
    }

    void reportShowsCardsInBothWidthsAndPreviewsThem()
    {
        Shop s;
        const QString today = s.shop.store.clock.today().toString(Qt::ISODate);
        // Books three payments of 5,000, 10,000 and 15,000 to the delegate, all dated today.
        for (int i = 1; i <= 3; ++i) {
            QVariantMap params = test::paymentParams(s.shop.merchant.id, s.contract, s.customer, QVariant(),
                                                     5000.0 * i, 0, today);
            params.insert(QStringLiteral("p_delegate_id"), s.delegate);
            auto reply =
                test::run(s.shop.store.client().rpc(QStringLiteral("save_payment_delegate"), params));
            // Two things are checked: that the call went through, and that the function's own
            // answer says success, since a refusal can come back inside a reply that is otherwise
            // ok.
            QVERIFY2(reply.ok() && reply->toMap().value(QStringLiteral("success")).toBool(),
                     test::why(reply));
            // Moves the test clock on by a minute, so the payments are not saved at the same
            // moment.
            s.shop.store.clock.advanceMs(60'000);
        }
        auto* report = new DelegatePaymentsReportScreen(s.shop.fx.context);
        s.window.navigator->push(report);
        QTRY_VERIFY(!report->state()->isLoading());
        QCOMPARE(report->list()->rowCount(), 0); // today without a delegate: nothing
        // Two entries: the first stands for no delegate chosen, and "ahmad" follows at index 1.
        QTRY_COMPARE(report->delegateChoice()->count(), 2);
        report->delegateChoice()->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the test emits it to make the report load that delegate's payments.
        emit report->delegateChoice()->activated(1);
        QTRY_COMPARE(report->list()->rowCount(), 3);
        QVERIFY(report->isWide());
        QTest::qWait(900);
        DelegatePaymentCard* first = report->cardAt(0);
        QVERIFY(first && first->isWide());
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() / 2, 10));
        QTRY_VERIFY(report->cardAt(0)->isExpanded());
        QVERIFY(report->cardAt(0)->texts().contains(QStringLiteral("ahmad")));
        QCOMPARE(report->summaryCard()->texts().last(), QStringLiteral("📌 عدد الأقساط المعروضة: 3"));
        test::shoot(&s.window.top, QStringLiteral("delegate-report"));

        // The narrow form, below 600 pixels.
        s.window.top.resize(560, 1000);
        QTRY_VERIFY(report->cardAt(0) && !report->cardAt(0)->isWide());
        // Crossing to the narrow form must not fold a card the user had opened.
        QVERIFY(report->cardAt(0)->isExpanded());
        QTest::qWait(200);
        if (!qEnvironmentVariable("VELTO_SHOTS").isEmpty())
            s.window.top.grab().save(qEnvironmentVariable("VELTO_SHOTS") +
                                     QStringLiteral("/delegate-report-560.png"));
        s.window.top.resize(1600, 1000);

        report->printButton()->click();
        DelegatePaymentsPdfPreview* preview = nullptr;
        QTRY_VERIFY((preview = s.window.top.findChild<DelegatePaymentsPdfPreview*>()));
        QTRY_COMPARE(preview->pageCount(), 1);
        QTest::qWait(300);
        test::shoot(&s.window.top, QStringLiteral("delegate-report-preview"));
        preview->choosePaper(ReportPaper::Letter);
        QTRY_COMPARE(preview->pageCount(), 1);
        QCOMPARE(preview->paper(), ReportPaper::Letter);
    }

    // The delegate choice opens as a list under the field: a handful of rows in view, each whole
    // and roomy, right to left, the rest a scroll away; at the three window sizes.
    void reportDelegateChoiceShowsItsRowsWhole_data()
    {
        // Qt Test runs the test below once per row. The column's name has to match the variable
        // named in QFETCH.
        QTest::addColumn<QSize>("size");
        QTest::newRow("1600 by 1000") << QSize(1600, 1000);
        QTest::newRow("1366 by 768") << QSize(1366, 768);
        QTest::newRow("900 wide") << QSize(900, 1000);
    }
    void reportDelegateChoiceShowsItsRowsWhole()
    {
        QFETCH(QSize, size);
        Shop s;
        const QStringList names{"محمد.علي", "hassan_basra", "زينب", "abu.ali@shop", "كرار حسين",   "omar",
                                "مصطفى",    "ali.najaf",    "حيدر", "sara",         "أحمد الكبير", "noor"};
        for (const QString& name : names)
            test::addDelegate(s.shop.store.client(), s.shop.merchant.id, name, true);
        s.window.top.resize(size);
        auto* report = new DelegatePaymentsReportScreen(s.shop.fx.context);
        s.window.navigator->push(report);
        ui::DropDown* choice = report->delegateChoice();
        // Twelve names added here, plus the entry for no delegate and the Shop's own "ahmad": 14
        // rows, more than the list may show at once.
        const int count = 2 + int(names.size());
        QTRY_COMPARE(choice->count(), count);
        QTRY_VERIFY(!report->state()->isLoading());
        QTest::qWait(900); // the entrance has ended

        choice->showPopup();
        QAbstractItemView* view = choice->view();
        QTRY_VERIFY(view->isVisible());
        QWidget* popup = view->window();
        // The popup is a window of its own, so the field is taken in screen coordinates to compare
        // the two. QRect::bottom() is the last row of pixels inside: a field at y = 100 and 48
        // high ends at 147, and the list may start from there.
        const QRect field(choice->mapToGlobal(QPoint(0, 0)), choice->size());
        // The field stays in sight: the list opens under it, not over it.
        QVERIFY2(popup->geometry().top() >= field.bottom(), "the list covers the field");
        QCOMPARE(view->layoutDirection(), Qt::RightToLeft);

        const int rowHeight = view->visualRect(view->model()->index(0, 0)).height();
        QVERIFY2(rowHeight >= view->fontMetrics().height() + 16, "rows are crowded");
        // A font set in points reports a pixel size of -1, and one set in pixels a point size of
        // -1, so either measure may satisfy the check.
        QVERIFY(view->font().pixelSize() >= 15 || view->font().pointSizeF() >= 11);
        // Whole rows that fit, by integer division: a viewport of 384 pixels with rows of 48 gives
        // 8, within the 6 to 10 allowed and fewer than the 14 in the list. The remainder check
        // below then shows that no part of a row is left over.
        const int inView = view->viewport()->height() / rowHeight;
        QVERIFY2(inView >= 6 && inView <= 10, qPrintable(QString::number(inView)));
        QVERIFY(inView < count); // the rest scroll
        QVERIFY(view->verticalScrollBar()->isVisible());
        // Every row in view is whole: the list ends on a row's edge.
        QCOMPARE(view->viewport()->height() % rowHeight, 0);
        for (int row = 0; row < inView; ++row)
            QVERIFY(view->viewport()->rect().contains(view->visualRect(view->model()->index(row, 0))));
        QVERIFY(popup->screen()->availableGeometry().contains(popup->geometry()));

        // A refresh while it is open leaves the list as it is: where it was scrolled to and the
        // row under the pointer.
        view->scrollToBottom();
        const QModelIndex last = view->model()->index(count - 1, 0);
        view->setCurrentIndex(last);
        // Read after the last row is made current, since that can scroll the view as well.
        const int scrolled = view->verticalScrollBar()->value();
        // Changes the chosen delegate through the state, behind the open list, which makes the
        // report refresh. Filling the choice again at that point would lose the current row and
        // the scroll position compared below.
        report->state()->chooseDelegate(choice->itemData(0).toString());
        QTest::qWait(100);
        QVERIFY(view->isVisible());
        QCOMPARE(choice->count(), count);
        QCOMPARE(view->currentIndex().row(), count - 1);
        QCOMPARE(view->verticalScrollBar()->value(), scrolled);
        QTest::qWait(200);
        if (const QString dir = qEnvironmentVariable("VELTO_SHOTS"); !dir.isEmpty()) {
            // The list is a window of its own: the screen around the field shows both.
            const QRect around = field.united(popup->geometry()).adjusted(-40, -40, 40, 40);
            QDir().mkpath(dir);
            // Photographs the screen and not a widget, because grabbing the report alone would
            // miss the separate popup window. The width in the file name keeps the three sizes
            // from overwriting one another.
            popup->screen()
                ->grabWindow(0, around.x(), around.y(), around.width(), around.height())
                .save(dir + QStringLiteral("/delegate-choice-%1.png").arg(size.width()));
        }
        choice->hidePopup();
    }
};

// Supplies main() with the application object the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(DelegateScreensTest)
#include "DelegateScreensTest.moc"
