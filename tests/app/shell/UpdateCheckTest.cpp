/*
 * Checks the update prompt from its parts up to the whole run: comparing versions, turning a row
 * into an offer, deciding whether a page appears, and opening the link. The full checks seed
 * app_updates in a StoreFixture, wrap its client in a FakeContext and pass checkForAppUpdate() a
 * PageDouble in place of the real page. The dismissed flag belongs to the caller and goes in by
 * reference; the check sets it when the page answers true and reads it on the next run. Where no
 * page appears, the diagnostic lines tell which reason stopped the check.
 */
#include "app/shell/UpdateCheck.h"

#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QTest>

using namespace velto;
using namespace velto::app;

namespace {

// One comparison of a with b; sign is 1 when a is the later version, -1 when b is, and 0 when they
// count as equal.
struct VersionCase
{
    const char* name;
    const char* a;
    const char* b;
    int sign;
};

// One app_updates row and the offer expected from it. When complete is false no offer may come
// out, so link and notes are not looked at.
struct RowCase
{
    const char* name;
    RowMap row;
    bool complete;
    const char* link;
    const char* notes;
};

// The page a check shows, as a test sees it: what it was given and what the merchant answers.
struct PageDouble
{
    QList<UpdateOffer> shown;
    bool closeAnswer = true;
    // The returned function keeps a pointer to this PageDouble, so the double must outlive the
    // check that calls it. The lambda is no coroutine itself: it records the offer and hands back
    // the task of answer(), so nothing depends on the lambda's own captures once it has returned.
    ShowUpdatePage show()
    {
        return [this](UpdateOffer offer) -> QCoro::Task<bool> {
            shown.append(offer);
            return answer();
        };
    }
    QCoro::Task<bool> answer() { co_return closeAnswer; }
};

// The row carries only download_url, so the offer's link falls through to it from the absent play
// store link.
RowMap updateRow(const char* version, const char* createdAt, const char* platform = "windows")
{
    return RowMap{{"platform", platform},
                  {"latest_version", version},
                  {"changelog", "إصلاحات"},
                  {"download_url", "https://velto.app/download"},
                  {"created_at", createdAt}};
}

} // namespace

// QTest::addColumn and QFETCH carry these structs as Qt metatypes. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace that holds them.
Q_DECLARE_METATYPE(VersionCase)
Q_DECLARE_METATYPE(RowCase)

class UpdateCheckTest : public QObject
{
    Q_OBJECT
private slots:
    void comparesTheFirstThreeNumbers_data()
    {
        QTest::addColumn<VersionCase>("c");
        // Parts are compared as numbers, not as text: in 1.10.0 against 1.9.9 the first parts tie
        // and 10 beats 9, although "10" sorts before "9". In 2.0.0-beta the third part is
        // "0-beta", which reads as 0 and ties with 2.0.0.
        const VersionCase cases[] = {
            {"a part of two digits is larger", "1.10.0", "1.9.9", 1},
            {"a missing part is zero", "1.2", "1.2.0", 0},
            {"a fourth part never counts", "1.2.3.7", "1.2.3", 0},
            {"letters read as zero", "2.0.0-beta", "2.0.0", 0},
            {"a part of letters is zero", "1.0.a", "1.0.1", -1},
            {"the first differing part decides", "2.0.0", "1.99.99", 1},
            {"smaller patch", "1.0.5", "1.0.10", -1},
            {"equal", "1.0.5", "1.0.5", 0},
        };
        for (const VersionCase& c : cases)
            QTest::newRow(c.name) << c;
    }

    void comparesTheFirstThreeNumbers()
    {
        QFETCH(VersionCase, c);
        QCOMPARE(compareVersions(c.a, c.b), c.sign);
        // Swapping the sides must flip the sign, which also covers the opposite order for each row
        // of the table; a 0 stays 0.
        QCOMPARE(compareVersions(c.b, c.a), -c.sign);
    }

