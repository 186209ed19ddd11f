/*
 * Shows one payment as a rounded card that can be laid out wide or narrow, closed or open. setRow
 * stores the row and both flags, throws the old content away and builds new widgets from the texts
 * that DelegatePaymentCardTexts reads from the row. The card never flips its own state: a click
 * only emits toggleRequested, and the look changes when setRow is called again. The inner widgets
 * let mouse events through, so clicks on them reach the card. The header and the wide cards take
 * their column proportions from the same table.
 */
#include "delegates/DelegatePaymentCard.h"

#include "delegates/DelegatePaymentCardTexts.h"
#include "ui/ElidedLabel.h"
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

namespace velto::delegates {

namespace {

// The wide columns' shares of the width, and the arrow's own column.
constexpr int kShares[] = {2, 2, 2, 2, 1, 2};
// Used twice: as empty space at the end of the header and as the fixed width of the arrow in a
// wide card.
constexpr int kArrowWidth = 40;
// A fixed caption width makes the values in one panel column start at the same place on every
// line.
constexpr int kLabelWidth = 120;

// Makes a label that ignores the mouse; without that attribute a click on the text would go to the
// label and not to the card.
QLabel* plain(const QString& text, int size, QFont::Weight weight, const QColor& colour, QWidget* parent)
{
    QLabel* label = ui::textLabel(text, size, weight, parent);
    ui::setTextColour(label, colour);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Used for values, whose length depends on the data, while captions go through plain.
ui::ElidedLabel* elided(const QString& text, int size, QFont::Weight weight, const QColor& colour,
                        QWidget* parent)
{
    auto* label = new ui::ElidedLabel(parent);
    label->setFont(ui::Theme::pixelFont(size, weight));
    label->setColour(colour);
    label->setText(text);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QString orDashes(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("---") : text;
}

// A label and its value on one line; the label `labelWidth` wide, or three eighths of the line.
QWidget* pairLine(const QString& label, const QString& value, QWidget* parent, int labelWidth)
{
    auto* line = new QWidget(parent);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel* caption = plain(label, 14, QFont::Bold, ui::Theme::captionText, line);
    caption->setWordWrap(false);
    ui::ElidedLabel* text = elided(value, 14, QFont::Normal, ui::Theme::textColor, line);
    // A positive width fixes the caption and gives the rest to the value. With 0 the stretches 3
    // and 5 divide the line, so about 300 of 800 free pixels go to the caption.
    if (labelWidth > 0) {
        caption->setFixedWidth(labelWidth);
        layout->addWidget(caption);
        layout->addWidget(text, 1);
    } else {
        layout->addWidget(caption, 3);
        layout->addWidget(text, 5);
    }
    return line;
}

QLabel* arrow(bool expanded, QWidget* parent)
{
    QLabel* icon = ui::iconLabel(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                 ui::Theme::primary, 22, parent);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

} // namespace

DelegatePaymentCard::DelegatePaymentCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DelegatePaymentCard"));
    setCursor(Qt::PointingHandCursor);
    // This is the layout that clear() reaches through layout(), so it has to exist before the
    // first setRow.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(14, 10, 14, 8);
}

// The caller gets a plain widget with no link to any card. Its side margins of 14 and spacing of 8
// repeat the figures used in the card, so a change in one place needs the same change in the
// other.
QWidget* DelegatePaymentCard::wideHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("delegatePaymentsHeader"));
    ui::setSurface(header, ui::Theme::tealMist, 10);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(8);
    const QStringList titles{QStringLiteral("اسم العميل"),  QStringLiteral("المبلغ المسدد"),
                             QStringLiteral("تاريخ الدفع"), QStringLiteral("الصنف"),
                             QStringLiteral("الفائدة"),     QStringLiteral("الربح")};
    // Titles and kShares are read by the same index, so a new title needs a share as well, or the
    // loop reads past the array. The shares add up to 11: of 1100 free pixels a 2 gets about 200
    // and the 1 about 100.
    for (qsizetype i = 0; i < titles.size(); ++i)
        row->addWidget(elided(titles.at(i), 14, QFont::Bold, ui::Theme::primaryDark, header), kShares[i]);
    row->addSpacing(kArrowWidth);
    return header;
}

void DelegatePaymentCard::clear()
{
    // The card's content is built afresh for each row: the old one goes as a whole.
    delete m_content;
    // On the first call m_content is null and the delete before this does nothing. Later it also
    // destroys the old column layout and all labels, so m_column is stale until it is set again
    // below.
    m_content = new QWidget(this);
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
    // Adding the widget to the layout also gets it shown when the card is already visible; a child
    // created that late would otherwise stay hidden.
    layout()->addWidget(m_content);
}

// The only way to fill or change the card. The fields are set before the build because both
// builders and paintEvent read m_expanded.
void DelegatePaymentCard::setRow(const RowMap& payment, bool wide, bool expanded)
{
    m_row = payment;
    m_wide = wide;
    m_expanded = expanded;
    clear();
    if (wide)
        buildWide(payment);
    else
        buildNarrow(payment);
    // The new content may have another height, so the parent layout is told to ask for the size
    // again. The repaint after it is needed because the border colour follows the expanded flag.
    updateGeometry();
    update();
}

// Stacks everything in one column, with the arrow last, so it moves below the details when the
// card is open.
void DelegatePaymentCard::buildNarrow(const RowMap& payment)
{
    const DelegatePaymentCardTexts t = DelegatePaymentCardTexts::of(payment);
    m_column->addWidget(elided(t.customer, 16, QFont::Bold, ui::Theme::primary, m_content));
    m_column->addWidget(pairLine(QStringLiteral("المبلغ المسدد:"), t.amount, m_content, 0));
    // The day and the item can come back empty and get dashes here; the customer, notes,
    // guarantor, delegate and group already carry their fallback words.
    m_column->addWidget(pairLine(QStringLiteral("تاريخ الدفع:"), orDashes(t.paymentDay), m_content, 0));
    m_column->addWidget(pairLine(QStringLiteral("الصنف:"), orDashes(t.item), m_content, 0));
    if (m_expanded) {
        m_column->addWidget(ui::horizontalDivider(m_content));
        m_column->addWidget(pairLine(QStringLiteral("نسبة الفائدة :"), narrowRateText(t.rate), m_content, 0));
        m_column->addWidget(pairLine(QStringLiteral("ربح الدفعة :"), t.profit, m_content, 0));
        m_column->addWidget(pairLine(QStringLiteral("رأس مال الدفعة :"), t.capital, m_content, 0));
        m_column->addWidget(ui::horizontalDivider(m_content));
        m_column->addWidget(pairLine(QStringLiteral("الملاحظات"), t.notes, m_content, 0));
        m_column->addWidget(pairLine(QStringLiteral("اسم الكفيل"), t.guarantor, m_content, 0));
        m_column->addWidget(pairLine(QStringLiteral("حساب المندوب:"), t.delegate, m_content, 0));
        m_column->addWidget(pairLine(QStringLiteral("اسم المجموعة:"), t.group, m_content, 0));
        m_column->addWidget(pairLine(QStringLiteral("تاريخ الإدخال:"), t.entryTime, m_content, 0));
    }
    m_column->addWidget(arrow(m_expanded, m_content), 0, Qt::AlignHCenter);
}

// Puts the summary in one row and, when open, adds the details in two columns beneath it.
void DelegatePaymentCard::buildWide(const RowMap& payment)
{
    const DelegatePaymentCardTexts t = DelegatePaymentCardTexts::of(payment);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // The order must match the titles in wideHeader and the entries of kShares. A missing item is
    // a single dash here, while the narrow card prints three.
    const QStringList cells{t.customer,
                            t.amount,
                            orDashes(t.paymentDay),
                            t.item.isEmpty() ? QStringLiteral("-") : t.item,
                            wideRateText(t.rate),
                            t.profit};
    for (qsizetype i = 0; i < cells.size(); ++i) {
        // Index 4 is the rate cell. It is bold at any value but orange only above zero, so a rate
        // of 0 keeps the normal text colour. Moving the cells means changing this index too.
        const bool rate = i == 4;
        const QColor colour = rate && t.rate > 0 ? ui::Theme::dueOrange : ui::Theme::textColor;
        row->addWidget(
            elided(cells.at(i), 14, i == 0 || rate ? QFont::Bold : QFont::Normal, colour, m_content),
            kShares[i]);
    }
    QLabel* icon = arrow(m_expanded, m_content);
    icon->setFixedWidth(kArrowWidth);
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon);
    m_column->addLayout(row);
    // A closed card ends here, with the summary row as its whole content.
    if (!m_expanded)
        return;
    m_column->addWidget(ui::horizontalDivider(m_content));
    auto* panel = new QHBoxLayout;
    panel->setSpacing(24);
    // Neither column has a parent yet; the addLayout calls below pass them on, with equal stretch,
    // so the two halves get the same share of the width.
    auto* first = new QVBoxLayout;
    auto* second = new QVBoxLayout;
    first->addWidget(pairLine(QStringLiteral("رأس مال الدفعة:"), t.capital, m_content, kLabelWidth));
    first->addWidget(pairLine(QStringLiteral("حساب المندوب:"), t.delegate, m_content, kLabelWidth));
    first->addWidget(pairLine(QStringLiteral("اسم المجموعة:"), t.group, m_content, kLabelWidth));
    second->addWidget(pairLine(QStringLiteral("الملاحظات:"), t.notes, m_content, kLabelWidth));
    second->addWidget(pairLine(QStringLiteral("اسم الكفيل:"), t.guarantor, m_content, kLabelWidth));
    second->addWidget(pairLine(QStringLiteral("تاريخ الإدخال:"), t.entryTime, m_content, kLabelWidth));
    panel->addLayout(first, 1);
    panel->addLayout(second, 1);
    m_column->addLayout(panel);
}

