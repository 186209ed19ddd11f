// The detailed list of contracts on screen: 100,000 contracts cost a screenful of cards, a card
// opened in the middle of the list keeps its own height, the card shows its row, the summary and
// the empty state, and the delete of a contract with money left stops before any dialog.
#include "installments/InvoicesDetailedView.h"

#include "installments/InstallmentCard.h"
#include "installments/InstallmentDeleteConfirmDialog.h"
#include "installments/InstallmentDetailsPanel.h"
#include "installments/InstallmentStatusChip.h"
#include "installments/InstallmentTypeChip.h"
#include "installments/InstallmentsSummaryBar.h"
#include "support/FakeContext.h"
#include "support/TestWindow.h"
#include "ui/Overlays.h"
#include "ui/SnackBar.h"
#include "ui/Theme.h"
#include "ui/VirtualColumn.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace velto;
using namespace velto::installments;

namespace {

RowMap contract(int i, const QVariant& remaining = 250000)
{
    return RowMap{
        {"id", QStringLiteral("c%1").arg(i)},
        {"item_type", QStringLiteral("ثلاجة سامسونج")},
        {"notes", i % 2 ? QStringLiteral("يدفع بداية كل شهر عند استلام الراتب") : QString()},
        {"sale_price", 600000},
        {"interest_rate", 25},
        {"total_with_interest", 750000},
        {"monthly_payment", 125000},
        {"remaining_amount", remaining},
        {"start_date", QStringLiteral("2025-06-01")},
        {"due_date", QStringLiteral("2025-07-%1").arg(10 + i % 10)},
        {"installment_type", i % 3 ? QStringLiteral("monthly") : QStringLiteral(" Weekly ")},
        {"customers", QVariant::fromValue(RowMap{{"cust_name", QStringLiteral("علي حسن %1").arg(i)}})},
        {"groups", QVariant::fromValue(RowMap{{"group_name", QStringLiteral("سوق الشورجة")}})}};
}

RowList contracts(int count)
{
    RowList rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append(contract(i));
    return rows;
}

struct Fixture
{
    test::FakeContext fx;
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    InvoicesDetailedView* view = new InvoicesDetailedView(fx.context);

    Fixture()
    {
        window.navigator->push(view);
        // The entrance (the filter card and the list sliding in) is over.
        QTest::qWait(900);
    }
    QString snackText() const
    {
        ui::SnackBar* bar = window.host->currentSnackBar();
        return bar ? bar->text() : QString();
    }
};

} // namespace

class InvoicesDetailedViewTest : public QObject
{
    Q_OBJECT
private slots:
    void aHundredThousandContractsCostAScreenful()
    {
        Fixture f;
        f.view->showContracts(contracts(100000), 100000 * 250000.0, 100000 * 125000.0);
        QTRY_COMPARE(f.view->currentBody(), f.view->listView());
        ui::VirtualColumn* list = f.view->list();
        QTRY_VERIFY(list->widgetFor(0));
        const int perScreen = list->viewport()->height() / list->rowHeight() + 2;
        QVERIFY2(list->widgetCount() <= perScreen + 1, qPrintable(QString::number(list->widgetCount())));

        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QTRY_VERIFY(f.view->cardAt(99999));
        QCOMPARE(f.view->cardAt(99999)->nameText(), QStringLiteral("علي حسن 99999"));
        QVERIFY(list->widgetCount() <= perScreen + 1);
        QCOMPARE(f.view->summaryBar()->valueTexts(),
                 (QStringList{QStringLiteral("25,000,000,000 د.ع"), QStringLiteral("100,000"),
                              QStringLiteral("12,500,000,000 د.ع")}));
    }

