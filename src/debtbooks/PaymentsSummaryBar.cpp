/*
 * Lays out a toggle beside two figure cards and folds the bar by animating its fixed height. A
 * click on the toggle changes nothing here: it only emits toggled(), and the owner has to answer
 * with setCardsShown(). That call switches m_shown, the icon and the cards at once, then moves the
 * height to what heightFor() gives. showEvent() uses the same measure to settle the height when
 * the bar appears.
 */
#include "debtbooks/PaymentsSummaryBar.h"

#include "common/views/PresentationPieces.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVariantAnimation>

namespace velto::debtbooks {

namespace {

constexpr int kToggleSize = 44;
constexpr int kSwitchMs = 300;

// A card's value: its last label.
QLabel* valueOf(QWidget* card, const QString& name)
{
    // Relies on the order in which statCard() creates its labels: one added after the value would
    // be taken for it. last() also needs at least one label to exist.
    QLabel* value = card->findChildren<QLabel*>().last();
    value->setObjectName(name);
    return value;
}

} // namespace

PaymentsSummaryBar::PaymentsSummaryBar(QWidget* parent)
    : QWidget(parent), m_toggle(new QToolButton(this)), m_cards(new QWidget(this)),
      m_height(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("PaymentsSummaryBar"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 4, 0, 0);
    line->setSpacing(10);
    m_toggle->setObjectName(QStringLiteral("summaryToggle"));
    m_toggle->setIconSize(QSize(24, 24));
    ui::makeRoundButton(m_toggle, ui::Theme::tint(ui::Theme::primary, 40), kToggleSize);
    connect(m_toggle, &QToolButton::clicked, this, &PaymentsSummaryBar::toggled);
    // At the start of the line, also while the figures are hidden.
    line->addWidget(m_toggle, 0, Qt::AlignVCenter | Qt::AlignLeading);

    auto* cards = new QHBoxLayout(m_cards);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(10);
    QWidget* total = views::statCard(QStringLiteral("0"), ui::Theme::primary, QStringLiteral("payments"),
                                     QStringLiteral("💵 المجموع المستلم"), m_cards);
    QWidget* count = views::statCard(QStringLiteral("0"), ui::Theme::orange, QStringLiteral("receipt_long"),
                                     QStringLiteral("🧾 عدد التسديدات"), m_cards);
    m_total = valueOf(total, QStringLiteral("receivedTotal"));
    m_count = valueOf(count, QStringLiteral("paymentsCount"));
    cards->addWidget(total, 1);
    cards->addWidget(count, 1);
    line->addWidget(m_cards, 1);

    m_height->setObjectName(QStringLiteral("summaryHeightClock"));
    m_height->setDuration(kSwitchMs);
    m_height->setEasingCurve(QEasingCurve::InOutCubic);
    // Each step pins both minimum and maximum height, so the surrounding layout follows the
    // movement.
    connect(m_height, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setFixedHeight(v.toInt()); });
    // Matches the initial m_shown; setCardsShown(true) on a new bar returns early and would not
    // set the icon.
    m_toggle->setIcon(ui::icon(QStringLiteral("visibility"), ui::Theme::primary, 24));
}

// A running clock already sets the height at each step, so it is left to finish rather than made
// to jump.
void PaymentsSummaryBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The cards' height is known once their looks are applied.
    if (m_height->state() != QAbstractAnimation::Running)
        setFixedHeight(heightFor(m_shown));
}

void PaymentsSummaryBar::setFigures(const QString& total, const QString& count)
{
    m_total->setText(total);
    m_count->setText(count);
}

int PaymentsSummaryBar::heightFor(bool shown) const
{
    // Style and fonts must be applied before the size hint is read, or the height would be
    // measured without them.
    m_cards->ensurePolished();
    const QMargins margins = layout()->contentsMargins();
    // With a card hint of 70 the bar stands at 70 + 4 = 74 shown and 44 + 4 = 48 hidden; the
    // toggle's size is the least in both cases.
    const int content = shown ? std::max(kToggleSize, m_cards->sizeHint().height()) : kToggleSize;
    return content + margins.top() + margins.bottom();
}

void PaymentsSummaryBar::setCardsShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    m_toggle->setIcon(ui::icon(shown ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                               ui::Theme::primary, 24));
    // Taken before anything changes, so a switch made midway turns back from the current height:
    // closing from 74 to 48 and reversed at 60, it runs from 60 to 74.
    const int from = height();
    m_cards->setVisible(shown);
    // Stopped ahead of the branch below, where a clock still running would overwrite the height
    // set at once.
    m_height->stop();
    if (!isVisible()) {
        setFixedHeight(heightFor(shown));
        return;
    }
    m_height->setStartValue(from);
    m_height->setEndValue(heightFor(shown));
    m_height->start();
}

} // namespace velto::debtbooks
