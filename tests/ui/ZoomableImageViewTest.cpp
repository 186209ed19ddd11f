// The zoomable picture: the zoom limits, the point under the wheel staying put, panning only while
// zoomed and never past the picture's edges, and the double click back to the fitted size.
#include "ui/ZoomableImageView.h"

#include <QPixmap>
#include <QTest>
#include <QWheelEvent>

using namespace velto::ui;

namespace {

// A 400 × 200 picture in a 400 × 400 view: fitted to 400 × 200 between two empty bands.
struct Shown
{
    ZoomableImageView view{[] {
        QPixmap picture(400, 200);
        picture.fill(Qt::darkCyan);
        return picture;
    }()};
    Shown()
    {
        view.resize(400, 400);
        view.show();
    }
};

void wheel(QWidget* widget, QPointF at, int delta)
{
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

// Where the picture's own point `p` (in the fitted place, unzoomed) now stands.
QPointF shownAt(const ZoomableImageView& view, QPointF p)
{
    const QRectF fitted = view.fittedRect();
    const QRectF shown = view.shownRect();
    return shown.topLeft() + (p - fitted.topLeft()) * (shown.width() / fitted.width());
}

} // namespace

class ZoomableImageViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fitsThePictureWhole()
    {
        Shown s;
        QCOMPARE(s.view.fittedRect(), QRectF(0, 100, 400, 200));
        QCOMPARE(s.view.shownRect(), s.view.fittedRect());
    }

    void wheelZoomsAboutThePointerWithinLimits()
    {
        Shown s;
        const QPointF pointer(300, 150);
        wheel(&s.view, pointer, 120);
        QVERIFY(s.view.scale() > 1.1);
        // The picture's point that was under the pointer is still under it.
        const QPointF moved = shownAt(s.view, pointer) - pointer;
        QVERIFY2(std::abs(moved.x()) < 0.5 && std::abs(moved.y()) < 0.5, "the point under the wheel moved");
        for (int i = 0; i < 40; ++i)
            wheel(&s.view, pointer, 120);
        QCOMPARE(s.view.scale(), ZoomableImageView::maxScale);
        for (int i = 0; i < 60; ++i)
            wheel(&s.view, pointer, -120);
        QCOMPARE(s.view.scale(), ZoomableImageView::minScale);
        QCOMPARE(s.view.shownRect(), s.view.fittedRect());
    }

    void dragPansOnlyWhileZoomedAndKeepsThePictureCovering()
    {
        Shown s;
        QTest::mousePress(&s.view, Qt::LeftButton, {}, QPoint(200, 200));
        QTest::mouseMove(&s.view, QPoint(300, 250));
        QTest::mouseRelease(&s.view, Qt::LeftButton, {}, QPoint(300, 250));
        QCOMPARE(s.view.pan(), QPointF());

        s.view.zoomBy(2, s.view.fittedRect().center());
        QCOMPARE(s.view.scale(), 2.0);
        QTest::mousePress(&s.view, Qt::LeftButton, {}, QPoint(200, 200));
        QTest::mouseMove(&s.view, QPoint(230, 210));
        QCOMPARE(s.view.pan(), QPointF(30, 10));
        // Far past the edge: the picture stops where its side meets the fitted place's side.
        QTest::mouseMove(&s.view, QPoint(1200, 1200));
        QTest::mouseRelease(&s.view, Qt::LeftButton, {}, QPoint(1200, 1200));
        QCOMPARE(s.view.pan(), QPointF(200, 100));
        QVERIFY(s.view.shownRect().contains(s.view.fittedRect()));
    }

    void doubleClickResets()
    {
        Shown s;
        s.view.zoomBy(3, QPointF(50, 120));
        QVERIFY(s.view.scale() > 2.9);
        QTest::mouseDClick(&s.view, Qt::LeftButton, {}, QPoint(200, 200));
        QCOMPARE(s.view.scale(), 1.0);
        QCOMPARE(s.view.pan(), QPointF());
    }
};

QTEST_MAIN(ZoomableImageViewTest)
#include "ZoomableImageViewTest.moc"
