/*
 * Shows two cards, for the login details and the personal data, each of which opens its form in a
 * panel at the bottom of the page. All opening, switching and closing goes through
 * `toggleSettingsPanel`: the cards, the barrier behind the panel and the forms' close callback
 * call it. `m_open` and `m_panel` hold what is open, and both stay set until a closing fade has
 * run out. The barrier and the panel lie outside the layout, so `placePanel` positions them.
 */
#include "app/account/AccountSettingsScreen.h"

#include "app/account/LoginInfoForm.h"
#include "app/account/PanelBarrier.h"
#include "app/account/ProfileForm.h"
#include "ui/BackBar.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velto::app {

namespace {

QPushButton* settingsEntryCard(const QString& icon, const QColor& colour, const QString& title,
                               const QString& subtitle, QWidget* parent)
{
    auto* card = new QPushButton(parent);
    card->setCursor(Qt::PointingHandCursor);
    card->setMinimumHeight(84);
    card->setAccessibleName(title);
    ui::setTintedSurface(card, colour, 16);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    auto* badge = ui::iconLabel(icon, colour, 26, card);
    badge->setFixedSize(48, 48);
    badge->setAlignment(Qt::AlignCenter);
    // A radius of 24 on a badge of 48 by 48 makes a circle.
    ui::setSurface(badge, ui::Theme::tint(colour, 51), 24);
    row->addWidget(badge);
    auto* texts = new QVBoxLayout;
    // The card is a button, whose text colour is white: the labels on its pale tint say their own.
    auto* heading = ui::textLabel(title, 16, QFont::Bold, card);
    ui::setTextColour(heading, ui::Theme::textColor);
    texts->addWidget(heading);
    auto* sub = ui::textLabel(subtitle, 14, QFont::Normal, card);
    ui::setTextColour(sub, ui::Theme::secondaryText);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    row->addWidget(ui::iconLabel(QStringLiteral("chevron_left"), colour, 24, card));
    // Has to come after the last label is added, since it covers just the children that exist now;
    // presses on them then go to the card.
    for (QWidget* child : card->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    return card;
}

} // namespace

AccountSettingsScreen::AccountSettingsScreen(AppContext& context, IdentityKind identity, QWidget* parent)
    : ui::Page(parent), m_context(context), m_identity(identity), m_fade(new QVariantAnimation(this))
{
    setObjectName(identity == IdentityKind::Merchant ? QStringLiteral("AccountSettingsScreen")
                                                     : QStringLiteral("CustomerPortalSettingsScreen"));
    setTitle(QStringLiteral("إدارة الحساب"));
    ui::setSurface(this, ui::Theme::mutedSurface);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(20, 12, 20, 20);
    auto* column = new QWidget(this);
    page->addLayout(ui::readableColumn(column), 1);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(25);
    auto* bar = new QHBoxLayout;
    QToolButton* back = ui::backButton(this, ui::Theme::textColor, this);
    bar->addWidget(back);
    bar->addWidget(ui::textLabel(QStringLiteral("إدارة الحساب"), 20, QFont::Bold, this), 1);
    layout->addLayout(bar);
    m_loginEntry = settingsEntryCard(QStringLiteral("lock"), ui::Theme::blueAccent,
                                     QStringLiteral("تعديل معلومات الدخول"),
                                     QStringLiteral("البريد الإلكتروني وكلمة المرور"), this);
    m_profileEntry = settingsEntryCard(QStringLiteral("person"), ui::Theme::primary,
                                       QStringLiteral("تعديل البيانات الشخصية"),
                                       QStringLiteral("الاسم، رقم الهاتف، العنوان، الصورة..."), this);
    connect(m_loginEntry, &QPushButton::clicked, this,
            [this] { toggleSettingsPanel(SettingsPanel::LoginInfo); });
    connect(m_profileEntry, &QPushButton::clicked, this,
            [this] { toggleSettingsPanel(SettingsPanel::Profile); });
    layout->addWidget(m_loginEntry);
    layout->addWidget(m_profileEntry);
    layout->addStretch();

    // Passing `m_open` always asks for the panel that is open, which closes it. With nothing open
    // it is `None` and the call does nothing.
    m_barrier = new PanelBarrier([this] { toggleSettingsPanel(m_open); }, this);
    m_barrier->hide();
    auto* barrierOpacity = new QGraphicsOpacityEffect(m_barrier);
    m_barrier->setGraphicsEffect(barrierOpacity);
    m_fade->setDuration(300);
    m_fade->setEasingCurve(QEasingCurve::InOutCubic);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    // Fades the barrier only; the panel itself appears and goes at once. The range stays 0 to 1,
    // and closing runs it backward.
    connect(m_fade, &QVariantAnimation::valueChanged, barrierOpacity,
            [barrierOpacity](const QVariant& v) { barrierOpacity->setOpacity(v.toDouble()); });
}

QPushButton* AccountSettingsScreen::entry(SettingsPanel panel) const
{
    switch (panel) {
    case SettingsPanel::LoginInfo:
        return m_loginEntry;
    case SettingsPanel::Profile:
        return m_profileEntry;
    case SettingsPanel::None:
        break;
    }
    return nullptr;
}

// Asking for the open panel closes it, asking for the other one replaces it, and `None` is
// ignored.
void AccountSettingsScreen::toggleSettingsPanel(SettingsPanel kind)
{
    if (kind == SettingsPanel::None)
        return;
    if (kind == m_open) {
        // Fade out, then remove the panel and the barrier.
        m_fade->setDirection(QAbstractAnimation::Backward);
        m_fade->start();
        QPointer<QWidget> panel = m_panel;
        QTimer::singleShot(300, this, [this, panel] {
            // If the other panel was opened during these 300 ms, `m_panel` is no longer the one
            // being closed, and the new panel must be left alone. With `this` as context, the
            // timer does not fire once the page is gone.
            if (panel != m_panel)
                return;
            m_open = SettingsPanel::None;
            m_barrier->hide();
            if (m_panel)
                m_panel->deleteLater();
            m_panel = nullptr;
        });
        return;
    }
    // Deleted later rather than at once, because the call may come from inside the old panel's own
    // event handling.
    if (m_panel)
        m_panel->deleteLater();
    m_open = kind;
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("settingsPanel"));
    ui::setTopRoundedSurface(panel, ui::Theme::background, 32);
    ui::dropShadow(panel, 20, 51, 8);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(24, 24, 24, 24);
    // While this panel is open, `kind` equals `m_open`, so the form's call takes the closing
    // branch above.
    const std::function<void()> close = [this, kind] { toggleSettingsPanel(kind); };
    if (kind == SettingsPanel::LoginInfo)
        layout->addWidget(new LoginInfoForm(m_context, m_identity, close, panel));
    else
        layout->addWidget(new ProfileForm(m_context, m_identity, close, panel));
    // Set before `placePanel`, which sizes whatever `m_panel` points to.
    m_panel = panel;
    placePanel();
    m_barrier->show();
    // Raised before the panel, which gives the order page, barrier, panel: the cards are covered
    // and the form can still be used. The explicit `show` is needed because a child added to a
    // visible page starts hidden.
    m_barrier->raise();
    panel->show();
    panel->raise();
    m_fade->setDirection(QAbstractAnimation::Forward);
    m_fade->start();
}

void AccountSettingsScreen::placePanel()
{
    m_barrier->setGeometry(rect());
    if (m_panel) {
        // The panel takes the lower 70 % of the page: at a height of 800 it is 560 high and starts
        // at 240. Its width stops at `readableWidth` and it is centred; on a narrower page it
        // fills the width.
        const int h = int(height() * 0.7);
        const int w = std::min(width(), ui::Theme::readableWidth);
        m_panel->setGeometry((width() - w) / 2, height() - h, w, h);
    }
}

void AccountSettingsScreen::resizeEvent(QResizeEvent* event)
{
    ui::Page::resizeEvent(event);
    // No layout moves the barrier and the panel, so without this they would keep their old size
    // when the window changes.
    placePanel();
}

} // namespace velto::app
