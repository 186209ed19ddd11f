// The debt books' lists on screen: the overdue and due-today sheets opened from the overview with
// their ticks, report preview and WhatsApp reminder; the day's debt payments; a book's payments
// report with its search, cards and sheets.
#include "backend/ErrorCodes.h"
#include "common/PreferenceKeys.h"
#include "common/views/SendConfirmDialog.h"
#include "common/views/SlideActionsFrame.h"
#include "debtbooks/DailyDebtPaymentCard.h"
#include "debtbooks/DailyDebtPaymentsSheet.h"
#include "debtbooks/DailyDebtPaymentsState.h"
#include "debtbooks/DebtBookShell.h"
#include "debtbooks/DebtBooksHomeShell.h"
#include "debtbooks/DebtOverviewScreen.h"
#include "debtbooks/DebtOverviewState.h"
#include "debtbooks/DebtPaymentCard.h"
#include "debtbooks/DebtPaymentsReportScreen.h"
#include "debtbooks/DebtPaymentsReportState.h"
#include "debtbooks/DuePageCard.h"
#include "debtbooks/DuePagesSheet.h"
#include "debtbooks/PaymentsSummaryBar.h"
#include "receipts/documents/ReportPreviewScreen.h"
#include "receipts/lists/ListSheetChrome.h"
#include "support/Await.h"
#include "support/FakeContext.h"
#include "support/MerchantStore.h"
#include "support/PdfText.h"
#include "support/TestWindow.h"
#include "ui/Animations.h"
#include "ui/SnackBar.h"
#include "ui/Theme.h"
#include "ui/VirtualColumn.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <QVariantAnimation>

using namespace velto;
using namespace velto::debtbooks;

namespace {

// A shop on the embedded store (today 2025-07-15): a page due yesterday owing 60,000, a settled
// one, a page of a customer without a phone due three days ago, and one due today; payments today.
struct Shop
{
    // Declared first because the fields below insert rows through it as they are initialised; the
    // window, declared after it, is destroyed before it.
    test::MerchantStore m;
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    // The phone is stored with its leading plus, which the reminder test later expects to be gone
    // from the WhatsApp link.
    QString ali = customer(QStringLiteral("علي حسن"), QStringLiteral("+9647701234567"));
    // The null QVariant gives the customer no phone number at all, and the name is long enough
    // that the overdue card has to shorten it.
    QString noPhone = customer(QStringLiteral("عبد الرحمن محمد الكاظمي"), QVariant());
    QString book = insert(QStringLiteral("debt_books"),
                          RowMap{{"user_id", m.merchant.id}, {"name", QStringLiteral("دفتر السوق")}});

    // What a page owes is never stored: it follows from its entries less its payments. Page 1 owes
    // 100,000 - 40,000 = 60,000, page 2 owes 20,000 - 20,000 = 0, page 3 owes 35,000 - 5,000 =
    // 30,000. Payments dated today add up to 40,000 + 20,000 = 60,000, and with the 5,000 of
    // 2025-07-03 to 65,000. Many expected texts below rest on these sums, so changing an amount or
    // a date here means changing those too.
    Shop()
    {
        const QString late = page(ali, 1, QStringLiteral("صفحة علي"), QStringLiteral("2025-07-14"));
        entry(late, 100000);
        // This is the one payment with a note; the day's payments test counts note lines and
        // expects one.
        payment(late, ali, 40000, QStringLiteral("2025-07-15"), QStringLiteral("دفعة نقدية"));
        const QString settled = page(ali, 2, QStringLiteral("مسددة"), QStringLiteral("2025-07-13"));
        entry(settled, 20000);
        payment(settled, ali, 20000, QStringLiteral("2025-07-15"));
        const QString other =
            page(noPhone, 3, QStringLiteral("صفحة عبد الرحمن"), QStringLiteral("2025-07-12"));
        entry(other, 35000);
        payment(other, noPhone, 5000, QStringLiteral("2025-07-03"));
        // No entry is added to this page, so it owes nothing and is there purely for its due date.
        page(ali, 4, QStringLiteral("مستحقة اليوم"), QStringLiteral("2025-07-15"));
    }
    QString insert(const QString& table, const RowMap& row)
    {
        // The id the store gives the new row is returned, so that later rows can refer to it.
        return test::insertReturningId(m.store.client(), table, row);
    }
    QString customer(const QString& name, const QVariant& phone)
    {
        return insert(QStringLiteral("customers"),
                      RowMap{{"user_id", m.merchant.id}, {"cust_name", name}, {"cust_phone", phone}});
    }
    QString page(const QString& client, int number, const QString& name, const QString& due)
    {
        // The book is read from the field, so a page can be added only once `book` has been
        // initialised; the constructor body runs late enough for that.
        return insert(QStringLiteral("debt_pages"), RowMap{{"user_id", m.merchant.id},
                                                           {"book_id", book},
                                                           {"client_id", client},
                                                           {"page_number", number},
                                                           {"page_name", name},
                                                           {"due_date", due}});
    }
    void entry(const QString& page, double amount)
    {
        insert(QStringLiteral("debt_entries"), RowMap{{"user_id", m.merchant.id},
                                                      {"page_id", page},
                                                      {"item_name", QStringLiteral("سكر")},
                                                      {"amount", amount}});
    }
    void payment(const QString& page, const QString& client, double amount, const QString& day,
                 const QString& note = {})
    {
        // The customer is written on the payment beside the page, so a caller must pass the same
        // customer the page was created with.
        insert(QStringLiteral("debt_payments"), RowMap{{"user_id", m.merchant.id},
                                                       {"page_id", page},
                                                       {"client_id", client},
                                                       {"amount_paid", amount},
                                                       {"payment_method", QStringLiteral("نقدي")},
                                                       {"payment_note", note},
                                                       {"payment_date", day}});
    }
    // The book's payments tab, just opened.
    DebtPaymentsReportScreen* openReport()
    {
        // The shell gets the book's id, name and colour directly, so the test needs no tap through
        // the list of books.
        auto* shell = new DebtBookShell(m.fx.context, book, QStringLiteral("دفتر السوق"),
                                        QStringLiteral("#10b981"), {});
        window.navigator->push(shell);
        shell->selectTab(1);
        // Null if the tab holds another kind of screen. The screen is returned while it may still
        // be loading, so callers wait for isLoading() to turn false before they read rows, and the
        // entrance test can catch its clocks early.
        return qobject_cast<DebtPaymentsReportScreen*>(shell->currentScreen());
    }
    // The first live widget of type T under the window, or null. A closing overlay may still be in
    // the widget tree while it animates away, so it is skipped; without that, waiting for a sheet
    // or dialog to be gone would depend on when it is deleted, and a new dialog could be mistaken
    // for the one before it.
    template <typename T> T* find() const
    {
        for (T* w : window.top.findChildren<T*>())
            if (!ui::isInClosedOverlay(w))
                return w;
        return nullptr;
    }
    // An empty string means that no snack bar is showing, which lets a test check for silence with
    // isEmpty().
    QString snack() const
    {
        ui::SnackBar* bar = window.host->currentSnackBar();
        return bar ? bar->text() : QString();
    }
};

// Clicks near the top right corner instead of the centre, which is where QTest clicks by default:
// a widget 300 wide is hit at (294, 6). The event goes straight to the given widget, not to a
// child lying under that point.
void tap(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() - 6, 6));
}

