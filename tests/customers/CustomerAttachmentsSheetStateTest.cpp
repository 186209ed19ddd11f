// The attachments sheet's list: where a new photo goes, what a removal hands over, the limit of
// nine, and what a cancelled or failing pick leaves.
#include "customers/CustomerAttachmentsSheetState.h"

#include "support/FakeContext.h"

#include <QSignalSpy>
#include <QTest>

using namespace velto;
using namespace velto::customers;

namespace {

// Paths are numbered from 1, so photos(2) gives p1.jpg and p2.jpg, and photos(0) gives an empty
// list. Tests use it both for the starting list and for the expected one, which works because the
// same count yields the same paths.
QStringList photos(int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << QStringLiteral("/pics/p%1.jpg").arg(i);
    return list;
}

} // namespace

// The tests build the sheet with a given list, let the fake picker deliver, fail or give nothing,
// and then compare three things: the returned outcome, the list, and the attachmentsChanged
// signal. The signal must fire once for a real change and not at all otherwise, since it is what
// hands the list over.
class CustomerAttachmentsSheetStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pickedPhotoGoesToTheEnd_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<ImageSource>("source");
        // Whichever cell was tapped (the seventh, an empty one, or the first photo), the view asks
        // the same: the new photo is appended.
        QTest::newRow("two photos, gallery: third") << 2 << ImageSource::Gallery;
        QTest::newRow("three photos, camera: fourth") << 3 << ImageSource::Camera;
        QTest::newRow("empty list: first") << 0 << ImageSource::Gallery;
        // The limit is checked against the count before the pick: 8 is below nine, so this photo
        // is taken and the list ends at 9.
        QTest::newRow("eight photos: the ninth still fits") << 8 << ImageSource::Gallery;
    }
    void pickedPhotoGoesToTheEnd()
    {
        QFETCH(int, before);
        QFETCH(ImageSource, source);
        test::FakeContext fx;
        fx.picker.nextFiles = {QStringLiteral("/pics/new.jpg")};
        CustomerAttachmentsSheetState state(fx.context, photos(before));
        QSignalSpy changed(&state, &CustomerAttachmentsSheetState::attachmentsChanged);
        QCOMPARE(test::run(state.pickAndAdd(source)), CustomerAttachmentsSheetState::PickOutcome::Added);
        // The old photos keep their order and the new path comes last, whichever source it came
        // from.
        const QStringList expected = photos(before) << QStringLiteral("/pics/new.jpg");
        QCOMPARE(state.attachments(), expected);
        // The source is passed on unchanged, and the picker is opened exactly once.
        QCOMPARE(fx.picker.sourcesAsked, QList<ImageSource>{source});
        QCOMPARE(changed.size(), 1);
        // The first argument of the first emission is the whole new list, not just the added path,
        // so a receiver can replace its copy outright.
        QCOMPARE(changed.first().first().toStringList(), expected);
    }

    void nineIsTheLimit()
    {
        test::FakeContext fx;
        // A file is ready to be picked, so the refusal below can only come from the limit and not
        // from a picker with nothing to give.
        fx.picker.nextFiles = {QStringLiteral("/pics/tenth.jpg")};
        CustomerAttachmentsSheetState state(fx.context, photos(9));
        QSignalSpy changed(&state, &CustomerAttachmentsSheetState::attachmentsChanged);
        QVERIFY(state.isFull());
        QCOMPARE(test::run(state.pickAndAdd(ImageSource::Gallery)),
                 CustomerAttachmentsSheetState::PickOutcome::Full);
        // add() enforces the limit by itself, because it can be called without going through the
        // picker.
        QVERIFY(!state.add(QStringLiteral("/pics/tenth.jpg")));
        QVERIFY(fx.picker.sourcesAsked.isEmpty()); // the picker is not even opened
        QCOMPARE(state.attachments(), photos(9));
        QCOMPARE(changed.size(), 0);
    }

    void removingMovesTheLaterPhotosUp()
    {
        test::FakeContext fx;
        CustomerAttachmentsSheetState state(fx.context, photos(3));
        QSignalSpy changed(&state, &CustomerAttachmentsSheetState::attachmentsChanged);
        QVERIFY(state.removeAt(0));
        // After the removal the valid positions are 0 and 1. Position 2 held p3.jpg before, but is
        // now just past the end, which is why it is refused below.
        const QStringList rest{QStringLiteral("/pics/p2.jpg"), QStringLiteral("/pics/p3.jpg")};
        QCOMPARE(state.attachments(), rest);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toStringList(), rest);
        // No such photo: nothing changes, nothing is reported.
        QVERIFY(!state.removeAt(2));
        QVERIFY(!state.removeAt(-1));
        QCOMPARE(changed.size(), 1);
    }

    void pickThatGivesNothingChangesNothing_data()
    {
        QTest::addColumn<ImageSource>("source");
        QTest::addColumn<bool>("sourceFails");
        // The outcome travels as an int, so the nested enum needs no meta-type registration for
        // the data table.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("notices");
        // A cancelled pick is the user's own choice and stays silent, while a source that fails
        // has to be explained in a notice.
        QTest::newRow("cancelled gallery")
            << ImageSource::Gallery << false << int(CustomerAttachmentsSheetState::PickOutcome::Cancelled)
            << QStringList();
        QTest::newRow("no camera on this machine")
            << ImageSource::Camera << true << int(CustomerAttachmentsSheetState::PickOutcome::Failed)
            << QStringList{QStringLiteral("لا توجد كاميرا على هذا الجهاز")};
    }
    void pickThatGivesNothingChangesNothing()
    {
        QFETCH(ImageSource, source);
        QFETCH(bool, sourceFails);
        QFETCH(int, outcome);
        QFETCH(QStringList, notices);
        test::FakeContext fx;
        // Only the named source fails. In the cancelled row the picker is left without a file to
        // hand over.
        if (sourceFails)
            fx.picker.failSources = {source};
        CustomerAttachmentsSheetState state(fx.context, photos(2));
        QSignalSpy changed(&state, &CustomerAttachmentsSheetState::attachmentsChanged);
        const auto shown = test::noticesOf(&state);
        QCOMPARE(int(test::run(state.pickAndAdd(source))), outcome);
        QCOMPARE(state.attachments(), photos(2));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(*shown, notices);
        // The picking flag must drop after a cancel and after a failure alike, or the sheet would
        // still count as busy.
        QVERIFY(!state.isPicking());
        // The sheet stays usable: the next pick works.
        fx.picker.failSources.clear();
        fx.picker.nextFiles = {QStringLiteral("/pics/later.jpg")};
        QCOMPARE(test::run(state.pickAndAdd(ImageSource::Gallery)),
                 CustomerAttachmentsSheetState::PickOutcome::Added);
        // 2 photos plus the later one make 3: the unsuccessful attempt left no empty entry behind.
        QCOMPARE(state.attachments().size(), 3);
    }

    void machineWithoutPickerAddsNothing()
    {
        test::FakeContext fx;
        // A missing picker is reported as Failed, not as Cancelled, although no file arrives in
        // either case.
        fx.context.imagePicker = nullptr;
        CustomerAttachmentsSheetState state(fx.context, photos(1));
        QSignalSpy changed(&state, &CustomerAttachmentsSheetState::attachmentsChanged);
        QCOMPARE(test::run(state.pickAndAdd(ImageSource::Gallery)),
                 CustomerAttachmentsSheetState::PickOutcome::Failed);
        QCOMPARE(changed.size(), 0);
    }
};

QTEST_GUILESS_MAIN(CustomerAttachmentsSheetStateTest)
#include "CustomerAttachmentsSheetStateTest.moc"
