#include "platform/ImagePicker.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>

namespace velto {

namespace {

QString choosePictureFile()
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), QStringLiteral("اختر صورة"),
                                        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                        QStringLiteral("الصور (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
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
        co_return Result<std::optional<QString>>::failure(QStringLiteral("no_camera"),
                                                          QStringLiteral("لا توجد كاميرا على هذا الجهاز"));
    const QString path = choosePictureFile();
    if (path.isEmpty())
        co_return std::optional<QString>{};
    co_return std::optional<QString>{path};
}

} // namespace velto
