/*
 * Shows one contract as a card: name and chips on top, item and amounts in the middle, three
 * action buttons, then a details panel that can be folded away. The constructor builds the widgets
 * once and setRow() fills them, so one card can be handed one row after another. The card does not
 * unfold itself: presses on the buttons or the card go out as signals, and the next setRow()
 * brings the new expanded state. The text getters read back what the labels hold.
 */
#include "installments/InstallmentCard.h"

#include "installments/InstallmentCardTexts.h"
#include "installments/InstallmentDetailsPanel.h"
#include "installments/InstallmentStatusChip.h"
#include "installments/InstallmentTypeChip.h"
#include "ui/ElidedLabel.h"
#include "ui/FilledButton.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QGridLayout>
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
    button->setToolTip(text);
    button->setMinimumHeight(38);
    button->setFont(ui::Theme::pixelFont(13, QFont::Bold));
    ui::makeFilled(button, colour, 8, {}, 8);
    // A click does not take the keyboard focus, while the button stays reachable with the Tab key.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// The two lists run in step: the label and the column at one index describe the same amount, so an
// entry is added, removed or moved in both.
const QStringList kAmountLabels{QStringLiteral("المبلغ الكلي"), QStringLiteral("المبلغ المتبقي"),
                                QStringLiteral("القسط الشهري")};
const QStringList kAmountColumns{QStringLiteral("total_with_interest"), QStringLiteral("remaining_amount"),
                                 QStringLiteral("monthly_payment")};

} // namespace

InstallmentCard::InstallmentCard(QWidget* parent)
    : QWidget(parent), m_name(new ui::ElidedLabel(this)), m_type(new InstallmentTypeChip(this)),
      m_status(new InstallmentStatusChip(this)), m_item(new ui::ElidedLabel(this)),
      m_receive(
          actionButton(QStringLiteral("استلام قسط"), ui::Theme::primary, QStringLiteral("payments"), this)),
      m_open(actionButton(QStringLiteral("تفاصيل"), ui::Theme::blue, QStringLiteral("info"), this)),
      m_delete(actionButton(QStringLiteral("حذف"), ui::Theme::red, QStringLiteral("delete"), this)),
      m_arrow(ui::iconLabel(QStringLiteral("expand_more"), ui::Theme::primary, 20, this)),
      m_expandText(ui::textLabel(QString(), 13, QFont::Bold, this)), m_divider(ui::horizontalDivider(this)),
      m_details(new InstallmentDetailsPanel(this))
{
    setObjectName(QStringLiteral("InstallmentCard"));
    setCursor(Qt::PointingHandCursor);
    // Repaints the card when the pointer enters or leaves, since paintEvent() picks the border
    // colour by underMouse().
    setAttribute(Qt::WA_Hover);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(10);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    m_name->setFont(ui::Theme::pixelFont(18, QFont::Bold));
    m_name->setColour(ui::Theme::textColor);
    top->addWidget(m_name, 1);
    top->addWidget(m_type);
    top->addWidget(m_status);
    column->addLayout(top);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(16);
    auto* item = new QVBoxLayout;
    item->setSpacing(2);
    QLabel* itemCaption = ui::textLabel(QStringLiteral("نوع الصنف"), 12, QFont::Normal, this);
    ui::setTextColour(itemCaption, ui::Theme::secondaryText);
    item->addWidget(itemCaption);
    m_item->setFont(ui::Theme::pixelFont(15, QFont::Bold));
    m_item->setColour(ui::Theme::captionText);
    item->addWidget(m_item);
    item->addStretch();
    middle->addLayout(item, 1);

    auto* amounts = new QWidget(this);
    // Holds for the labels inside as well, so a press on the amounts reaches the card and counts
    // as a tap on it.
    amounts->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui::setSurface(amounts, ui::Theme::tealWhite, 10, ui::Theme::tealHaze);
    auto* grid = new QGridLayout(amounts);
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);
    for (int i = 0; i < kAmountLabels.size(); ++i) {
        QLabel* label = ui::textLabel(kAmountLabels.at(i), 13, QFont::Normal, amounts);
        label->setWordWrap(false);
        ui::setTextColour(label, ui::Theme::secondaryText);
        QLabel* value = ui::textLabel(QString(), 14, QFont::Bold, amounts);
        value->setWordWrap(false);
        // Index 1 is the remaining amount, set apart by its colour.
        ui::setTextColour(value, i == 1 ? ui::Theme::primaryDark : ui::Theme::textColor);
        grid->addWidget(label, i, 0);
        grid->addWidget(value, i, 1, Qt::AlignLeading);
        // Kept in row order, since setRow() pairs each label with kAmountColumns by index.
        m_amounts.append(value);
    }
    middle->addWidget(amounts);
    column->addLayout(middle);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    for (QPushButton* b : {m_receive, m_open, m_delete})
        actions->addWidget(b, 1);
    column->addLayout(actions);

    auto* indicator = new QHBoxLayout;
    indicator->setSpacing(4);
    // This stretch and the one after the arrow share the spare width, which centres the text and
    // arrow.
    indicator->addStretch();
    ui::setTextColour(m_expandText, ui::Theme::primary);
    m_expandText->setWordWrap(false);
    m_expandText->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    indicator->addWidget(m_expandText);
    indicator->addWidget(m_arrow);
    indicator->addStretch();
    column->addLayout(indicator);

    column->addWidget(m_divider);
    column->addWidget(m_details);

    // A button accepts its own left press, so clicking it does not also toggle the card.
    connect(m_receive, &QPushButton::clicked, this, &InstallmentCard::receiveRequested);
    connect(m_open, &QPushButton::clicked, this, &InstallmentCard::detailsRequested);
    connect(m_delete, &QPushButton::clicked, this, &InstallmentCard::deleteRequested);
}

