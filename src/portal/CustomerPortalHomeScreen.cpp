/*
 * Shows the customer's home page in the portal: an app bar above a scrolling column with the news
 * carousel and one card per merchant. CustomerPortalHomeState holds the data, and its changed
 * signal runs render(), which compares the data with what was shown last and rebuilds the carousel
 * or the cards only when they differ. Actions go the other way: swipes and pulls to the state,
 * taps to dialogs and sheets. The widgets and connections must exist before the state's start(),
 * while startLive() waits until the page is first shown.
 */
#include "portal/CustomerPortalHomeScreen.h"

#include "common/AppContext.h"
#include "common/views/NoticeSnackBar.h"
#include "common/views/ProgressRing.h"
#include "core/Clock.h"
#include "portal/CustomerPortalHomeState.h"
#include "portal/LinkRequestDialog.h"
#include "portal/NewsDetailsDialog.h"
#include "portal/PortalMerchantCard.h"
#include "portal/PortalNewsCarousel.h"
#include "portal/PortalPaymentHistorySheet.h"
#include "ui/Animations.h"
#include "ui/Icons.h"
#include "ui/MaxWidthBox.h"
#include "ui/Overlays.h"
#include "ui/PlaceholderBlock.h"
#include "ui/PortalPalette.h"
#include "ui/PullToRefresh.h"
#include "ui/ShimmerEffect.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <array>
#include <cmath>

namespace velto::portal {

namespace {

// The widest the body's column grows on a wide window.
constexpr int kColumnWidth = 900;

// The app bar: the blue-to-green diagonal under a 25 % black veil, with a slow drift of light
// across it (in place of a looping animation file).
class PortalAppBar : public QWidget
{
public:
    explicit PortalAppBar(QWidget* parent) : QWidget(parent), m_drift(new QVariantAnimation(this))
    {
        setObjectName(QStringLiteral("portalAppBar"));
        setFixedHeight(72);
        m_drift->setStartValue(0.0);
        m_drift->setEndValue(1.0);
        m_drift->setDuration(9000);
        // The animation paints nothing itself: each new value runs drift(), which asks for
        // repaints only where a light has moved.
        connect(m_drift, &QVariantAnimation::valueChanged, this, [this] { drift(); });
    }

protected:
    // The lights cross the bar once when it shows and when the pointer comes over it, then rest
    // where they started: a light drifting for as long as the bar showed kept the window drawing
    // (and a processor busy) while nobody looked.
    void showEvent(QShowEvent*) override { m_drift->start(); }
    void enterEvent(QEnterEvent*) override
    {
        // Only a stopped drift is started, so a pointer that comes back in the middle of a
        // crossing does not make the lights jump to their starting places.
        if (m_drift->state() == QAbstractAnimation::Stopped)
            m_drift->start();
    }
    void hideEvent(QHideEvent*) override { m_drift->stop(); }
    void resizeEvent(QResizeEvent*) override
    {
        // The background was drawn for the old size, and the lights' places depend on the width,
        // so both are renewed. The first resize also gives the lights their first real places.
        m_background = QPixmap();
        for (int i = 0; i < kLights; ++i)
            m_lights[i] = lightX(i);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const qreal ratio = devicePixelRatioF();
        // Compared in device pixels, so a move to a screen with another scale draws it again too:
        // a bar of 400 x 72 at a ratio of 1.5 needs a pixmap of 600 x 108.
        if (m_background.isNull() || m_background.size() != (QSizeF(size()) * ratio).toSize()) {
            // The bar's colours do not move: drawn once per size, under the moving lights.
            m_background = QPixmap((QSizeF(size()) * ratio).toSize());
            // With the ratio set, the painter below works in the widget's own coordinates, so
            // rect() fits without scaling.
            m_background.setDevicePixelRatio(ratio);
            QPainter still(&m_background);
            QLinearGradient diagonal(rect().topLeft(), rect().bottomRight());
            diagonal.setColorAt(0, ui::PortalPalette::skyBlue);
            diagonal.setColorAt(1, ui::PortalPalette::freshGreen);
            still.fillRect(rect(), diagonal);
            still.fillRect(rect(), ui::Theme::shade(kShade));
        }
        p.drawPixmap(0, 0, m_background);
        p.setRenderHint(QPainter::Antialiasing);
        // Each light as it shows under the bar's shade: white darkened by the shade, over the
        // shaded colours, gives what the shade laid over the lit colours gives.
        const int lit = 255 - kShade;
        for (int i = 0; i < kLights; ++i) {
            // Drawn at the stored place and not at the animation's present value: drift() marks
            // areas for repaint by m_lights, and a light painted elsewhere would leave traces
            // outside them.
            const QRect area = lightArea(i, m_lights[i]);
            QRadialGradient glow(QPointF(area.center()) + QPointF(0.5, 0.5), kLightRadius);
            // With a shade of 64 the white becomes 255 - 64 = 191. The alpha falls from 46 at the
            // centre to 0 at the radius, so a light has no visible edge.
            glow.setColorAt(0, QColor(lit, lit, lit, 46));
            glow.setColorAt(1, QColor(lit, lit, lit, 0));
            p.fillRect(area & rect(), glow);
        }
    }

private:
    static constexpr int kLights = 3;
    static constexpr int kLightRadius = 90;
    static constexpr int kShade = 64;

