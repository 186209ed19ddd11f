/*
 * Presents one installment row as a white card with its facts, a details button and a badge
 * telling whether it is late. The constructor derives the facts once from the row and the given
 * moment, fills the labels and keeps the late flag, which also colours the border in paintEvent().
 * Nothing is recomputed afterwards, so a change in the row or a new day needs a new card. The
 * badge lies outside the layout and is placed by resizeEvent(). Pressing the button emits the
 * stored row.
 */
#include "portal/PortalInstallmentCard.h"

#include "portal/PortalHomeData.h"
#include "ui/Animations.h"
#include "ui/ElidedLabel.h"
#include "ui/FilledButton.h"
#include "ui/Icons.h"
#include "ui/PortalPalette.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velto::portal {

namespace {

constexpr int kRadius = 14;

// An icon and a bold line of 13.2 pixels, cut with an ellipsis.
QWidget* factLine(const QString& icon, const QString& text, const QString& name, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(ui::iconLabel(icon, ui::Theme::primary, 18, line));
    // The stretch gives the text the width left beside the icon, and the label shortens what does
    // not fit, so a long amount does not widen the card.
    auto* label = new ui::ElidedLabel(line);
    label->setObjectName(name);
    label->setFont(ui::Theme::pixelFont(13, QFont::Bold));
    label->setText(text);
    row->addWidget(label, 1);
    return line;
}

} // namespace

PortalInstallmentCard::PortalInstallmentCard(const RowMap& installment, const QDateTime& now, QWidget* parent)
    : QWidget(parent), m_installment(installment)
{
    setObjectName(QStringLiteral("PortalInstallmentCard"));
    const PortalInstallmentFacts facts = portalInstallmentFacts(installment, now);
    // Set before the badge is coloured below, so that badge and border follow the same flag.
    m_late = facts.late;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(0);

    auto* item = new ui::ElidedLabel(this);
    item->setObjectName(QStringLiteral("installmentItem"));
    item->setFont(ui::Theme::pixelFont(16, QFont::DemiBold));
    item->setText(facts.item);
    layout->addWidget(item);
    layout->addSpacing(10);
    // A date keeps its own order inside the Arabic line.
    const QString due = installment.text(QStringLiteral("due_date")).isEmpty()
                            ? facts.dueText
                            : ui::leftToRightIsolate(facts.dueText);
    layout->addWidget(factLine(QStringLiteral("event"), QStringLiteral("تاريخ الاستحقاق: ") + due,
                               QStringLiteral("dueLine"), this));
    layout->addSpacing(8);
    // This line and the next show the row's own amounts, while the amount asked for comes from the
    // facts, which make it 0 once the contract is settled.
    layout->addWidget(factLine(QStringLiteral("account_balance_wallet"),
                               QStringLiteral("المبلغ المتبقي الكلي: ") +
                                   portalAmountText(installment.value(QStringLiteral("remaining_amount"))),
                               QStringLiteral("remainingLine"), this));
    layout->addSpacing(8);
    // The paid sum is not a column of the installment; assembleLinkedMerchants() adds it as text.
    // A sum of "1500.00" is read back as a number and shown as "1,500 د.ع".
    layout->addWidget(factLine(QStringLiteral("payments"),
                               QStringLiteral("المبلغ الواصل: ") +
                                   portalAmountText(installment.value(portalkey::paidAmount)),
                               QStringLiteral("paidLine"), this));
    // The wider gap sets the amount to pay now apart from the facts above it.
    layout->addSpacing(22);
    layout->addWidget(factLine(QStringLiteral("calendar_month"),
                               QStringLiteral("المطلوب تسديده: ") + portalAmountText(facts.askedAmount),
                               QStringLiteral("periodicLine"), this));
    layout->addSpacing(8);
    auto* details = new ui::FilledButton(QStringLiteral("عرض التفاصيل"), ui::Theme::amberDeep,
                                         QStringLiteral("receipt_long"), this);
    details->setObjectName(QStringLiteral("installmentDetailsButton"));
    details->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    details->setMinimumHeight(44);
    layout->addWidget(details);
    // The member copy is emitted because the constructor's `installment` reference may no longer
    // be valid when the button is pressed.
    connect(details, &QPushButton::clicked, this, [this] { emit detailsRequested(m_installment); });

    // The badge is a child of the card but not of its layout, so it overlaps the content without
    // moving it.
    m_badge = new QLabel(lateBadgeText(facts), this);
    m_badge->setObjectName(QStringLiteral("installmentBadge"));
    // At 85 % of the badge's size.
    m_badge->setFont(ui::Theme::pixelFont(11, QFont::Bold));
    const QColor fill = m_late ? ui::PortalPalette::lateFill : ui::PortalPalette::activeFill;
    ui::makeChip(m_badge, fill, m_late ? ui::PortalPalette::lateText : ui::PortalPalette::activeText, fill,
                 10, 8);
    // With no layout to size it, the label must take its size itself, after the text, font and
    // chip style that determine it are set.
    m_badge->adjustSize();

    // It settles from 98 % to its full size when first shown.
    auto* effect = new ui::TransformEffect(this);
    // The starting scale is set before the animation runs, so the first paint does not show the
    // card at full size and then jump. Over 300 ms the scale grows evenly, reaching 0.99 halfway.
    effect->setScale(0.98);
    setGraphicsEffect(effect);
    auto* settle = new QVariantAnimation(this);
    settle->setStartValue(0.98);
    settle->setEndValue(1.0);
    settle->setDuration(300);
    // The effect is the context of this connection, so the connection ends with it and a late step
    // cannot reach a deleted effect.
    connect(settle, &QVariantAnimation::valueChanged, effect,
            [effect](const QVariant& v) { effect->setScale(v.toReal()); });
    // Replacing the effect with null also deletes it, since the widget owns it. From then on the
    // card paints directly, without the detour a graphics effect adds to each repaint.
    connect(settle, &QVariantAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    settle->start(QAbstractAnimation::DeleteWhenStopped);
}

QString PortalInstallmentCard::badgeText() const
{
    return m_badge->text();
}

void PortalInstallmentCard::resizeEvent(QResizeEvent*)
{
    // The top left corner, whatever the reading direction.
    m_badge->move(8, 8);
    // Siblings stack in the order they were created or raised; this keeps the badge above the item
    // line where the two overlap.
    m_badge->raise();
}

void PortalInstallmentCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen of 1 pixel is centred on its path, so half a pixel inwards puts the border on whole
    // pixels inside the widget. A card 300 wide is outlined from 0.5 to 299.5, and no side is cut
    // off.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(m_late ? ui::PortalPalette::lateBorder : ui::PortalPalette::cardBorder, 1));
    p.setBrush(ui::Theme::white);
    p.drawRoundedRect(card, kRadius, kRadius);
}

} // namespace velto::portal
