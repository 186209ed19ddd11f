// Hostile text pasted into the inputs of the screens, over the embedded store: very long text,
// emoji and combining marks, direction controls, a lone surrogate, NUL, SQL and path syntax. A
// field that accepts the text stores it and shows it back exactly (a lone surrogate, which UTF-8
// cannot hold, as the replacement character); one that refuses it says why in Arabic; no screen
// crashes or stops answering.
#include "customers/CustomerEditScreen.h"
#include "customers/CustomerEditState.h"
#include "customers/CustomerFormBody.h"
#include "customers/CustomerFormScreen.h"
#include "customers/CustomerRecord.h"
#include "customers/CustomersScreen.h"
#include "customers/CustomersState.h"
#include "support/MerchantStore.h"
#include "support/TestWindow.h"
#include "ui/BusyButton.h"
#include "ui/LabelledField.h"
#include "ui/Overlays.h"
#include "ui/SnackBar.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <memory>

using namespace velto;

namespace {

// What UTF-8 (the store's text) holds of a text: a lone surrogate becomes U+FFFD.
QString asStored(const QString& text)
{
    return QString::fromUtf8(text.toUtf8());
}

QString longText()
{
    QString text;
    const QString piece = QStringLiteral("محمد Ali ١٢٣ 456 ");
    while (text.size() < 10'000)
        text += piece;
    text.truncate(10'000);
    // Blanks at either end are a different question (trimming); this one is about length.
    text[0] = QChar(0x0645);
    text[text.size() - 1] = QChar(0x062F);
    return text;
}

// Pastes `text` over what the field holds, as the merchant does with text from elsewhere (typing
// goes through the same insertion, but a keyboard cannot send NUL or a lone surrogate).
void paste(QWidget* field, const QString& text)
{
    field->setFocus();
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

QString fieldText(const QWidget* field)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(field))
        return line->text();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(field))
        return plain->toPlainText();
    if (const auto* rich = qobject_cast<const QTextEdit*>(field))
        return rich->toPlainText();
    return {};
}

QString snackText(const test::TestWindow& w)
{
    const ui::SnackBar* bar = w.host->currentSnackBar();
    return bar ? bar->text() : QString();
}

bool hasArabic(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF)
            return true;
    return false;
}

// The window still answers: a timer posted now runs within a moment.
bool answers()
{
    QElapsedTimer clock;
    clock.start();
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    while (!ran && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return ran;
}

const QStringList kCustomerFields{
    QStringLiteral("cust_name"),    QStringLiteral("cust_phone"),       QStringLiteral("cust_age"),
    QStringLiteral("cust_address"), QStringLiteral("cust_card_number"), QStringLiteral("cust_note"),
    QStringLiteral("spon_name"),    QStringLiteral("spon_phone"),       QStringLiteral("spon_address"),
    QStringLiteral("spon_kinship"), QStringLiteral("spon_card_number")};

} // namespace

class HostileTextTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::MerchantStore> m_shop;
    std::unique_ptr<test::TestWindow> m_window;

    AppContext& context() { return m_shop->fx.context; }
    local::Database& db() { return m_shop->store.client().database(); }

    // The one table every input is tried with.
    static void hostileValues()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("10,000 characters") << longText();
        QTest::newRow("emoji and combining marks")
            << QStringLiteral("👨‍👩‍👧‍👦 كَرِيمٌ e\u0301\u0301\u0301 🇮🇶 ﷽");
        QTest::newRow("direction controls")
            << QStringLiteral("\u202Eعلي\u202C \u2066abc\u2069 \u200F\u200E\u061C\u2067x\u2069");
        QTest::newRow("lone surrogate") << (QStringLiteral("علي") + QChar(0xD83D) + QStringLiteral("x") +
                                            QChar(0xDC00) + QStringLiteral("y"));
        QTest::newRow("NUL") << (QStringLiteral("علي") + QChar(0) + QStringLiteral("حسن"));
        QTest::newRow("SQL") << QStringLiteral("'); DROP TABLE customers; -- \" OR 1=1 %_ \\ ;");
        QTest::newRow("path") << QStringLiteral("../../etc/passwd C:\\Windows\\system32\\ /dev/null ~/.ssh");
    }

    // Waits until `page` has left the navigator; a message shown instead ends the wait.
    bool closes(QWidget* page)
    {
        const QPointer<QWidget> watched(page);
        return QTest::qWaitFor(
                   [&] {
                       return !watched || m_window->navigator->top() != watched ||
                              !snackText(*m_window).isEmpty();
                   },
                   10000) &&
               (!watched || m_window->navigator->top() != watched);
    }

    RowMap newestRow(const QString& table)
    {
        const RowList rows = m_shop->store.rows(
            test::StoreFixture::from(table).select().order(QStringLiteral("created_at"), SortOrder::Desc));
        return rows.isEmpty() ? RowMap() : rows.first();
    }