    // Where the light `i` stands at `x`, and what it covers.
    QRect lightArea(int i, int x) const
    {
        // The lights stand at 0.2, 0.5 and 0.8 of the height: 14, 36 and 58 in a bar 72 high.
        const int y = int(std::lround(height() * (0.2 + 0.3 * i)));
        return QRect(x - kLightRadius, y - kLightRadius, 2 * kLightRadius, 2 * kLightRadius);
    }
    int lightX(int i) const
    {
        // The lights run a third of the way apart, from 120 left of the bar to 120 right of it. At
        // a width of 900 and t = 0 they stand at -120, 260 and 640. The radius of 90 is less than
        // 120, so the wrap from right to left happens out of sight, and t = 1 gives the same
        // places as t = 0, so the drift ends where it began.
        const qreal t = m_drift->currentValue().toReal();
        const qreal phase = std::fmod(t + i / 3.0, 1.0);
        return int(std::lround(-120 + phase * (width() + 240)));
    }
    // The lights move a few pixels a frame; only what they leave and reach is drawn again, and
    // nothing while none has moved a whole step.
    void drift()
    {
        for (int i = 0; i < kLights; ++i) {
            const int x = lightX(i);
            // A skipped light keeps its old stored place, so moves too small to draw add up until
            // they reach two pixels.
            if (std::abs(x - m_lights[i]) < 2)
                continue;
            // The union must be taken before the new place is stored, or the light's old area
            // would not be cleared. When a light wraps, the union spans the bar for that one
            // frame.
            update(lightArea(i, m_lights[i]) | lightArea(i, x));
            m_lights[i] = x;
        }
    }

