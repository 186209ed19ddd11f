/*
 * Drives the portal link sheet and its code dialog as a merchant would, with simulated keys and
 * clicks, and checks what is shown and what the store then holds. Each test starts the coroutine
 * under test without awaiting it, waits for its widget to appear, acts on it, and polls until the
 * coroutine has finished. Before each test a fresh store, context and window are built in that
 * order, each context taking its client, preferences and clock from the store, and they are torn
 * down in reverse. Results are read from three places: the visible labels, the window's current
 * snack bar, and SQL on the store.
 */
#include "customers/CustomerPortalLinkDialog.h"
#include "customers/CustomerPortalLinkSheet.h"
#include "customers/CustomerPortalLinkState.h"
#include "customers/PortalCodeBoxes.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"
#include "support/TestWindow.h"
#include "ui/SnackBar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace velto;
using namespace velto::customers;
using namespace velto::test;

namespace {

const QString kMerchantPhone = QStringLiteral("7701234567");
const QString kPassword = QStringLiteral("Pass-123");

// Visibility is taken relative to `root`, so a label in a hidden panel is left out, which lets the
// tests assert that a text is absent and not merely that it is present.
QStringList labelTexts(const QWidget* root)
{
    QStringList out;
    for (const QLabel* l : root->findChildren<QLabel*>())
        if (l->isVisibleTo(root)) {
            // Values of their own direction are isolated inside the Arabic lines.
            QString text = l->text();
            // U+2066 opens a left-to-right isolate and U+2069 closes it. The tests look for whole
            // label texts, so a phone wrapped in these invisible marks would not match the plain
            // one.
            text.remove(QChar(0x2066)).remove(QChar(0x2069));
            out.append(text);
        }
    return out;
}

// Asks for the code over `anchor`, leaving the answer in `into`.
QCoro::Task<> ask(QPointer<QWidget> anchor, std::optional<QString>& into, bool& finished)
{
    // Both results are references into the calling test, which must keep them alive until the
    // dialog has been answered. `finished` is set last, so once it reads true the answer is
    // already stored.
    into = co_await CustomerPortalLinkDialog::ask(anchor);
    finished = true;
}

} // namespace

// The link sheet and the code dialog in the application's window, over the embedded store.
class CustomerPortalLinkViewTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<StoreFixture> m_store;
    // Built from the store's client, preferences and clock, so it has to go before the store does.
    std::unique_ptr<FakeContext> m_fx;
    std::unique_ptr<TestWindow> m_window;
    QString m_uid;

    // Takes a variant so that a test can store a phone exactly as given, with blanks around it or
    // nothing but blanks. The returned id is what the sheet is opened with.
    QString customer(const QVariant& phone)
    {
        return m_store->seed(
            QStringLiteral("customers"),
            RowMap{{"user_id", m_uid}, {"cust_name", QStringLiteral("علي")}, {"cust_phone", phone}});
    }

    template <typename W> W* open()
    {
        // Looked up again at each poll, because the coroutine may create the widget only after
        // some turns of the event loop, which qWaitFor keeps running.
        W* found = nullptr;
        const auto shown = [&] {
            found = m_window->top.findChild<W*>();
            return found && found->isVisible();
        };
        if (!QTest::qWaitFor(shown, 3000))
            QTest::qFail("not shown", __FILE__, __LINE__);
        QTest::qWait(400); // the opening animation
        return found;
    }

    ui::SnackBar* snackBar() { return m_window->host->currentSnackBar(); }

