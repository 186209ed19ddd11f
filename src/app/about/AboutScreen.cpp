/*
 * Builds the about page: a video header, then a scrolling column of introduction, feature cards,
 * contact tiles, social buttons and version lines, with a back button fixed above it. The texts
 * and links come from AboutState, and clicks on tiles and social buttons go back to it to open the
 * link. Blocks are laid out at once but start out transparent and shifted, and enter brings each
 * in after its own delay. The video is started last, when the header is already listening to it.
 */
#include "app/about/AboutScreen.h"

#include "app/about/AboutHeader.h"
#include "app/about/AboutState.h"
#include "app/about/MediaSplashPlayer.h"
#include "ui/Animations.h"
#include "ui/BackBar.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velto::app {

namespace {

constexpr int entranceMs = 800;

// Ease-out: the cubic (0, 0, 0.58, 1).
QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

// The entrance of one block: after `delayMs` it fades in and moves from `from` into its place.
void enter(QWidget* block, int delayMs, QPointF from, int durationMs = entranceMs,
           const QEasingCurve& curve = easeOut())
{
    auto* effect = new ui::TransformEffect(block);
    // The hidden, shifted state is set at once, not when the animation starts, or the block would
    // stand in its place during the delay and then jump.
    effect->setOpacity(0);
    effect->setOffset(from);
    block->setGraphicsEffect(effect);
    // The block owns the animation, so both go together.
    auto* animation = new QVariantAnimation(block);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(durationMs);
    animation->setEasingCurve(curve);
    QObject::connect(animation, &QVariantAnimation::valueChanged, effect, [effect, from](const QVariant& v) {
        const qreal t = v.toReal();
        // An elastic curve runs past 1, which suits the offset but not the opacity. At t = 1.2 the
        // opacity is held at 1, while a start offset of (0, 40) gives (0, -8), a short swing
        // beyond the final place.
        effect->setOpacity(std::min(1.0, t));
        effect->setOffset(from * (1 - t));
    });
    // The animation is the timer's context, so nothing is started if the block is destroyed during
    // the delay.
    QTimer::singleShot(delayMs, animation, [animation] { animation->start(); });
}

QColor featureColour(AboutState::FeatureColour colour)
{
    switch (colour) {
    case AboutState::FeatureColour::BrightBlue:
        return ui::Theme::blueAccent;
    case AboutState::FeatureColour::Green:
        return ui::Theme::green;
    case AboutState::FeatureColour::Orange:
        return ui::Theme::orange;
    case AboutState::FeatureColour::Grey:
        return ui::Theme::grey;
    case AboutState::FeatureColour::Purple:
        // Purple shares the final return, which also covers a value outside the enum.
        break;
    }
    return ui::Theme::purple;
}

QLabel* heading(const QString& text, int pixelSize, QWidget* parent)
{
    auto* label = ui::textLabel(text, pixelSize, QFont::Bold, parent);
    ui::setTextColour(label, ui::Theme::textColor);
    return label;
}

QWidget* featureCard(const AboutState::Feature& feature, QWidget* parent)
{
    const QColor colour = featureColour(feature.colour);
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("featureCard"));
    // The card is a plain widget without text of its own, so assistive tools get the title as its
    // name.
    card->setAccessibleName(feature.title);
    ui::setTintedSurface(card, colour, 16);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(ui::iconLabel(feature.icon, colour, 28, card));
    // The stretch gives the title the width left over by the icon.
    row->addWidget(heading(feature.title, 18, card), 1);
    column->addLayout(row);
    auto* description = ui::textLabel(feature.description, 15, QFont::Normal, card);
    ui::setTextColour(description, ui::Theme::captionText);
    column->addWidget(description);
    return card;
}

