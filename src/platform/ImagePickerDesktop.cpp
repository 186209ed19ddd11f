/*
 * Lets the user choose a photo in a file dialog or take one in the media module's camera window.
 * The file dialog blocks until it closes, while the camera window is opened without blocking and
 * the coroutine waits for its finished signal. Either way a cancel is a success holding an empty
 * optional, kept apart from errors, so callers must check both levels.
 */
#include "platform/ImagePicker.h"
#include "platform/MediaModule.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>

namespace velto {

namespace {

QString choosePictureFile()
{
    // Qt's own dialog, not the desktop's: it speaks the Arabic of Qt's translations and lays
    // itself out right to left like the rest of the window, where a desktop's native chooser
    // follows the desktop's own language.
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), QStringLiteral("اختر صورة"),
                                        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                        QStringLiteral("الصور (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"),
                                        nullptr, QFileDialog::DontUseNativeDialog);
}

QCoro::Task<Result<std::optional<QString>>> takeCameraShot()
{
    QString why;
    media::Media* media = media::loadMedia(&why);
    if (!media)
        co_return Error::of(QLatin1String("camera"), QStringLiteral("تعذر تشغيل الكاميرا"), why);
    // The dialog may be destroyed with its parent while the coroutine is suspended; QPointer then
    // turns null, where a raw pointer would dangle.
    const QPointer<QDialog> window = media->createCameraWindow(QApplication::activeWindow());
    if (!window)
        co_return Result<std::optional<QString>>::failure(QStringLiteral("no_camera"),
                                                          QStringLiteral("لا توجد كاميرا على هذا الجهاز"));
    window->open();
    co_await qCoro(window.data(), &QDialog::finished);
    if (!window)
        co_return std::optional<QString>{};
    // Deletion waits for the event loop, and nothing suspends below, so the properties can still
    // be read.
    window->deleteLater();
    // A failure is looked at first; with neither a failure nor a shot, the user cancelled.
    const QString failure = window->property(media::CameraFailureProperty).toString();
    if (!failure.isEmpty())
        co_return Error::of(QLatin1String("camera"), failure);
    const QString shot = window->property(media::CameraShotProperty).toString();
    if (shot.isEmpty())
        co_return std::optional<QString>{};
    co_return std::optional<QString>{shot};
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
    // Without options these are the file's own bytes; otherwise decoding or encoding can fail, and
    // that error is passed on as it is.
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
