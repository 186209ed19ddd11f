/*
 * Supplies the texts the input tests run with, the helpers that put them into widgets and read
 * them back, and the shared store and window. A case fetches one value, pastes it with key events,
 * saves, and compares the stored row with the text after a UTF-8 round trip. The screens need
 * `start()` to have made the store and the window; `tidy()` brings that same window back to its
 * home page between cases, while rows already stored stay.
 */
#include "HostileText.h"

#include "customers/CustomerRecord.h"
#include "ui/OverlayLayer.h"
#include "ui/SnackBar.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTimer>

namespace velto::test::hostile {

namespace {

QString longText()
{
    QString text;
    const QString piece = QStringLiteral("محمد Ali ١٢٣ 456 ");
    while (text.size() < 10'000)
        text += piece;
    // The piece is 17 UTF-16 units long, so 589 of them make 10,013 and the cut leaves exactly
    // 10,000.
    text.truncate(10'000);
    // Blanks at either end are a different question (trimming); this one is about length.
    text[0] = QChar(0x0645);
    text[text.size() - 1] = QChar(0x062F);
    return text;
}

} // namespace

void addHostileValues()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("10,000 characters") << longText();
    QTest::newRow("emoji and combining marks")
        << QStringLiteral("👨‍👩‍👧‍👦 كَرِيمٌ e\u0301\u0301\u0301 🇮🇶 ﷽");
    QTest::newRow("direction controls")
        << QStringLiteral("\u202Eعلي\u202C \u2066abc\u2069 \u200F\u200E\u061C\u2067x\u2069");
    // The high half is followed by `x` and the low half by `y`, so neither finds a partner and
    // `asStored()` turns each into U+FFFD.
    QTest::newRow("lone surrogate") << (QStringLiteral("علي") + QChar(0xD83D) + QStringLiteral("x") +
                                        QChar(0xDC00) + QStringLiteral("y"));
    // A QString carries its length, so the text goes on after the zero; code that stops there
    // loses the last three letters.
    QTest::newRow("NUL") << (QStringLiteral("علي") + QChar(0) + QStringLiteral("حسن"));
    QTest::newRow("SQL") << QStringLiteral("'); DROP TABLE customers; -- \" OR 1=1 %_ \\ ;");
    QTest::newRow("path") << QStringLiteral("../../etc/passwd C:\\Windows\\system32\\ /dev/null ~/.ssh");
}

QString asStored(const QString& text)
{
    return QString::fromUtf8(text.toUtf8());
}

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
    // Another kind of widget reads as empty, which a comparison with a pasted text then reports.
    return {};
}

bool hasArabic(const QString& text)
{
    // One code unit of this block is enough, an Arabic digit such as ٢ (U+0662) included; ﷽
    // (U+FDFD) lies outside it.
    for (const QChar c : text)
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF)
            return true;
    return false;
}

bool isNumberText(const QString& text)
{
    // An empty text matches too, so a field that drops the whole paste passes; ١٢٣ does not match.
    static const QRegularExpression number(QStringLiteral("^[0-9,.]*$"));
    return number.match(text).hasMatch();
}

void clear(const QList<QLineEdit*>& edits)
{
    for (QLineEdit* edit : edits) {
        // Deleted by key like a user's edit, since `setText()` would not emit `textEdited`.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
    }
}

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

void Screens::start()
{
    ui::Theme::apply(*qApp);
    m_shop = std::make_unique<MerchantStore>();
    m_window = std::make_unique<TestWindow>(TestWindowOptions{.homePage = true});
}

bool Screens::tidy()
{
    const bool answered = answers();
    while (ui::OverlayLayer* layer = m_window->host->topLayer()) {
        ui::closeOverlay(layer->content());
        (void)QTest::qWaitFor([&] { return m_window->host->topLayer() != layer; }, 3000);
    }
    // The overlays are gone by now, so what remains above the home page are pages the case pushed.
    while (m_window->navigator->top() != m_window->home)
        m_window->navigator->pop();
    return answered && QTest::qWaitFor([&] { return m_window->host->modalCount() == 0; }, 5000);
}

void Screens::stop()
{
    // The window goes first: its screens were built on `context()`, which lives in the store's
    // fixture.
    m_window.reset();
    m_shop.reset();
}

QString Screens::snackText() const
{
    const ui::SnackBar* bar = m_window->host->currentSnackBar();
    return bar ? bar->text() : QString();
}

bool Screens::dismissSnack()
{
    if (ui::SnackBar* bar = m_window->host->currentSnackBar())
        bar->dismiss();
    return QTest::qWaitFor([&] { return snackText().isEmpty(); }, 3000);
}

bool Screens::closes(QWidget* page)
{
    const QPointer<QWidget> watched(page);
    // A message also ends the wait, so a refused save fails at once instead of after 10 s. The
    // second check then tells the two apart: only a page that was deleted or is no longer on top
    // counts as closed.
    return QTest::qWaitFor(
               [&] { return !watched || m_window->navigator->top() != watched || !snackText().isEmpty(); },
               10000) &&
           (!watched || m_window->navigator->top() != watched);
}

QString Screens::addAccount(const QString& name)
{
    return insertReturningId(
        m_shop->store.client(), QStringLiteral("customers"),
        RowMap{{"user_id", m_shop->merchant.id}, {"cust_name", name}, {"type", customers::kCustomerAccount}});
}

RowMap Screens::rowById(const QString& table, const QString& id)
{
    return m_shop->store.rows(StoreFixture::from(table).select().eq(QStringLiteral("id"), id)).value(0);
}

RowMap Screens::newestRow(const QString& table)
{
    // Rows with an equal `created_at` have no set order, so several cases advance the store's
    // clock before they save.
    const RowList rows = m_shop->store.rows(
        StoreFixture::from(table).select().order(QStringLiteral("created_at"), SortOrder::Desc));
    return rows.isEmpty() ? RowMap() : rows.first();
}

int Screens::count(const QString& table)
{
    return scalar(m_shop->store.client().database(), QStringLiteral("SELECT count(*) FROM ") + table).toInt();
}

DebtPageSeed seedDebtPage(BackendClient& client, const QString& merchant)
{
    DebtPageSeed seed;
    seed.customer = addCustomer(client, merchant, QStringLiteral("زبون الدفتر"));
    seed.book = insertReturningId(client, QStringLiteral("debt_books"),
                                  RowMap{{"user_id", merchant},
                                         {"name", QStringLiteral("دفتر")},
                                         {"color", QStringLiteral("#3b82f6")}});
    seed.page = insertReturningId(client, QStringLiteral("debt_pages"),
                                  RowMap{{"user_id", merchant},
                                         {"book_id", seed.book},
                                         {"client_id", seed.customer},
                                         {"page_number", 1},
                                         {"page_name", QStringLiteral("صفحة رقم 1")},
                                         {"due_date", QStringLiteral("2025-08-01")}});
    return seed;
}

} // namespace velto::test::hostile
