/*
 * Paints a raised card for one customer and turns a left press and release on it into the opened()
 * signal. The constructor builds the labels once; setCustomer() fills them and may be called again
 * for another customer, whose id the next tap then carries. The mouse handlers share m_pressed
 * with paintEvent(), so each change of it is followed by update().
 */
#include "installments/CustomerGroupCard.h"

#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace velto::installments {

namespace {

constexpr int kRadius = 14;

} // namespace

CustomerGroupCard::CustomerGroupCard(QWidget* parent)
    : QWidget(parent), m_name(new ui::ElidedLabel(this)), m_state(new QLabel(this))
{
    setObjectName(QStringLiteral("CustomerGroupCard"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);

    auto* row = new QHBoxLayout(this);
    // Room below for the card's shadow.
    row->setContentsMargins(18, 14, 14, 17);
    row->setSpacing(12);
    m_name->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    m_name->setColour(ui::Theme::primary);
    row->addWidget(m_name, 1);
    m_state->setFont(ui::Theme::pixelFont(13, QFont::Bold));
    m_state->setAlignment(Qt::AlignCenter);
    m_state->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_state);
    // Right to left, the reading direction points left.
    QLabel* arrow = ui::iconLabel(QStringLiteral("chevron_left"), ui::Theme::secondaryText, 22, this);
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(arrow);
}

// NoActiveInstallment leaves the switch for the grey below, which also serves a value outside the
// enum.
QColor CustomerGroupCard::colourOf(CustomerStateTone tone)
{
    switch (tone) {
    case CustomerStateTone::Late:
        return ui::Theme::cancelRed;
    case CustomerStateTone::DueToday:
        return ui::Theme::orange;
    case CustomerStateTone::DaysLeft:
        return ui::Theme::blue;
    case CustomerStateTone::NoActiveInstallment:
        break;
    }
    return ui::Theme::grey;
}

void CustomerGroupCard::setCustomer(const QString& customerId, const QString& name,
                                    const CustomerStateLine& line)
{
    m_customerId = customerId;
    m_name->setText(name);
    m_state->setText(line.text);
    // A card scrolled into view is handed another customer: its chip is styled again only when
    // the colour changes.
    if (!m_styled || line.tone != m_tone)
        ui::makePill(m_state, colourOf(line.tone), 10);
    // m_tone starts as NoActiveInstallment, so without this flag a first customer of that tone
    // would seem unchanged and its chip would stay unstyled.
    m_styled = true;
    m_tone = line.tone;
    update();
}

QString CustomerGroupCard::nameText() const
{
    return m_name->text();
}

QString CustomerGroupCard::stateText() const
{
    return m_state->text();
}

void CustomerGroupCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves room for the shadow: its widest rim, i = 3, reaches 1.5 further to each side and 3
    // further down, ending 0.5 above the widget's bottom edge.
    const QRectF card = QRectF(rect()).adjusted(1.5, 0.5, -1.5, -3.5);
    // A soft shadow of a few widening rims under the card: it stands raised off the page.
    p.setPen(Qt::NoPen);
    // Drawn before the card, which then covers all but the rims' edges.
    for (int i = 1; i <= 3; ++i) {
        p.setBrush(ui::Theme::shade(m_pressed ? 6 : 9));
        p.drawRoundedRect(card.adjusted(-i * 0.5, i, i * 0.5, i), kRadius + i, kRadius + i);
    }
    QPainterPath path;
    path.addRoundedRect(card, kRadius, kRadius);
    p.fillPath(path, m_pressed ? ui::Theme::pressedSurface : ui::Theme::white);
    p.setPen(QPen(underMouse() ? ui::Theme::primary : ui::Theme::divider, 1));
    p.drawPath(path);
}

// Other buttons go to the base class, which ignores the press and so offers it to the parent; a
// left press stays accepted, so the release comes here too.
void CustomerGroupCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    update();
}

void CustomerGroupCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    update();
    // A release outside the card drops the tap.
    if (rect().contains(event->position().toPoint()))
        emit opened(m_customerId);
}

void CustomerGroupCard::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    update();
}

// Leaving forgets the press, so a release after it does not open the customer.
void CustomerGroupCard::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_pressed = false;
    update();
}

} // namespace velto::installments