    void theRowMustHoldAVersionAndALink_data()
    {
        QTest::addColumn<RowCase>("c");
        // The links are tried in the order play store, download, app store. Absent and null values
        // pass to the next one, but an empty text is taken as it is: with play_store_url "" the
        // download link is not used and the row counts as incomplete.
        const RowCase cases[] = {
            {"play store link first",
             {{"latest_version", " 1.2.0 "}, {"play_store_url", "https://p"}, {"download_url", "https://d"}},
             true,
             "https://p",
             ""},
            {"absent play store link moves on",
             {{"latest_version", "1.2.0"}, {"download_url", "https://d"}, {"changelog", "جديد"}},
             true,
             "https://d",
             "جديد"},
            {"null play store link moves on",
             {{"latest_version", "1.2.0"}, {"play_store_url", QVariant()}, {"download_url", "https://d"}},
             true,
             "https://d",
             ""},
            {"app store link last",
             {{"latest_version", "1.2.0"}, {"download_url", QVariant()}, {"app_store_url", "https://a"}},
             true,
             "https://a",
             ""},
            {"empty play store link is taken",
             {{"latest_version", "1.2.0"}, {"play_store_url", ""}, {"download_url", "https://d"}},
             false,
             "",
             ""},
            {"no link at all", {{"latest_version", "1.2.0"}}, false, "", ""},
            {"version of white space",
             {{"latest_version", "   "}, {"download_url", "https://d"}},
             false,
             "",
             ""},
            {"no version", {{"latest_version", QVariant()}, {"download_url", "https://d"}}, false, "", ""},
        };
        for (const RowCase& c : cases)
            QTest::newRow(c.name) << c;
    }

    void theRowMustHoldAVersionAndALink()
    {
        QFETCH(RowCase, c);
        const std::optional<UpdateOffer> offer = updateOfferFrom(c.row);
        QCOMPARE(offer.has_value(), c.complete);
        // An incomplete row has no offer to look into, so the checks below would read an empty
        // optional.
        if (!offer)
            return;
        // One expected version serves all complete rows; the first row holds " 1.2.0 " and so
        // shows that the outer blanks are cut.
        QCOMPARE(offer->latestVersion, QStringLiteral("1.2.0"));
        QCOMPARE(offer->link, QString::fromUtf8(c.link));
        QCOMPARE(offer->notes, QString::fromUtf8(c.notes));
    }

    // The newest row for "windows" decides, even when an older row names a higher version; other
    // platforms' rows are not read.
    void theNewestWindowsRowIsOffered()
    {
        test::StoreFixture store;
        store.seed("app_updates", updateRow("3.0.0", "2025-01-01T10:00:00"));
        // This row wins by created_at among the windows rows: June is later than January, though
        // 3.0.0 is the higher version. It is then offered because 1.0.10 is above the running
        // 1.0.5, as 10 is greater than 5.
        store.seed("app_updates", updateRow("1.0.10", "2025-06-01T10:00:00"));
        store.seed("app_updates", updateRow("9.0.0", "2025-07-01T10:00:00", "android"));
        test::FakeContext f(store.client(), store.prefs, store.clock);
        f.appInfo.m_version = "1.0.5";
        bool dismissed = false;
        PageDouble page;
        test::DiagCapture diag;
        test::run(checkForAppUpdate(f.context, dismissed, page.show()));
        QCOMPARE(page.shown.size(), 1);
        QCOMPARE(page.shown[0].latestVersion, QStringLiteral("1.0.10"));
        QCOMPARE(page.shown[0].link, QStringLiteral("https://velto.app/download"));
        QCOMPARE(page.shown[0].notes, QStringLiteral("إصلاحات"));
        // closeAnswer starts as true, so the page counts as closed by the merchant and the flag is
        // set.
        QVERIFY(dismissed);
        QVERIFY(diag.text().contains(QStringLiteral("🔕 تم تعطيل نافذة التحديث حتى إعادة تشغيل التطبيق.")));
    }

