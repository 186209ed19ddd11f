/*
 * Draws one debt page as a card that can be filled again with another row. The constructor lays
 * out empty labels, and setRow must be called to give them text, colours and the status badge.
 * setRow also decides whether the page counts as settled and stores that in m_veiled, which
 * paintEvent reads to add the veil and check. Amounts and status come from the shared debt rules,
 * so the card keeps no arithmetic of its own.
 */
#include "debtbooks/DebtPageCard.h"

#include "core/Money.h"
#include "debtbooks/DebtBookRules.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velto::debtbooks {

namespace {

// The switch has no default, so a compiler can warn when a new kind is added; a missing or invalid
// date ends in grey.
QColor statusColour(DebtPageStatusKind kind)
{
    switch (kind) {
    case DebtPageStatusKind::Closed:
        return ui::Theme::green;
    case DebtPageStatusKind::DaysLeft:
        return ui::Theme::blue;
    case DebtPageStatusKind::Late:
        return ui::Theme::cancelRed;
    case DebtPageStatusKind::DueToday:
        return ui::Theme::orange;
    case DebtPageStatusKind::NoDate:
    case DebtPageStatusKind::InvalidDate:
        break;
    }
    return ui::Theme::grey;
}

// The pattern groups thousands and shows no decimals: 12500 reads as 12,500 before the currency.
QString pageMoney(double amount)
{
    return formatNumber(amount, QStringLiteral("#,##0")) + QStringLiteral(" د.ع");
}

} // namespace

DebtPageCard::DebtPageCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("debtPageCard"));
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    m_name = ui::textLabel(QString(), 16, QFont::Bold, this);
    m_name->setWordWrap(false);
    // An ignored width hint keeps a long name from widening the card; the name takes what the
    // badge leaves. The customer line below is treated the same way.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_badge = ui::textLabel(QString(), 13, QFont::Bold, this);
    m_badge->setObjectName(QStringLiteral("statusBadge"));
    m_badge->setWordWrap(false);
    top->addWidget(m_name, 1);
    top->addWidget(m_badge);
    column->addLayout(top);
    m_customer = ui::textLabel(QString(), 14, QFont::Normal, this);
    m_customer->setWordWrap(false);
    m_customer->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_customer);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    m_paid = ui::textLabel(QString(), 13, QFont::Bold, this);
    m_remaining = ui::textLabel(QString(), 13, QFont::Bold, this);
    m_remaining->setObjectName(QStringLiteral("remainingChip"));
    m_due = ui::textLabel(QString(), 13, QFont::Bold, this);
    for (QLabel* l : {m_paid, m_remaining, m_due}) {
        l->setWordWrap(false);
        chips->addWidget(l);
    }
    chips->addStretch();
    column->addLayout(chips);
}

// Sets every label, colour and flag anew, so nothing of an earlier row remains. today is passed
// in, which lets the caller judge all its cards against one date.
void DebtPageCard::setRow(const RowMap& row, const QColor& bookColour, QDate today)
{
    m_row = row;
    m_colour = bookColour;
    ui::setSurface(this, ui::Theme::background, 14, bookColour);
    const double paid = debtAmount(row.value(QStringLiteral("total_paid")));
    const double remaining = debtAmount(row.value(QStringLiteral("remaining")));
    const QString due = row.text(QStringLiteral("due_date"));
    m_name->setText(QStringLiteral("اسم الصفحة :") + row.text(QStringLiteral("page_name")));
    const DebtPageStatus status = computeDebtPageStatus(due, paid, remaining, today);
    const QColor colour = statusColour(status.kind);
    m_badge->setText(status.text);
    ui::makePill(m_badge, colour, 12);
    m_customer->setText(QStringLiteral("اسم الزبون :") + pageCustomerName(row));
    m_paid->setText(QStringLiteral("المدفوع: ") + pageMoney(paid));
    ui::makePill(m_paid, ui::Theme::blue, 10);
    m_remaining->setText(QStringLiteral("المتبقي: ") + pageMoney(remaining));
    ui::makePill(m_remaining, ui::Theme::red, 10);
    // With no due date the chip is hidden, though its text is still set.
    m_due->setVisible(!due.isEmpty());
    m_due->setText(QStringLiteral("تاريخ الاستحقاق :") + leftToRight(formatPageDueDate(due)));
    ui::makePill(m_due, bookColour, 10);
    // Settled needs a payment as well as nothing left: 50,000 paid with 0 remaining is veiled,
    // while a new page with 0 and 0 is not.
    m_veiled = isMoneyAboveZero(paid) && !isMoneyAboveZero(remaining);
    // update repaints for a changed veil, and updateGeometry makes the parent layout ask for the
    // size again, as the texts may have changed it.
    update();
    updateGeometry();
}

// When nothing in the layout depends on the width, its height-for-width answer is not usable, so
// the plain size hint stands in.
int DebtPageCard::heightForWidth(int width) const
{
    return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                         : layout()->totalSizeHint().height();
}

void DebtPageCard::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!m_veiled)
        return;
    // A settled page: a white veil with a large check over the card; taps still reach the card.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ui::Theme::tint(ui::Theme::white, 150));
    // Drawn one pixel inside the edge, with the same 14 that setRow passes to setSurface, so the
    // corners follow the card's.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
    // The check is at most 64 and shrinks on a low card: a height of 70 gives 54.
    const int size = std::min(height() - 16, 64);
    const QPixmap check = ui::icon(QStringLiteral("task_alt"), ui::Theme::green, size).pixmap(size, size);
    // Moving back by half the size centres the check: 27 each way for a size of 54.
    painter.drawPixmap(rect().center() - QPoint(size / 2, size / 2), check);
}

} // namespace velto::debtbooks
