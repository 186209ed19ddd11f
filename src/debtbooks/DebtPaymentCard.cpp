/*
 * Shows one payment as a card: a line of five short cells, the note and an arrow, with a details
 * block underneath while it is expanded. The constructor builds the fixed widgets once, and setRow
 * fills them and may be called again with another payment. The card does not expand itself: a
 * click only emits tapped, and the new state arrives through the next setRow. The cells,
 * paymentColumnShares and the texts in setRow go by position, so a column has to be changed in all
 * three together.
 */
#include "debtbooks/DebtPaymentCard.h"

#include "common/views/PresentationPieces.h"
#include "core/Money.h"
#include "debtbooks/DebtBookRules.h"
#include "debtbooks/DebtPageRules.h"
#include "debtbooks/DebtPaymentsReportState.h"
#include "ui/Animations.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace velto::debtbooks {

namespace {

// A payment without a date gives "-".
QString dayOf(const RowMap& payment)
{
    // A date that cannot be read is shown as it was stored.
    const auto day = reportPaymentDate(payment);
    const QString stored = payment.text(QStringLiteral("payment_date"));
    if (stored.isEmpty())
        return QStringLiteral("-");
    return day ? day->toString(QStringLiteral("yyyy-MM-dd")) : stored;
}

// Only a missing or null name becomes the "unknown" text; a stored empty name is shown empty.
QString customerOf(const RowMap& payment)
{
    const QVariant name = reportCustomer(payment).value(QStringLiteral("cust_name"));
    return name.isValid() && !name.isNull() ? name.toString() : QStringLiteral("غير معروف");
}

QString noteOf(const RowMap& payment)
{
    const QString note = payment.text(QStringLiteral("payment_note")).trimmed();
    return note.isEmpty() ? QStringLiteral("لا توجد ملاحظة") : note;
}

} // namespace

// Stretch factors for the five cells and, last, the note; the arrow has a fixed width outside
// them. They add up to 12, so 600 pixels left for the columns split into 100, 100, 50, 100, 100
// and 150.
const QList<int>& paymentColumnShares()
{
    static const QList<int> shares{2, 2, 1, 2, 2, 3};
    return shares;
}

DebtPaymentCard::DebtPaymentCard(QWidget* parent)
    : QWidget(parent), m_note(ui::textLabel(QString(), 13, QFont::Normal, this)), m_arrow(new QLabel(this)),
      m_details(new QWidget(this)), m_detailLines(new QVBoxLayout(m_details))
{
    setObjectName(QStringLiteral("DebtPaymentCard"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground);
    ui::setSurface(this, ui::Theme::background, 12, ui::Theme::divider);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 10, 8, 10);
    column->setSpacing(8);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    const QList<int>& shares = paymentColumnShares();
    // Stops one short of the end because the last share belongs to the note. Column 0 is the
    // customer and column 3 the amount, hence their own colours.
    for (int i = 0; i < shares.size() - 1; ++i) {
        auto* cell = new ui::ElidedLabel(this);
        cell->setFont(ui::Theme::pixelFont(13, i == 0 ? QFont::Bold : QFont::Normal));
        if (i == 0)
            cell->setColour(ui::Theme::primary);
        else if (i == 3)
            cell->setColour(ui::Theme::green);
        // Ignoring the width hint lets the shares alone set the column widths; a long name would
        // otherwise push its column wider on one card than on the next.
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_cells.append(cell);
        line->addWidget(cell, shares.at(i));
    }
    m_note->setWordWrap(true);
    m_note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Room for two lines of text and 2 spare pixels: at a line spacing of 16 that is 34. It keeps
    // a long note from stretching the collapsed card.
    m_note->setMaximumHeight(m_note->fontMetrics().lineSpacing() * 2 + 2);
    line->addWidget(m_note, shares.last());
    m_arrow->setFixedWidth(40);
    m_arrow->setAlignment(Qt::AlignCenter);
    line->addWidget(m_arrow);
    column->addLayout(line);

    m_details->setObjectName(QStringLiteral("paymentDetails"));
    m_details->setAttribute(Qt::WA_StyledBackground);
    ui::setSurface(m_details, ui::Theme::mutedSurface, 10);
    m_detailLines->setContentsMargins(12, 10, 12, 0);
    m_rule = ui::horizontalDivider(this);
    column->addWidget(m_rule);
    column->addWidget(m_details);
}