    void noPageWithoutANewerCompleteRow_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("seedRow");
        QTest::addColumn<QString>("line");
        QTest::newRow("same version")
            << "1.0.5" << true << QStringLiteral("✅ لا يوجد تحديث أحدث. الحالي: 1.0.5، المتاح: 1.0.5");
        QTest::newRow("older version")
            << "1.0.4" << true << QStringLiteral("✅ لا يوجد تحديث أحدث. الحالي: 1.0.5، المتاح: 1.0.4");
        // Two blanks are trimmed to nothing, so this row fails as incomplete before any versions
        // are compared.
        QTest::newRow("blank version")
            << "  " << true
            << QStringLiteral(
                   "⚠️ سجل التحديث ناقص (latest_version/updateUrl) للمنصة windows");
        QTest::newRow("no row") << "" << false
                                << QStringLiteral(
                                       "ℹ️ لا يوجد سجل تحديث لمنصة: windows");
    }

    void noPageWithoutANewerCompleteRow()
    {
        QFETCH(QString, version);
        QFETCH(bool, seedRow);
        QFETCH(QString, line);
        test::StoreFixture store;
        // The bytes behind constData() live until the end of the whole call expression, long
        // enough for updateRow() to put them into the row.
        if (seedRow)
            store.seed("app_updates", updateRow(version.toUtf8().constData(), "2025-06-01T10:00:00"));
        test::FakeContext f(store.client(), store.prefs, store.clock);
        f.appInfo.m_version = "1.0.5";
        bool dismissed = false;
        PageDouble page;
        test::DiagCapture diag;
        test::run(checkForAppUpdate(f.context, dismissed, page.show()));
        QVERIFY(page.shown.isEmpty());
        QVERIFY(!dismissed);
        // Four different reasons lead to the same empty page, so the exact line is what proves
        // that the intended one applied.
        QVERIFY2(diag.lines.contains(line), qPrintable(diag.text()));
    }

    // Once put off, no later check in the process asks the store or shows the page, whatever
    // context it runs in (a restart builds a new one); a page left without closing it keeps the
    // prompt on.
    void aDismissedPromptStaysAwayForTheProcess()
    {
        test::StoreFixture store;
        store.seed("app_updates", updateRow("2.0.0", "2025-06-01T10:00:00"));
        // The flag stands outside the inner block because it has to outlive the first context; it
        // is what the restarted context has in common with the first besides the store,
        // preferences and clock.
        bool dismissed = false;
        PageDouble page;
        {
            test::FakeContext f(store.client(), store.prefs, store.clock);
            // An answer of false still shows the page but leaves the flag off, so the next check
            // shows it again and the count goes from 1 to 2.
            page.closeAnswer = false;
            test::run(checkForAppUpdate(f.context, dismissed, page.show()));
            QCOMPARE(page.shown.size(), 1);
            QVERIFY(!dismissed);
            page.closeAnswer = true;
            test::run(checkForAppUpdate(f.context, dismissed, page.show()));
            QCOMPARE(page.shown.size(), 2);
            QVERIFY(dismissed);
        }
        test::FakeContext restarted(store.client(), store.prefs, store.clock);
        test::DiagCapture diag;
        test::run(checkForAppUpdate(restarted.context, dismissed, page.show()));
        QCOMPARE(page.shown.size(), 2);
        // Comparing the whole list shows that the check stopped at this line, with no further
        // report after it.
        QCOMPARE(diag.lines, QStringList{QStringLiteral(
                                 "🛑 تم تعطيل نافذة التحديث لهذه الجلسة.")});
    }

    // A failing store is written to the diagnostics only.
    void aFailingStoreShowsNothing()
    {
        test::FakeContext f;
        // The key joins the table and the operation, so the failure is meant for the select on
        // app_updates.
        f.backend.failNext.insert(
            QStringLiteral("app_updates:select"),
            Error::of(QLatin1StringView("PGRST000"), QStringLiteral("store unreachable")));
        bool dismissed = false;
        PageDouble page;
        test::DiagCapture diag;
        test::run(checkForAppUpdate(f.context, dismissed, page.show()));
        QVERIFY(page.shown.isEmpty());
        // Only the start is compared, because the rest of the line comes from the error.
        QVERIFY2(diag.text().startsWith(QStringLiteral("🔴 خطأ فحص التحديث: ")), qPrintable(diag.text()));
    }

    void theLinkOpensOutside()
    {
        test::FakeExternalLinks links;
        QVERIFY(openUpdateLink(&links, "https://velto.app/download"));
        QCOMPARE(links.opened, QList<QUrl>{QUrl("https://velto.app/download")});
        links.accept = false;
        QVERIFY(!openUpdateLink(&links, "https://velto.app/download"));
        QVERIFY(!openUpdateLink(&links, "not a link"));
        // The first link was accepted and the second refused, and both were recorded. "not a link"
        // never got that far: accept is still false at that point, so the count of 2, not the
        // returned false, shows that it was turned away earlier.
        QCOMPARE(links.opened.size(), 2);
        // Without a link opener the call returns false instead of using the null pointer.
        QVERIFY(!openUpdateLink(nullptr, "https://velto.app/download"));
    }
};

QTEST_GUILESS_MAIN(UpdateCheckTest)
#include "UpdateCheckTest.moc"
