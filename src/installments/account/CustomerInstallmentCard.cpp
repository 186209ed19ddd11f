/*
 * Shows one contract as a card whose head opens and closes a body with details and payment
 * history. The constructor builds both parts once from the row and the figures worked out
 * beforehand; later calls change only visibility and the print button. A click on the head arrives
 * through eventFilter() and leads to setExpanded(), which emits opened() when the card opens. The
 * buttons do no work themselves but pass their clicks on as signals for the owner. The finished,
 * due and plain states come from tint(), which sets the badge and the background alike.
 */
#include "installments/account/CustomerInstallmentCard.h"

#include "common/views/PresentationPieces.h"
#include "installments/InstallmentStatusChip.h"
#include "installments/InstallmentTypeChip.h"
#include "installments/account/PaymentHistoryTable.h"
#include "ui/Animations.h"
#include "ui/BusyIndicator.h"
#include "ui/ElidedLabel.h"
#include "ui/FilledButton.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velto::installments {

namespace {

QPushButton* actionButton(const QString& text, const QColor& colour, const QString& icon, QWidget* parent)
{
    auto* button = new ui::FilledButton(text, colour, icon, parent, 8);
    button->setIconSize(QSize(16, 16));
    button->setMinimumHeight(36);
    button->setFont(ui::Theme::pixelFont(13, QFont::Bold));
    // Focus is taken by the Tab key only, so a mouse click does not move it to the button.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// There is no default label: Plain leaves the switch for the shared return, and a Tint added later
// would get the primary colour until it has a case of its own.
QColor badgeColour(CustomerInstallmentCard::Tint tint)
{
    switch (tint) {
    case CustomerInstallmentCard::Tint::Finished:
        return ui::Theme::doneGreen;
    case CustomerInstallmentCard::Tint::DueOrLate:
        return ui::Theme::cancelRed;
    case CustomerInstallmentCard::Tint::Plain:
        break;
    }
    return ui::Theme::primary;
}

// Keep the cases in step with badgeColour(), since the badge combines both results.
QString badgeIcon(CustomerInstallmentCard::Tint tint)
{
    switch (tint) {
    case CustomerInstallmentCard::Tint::Finished:
        return QStringLiteral("check_circle");
    case CustomerInstallmentCard::Tint::DueOrLate:
        return QStringLiteral("warning");
    case CustomerInstallmentCard::Tint::Plain:
        break;
    }
    return QStringLiteral("schedule");
}

} // namespace

// Members are initialised in the order the class declares them, so m_head and m_body must be
// declared before the widgets that take them as parent.
CustomerInstallmentCard::CustomerInstallmentCard(const RowMap& row, const CustomerCardFigures& figures,
                                                 const QDate& today, QWidget* parent)
    : QWidget(parent), m_row(row), m_figures(figures), m_head(new QWidget(this)),
      m_title(new ui::ElidedLabel(m_head)), m_required(ui::textLabel(QString(), 13, QFont::Medium, m_head)),
      m_due(ui::textLabel(QString(), 13, QFont::Normal, m_head)), m_type(new InstallmentTypeChip(m_head)),
      m_status(new InstallmentStatusChip(m_head)),
      m_receive(
          actionButton(QStringLiteral("استلام قسط"), ui::Theme::primary, QStringLiteral("payments"), this)),
      m_details(actionButton(QStringLiteral("تفاصيل"), ui::Theme::blue, QStringLiteral("info"), this)),
      m_delete(actionButton(QStringLiteral("حذف"), ui::Theme::red, QStringLiteral("delete"), this)),
      m_body(new QWidget(this)), m_history(new PaymentHistoryTable(m_body)),
      m_statement(new ui::FilledButton(QStringLiteral("طباعة تسديدات العميل"), ui::Theme::primaryDark,
                                       QStringLiteral("print"), m_body, 10)),
      m_statementBusy(new ui::BusyIndicator(m_body, 18, ui::Theme::primaryDark))
{
    setObjectName(QStringLiteral("CustomerInstallmentCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);

    // The head: badge, title and amount, the two chips, then the due date under them.
    m_head->setCursor(Qt::PointingHandCursor);
    // The head is a plain QWidget without a click signal, so the card watches its mouse events in
    // eventFilter().
    m_head->installEventFilter(this);
    auto* headColumn = new QVBoxLayout(m_head);
    headColumn->setContentsMargins(0, 0, 0, 0);
    headColumn->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    auto* badge = new QLabel(m_head);
    // tint() can be used this early because m_figures was set in the initialiser list. The badge
    // is fixed from here on, whereas the background asks tint() at each paint.
    const QColor badgeTone = badgeColour(tint());
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(ui::iconPixmap(badgeIcon(tint()), badgeTone, 26));
    // A radius of 22 is half the side of 44, which gives a circle.
    ui::setSurface(badge, ui::Theme::tint(badgeTone, 30), 22);
    top->addWidget(badge, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    m_title->setColour(ui::Theme::textColor);
    const QString item = row.text(QStringLiteral("item_type"));
    m_title->setText(item.isEmpty() ? QStringLiteral("صنف غير معروف") : item);
    titles->addWidget(m_title);
    m_required->setText(requiredAmountText(row));
    m_required->setWordWrap(false);
    ui::setTextColour(m_required, ui::Theme::primaryDark);
    titles->addWidget(m_required);
    top->addLayout(titles, 1);
    auto* chips = new QVBoxLayout;
    chips->setSpacing(4);
    m_type->setType(row.value(QStringLiteral("installment_type")));
    // The chip judges the row against `today`, while badge and background follow `figures`. The
    // caller should derive both from the same day, or the chip and the tint may disagree.
    m_status->setRow(row, today);
    m_status->setWordWrap(false);
    chips->addWidget(m_type, 0, Qt::AlignTrailing);
    chips->addWidget(m_status, 0, Qt::AlignTrailing);
    top->addLayout(chips);
    headColumn->addLayout(top);
    // The date is isolated left to right, or the Arabic label around it would reverse its parts.
    m_due->setText(QStringLiteral("تاريخ الاستحقاق: ") +
                   ui::leftToRightIsolate(dueDateText(row.value(QStringLiteral("due_date")))));
    ui::setTextColour(m_due, ui::Theme::secondaryText);
    headColumn->addWidget(m_due);
    // Makes clicks on the badge, texts and chips fall through to m_head, where the filter sees
    // them. The search is recursive but covers only widgets that exist by now, so it must stay
    // after the last one is added to the head.
    for (QWidget* w : m_head->findChildren<QWidget*>())
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_head);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    // An equal stretch of 1 gives the three buttons the same share of the row.
    for (QPushButton* b : {m_receive, m_details, m_delete})
        actions->addWidget(b, 1);
    column->addLayout(actions);

    buildBody();
    column->addWidget(m_body);
    // The card starts closed although its body is complete. m_expanded has to start as false to
    // match, since setExpanded() ignores a call that changes nothing.
    m_body->setVisible(false);

    connect(m_receive, &QPushButton::clicked, this, &CustomerInstallmentCard::receiveRequested);
    connect(m_details, &QPushButton::clicked, this, &CustomerInstallmentCard::detailsRequested);
    connect(m_delete, &QPushButton::clicked, this, &CustomerInstallmentCard::deleteRequested);
    connect(m_statement, &QPushButton::clicked, this, &CustomerInstallmentCard::statementRequested);
}

// Meant to run once, from the constructor: m_body can hold only one layout, and a second run would
// also append the detail texts again.
void CustomerInstallmentCard::buildBody()
{
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 4, 0, 0);
    body->setSpacing(8);
    body->addWidget(ui::horizontalDivider(m_body));
    for (const InstallmentDetailLine& line : customerCardDetailLines(m_row, m_figures)) {
        // An empty label stands for a divider. It draws a line and is left out of m_detailTexts,
        // which therefore holds only real "label: value" lines.
        if (line.label.isEmpty()) {
            body->addWidget(ui::horizontalDivider(m_body));
            continue;
        }
        m_detailTexts.append(line.label + QStringLiteral(": ") + line.value);
        body->addWidget(views::labelValueRow(line.label, line.value, {}, m_body));
    }
    QLabel* heading = ui::textLabel(QStringLiteral("💵 جدول الدفعات"), 15, QFont::Bold, m_body);
    ui::setTextColour(heading, ui::Theme::primaryDark);
    body->addSpacing(4);
    body->addWidget(heading);
    body->addWidget(m_history);
    m_statement->setMinimumHeight(40);
    m_statement->setFont(ui::Theme::pixelFont(14, QFont::Bold));
    auto* statementRow = new QHBoxLayout;
    statementRow->setSpacing(8);
    // This stretch and the one after the busy indicator keep the button centred in the row.
    statementRow->addStretch();
    statementRow->addWidget(m_statement);
    // Stays hidden until setStatementPrinting(true) shows it beside the button.
    m_statementBusy->setVisible(false);
    statementRow->addWidget(m_statementBusy, 0, Qt::AlignVCenter);
    statementRow->addStretch();
    body->addLayout(statementRow);
}

void CustomerInstallmentCard::setExpanded(bool expanded)
{
    // Repeating the current state does nothing, so opened() is emitted once per opening and not
    // again for a card already open.
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_body->setVisible(expanded);
    // Emitted after the flag and the visibility are set, so a connected slot already finds the
    // card open. Closing emits nothing.
    if (expanded)
        emit opened();
}

CustomerInstallmentCard::Tint CustomerInstallmentCard::tint() const
{
    // Completion is tested first, so a paid-off contract stays green whatever its due date.
    // customerCardFigures() keeps the two flags exclusive as well.
    if (m_figures.isComplete)
        return Tint::Finished;
    if (m_figures.isDueOrLate)
        return Tint::DueOrLate;
    return Tint::Plain;
}

QString CustomerInstallmentCard::titleText() const
{
    return m_title->text();
}

QString CustomerInstallmentCard::requiredText() const
{
    return m_required->text();
}

QString CustomerInstallmentCard::dueText() const
{
    QString text = m_due->text();
    // U+2066 and U+2069 are the invisible marks that open and close a left-to-right isolate, as
    // placed around the date in the constructor. Removing them returns just the readable text.
    return text.remove(QChar(0x2066)).remove(QChar(0x2069));
}

void CustomerInstallmentCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The inset of half a pixel centres the 1-pixel outline on whole pixels and keeps it inside
    // the widget, where it would otherwise be cut at the edges.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    QColor fill = ui::Theme::white;
    if (tint() == Tint::Finished)
        fill = ui::Theme::blend(ui::Theme::white, ui::Theme::doneGreen, 0.08);
    else if (tint() == Tint::DueOrLate)
        fill = ui::Theme::blend(ui::Theme::white, ui::Theme::cancelRed, 0.07);
    p.fillPath(path, fill);
    p.setPen(QPen(ui::Theme::divider, 1));
    p.drawPath(path);
}

bool CustomerInstallmentCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_head && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Qt delivers the release to the widget that was pressed even if the pointer has since
        // left it, so the rectangle test lets the user cancel by dragging away.
        if (mouse->button() == Qt::LeftButton && m_head->rect().contains(mouse->position().toPoint())) {
            ui::hapticTap();
            setExpanded(!m_expanded);
            // Returning true ends the handling of this release; all other events go on to the base
            // class.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The owner brackets a print job with true and false. While it runs the button is disabled, so no
// second request can be clicked, and the call with false is needed after a failure too, or the
// button stays locked.
void CustomerInstallmentCard::setStatementPrinting(bool printing)
{
    m_statement->setText(printing ? QStringLiteral("يتم الطباعة...")
                                  : QStringLiteral("طباعة تسديدات العميل"));
    m_statement->setEnabled(!printing);
    m_statementBusy->setVisible(printing);
}

} // namespace velto::installments
