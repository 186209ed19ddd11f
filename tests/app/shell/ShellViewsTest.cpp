/*
 * Measures parts of the shell's views on real widgets and text layouts: names cut to two lines,
 * the shadow under the selected navigation item, and the scroll position a tab returns to. The cut
 * text is laid out again here, so the line limit is checked apart from the code that cuts. For
 * scrolling, one screen is saved under a tab number and destroyed, then a fresh one is restored
 * from the same storage. Effects that may come later are polled.
 */
#include "app/shell/ShellPageStorage.h"
#include "common/views/SideNavItem.h"
#include "common/views/SideNavigationPanel.h"
#include "support/FakeContext.h"
#include "support/TestWindow.h"
#include "ui/Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>

using namespace velto;
using namespace velto::app;

namespace {

// How many lines `text` takes at `width` in `font`, wrapped as a label wraps it.
int linesOf(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    // A word wider than the line may break inside, so a name without spaces still gives a true
    // line count.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    // createLine() returns an invalid line once the text is used up. The width has to be set
    // before the next call, because it decides how much text the current line takes.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

// A screen with one scroll area whose content is `height` pixels tall.
struct ScrollingScreen
{
    // Declared before the area, which takes it as its parent. The screen owns the area, and
    // setWidget() hands the content to the area, so nothing is deleted by hand.
    QWidget screen;
    QScrollArea* area = new QScrollArea(&screen);
    QWidget* content = new QWidget;

    explicit ScrollingScreen(int height)
    {
        screen.resize(400, 300);
        area->setGeometry(0, 0, 400, 300);
        content->setFixedSize(380, height);
        area->setWidget(content);
        screen.show();
    }
    QScrollBar* bar() const { return area->verticalScrollBar(); }
};

} // namespace

// The way back to a tab's screen, as the rows it builds arrive.
struct ScrollReturn
{
    bool rowsArriveLater = false;
    bool otherScreen = false;
    // The scroll comes after the restore but before the late rows.
    bool merchantScrollsFirst = false;
    // The bar's final value; -1 stands for wherever the merchant's own scroll left it.
    int expected = 0;
};
Q_DECLARE_METATYPE(ScrollReturn)

class ShellViewsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void namesAreCutAfterTwoLines_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << "علي" << false;
        QTest::newRow("two lines") << "محمد عبد الرحمن علي حسن الساعدي" << false;
        QTest::newRow("many lines") << QString("محمد عبد الرحمن علي حسن الساعدي ").repeated(4).trimmed()
                                    << true;
        // Sixty letters without a space can be wrapped only inside the word.
        QTest::newRow("one endless word") << QString(60, QChar(0x0645)) << true;
    }
    void namesAreCutAfterTwoLines()
    {
        QFETCH(QString, name);
        QFETCH(bool, cut);
        const QFont font = ui::Theme::font(18, QFont::Bold);
        const int width = 260;
        const QString shown = elideToLines(name, font, width, 2);
        // A name that fits has to come back unchanged, not merely without an ellipsis.
        QCOMPARE(shown != name, cut);
        QVERIFY(linesOf(shown, font, width) <= 2);
        if (cut) {
            // A font without the ellipsis sign gets three dots.
            QVERIFY(shown.endsWith(QChar(0x2026)) || shown.endsWith(QStringLiteral("...")));
            // The cut keeps as much of the name as fits.
            QVERIFY(shown.size() > 10);
        }
    }

    void selectedItemIsRaised()
    {
        test::FakeContext fx;
        test::TestWindow w;
        const QList<SideNavDestination> items{{QStringLiteral("home"), QStringLiteral("الرئيسية")},
                                              {QStringLiteral("receipt_long"), QStringLiteral("الأقساط")},
                                              {QStringLiteral("payments"), QStringLiteral("الدفعات")}};
        // The window owns the panel and is declared after the context, so the panel is destroyed
        // while the context still exists.
        auto* panel = new SideNavigationPanel(fx.context, 0, items, &w.top);
        panel->show();
        const auto raised = [](SideNavItem* item) { return item->shadow()->isEnabled(); };
        QTRY_VERIFY(raised(panel->items()[0]));
        QVERIFY(!raised(panel->items()[1]));
        QCOMPARE(panel->items()[0]->shadow()->offset(), QPointF(0, 6));
        panel->setSelectedIndex(2);
        QTRY_VERIFY(!raised(panel->items()[0]));
        // No wait here: once the old item has lost its shadow, the new one must already have its
        // own.
        QVERIFY(raised(panel->items()[2]));
        // 64 of 255 is about a quarter opacity.
        QTRY_COMPARE(panel->items()[2]->shadow()->color().alpha(), 64);
    }

    void tabsComeBackWhereTheyWereScrolled_data()
    {
        QTest::addColumn<ScrollReturn>("way");
        QTest::newRow("rows at once") << ScrollReturn{.expected = 500};
        QTest::newRow("rows later") << ScrollReturn{.rowsArriveLater = true, .expected = 500};
        QTest::newRow("another tab's screen") << ScrollReturn{.otherScreen = true, .expected = 0};
        QTest::newRow("merchant scrolls first")
            << ScrollReturn{.rowsArriveLater = true, .merchantScrollsFirst = true, .expected = -1};
    }
    void tabsComeBackWhereTheyWereScrolled()
    {
        QFETCH(ScrollReturn, way);
        ShellPageStorage storage;
        {
            ScrollingScreen first(2000);
            first.bar()->setValue(500);
            storage.save(1, &first.screen);
        }
        // In a view 300 pixels tall, 350 pixels of content leave a range of about 50, so 500
        // cannot be reached until the rows arrive; 2000 pixels allow it at once.
        ScrollingScreen again(way.rowsArriveLater ? 350 : 2000);
        // Nothing was saved under 2, so that screen stays at the top.
        storage.restore(way.otherScreen ? 2 : 1, &again.screen);
        int moved = -1;
        if (way.merchantScrollsFirst) {
            // triggerAction() emits actionTriggered as a user's scroll does, which setValue()
            // alone would not. The saved position must then no longer be applied.
            again.bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            moved = again.bar()->value();
        }
        if (way.rowsArriveLater)
            again.content->setFixedSize(380, 2000);
        QTRY_COMPARE(again.bar()->value(), way.expected < 0 ? moved : way.expected);
    }
};

QTEST_MAIN(ShellViewsTest)
#include "ShellViewsTest.moc"