// The debt books' lists whose ticked rows print as a report.
enum class DebtList
{
    Overdue,
    DueToday,
    DaysPayments
};

// `list` opened over the shop's window with its rows loaded.
receipts::DailyListSheet* openList(Shop& s, DebtList list)
{
    // This list has a sheet class and an opening function of its own; the other two share one
    // sheet and differ by kind.
    if (list == DebtList::DaysPayments) {
        showDailyDebtPaymentsSheet(s.window.home, s.m.fx.context, s.m.merchant.id);
        DailyDebtPaymentsSheet* sheet = nullptr;
        // The sheet is looked up again on each poll and kept through the captured pointer, because
        // it can appear before its rows have loaded.
        if (!QTest::qWaitFor(
                [&] { return (sheet = s.find<DailyDebtPaymentsSheet>()) && !sheet->cards().isEmpty(); }))
            return nullptr;
        return sheet;
    }
    const bool overdue = list == DebtList::Overdue;
    // The overdue list is opened for the merchant's id, while the list for today is opened with no
    // id.
    showDuePagesSheet(s.window.home, s.m.fx.context, overdue ? DuePagesKind::Overdue : DuePagesKind::DueToday,
                      overdue ? std::optional<QString>(s.m.merchant.id) : std::nullopt);
    DuePagesSheet* sheet = nullptr;
    if (!QTest::qWaitFor([&] { return (sheet = s.find<DuePagesSheet>()) && !sheet->cards().isEmpty(); }))
        return nullptr;
    return sheet;
}

// Every row of `sheet` ticked and its print button pressed: the report's preview once it shows its
// pages, or null.
receipts::ReportPreviewScreen* previewOfAll(Shop& s, receipts::DailyListSheet* sheet)
{
    // One tap on the chip ticks all the rows, so this helper works for a list of any length above
    // zero.
    tap(sheet->selectAll());
    // A click on a disabled button is swallowed without a trace, so the press waits until the
    // ticks have enabled it.
    if (!QTest::qWaitFor([sheet] { return sheet->printButton()->isEnabled(); }))
        return nullptr;
    QTest::mouseClick(sheet->printButton(), Qt::LeftButton);
    receipts::ReportPreviewScreen* preview = nullptr;
    // The screen shows up before its document is laid out; waiting for a page count of at least
    // one makes sure there is something to read or share.
    if (!QTest::qWaitFor(
            [&] { return (preview = s.find<receipts::ReportPreviewScreen>()) && preview->pageCount() >= 1; }))
        return nullptr;
    return preview;
}

// One debt list whose report is printed, and the stamp its report carries.
struct StampCase
{
    // Which list the row of the test table opens.
    DebtList list;
    QString stamp;
    // The stamp of the other pattern, which must not show.
    QString otherStamp;
};

// One debt list and what its print button reads while its preview is being made or shown.
struct BusyCase
{
    DebtList list;
    // The words expected on the button for as long as its preview is open.
    QString busyText;
    // Goes into the screenshot's name, so the three rows do not overwrite one another's picture.
    QString shotName;
};

} // namespace

// Test table columns and QFETCH need these types known to Qt's meta-type system. The macro
// specialises a global template, so it has to stand outside the anonymous namespace and before the
// first use in addColumn.
Q_DECLARE_METATYPE(StampCase)
Q_DECLARE_METATYPE(BusyCase)

