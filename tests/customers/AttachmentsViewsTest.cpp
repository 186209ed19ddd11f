// The attachments sheet and the attachments viewer on screen: cells, the source sheet's order
// against the picker, the badge, the enlarged photo, and their pictures at both widths.
#include "customers/AttachmentCell.h"
#include "customers/AttachmentGrid.h"
#include "customers/CustomerAttachmentsScreen.h"
#include "customers/CustomerAttachmentsSheet.h"
#include "customers/CustomerAttachmentsSheetState.h"
#include "customers/CustomerAttachmentsState.h"
#include "customers/ImageSourceSheet.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"
#include "support/TestPhotos.h"
#include "support/TestWindow.h"
#include "ui/OverlayLayer.h"
#include "ui/SnackBar.h"
#include "ui/ZoomableImageView.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace velto;
using namespace velto::customers;

namespace {

using test::photoBytes;

// Puts `count` photos into the fake files and gives their paths.
QStringList addPhotos(test::FakeFiles& files, int count, int first = 0)
{
    QStringList paths;
    // The file names count from 1 while i counts from 0, so first = 2 with count = 1 gives
    // photo3.jpg. A second call can thus add new photos without replacing those of an earlier one.
    for (int i = first; i < first + count; ++i) {
        const QString path = QStringLiteral("/pics/photo%1.jpg").arg(i + 1);
        // Steps of 47 around the 360 degree colour circle give nine photos nine different values;
        // the ninth is 8 * 47 = 376, which wraps to 16.
        files.m_files.insert(path, photoBytes(i * 47 % 360));
        paths << path;
    }
    return paths;
}

// Notes whether the source sheet still stood open when the picker was asked.
class WatchingPicker : public test::FakeImagePicker
{
public:
    explicit WatchingPicker(QWidget* window) : m_window(window) {}
    QCoro::Task<Result<std::optional<QString>>> pickImageFile(ImageSource source) override
    {
        const auto* sheet = m_window->findChild<ImageSourceSheet*>();
        // Recorded before the base picker is awaited, so it shows the state at the moment of the
        // request. A sheet that is already closing can still be found as a child widget, hence the
        // second test.
        sourceSheetOpen.append(sheet && !ui::isInClosedOverlay(sheet));
        co_return co_await FakeImagePicker::pickImageFile(source);
    }
    QList<bool> sourceSheetOpen;

private:
    // Borrowed: the window must outlive the picker's last call.
    QWidget* m_window;
};

// Waits for the source sheet to appear and returns it. Call it after a tap on a free cell; a null
// result means that no sheet came up.
ImageSourceSheet* openSourceSheet(test::TestWindow& window)
{
    ImageSourceSheet* sheet = nullptr;
    // On failure QTRY_VERIFY executes a plain return, which would not compile in a function that
    // returns a pointer. The lambda gives it a void function to leave.
    [&] { QTRY_VERIFY((sheet = window.top.findChild<ImageSourceSheet*>()) != nullptr); }();
    QTest::qWait(300); // the sheet's rise
    return sheet;
}

// Shows the sheet over `photos` as the forms do, risen.
CustomerAttachmentsSheet* showSheet(test::TestWindow& window, test::FakeContext& fx,
                                    const QStringList& photos, SourceSheetClosing closing)
{
    auto* sheet = new CustomerAttachmentsSheet(fx.context, photos, closing);
    ui::showBottomSheet(&window.top, sheet, CustomerAttachmentsSheet::sheetOptions());
    // Waits out the rise, so that clicks and position checks meet the sheet at its final place.
    QTest::qWait(400);
    return sheet;
}

// mouseClick takes coordinates relative to the widget, so rect() is right here and geometry()
// would not be.
void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

} // namespace

class AttachmentsViewsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Walks through one sheet with four photos: looks, spacing and fit first, then the removal of
    // a photo, then closing. The removal has to come last of the checks on cells because it shifts
    // the photos.
    void sheetShowsPhotosAndEmptyCells()
    {
        test::TestWindow window;
        test::FakeContext fx;
        auto* sheet = showSheet(window, fx, addPhotos(fx.files, 4), SourceSheetClosing::BeforePicking);
        for (int i = 0; i < 9; ++i) {
            AttachmentCell* cell = sheet->grid()->cell(i);
            QCOMPARE(cell->look(), i < 4 ? AttachmentCell::Look::Photo : AttachmentCell::Look::AddPhoto);
            QCOMPARE(cell->removeBadge()->isVisible(), i < 4);
            QCOMPARE(cell->width(), cell->height());
        }
        // Cell 1 starts the reading direction: the right.
        QVERIFY(sheet->grid()->cell(0)->x() > sheet->grid()->cell(1)->x());
        // QRect::right() is the last pixel inside the rectangle, so one more is subtracted to get
        // the gap. If cell 2 spans x 0 to 99 and cell 1 starts at 108, then 108 - 99 - 1 = 8.
        QCOMPARE(sheet->grid()->cell(1)->x() - sheet->grid()->cell(2)->geometry().right() - 1, 8);
        // Cell 3 begins the second row, directly under cell 0; bottom() needs the same correction
        // as right().
        QCOMPARE(sheet->grid()->cell(3)->y() - sheet->grid()->cell(0)->geometry().bottom() - 1, 8);
        // The whole sheet is inside the window, the save button included.
        auto* save = sheet->findChild<QPushButton*>(QStringLiteral("saveAttachments"));
        QVERIFY(save);
        // The button's position is mapped to window coordinates first, since its own geometry is
        // relative to its parent.
        const QRect saveInWindow(save->mapTo(&window.top, QPoint()), save->size());
        QVERIFY(window.top.rect().contains(saveInWindow));
        test::shoot(&window.top, QStringLiteral("attachments-sheet"));

        QSignalSpy changed(sheet, &CustomerAttachmentsSheet::attachmentsChanged);
        click(sheet->grid()->cell(0)->removeBadge());
        QCOMPARE(changed.size(), 1);
        // The signal carries the complete remaining list, 4 - 1 = 3 paths, and not just the
        // removed one.
        QCOMPARE(changed.first().first().toStringList().size(), 3);
        // Removing the first photo moves the others up one cell, so the free cell appears at index
        // 3 and not at index 0.
        QCOMPARE(sheet->grid()->cell(3)->look(), AttachmentCell::Look::AddPhoto);
        QVERIFY(!sheet->grid()->cell(3)->removeBadge()->isVisible());

        click(save);
        // Closing takes some time, so the count is polled and not read once.
        QTRY_COMPARE(window.host->modalCount(), 0);
        QCOMPARE(changed.size(), 1); // closing hands nothing more over
    }

    // The same sheet serves two forms that differ in when the source sheet leaves; the second
    // column is what WatchingPicker should see.
    void sourceSheetClosesBeforeOrAfterThePicker_data()
    {
        QTest::addColumn<SourceSheetClosing>("closing");
        QTest::addColumn<bool>("openWhilePicking");
        QTest::newRow("new-account form: closes first") << SourceSheetClosing::BeforePicking << false;
        QTest::newRow("edit screen: stays while picking") << SourceSheetClosing::AfterPicking << true;
    }
    void sourceSheetClosesBeforeOrAfterThePicker()
    {
        QFETCH(SourceSheetClosing, closing);
        QFETCH(bool, openWhilePicking);
        test::TestWindow window;
        test::FakeContext fx;
        WatchingPicker picker(&window.top);
        // The picker is swapped in before the sheet is built, so the sheet works with this one
        // from the start.
        fx.context.imagePicker = &picker;
        const QStringList before = addPhotos(fx.files, 2);
        // Continues the numbering, so the picked file is photo3.jpg and differs from the two
        // photos already shown.
        const QStringList added = addPhotos(fx.files, 1, 2);
        picker.nextFiles = added;
        auto* sheet = showSheet(window, fx, before, closing);
        QSignalSpy changed(sheet, &CustomerAttachmentsSheet::attachmentsChanged);
        click(sheet->grid()->cell(6)); // the seventh cell: the photo still becomes the third
        ImageSourceSheet* source = openSourceSheet(window);
        // The attachments sheet and the source sheet on top of it.
        QCOMPARE(window.host->modalCount(), 2);
        click(source->row(ImageSource::Gallery));
        QTRY_COMPARE(changed.size(), 1);
        // Comparing the whole list also proves that the picker was asked exactly once.
        QCOMPARE(picker.sourceSheetOpen, QList<bool>{openWhilePicking});
        // The new photo goes to the end of the list, whichever free cell was tapped.
        QCOMPARE(changed.first().first().toStringList(), before + added);
        QCOMPARE(sheet->grid()->cell(2)->look(), AttachmentCell::Look::Photo);
        // Whatever the closing order, the source sheet is gone in the end and the attachments
        // sheet stays.
        QTRY_COMPARE(window.host->modalCount(), 1);
    }

    void cancelledSourceAddsNothing()
    {
        test::TestWindow window;
        test::FakeContext fx;
        // A file is ready in the picker, so a request made by mistake would add a photo and be
        // noticed.
        fx.picker.nextFiles = addPhotos(fx.files, 1);
        auto* sheet = showSheet(window, fx, {}, SourceSheetClosing::BeforePicking);
        QSignalSpy changed(sheet, &CustomerAttachmentsSheet::attachmentsChanged);
        click(sheet->grid()->cell(0));
        ImageSourceSheet* source = openSourceSheet(window);
        test::shoot(&window.top, QStringLiteral("attachments-source-sheet"));
        click(source->cancelRow());
        QTRY_COMPARE(window.host->modalCount(), 1);
        // Leaves time for a late request to the picker; checking at once could pass too early.
        QTest::qWait(50);
        QVERIFY(fx.picker.sourcesAsked.isEmpty());
        QCOMPARE(changed.size(), 0);
    }

    void missingCameraIsToldAndTheSheetGoesOn()
    {
        test::TestWindow window;
        test::FakeContext fx;
        // The fake picker fails for the camera and still works for the gallery, which the second
        // half of the test needs.
        fx.picker.failSources = {ImageSource::Camera};
        auto* sheet = showSheet(window, fx, addPhotos(fx.files, 1), SourceSheetClosing::AfterPicking);
        QSignalSpy changed(sheet, &CustomerAttachmentsSheet::attachmentsChanged);
        click(sheet->grid()->cell(1));
        click(openSourceSheet(window)->row(ImageSource::Camera));
        QTRY_VERIFY(window.host->currentSnackBar() != nullptr);
        QCOMPARE(window.host->currentSnackBar()->text(), QStringLiteral("لا توجد كاميرا على هذا الجهاز"));
        // The source sheet must close after a failed pick too; under AfterPicking it was still
        // open while the picker ran.
        QTRY_COMPARE(window.host->modalCount(), 1);
        QCOMPARE(changed.size(), 0);
        // Still usable: the gallery gives the next photo.
        fx.picker.nextFiles = addPhotos(fx.files, 1, 1);
        click(sheet->grid()->cell(1));
        click(openSourceSheet(window)->row(ImageSource::Gallery));
        // The spy counted nothing for the failed camera attempt, so this one signal belongs to the
        // gallery photo.
        QTRY_COMPARE(changed.size(), 1);
    }

    void fullSheetDoesNotAsk()
    {
        test::TestWindow window;
        test::FakeContext fx;
        // Nine photos fill the nine cells, so no cell is left to add to.
        auto* sheet = showSheet(window, fx, addPhotos(fx.files, 9), SourceSheetClosing::BeforePicking);
        test::shoot(&window.top, QStringLiteral("attachments-sheet-full"));
        click(sheet->grid()->cell(4));
        // Nothing is expected to happen, so there is no event to poll for; a fixed wait gives a
        // wrongly opened sheet time to appear.
        QTest::qWait(100);
        QCOMPARE(window.host->modalCount(), 1);
        QVERIFY(!window.top.findChild<ImageSourceSheet*>());
    }

    void viewerShimmersWhileLoadingAndTellsAFailure()
    {
        // The fake backend answers later and knows no such account.
        test::FakeContext fx;
        test::TestWindow window;
        auto* screen = new CustomerAttachmentsScreen(fx.context, QStringLiteral("c1"), QStringLiteral("m1"));
        window.navigator->push(screen);
        // Checked before the event loop runs again, while the answer is still outstanding.
        QVERIFY(screen->state()->isLoading());
        // The brackets stay empty until the customer's name is known, and after a failed load as
        // well.
        QCOMPARE(screen->titleLabel()->text(), QStringLiteral(" مرفقات العميل ()"));
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(screen->grid()->cell(i)->look(), AttachmentCell::Look::Placeholder);
            // The shimmer is a graphics effect on the cell, so its presence stands for the running
            // animation.
            QVERIFY(screen->grid()->cell(i)->graphicsEffect());
        }
        test::shoot(&window.top, QStringLiteral("attachments-viewer-loading"));
        QTRY_VERIFY(!screen->state()->isLoading());
        QTRY_VERIFY(window.host->currentSnackBar() != nullptr);
        QCOMPARE(window.host->currentSnackBar()->text(), QStringLiteral("فشل في تحميل المرفقات"));
        // The customers screens' failures are told in a docked red bar.
        QCOMPARE(window.host->currentSnackBar()->options().style, ui::SnackBarOptions::Style::Red);
        QVERIFY(!window.host->currentSnackBar()->options().floating);
        QCOMPARE(screen->titleLabel()->text(), QStringLiteral(" مرفقات العميل ()"));
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(screen->grid()->cell(i)->look(), AttachmentCell::Look::NoImage);
            // The effect must be removed after a failure too, or the cells would go on looking as
            // if they were loading.
            QVERIFY(!screen->grid()->cell(i)->graphicsEffect());
        }
        test::shoot(&window.top, QStringLiteral("attachments-viewer-failed"));
    }

    void viewerShowsTheSlotsAndEnlargesAPhoto()
    {
        test::StoreFixture store;
        const QString merchant = store.addMerchant(QStringLiteral("7701234567"), QStringLiteral("Secret123"));
        // The merchant has to be signed in before the context is built on this store and the
        // customer is seeded under that merchant's id.
        QVERIFY(store.signIn(QStringLiteral("7701234567"), QStringLiteral("Secret123")));
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        // Slots hold the picture file's bytes as base64 text, the same form that
        // compressAttachmentImage produces.
        const auto slot = [](int hue) {
            return QString::fromLatin1(photoBytes(hue, QSize(800, 600)).toBase64());
        };
        // Fills slots 1, 3, 4 and 9 and leaves gaps between them. Slot 3 is valid base64 but its
        // bytes are no picture, so it tests decoding the image and not decoding the text.
        const QString id =
            store.seed(QStringLiteral("customers"),
                       RowMap{{"user_id", merchant},
                              {"cust_name", QStringLiteral("أحمد كريم")},
                              {"image1", slot(20)},
                              {"image3", QString::fromLatin1(QByteArray("not a picture").toBase64())},
                              {"image4", slot(200)},
                              {"image9", QString::fromLatin1(photoBytes(120, QSize(600, 900)).toBase64())}});

        test::TestWindow window;
        auto* screen = new CustomerAttachmentsScreen(fx.context, id, merchant);
        window.navigator->push(screen);
        // Unlike the fake backend of the loading test, this store has answered by the time push
        // returns, so no polling is needed.
        QVERIFY(!screen->state()->isLoading());
        QCOMPARE(screen->titleLabel()->text(), QStringLiteral(" مرفقات العميل (أحمد كريم)"));
        // The filled slots are packed together in order: slots 1, 3, 4 and 9 go to cells 0 to 3.
        // Slot 3 still takes up cell 1 although it cannot be drawn, and the five cells after them
        // are empty.
        const QList<AttachmentCell::Look> looks{
            AttachmentCell::Look::Photo,   AttachmentCell::Look::NoImage, AttachmentCell::Look::Photo,
            AttachmentCell::Look::Photo,   AttachmentCell::Look::NoImage, AttachmentCell::Look::NoImage,
            AttachmentCell::Look::NoImage, AttachmentCell::Look::NoImage, AttachmentCell::Look::NoImage};
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(screen->grid()->cell(i)->look(), looks.at(i));
            QVERIFY(!screen->grid()->cell(i)->graphicsEffect());
        }
        test::shoot(&window.top, QStringLiteral("attachments-viewer"));

        // A cell without a photo opens nothing; a photo opens whole in a dialog.
        click(screen->grid()->cell(1));
        // Gives a dialog time to open, so that the zero below means the tap was ignored.
        QTest::qWait(100);
        QCOMPARE(window.host->modalCount(), 0);
        click(screen->grid()->cell(3)); // the tall one of slot 9
        ui::ZoomableImageView* view = nullptr;
        QTRY_VERIFY((view = window.top.findChild<ui::ZoomableImageView*>()) != nullptr);
        QTest::qWait(300);
        // The whole photo must lie inside the view, with nothing cut off before any zooming.
        QVERIFY(QRectF(view->rect()).contains(view->fittedRect()));
        // The 600 by 900 source must keep its 2:3 shape. QCOMPARE compares doubles with a small
        // tolerance, so rounding in the fit does no harm.
        QCOMPARE(view->fittedRect().width() / view->fittedRect().height(), 600.0 / 900.0);
        test::shoot(&window.top, QStringLiteral("attachments-viewer-photo"));
        // A tap outside closes it.
        QTest::mouseClick(window.host->topLayer(), Qt::LeftButton, {}, QPoint(10, 10));
        // The dialog takes a moment to go, hence the polling.
        QTRY_COMPARE(window.host->modalCount(), 0);
    }
};

// These tests show real widgets, so they need the full application object and not the GUI-less one
// used by the image tests.
QTEST_MAIN(AttachmentsViewsTest)
#include "AttachmentsViewsTest.moc"