    QVariantAnimation* m_drift;
    QPixmap m_background;
    // Far outside the bar, so no light is painted until resizeEvent() has placed them.
    std::array<int, kLights> m_lights{-1000, -1000, -1000};
};

// The account button: the settings wheel on amber.
class AccountButton : public QAbstractButton
{
public:
    explicit AccountButton(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("portalAccountButton"));
        setAccessibleName(QStringLiteral("الإعدادات"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(52, 44);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? ui::Theme::amber.darker(110) : ui::Theme::amber);
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 14, 14);
        const QPointF centre = QRectF(rect()).center();
        p.drawPixmap(QPointF(centre.x() - 15, centre.y() - 15),
                     ui::iconPixmap(QStringLiteral("settings"), ui::Theme::white, 30));
    }
};

// Fades a widget in while moving it up into place, `durationMs` long, after `delayMs`.
void enter(QWidget* widget, int delayMs, int durationMs)
{
    // The effect is made transparent and shifted at once, not when the delay ends, so the widget
    // does not flash in its final place first. setGraphicsEffect() passes ownership of the effect
    // to the widget.
    auto* effect = new ui::TransformEffect(widget);
    effect->setOpacity(0);
    effect->setOffset(QPointF(0, 24));
    widget->setGraphicsEffect(effect);
    auto* animation = new QVariantAnimation(widget);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(durationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // The eased value drives both: at 0.25 the widget is a quarter opaque and 24 * 0.75 = 18
    // pixels below its place.
    QObject::connect(animation, &QVariantAnimation::valueChanged, effect, [effect](const QVariant& v) {
        const qreal t = v.toReal();
        effect->setOpacity(t);
        effect->setOffset(QPointF(0, 24 * (1 - t)));
    });
    // Taking the effect off deletes it and lets the widget paint directly again, instead of
    // through an effect that no longer changes anything.
    QObject::connect(animation, &QVariantAnimation::finished, widget,
                     [widget] { widget->setGraphicsEffect(nullptr); });
    // The animation is the timer's context and the widget's child, so a card deleted during its
    // delay takes both along and nothing is started on a dead object. This matters because
    // renderMerchants() deletes cards at any time.
    QTimer::singleShot(delayMs, animation,
                       [animation] { animation->start(QAbstractAnimation::DeleteWhenStopped); });
}

QLabel* greyText(const QString& text, QWidget* parent)
{
    auto* label = ui::centredLabel(text, 16, QFont::Normal, parent);
    ui::setTextColour(label, ui::Theme::grey);
    return label;
}

} // namespace

// The state is made in the initializer list because buildNewsArea(), called from the body, already
// connects the carousel to it.
CustomerPortalHomeScreen::CustomerPortalHomeScreen(AppContext& context, QWidget* parent)
    : ui::Page(parent), m_context(context), m_state(new CustomerPortalHomeState(context, this))
{
    setObjectName(QStringLiteral("CustomerPortalHomeScreen"));
    setTitle(QStringLiteral("الصفحة الرئيسية"));
    setFocusPolicy(Qt::StrongFocus);
    ui::setSurface(this, ui::PortalPalette::page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildAppBar());

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("portalHomeScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll, 1);
    // The pull runs the state's reload. refresh() and refreshing() go through this same object, so
    // a refresh asked for in code and one pulled by hand share one course.
    m_pull = new ui::PullToRefresh(m_scroll, [this] { return m_state->refreshPortalHome(); });

    auto* body = new QWidget;
    ui::setSurface(body, ui::PortalPalette::page);
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(body);
    outer->addLayout(ui::MaxWidthBox::centredRow(content, kColumnWidth));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(0);
    column->addWidget(buildNewsArea(content));
    column->addSpacing(16);

    // The header.
    auto* header = new QWidget(content);
    header->setObjectName(QStringLiteral("installmentsHeader"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(4, 0, 4, 0);
    headerRow->setSpacing(8);
    headerRow->addWidget(ui::iconLabel(QStringLiteral("receipt_long"), ui::Theme::primary, 26, header));
    auto* headerText = new QLabel(QStringLiteral("سجلات اقساطك ..."), header);
    headerText->setFont(ui::Theme::pixelFont(22, QFont::Bold));
    headerRow->addWidget(headerText, 1);
    column->addWidget(header);
    enter(header, 0, 800);
    column->addSpacing(12);

    // The merchants, one of three faces.
    m_merchantsLoading = new QWidget(content);
    // The spinner, the empty label and the list all stay in the column for good; renderMerchants()
    // switches their visibility so that one shows at a time.
    auto* loading = new QVBoxLayout(m_merchantsLoading);
    loading->setContentsMargins(0, 40, 0, 40);
    loading->addWidget(new ProgressRing(40, 4, ui::Theme::primary, m_merchantsLoading), 0, Qt::AlignCenter);
    column->addWidget(m_merchantsLoading);
    m_noMerchants = greyText(QStringLiteral("لا يوجد تجار مرتبطين بحسابك"), content);
    m_noMerchants->setObjectName(QStringLiteral("noMerchantsLabel"));
    m_noMerchants->setContentsMargins(22, 22, 22, 22);
    column->addWidget(m_noMerchants);
    m_merchantList = new QWidget(content);
    m_merchantLayout = new QVBoxLayout(m_merchantList);
    m_merchantLayout->setContentsMargins(0, 0, 0, 0);
    m_merchantLayout->setSpacing(4);
    column->addWidget(m_merchantList);
    column->addSpacing(32);
    // Takes up the spare height, so that a short page keeps its content at the top.
    outer->addStretch();
    m_scroll->setWidget(body);

    // The state decides when a link request needs an answer, and the page supplies the dialog, as
    // that needs a parent widget. It is set before start() so that the state has it from the
    // beginning.
    m_state->setLinkRequestAsker([this](QString linkId, QString name) {
        return LinkRequestDialog::ask(this, m_context.backend, linkId, name);
    });
    connect(m_state, &CustomerPortalHomeState::changed, this, &CustomerPortalHomeScreen::render);
    connect(m_state, &CustomerPortalHomeState::bannerMoved, m_carousel, &PortalNewsCarousel::moveTo);
    connect(m_state, &CustomerPortalHomeState::notice, this,
            [this](const Notice& notice) { showNotice(this, notice); });
    // Started only after the connections above, so nothing emitted while starting is lost. The
    // render() after it draws the first faces even if start() emitted no change.
    m_state->start();
    render();
}

QWidget* CustomerPortalHomeScreen::buildAppBar()
{
    auto* bar = new PortalAppBar(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 0, 16, 0);
    row->setSpacing(10);
    auto* title = new QWidget(bar);
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    titleRow->addWidget(ui::iconLabel(QStringLiteral("home"), ui::Theme::white, 28, title));
    auto* text = new QLabel(QStringLiteral("الصفحة الرئيسية"), title);
    text->setObjectName(QStringLiteral("portalHomeTitle"));
    text->setFont(ui::Theme::pixelFont(22, QFont::Bold));
    ui::setTextColour(text, ui::Theme::white);
    titleRow->addWidget(text);
    row->addWidget(title);
    enter(title, 0, 500);
    row->addStretch();
    auto* account = new AccountButton(bar);
    account->setObjectName(QStringLiteral("portalAccountButton"));
    row->addWidget(account);
    connect(account, &QAbstractButton::clicked, this, &CustomerPortalHomeScreen::accountRequested);
    return bar;
}

QWidget* CustomerPortalHomeScreen::buildNewsArea(QWidget* parent)
{
    auto* area = new QWidget(parent);
    area->setObjectName(QStringLiteral("portalNewsArea"));
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Loading: a strip of three white placeholders, the first filling the width.
    m_newsLoading = new QWidget(area);
    m_newsLoading->setObjectName(QStringLiteral("newsLoading"));
    m_newsLoading->setFixedHeight(200);
    auto* strip = new QHBoxLayout(m_newsLoading);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(16);
    // Only the first block stretches; the others are held at 40. In a strip 868 wide the first
    // gets 868 - 2 * 40 - 2 * 16 = 756.
    for (int i = 0; i < 3; ++i) {
        auto* block = new ui::PlaceholderBlock(QSize(10, 184), 16, m_newsLoading);
        block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        strip->addWidget(block, i == 0 ? 1 : 0);
        if (i > 0)
            block->setFixedWidth(40);
    }
    ui::applyShimmer(m_newsLoading, ui::Theme::white, ui::Theme::mutedSurface);
    layout->addWidget(m_newsLoading);

    m_carousel = new PortalNewsCarousel(area);
    layout->addWidget(m_carousel);
    connect(m_carousel, &PortalNewsCarousel::bannerTapped, this, &CustomerPortalHomeScreen::openBanner);
    // The state owns the current index: a swipe is reported to it here, and its own moves come
    // back to the carousel through bannerMoved, connected in the constructor.
    connect(m_carousel, &PortalNewsCarousel::swiped, m_state, &CustomerPortalHomeState::setBannerIndex);

    m_noNews = greyText(QStringLiteral("لا توجد أخبار جديدة"), area);
    m_noNews->setObjectName(QStringLiteral("noNewsLabel"));
    m_noNews->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(m_noNews);
    return area;
}

QList<PortalMerchantCard*> CustomerPortalHomeScreen::merchantCards() const
{
    QList<PortalMerchantCard*> cards;
    // A QPointer turns null when its card is deleted, so cards that are gone are left out and the
    // result holds no null entry.
    for (const QPointer<PortalMerchantCard>& card : m_cards)
        if (card)
            cards.append(card);
    return cards;
}

void CustomerPortalHomeScreen::render()
{
    renderNews();
    renderMerchants();
}

void CustomerPortalHomeScreen::renderNews()
{
    const bool loading = m_state->newsLoading();
    const RowList& banners = m_state->banners();
    // Exactly one of the three shows. Loading wins even when there are banners already.
    m_newsLoading->setVisible(loading);
    m_carousel->setVisible(!loading && !banners.isEmpty());
    m_noNews->setVisible(!loading && banners.isEmpty());
    // Asked after the visibility is set, and relative to the page: isVisibleTo() is true when the
    // carousel would show with the page, even while the page itself is still hidden.
    m_state->setCarouselShown(m_carousel->isVisibleTo(this));
    QStringList ids;
    // Only the id and the picture decide whether the carousel is filled again, so a change in
    // another field does not disturb the slide in view. openBanner() reads the state's rows and so
    // still opens the current text.
    for (const RowMap& banner : banners)
        ids.append(banner.text(QStringLiteral("id")) + QLatin1Char('|') +
                   banner.text(QStringLiteral("image_url")));
    if (ids != m_shownBannerIds) {
        m_shownBannerIds = ids;
        // The index may come from a longer list, so it is wrapped: index 5 with 3 banners starts
        // at 2. The qMax keeps the divisor at 1 when the list is empty.
        m_carousel->setBanners(banners, m_state->bannerIndex() % qMax<qsizetype>(1, banners.size()));
    }
}

void CustomerPortalHomeScreen::renderMerchants()
{
    using Face = CustomerPortalHomeState::MerchantsFace;
    const Face face = m_state->merchantsFace();
    m_merchantsLoading->setVisible(face == Face::Loading);
    m_noMerchants->setVisible(face == Face::None);
    m_merchantList->setVisible(face == Face::List);
    if (face != Face::List) {
        // Remembering the other face makes the check below fail when the list comes back, so the
        // cards are built again even for the same merchants. Until then the old cards stay, hidden
        // with their list.
        m_shownFace = int(face);
        return;
    }
    const RowList& merchants = m_state->merchants();
    if (m_shownFace == int(face) && merchants == m_shownMerchants)
        return;
    // A live reload keeps open what the customer opened.
    QSet<QString> open;
    // The keys of the expanded cards must be gathered before the cards are deleted below.
    for (const QPointer<PortalMerchantCard>& card : std::as_const(m_cards))
        if (card && card->expanded())
            open.insert(card->property("merchantKey").toString());
    // Read before m_shownMerchants is replaced. Only cards that follow an empty list slide in, so
    // a live reload swaps them without any motion.
    const bool firstList = m_shownMerchants.isEmpty();
    m_shownFace = int(face);
    m_shownMerchants = merchants;
    // Deleted at once, not later, so that the old cards have left the layout before the new ones
    // are added. Deleting a null pointer does nothing.
    for (const QPointer<PortalMerchantCard>& card : std::as_const(m_cards))
        delete card.data();
    m_cards.clear();
    // Read once, so that all cards are worked out against the same moment.
    const QDateTime now = m_context.clock.now();
    for (int i = 0; i < merchants.size(); ++i) {
        const RowMap& merchant = merchants.at(i);
        // The position keeps two merchants of the same name apart, as in "0|A" and "1|A". It also
        // means that a merchant who moves to another row comes back collapsed.
        const QString key =
            QString::number(i) + QLatin1Char('|') + merchant.text(QStringLiteral("display_name"));
        auto* card = new PortalMerchantCard(merchant, now, m_merchantList);
        // Stored on the card so that the next rebuild can match it with what was open.
        card->setProperty("merchantKey", key);
        connect(card, &PortalMerchantCard::detailsRequested, this, [this](const RowMap& installment) {
            PortalPaymentHistorySheet::show(this, m_context.backend, installment);
        });
        m_merchantLayout->addWidget(card);
        m_cards.append(card);
        if (open.contains(key))
            card->setExpanded(true);
        // Each card starts 80 ms after the one before: the first at once, the fourth after 240 ms.
        if (firstList)
            enter(card, i * 80, 800);
    }
}

void CustomerPortalHomeScreen::openBanner(int index)
{
    const RowList& banners = m_state->banners();
    // The list may have changed since the carousel was filled, so an index from a tap is checked
    // against the present rows before use.
    if (index < 0 || index >= banners.size())
        return;
    NewsDetailsDialog::show(this, banners.at(index), m_context.links);
}

QCoro::Task<> CustomerPortalHomeScreen::refresh()
{
    return m_pull->refresh();
}

bool CustomerPortalHomeScreen::refreshing() const
{
    return m_pull->isRefreshing();
}

void CustomerPortalHomeScreen::showEvent(QShowEvent* event)
{
    ui::Page::showEvent(event);
    m_state->setCarouselShown(m_carousel->isVisibleTo(this));
    // The carousel's state is reported at each show, but the live part starts once in the page's
    // life.
    if (m_started)
        return;
    m_started = true;
    // After the first frame: the pending link requests, then the channels.
    QTimer::singleShot(0, m_state, [state = m_state] { state->startLive(); });
}

} // namespace velto::portal
