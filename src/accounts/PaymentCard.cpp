/*
 * Shows one payment as a table row with a panel that folds out beneath it. The constructor builds
 * the widgets once, and setRow then fills them and is the one place where the row and the open
 * state change. The panel's lines are rebuilt by fillDetails each time setRow opens the card. The
 * card never opens or deletes anything by itself: taps and button clicks go out as signals, and
 * the owner answers a toggle by calling setRow again.
 */
#include "accounts/PaymentCard.h"

#include "accounts/PaymentFilters.h"
#include "common/views/PresentationPieces.h"
#include "core/Money.h"
#include "receipts/PaymentSplit.h"
#include "ui/ElidedLabel.h"
#include "ui/FilledButton.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <memory>

namespace velto::accounts {

using receipts::cardInterestRate;
using receipts::cardPaymentSplit;
using receipts::interestRateText;
using receipts::PaymentMoney;
using receipts::PaymentSplit;

namespace {

// The small explicit minimum replaces the one the text would ask for, so a long name cannot force
// its column wider.
QLabel* cell(int size, QFont::Weight weight, const QColor& colour, QWidget* parent)
{
    QLabel* label = ui::textLabel(QString(), size, weight, parent);
    ui::setTextColour(label, colour);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(10);
    return label;
}

// Text of blanks alone counts as missing, but other text comes back untrimmed: "  " gives the
// fallback, " a " stays " a ".
QString orText(const QString& text, const QString& fallback)
{
    return text.trimmed().isEmpty() ? fallback : text;
}

// Taking an item out of a layout frees neither the item nor its widget, so both are deleted.
// Deleting at once, not later, keeps old lines from showing beside the new ones.
void clearColumn(QVBoxLayout* column)
{
    while (QLayoutItem* item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// Used both by the card's own row and by actionsWidth; the two must agree or the measured column
// would not match the real one.
constexpr int kActionSpacing = 8;

// The card and actionsWidth both create their buttons through these two makers, so a changed label
// or icon changes the measured width as well.
ui::FilledButton* newPrintButton(QWidget* parent)
{
    return new ui::FilledButton(QStringLiteral("طباعة"), ui::Theme::primary, QStringLiteral("print"), parent,
                                8);
}

ui::FilledButton* newDeleteButton(QWidget* parent)
{
    return new ui::FilledButton(QStringLiteral("حذف"), ui::Theme::cancelRed, QStringLiteral("delete"), parent,
                                8);
}

} // namespace

QString PaymentCard::entryTimeText(const QString& stored)
{
    // The time as the store wrote it: the zone is dropped, not applied.
    const QDateTime at = QDateTime::fromString(stored.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // Text that does not parse, an empty one included, is returned whole and not cut to 19
    // characters.
    if (!at.isValid())
        return stored;
    // "2024-03-05T14:07:09.123+00:00" is cut to "2024-03-05T14:07:09" and becomes "2024-03-05 –
    // 02:07 PM". The fixed English locale keeps the digits and AM/PM the same whatever the system
    // language.
    return QLocale(QLocale::English).toString(at, QStringLiteral("yyyy-MM-dd – hh:mm AP"));
}

int PaymentCard::actionsWidth()
{
    // Measured on the buttons themselves, so the window's style sheet and font count.
    const std::unique_ptr<ui::FilledButton> print(newPrintButton(nullptr));
    const std::unique_ptr<ui::FilledButton> remove(newDeleteButton(nullptr));
    // A widget that was never shown has not yet taken on its style and font, so it is polished
    // before its size hint is read.
    print->ensurePolished();
    remove->ensurePolished();
    return print->sizeHint().width() + kActionSpacing + remove->sizeHint().width();
}

PaymentCard::PaymentCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaymentCard"));
    // A QWidget subclass does not paint a style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    ui::setSurface(this, ui::Theme::background, 12, ui::Theme::divider);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);

    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    m_customer = cell(14, QFont::Bold, ui::Theme::primary, this);
    // The name starts at the leading edge, which follows the layout direction, while the other
    // cells stay centred.
    m_customer->setAlignment(Qt::AlignVCenter | Qt::AlignLeading);
    m_amount = cell(14, QFont::Bold, ui::Theme::doneGreen, this);
    m_day = cell(13, QFont::Normal, ui::Theme::textColor, this);
    m_item = cell(13, QFont::Normal, ui::Theme::textColor, this);
    m_rate = cell(13, QFont::Bold, ui::Theme::grey, this);
    auto* actions = new QWidget(this);
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(kActionSpacing);
    m_print = newPrintButton(actions);
    m_print->setObjectName(QStringLiteral("printButton"));
    m_delete = newDeleteButton(actions);
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    actionRow->addWidget(m_print);
    actionRow->addWidget(m_delete);
    // The labels stay whole at every width; the other columns give way. The buttons' own measure
    // (with the window's style sheet and font) sets the column, not a copy measured apart.
    for (QPushButton* button : {m_print, m_delete})
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    actions->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_arrow = new QLabel(this);
    m_arrow->setFixedWidth(ArrowWidth);
    m_arrow->setAlignment(Qt::AlignCenter);
    // The order must match columnStretches, which is read by the same index and needs an entry for
    // each cell.
    const QList<QWidget*> cells{m_customer, m_amount, m_day, m_item, m_rate};
    const QList<int> stretches = columnStretches();
    for (qsizetype i = 0; i < cells.size(); ++i) {
        // Ignoring the size hints leaves the stretches to divide what the fixed columns and
        // spacing leave over: 900 pixels give 200 to each of the first four cells and 100 to the
        // rate.
        cells.at(i)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(cells.at(i), stretches.at(i));
    }
    line->addWidget(actions);
    line->addWidget(m_arrow);
    layout->addLayout(line);

    m_details = new QWidget(this);
    m_details->setObjectName(QStringLiteral("paymentDetails"));
    m_details->setAttribute(Qt::WA_StyledBackground);
    ui::setSurface(m_details, ui::Theme::mutedSurface, 10);
    auto* columns = new QHBoxLayout(m_details);
    columns->setContentsMargins(12, 12, 12, 12);
    columns->setSpacing(20);
    m_firstColumn = new QVBoxLayout;
    m_secondColumn = new QVBoxLayout;
    m_firstColumn->setSpacing(0);
    m_secondColumn->setSpacing(0);
    columns->addLayout(m_firstColumn, 1);
    columns->addLayout(m_secondColumn, 1);
    layout->addWidget(ui::horizontalDivider(this));
    layout->addWidget(m_details);
    m_details->hide();
    // Item 1 is the divider, after the row at 0 and before the panel at 2. setRow finds it by the
    // same index, so anything inserted above it would break both places.
    layout->itemAt(1)->widget()->hide();

    connect(m_print, &QPushButton::clicked, this, &PaymentCard::printRequested);
    connect(m_delete, &QPushButton::clicked, this, &PaymentCard::deleteRequested);
}

// Fills the row for any payment, so one card can be reused. The row is stored first because
// fillDetails reads m_row, not the argument.
void PaymentCard::setRow(const RowMap& payment, bool open)
{
    m_row = payment;
    m_open = open;
    const RowMap contract = payment.embedded(QStringLiteral("installments"));
    const QString name = payment.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name"));
    m_customer->setText(orText(name, QStringLiteral("غير معروف")));
    // The tooltip repeats the shown text, fallback included, for when the column is too narrow for
    // it.
    m_customer->setToolTip(m_customer->text());
    m_amount->setText(formatAmount(PaymentMoney::of(payment).amount) + QStringLiteral(" د.ع"));
    // A payment without a usable day shows "-".
    const std::optional<QDate> day = paymentDay(payment);
    m_day->setText(day ? day->toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("-"));
    m_item->setText(orText(contract.text(QStringLiteral("item_type")), QStringLiteral("-")));
    m_item->setToolTip(m_item->text());
    const double rate = cardInterestRate(payment);
    m_rate->setText(interestRateText(rate));
    // The colour is set on every call, since a reused card may go from a positive rate in red to a
    // zero rate in grey.
    ui::setTextColour(m_rate, rate > 0 ? ui::Theme::red : ui::Theme::grey);
    m_arrow->setPixmap(
        ui::icon(open ? QStringLiteral("keyboard_arrow_up") : QStringLiteral("keyboard_arrow_down"),
                 ui::Theme::grey, 26)
            .pixmap(26, 26));
    // A closed card skips this work; its hidden panel and detailTexts keep what they last held
    // until it is opened again.
    if (open)
        fillDetails();
    m_details->setVisible(open);
    layout()->itemAt(1)->widget()->setVisible(open);
}

// Empties both columns and builds them anew from m_row, so repeated calls do not pile up lines.
void PaymentCard::fillDetails()
{
    clearColumn(m_firstColumn);
    clearColumn(m_secondColumn);
    const PaymentSplit split = cardPaymentSplit(PaymentMoney::of(m_row));
    const RowMap contract = m_row.embedded(QStringLiteral("installments"));
    struct Line
    {
        QString label;
        QString value;
        QColor colour;
        // Handed to detailLine as its line count: 2 for the notes, 1 for the others.
        int lines;
    };
    const QList<Line> first{
        {QStringLiteral("ربح الدفعة:"), formatAmount(split.profit) + QStringLiteral(" د.ع"),
         ui::Theme::orange, 1},
        {QStringLiteral("رأس مال الدفعة:"), formatAmount(split.capital) + QStringLiteral(" د.ع"),
         ui::Theme::blue, 1},
        {QStringLiteral("اسم المجموعة:"),
         orText(m_row.embedded(QStringLiteral("groups")).text(QStringLiteral("group_name")),
                QStringLiteral("لا توجد مجموعة")),
         ui::Theme::secondaryText, 1}};
    // The entry time is isolated as left-to-right text so its digits and dashes keep their order
    // beside the Arabic label.
    const QList<Line> second{
        {QStringLiteral("الملاحظات:"),
         orText(m_row.text(QStringLiteral("notes")), QStringLiteral("لا توجد ملاحظات")),
         ui::Theme::secondaryText, 2},
        {QStringLiteral("اسم الكفيل:"),
         orText(contract.text(QStringLiteral("sponsor_name")), QStringLiteral("لا يوجد كفيل")),
         ui::Theme::secondaryText, 1},
        {QStringLiteral("تاريخ الإدخال:"),
         ui::leftToRightIsolate(entryTimeText(m_row.text(QStringLiteral("created_at")))),
         ui::Theme::secondaryText, 1}};
    // Collected along with the widgets, first column then second: six lines give twelve texts,
    // with the notes label at index 6 and its value at 7.
    m_detailTexts.clear();
    for (const Line& l : first) {
        m_firstColumn->addWidget(views::detailLine(l.label, l.value, l.colour, l.lines, m_details));
        m_detailTexts << l.label << l.value;
    }
    for (const Line& l : second) {
        m_secondColumn->addWidget(views::detailLine(l.label, l.value, l.colour, l.lines, m_details));
        m_detailTexts << l.label << l.value;
    }
}

QStringList PaymentCard::detailTexts() const
{
    return m_detailTexts;
}

// Acts on release and only inside the card, so a press dragged off it does nothing. The push
// buttons take their own left clicks, which therefore do not toggle the card.
void PaymentCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit toggleRequested();
    QWidget::mouseReleaseEvent(event);
}

} // namespace velto::accounts