// `turnArrow` only decides whether the arrow fades in, so a card can be refilled without
// animation.
void DebtPaymentCard::setRow(const RowMap& payment, bool expanded, bool turnArrow)
{
    m_expanded = expanded;
    const RowMap page = reportPage(payment);
    const QString number = page.text(QStringLiteral("page_number"));
    const QVariant pageName = page.value(QStringLiteral("page_name"));
    const QString name = pageName.isValid() && !pageName.isNull() ? pageName.toString() : QString();
    // One text for each cell, in the order the cells were created; a shorter list would make the
    // loop below read past its end.
    const QStringList texts{customerOf(payment), name.isEmpty() ? QStringLiteral("-") : name,
                            number.isEmpty() ? QStringLiteral("-") : number,
                            formatAmount(detailAmount(payment.value(QStringLiteral("amount_paid")))) +
                                QStringLiteral(" د.ع"),
                            leftToRight(dayOf(payment))};
    for (int i = 0; i < m_cells.size(); ++i)
        m_cells.at(i)->setText(texts.at(i));
    m_note->setText(noteOf(payment));
    m_arrow->setPixmap(
        ui::iconPixmap(expanded ? QStringLiteral("keyboard_arrow_up") : QStringLiteral("keyboard_arrow_down"),
                       ui::Theme::secondaryText, 28));
    if (turnArrow)
        ui::fadeIn(m_arrow, 300);
    m_rule->setVisible(expanded);
    m_details->setVisible(expanded);
    // A collapsed card keeps its old detail lines, hidden; they are rebuilt at the next expansion,
    // so they are not shown for the wrong payment.
    if (!expanded)
        return;
    // takeAt hands the item over to the caller but not the widget in it, so both are deleted, the
    // widget first because it is reached through the item.
    while (QLayoutItem* item = m_detailLines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QString pageLine =
        number.isEmpty() ? name : QStringLiteral("صفحة رقم ") + number + QStringLiteral(" - ") + name;
    // A payment stored with its time shows it; a plain day shows the day alone.
    const QString stored = payment.text(QStringLiteral("payment_date"));
    // A plain yyyy-MM-dd day has exactly 10 characters, so only a longer text can carry a time. If
    // that text cannot be read, the line falls back to dayOf.
    const auto moment = stored.size() > 10 ? readDueMoment(stored) : std::nullopt;
    // The English locale keeps AM and PM and the digits the same whatever the system language is.
    const QString entered =
        moment ? QLocale(QLocale::English).toString(*moment, QStringLiteral("yyyy-MM-dd – hh:mm AP"))
               : dayOf(payment);
    m_detailLines->addWidget(views::detailLine(QStringLiteral("اسم الزبون:"), customerOf(payment),
                                               ui::Theme::primary, 1, m_details));
    m_detailLines->addWidget(
        views::detailLine(QStringLiteral("الصفحة:"), pageLine, ui::Theme::blueGrey, 1, m_details));
    m_detailLines->addWidget(views::detailLine(QStringLiteral("الملاحظة:"), noteOf(payment),
                                               ui::Theme::secondaryText, 6, m_details));
    m_detailLines->addWidget(views::detailLine(QStringLiteral("تاريخ الإدخال:"), leftToRight(entered),
                                               ui::Theme::secondaryText, 1, m_details));
}

// Gives six texts in column order, the note last; the detail lines are not included.
QStringList DebtPaymentCard::lineTexts() const
{
    QStringList out;
    for (const ui::ElidedLabel* cell : m_cells)
        out.append(cell->text());
    out.append(m_note->text());
    return out;
}

// The layout leaves hidden widgets out, so the height grows when setRow shows the details. Ask
// again after each setRow, as the wrapped note can change it too.
int DebtPaymentCard::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

// The release must still be over the card, so dragging off it before letting go cancels the tap.
void DebtPaymentCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

} // namespace velto::debtbooks
