#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velto {

// What a screen asks of a picked photo. Without a width limit or a quality the file's bytes come
// back exactly as they are on disk.
struct ImagePickOptions
{
    std::optional<int> maxWidth; // pixels; a narrower image keeps its size
    std::optional<int> quality;  // JPEG quality 0..100
};

// Where a photo for a record comes from.
enum class ImageSource
{
    Camera,
    Gallery
};

struct PickedImage
{
    QString path;     // where the photo came from (for diagnostics only)
    QByteArray bytes; // the photo as delivered: the file itself, or JPEG after the options
};

// Picking one photo from the device's pictures.
class ImagePicker
{
public:
    virtual ~ImagePicker() = default;
    // Nothing when the user cancels; an error when the chosen file cannot be read or decoded.
    virtual QCoro::Task<Result<std::optional<PickedImage>>>
    pickFromGallery(ImagePickOptions options = {}) = 0;
    // One photo from the camera (the rear one preferred) or the gallery, as a file: the chosen file
    // itself, or a new file in the temporary folder holding the camera's shot. Nothing when the
    // user cancels; an error when the source is not there (a machine without a camera) or fails.
    virtual QCoro::Task<Result<std::optional<QString>>> pickImageFile(ImageSource source) = 0;
};

// Applies the pick options to a file's bytes: unchanged without options, otherwise decoded,
// narrowed to the width limit (height in proportion) and written as JPEG.
Result<QByteArray> applyPickOptions(const QByteArray& fileBytes, const ImagePickOptions& options);

// The desktop picker: a file dialog over the pictures folder. Lives in the platform's widgets
// library, since the dialog is a widget.
class DesktopImagePicker : public ImagePicker
{
public:
    QCoro::Task<Result<std::optional<PickedImage>>> pickFromGallery(ImagePickOptions options = {}) override;
    QCoro::Task<Result<std::optional<QString>>> pickImageFile(ImageSource source) override;
};

} // namespace velto
