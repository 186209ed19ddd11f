/*
 * Shows one merchant as a white rounded card whose header opens and closes a body of installment
 * cards. A click on the header goes to setExpanded, which fills the body at the first opening,
 * then shows or hides it and swaps the arrow icon. The merchant row and the time are stored at
 * construction, because the installment cards are made from them only later. A details request
 * from an installment card is passed on as this card's own signal.
 */
#include "portal/PortalMerchantCard.h"

#include "core/Phone.h"
#include "portal/PortalHomeData.h"
#include "portal/PortalInstallmentCard.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/SoftShadow.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velto::portal {

namespace {

constexpr int kRadius = 22;
// Width kept free around the painted card for its shadow. The layout margins and paintEvent both
// build on it, so contents and background move together when it changes.
constexpr int kShadow = 6;

// The collapsed row: the whole of it toggles the card.
class HeaderRow : public QAbstractButton
{
public:
    explicit HeaderRow(QWidget* parent) : QAbstractButton(parent) { setCursor(Qt::PointingHandCursor); }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }

protected:
    // QAbstractButton leaves paintEvent pure virtual, so an override is required. It stays empty
    // because the child widgets draw all that is seen of the row.
    void paintEvent(QPaintEvent*) override {}
};

// The round avatar: the shop sign on the primary colour.
class Avatar : public QWidget
{
public:
    explicit Avatar(QWidget* parent) : QWidget(parent) { setFixedSize(48, 48); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ui::Theme::tint(ui::Theme::primary, 36));
        p.drawEllipse(rect());
        // A 26 px icon at 11 centres in the 48 px circle: 11 + 26 + 11 = 48.
        p.drawPixmap(11, 11, ui::iconPixmap(QStringLiteral("storefront"), ui::Theme::primary, 26));
    }
};

} // namespace

PortalMerchantCard::PortalMerchantCard(const RowMap& merchant, const QDateTime& now, QWidget* parent)
    : QWidget(parent), m_merchant(merchant), m_now(now)
{
    setObjectName(QStringLiteral("PortalMerchantCard"));
    auto* layout = new QVBoxLayout(this);
    // The margins are 20 at the sides and 18 above and below. Measured from the painted card,
    // which sits slightly higher than the widget's middle, that leaves 14 at the sides, 14 above
    // and 10 below.
    layout->setContentsMargins(kShadow + 14, kShadow + 12, kShadow + 14, kShadow + 12);
    layout->setSpacing(0);

    auto* header = new HeaderRow(this);
    header->setObjectName(QStringLiteral("merchantHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* avatar = new Avatar(header);
    row->addWidget(avatar);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString name = merchant.text(portalkey::displayName);
    auto* nameLabel = new ui::ElidedLabel(header);
    nameLabel->setObjectName(QStringLiteral("merchantName"));
    nameLabel->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    nameLabel->setText(name.isEmpty() ? QStringLiteral("تاجر") : name);
    texts->addWidget(nameLabel);
    if (merchant.contains(portalkey::phone)) {
        // The isolate keeps the number in left-to-right order inside the right-to-left text.
        auto* phone =
            new QLabel(ui::leftToRightIsolate(phoneForDisplay(merchant.text(portalkey::phone))), header);
        phone->setObjectName(QStringLiteral("merchantPhone"));
        phone->setFont(ui::Theme::pixelFont(13));
        ui::setTextColour(phone, ui::Theme::secondaryText);
        ui::alignToLineStart(phone);
        texts->addWidget(phone);
    }
    // The stretch gives the texts the spare width, which pushes the pill and the arrow to the far
    // end.
    row->addLayout(texts, 1);

    auto* live = new QWidget(header);
    auto* liveRow = new QHBoxLayout(live);
    liveRow->setContentsMargins(8, 3, 8, 3);
    liveRow->setSpacing(4);
    liveRow->addWidget(ui::iconLabel(QStringLiteral("bolt"), ui::Theme::doneGreen, 14, live));
    auto* liveText = new QLabel(QStringLiteral("يُحدث لحظياً"), live);
    liveText->setFont(ui::Theme::pixelFont(11, QFont::DemiBold));
    ui::setTextColour(liveText, ui::Theme::doneGreen);
    liveRow->addWidget(liveText);
    ui::setTintedSurface(live, ui::Theme::green, 11);
    row->addWidget(live, 0, Qt::AlignVCenter);
    m_chevron = ui::iconLabel(QStringLiteral("expand_more"), ui::Theme::secondaryText, 24, header);
    row->addWidget(m_chevron);
    layout->addWidget(header);

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("merchantInstallments"));
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 14, 0, 0);
    m_bodyLayout->setSpacing(12);
    // A hidden widget takes no room in the layout, so the closed card is only as high as its
    // header. This matches m_expanded starting as false.
    m_body->hide();
    layout->addWidget(m_body);
    connect(header, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
}

void PortalMerchantCard::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    // The cards are built at the first opening: a collapsed merchant costs no widgets.
    if (expanded && m_bodyLayout->count() == 0)
        buildInstallments();
    m_body->setVisible(expanded);
    m_chevron->setPixmap(
        ui::iconPixmap(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                       ui::Theme::secondaryText, 24));
}

void PortalMerchantCard::buildInstallments()
{
    // The cards belong to m_body and share the time given to the constructor, not the time of
    // opening. Without installments the layout stays empty, so the next opening comes here again
    // and adds nothing.
    for (const RowMap& installment : m_merchant.embeddedList(portalkey::installments)) {
        auto* card = new PortalInstallmentCard(installment, m_now, m_body);
        connect(card, &PortalInstallmentCard::detailsRequested, this, &PortalMerchantCard::detailsRequested);
        m_bodyLayout->addWidget(card);
    }
}

void PortalMerchantCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // In a widget of 300 x 100 the card runs from (6, 4) to (294, 92). The shadow, 6 wide and
    // moved 2 down, then spans 4 + 2 - 6 = 0 to 92 + 2 + 6 = 100 and is not cut off at either
    // edge.
    const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow - 2, -kShadow, -kShadow - 2);
    ui::paintSoftShadow(p, card, kRadius, ui::Theme::shade(30), kShadow, QPointF(0, 2));
    p.setPen(Qt::NoPen);
    p.setBrush(ui::Theme::white);
    p.drawRoundedRect(card, kRadius, kRadius);
}

} // namespace velto::portal
