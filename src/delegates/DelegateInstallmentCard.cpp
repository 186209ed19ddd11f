#include "delegates/DelegateInstallmentCard.h"

#include "delegates/DelegateFilters.h"
#include "installments/InstallmentCardTexts.h"
#include "installments/InstallmentStatusChip.h"
#include "installments/InstallmentTypeChip.h"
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

namespace velto::delegates {

namespace {

using installments::installmentAmountText;

QPushButton* actionButton(const QString& text, const QColor& colour, const QString& icon, QWidget* parent)
{
    auto* button = new ui::FilledButton(text, colour, icon, parent, 8);
    button->setIconSize(QSize(16, 16));
    button->setMinimumHeight(38);
    button->setFont(ui::Theme::pixelFont(13, QFont::Bold));
    ui::makeFilled(button, colour, 8, {}, 8);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// A text value, or `fallback` when it is missing or blank.
QString textOr(const QVariant& value, const QString& fallback)
{
    const QString text = value.isNull() ? QString() : value.toString();
    return text.trimmed().isEmpty() ? fallback : text;
}

// As stored, "---" when missing.
QString stored(const QVariant& value)
{
    return value.isNull() || !value.isValid() ? QStringLiteral("---") : value.toString();
}

} // namespace

QList<std::pair<QString, QString>> DelegateInstallmentCard::cardLines(const RowMap& row, bool expanded)
{
    QList<std::pair<QString, QString>> lines{
        {QStringLiteral("نوع الصنف:"), stored(row.value(QStringLiteral("item_type")))},
        {QStringLiteral("المبلغ المتبقي:"),
         installmentAmountText(row.value(QStringLiteral("remaining_amount")))},
    };
    if (!expanded)
        return lines;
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
      m_receive(
          actionButton(QStringLiteral("استلام قسط"), ui::Theme::primary, QStringLiteral("payments"), this)),
      m_open(actionButton(QStringLiteral("تفاصيل"), ui::Theme::blue, QStringLiteral("info"), this)),
      m_arrow(ui::iconLabel(QStringLiteral("expand_more"), ui::Theme::primary, 22, this))
{
    setObjectName(QStringLiteral("DelegateInstallmentCard"));
    setCursor(Qt::PointingHandCursor);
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

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addWidget(m_receive, 1);
    actions->addWidget(m_open, 1);
    column->addLayout(actions);

    m_arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_arrow, 0, Qt::AlignHCenter);

    connect(m_receive, &QPushButton::clicked, this, &DelegateInstallmentCard::receiveRequested);
    connect(m_open, &QPushButton::clicked, this, &DelegateInstallmentCard::detailsRequested);
}

void DelegateInstallmentCard::setRow(const RowMap& row, const QDate& today, bool expanded)
{
    m_row = row;
    m_expanded = expanded;
    m_name->setText(shortCardName(installments::installmentCustomerName(row)));
    m_type->setType(row.value(QStringLiteral("installment_type")));
    m_status->setRow(row, today);

    while (QLayoutItem* item = m_lines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<std::pair<QString, QString>> lines = cardLines(row, expanded);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto* line = new QWidget(this);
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
        layout->addWidget(value, 1);
        m_lines->addWidget(line);
    }
    m_divider->setVisible(expanded);
    m_arrow->setPixmap(ui::iconPixmap(
        expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), ui::Theme::primary, 22));
    m_pressed = false;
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
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(path, m_pressed ? ui::Theme::pressedSurface : ui::Theme::white);
    p.setPen(QPen(underMouse() ? ui::Theme::primary : ui::Theme::divider, 1));
    p.drawPath(path);
}

void DelegateInstallmentCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    update();
}

void DelegateInstallmentCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    update();
    if (rect().contains(event->position().toPoint()))
        emit toggleRequested();
}

} // namespace velto::delegates