    // An opened card deep in the list grows to show its panel, pushes the rows under it down and
    // stays open when the list is filled anew; the rows above it keep their place.
    void anOpenedCardKeepsItsOwnHeight()
    {
        Fixture f;
        f.view->showContracts(contracts(5000), 0, 0);
        ui::VirtualColumn* list = f.view->list();
        QTRY_VERIFY(list->widgetFor(0));
        list->scrollToRow(2001);
        QTRY_VERIFY(f.view->cardAt(2001));
        InstallmentCard* card = f.view->cardAt(2001);
        const int closed = card->height();
        const int below = f.view->cardAt(2002) ? f.view->cardAt(2002)->y() : -1;
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 20));
        QTRY_VERIFY(f.view->isExpanded(QStringLiteral("c2001")));
        QTRY_VERIFY(f.view->cardAt(2001) && f.view->cardAt(2001)->isExpanded());
        card = f.view->cardAt(2001);
        QVERIFY(card->height() > closed);
        QCOMPARE(card->expandText(), QStringLiteral("إخفاء التفاصيل"));
        QVERIFY(card->detailsPanel()->hasNotesColumn());
        if (below >= 0 && f.view->cardAt(2002))
            QVERIFY(f.view->cardAt(2002)->y() > below);
        test::shoot(&f.window.top, QStringLiteral("installments-detailed-opened"));

        f.view->showContracts(contracts(5000), 0, 0);
        list->scrollToRow(2001);
        QTRY_VERIFY(f.view->cardAt(2001));
        QVERIFY(f.view->cardAt(2001)->isExpanded());
        QVERIFY(!f.view->cardAt(2000) || !f.view->cardAt(2000)->isExpanded());
        QVERIFY(f.view->cardAt(2001)->height() > closed);
    }

    void theCardShowsItsRow()
    {
        Fixture f;
        RowList rows{contract(0), contract(1, 0)};
        rows[1].insert(QStringLiteral("customers"), QVariant());
        f.view->showContracts(rows, 250000, 250000);
        QTRY_VERIFY(f.view->cardAt(1));
        InstallmentCard* open = f.view->cardAt(0);
        QCOMPARE(open->typeChip()->text(), QStringLiteral("أسبوعي"));
        QCOMPARE(open->typeChip()->colour(), ui::Theme::primary);
        QCOMPARE(open->statusChip()->text(), QStringLiteral("متأخر 5 يوم"));
        QCOMPARE(open->statusChip()->colour(), QColor(0xCF, 0x27, 0x4F));
        QCOMPARE(open->amountTexts(),
                 (QStringList{QStringLiteral("750,000 د.ع"), QStringLiteral("250,000 د.ع"),
                              QStringLiteral("125,000 د.ع")}));
        QCOMPARE(open->expandText(), QStringLiteral("عرض التفاصيل"));
        QVERIFY(open->detailsPanel()->isHidden());
        InstallmentCard* done = f.view->cardAt(1);
        QCOMPARE(done->nameText(), QStringLiteral("غير معروف"));
        QCOMPARE(done->statusChip()->text(), QStringLiteral("مكتمل"));
        QCOMPARE(done->statusChip()->colour(), QColor(0x2E, 0x7D, 0x32));
        QCOMPARE(done->typeChip()->colour(), QColor(0x3F, 0x51, 0xB5));
        for (QPushButton* b : {open->receiveButton(), open->detailsButton(), open->deleteButton()})
            QCOMPARE(b->toolTip(), b->text());
        test::shoot(&f.window.top, QStringLiteral("installments-detailed-list"));

        f.view->setSummaryVisible(false);
        QTRY_VERIFY(!f.view->summaryBar()->sumsVisible());
        test::shoot(&f.window.top, QStringLiteral("installments-detailed-summary-hidden"));
    }

    void noContractsShowTheEmptyStateWithoutSummary()
    {
        Fixture f;
        QCOMPARE(f.view->currentBody(), f.view->loadingView());
        f.view->showContracts({}, 0, 0);
        QCOMPARE(f.view->currentBody(), f.view->emptyView());
        QVERIFY(!f.view->summaryBar()->isVisibleTo(f.view));
        test::shoot(&f.window.top, QStringLiteral("installments-detailed-empty"));
    }

    // Money left refuses before any dialog; a finished contract asks, and "إلغاء" deletes nothing.
    void deleteAsksOnlyForAFinishedContract()
    {
        Fixture f;
        f.view->showContracts(RowList{contract(0, 1), contract(1, QStringLiteral("0"))}, 1, 0);
        QTRY_VERIFY(f.view->cardAt(1));
        f.view->cardAt(0)->deleteButton()->click();
        QTRY_COMPARE(f.snackText(), QStringLiteral("❌ لا يمكن حذف هذا القسط لأنه يحتوي على مبلغ متبقي."));
        QCOMPARE(f.window.host->modalCount(), 0);

        f.view->cardAt(1)->deleteButton()->click();
        QTRY_COMPARE(f.window.host->modalCount(), 1);
        auto* dialog = f.window.top.findChild<InstallmentDeleteConfirmDialog*>();
        QVERIFY(dialog);
        QCOMPARE(
            dialog->bodyText(),
            QStringLiteral("اسم العميل: علي حسن 1\nنوع الصنف: ثلاجة سامسونج\n"
                           "هل أنت متأكد من رغبتك في حذف هذا القسط؟\nسيتم حذف جميع الدفعات المرتبطة به."));
        test::shoot(&f.window.top, QStringLiteral("installments-detailed-delete"));
        dialog->cancelButton()->click();
        QTRY_COMPARE(f.window.host->modalCount(), 0);
        QCOMPARE(f.snackText(), QStringLiteral("❌ لا يمكن حذف هذا القسط لأنه يحتوي على مبلغ متبقي."));
    }
};

QTEST_MAIN(InvoicesDetailedViewTest)
#include "InvoicesDetailedViewTest.moc"
