#pragma once

#include "backend/RealtimeChannel.h"
#include "common/Notice.h"
#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

namespace velto {
struct AppContext;
} // namespace velto

namespace velto::portal {

// The data of the portal customer's home: the news banners and their carousel, the merchants that
// linked the customer with their installments, the channels that keep both current, and the
// merchants' link requests. The customer is the user of the backend's current session; without
// one the screen shows no merchants, opens no link channel and asks about no link.
//
// A merchants load replaces the list as a whole; when loads overlap the one started last decides.
// Everything the state opened (channels, the carousel's timer) goes with it.
class CustomerPortalHomeState : public QObject
{
    Q_OBJECT
public:
    static constexpr int CarouselIntervalMs = 7000;
    static constexpr double MessageSeconds = 4;

    enum class MerchantsFace
    {
        Loading,
        None, // failed, or nobody linked the customer
        List,
    };

    // Shows one link request and completes with true when the customer approved it.
    using LinkRequestAsker = std::function<QCoro::Task<bool>(QString linkId, QString merchantName)>;

    explicit CustomerPortalHomeState(AppContext& context, QObject* parent = nullptr);
    ~CustomerPortalHomeState() override;

    // --- opening: the news with the carousel and the merchants, the installment channels once
    // the merchants arrived.
    void start();
    // Once the screen has shown its first frame: the pending link requests, then the news and the
    // link channels.
    void startLive();

    // --- news
    const RowList& banners() const { return m_banners; }
    int bannerIndex() const { return m_bannerIndex; }
    bool newsLoading() const { return m_newsLoading; }
    QCoro::Task<> loadCustomerNews();
    QCoro::Task<> loadNewsAndStartCarousel();
    void startCarouselTimer();
    bool carouselRunning() const { return m_carouselTimer.isActive(); }
    // Whether the banner pages are on screen: the carousel moves only while they are.
    void setCarouselShown(bool shown) { m_carouselShown = shown; }
    // The customer swiped to a page.
    void setBannerIndex(int index);
    // One step of the carousel (its timer's tick).
    void advanceCarousel();

    // --- merchants
    MerchantsFace merchantsFace() const;
    // The newest load's merchants; empty while it runs or when it failed.
    const RowList& merchants() const { return m_merchants; }
    bool merchantsLoading() const { return m_merchantsLoading; }
    // Starts a fresh load in place of any running one, and returns at once.
    void reloadLinkedMerchants();
    // Pull-to-refresh: the news (and the carousel's timer anew), then a fresh merchants load.
    QCoro::Task<> refreshPortalHome();

    // --- live updates
    void subscribeLinkChannel();
    void subscribeNewsChannel();
    // Brings the installment and payment channels in line with the customer's active links; false
    // when the links could not be read (the channels then stay).
    QCoro::Task<bool> subscribeInstallmentChannels();
    QCoro::Task<bool> refreshAfterLinkActivated();
    RealtimeChannel* linkChannel() const { return m_linkChannel; }
    RealtimeChannel* newsChannel() const { return m_newsChannel; }
    QList<RealtimeChannel*> installmentChannels() const;
    QList<RealtimeChannel*> paymentChannels() const;
    const QStringList& subscribedCustomerRowIds() const { return m_subscribedCustomerRowIds; }

    // --- link requests
    void setLinkRequestAsker(LinkRequestAsker asker) { m_asker = std::move(asker); }
    // Asks about every pending link of the customer, one request after the other.
    QCoro::Task<> showPendingLinkRequests();

signals:
    void changed();
    // The carousel moved to `index` on its own (the view animates the pages there).
    void bannerMoved(int index);
    // A green message of the live updates and link approvals.
    void notice(const velto::Notice& notice);

private:
    QCoro::Task<> runMerchantsLoad(quint64 generation, bool subscribeAfter);
    QCoro::Task<> onLinkActivated();
    void closeChannels();

    AppContext& m_context;
    RowList m_banners;
    QTimer m_carouselTimer;
    int m_bannerIndex = 0;
    bool m_newsLoading = true;
    bool m_carouselShown = false;
    quint64 m_newsGeneration = 0;

    RowList m_merchants;
    bool m_merchantsLoading = true;
    bool m_merchantsFailed = false;
    quint64 m_merchantsGeneration = 0;

    QPointer<RealtimeChannel> m_newsChannel;
    QPointer<RealtimeChannel> m_linkChannel;
    QList<QPointer<RealtimeChannel>> m_paymentChannels;
    QList<QPointer<RealtimeChannel>> m_installmentChannels;
    QStringList m_subscribedCustomerRowIds;

    LinkRequestAsker m_asker;
};

} // namespace velto::portal
