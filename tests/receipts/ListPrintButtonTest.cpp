// The lists' print button: its icon (or its ring while it runs) and its label side by side in the
// middle, in each of its states, in a right-to-left window as the application shows it.
#include "common/views/ProgressRing.h"
#include "receipts/lists/ListSheetChrome.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

using namespace velto;
using namespace velto::receipts;

namespace {

struct ButtonState
{
    int selected = 0;
    bool running = false;
    bool enabled = false;
    QString text;
};

// The columns of `area` in `shot` where something is drawn on the button's fill: the label and
// the icon or ring. The fill is read at the area's start.
std::pair<int, int> drawnSpan(const QImage& shot, const QRect& area)
{
    const QColor fill = shot.pixelColor(area.left(), area.center().y());
    int left = area.right() + 1, right = area.left() - 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            const int apart =
                qAbs(c.red() - fill.red()) + qAbs(c.green() - fill.green()) + qAbs(c.blue() - fill.blue());
            if (apart > 90) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    return {left, right};
}

} // namespace

Q_DECLARE_METATYPE(ButtonState)

class ListPrintButtonTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ui::Theme::apply(*qApp); }

    void iconAndLabelStayTogether_data()
    {
        QTest::addColumn<ButtonState>("s");
        QTest::newRow("enabled") << ButtonState{3, false, true, QStringLiteral("طباعة (3)")};
        QTest::newRow("disabled, nothing ticked")
            << ButtonState{0, false, false, QStringLiteral("طباعة (0)")};
        QTest::newRow("running") << ButtonState{3, true, false, QStringLiteral("جاري الطباعة...")};
    }
    void iconAndLabelStayTogether()
    {
        QFETCH(ButtonState, s);
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(30, 30, 30, 30);
        auto* button = new ListPrintButton(&window);
        column->addWidget(button);
        window.resize(700, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        button->show(s.selected, s.running);
        QCOMPARE(button->isEnabled(), s.enabled);
        QCOMPARE(button->text(), s.text);
        QCOMPARE(button->ring()->isVisible(), s.running);
        QTest::qWait(50);

        const QImage shot = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString shots = qEnvironmentVariable("VELTO_SHOTS");
        if (!shots.isEmpty())
            shot.save(QDir(shots).filePath(QStringLiteral("list-print-button-%1.png")
                                               .arg(QString::fromLatin1(QTest::currentDataTag())
                                                        .replace(QLatin1Char(' '), QLatin1Char('-'))
                                                        .remove(QLatin1Char(',')))));
        const QRect inside = button->rect().adjusted(14, 6, -14, -6);
        const auto [left, right] = drawnSpan(shot, inside);
        QVERIFY(left < right);
        const int middle = (left + right) / 2;
        // The icon, 8 pixels, then the label: the group no wider than that and centred.
        const int group = button->iconSize().width() + 8 + button->fontMetrics().horizontalAdvance(s.text);
        QVERIFY2(qAbs(middle - button->width() / 2) <= 6,
                 qPrintable(QStringLiteral("drawn from %1 to %2 on a button %3 wide")
                                .arg(left)
                                .arg(right)
                                .arg(button->width())));
        QVERIFY2(right - left <= group + 6,
                 qPrintable(QStringLiteral("%1 > %2").arg(right - left).arg(group)));
        // Right to left: the icon, or the ring in its place, at the right of the label.
        const QRect icon = button->iconRect();
        QVERIFY(!icon.isEmpty());
        QVERIFY(icon.left() > button->width() / 2);
        if (s.running)
            QVERIFY((button->ring()->geometry().center() - icon.center()).manhattanLength() <= 2);
    }
};

QTEST_MAIN(ListPrintButtonTest)
#include "ListPrintButtonTest.moc"
