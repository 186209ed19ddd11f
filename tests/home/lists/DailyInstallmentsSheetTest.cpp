// The late and due-today sheets on the embedded store: placeholders while loading, the cards with
// their badge and overdue block, the empty text, a failed load with its retry, the selection from
// a card and from select-all counted on both buttons, the reminder progress on its button, and the
// row actions reached by dragging a card.
#include "home/lists/DailyInstallmentsSheet.h"

#include "common/views/ListPieces.h"
#include "home/lists/DailyInstallmentCard.h"
#include "home/lists/DailyListsFixture.h"
#include "installments/receive/ReceiveInstallmentFlow.h"
#include "installments/receive/ReceiveInstallmentSheet.h"
#include "support/TestWindow.h"
#include "ui/DropDown.h"
#include "ui/OverlayLayer.h"
#include "ui/Theme.h"
#include "ui/ToggleSwitch.h"
#include "ui/VirtualColumn.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace velto;
using namespace velto::home;
using namespace velto::test;

namespace {

struct Open
{
    Ledger data;
    TestWindow window;
    QPointer<DailyInstallmentsSheet> sheet;

    void open(DailyListKind kind)
    {
        showDailyInstallmentsSheet(window.navigator, data.fx.context, kind);
        QTRY_VERIFY(window.top.findChild<DailyInstallmentsSheet*>());
        sheet = window.top.findChild<DailyInstallmentsSheet*>();
        QTest::qWait(400); // the sheet slides up
    }
    DailyInstallmentCard* card(int row) const
    {
        return static_cast<DailyInstallmentCard*>(sheet->column()->widgetFor(row));
    }
    QString text(QWidget* in, const QString& name) const { return in->findChild<QLabel*>(name)->text(); }
};

// Drags `card` sideways by `dx` pixels with the mouse.
void drag(QWidget* card, int dx)
{
    const QPoint from = card->rect().center();
    QTest::mousePress(card, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step) {
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx * step / 10, 0)),
                         card->mapToGlobal(QPointF(from + QPoint(dx * step / 10, 0))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(card, &move);
    }
    QTest::mouseRelease(card, Qt::LeftButton, {}, from + QPoint(dx, 0));
    QTest::qWait(300);
}

} // namespace

class DailyInstallmentsSheetTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ui::Theme::apply(*qApp); }

    void lateSheet()
    {
        Open o;
        const QString sara = addCustomer(*o.data.client, o.data.merchant.id, QStringLiteral("سارة محمود"));
        const QString ali = addCustomer(*o.data.client, o.data.merchant.id, QStringLiteral("علي حسن"));
        addGroup(*o.data.client, o.data.merchant.id, QStringLiteral("السوق"));
        const QString overdue = o.data.contract(sara, "2025-12-05", 400000, "monthly");
        o.data.contract(ali, "2026-02-21", 50000, "monthly", {}, 50000, QStringLiteral("غسالة أوتوماتيك"));
        o.data.contract(ali, "2026-03-04", 15000, "weekly", {}, 5000, QStringLiteral("مكيف هواء"));
        o.data.contract(sara, "2026-03-05", 15000, "weekly"); // due today: not here
        o.data.flaky.loadDelayMs = 1500;
        o.open(DailyListKind::Late);

        QCOMPARE(o.sheet->body(), DailyInstallmentsSheet::Body::Loading);
        shoot(&o.window.top, QStringLiteral("late-loading"));
        QTRY_COMPARE_WITH_TIMEOUT(o.sheet->body(), DailyInstallmentsSheet::Body::Cards, 5000);
        o.data.flaky.loadDelayMs = 0;
        QCOMPARE(o.sheet->state().rows().size(), 3);
        QTest::qWait(100);
        DailyInstallmentCard* last = o.card(2);
        QVERIFY(last);
        QCOMPARE(last->id(), overdue);
        QCOMPARE(o.text(last, "badge"), QStringLiteral("شهري - متأخر 90 يوم"));
        QCOMPARE(o.text(last->findChild<QWidget*>("overdueAmount"), "rowValue"),
                 QStringLiteral("(3 × 50,000) = 150,000 د.ع"));
        QCOMPARE(o.text(last->findChild<QWidget*>("overdueMonths"), "rowValue"), QStringLiteral("3 شهر"));
        QVERIFY(!o.card(1)->findChild<QWidget*>("overdueAmount")); // one payment left
        QVERIFY(!o.sheet->printButton()->isEnabled());
        QVERIFY(!o.sheet->remindersButton()->isEnabled());
        QCOMPARE(o.sheet->printButton()->text(), QStringLiteral("طباعة (0)"));

        // A tap on a card and the box of another select them; select-all takes every row.
        QTest::mouseClick(o.card(0), Qt::LeftButton, {}, o.card(0)->rect().center());
        QCOMPARE(o.sheet->state().selectedIds().size(), 1);
        auto* box = o.card(2)->findChild<views::SelectionCheckbox*>();
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QCOMPARE(o.sheet->state().selectedIds().size(), 2);
        QCOMPARE(o.sheet->printButton()->text(), QStringLiteral("طباعة (2)"));
        QCOMPARE(o.sheet->remindersButton()->text(), QStringLiteral("إرسال إشعار (2)"));
        QVERIFY(o.sheet->printButton()->isEnabled());
        QTRY_COMPARE(o.card(2)->findChild<views::SelectionCheckbox*>()->isSelected(), true);
        QTest::mouseClick(o.sheet->selectAllBox(), Qt::LeftButton, {},
                          o.sheet->selectAllBox()->rect().center());
        QCOMPARE(o.sheet->state().selectedIds().size(), 3);
        QTRY_VERIFY(o.sheet->selectAllBox()->isSelected());
        QTest::qWait(400);
        shoot(&o.window.top, QStringLiteral("late-loaded"));
        o.sheet->column()->verticalScrollBar()->setValue(o.sheet->column()->verticalScrollBar()->maximum());
        QTest::qWait(50);
        shoot(&o.window.top, QStringLiteral("late-overdue"));
        o.sheet->column()->verticalScrollBar()->setValue(0);
        QTest::qWait(50);

        // Dragging from the start side shows the receive action; from the end side the message
        // and the call; the list's scrolling closes them.
        DailyInstallmentCard* first = o.card(0);
        drag(first, -200); // towards the end side of a right-to-left list
        QCOMPARE(first->reveal(), DailyInstallmentCard::Reveal::Start);
        QVERIFY(first->findChild<QWidget*>("startActions")->isVisible());
        shoot(&o.window.top, QStringLiteral("late-start-actions"));
        drag(first, 400);
        QCOMPARE(first->reveal(), DailyInstallmentCard::Reveal::End);
        const QList<QPushButton*> end =
            first->findChild<QWidget*>("endActions")->findChildren<QPushButton*>();
        QCOMPARE(end.size(), 2);
        QCOMPARE(end.at(0)->text(), QStringLiteral("رسالة"));
        QCOMPARE(end.at(1)->text(), QStringLiteral("اتصال"));
        shoot(&o.window.top, QStringLiteral("late-end-actions"));
        QCOMPARE(o.sheet->state().selectedIds().size(), 3); // a drag is no tap

        // The group switch shows the group choice, with "بدون مجموعة" first; choosing it reloads.
        o.sheet->groupSwitch()->click();
        QVERIFY(o.sheet->groupChoice()->isVisible());
        QCOMPARE(o.sheet->groupChoice()->count(), 2);
        QCOMPARE(o.sheet->groupChoice()->itemText(0), QStringLiteral("بدون مجموعة"));
        QTRY_COMPARE(o.sheet->body(), DailyInstallmentsSheet::Body::Cards);
        shoot(&o.window.top, QStringLiteral("late-group"));

        // The print takes the selected rows to the preview page; the button is free again.
        o.sheet->printButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(o.window.host->modalCount() == 2, 5000);
        QTRY_VERIFY(!o.sheet->state().isPrintRunning());
        QVERIFY(o.sheet->printButton()->isEnabled());
        QTest::qWait(400);
        shoot(&o.window.top, QStringLiteral("late-print-preview"));
        // Escape leaves the preview for the list, as its back arrow does.
        QTest::keyClick(o.window.host->topLayer()->content(), Qt::Key_Escape);
        QTRY_COMPARE(o.window.host->modalCount(), 1);
        QVERIFY(o.sheet->isVisible());
        QTest::qWait(400);

        // Reminders: the progress replaces the count, the button is busy until the end.
        o.data.link(ali, QStringLiteral("7501110002"), true);
        o.sheet->state().setReminderPause(300);
        o.sheet->remindersButton()->click();
        QVERIFY(!o.sheet->remindersButton()->isEnabled());
        QTRY_COMPARE(o.sheet->remindersButton()->text(), QStringLiteral("33%"));
        QTRY_COMPARE_WITH_TIMEOUT(o.sheet->remindersButton()->text(), QStringLiteral("إرسال إشعار (3)"),
                                  5000);
        QVERIFY(o.sheet->remindersButton()->isEnabled());
    }

    void dueTodaySheet()
    {
        Open o;
        const QString sara = addCustomer(*o.data.client, o.data.merchant.id, QStringLiteral("سارة محمود"));
        o.data.contract(sara, "2026-03-05", 15000, "monthly");
        o.data.contract(sara, "2026-03-05", 1, "", {}, 5000, QStringLiteral("مكيف هواء"));
        o.data.contract(sara, "2026-03-04", 15000, "monthly"); // late: not here
        o.open(DailyListKind::DueToday);
        QTRY_COMPARE(o.sheet->body(), DailyInstallmentsSheet::Body::Cards);
        QTest::qWait(100);
        QCOMPARE(o.sheet->state().rows().size(), 2);
        const QStringList badges{o.text(o.card(0), "badge"), o.text(o.card(1), "badge")};
        QVERIFY(badges.contains(QStringLiteral("شهري - مستحق اليوم")));
        QVERIFY(badges.contains(QStringLiteral("مستحق اليوم")));
        QCOMPARE(o.text(o.sheet, "sheetTitle"), QStringLiteral("العملاء مستحقين الدفع اليوم"));
        shoot(&o.window.top, QStringLiteral("due-loaded"));
        drag(o.card(0), 400);
        QCOMPARE(o.card(0)->reveal(), DailyInstallmentCard::Reveal::End);
        const QList<QPushButton*> end =
            o.card(0)->findChild<QWidget*>("endActions")->findChildren<QPushButton*>();
        QCOMPARE(end.size(), 1); // no call from this list
        QCOMPARE(end.at(0)->text(), QStringLiteral("رسالة"));
        // The message goes out on WhatsApp: its mark, 24 pixels, before the label.
        QVERIFY(!end.at(0)->icon().isNull());
        QCOMPARE(end.at(0)->iconSize(), QSize(24, 24));
        shoot(&o.window.top, QStringLiteral("due-end-actions"));

        // "استلام قسط" opens the one receive sheet for the card's contract.
        drag(o.card(1), -300);
        QCOMPARE(o.card(1)->reveal(), DailyInstallmentCard::Reveal::Start);
        const QString id = o.card(1)->id();
        auto* receive = o.card(1)->findChild<QWidget*>("startActions")->findChild<QPushButton*>();
        QCOMPARE(receive->text(), QStringLiteral("استلام قسط"));
        receive->click();
        QTRY_VERIFY(o.window.top.findChild<installments::ReceiveInstallmentSheet*>());
        QCOMPARE(o.sheet->state().receiveFlow().row().text(QStringLiteral("id")), id);
        QTest::qWait(400);
        shoot(&o.window.top, QStringLiteral("due-receive"));
    }

    // A long list shows its first cards while its later pages are read, and the cards of both shapes
    // (with the overdue block and without) stand one under the other at their own heights.
    void longLateListShowsItsFirstCardsEarly()
    {
        Open o;
        const QString sara = addCustomer(*o.data.client, o.data.merchant.id, QStringLiteral("سارة محمود"));
        o.data.lateContracts(sara, 2500, 200, [](int i) { return i % 3 == 0 ? 1000 : 5000; });
        o.data.flaky.loadDelayMs = 300;
        o.open(DailyListKind::Late);
        QTRY_COMPARE_WITH_TIMEOUT(o.sheet->body(), DailyInstallmentsSheet::Body::Cards, 5000);
        QVERIFY(o.sheet->state().isLoading());
        QCOMPARE(o.sheet->state().rows().size(), 1000);
        QVERIFY(o.card(0));
        o.data.flaky.loadDelayMs = 0;
        QTRY_VERIFY_WITH_TIMEOUT(!o.sheet->state().isLoading(), 5000);
        QCOMPARE(o.sheet->column()->rowCount(), 2500);

        ui::VirtualColumn* column = o.sheet->column();
        const RowList& rows = o.sheet->state().rows();
        int withBlock = -1, without = -1;
        for (int i = 2000; i < 2500 && (withBlock < 0 || without < 0); ++i) {
            const bool block = dailyCardFigures(rows.at(i), DailyListKind::Late, kNow).overdueShown;
            (block ? withBlock : without) = i;
        }
        QVERIFY(withBlock > 0 && without > 0);
        for (const int row : {withBlock, without, withBlock + 1}) {
            column->scrollToRow(row);
            QTRY_VERIFY(o.card(row));
            QCOMPARE(o.card(row)->height(), o.card(row)->heightForWidth(o.card(row)->width()));
            QVERIFY(!o.card(row + 1) ||
                    o.card(row + 1)->geometry().top() >= o.card(row)->geometry().bottom());
        }
        QCOMPARE(bool(o.card(withBlock)->findChild<QWidget*>("overdueAmount")), true);
        QCOMPARE(bool(o.card(without)->findChild<QWidget*>("overdueAmount")), false);
    }

    // A monthly payment stored as "50,000" shows on both of the late card's lines as 50,000.
    void lateCardReadsATextPayment()
    {
        LateInstallmentCard card;
        card.resize(700, 300);
        const RowMap row{
            {"id", "k1"},
            {"due_date", "2025-12-05"},
            {"installment_type", "monthly"},
            {"monthly_payment", "50,000"},
            {"remaining_amount", 400000},
            {"customers", QVariant::fromValue(RowMap{{"cust_name", QStringLiteral("سارة محمود")}})}};
        card.setRow(row, false, kNow);
        const auto value = [&card](const char* line) {
            return card.findChild<QWidget*>(QString::fromLatin1(line))
                ->findChild<QLabel*>("rowValue")
                ->text();
        };
        QCOMPARE(value("monthlyPayment"), QStringLiteral("50,000"));
        QCOMPARE(value("overdueAmount"), QStringLiteral("(3 × 50,000) = 150,000 د.ع"));
        // The card of a paid-off contract has no overdue block.
        RowMap paid = row;
        paid.insert(QStringLiteral("id"), QStringLiteral("k2"));
        paid.insert(QStringLiteral("remaining_amount"), 0);
        card.setRow(paid, false, kNow);
        QVERIFY(!card.findChild<QWidget*>("overdueMonths"));
    }

    void emptyAndFailed_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("late") << int(DailyListKind::Late);
        QTest::newRow("due today") << int(DailyListKind::DueToday);
    }
    void emptyAndFailed()
    {
        QFETCH(int, kind);
        const QString name =
            kind == int(DailyListKind::Late) ? QStringLiteral("late") : QStringLiteral("due");
        Open o;
        o.data.flaky.failLoads = 1;
        o.open(DailyListKind(kind));
        QTRY_COMPARE(o.sheet->body(), DailyInstallmentsSheet::Body::Failed);
        QVERIFY(o.sheet->retryButton()->isVisible());
        shoot(&o.window.top, name + QStringLiteral("-failed"));
        o.sheet->retryButton()->click();
        QTRY_COMPARE(o.sheet->body(), DailyInstallmentsSheet::Body::Empty);
        QCOMPARE(o.text(o.sheet, "emptyText"), kind == int(DailyListKind::Late)
                                                   ? QStringLiteral("لا يوجد عملاء متأخرين")
                                                   : QStringLiteral("لا يوجد عملاء مستحقين اليوم"));
        shoot(&o.window.top, name + QStringLiteral("-empty"));
    }
};

QTEST_MAIN(DailyInstallmentsSheetTest)
#include "DailyInstallmentsSheetTest.moc"
