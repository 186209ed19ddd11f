// The virtual column's rows of a few shapes: each shape measured once on its first row, the rows
// placed by the heights of their own shapes, appended rows keeping what was measured (and the
// widgets of the rows in view), and a new width measuring again.
#include "ui/VirtualColumn.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

using namespace velto::ui;

namespace {

// A row as high as it is told.
class Block : public QWidget
{
public:
    using QWidget::QWidget;
    int height = 0;
    QSize sizeHint() const override { return {100, height}; }
};

// Rows whose widget is as high as its shape says: 40 px for shape 0, 90 px for shape 1, and twice
// that once the column is narrower than 300 px.
struct Column
{
    VirtualColumn column;
    QList<int> shapes;
    int binds = 0;

    Column()
    {
        column.resize(400, 300);
        column.setSpacing(4);
        column.setFactory([](QWidget* parent) { return new Block(parent); });
        column.setBinder([this](QWidget* widget, int row) {
            ++binds;
            const int height = shapes.at(row) == 0 ? 40 : 90;
            static_cast<Block*>(widget)->height = column.viewport()->width() < 300 ? 2 * height : height;
        });
        column.show();
    }
    void setRows(QList<int> rows)
    {
        shapes = rows;
        column.setRowShapes(rows);
        column.setRowCount(int(rows.size()));
    }
    QRect placeOf(int row)
    {
        column.scrollToRow(row);
        QWidget* w = column.widgetFor(row);
        return w ? w->geometry().translated(0, column.verticalScrollBar()->value()) : QRect();
    }
};

} // namespace

class VirtualColumnTest : public QObject
{
    Q_OBJECT

private slots:
    void rowsOfShapes_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("every");
        QTest::newRow("alternating") << 20000 << 2;
        QTest::newRow("one in seven tall") << 20000 << 7;
        QTest::newRow("a few rows") << 3 << 2;
    }
    // Every row stands below the rows before it by their shapes' heights, and the binder fills
    // about a screenful of rows, not one per row to measure it.
    void rowsOfShapes()
    {
        QFETCH(int, rows);
        QFETCH(int, every);
        Column c;
        QList<int> shapes;
        for (int i = 0; i < rows; ++i)
            shapes.append(i % every == 1 ? 1 : 0);
        c.setRows(shapes);
        QVERIFY2(c.binds < 40, qPrintable(QString::number(c.binds)));
        int top = 0;
        const int last = rows - 1;
        for (int i = 0; i < last; ++i)
            top += (shapes.at(i) == 0 ? 40 : 90) + 4;
        QCOMPARE(c.placeOf(last).top(), top);
        QCOMPARE(c.placeOf(last).height(), shapes.at(last) == 0 ? 40 : 90);
        QCOMPARE(c.column.verticalScrollBar()->maximum() + c.column.viewport()->height(),
                 qMax(top + (shapes.at(last) == 0 ? 40 : 90), c.column.viewport()->height()));
        if (rows > 2)
            QCOMPARE(c.placeOf(2).top(), 40 + 90 + 8);
    }

    // Pages appended to the rows keep the heights measured; a new width measures them again.
    void appendedRowsAndANewWidth()
    {
        Column c;
        QList<int> shapes(1000, 0);
        shapes[3] = 1;
        c.setRows(shapes);
        for (int page = 0; page < 20; ++page) {
            shapes.append(QList<int>(1000, page % 2));
            c.binds = 0;
            c.setRows(shapes);
            QVERIFY2(c.binds < 40, qPrintable(QString::number(c.binds)));
        }
        QCOMPARE(c.placeOf(4).top(), 3 * 44 + 94);
        c.column.resize(250, 300);
        QTRY_COMPARE(c.placeOf(4).top(), 3 * 84 + 184);
        QCOMPARE(c.placeOf(1000).height(), 80);
        QCOMPARE(c.placeOf(2000).height(), 180);
    }

    // Rows appended keep the widgets of the rows in view and their contents; only a shape not seen
    // before is measured, and the new rows stand under the old ones.
    void appendedRowsKeepTheRowsInView()
    {
        Column c;
        c.setRows(QList<int>(500, 0));
        QList<QWidget*> shown;
        for (int row = 0; c.column.widgetFor(row); ++row)
            shown.append(c.column.widgetFor(row));
        QVERIFY(shown.size() > 3);
        c.binds = 0;
        c.shapes.append(QList<int>(500, 0));
        c.column.appendRows(500, QList<int>(500, 0));
        QCOMPARE(c.binds, 0);
        c.shapes.append(QList<int>(10, 1));
        c.column.appendRows(10, QList<int>(10, 1));
        QCOMPARE(c.binds, 1);
        QCOMPARE(c.column.rowCount(), 1010);
        for (int row = 0; row < shown.size(); ++row)
            QCOMPARE(c.column.widgetFor(row), shown.at(row));
        QCOMPARE(c.placeOf(1000).top(), 1000 * 44);
        QCOMPARE(c.placeOf(1009).top(), 1000 * 44 + 9 * 94);
        QCOMPARE(c.placeOf(1009).height(), 90);
    }

    void rowsKeepTheirLeastHeight()
    {
        // A row whose hint is shorter than its least height (a button of a set height) takes that
        // height: placed at its hint's pitch, each row would hide the bottom of the one above.
        VirtualColumn column;
        column.resize(400, 300);
        column.setFactory([](QWidget* parent) {
            auto* block = new Block(parent);
            block->height = 30;
            block->setMinimumHeight(52);
            return block;
        });
        column.setBinder([](QWidget*, int) {});
        column.show();
        column.setRowCount(10);
        QCOMPARE(column.rowHeight(), 52);
        QVERIFY(column.widgetFor(1));
        QCOMPARE(column.widgetFor(1)->geometry().top(), column.widgetFor(0)->geometry().bottom() + 1);
    }
};

QTEST_MAIN(VirtualColumnTest)
#include "VirtualColumnTest.moc"