private slots:
    // Qt Test runs this before each test function and each data row, so no customer, link or snack
    // bar carries over. The merchant is both signed in and named in the preferences under
    // "UserID", the same id the seeded customers belong to.
    void init()
    {
        m_store = std::make_unique<StoreFixture>();
        m_uid = m_store->addMerchant(kMerchantPhone, kPassword);
        QVERIFY(m_store->signIn(kMerchantPhone, kPassword));
        QVERIFY(m_store->prefs.setText(QStringLiteral("UserID"), m_uid).ok());
        m_fx = std::make_unique<FakeContext>(m_store->client(), m_store->prefs, m_store->clock);
        m_window = std::make_unique<TestWindow>(TestWindowOptions{.homePage = true});
    }
    void cleanup()
    {
        // Reverse order of init(): the window's widgets may still use the context, and the context
        // was built on parts of the store.
        m_window.reset();
        m_fx.reset();
        m_store.reset();
    }

    // The code takes digits only and the keys at once; fewer than 4 marks the error, which the
    // 4th digit clears; the boxes show dots, never the digits.
    void theDialogAsksForFourDigits()
    {
        // Starts with a value that is neither a code nor empty, so an answer that was never
        // written can't pass for a cancelled or confirmed one.
        std::optional<QString> code = QStringLiteral("unset");
        bool done = false;
        // The task is held in a local while the dialog is open; its progress is read through
        // `done`.
        auto asking = ask(m_window->home, code, done);
        auto* dialog = open<CustomerPortalLinkDialog>();
        QLineEdit* edit = dialog->boxes()->edit();
        QVERIFY(edit->hasFocus());
        QCOMPARE(dialog->layoutDirection(), Qt::LeftToRight);

        // Five keys, three kept: the letter is dropped and so is the Arabic-Indic three, while the
        // ASCII 1, 2 and 3 stay. Had that other three been converted, the text would hold four
        // digits and no error would follow.
        typeText(edit, QStringLiteral("1a2٣3"));
        QCOMPARE(edit->text(), QStringLiteral("123"));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QVERIFY(dialog->errorShown());
        QTRY_VERIFY(dialog->errorLine()->isVisible());
        QVERIFY(labelTexts(dialog).contains(QStringLiteral("الرجاء إدخال 4 أرقام كاملة")));
        QVERIFY(!done);
        QTest::qWait(250);
        shoot(&m_window->top, QStringLiteral("portal-code-error"));

        // Tapping the boxes gives the keys back to the code.
        edit->clearFocus();
        QTest::mouseClick(dialog->boxes(), Qt::LeftButton);
        QVERIFY(edit->hasFocus());
        // "123" has room for one more: the 4 completes the code and clears the error, the 5 is
        // over the limit and is dropped.
        typeText(edit, QStringLiteral("45"));
        QCOMPARE(edit->text(), QStringLiteral("1234"));
        QVERIFY(!dialog->errorShown());
        QTRY_VERIFY(!dialog->errorLine()->isVisible());
        // Boxes count from 0, so 3 is the last one. Its fill is polled until it reaches 1.0, the
        // end value, before the picture is taken.
        QTRY_COMPARE(dialog->boxes()->fill(3), 1.0);
        shoot(&m_window->top, QStringLiteral("portal-code-filled"));

        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(done);
        // The fallback text makes an empty answer fail with a readable comparison.
        QCOMPARE(code.value_or(QStringLiteral("none")), QStringLiteral("1234"));
    }

    void cancellingTheDialogGivesNoCode()
    {
        std::optional<QString> code = QStringLiteral("unset");
        bool done = false;
        auto asking = ask(m_window->home, code, done);
        auto* dialog = open<CustomerPortalLinkDialog>();
        // Two digits stay typed when the dialog is cancelled; they must not come back as a partial
        // code, and the optional must be emptied of its starting "unset".
        typeText(dialog->boxes()->edit(), QStringLiteral("12"));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(done);
        QVERIFY(!code.has_value());
    }

    // A customer without a phone: no sheet, the red message over the page.
    void noPhoneOpensNoSheet()
    {
        // Three blanks count as no phone, since the phone is trimmed before it is judged.
        const QString id = customer(QStringLiteral("   "));
        run(openPortalLinkSheet(m_window->home, m_fx->context, id));
        QCOMPARE(m_window->host->modalCount(), 0);
        QVERIFY(snackBar());
        QCOMPARE(snackBar()->text(), QStringLiteral("هذا العميل لا يمتلك رقم هاتف — لا يمكن ربط الحساب"));
        QCOMPARE(snackBar()->options().style, ui::SnackBarOptions::Style::Red);
        QCOMPARE(snackBar()->options().durationSeconds, 4.0);
        QVERIFY(!snackBar()->options().floating);
    }

    // Not linked: the trimmed phone and the link button; linking asks the code, closes the sheet
    // and says so in teal.
    void linkingFromTheSheet()
    {
        const QString phone = QStringLiteral("07501110001");
        const QString id = customer(QStringLiteral(" ") + phone + QStringLiteral(" "));
        // Not awaited, since it ends only when the sheet is closed; isReady() later tells that it
        // has.
        auto opening = openPortalLinkSheet(m_window->home, m_fx->context, id);
        auto* sheet = open<CustomerPortalLinkSheet>();
        QCOMPARE(sheet->findChild<QLineEdit*>()->text(), phone);
        QVERIFY(sheet->findChild<QLineEdit*>()->isReadOnly());
        QCOMPARE(qobject_cast<QPushButton*>(sheet->actionButton())->text(), QStringLiteral("ربط الحساب"));
        QVERIFY(!labelTexts(sheet).contains(QStringLiteral("الحساب مرتبط مسبقًا")));
        shoot(&m_window->top, QStringLiteral("portal-sheet-unlinked"));

        QTest::mouseClick(sheet->actionButton(), Qt::LeftButton);
        auto* dialog = open<CustomerPortalLinkDialog>();
        typeText(dialog->boxes()->edit(), QStringLiteral("1234"));
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(opening.isReady());
        // The code dialog and the sheet under it must both be gone, not just the dialog.
        QTRY_COMPARE(m_window->host->modalCount(), 0);
        QVERIFY(snackBar());
        QCOMPARE(snackBar()->text(), QStringLiteral("تم ربط الحساب بنجاح"));
        QCOMPARE(snackBar()->options().style, ui::SnackBarOptions::Style::Teal);
        // The link is looked up by this customer's id. A missing row would not give 1 either, so
        // this proves both that it was written and that it is active.
        QCOMPARE(scalar(m_store->db,
                        QStringLiteral("SELECT is_active FROM customer_links WHERE customer_table_id = ?"),
                        {id})
                     .toInt(),
                 1);
    }

    // Linked: the panel with the session (or its absence) and the unlink button, which deletes
    // the link, closes the sheet and says so in red.
    void theLinkedPanel_data()
    {
        QTest::addColumn<QString>("session");
        // An empty string stands for "seed no session row", not for a session with an empty time.
        QTest::newRow("without a session") << QString();
        QTest::newRow("with a session") << QStringLiteral("2025-03-14T10:22:05.000+00:00");
    }
    void theLinkedPanel()
    {
        QFETCH(QString, session);
        const QString phone = QStringLiteral("07501110002");
        const QString id = customer(phone);
        // An approved link: the store's write, since a link written active waits for its customer.
        m_store->seed(QStringLiteral("customer_links"),
                      RowMap{{"customer_table_id", id}, {"user_id", m_uid}, {"phone", phone}});
        m_store->rows(StoreFixture::from(QStringLiteral("customer_links"))
                          .update(RowMap{{"is_active", true}})
                          .eq(QStringLiteral("customer_table_id"), id));
        // A session is tied to the customer by phone alone; its row carries no customer id, so
        // both rows must use the same text.
        if (!session.isEmpty())
            m_store->seed(QStringLiteral("customer_sessions"),
                          RowMap{{"phone", phone}, {"created_at", session}});

        auto opening = openPortalLinkSheet(m_window->home, m_fx->context, id);
        auto* sheet = open<CustomerPortalLinkSheet>();
        const QStringList texts = labelTexts(sheet);
        QVERIFY(texts.contains(QStringLiteral("الحساب مرتبط مسبقًا")));
        QVERIFY(texts.contains(QStringLiteral("رقم الهاتف: ") + phone));
        if (session.isEmpty()) {
            QVERIFY(texts.contains(QStringLiteral("لا توجد جلسة نشطة")));
            QVERIFY(!texts.contains(QStringLiteral("الجهاز لديه جلسة نشطة")));
        } else {
            // The time is expected exactly as stored, with its milliseconds and offset, not
            // reformatted.
            QVERIFY(texts.contains(QStringLiteral("آخر جلسة: ") + session));
            QVERIFY(texts.contains(QStringLiteral("الجهاز لديه جلسة نشطة")));
            QVERIFY(!texts.contains(QStringLiteral("لا توجد جلسة نشطة")));
        }
        QCOMPARE(qobject_cast<QPushButton*>(sheet->actionButton())->text(), QStringLiteral("إلغاء الربط"));
        shoot(&m_window->top, session.isEmpty() ? QStringLiteral("portal-sheet-linked")
                                                : QStringLiteral("portal-sheet-linked-session"));

        QTest::mouseClick(sheet->actionButton(), Qt::LeftButton);
        QTRY_VERIFY(opening.isReady());
        QVERIFY(snackBar());
        QCOMPARE(snackBar()->text(), QStringLiteral("تم إلغاء الربط"));
        QCOMPARE(snackBar()->options().style, ui::SnackBarOptions::Style::Red);
        // Counts the whole table: unlinking has to remove the row, so one merely set inactive
        // would fail here.
        QCOMPARE(scalar(m_store->db, QStringLiteral("SELECT COUNT(*) FROM customer_links")).toInt(), 0);
    }

    // "إغلاق" closes the sheet and writes nothing.
    void closingWritesNothing()
    {
        const QString id = customer(QStringLiteral("07501110003"));
        auto opening = openPortalLinkSheet(m_window->home, m_fx->context, id);
        auto* sheet = open<CustomerPortalLinkSheet>();
        QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(opening.isReady());
        QCOMPARE(scalar(m_store->db, QStringLiteral("SELECT COUNT(*) FROM customer_links")).toInt(), 0);
        // Linking can also write a portal account, so that table is checked too.
        QCOMPARE(scalar(m_store->db, QStringLiteral("SELECT COUNT(*) FROM customer_accounts")).toInt(), 0);
    }
};

// Q_OBJECT sits in a .cpp file, so the moc output has to be included below for the test slots to
// be known to Qt.
QTEST_MAIN(CustomerPortalLinkViewTest)
#include "CustomerPortalLinkViewTest.moc"
