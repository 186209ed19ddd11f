#include "platform/CameraCaptureWindow.h"
#include "platform/ImagePicker.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QFile>
#include <QFileDialog>
#include <QMediaDevices>
#include <QPointer>
#include <QStandardPaths>

namespace velto {

namespace {

QString choosePictureFile()
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), QStringLiteral("اختر صورة"),
                                        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                        QStringLiteral("الصور (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
}

// The rear camera when the machine says which one that is, else the first one listed.
std::optional<QCameraDevice> preferredCamera()
{
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    if (inputs.isEmpty())
        return std::nullopt;
    for (const QCameraDevice& device : inputs) {
        if (device.position() == QCameraDevice::BackFace)
            return device;
    }
    return inputs.first();
}

QCoro::Task<Result<std::optional<QString>>> takeCameraShot()
{
    const auto device = preferredCamera();
    if (!device)
        co_return Result<std::optional<QString>>::failure(QStringLiteral("no_camera"),
                                                          QStringLiteral("لا توجد كاميرا على هذا الجهاز"));
    const QPointer<CameraCaptureWindow> window =
        new CameraCaptureWindow(*device, QApplication::activeWindow());
    window->open();
    co_await qCoro(window.data(), &QDialog::finished);
    if (!window)
        co_return std::optional<QString>{};
    window->deleteLater();
    if (window->failure())
        co_return *window->failure();
    co_return window->shotPath();
}

} // namespace

QCoro::Task<Result<std::optional<PickedImage>>> DesktopImagePicker::pickFromGallery(ImagePickOptions options)
{
    const QString path = choosePictureFile();
    if (path.isEmpty())
        co_return std::optional<PickedImage>{};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        co_return Result<std::optional<PickedImage>>::failure(QStringLiteral("io"), file.errorString());
    auto bytes = applyPickOptions(file.readAll(), options);
    if (!bytes)
        co_return bytes.error();
    co_return std::optional<PickedImage>{PickedImage{path, std::move(*bytes)}};
}

QCoro::Task<Result<std::optional<QString>>> DesktopImagePicker::pickImageFile(ImageSource source)
{
    if (source == ImageSource::Camera)
        co_return co_await takeCameraShot();
    const QString path = choosePictureFile();
    if (path.isEmpty())
        co_return std::optional<QString>{};
    co_return std::optional<QString>{path};
}

} // namespace velto
