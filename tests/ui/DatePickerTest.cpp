/*
 * Drives the date picker both as a user meets it, opened over a test window, and as a bare dialog
 * built from options. In the window tests the awaited result is watched while the test finds the
 * dialog on the top overlay layer, picks a day and clicks; the result completes only after that.
 * The bare dialogs check how the options turn into range, labels and direction.
 */
#include "ui/DatePicker.h"

#include "TaskWatch.h"
#include "support/TestWindow.h"
#include "ui/OverlayLayer.h"
#include "ui/Overlays.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QTest>

using namespace velto::ui;
using velto::test::TestWindow;
using velto::ui::test::completes;
using velto::ui::test::watch;

namespace {

// Returns null when no overlay is open or the top one holds something else. The dialog belongs to
// the overlay, so callers must not delete it.
DatePickerDialog* openPicker(const TestWindow& w)
{
    auto* layer = w.host->topLayer();
    return layer ? qobject_cast<DatePickerDialog*>(layer->content()) : nullptr;
}

} // namespace

class DatePickerTest : public QObject
{
    Q_OBJECT
private slots:
    void confirmReturnsThePickedDay()
    {
        TestWindow w(velto::test::toolkitWindowOptions());
        // The result is kept unfinished here, as it depends on the click further down.
        auto result = watch(showDatePicker(&w.top, {.initial = QDate(2025, 3, 14)}));
        auto* picker = openPicker(w);
        QVERIFY(picker);
        QCOMPARE(picker->selectedDate(), QDate(2025, 3, 14));
        picker->calendar()->setSelectedDate(QDate(2025, 4, 2));
        // Waits until the button is visible, so that the click is not sent to a hidden widget.
        QTRY_VERIFY(picker->confirmButton()->isVisible());
        QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
        QVERIFY(completes(result));
        QCOMPARE(result->value, std::optional<QDate>(QDate(2025, 4, 2)));
    }

    void cancelOrDismissGivesNothing_data()
    {
        QTest::addColumn<bool>("viaBarrier");
        QTest::newRow("cancel button") << false;
        QTest::newRow("tap outside") << true;
    }

    void cancelOrDismissGivesNothing()
    {
        QFETCH(bool, viaBarrier);
        TestWindow w(velto::test::toolkitWindowOptions());
        auto result = watch(showDatePicker(&w.top, {.initial = QDate(2025, 3, 14)}));
        auto* picker = openPicker(w);
        // Picks a day other than the initial one first, to show that a changed selection is
        // dropped too when the dialog is left without confirming.
        picker->calendar()->setSelectedDate(QDate(2025, 5, 1));
        QTRY_VERIFY(picker->cancelButton()->isVisible());
        // The point (3, 3) lies in the corner of the layer, away from the dialog, so the click
        // lands on the barrier.
        if (viaBarrier)
            QTest::mouseClick(w.host->topLayer(), Qt::LeftButton, {}, QPoint(3, 3));
        else
            QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
        QVERIFY(completes(result));
        QVERIFY(!result->value.has_value());
    }

    void initialDayIsKeptInsideTheRange_data()
    {
        QTest::addColumn<QDate>("initial");
        QTest::addColumn<QDate>("shown");
        QTest::newRow("inside") << QDate(2050, 6, 1) << QDate(2050, 6, 1);
        // A day outside the range moves to the nearest end: 5 May 1999 becomes 1 January 2000.
        QTest::newRow("before the first day") << QDate(1999, 5, 5) << QDate(2000, 1, 1);
        QTest::newRow("after the last day") << QDate(2101, 1, 1) << QDate(2100, 1, 1);
    }

    void initialDayIsKeptInsideTheRange()
    {
        QFETCH(QDate, initial);
        QFETCH(QDate, shown);
        // No first day is given, so the lower end checked below is the picker's default.
        DatePickerDialog picker({.initial = initial, .last = QDate(2100, 1, 1)});
        QCOMPARE(picker.selectedDate(), shown);
        QCOMPARE(picker.calendar()->minimumDate(), QDate(2000, 1, 1));
        QCOMPARE(picker.calendar()->maximumDate(), QDate(2100, 1, 1));
        // Days beyond the range cannot be chosen.
        picker.calendar()->setSelectedDate(QDate(2100, 6, 1));
        // Asks only that the selection stays in range, not which day the calendar keeps after
        // refusing the one in June.
        QVERIFY(picker.selectedDate() <= QDate(2100, 1, 1));
    }

    void languageSetsLabelsAndDirection_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("arabic") << QLocale(QLocale::Arabic) << QString::fromUtf8("حسنًا")
                                << QString::fromUtf8("إلغاء") << Qt::RightToLeft;
        QTest::newRow("english") << QLocale(QLocale::English) << "OK"
                                 << "Cancel" << Qt::LeftToRight;
    }

    void languageSetsLabelsAndDirection()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, confirm);
        QFETCH(QString, cancel);
        QFETCH(Qt::LayoutDirection, direction);
        DatePickerDialog picker({.initial = QDate(2025, 3, 14), .locale = locale});
        QCOMPARE(picker.confirmButton()->text(), confirm);
        QCOMPARE(picker.cancelButton()->text(), cancel);
        QCOMPARE(picker.layoutDirection(), direction);
        // Day numbers stay Latin digits in both languages.
        QCOMPARE(picker.calendar()->locale().zeroDigit(), QStringLiteral("0"));
    }
};

// Widgets need a full GUI application, which this macro creates.
QTEST_MAIN(DatePickerTest)
#include "DatePickerTest.moc"
