// The desktop picker's camera on a machine without one: it fails with the code the sheets know.
#include "platform/ImagePicker.h"
#include "support/Await.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <QTest>

using namespace velto;

class DesktopImagePickerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cameraWithoutACameraFails()
    {
        if (!QMediaDevices::videoInputs().isEmpty())
            QSKIP("this machine has a camera: the capture window would open");
        DesktopImagePicker picker;
        const auto picked = test::run(picker.pickImageFile(ImageSource::Camera));
        QVERIFY(!picked);
        QCOMPARE(picked.error().code, QStringLiteral("no_camera"));
    }
};

QTEST_MAIN(DesktopImagePickerTest)
#include "DesktopImagePickerTest.moc"
