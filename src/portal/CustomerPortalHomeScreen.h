#pragma once

#include "core/RowMap.h"
#include "ui/Page.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace velto {
struct AppContext;
}
namespace velto::ui {
class PullToRefresh;
}

namespace velto::portal {

class CustomerPortalHomeState;
class PortalMerchantCard;
class PortalNewsCarousel;

// The portal customer's home: the app bar with the account button, the news (loading strip,
// carousel or "لا توجد أخبار جديدة"), then the linked merchants with their installments. The body
// scrolls as one; pulling past its top (the wheel or a drag at the top, or F5) refreshes it.
class CustomerPortalHomeScreen : public ui::Page
{
    Q_OBJECT
public:
    explicit CustomerPortalHomeScreen(AppContext& context, QWidget* parent = nullptr);

    CustomerPortalHomeState& state() const { return *m_state; }
    QList<PortalMerchantCard*> merchantCards() const;
    PortalNewsCarousel* carousel() const { return m_carousel; }
    bool refreshing() const;

    // Pull-to-refresh: the news and the merchants anew; a pull while one runs does nothing.
    QCoro::Task<> refresh();

signals:
    // The app bar's settings button: the frame opens the customer's account sheet.
    void accountRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildAppBar();
    QWidget* buildNewsArea(QWidget* parent);
    void render();
    void renderNews();
    void renderMerchants();
    void openBanner(int index);

    AppContext& m_context;
    CustomerPortalHomeState* m_state;
    QScrollArea* m_scroll;
    ui::PullToRefresh* m_pull;
    QWidget* m_newsLoading;
    PortalNewsCarousel* m_carousel;
    QLabel* m_noNews;
    QWidget* m_merchantsLoading;
    QLabel* m_noMerchants;
    QWidget* m_merchantList;
    QVBoxLayout* m_merchantLayout;
    QList<QPointer<PortalMerchantCard>> m_cards;
    // What the carousel shows, so a redraw without new banners keeps its pages.
    QStringList m_shownBannerIds;
    // What the merchants list shows, so a redraw for the news keeps the cards as they are.
    int m_shownFace = -1;
    RowList m_shownMerchants;
    bool m_started = false;
};

} // namespace velto::portal
