/*
 * Loads one customer's name and attachment images from the backend for display. The result is
 * stored first and then announced with changed(), so listeners read the new values through the
 * accessors.
 */
#include "customers/CustomerAttachmentsState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "customers/AttachmentImages.h"

namespace velto::customers {

CustomerAttachmentsState::CustomerAttachmentsState(AppContext& context, QString customerId,
                                                   QString merchantId, QObject* parent)
    : QObject(parent), m_context(context), m_customerId(std::move(customerId)),
      m_merchantId(std::move(merchantId))
{}

QCoro::Task<> CustomerAttachmentsState::loadCustomerAttachments()
{
    const ResumeGuard guard(this);
    auto row = co_await m_context.backend.from(QStringLiteral("customers"))
                   .select(QStringLiteral("cust_name, image1, image2, image3, image4, image5, image6, "
                                          "image7, image8, image9"))
                   .eq(QStringLiteral("id"), m_customerId)
                   .eq(QStringLiteral("user_id"), m_merchantId)
                   .single();
    if (guard.gone())
        co_return;
    // Cleared before the two outcomes part, so listeners to changed() see loading as finished
    // after a failure too. A failed load leaves the name and images as they were.
    m_loading = false;
    if (!row) {
        diag::log(QStringLiteral("❌ خطأ في تحميل المرفقات: ") + row.error().toString());
        Q_EMIT notice(Notice::failure(QStringLiteral("فشل في تحميل المرفقات")));
        Q_EMIT changed();
        co_return;
    }
    m_images = attachmentImagesOf(*row);
    const QVariant name = row->value(QStringLiteral("cust_name"));
    // Only a null name gets the placeholder; an empty one is kept.
    m_customerName = name.isNull() ? QStringLiteral("بدون اسم") : name.toString();
    Q_EMIT changed();
}

} // namespace velto::customers