private Q_SLOTS:
    void initTestCase()
    {
        ui::Theme::apply(*qApp);
        m_shop = std::make_unique<test::MerchantStore>();
        m_window = std::make_unique<test::TestWindow>(test::TestWindowOptions{.homePage = true});
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_shop.reset();
    }

    void cleanup()
    {
        QVERIFY2(answers(), "the window stopped answering");
        while (m_window->navigator->top() != m_window->home)
            m_window->navigator->pop();
        QTRY_COMPARE(m_window->host->modalCount(), 0);
    }

    // The new account form and the edit form take every text in every field, store it and show it
    // back exactly.
    void customerFormsKeepTheText_data() { hostileValues(); }
    void customerFormsKeepTheText()
    {
        QFETCH(QString, text);
        const QString stored = asStored(text);
        m_shop->store.clock.advanceMs(1000);
        auto* form = new customers::CustomerFormScreen(context());
        m_window->navigator->push(form);
        for (const QString& column : kCustomerFields) {
            QWidget* edit = form->body()->field(column)->edit();
            paste(edit, text);
            QCOMPARE(fieldText(edit), text);
        }
        form->body()->saveButton()->click();
        QVERIFY2(closes(form), qPrintable(snackText(*m_window)));
        const RowMap row = newestRow(QStringLiteral("customers"));
        for (const QString& column : kCustomerFields)
            QVERIFY2(row.text(column) == stored, qPrintable(column));

        // Shown back by the edit form, which stores a change of it as exactly.
        auto* edit = new customers::CustomerEditScreen(context(), row.text(QStringLiteral("id")));
        m_window->navigator->push(edit);
        QTRY_VERIFY(!edit->state()->loading());
        for (const QString& column : kCustomerFields)
            QVERIFY2(fieldText(edit->body()->field(column)->edit()) == stored, qPrintable(column));
        const QString changed = text + QStringLiteral(" ٢");
        paste(edit->body()->field(QStringLiteral("cust_note"))->edit(), changed);
        paste(edit->body()->field(QStringLiteral("cust_name"))->edit(), changed);
        edit->body()->saveButton()->click();
        QVERIFY2(closes(edit), qPrintable(snackText(*m_window)));
        const RowMap updated = m_shop->store
                                   .rows(test::StoreFixture::from(QStringLiteral("customers"))
                                             .select()
                                             .eq(QStringLiteral("id"), row.text(QStringLiteral("id"))))
                                   .value(0);
        QCOMPARE(updated.text(QStringLiteral("cust_name")), asStored(changed));
        QCOMPARE(updated.text(QStringLiteral("cust_note")), asStored(changed));
        QCOMPARE(updated.text(QStringLiteral("cust_address")), stored);
    }

    // The customers' search box: any text filters without a crash or a stall, and the account
    // whose name it is stays found.
    void customerSearchFindsTheName_data() { hostileValues(); }
    void customerSearchFindsTheName()
    {
        QFETCH(QString, text);
        const QString id = test::insertReturningId(m_shop->store.client(), QStringLiteral("customers"),
                                                   RowMap{{"user_id", m_shop->merchant.id},
                                                          {"cust_name", text},
                                                          {"type", customers::kCustomerAccount}});
        auto* list = new customers::CustomersScreen(context());
        m_window->navigator->push(list);
        QTRY_VERIFY(!list->state()->isLoading());
        // As typed (a lone surrogate finds nothing stored), then as the stored name reads.
        paste(list->searchEdit(), text);
        QVERIFY(answers());
        paste(list->searchEdit(), asStored(text));
        QVERIFY(answers());
        QTRY_VERIFY(!list->state()->shownRows().isEmpty());
        QStringList found;
        for (const RowMap& row : list->state()->shownRows())
            found << row.text(QStringLiteral("id"));
        QVERIFY2(found.contains(id), qPrintable(found.join(QLatin1Char(','))));
    }
};

QTEST_MAIN(HostileTextTest)
#include "HostileTextTest.moc"
