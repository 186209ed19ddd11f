// The clamped label: a text that fits stays whole on its lines; a longer one is cut on its last
// allowed line with an ellipsis, and the label asks for exactly the height of the lines it shows.
#include "ui/ClampedLabel.h"

#include "ui/Theme.h"

#include <QTest>

using namespace velto::ui;

namespace {

struct Clamp
{
    QString text;
    int width;
    int maximumLines;
    int lines;
    bool elided;
};

const QString sentence = QStringLiteral(
    "⚠️ تعذر إيجاد الطابعة \"XP-58 Receipt Printer\" على ويندوز.");

} // namespace

Q_DECLARE_METATYPE(Clamp)

class ClampedLabelTest : public QObject
{
    Q_OBJECT

private slots:
    void clampsTheText_data();
    void clampsTheText();
};

void ClampedLabelTest::clampsTheText_data()
{
    QTest::addColumn<Clamp>("c");
    QTest::newRow("fits on one line") << Clamp{sentence, 900, 2, 1, false};
    QTest::newRow("wraps onto two") << Clamp{sentence, 230, 2, 2, false};
    QTest::newRow("cut on the second") << Clamp{sentence + QLatin1Char(' ') + sentence, 150, 2, 2, true};
    QTest::newRow("one line allowed") << Clamp{sentence, 150, 1, 1, true};
    QTest::newRow("empty") << Clamp{QString(), 300, 2, 0, false};
}

void ClampedLabelTest::clampsTheText()
{
    QFETCH(Clamp, c);
    ClampedLabel label(c.maximumLines);
    label.setLayoutDirection(Qt::RightToLeft);
    label.setFont(Theme::pixelFont(13, QFont::DemiBold));
    label.setText(c.text);
    label.resize(c.width, 100);
    const QStringList lines = label.shownLines();
    QCOMPARE(lines.size(), c.lines);
    QCOMPARE(label.isElided(), c.elided);
    const QFontMetrics fm(label.font());
    for (const QString& line : lines)
        QVERIFY2(fm.horizontalAdvance(line) <= c.width, qPrintable(line));
    // Nothing is lost but what the ellipsis stands for.
    if (!c.elided)
        QCOMPARE(lines.join(QLatin1Char(' ')).simplified(), c.text.simplified());
    QCOMPARE(label.heightForWidth(c.width), fm.lineSpacing() * qMax(1, c.lines));
}

QTEST_MAIN(ClampedLabelTest)
#include "ClampedLabelTest.moc"
