#pragma once

#include "core/Result.h"
#include "core/RowMap.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace velto {
class Files;
}

namespace velto::customers {

// The JPEG quality of a customer's attachment photos.
inline constexpr int kAttachmentQuality = 80;

// The stored form of a photo: the image decoded, scaled to exactly 800 pixels wide (height in
// proportion, nearest-neighbour), written as JPEG at `quality`, as standard base64. A failure with
// the code "image_unreadable" when the bytes are not an image, "image" when encoding failed.
Result<QString> storedPhotoBase64(const QByteArray& fileBytes, int quality);

// The stored form of one attachment photo (quality kAttachmentQuality by default). Nothing when the
// bytes are not an image (the failure is written to the diagnostics).
std::optional<QString> compressAttachmentImage(const QByteArray& fileBytes, int quality = kAttachmentQuality);

// The photos of a record: the slot texts that are set and not empty, slot 1 first.
QStringList attachmentImagesOf(const RowMap& row);

// One file in the temporary folder per filled slot of `row`, slot order, holding the slot's decoded
// bytes; the files written so far are removed again when a write fails.
Result<QStringList> attachmentsToTempFiles(Files& files, const RowMap& row);

} // namespace velto::customers
