// The WhatsApp templates: where a chip's placeholder goes, the first save that adds the
// merchant's row and the later ones that change it, the refused blank text and a failed write.
#include "settings/WhatsAppTemplateState.h"

#include "backend/BackendClient.h"
#include "support/MerchantStore.h"

#include <QTest>

using namespace velto;
using namespace velto::settings;

// Checks two things apart: the insertion function as plain text and caret arithmetic, and the
// state object through its load and save tasks, each of which test::run finishes before the next
// line. The save test reads the table itself after each step, so the right notice alone does not
// pass it. It then builds a second state over the same context, as a reopened editor would. The
// failure test uses a fake context instead, whose backend can be told to fail one kind of query on
// one table.
class WhatsAppTemplateStateTest : public QObject
{
    Q_OBJECT
private slots:
    void placeholderReplacesSelection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("caret");
        // Carets are counted in QString units, as size() does: the placeholder is 6 long here, so
        // n is 6. The test body writes the same literal again, and the two must stay equal.
        const QString p = QStringLiteral("@الصنف");
        const int n = int(p.size());
        QTest::newRow("caret in the middle") << QStringLiteral("مرحبا يا") << 5 << 5
                                             << QStringLiteral("مرحبا") + p + QStringLiteral(" يا") << 5 + n;
        // The text before the selection is 7 long and "xxx" fills 7 to 10, so the full stop
        // survives and the caret lands at 7 + 6 = 13.
        QTest::newRow("selection replaced") << QStringLiteral("الصنف: xxx.") << 7 << 10
                                            << QStringLiteral("الصنف: ") + p + QStringLiteral(".") << 7 + n;
        // The start of 4 lies after the end of 1. The smaller one has to count as the start, so
        // "bcd" goes and "ef" stays.
        QTest::newRow("selection made backwards")
            << QStringLiteral("abcdef") << 4 << 1 << QStringLiteral("a") + p + QStringLiteral("ef") << 1 + n;
        QTest::newRow("empty field") << QString() << 0 << 0 << p << n;
        // A position of -1 means the end of the text, not its beginning: the caret ends at 2 + 6 =
        // 8.
        QTest::newRow("never had a caret")
            << QStringLiteral("نص") << -1 << -1 << QStringLiteral("نص") + p << 2 + n;
        QTest::newRow("past the end") << QStringLiteral("ab") << 9 << 9 << QStringLiteral("ab") + p << 2 + n;
    }
    void placeholderReplacesSelection()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, result);
        QFETCH(int, caret);
        const PlaceholderInsertion inserted =
            insertPlaceholderAtCursor(text, start, end, QStringLiteral("@الصنف"));
        QCOMPARE(inserted.text, result);
        QCOMPARE(inserted.caret, caret);
    }

    // Chips tapped one after the other appear in tap order, since the caret follows each.
    void chipsInTapOrder()
    {
        // The returned caret is passed back as both start and end, an empty selection, so no chip
        // overwrites the one before it. The expected text is a join without a separator, so
        // insertion must add no space of its own.
        PlaceholderInsertion at{QString(), 0};
        for (const QString& chip : templateKindInfo(TemplateKind::AfterPayment).chips)
            at = insertPlaceholderAtCursor(at.text, at.caret, at.caret, chip);
        QCOMPARE(at.text, templateKindInfo(TemplateKind::AfterPayment).chips.join(QString()));
        QCOMPARE(at.caret, int(at.text.size()));
    }

    // A merchant without a row starts empty; the first save inserts the trimmed text, the second
    // changes the same row. A text of blanks is refused and changes nothing.
    void firstSaveInsertsThenUpdates_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("table");
        QTest::newRow("due reminder") << int(TemplateKind::DueReminder) << QStringLiteral("WhatsappMesseges");
        QTest::newRow("after payment")
            << int(TemplateKind::AfterPayment) << QStringLiteral("WhatsappMesseges_tasded");
    }
    void firstSaveInsertsThenUpdates()
    {
        QFETCH(int, kind);
        QFETCH(QString, table);
        test::MerchantStore s;
        // Queries the table anew at each call, so every check sees what is stored at that moment
        // and not what the state believes.
        auto rows = [&] {
            return test::must(test::run(s.store.client().from(table).select(QStringLiteral("*")).execute()),
                              "read the templates");
        };
        WhatsAppTemplateState state(s.fx.context, TemplateKind(kind));
        QCOMPARE(state.info().table, table);
        QVERIFY(test::run(state.loadWhatsAppTemplate()));
        QCOMPARE(state.initialText(), QString());
        const auto notices = test::noticesOf(&state);

        QVERIFY(!test::run(state.saveWhatsAppTemplate(QStringLiteral("  \n "))));
        // takeLast removes the notice, so the check after the next save cannot pass on this one.
        QCOMPARE(notices->takeLast(), QStringLiteral("يرجى كتابة نص الرسالة"));
        QVERIFY(rows().isEmpty());

        QVERIFY(test::run(state.saveWhatsAppTemplate(QStringLiteral("  مرحبا @اسم العميل\n  شكرا  "))));
        QCOMPARE(notices->takeLast(), QStringLiteral("تم حفظ رسالة الواتساب المخصصة"));
        RowList stored = rows();
        QCOMPARE(stored.size(), 1);
        // Only the outer blanks are trimmed. The line break and the two spaces that open the
        // second line belong to the message and stay.
        QCOMPARE(stored.first().text(QStringLiteral("messege")), QStringLiteral("مرحبا @اسم العميل\n  شكرا"));
        QVERIFY(!stored.first().text(QStringLiteral("created_at")).isEmpty());

        // This state has saved nothing itself, so only its load can tell it that a row exists. The
        // count of one row further down shows that its save changed that row and added none.
        WhatsAppTemplateState again(s.fx.context, TemplateKind(kind));
        QVERIFY(test::run(again.loadWhatsAppTemplate()));
        QCOMPARE(again.initialText(), QStringLiteral("مرحبا @اسم العميل\n  شكرا"));
        QVERIFY(test::run(again.saveWhatsAppTemplate(QStringLiteral("نص جديد"))));
        stored = rows();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().text(QStringLiteral("messege")), QStringLiteral("نص جديد"));
    }

    // A failed write keeps the editor open and says so.
    void failedWriteSaysSo()
    {
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
        WhatsAppTemplateState state(fx.context, TemplateKind::DueReminder);
        QVERIFY(test::run(state.loadWhatsAppTemplate()));
        // The key is the table and the query kind. The fake drops the entry once it is used, so a
        // single insert fails, and an insert is what a merchant without a row sends.
        fx.backend.failNext.insert(QStringLiteral("WhatsappMesseges:insert"),
                                   Error::of(errc::Network, QStringLiteral("offline")));
        const auto notices = test::noticesOf(&state);
        QVERIFY(!test::run(state.saveWhatsAppTemplate(QStringLiteral("نص"))));
        QCOMPARE(*notices, QStringList{QStringLiteral("❌ فشل حفظ الرسالة: لا يوجد اتصال بالإنترنت")});
        // The saving flag has to fall on the failed path too.
        QVERIFY(!state.isSaving());
        // A load that cannot read must answer false, so that it is not taken for a merchant
        // without a template.
        fx.backend.failNext.insert(QStringLiteral("WhatsappMesseges:select"),
                                   Error::of(errc::Network, QStringLiteral("offline")));
        WhatsAppTemplateState unread(fx.context, TemplateKind::DueReminder);
        QVERIFY(!test::run(unread.loadWhatsAppTemplate()));
    }
};

QTEST_GUILESS_MAIN(WhatsAppTemplateStateTest)
#include "WhatsAppTemplateStateTest.moc"