// Reads the stored row, so the answer belongs to the payment of the latest setRow.
QString DelegatePaymentCard::paymentId() const
{
    return m_row.text(QStringLiteral("id"));
}

QStringList DelegatePaymentCard::texts() const
{
    QStringList out;
    // The search goes through nested widgets, parent before child and in order of creation. The
    // result therefore keeps reading order only while the builders create captions and values in
    // the order they are shown.
    for (const QObject* child : findChildren<QObject*>()) {
        // Elided labels are tested first and listed even when empty; other labels are listed only
        // if they hold text.
        if (const auto* label = qobject_cast<const ui::ElidedLabel*>(child))
            out << label->text();
        else if (const auto* text = qobject_cast<const QLabel*>(child); text && !text->text().isEmpty())
            out << text->text();
    }
    return out;
}

void DelegatePaymentCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A pen one pixel wide lies half on each side of its path. Moving the path in by 0.5 keeps the
    // whole line inside the widget: at a width of 300 it runs from 0.5 to 299.5.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, ui::Theme::white);
    p.setPen(QPen(m_expanded ? ui::Theme::primary : ui::Theme::divider, 1));
    p.drawPath(path);
}

void DelegatePaymentCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left release inside the card counts, so pressing and sliding off cancels the click.
    // The base handler still runs on this object after the signal, so a directly connected slot
    // must not delete the card.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit toggleRequested();
    QWidget::mouseReleaseEvent(event);
}

} // namespace velto::delegates
