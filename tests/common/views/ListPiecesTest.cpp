// The daily lists' card pieces: the money text reads only plain numbers, the selection box changes
// only when its owner says so and settles at its full size only while selected, the detail line
// names a missing value.
#include "common/views/ListPieces.h"

#include "support/TestWindow.h"

#include <QLabel>
#include <QTest>

using namespace velto;
using namespace velto::views;

class ListPiecesTest : public QObject
{
    Q_OBJECT

private slots:
    void moneyText_data();
    void moneyText();
    void checkboxChangesOnlyThroughItsOwner();
    void checkboxScaleFollowsTheValue();
    void detailLineWithoutValue();
};

void ListPiecesTest::moneyText_data()
{
    // The values are variants because the amount may arrive as a number, as text or not at all.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole number") << QVariant(1234567) << QStringLiteral("1,234,567");
    QTest::newRow("decimal text") << QVariant(QStringLiteral("150000.0")) << QStringLiteral("150,000");
    // Rounded to the nearest whole number; cutting off the fraction would give 2,499.
    QTest::newRow("double rounds") << QVariant(2499.6) << QStringLiteral("2,500");
    QTest::newRow("padded text") << QVariant(QStringLiteral(" 50000 ")) << QStringLiteral("50,000");
    QTest::newRow("missing") << QVariant() << QStringLiteral("0");
    // The function cannot read its own output: text already formatted as "1,500" comes back as
    // "0", so pass the raw value.
    QTest::newRow("separators are not a number") << QVariant(QStringLiteral("1,500")) << QStringLiteral("0");
    QTest::newRow("words") << QVariant(QStringLiteral("abc")) << QStringLiteral("0");
}

void ListPiecesTest::moneyText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(listMoneyText(value), text);
}

void ListPiecesTest::checkboxChangesOnlyThroughItsOwner()
{
    test::TestWindow window;
    QList<bool> asked;
    // This owner only records what it is asked and never calls setSelected. The box is declared
    // after the window so that it is destroyed first; otherwise the parent would delete an object
    // on the stack.
    SelectionCheckbox box(
        false, [&](bool value) { asked << value; }, &window.top);
    box.show();
    QTest::mouseClick(&box, Qt::LeftButton, {}, box.rect().center());
    QCOMPARE(asked, QList<bool>{true});
    QVERIFY(!box.isSelected()); // the owner ignored the request
    QTest::mouseClick(&box, Qt::LeftButton, {}, box.rect().center());
    // The request is the opposite of the current value. That is still false after the ignored
    // click, so true is asked for again.
    QCOMPARE(asked, (QList<bool>{true, true}));

    box.setSelected(true);
    QTest::mouseClick(&box, Qt::LeftButton, {}, box.rect().center());
    // Now selected, the box asks for false and again waits for its owner.
    QCOMPARE(asked.last(), false);
    QVERIFY(box.isSelected());
    QCOMPARE(box.size(), QSize(24, 24));
}

void ListPiecesTest::checkboxScaleFollowsTheValue()
{
    test::TestWindow window;
    // No callback is needed, as nothing is clicked in this test.
    SelectionCheckbox unselected(false, {}, &window.top);
    QCOMPARE(unselected.scale(), 0.8);
    QCOMPARE(unselected.fill(), 0.0);

    SelectionCheckbox created(true, {}, &window.top);
    // Has to be read before the event loop runs, while the animation is still at its start near
    // 0.8.
    QVERIFY(created.scale() < 0.81); // grows into place
    // Keeps processing events until the value is reached, for at most a second.
    QTRY_COMPARE_WITH_TIMEOUT(created.scale(), 1.0, 1000);
    QCOMPARE(created.fill(), 1.0);

    // Growing overshoots a little before it settles; shrinking ends at 80 %.
    unselected.setSelected(true);
    qreal largest = 0;
    QElapsedTimer timer;
    timer.start();
    // The peak lasts only briefly, so the scale is sampled about every 5 ms; qWait also runs the
    // events that move the animation on.
    while (timer.elapsed() < 400) {
        largest = std::max(largest, unselected.scale());
        QTest::qWait(5);
    }
    QVERIFY2(largest > 1.0, qPrintable(QString::number(largest)));
    // Compared without waiting, so growing has to be finished within the 400 ms sampled above.
    QCOMPARE(unselected.scale(), 1.0);
    unselected.setSelected(false);
    QTRY_COMPARE_WITH_TIMEOUT(unselected.scale(), 0.8, 1000);
    QCOMPARE(unselected.fill(), 0.0);
}

void ListPiecesTest::detailLineWithoutValue()
{
    // The row is created without a parent, so the test owns it and has to delete it.
    std::unique_ptr<QWidget> none(
        iconLabelValueRow(QStringLiteral("event"), QStringLiteral("تاريخ الاستحقاق:"), std::nullopt));
    // The labels are found by object name, which makes "rowValue" and "rowLabel" part of what the
    // row promises.
    QCOMPARE(none->findChild<QLabel*>(QStringLiteral("rowValue"))->text(), QStringLiteral("غير محدد"));
    QCOMPARE(none->findChild<QLabel*>(QStringLiteral("rowLabel"))->text(),
             QStringLiteral("تاريخ الاستحقاق:"));
    std::unique_ptr<QWidget> some(
        iconLabelValueRow(QStringLiteral("event"), QStringLiteral("x"), QStringLiteral("2026-03-05")));
    QCOMPARE(some->findChild<QLabel*>(QStringLiteral("rowValue"))->text(), QStringLiteral("2026-03-05"));
}

// Widgets need a full QApplication, which the guiless variant would not create.
QTEST_MAIN(ListPiecesTest)
#include "ListPiecesTest.moc"