void InstallmentCard::setRow(const RowMap& row, const QDate& today, bool expanded)
{
    m_row = row;
    m_expanded = expanded;
    m_name->setText(installmentCustomerName(row));
    m_type->setType(row.value(QStringLiteral("installment_type")));
    m_status->setRow(row, today);
    m_item->setText(installmentItemText(row));
    for (int i = 0; i < m_amounts.size(); ++i)
        m_amounts[i]->setText(installmentAmountText(row.value(kAmountColumns.at(i))));
    // Text and arrow tell what the next tap does, not the present state: an expanded card offers
    // to hide its details.
    m_expandText->setText(expanded ? QStringLiteral("إخفاء التفاصيل") : QStringLiteral("عرض التفاصيل"));
    m_arrow->setPixmap(ui::iconPixmap(
        expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), ui::Theme::primary, 20));
    // Hidden widgets take no room in the layout, so a folded card is shorter.
    m_divider->setVisible(expanded);
    m_details->setVisible(expanded);
    // A folded panel is not filled: it keeps its older values unseen until a setRow() with
    // expanded set fills and shows it.
    if (expanded)
        m_details->setRow(row);
    // A press begun on the former row must not count as a tap on the new one.
    m_pressed = false;
    // Folding changes the height the card asks for, so the layout around it has to measure it
    // again.
    updateGeometry();
    update();
}

QString InstallmentCard::contractId() const
{
    return m_row.text(QStringLiteral("id"));
}

QString InstallmentCard::nameText() const
{
    return m_name->text();
}

QString InstallmentCard::itemText() const
{
    return m_item->text();
}

QStringList InstallmentCard::amountTexts() const
{
    QStringList texts;
    for (const QLabel* value : m_amounts)
        texts << value->text();
    return texts;
}

QString InstallmentCard::expandText() const
{
    return m_expandText->text();
}

void InstallmentCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half a pixel in from each edge: the 1 pixel outline is centred on the path and so lies
    // wholly inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(path, m_pressed ? ui::Theme::pressedSurface : ui::Theme::white);
    p.setPen(QPen(underMouse() ? ui::Theme::primary : ui::Theme::divider, 1));
    p.drawPath(path);
}

void InstallmentCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // The base class is not called for a left press, so the event stays accepted and the release
    // is delivered here.
    m_pressed = true;
    update();
}

void InstallmentCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    // Cleared before the signal, as a receiver may call setRow() on this card at once.
    m_pressed = false;
    update();
    // The card may be left with the button held; a release outside it toggles nothing.
    if (rect().contains(event->position().toPoint()))
        emit toggleRequested();
}

} // namespace velto::installments
