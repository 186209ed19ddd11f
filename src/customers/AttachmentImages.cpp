#include "customers/AttachmentImages.h"

#include "customers/CustomerRecord.h"
#include "platform/Files.h"

namespace velto::customers {

std::optional<QString> compressAttachmentImage(const QByteArray& fileBytes)
{
    Q_UNUSED(fileBytes);
    return std::nullopt;
}

QStringList attachmentImagesOf(const RowMap& row)
{
    QStringList images;
    for (const QString& column : attachmentSlotColumns()) {
        const QString text = row.text(column);
        if (!text.isEmpty())
            images.append(text);
    }
    return images;
}

Result<QStringList> attachmentsToTempFiles(Files& files, const RowMap& row)
{
    Q_UNUSED(files);
    Q_UNUSED(row);
    return QStringList();
}

} // namespace velto::customers