class DebtListsViewsTest : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs this once before the other slots, so widgets are created with the theme already
    // in place.
    void initTestCase() { ui::Theme::apply(*qApp); }

    // One long walk over a single shop: the later steps rely on the earlier ones, such as the
    // ticks surviving the preview and the count of opened links growing from the first reminder to
    // the last.
    void theOverdueSheetPrintsAndReminds()
    {
        Shop s;
        auto* shell = new DebtBooksHomeShell(s.m.fx.context);
        s.window.navigator->push(shell);
        auto* overview = qobject_cast<DebtOverviewScreen*>(shell->currentScreen());
        // The overview loads asynchronously, so its tiles mean nothing until loading ends; the
        // null check also covers a shell that shows another screen.
        QTRY_VERIFY(overview && !overview->state()->isLoading());
        // Two pages count as overdue, numbers 1 and 3. Page 2 is past its date but settled, and
        // page 4 falls due today, which is not yet late.
        QCOMPARE(overview->tileValue(1)->text(), QStringLiteral("2"));
        QTest::mouseClick(overview->findChild<QPushButton*>(QStringLiteral("tile_1")), Qt::LeftButton);
        QTRY_VERIFY(s.find<DuePagesSheet>());
        DuePagesSheet* sheet = s.find<DuePagesSheet>();
        QTRY_COMPARE(sheet->cards().size(), 2);
        // Gives the sheet and its cards time to finish coming in before they are read and clicked.
        QTest::qWait(600);
        // Oldest due date first: the customer without a phone, three days late, then Ali's page.
        DuePageCard* ali = sheet->cards().at(1);
        // From 2025-07-14 to 2025-07-15 is one day, which has a wording of its own without a
        // figure.
        QCOMPARE(ali->findChild<QLabel*>(QStringLiteral("dayBadge"))->text(),
                 QStringLiteral("متأخرة يوم واحد"));
        // 100,000 of entries less the 40,000 paid.
        QCOMPARE(ali->findChild<QWidget*>(QStringLiteral("remainingLine"))
                     ->findChild<QLabel*>(QStringLiteral("rowValue"))
                     ->text(),
                 QStringLiteral("60,000 د.ع"));
        QCOMPARE(ali->findChild<QLabel*>(QStringLiteral("bookLine"))->text(),
                 QStringLiteral("دفتر السوق - صفحة علي (رقم: 1)"));
        // The 23-character name is shown as its first 18 characters followed by an ellipsis.
        QCOMPARE(sheet->cards().at(0)->findChild<QLabel*>(QStringLiteral("cardName"))->text(),
                 QStringLiteral("عبد الرحمن محمد ال…"));
        // From 2025-07-12 to 2025-07-15 is three days, so here the badge carries the number.
        QCOMPARE(sheet->cards().at(0)->findChild<QLabel*>(QStringLiteral("dayBadge"))->text(),
                 QStringLiteral("متأخرة منذ 3 يوم"));

        // A tap on a card's face ticks it; the chip ticks them all.
        // The column hands its row widgets from row to row: Ali's frame is the one around his card.
        views::SlideActionsFrame* aliFrame = nullptr;
        // The frames are searched by ancestry because their order among the children says nothing
        // about which row they hold.
        for (views::SlideActionsFrame* frame : sheet->findChildren<views::SlideActionsFrame*>())
            if (frame->isAncestorOf(ali))
                aliFrame = frame;
        QVERIFY(aliFrame);
        tap(aliFrame);
        QTRY_VERIFY(ali->isSelected());
        // The number in the button's text is the count of ticked rows.
        QCOMPARE(sheet->printButton()->text(), QStringLiteral("طباعة (1)"));
        // With one of two rows already ticked, the chip must complete the selection, not clear it.
        tap(sheet->selectAll());
        QTRY_VERIFY(sheet->selectAll()->isTicked());
        QTest::qWait(350);
        test::shoot(&s.window.top, QStringLiteral("debt-overdue-pages"));
        QTest::mouseClick(sheet->printButton(), Qt::LeftButton);
        QTRY_VERIFY(s.find<receipts::ReportPreviewScreen>());
        auto* preview = s.find<receipts::ReportPreviewScreen>();
        QCOMPARE(preview->fileName(), QStringLiteral("الصفحات_المتأخرة.pdf"));
        // The file name is known as soon as the screen opens, but the pages come later, hence the
        // second wait.
        QTRY_VERIFY(preview->pageCount() >= 1);
        QTest::qWait(300);
        test::shoot(&s.window.top, QStringLiteral("debt-overdue-preview"));
        QVERIFY(preview->finish());
        QTRY_VERIFY(!s.find<receipts::ReportPreviewScreen>());
        // Closing the preview leaves both ticks in place, so the same selection can be printed
        // again.
        QCOMPARE(sheet->state().selectedIds().size(), 2);

        // The reminder: the question, then the chat with the normalised number, said once opened.
        sheet->remindDebtPageCustomer(sheet->state().rows().at(1));
        // The call above only raises the question; no link is opened until the yes button is
        // pressed.
        QTRY_VERIFY(s.find<views::SendConfirmDialog>());
        QCOMPARE(s.find<views::SendConfirmDialog>()->question(),
                 QStringLiteral("هل تريد إرسال رسالة تذكير للعميل \"علي حسن\" عن الصفحة \"صفحة علي\"؟"));
        QTest::qWait(250);
        test::shoot(&s.window.top, QStringLiteral("debt-reminder-confirm"));
        QTest::mouseClick(s.find<views::SendConfirmDialog>()->yesButton(), Qt::LeftButton);
        // The fake link opener records the links it is asked to open, so nothing leaves the test.
        QTRY_COMPARE(s.m.fx.links.opened.size(), 1);
        const QUrl link = s.m.fx.links.opened.first();
        // The stored +9647701234567 has lost its plus sign, and the digits alone form the path.
        QCOMPARE(link.path(), QStringLiteral("/9647701234567"));
        // The message travels percent-encoded in the link, so it is fully decoded before the
        // Arabic text is compared. The amount named is what remains, 60,000, not the 100,000 first
        // owed.
        QVERIFY(QUrlQuery(link)
                    .queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded)
                    .contains(QStringLiteral("*المبلغ المتأخّر:* 60,000 د.ع\n")));
        QTRY_COMPARE(s.snack(), QStringLiteral("تم فتح واتساب لإرسال رسالة إلى علي حسن"));

        // WhatsApp cannot be opened: said in red, and no "opened" snack.
        s.m.fx.links.accept = false;
        // The success message is cleared first, so that the next check reads a message raised by
        // the failing attempt.
        s.window.host->hideSnackBar();
        sheet->remindDebtPageCustomer(sheet->state().rows().at(1));
        QTRY_VERIFY(s.find<views::SendConfirmDialog>());
        QTest::mouseClick(s.find<views::SendConfirmDialog>()->yesButton(), Qt::LeftButton);
        // Only the beginning is compared, since the rest of the message is the long encoded link.
        QTRY_VERIFY(
            s.snack().startsWith(QStringLiteral("حدث خطأ أثناء فتح واتساب: تعذّر فتح الرابط: https://")));
        // Restored before the next case, so that its silence comes from the absent phone and not
        // from a refusing link opener.
        s.m.fx.links.accept = true;

        // No phone: confirmed, and nothing opens or shows.
        s.window.host->hideSnackBar();
        sheet->remindDebtPageCustomer(sheet->state().rows().at(0));
        QTRY_VERIFY(s.find<views::SendConfirmDialog>());
        QTest::mouseClick(s.find<views::SendConfirmDialog>()->yesButton(), Qt::LeftButton);
        QTRY_VERIFY(!s.find<views::SendConfirmDialog>());
        // Absence cannot be waited for, so a short pause gives a late link or snack bar the chance
        // to appear and fail the checks.
        QTest::qWait(50);
        // The refused attempt was recorded as well, so two are expected: the first reminder and
        // the refused one. A third would mean the customer without a phone had been sent
        // something.
        QCOMPARE(s.m.fx.links.opened.size(), 2);
        QVERIFY(s.snack().isEmpty());
    }

    // Both patterns write the same moment, 14:07 as 02:07 PM, and differ only in the date's
    // separators. Each row therefore names the one it expects and the one that must be absent.
    void eachReportStampsItsOwnWay_data()
    {
        QTest::addColumn<StampCase>("c");
        const QString slashes = QStringLiteral("2025/07/15 - 02:07 PM");
        const QString dashes = QStringLiteral("2025-07-15 - 02:07 PM");
        QTest::newRow("overdue pages") << StampCase{DebtList::Overdue, slashes, dashes};
        QTest::newRow("pages due today") << StampCase{DebtList::DueToday, slashes, dashes};
        QTest::newRow("the day's payments") << StampCase{DebtList::DaysPayments, dashes, slashes};
    }
    // The PDF a list's preview shares carries the moment it was built, in the report's own
    // pattern: the clock moves on after the preview opened and the stamp follows it.
    void eachReportStampsItsOwnWay()
    {
        QFETCH(StampCase, c);
        Shop s;
        receipts::DailyListSheet* sheet = openList(s, c.list);
        QVERIFY(sheet);
        receipts::ReportPreviewScreen* preview = previewOfAll(s, sheet);
        QVERIFY(preview);

        // Moved only after the pages are on screen, which tells a stamp made while sharing from
        // one kept since the preview opened.
        s.m.fx.clock.set(QDateTime(QDate(2025, 7, 15), QTime(14, 7)));
        QVERIFY(preview->shareButton());
        // Sharing builds the PDF and hands it over as a file, which is how the test gets at its
        // bytes.
        preview->shareButton()->click();
        QTRY_COMPARE(s.m.fx.share.shares.size(), 1);
        // The share entry carries just a path; the content is looked up under that path in the
        // fake file store.
        const QByteArray pdf = s.m.fx.files.m_files.value(s.m.fx.share.shares.first().files.first().path);
        // The pages' text is joined and flattened, and the expected strings go through the same
        // flattening, so differences in how a PDF lays out its text do not disturb the comparison.
        const QString text = test::flatPdfText(test::PdfFile(pdf).pageTexts().join(QString()));
        // Finding the label first shows that the text was really extracted; otherwise the check
        // for the absent stamp would pass on an empty string.
        QVERIFY(text.contains(test::flatPdfText(QStringLiteral("تاريخ ووقت الطباعة"))));
        QVERIFY2(text.contains(test::flatPdfText(c.stamp)), qPrintable(text));
        QVERIFY(!text.contains(test::flatPdfText(c.otherStamp)));
        // Escape leaves the preview for its list, as the preview's back arrow does.
        const QPointer<receipts::ReportPreviewScreen> shown(preview);
        QTest::keyClick(preview, Qt::Key_Escape);
        // The screen may be deleted or merely hidden after Escape. The QPointer turns null on
        // deletion, so it must be tested before isVisible() is called.
        QTRY_VERIFY(!shown || !shown->isVisible());
        QVERIFY(sheet->isVisible());
    }

    void eachPrintButtonWaitsForItsPreview_data()
    {
        QTest::addColumn<BusyCase>("c");
        // The two due-page lists share these words, while the day's payments has its own.
        const QString preparing = QStringLiteral("جاري تجهيز المعاينة...");
        QTest::newRow("overdue pages") << BusyCase{DebtList::Overdue, preparing, QStringLiteral("overdue")};
        QTest::newRow("pages due today")
            << BusyCase{DebtList::DueToday, preparing, QStringLiteral("due-today")};
        QTest::newRow("the day's payments")
            << BusyCase{DebtList::DaysPayments, QStringLiteral("جاري الطباعة..."), QStringLiteral("daily")};
    }
    // From the press until the preview closes the list's print button is busy, in the list's own
    // words, and a second press opens nothing; the preview offers A4 (at first) and Letter.
    void eachPrintButtonWaitsForItsPreview()
    {
        QFETCH(BusyCase, c);
        Shop s;
        receipts::DailyListSheet* sheet = openList(s, c.list);
        QVERIFY(sheet);
        receipts::ReportPreviewScreen* preview = previewOfAll(s, sheet);
        QVERIFY(preview);
        // previewOfAll returns with the pages already showing, so this proves the busy state lasts
        // beyond the preparation.
        QCOMPARE(sheet->printButton()->text(), c.busyText);
        QVERIFY(!sheet->printButton()->isEnabled());
        // Calls print() directly because a click on the disabled button would never reach it; this
        // tests the guard within print() itself. The call has to come back while the first preview
        // is still open.
        test::run(sheet->print());
        QTest::qWait(50);
        int previews = 0;
        // Visible previews are counted one by one, since find() stops at the first and could not
        // reveal a second.
        for (receipts::ReportPreviewScreen* shown :
             s.window.top.findChildren<receipts::ReportPreviewScreen*>())
            previews += shown->isVisible() ? 1 : 0;
        QCOMPARE(previews, 1);

        QVERIFY(preview->a4Button() && preview->letterButton());
        QVERIFY(preview->a4Button()->isChecked());
        QCOMPARE(preview->paper().pageSize().id(), QPageSize::A4);
        QTest::mouseClick(preview->letterButton(), Qt::LeftButton);
        // The paper changes at once with the click, whereas the pages may be laid out again
        // afterwards, so the page count is waited for below.
        QCOMPARE(preview->paper().pageSize().id(), QPageSize::Letter);
        QVERIFY(!preview->a4Button()->isChecked());
        QTRY_VERIFY(preview->pageCount() >= 1);
        QTest::qWait(300);
        test::shoot(&s.window.top, QStringLiteral("debt-") + c.shotName + QStringLiteral("-preview-letter"));

        QVERIFY(preview->finish());
        QTRY_VERIFY(!s.find<receipts::ReportPreviewScreen>());
        // The button is released some time after the preview closes, so its state is polled; the
        // text is read only after that.
        QTRY_VERIFY(sheet->printButton()->isEnabled());
        // The number after the bracket is left out of the comparison because the lists differ in
        // length: two overdue pages, one due today.
        QVERIFY(sheet->printButton()->text().startsWith(QStringLiteral("طباعة (")));
    }

    void theDueTodaySheet()
    {
        Shop s;
        showDuePagesSheet(s.window.home, s.m.fx.context, DuePagesKind::DueToday, std::nullopt);
        DuePagesSheet* sheet = nullptr;
        // The sheet is taken as soon as it exists and not after its cards load, since its opening
        // animation has to be caught while it still runs.
        QTRY_VERIFY((sheet = s.find<DuePagesSheet>()));
        // Its opening held half way: the sheet is part way faded in and still below its full size;
        // let go, it stands plainly.
        auto* opening = qobject_cast<ui::TransformEffect*>(sheet->graphicsEffect());
        QVERIFY(opening);
        auto* clock = opening->findChild<QVariantAnimation*>();
        // Paused before the time is set; otherwise real time would carry the animation on and the
        // values read below would vary from run to run.
        clock->pause();
        clock->setCurrentTime(150);
        // At 150 ms the sheet must be visibly under way, yet less than half opaque.
        QVERIFY(opening->opacity() > 0 && opening->opacity() < 0.5);
        QVERIFY(opening->scale() > 0.95 && opening->scale() < 1);
        clock->resume();
        // The effect is taken off the widget when the opening ends, so its absence marks the end
        // of the animation.
        QTRY_VERIFY(!sheet->graphicsEffect());
        // Page 4 is listed although it has no entries and so owes nothing; the pages with earlier
        // dates stay out.
        QTRY_COMPARE(sheet->cards().size(), 1);
        QCOMPARE(sheet->cards().first()->findChild<QLabel*>(QStringLiteral("dayBadge"))->text(),
                 QStringLiteral("مستحق اليوم"));
        QTest::qWait(600);
        test::shoot(&s.window.top, QStringLiteral("debt-due-today-pages"));
    }

    void theDaysDebtPayments()
    {
        Shop s;
        showDailyDebtPaymentsSheet(s.window.home, s.m.fx.context, s.m.merchant.id);
        QTRY_VERIFY(s.find<DailyDebtPaymentsSheet>());
        DailyDebtPaymentsSheet* sheet = s.find<DailyDebtPaymentsSheet>();
        // The two payments dated 2025-07-15 are listed, including the one that settled page 2; the
        // one of 2025-07-03 is not.
        QTRY_COMPARE(sheet->cards().size(), 2);
        // 40,000 + 20,000.
        QCOMPARE(sheet->shownTotal(), QStringLiteral("60,000 د.ع"));
        QCOMPARE(sheet->dayChip()->text(), QStringLiteral("2025-07-15"));
        // A card builds its note line only when the payment has a note, so counting the lines
        // shows that the other card leaves no empty one.
        int notes = 0;
        for (DailyDebtPaymentCard* card : sheet->cards())
            notes += card->findChild<QWidget*>(QStringLiteral("noteLine")) ? 1 : 0;
        QCOMPARE(notes, 1);
        // A single row is ticked here, so this also covers printing part of a list.
        tap(sheet->cards().first());
        QTRY_VERIFY(sheet->cards().first()->isSelected());
        QTest::qWait(600);
        test::shoot(&s.window.top, QStringLiteral("debt-daily-payments"));
        QTest::mouseClick(sheet->printButton(), Qt::LeftButton);
        QTRY_VERIFY(s.find<receipts::ReportPreviewScreen>());
        auto* preview = s.find<receipts::ReportPreviewScreen>();
        QCOMPARE(preview->fileName(), QStringLiteral("تسديدات_ديون_يومية.pdf"));
        QTRY_VERIFY(preview->pageCount() >= 1);
        QTest::qWait(300);
        test::shoot(&s.window.top, QStringLiteral("debt-daily-payments-preview"));
        QVERIFY(preview->finish());
        QTRY_VERIFY(!s.find<receipts::ReportPreviewScreen>());

        // Another day: nothing ticked, its payments, the empty message for a day without any.
        test::run(sheet->state().pickPaymentsDay(QDate(2025, 7, 3)));
        // The 5,000 of 2025-07-03 is the one payment of that day. The tick made on the other day
        // must not carry over, or the print button would act on a row no longer shown.
        QCOMPARE(sheet->cards().size(), 1);
        QVERIFY(sheet->state().selectedIds().isEmpty());
        test::run(sheet->state().pickPaymentsDay(QDate(2025, 7, 4)));
        QVERIFY(sheet->cards().isEmpty());
        // A day without payments shows no total at all, not a zero.
        QVERIFY(sheet->shownTotal().isEmpty());
        QVERIFY(!sheet->printButton()->isEnabled());
    }

    // A day that fails to load: the cards of the day shown before stay under a bar saying why.
    void aFailedDayKeepsItsCardsUnderABar()
    {
        test::FakeContext fx;
        test::TestWindow window{test::TestWindowOptions{.homePage = true}};
        // Taken from the fake clock, so that the row falls on the day the sheet opens with,
        // whatever that clock is set to.
        const QString today = fx.context.clock.now().date().toString(QStringLiteral("yyyy-MM-dd"));
        fx.backend.tables.insert(QStringLiteral("debt_payments"), {RowMap{{"id", QStringLiteral("a")},
                                                                          {"user_id", QStringLiteral("m1")},
                                                                          {"amount_paid", 30000},
                                                                          {"payment_date", today}}});
        showDailyDebtPaymentsSheet(window.home, fx.context, QStringLiteral("m1"));
        DailyDebtPaymentsSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = window.top.findChild<DailyDebtPaymentsSheet*>()));
        QTRY_COMPARE(sheet->cards().size(), 1);
        // Set after the first load has succeeded, and keyed by table and operation, so the failure
        // strikes the load of the next day picked.
        fx.backend.failNext.insert(QStringLiteral("debt_payments:select"),
                                   Error::of(errc::Network, QStringLiteral("connection reset by peer")));
        test::run(sheet->state().pickPaymentsDay(QDate(2025, 7, 1)));
        // The card and the 30,000 belong to the day loaded before; a failed load must not empty
        // them or replace them with an error in the list's place.
        QCOMPARE(sheet->cards().size(), 1);
        QCOMPARE(sheet->shownTotal(), QStringLiteral("30,000 د.ع"));
        QVERIFY(!sheet->findChild<QWidget*>(QStringLiteral("listError")));
        ui::SnackBar* bar = window.host->currentSnackBar();
        QVERIFY(bar);
        // The message gives the network error in the program's own words for a lost connection,
        // not the raw text passed in above.
        QCOMPARE(bar->text(), QStringLiteral("حدث خطأ في تحميل تسديدات اليوم: لا يوجد اتصال بالإنترنت"));
        QTest::qWait(400);
        test::shoot(&window.top, QStringLiteral("debt-daily-payments-failed"));
    }

    void aBooksPaymentsReport()
    {
        Shop s;
        DebtPaymentsReportScreen* report = s.openReport();
        QVERIFY(report);
        QTRY_VERIFY(!report->state()->isLoading());
        // The report opens on today's payments: two of the three stored.
        QCOMPARE(report->state()->loadedRows().size(), 2);
        QCOMPARE(report->totalLabel()->text(), QStringLiteral("60,000 د.ع"));
        QCOMPARE(report->countLabel()->text(), QStringLiteral("2"));
        QCOMPARE(report->searchEdit()->placeholderText(), QStringLiteral("بحث باسم الزبون"));

        // All days, then a search typed: the display narrows, the totals follow, clearing restores.
        test::run(report->state()->choosePeriod(DebtPaymentsReportState::Period::All));
        // With all days chosen the payment of 2025-07-03 joins the other two.
        QCOMPARE(report->state()->loadedRows().size(), 3);
        test::typeText(report->searchEdit(), QStringLiteral("عبد"));
        // The search matches the one customer whose name contains the typed letters, leaving his
        // single payment of 5,000. The totals follow the typing after a moment, hence the waiting
        // compare.
        QTRY_COMPARE(report->totalLabel()->text(), QStringLiteral("5,000 د.ع"));
        report->searchEdit()->clear();
        // 40,000 + 20,000 + 5,000.
        QTRY_COMPARE(report->totalLabel()->text(), QStringLiteral("65,000 د.ع"));
        QCOMPARE(report->list()->rowCount(), 3);
        auto* first = qobject_cast<DebtPaymentCard*>(report->list()->widgetFor(0));
        QVERIFY(first);
        // The payment dated 2025-07-03 stands first although the other two have later dates.
        QCOMPARE(first->lineTexts().value(0), QStringLiteral("عبد الرحمن محمد الكاظمي"));
        tap(first);
        // The row's widget is asked for again instead of reusing `first`, because the column may
        // have put another widget in that row since.
        QTRY_VERIFY(qobject_cast<DebtPaymentCard*>(report->list()->widgetFor(0))->isExpanded());
        QTest::qWait(100);
        test::shoot(&s.window.top, QStringLiteral("debt-payments-report"));

        report->openPaymentsFilterSheet();
        QTRY_VERIFY(s.find<QWidget>() &&
                    s.window.top.findChild<QWidget*>(QStringLiteral("PaymentsFilterSheet")));
        QWidget* filter = s.window.top.findChild<QWidget*>(QStringLiteral("PaymentsFilterSheet"));
        // The count of today's payments, two, is shown even though the report currently covers all
        // days.
        QCOMPARE(filter->findChild<QPushButton*>(QStringLiteral("period_1"))
                     ->findChild<QLabel*>(QStringLiteral("rowText"))
                     ->text(),
                 QStringLiteral("عرض تسديدات اليوم فقط (2)"));
        QTest::qWait(400);
        test::shoot(&s.window.top, QStringLiteral("debt-payments-filter"));
        // This choice covers the calendar month of today, so the range reads from 2025/07/01 to
        // 2025/07/31.
        QTest::mouseClick(filter->findChild<QPushButton*>(QStringLiteral("period_2")), Qt::LeftButton);
        QTRY_VERIFY(report->rangeLabel()->isVisible());
        QTRY_VERIFY(!report->state()->isLoading());
        // The characters U+2066 and U+2069 isolate each date as left-to-right text, which keeps
        // its parts in order within the Arabic sentence.
        QCOMPARE(report->rangeLabel()->text(),
                 QStringLiteral("من \u20662025/07/01\u2069 إلى \u20662025/07/31\u2069"));

        report->openPaymentsRangeSheet();
        QTRY_VERIFY(s.window.top.findChild<QWidget*>(QStringLiteral("PaymentsRangeSheet")));
        QTest::qWait(400);
        test::shoot(&s.window.top, QStringLiteral("debt-payments-range"));
    }

    // Hiding the figures leaves the toggle alone and closes the bar in height over 300 ms (its
    // clock held half way, the bar part way closed); showing them opens it again. The choice is
    // the device's.
    void theSummaryBarClosesAndOpens()
    {
        Shop s;
        DebtPaymentsReportScreen* report = s.openReport();
        // The bar's heights are measured only after loading, when its figures are in place.
        QTRY_VERIFY(!report->state()->isLoading());
        PaymentsSummaryBar* bar = report->summaryBar();
        QTRY_VERIFY(bar->isVisible());
        const int open = bar->height();
        // heightFor() gives the height of either state without switching to it, so both ends of
        // the animation are known beforehand.
        const int closed = bar->heightFor(false);
        QCOMPARE(open, bar->heightFor(true));
        QVERIFY(closed < open);
        auto* clock = bar->findChild<QVariantAnimation*>(QStringLiteral("summaryHeightClock"));
        QVERIFY(clock);

        QTest::mouseClick(bar->toggle(), Qt::LeftButton);
        // The state and the cards change at once with the click; only the height takes time.
        // Reading them before any wait is what shows this.
        QVERIFY(!report->state()->isSummaryShown());
        QVERIFY(!bar->cards()->isVisible());
        QCOMPARE(clock->state(), QAbstractAnimation::Running);
        clock->pause();
        clock->setCurrentTime(150);
        // At 150 of 300 ms the height must lie strictly between the two ends; a bar that jumped
        // would sit on one of them.
        QVERIFY2(bar->height() > closed && bar->height() < open, qPrintable(QString::number(bar->height())));
        clock->resume();
        QTRY_COMPARE(clock->state(), QAbstractAnimation::Stopped);
        QTRY_COMPARE(bar->height(), closed);
        // The toggle must outlast the closing, or the figures could not be brought back.
        QVERIFY(bar->toggle()->isVisible());
        QTest::qWait(100);
        test::shoot(&s.window.top, QStringLiteral("debt-payments-summary-hidden"));

        QTest::mouseClick(bar->toggle(), Qt::LeftButton);
        QVERIFY(report->state()->isSummaryShown());
        QVERIFY(bar->cards()->isVisible());
        QTRY_COMPARE(clock->state(), QAbstractAnimation::Stopped);
        QTRY_COMPARE(bar->height(), open);
        // Hiding and showing leaves the loaded figures as they were.
        QCOMPARE(report->totalLabel()->text(), QStringLiteral("60,000 د.ع"));
    }

    // The report's opening, its clocks held: the header comes down from above, the body and the
    // first cards rise from below, all part way in; then nothing moves and nothing keeps running.
    // A card opened fades its arrow in anew.
    void theReportComesInAndItsArrowsSwitch()
    {
        Shop s;
        DebtPaymentsReportScreen* report = s.openReport();
        QVERIFY(report);
        // Collected straight after the tab is selected and before any wait, because waiting runs
        // the event loop and the clocks with it.
        const auto clocks = report->findChildren<QVariantAnimation*>(QStringLiteral("rowEntranceClock"));
        QCOMPARE(clocks.size(), 3);
        // Held before the rows are awaited; a slow load could otherwise outlast the entrance and
        // leave nothing to observe.
        for (QVariantAnimation* clock : clocks)
            clock->pause();
        QTRY_VERIFY(report->list()->widgetFor(1));
        // All three are set to the same moment, so the header, the body and the cards are compared
        // at one known point of the entrance.
        for (QVariantAnimation* clock : clocks)
            clock->setCurrentTime(400);
        // Null when the widget has no effect or one of another kind, so the result doubles as the
        // check that an entrance is under way.
        const auto effectOf = [](QWidget* w) {
            return qobject_cast<ui::TransformEffect*>(w->graphicsEffect());
        };
        auto* header = report->findChild<QWidget*>(QStringLiteral("reportHeader"));
        QWidget* card = report->list()->widgetFor(0);
        for (QWidget* w : {header, report->currentBody(), card}) {
            QVERIFY2(effectOf(w), qPrintable(w->objectName()));
            QVERIFY(effectOf(w)->opacity() > 0 && effectOf(w)->opacity() < 1);
        }
        // A negative offset means the widget is drawn above its place, a positive one below it.
        QVERIFY(effectOf(header)->offset().y() < 0);
        QVERIFY(effectOf(report->currentBody())->offset().y() > 0);
        QVERIFY(effectOf(card)->offset().y() > 0 && effectOf(card)->offset().y() < card->height() / 2.0);
        for (QVariantAnimation* clock : clocks)
            clock->resume();
        // An effect left behind would go on redrawing the widget through it, so each must be gone
        // once its entrance ends.
        QTRY_VERIFY(!header->graphicsEffect() && !report->currentBody()->graphicsEffect() &&
                    !report->list()->widgetFor(0)->graphicsEffect());
        for (QVariantAnimation* clock : clocks)
            QCOMPARE(clock->state(), QAbstractAnimation::Stopped);

        tap(report->list()->widgetFor(0));
        auto* opened = qobject_cast<DebtPaymentCard*>(report->list()->widgetFor(0));
        // Checked without a wait: the card opens within the click, and the arrow's fade has to be
        // caught before the event loop runs it to its end.
        QVERIFY(opened->isExpanded());
        QVERIFY(effectOf(opened->arrow()) && effectOf(opened->arrow())->opacity() < 1);
        QTRY_VERIFY(!opened->arrow()->graphicsEffect());
    }

    // An amount stored as text with its thousands comma counts in its card and in the total, as
    // the program reads every amount; a text that is no amount counts nothing.
    void aPaymentsReportReadsAmountsStoredAsText()
    {
        test::FakeContext fx;
        test::TestWindow window;
        // No merchant is set up in this test, so the user id is written to the preferences by hand
        // and matches the one on the rows.
        QVERIFY(fx.prefs.setText(prefkey::UserID, QStringLiteral("m1")));
        const QString today = fx.context.clock.now().date().toString(QStringLiteral("yyyy-MM-dd"));
        // The page is nested in each payment under its table's name, the shape of a joined row.
        const RowMap page{
            {"id", QStringLiteral("p1")}, {"book_id", QStringLiteral("b1")}, {"page_number", 1}};
        // A text with a thousands comma, a plain number and a word: 2,500, 1,000 and nothing.
        const QVariantList amounts{QStringLiteral("2,500"), 1000, QStringLiteral("مبلغ")};
        RowList payments;
        for (qsizetype i = 0; i < amounts.size(); ++i)
            payments.append(RowMap{{"id", QString::number(i)},
                                   {"user_id", QStringLiteral("m1")},
                                   {"amount_paid", amounts.at(i)},
                                   {"payment_date", today},
                                   {"debt_pages", QVariant::fromValue(page)}});
        // Answers whatever is asked of the payments table with these three rows, leaving the
        // query's filters aside; null for the other tables leaves them to the fake backend.
        fx.backend.intercept = [&payments](const Query& q) -> std::optional<Result<RowList>> {
            if (q.table != QLatin1String("debt_payments"))
                return std::nullopt;
            return Result<RowList>(payments);
        };
        auto* shell = new DebtBookShell(fx.context, QStringLiteral("b1"), QStringLiteral("دفتر السوق"),
                                        QStringLiteral("#10b981"), {});
        window.navigator->push(shell);
        shell->selectTab(1);
        auto* report = qobject_cast<DebtPaymentsReportScreen*>(shell->currentScreen());
        QVERIFY(report);
        QTRY_VERIFY(!report->state()->isLoading() && report->list()->rowCount() == 3);
        // 2,500 + 1,000 + 0. The label and the state's own number are both checked, so the parsing
        // is proven apart from the formatting.
        QCOMPARE(report->totalLabel()->text(), QStringLiteral("3,500 د.ع"));
        QCOMPARE(report->state()->displayedTotal(), 3500.0);
        QStringList shown;
        for (int i = 0; i < 3; ++i) {
            auto* card = qobject_cast<DebtPaymentCard*>(report->list()->widgetFor(i));
            QVERIFY(card);
            // The fourth line of a card is the one that holds the amount.
            shown.append(card->lineTexts().value(3));
        }
        // The text that is no amount still has its card and reads as zero, so a bad value does not
        // hide the payment.
        QCOMPARE(shown, (QStringList{QStringLiteral("2,500 د.ع"), QStringLiteral("1,000 د.ع"),
                                     QStringLiteral("0 د.ع")}));
    }

    void anEmptyPaymentsReport()
    {
        // A book with no pages, and so no payments, in a shop of its own; Shop is not used because
        // it would bring its payments along.
        test::MerchantStore m;
        test::TestWindow window;
        const QString book =
            test::insertReturningId(m.store.client(), QStringLiteral("debt_books"),
                                    RowMap{{"user_id", m.merchant.id}, {"name", QStringLiteral("فارغ")}});
        auto* shell =
            new DebtBookShell(m.fx.context, book, QStringLiteral("فارغ"), QStringLiteral("#6366f1"), {});
        window.navigator->push(shell);
        shell->selectTab(1);
        auto* report = qobject_cast<DebtPaymentsReportScreen*>(shell->currentScreen());
        QTRY_VERIFY(!report->state()->isLoading());
        // The body must hold a label in place of the hidden list, so the screen is not left blank.
        QVERIFY(report->currentBody()->findChild<QLabel*>() != nullptr);
        QVERIFY(!report->list()->isVisible());
        test::shoot(&window.top, QStringLiteral("debt-payments-empty"));
    }
};

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(DebtListsViewsTest)
#include "DebtListsViewsTest.moc"
