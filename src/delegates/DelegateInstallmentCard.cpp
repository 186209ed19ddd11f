/*
 * Shows one installment contract as a card that can be folded out for more detail. setRow is the
 * way in: it stores the row and the expanded state, fills the name and chips, and rebuilds the
 * lines from cardLines, which also supplies the texts that lineTexts gives back. The arrow is
 * drawn as a turned picture, either set at once by setRow or moved step by step by an animation
 * that turnArrow starts. The card paints its own background and border, which follow the mouse.
 */
#include "delegates/DelegateInstallmentCard.h"

#include "delegates/DelegateFilters.h"
#include "installments/InstallmentCardTexts.h"
#include "installments/InstallmentStatusChip.h"
#include "installments/InstallmentTypeChip.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velto::delegates {

namespace {

using installments::installmentAmountText;

constexpr int kArrowSize = 22;
constexpr int kArrowTurnMs = 300;

// A text value, or `fallback` when it is missing or blank.
QString textOr(const QVariant& value, const QString& fallback)
{
    // Blankness is judged on the trimmed text, but the text is returned as stored, with its outer
    // spaces.
    const QString text = value.isNull() ? QString() : value.toString();
    return text.trimmed().isEmpty() ? fallback : text;
}

// As stored, "---" when missing.
QString stored(const QVariant& value)
{
    // Unlike textOr, this replaces only a null or invalid value; an empty text stays empty.
    return value.isNull() || !value.isValid() ? QStringLiteral("---") : value.toString();
}

} // namespace

// Builds the label and value pairs from the row alone, without touching a widget. A folded card
// has two lines and an expanded one nine, with the first two the same in both.
QList<std::pair<QString, QString>> DelegateInstallmentCard::cardLines(const RowMap& row, bool expanded)
{
    QList<std::pair<QString, QString>> lines{
        {QStringLiteral("نوع الصنف:"), stored(row.value(QStringLiteral("item_type")))},
        {QStringLiteral("المبلغ المتبقي:"),
         installmentAmountText(row.value(QStringLiteral("remaining_amount")))},
    };
    if (!expanded)
        return lines;
    // The group name sits in the embedded groups row. A contract without a group gives a null or
    // invalid value here, which becomes the text for no group.
    const QVariant group = row.embedded(QStringLiteral("groups")).value(QStringLiteral("group_name"));
    lines.append({
        {QStringLiteral("اسم الكفيل:"),
         textOr(row.value(QStringLiteral("sponsor_name")), QStringLiteral("لا يوجد كفيل"))},
        {QStringLiteral("اسم المجموعة:"),
         group.isNull() || !group.isValid() ? QStringLiteral("لا توجد مجموعة") : group.toString()},
        {QStringLiteral("الملاحظات:"),
         textOr(row.value(QStringLiteral("notes")), QStringLiteral("لا توجد ملاحظات"))},
        {QStringLiteral("المبلغ الكلي:"),
         installmentAmountText(row.value(QStringLiteral("total_with_interest")))},
        {QStringLiteral("القسط الشهري:"),
         installmentAmountText(row.value(QStringLiteral("monthly_payment")))},
        {QStringLiteral("تاريخ القسط:"), stored(row.value(QStringLiteral("start_date")))},
        {QStringLiteral("تاريخ الاستحقاق:"), stored(row.value(QStringLiteral("due_date")))},
    });
    return lines;
}

DelegateInstallmentCard::DelegateInstallmentCard(QWidget* parent)
    : QWidget(parent), m_name(new ui::ElidedLabel(this)), m_type(new installments::InstallmentTypeChip(this)),
      m_status(new installments::InstallmentStatusChip(this)), m_lines(new QVBoxLayout),
      m_divider(ui::horizontalDivider(this)),
      m_arrow(ui::iconLabel(QStringLiteral("expand_more"), ui::Theme::primary, kArrowSize, this)),
      m_arrowTurning(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("DelegateInstallmentCard"));
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the card when the mouse enters or leaves, which the border colour in
    // paintEvent relies on.
    setAttribute(Qt::WA_Hover);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 8);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    m_name->setFont(ui::Theme::pixelFont(15, QFont::Bold));
    m_name->setColour(ui::Theme::primary);
    top->addWidget(m_name, 1);
    top->addWidget(m_type);
    top->addWidget(m_status);
    column->addLayout(top);

    m_lines->setSpacing(4);
    column->addLayout(m_lines);
    column->addWidget(m_divider);

    // Presses on the arrow fall through to the card, so the whole surface acts as one target.
    m_arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_arrow->setFixedSize(kArrowSize, kArrowSize);
    column->addWidget(m_arrow, 0, Qt::AlignHCenter);

    m_arrowTurning->setDuration(kArrowTurnMs);
    m_arrowTurning->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_arrowTurning, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& turn) { setArrowTurn(turn.toReal()); });
}