QPushButton* contactTile(const AboutState::Contact& contact, const QColor& colour, QWidget* parent)
{
    // The button carries no text; its label, value and icons are child widgets in a layout. It
    // therefore needs the accessible name set below.
    auto* tile = new QPushButton(parent);
    tile->setObjectName(QStringLiteral("contactTile"));
    tile->setAccessibleName(contact.label);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setMinimumHeight(72);
    // A button sizes itself by its own text; this one grows with the rows inside it.
    tile->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    ui::setSurface(tile, ui::Theme::background, 14, ui::Theme::divider);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(14);
    auto* badge = ui::iconLabel(contact.icon, colour, 24, tile);
    // A square of 44 with a corner radius of 22 makes a circle.
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    ui::setSurface(badge, ui::Theme::tint(colour, 40), 22);
    row->addWidget(badge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(heading(contact.label, 16, tile));
    auto* value = ui::textLabel(contact.value, 15, QFont::Normal, tile);
    value->setObjectName(QStringLiteral("contactValue"));
    ui::setTextColour(value, ui::Theme::secondaryText);
    texts->addWidget(value);
    row->addLayout(texts, 1);
    row->addWidget(ui::iconLabel(QStringLiteral("chevron_left"), ui::Theme::secondaryText, 24, tile));
    // Lets clicks and hovering pass through the labels to the button, which would otherwise miss
    // them over most of its face. It has to run after the last child is added, as it reaches only
    // those that exist.
    for (QWidget* child : tile->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    return tile;
}

QToolButton* socialButton(AboutState::Social kind, QWidget* parent)
{
    // The Facebook values are the starting point, and the other two kinds replace all three
    // together.
    QString icon = QStringLiteral("facebook");
    QColor colour = ui::Theme::blueDark;
    QString name = QStringLiteral("Facebook");
    if (kind == AboutState::Social::Instagram)
        icon = QStringLiteral("photo_camera"), colour = ui::Theme::purple, name = QStringLiteral("Instagram");
    else if (kind == AboutState::Social::WhatsApp)
        icon = QStringLiteral("chat"), colour = ui::Theme::green, name = QStringLiteral("WhatsApp");
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("socialButton"));
    // The button shows only an icon, so its name is given to assistive tools and as a tooltip.
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(ui::icon(icon, ui::Theme::white, 28));
    button->setIconSize(QSize(28, 28));
    // A diameter of 56 leaves 14 pixels around the 28 pixel icon.
    ui::makeRoundButton(button, colour, 56);
    return button;
}

} // namespace

// Without a player passed in, a MediaSplashPlayer is used. The video is created here because the
// header built below connects to it.
AboutScreen::AboutScreen(AppContext& context, SplashPlayer* player, int watchdogMs, QWidget* parent)
    : ui::Page(parent), m_state(new AboutState(context, this)),
      m_video(new SplashVideo(player ? player : new MediaSplashPlayer, watchdogMs, this))
{
    setObjectName(QStringLiteral("AboutScreen"));
    setTitle(QStringLiteral("عن التطبيق"));
    ui::setSurface(this, ui::Theme::background);

    // The back button stands over the scrolling page in the top corner at the reading start, so it
    // stays in reach however far the page has scrolled.
    auto* outer = new QGridLayout(this);
    // The scroll area and the back button's row share the grid's single cell, which is what lets
    // one lie over the other.
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The page scrolls only vertically; its content is resized to the width of the view.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll, 0, 0);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("aboutContent"));
    ui::setSurface(content, ui::Theme::background);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new AboutHeader(m_video, content);
    m_back = ui::backButton(this, ui::Theme::textColor, this);
    ui::makeRoundButton(m_back, ui::Theme::background, 44);
    auto* corner = new QHBoxLayout;
    corner->setContentsMargins(16, 16, 16, 16);
    corner->addWidget(m_back);
    // Left alignment is mirrored by a right-to-left layout, so the button lands at the right
    // there.
    outer->addLayout(corner, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    column->addWidget(m_header);

    auto* body = buildBody(content);
    auto* bodyRow = ui::readableColumn(body);
    bodyRow->setContentsMargins(20, 24, 20, 32);
    column->addLayout(bodyRow);
    column->addStretch();
    // The content is handed over once its layout is complete, and the scroll area then owns it.
    m_scroll->setWidget(content);
    // Keeps the button above the scroll area, which fills the same cell and would otherwise be
    // able to cover it and take its clicks.
    m_back->raise();
    // The bar's value is the scrolled distance in pixels, which is what the header expects.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, m_header, &AboutHeader::setScrolled);

    // Comes after the header has connected to the video, so its first change is not missed.
    m_video->start();
}

