// The shared pieces of the payment sheets and detail pages: the picker field runs its action only on
// a tap and takes no text, a label without a value says so, the entrance follows the opening of the
// screen's page (and does nothing on a page already open), the quick error bar, and a detail line
// that cuts its value, never its label.
#include "common/views/PresentationPieces.h"

#include "common/views/DropdownField.h"
#include "support/TestWindow.h"
#include "ui/Animations.h"
#include "ui/ClampedLabel.h"
#include "ui/SnackBar.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QTest>

using namespace velto;
using namespace velto::views;

namespace {

struct Slide
{
    int index;
    int atMs;       // how long after the page started opening the entrance is looked at
    qreal minShift; // of the child's height
    qreal maxShift;
};

struct Clamp
{
    int words;
    int maxLines;
    bool clamped;
};

} // namespace

Q_DECLARE_METATYPE(Slide)
Q_DECLARE_METATYPE(Clamp)

class PresentationPiecesTest : public QObject
{
    Q_OBJECT

private slots:
    void dropdownFieldRunsItsActionOnlyOnATap();
    void labelValueRowWithoutValue();
    void slideInFollowsThePagesOpening_data();
    void slideInFollowsThePagesOpening();
    void slideInOnAnOpenPageIsInPlace();
    void quickErrorSnackIsCrimsonForThreeSeconds();
    void detailLineCutsTheValueOnly_data();
    void detailLineCutsTheValueOnly();
};

void PresentationPiecesTest::dropdownFieldRunsItsActionOnlyOnATap()
{
    test::TestWindow window;
    int taps = 0;
    DropdownField* field = dropdownField(
        QStringLiteral("2025-07-15"), QStringLiteral("calendar_today"), QStringLiteral("تاريخ الدفع"),
        [&] { ++taps; }, window.home);
    field->setGeometry(100, 100, 300, 70);
    field->show();

    // Typing changes nothing.
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("2030"));
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(field->text(), QStringLiteral("2025-07-15"));
    QCOMPARE(taps, 0);

    // A tap anywhere on it runs the action once.
    for (const QPoint at : {QPoint(4, 35), QPoint(150, 35), QPoint(296, 66)})
        QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(taps, 3);
    // A press that ends outside is no tap; a drag to select its text selects nothing.
    QTest::mousePress(field, Qt::LeftButton, Qt::NoModifier, QPoint(20, 35));
    QTest::mouseRelease(field, Qt::LeftButton, Qt::NoModifier, QPoint(400, 35));
    QCOMPARE(taps, 3);
    QCOMPARE(field->text(), QStringLiteral("2025-07-15"));
    field->setText(QStringLiteral("2025-08-14"));
    QCOMPARE(field->text(), QStringLiteral("2025-08-14"));
}

void PresentationPiecesTest::labelValueRowWithoutValue()
{
    QWidget* row = labelValueRow(QStringLiteral("الصنف"), std::nullopt);
    auto* text = row->findChild<QLabel*>(QStringLiteral("labelValueText"));
    QVERIFY(text);
    QTextDocument doc;
    doc.setHtml(text->text());
    QCOMPARE(doc.toPlainText(), QStringLiteral("الصنف: غير محدد"));
    delete row;
    // Markup in a value is shown as typed.
    row = labelValueRow(QStringLiteral("اسم العميل"), QStringLiteral("<b>علي</b>"));
    doc.setHtml(row->findChild<QLabel*>(QStringLiteral("labelValueText"))->text());
    QCOMPARE(doc.toPlainText(), QStringLiteral("اسم العميل: <b>علي</b>"));
    delete row;
}

void PresentationPiecesTest::slideInFollowsThePagesOpening_data()
{
    QTest::addColumn<Slide>("s");
    // Index 0 moves from the start; index 5 waits for half the opening, shifted by its full height.
    QTest::newRow("first, early") << Slide{0, 60, 0.05, 0.45};
    QTest::newRow("sixth, before half") << Slide{5, 100, 0.95, 1.0};
    QTest::newRow("sixth, after the opening") << Slide{5, 450, -0.01, 0.01};
}

void PresentationPiecesTest::slideInFollowsThePagesOpening()
{
    QFETCH(Slide, s);
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    auto* page = new ui::Page;
    window.navigator->push(page);
    auto* child = new QLabel(QStringLiteral("قسم"));
    child->setFixedHeight(100);
    QWidget* wrapper = staggeredSlideIn(page, child, s.index);
    wrapper->setParent(page);
    wrapper->setGeometry(0, 200, 400, 100);
    wrapper->show();
    QTest::qWait(s.atMs);
    auto* effect = qobject_cast<ui::TransformEffect*>(wrapper->graphicsEffect());
    const qreal shift = effect ? effect->offset().y() / wrapper->height() : 0.0;
    QVERIFY2(shift >= s.minShift && shift <= s.maxShift, qPrintable(QString::number(shift)));
    if (s.atMs < 300)
        QVERIFY(effect && effect->opacity() < 1.0);
}

void PresentationPiecesTest::slideInOnAnOpenPageIsInPlace()
{
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    QTest::qWait(400);
    // A sheet's sections, numbered after the screen that opened it: drawn in place at once.
    QWidget* wrapper = staggeredSlideIn(window.home, new QLabel(QStringLiteral("قسم")), 5);
    wrapper->setParent(window.home);
    wrapper->show();
    QCOMPARE(wrapper->graphicsEffect(), nullptr);
}

void PresentationPiecesTest::quickErrorSnackIsCrimsonForThreeSeconds()
{
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    showQuickErrorSnack(window.home, QStringLiteral("لا يمكن تحديد هوية المستخدم."));
    ui::SnackBar* bar = window.host->currentSnackBar();
    QVERIFY(bar);
    QCOMPARE(bar->text(), QStringLiteral("لا يمكن تحديد هوية المستخدم."));
    QCOMPARE(bar->options().background, QColor(207, 39, 79));
    QCOMPARE(bar->options().durationSeconds, 3.0);
    QVERIFY(bar->options().floating);
    QVERIFY(!bar->options().icon.isEmpty());
}

void PresentationPiecesTest::detailLineCutsTheValueOnly_data()
{
    QTest::addColumn<Clamp>("c");
    QTest::newRow("short, one line") << Clamp{3, 1, false};
    QTest::newRow("long, one line") << Clamp{60, 1, true};
    QTest::newRow("long, three lines") << Clamp{60, 3, true};
    QTest::newRow("fits in three lines") << Clamp{12, 3, false};
}

void PresentationPiecesTest::detailLineCutsTheValueOnly()
{
    QFETCH(Clamp, c);
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    QStringList words;
    for (int i = 0; i < c.words; ++i)
        words.append(QStringLiteral("ملاحظة"));
    QWidget* row = detailLine(QStringLiteral("ملاحظات الدفعة:"), words.join(QLatin1Char(' ')),
                              ui::Theme::primary, c.maxLines, window.home);
    row->setGeometry(0, 0, 420, row->sizeHint().height());
    row->show();
    QTest::qWait(20);
    auto* label = row->findChild<QLabel*>(QStringLiteral("detailLabel"));
    auto* value = row->findChild<ui::ClampedLabel*>(QStringLiteral("detailValue"));
    QVERIFY(label && value);
    QCOMPARE(value->isElided(), c.clamped);
    // The label keeps its whole text's width.
    QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
    const int lines = value->height() / value->fontMetrics().lineSpacing();
    QVERIFY2(lines <= c.maxLines, qPrintable(QString::number(lines)));
}

QTEST_MAIN(PresentationPiecesTest)
#include "PresentationPiecesTest.moc"
