/*
 * Holds one template's text, loads it and saves it, and describes how the two kinds differ.
 * Loading must come first: it records the user id that the later save uses for its lookup and its
 * write. A save looks for the existing row, then inserts or updates, and all backend failures meet
 * in one place that clears the saving flag and reports the error. `changed` tells the view to read
 * the flag again, while `notice` carries the messages for the merchant.
 */
#include "settings/WhatsAppTemplateState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "settings/SettingsErrors.h"

namespace velto::settings {

namespace {

const QString kUserId = QStringLiteral("user_id");
// Reads and writes share this key, so its spelling has to stay that of the stored column.
const QString kMessage = QStringLiteral("messege");

} // namespace

const TemplateKindInfo& templateKindInfo(TemplateKind kind)
{
    static const TemplateKindInfo due{
        QStringLiteral("WhatsappMesseges"),
        QStringLiteral("رسالة مخصصة للمستحقين"),
        {QStringLiteral("@اسم العميل"), QStringLiteral("@تاريخ الاستحقاق"), QStringLiteral("@المبلغ المتبقي"),
         QStringLiteral("@الصنف"), QStringLiteral("@عدد الاشهر المستحقة"),
         QStringLiteral("@المبلغ المستحق الكلي")},
        5,
        QStringLiteral("حفظ الرسالة المخصصة"),
    };
    static const TemplateKindInfo payment{
        QStringLiteral("WhatsappMesseges_tasded"),
        QStringLiteral("رسالة مخصصة للتسديدات"),
        {QStringLiteral("@اسم العميل"), QStringLiteral("@تاريخ الاستحقاق"), QStringLiteral("@المبلغ المتبقي"),
         QStringLiteral("@الصنف"), QStringLiteral("@تاريخ التسديد"), QStringLiteral("@المبلغ المدفوع"),
         QStringLiteral("@الملاحظة")},
        8,
        QStringLiteral("حفظ رسالة التسديد"),
    };
    // Both descriptions are static, so the returned reference stays valid after the call and
    // callers may keep it.
    return kind == TemplateKind::DueReminder ? due : payment;
}

PlaceholderInsertion insertPlaceholderAtCursor(const QString& text, int selectionStart, int selectionEnd,
                                               const QString& placeholder)
{
    const int length = int(text.size());
    if (selectionStart < 0 || selectionEnd < 0)
        return {text + placeholder, length + int(placeholder.size())};
    // The ends may come in either order and are clamped to the text. In "Hello Ali", the ends 6
    // and 9 (or 9 and 6) with "@X" give "Hello @X" and the caret at 6 + 2 = 8.
    const int from = std::clamp(std::min(selectionStart, selectionEnd), 0, length);
    const int to = std::clamp(std::max(selectionStart, selectionEnd), 0, length);
    QString result = text;
    result.replace(from, to - from, placeholder);
    return {result, from + int(placeholder.size())};
}

WhatsAppTemplateState::WhatsAppTemplateState(AppContext& context, TemplateKind kind, QObject* parent)
    : QObject(parent), m_context(context), m_kind(kind)
{}

void WhatsAppTemplateState::setSaving(bool saving)
{
    m_saving = saving;
    Q_EMIT changed();
}

QCoro::Task<bool> WhatsAppTemplateState::loadWhatsAppTemplate()
{
    const ResumeGuard guard(this);
    // Kept for the save, so the text is written under the same id it was read with, even if the
    // stored id changes meanwhile.
    m_userId = storedUserId(m_context.prefs).value_or(QString());
    QueryBuilder request = m_context.backend.from(info().table);
    request.select(QStringLiteral("*")).eq(kUserId, m_userId).limit(1);
    const Result<std::optional<RowMap>> row = co_await request.maybeSingle();
    if (guard.gone())
        co_return false;
    if (!row.ok()) {
        diag::log(QStringLiteral("❌ تعذر قراءة رسالة الواتساب المخصصة: ") + row.error().toString());
        co_return false;
    }
    // No row yet is a successful read with an empty text: the editor opens blank for a first
    // template.
    m_initialText = row->has_value() ? (*row)->text(kMessage) : QString();
    Q_EMIT changed();
    co_return true;
}

// `text` is taken by value because a coroutine's reference parameter could dangle once the caller
// has gone on.
QCoro::Task<bool> WhatsAppTemplateState::saveWhatsAppTemplate(QString text)
{
    // A second call during a running save ends here without a notice, so two saves of this state
    // cannot overlap.
    if (m_saving)
        co_return false;
    const QString message = text.trimmed();
    if (message.isEmpty()) {
        Q_EMIT notice(Notice::plain(QStringLiteral("يرجى كتابة نص الرسالة")));
        co_return false;
    }
    const ResumeGuard guard(this);
    AppContext& context = m_context;
    const QString table = info().table;
    const QString userId = m_userId;
    // Set before the first await, so the check above already holds when control returns to the
    // event loop.
    setSaving(true);

    QueryBuilder lookup = context.backend.from(table);
    // The lookup decides between insert and update, and is made afresh because a row may have
    // appeared or gone since the editor was loaded.
    lookup.select(QStringLiteral("*")).eq(kUserId, userId).limit(1);
    const Result<std::optional<RowMap>> stored = co_await lookup.maybeSingle();
    if (guard.gone())
        co_return false;
    Result<RowList> written = RowList();
    if (stored.ok()) {
        QueryBuilder write = context.backend.from(table);
        if (!stored->has_value()) {
            RowMap row;
            row.insert(kUserId, userId);
            row.insert(kMessage, message);
            row.insert(QStringLiteral("created_at"), context.clock.now().toString(Qt::ISODateWithMs));
            // Asking for a column back makes the answer list the written rows, which the emptiness
            // check below relies on. The creation time is sent only with this first insert.
            write.insert(row).select(kUserId);
        } else {
            RowMap values;
            values.insert(kMessage, message);
            write.update(values).eq(kUserId, userId).select(kUserId);
        }
        written = co_await write.execute();
        if (guard.gone())
            co_return false;
        // The row went between the read and the write: nothing was stored.
        if (written.ok() && written->isEmpty())
            written = Error::of(errc::SingleRow, QStringLiteral("no template row was written"));
    } else {
        // A failed lookup writes nothing and joins the common failure path, so the flag is still
        // cleared and the merchant told.
        written = stored.error();
    }
    // Cleared before either notice goes out, so the view can already offer another save when the
    // message appears.
    setSaving(false);
    if (!written.ok()) {
        diag::log(QStringLiteral("❌ فشل حفظ رسالة الواتساب المخصصة: ") + written.error().toString());
        Q_EMIT notice(
            Notice::failure(QStringLiteral("❌ فشل حفظ الرسالة: ") + writeFailureText(written.error())));
        co_return false;
    }
    m_initialText = message;
    Q_EMIT notice(Notice::success(QStringLiteral("تم حفظ رسالة الواتساب المخصصة")));
    co_return true;
}

} // namespace velto::settings
