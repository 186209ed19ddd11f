/*
 * Loads the news banners and linked merchants of a portal customer, keeps them current over
 * realtime channels and asks the customer about pending link requests. start() runs the two loads,
 * and startLive() adds the pending requests and the news and link channels. Live changes run the
 * same loads again instead of patching rows, and `changed` tells the view to redraw. Loads may
 * overlap, so news and merchants each have a generation counter that drops an older load's answer.
 * The coroutines test a ResumeGuard after a co_await before touching members, since the object may
 * be gone by then.
 */
#include "portal/CustomerPortalHomeState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "portal/PortalHomeData.h"

namespace velto::portal {

namespace {

const QString kPublic = QStringLiteral("public");
const QString kLinks = QStringLiteral("customer_links");
const QString kIsActive = QStringLiteral("is_active");

// A change's `is_active` as the handlers read it: a value that is no boolean is neither.
std::optional<bool> activeFlag(const RowMap& row)
{
    // The stored type is tested first, because toBool() would also turn a number or a text such as
    // "true" into an answer.
    const QVariant value = row.value(kIsActive);
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    // An empty optional equals neither true nor false, so both comparisons in
    // subscribeLinkChannel() fail and the change is ignored.
    return std::nullopt;
}

} // namespace

CustomerPortalHomeState::CustomerPortalHomeState(AppContext& context, QObject* parent)
    : QObject(parent), m_context(context)
{
    m_carouselTimer.setInterval(CarouselIntervalMs);
    connect(&m_carouselTimer, &QTimer::timeout, this, &CustomerPortalHomeState::advanceCarousel);
}

CustomerPortalHomeState::~CustomerPortalHomeState()
{
    m_carouselTimer.stop();
    closeChannels();
}

void CustomerPortalHomeState::closeChannels()
{
    m_context.backend.removeChannel(m_linkChannel);
    m_context.backend.removeChannel(m_newsChannel);
    for (const QPointer<RealtimeChannel>& ch : std::as_const(m_paymentChannels))
        m_context.backend.removeChannel(ch);
    for (const QPointer<RealtimeChannel>& ch : std::as_const(m_installmentChannels))
        m_context.backend.removeChannel(ch);
    m_paymentChannels.clear();
    m_installmentChannels.clear();
}

// Neither load waits for the other: a QCoro task runs at once up to its first real pause and goes
// on after its handle is dropped. The `true` asks for the installment channels after this load.
void CustomerPortalHomeState::start()
{
    loadNewsAndStartCarousel();
    m_merchantsLoading = true;
    runMerchantsLoad(++m_merchantsGeneration, true);
}

// The asker has to be set by now, as showPendingLinkRequests() returns at once without one.
void CustomerPortalHomeState::startLive()
{
    showPendingLinkRequests();
    subscribeNewsChannel();
    subscribeLinkChannel();
}

// --- news

QCoro::Task<> CustomerPortalHomeState::loadCustomerNews()
{
    const ResumeGuard guard(this);
    const quint64 generation = ++m_newsGeneration;
    m_newsLoading = true;
    emit changed();
    const QString userId = sessionUserId(m_context.backend).value_or(QString());
    // Public news or news for this customer: for user id u1 the condition reads
    // is_public.eq.true,target_user_id.eq.u1.
    const QString audience = QStringLiteral("is_public.eq.true,target_user_id.eq.") + userId;
    auto rows =
        co_await m_context.backend.from(QStringLiteral("newsCustomer"))
            .select(QStringLiteral("id, title, content, is_public, target_user_id, created_at, image_url, "
                                   "link_url"))
            .orFilter(audience)
            .order(QStringLiteral("created_at"), SortOrder::Desc, Nulls::Last)
            .execute();
    // gone() comes first so that m_newsGeneration is not read from a destroyed object. An outdated
    // answer leaves m_newsLoading alone, since the newer load clears it.
    if (guard.gone() || generation != m_newsGeneration)
        co_return;
    m_newsLoading = false;
    // On failure the banners already held stay in place; only the loading flag changes.
    if (!rows) {
        diag::log(QStringLiteral("❌ تعذر تحميل أخبار العملاء: ") + rows.error().message);
        emit changed();
        co_return;
    }
    // Rows whose image_url is empty or only spaces make no banner; the others keep the
    // newest-first order of the query.
    RowList banners;
    for (const RowMap& row : *rows)
        if (!row.text(QStringLiteral("image_url")).trimmed().isEmpty())
            banners.append(row);
    m_banners = std::move(banners);
    emit changed();
}

QCoro::Task<> CustomerPortalHomeState::loadNewsAndStartCarousel()
{
    const ResumeGuard guard(this);
    co_await loadCustomerNews();
    if (guard.gone())
        co_return;
    startCarouselTimer();
}

void CustomerPortalHomeState::startCarouselTimer()
{
    // QTimer::start() restarts a running timer, so a refresh gives the current page a full
    // interval again.
    m_carouselTimer.start();
}

void CustomerPortalHomeState::setBannerIndex(int index)
{
    if (index == m_bannerIndex)
        return;
    m_bannerIndex = index;
    emit changed();
}

void CustomerPortalHomeState::advanceCarousel()
{
    if (!m_carouselShown || m_banners.size() < 2)
        return;
    // The modulo wraps past the last banner and also pulls in an index left over from a longer
    // list: with 3 banners 2 becomes 0, and with 2 banners an old index 4 becomes 1. `bannerMoved`
    // goes out instead of `changed`, so the view can animate the step.
    m_bannerIndex = int((m_bannerIndex + 1) % m_banners.size());
    emit bannerMoved(m_bannerIndex);
}

// --- merchants

CustomerPortalHomeState::MerchantsFace CustomerPortalHomeState::merchantsFace() const
{
    // Loading is tested first, so during a reload the old merchants, still held in m_merchants,
    // give way to the loading face.
    if (m_merchantsLoading)
        return MerchantsFace::Loading;
    return m_merchantsFailed || m_merchants.isEmpty() ? MerchantsFace::None : MerchantsFace::List;
}

void CustomerPortalHomeState::reloadLinkedMerchants()
{
    m_merchantsLoading = true;
    emit changed();
    runMerchantsLoad(++m_merchantsGeneration, false);
}

QCoro::Task<> CustomerPortalHomeState::runMerchantsLoad(quint64 generation, bool subscribeAfter)
{
    const ResumeGuard guard(this);
    Result<RowList> loaded = co_await loadLinkedMerchants(m_context.backend);
    if (guard.gone())
        co_return;
    // The channels follow the first load that succeeded, even when a newer load is on its way.
    if (loaded && subscribeAfter)
        subscribeInstallmentChannels();
    // If load 1 is answered after load 2 was started, 1 no longer equals m_merchantsGeneration,
    // and its rows or error are dropped, whichever of the two finishes first.
    if (generation != m_merchantsGeneration)
        co_return;
    m_merchantsLoading = false;
    m_merchantsFailed = !loaded.ok();
    if (loaded)
        m_merchants = std::move(loaded).value();
    else {
        m_merchants.clear();
        diag::log(QStringLiteral("❌ تعذر تحميل التجار المرتبطين: ") + loaded.error().message);
    }
    emit changed();
}

// The task ends once the news is in and the merchants load has started; merchantsLoading() may
// still be true then.
QCoro::Task<> CustomerPortalHomeState::refreshPortalHome()
{
    const ResumeGuard guard(this);
    co_await loadNewsAndStartCarousel();
    if (guard.gone())
        co_return;
    reloadLinkedMerchants();
}

// --- live updates

void CustomerPortalHomeState::subscribeLinkChannel()
{
    // Removing the old channel first lets a repeated call replace it instead of adding a second
    // one; without a session the pointer stays null.
    m_context.backend.removeChannel(m_linkChannel);
    m_linkChannel = nullptr;
    const std::optional<QString> userId = sessionUserId(m_context.backend);
    if (!userId)
        return;
    const QString filter = QStringLiteral("customer_profile_id=eq.") + *userId;
    const auto inserted = [this](const ChangePayload& change) {
        if (activeFlag(change.newRow) == false)
            showPendingLinkRequests();
    };
    const auto updated = [this](const ChangePayload& change) {
        if (activeFlag(change.newRow) == true)
            onLinkActivated();
    };
    m_linkChannel = &m_context.backend.channel(QStringLiteral("realtime:customer_links:") + *userId, this)
                         .onPostgresChanges(ChangeEvent::Insert, kPublic, kLinks, filter, inserted)
                         .onPostgresChanges(ChangeEvent::Update, kPublic, kLinks, filter, updated)
                         .subscribe();
}

void CustomerPortalHomeState::subscribeNewsChannel()
{
    m_context.backend.removeChannel(m_newsChannel);
    m_newsChannel = nullptr;
    const auto reload = [this](const ChangePayload&) { loadCustomerNews(); };
    m_newsChannel =
        &m_context.backend.channel(QStringLiteral("realtime:newsCustomer"), this)
             .onPostgresChanges(ChangeEvent::All, kPublic, QStringLiteral("newsCustomer"), {}, reload)
             .subscribe();
}

// Reads the active links, compares their customer rows with the ones subscribed, and rebuilds both
// channel lists only when they differ. When the last active link has gone, the old channels are
// closed, none are opened and the result is still true.
QCoro::Task<bool> CustomerPortalHomeState::subscribeInstallmentChannels()
{
    const ResumeGuard guard(this);
    const std::optional<QString> userId = sessionUserId(m_context.backend);
    if (!userId)
        co_return false;
    auto links = co_await m_context.backend.from(kLinks)
                     .select(QStringLiteral("customer_table_id"))
                     .eq(QStringLiteral("customer_profile_id"), *userId)
                     .eq(kIsActive, true)
                     .execute();
    if (guard.gone())
        co_return false;
    if (!links) {
        diag::log(QStringLiteral("❌ تعذر قراءة روابط الحساب: ") + links.error().message);
        co_return false;
    }
    QStringList ids;
    for (const RowMap& link : *links)
        if (const QString id = link.text(QStringLiteral("customer_table_id")); !id.isEmpty())
            ids.append(id);
    if (sameIdSet(ids, m_subscribedCustomerRowIds))
        co_return true;
    // From here to the end without a pause, so that two overlapping calls never interleave.
    m_subscribedCustomerRowIds = ids;
    for (const QPointer<RealtimeChannel>& ch : std::as_const(m_paymentChannels))
        m_context.backend.removeChannel(ch);
    for (const QPointer<RealtimeChannel>& ch : std::as_const(m_installmentChannels))
        m_context.backend.removeChannel(ch);
    m_paymentChannels.clear();
    m_installmentChannels.clear();
    const auto reload = [this](const ChangePayload&) { reloadLinkedMerchants(); };
    // Both lists get one entry per id in the same order, so ids A and B give four channels, and an
    // event on any of them starts a reload.
    for (const QString& id : std::as_const(ids)) {
        const QString filter = QStringLiteral("customer_id=eq.") + id;
        m_installmentChannels.append(
            &m_context.backend.channel(QStringLiteral("realtime:installments:") + id, this)
                 .onPostgresChanges(ChangeEvent::All, kPublic, QStringLiteral("installments"), filter, reload)
                 .subscribe());
        m_paymentChannels.append(
            &m_context.backend.channel(QStringLiteral("realtime:payments:") + id, this)
                 .onPostgresChanges(ChangeEvent::All, kPublic, QStringLiteral("payments"), filter, reload)
                 .subscribe());
    }
    co_return true;
}

QCoro::Task<bool> CustomerPortalHomeState::refreshAfterLinkActivated()
{
    const ResumeGuard guard(this);
    reloadLinkedMerchants();
    const bool subscribed = co_await subscribeInstallmentChannels();
    // The result speaks for the channels only; the merchants load started above may still be
    // running or fail later.
    co_return !guard.gone() && subscribed;
}

QCoro::Task<> CustomerPortalHomeState::onLinkActivated()
{
    const ResumeGuard guard(this);
    const bool refreshed = co_await refreshAfterLinkActivated();
    if (guard.gone() || !refreshed)
        co_return;
    emit notice(
        Notice::success(QStringLiteral("✅ تم تفعيل الربط، تم تحديث البيانات")).lasting(int(MessageSeconds)));
}

QList<RealtimeChannel*> CustomerPortalHomeState::installmentChannels() const
{
    QList<RealtimeChannel*> list;
    // A channel destroyed elsewhere shows up as null and keeps its place, so positions still match
    // subscribedCustomerRowIds().
    for (const QPointer<RealtimeChannel>& ch : m_installmentChannels)
        list.append(ch.data());
    return list;
}

QList<RealtimeChannel*> CustomerPortalHomeState::paymentChannels() const
{
    QList<RealtimeChannel*> list;
    for (const QPointer<RealtimeChannel>& ch : m_paymentChannels)
        list.append(ch.data());
    return list;
}

// --- link requests

QCoro::Task<> CustomerPortalHomeState::showPendingLinkRequests()
{
    const ResumeGuard guard(this);
    const std::optional<QString> userId = sessionUserId(m_context.backend);
    if (!userId || !m_asker)
        co_return;
    auto pending = co_await m_context.backend.from(kLinks)
                       .select(QStringLiteral("id, user_id, users_full_profile(display_name)"))
                       .eq(QStringLiteral("customer_profile_id"), *userId)
                       .eq(kIsActive, false)
                       .execute();
    if (guard.gone())
        co_return;
    if (!pending) {
        diag::log(QStringLiteral("❌ تعذر قراءة طلبات الربط: ") + pending.error().message);
        co_return;
    }
    for (const RowMap& link : *pending) {
        QString name =
            link.embedded(QStringLiteral("users_full_profile")).text(QStringLiteral("display_name"));
        if (name.isEmpty())
            name = QStringLiteral("تاجر غير معروف");
        // A copy: the state may go while the dialog is open.
        const LinkRequestAsker ask = m_asker;
        const bool approved = co_await ask(link.text(QStringLiteral("id")), name);
        if (guard.gone())
            co_return;
        // A refused request is not changed here, so its link can come up again on a later call.
        if (!approved)
            continue;
        // The refresh is started before the next question is asked, and the success message
        // appears only if the channels are in line.
        const bool refreshed = co_await refreshAfterLinkActivated();
        if (guard.gone())
            co_return;
        if (refreshed)
            emit notice(Notice::success(QStringLiteral("تم ربط الحساب مع ") + name + QStringLiteral(" بنجاح"))
                            .lasting(int(MessageSeconds)));
    }
}

} // namespace velto::portal