QWidget* AboutScreen::buildBody(QWidget* parent)
{
    auto* body = new QWidget(parent);
    body->setObjectName(QStringLiteral("aboutBody"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    // The common start offset: 30 pixels below the final place, so blocks rise as they fade in.
    const QPointF rise(0, 30);

    auto* title = heading(QStringLiteral("إدارة الأقساط بكل سهولة واحترافية"), 24, body);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    enter(title, 0, rise);

    auto* pitch =
        ui::centredLabel(QStringLiteral("تطبيق متكامل لإدارة عمليات البيع بالتقسيط، يوفر لك الوقت والجهد مع "
                                        "واجهة سهلة الاستخدام وإمكانيات متقدمة."),
                         16, QFont::Normal, body);
    ui::setTextColour(pitch, ui::Theme::captionText);
    layout->addWidget(pitch);
    enter(pitch, 200, rise);

    // A section's heading, a little apart from what is above it.
    const auto section = [&](const QString& text, int delayMs) {
        // Added to the layout's spacing of 14, so the heading stands clear of the block before it.
        layout->addSpacing(10);
        auto* title = heading(text, 20, body);
        layout->addWidget(title);
        enter(title, delayMs, rise);
    };
    // Delays count from the building of the page, not from the end of the block before, so
    // entrances overlap.
    section(QStringLiteral("مميزات التطبيق"), 300);
    const QList<AboutState::Feature>& features = AboutState::features();
    // With 200 ms between them the third card starts at 400 ms, while the first, which takes 800
    // ms, is still moving.
    for (int i = 0; i < features.size(); ++i) {
        QWidget* card = featureCard(features[i], body);
        layout->addWidget(card);
        // The cards come in from the reading side, one after another.
        enter(card, i * 200, QPointF(layoutDirection() == Qt::RightToLeft ? 100 : -100, 0));
        m_features.append(card);
    }

    section(QStringLiteral("تواصل معنا"), 400);
    auto* tiles = new QWidget(body);
    auto* tileColumn = new QVBoxLayout(tiles);
    tileColumn->setContentsMargins(0, 0, 0, 0);
    tileColumn->setSpacing(10);
    const QList<QColor> tileColours{ui::Theme::primary, ui::Theme::blueAccent, ui::Theme::orange};
    const QList<AboutState::Contact> contacts = m_state->contacts();
    for (int i = 0; i < contacts.size(); ++i) {
        // A contact beyond the three listed colours falls back to the primary one.
        QPushButton* tile = contactTile(contacts[i], tileColours.value(i, ui::Theme::primary), tiles);
        // The link is copied into the handler, because the list of contacts is gone by the time of
        // a click.
        const QUrl link = contacts[i].link;
        connect(tile, &QPushButton::clicked, this, [this, link] { m_state->launchExternalLink(link); });
        tileColumn->addWidget(tile);
        m_contacts.append(tile);
    }
    layout->addWidget(tiles);
    // The tiles share one container and come in together, over 1300 ms instead of the usual 800.
    enter(tiles, 500, rise, 1300);

    section(QStringLiteral("تابعنا على"), 500);
    auto* socialRow = new QWidget(body);
    auto* socialLayout = new QHBoxLayout(socialRow);
    socialLayout->setContentsMargins(0, 4, 0, 4);
    socialLayout->setSpacing(20);
    // Equal stretches before and after the buttons keep them centred, however many there are.
    socialLayout->addStretch();
    for (const AboutState::SocialLink& social : m_state->socialLinks()) {
        QToolButton* button = socialButton(social.kind, socialRow);
        const QUrl link = social.link;
        connect(button, &QToolButton::clicked, this, [this, link] { m_state->launchExternalLink(link); });
        socialLayout->addWidget(button);
        m_socials.append(button);
    }
    socialLayout->addStretch();
    layout->addWidget(socialRow);
    // The elastic curve carries the row past its place and back before it settles, so it gets a
    // longer run of 1500 ms.
    enter(socialRow, 700, QPointF(0, 40), 1500, QEasingCurve(QEasingCurve::OutElastic));

    layout->addSpacing(16);
    m_version = ui::centredLabel(m_state->versionLine(), 15, QFont::Normal, body);
    m_version->setObjectName(QStringLiteral("versionLine"));
    ui::setTextColour(m_version, ui::Theme::secondaryText);
    layout->addWidget(m_version);
    // Starts before the social row's 700 ms, although it stands below it.
    enter(m_version, 600, rise);

    auto* rights = ui::centredLabel(m_state->rightsNotice(), 14, QFont::Normal, body);
    rights->setObjectName(QStringLiteral("rightsNotice"));
    ui::setTextColour(rights, ui::Theme::secondaryText);
    layout->addWidget(rights);
    enter(rights, 700, rise);
    return body;
}

} // namespace velto::app