// Runs towards the state in m_expanded, so setRow must have stored the new state first. Expanding
// goes from 0 to 1 and folding from 1 to 0, starting at the full end even when an earlier turn was
// cut short.
void DelegateInstallmentCard::turnArrow()
{
    m_arrowTurning->stop();
    m_arrowTurning->setStartValue(m_expanded ? 0.0 : 1.0);
    m_arrowTurning->setEndValue(m_expanded ? 1.0 : 0.0);
    m_arrowTurning->start();
}

void DelegateInstallmentCard::setArrowTurn(qreal turn)
{
    m_turn = turn;
    // Drawn turned about its centre on a picture of its own size, so its place never moves.
    const qreal ratio = devicePixelRatioF();
    const QPixmap down = ui::iconPixmap(QStringLiteral("expand_more"), ui::Theme::primary, kArrowSize, ratio);
    // The picture takes the pixel size of the icon and the same ratio. The ratio is set before the
    // painter starts, so the drawing below works in logical units, where the centre is at 11.
    QPixmap turned(down.size());
    turned.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, and the corners the turned icon leaves free would show
    // it.
    turned.fill(Qt::transparent);
    QPainter p(&turned);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moving the origin to the centre, rotating and moving back keeps the centre fixed. A turn of
    // 0.5 is 90 degrees, and 1 is 180, an arrow pointing up.
    p.translate(kArrowSize / 2.0, kArrowSize / 2.0);
    p.rotate(180 * turn);
    p.translate(-kArrowSize / 2.0, -kArrowSize / 2.0);
    p.drawPixmap(0, 0, down);
    // The painter must let go of the pixmap before the label takes it.
    p.end();
    m_arrow->setPixmap(turned);
}

void DelegateInstallmentCard::setRow(const RowMap& row, const QDate& today, bool expanded)
{
    // Filled again with what it shows, the card leaves its arrow where it is (it may be turning).
    const bool sameFace =
        expanded == m_expanded && !m_row.isEmpty() && row.text(QStringLiteral("id")) == contractId();
    m_row = row;
    m_expanded = expanded;
    // The name is cut by length first; the label may still elide the result when the card is
    // narrow.
    m_name->setText(shortCardName(installments::installmentCustomerName(row)));
    m_type->setType(row.value(QStringLiteral("installment_type")));
    m_status->setRow(row, today);

    // takeAt only detaches the item from the layout. The line widget is a child of the card and
    // would stay visible over the new lines, so it is deleted along with its item.
    while (QLayoutItem* item = m_lines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<std::pair<QString, QString>> lines = cardLines(row, expanded);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto* line = new QWidget(this);
        // This covers the labels inside the line too, so a press on any text reaches the card.
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        QLabel* label = ui::textLabel(lines.at(i).first, 14, QFont::Bold, line);
        label->setWordWrap(false);
        ui::setTextColour(label, ui::Theme::textColor);
        auto* value = new ui::ElidedLabel(line);
        value->setFont(ui::Theme::pixelFont(14));
        value->setColour(ui::Theme::secondaryText);
        value->setText(lines.at(i).second);
        layout->addWidget(label);
        // The value takes the width the label leaves and elides within it, so long notes don't
        // widen the card.
        layout->addWidget(value, 1);
        m_lines->addWidget(line);
    }
    m_divider->setVisible(expanded);
    // A different contract or state puts the arrow at its end position at once. The running turn
    // is stopped first, or its next step would overwrite that position.
    if (!sameFace) {
        m_arrowTurning->stop();
        setArrowTurn(expanded ? 1 : 0);
    }
    // The number of lines may have changed, so the surrounding layout is told to ask for the
    // card's size again.
    updateGeometry();
    update();
}

QString DelegateInstallmentCard::contractId() const
{
    return m_row.text(QStringLiteral("id"));
}

QString DelegateInstallmentCard::nameText() const
{
    return m_name->text();
}

// Rebuilt from the stored row rather than read from the widgets, so the values come whole even
// where the card elides them.
QStringList DelegateInstallmentCard::lineTexts() const
{
    QStringList texts;
    for (const auto& line : cardLines(m_row, m_expanded))
        texts << line.first + QLatin1Char(' ') + line.second;
    return texts;
}

void DelegateInstallmentCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The inset of half a pixel puts the one-pixel border on pixel centres, so its straight sides
    // stay sharp and inside the card.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(path, ui::Theme::white);
    p.setPen(QPen(underMouse() ? ui::Theme::primary : ui::Theme::divider, 1));
    p.drawPath(path);
}

} // namespace velto::delegates
