/*
 * Draws one customer as a rounded card and turns taps into signals, leaving the actions themselves
 * to its listeners. setRow() refills the same widget for another customer and resets its press
 * state. Two animations drive the look: one moves the background colour in m_fill, the other the
 * press scale in m_scale, and both members hold the value currently shown. Fonts and button styles
 * come from applySizes(), which runs once at construction and again when the wide setting changes.
 */
#include "customers/CustomerCard.h"

#include "customers/CustomersState.h"
#include "ui/Animations.h"
#include "ui/ElidedLabel.h"
#include "ui/FilledButton.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velto::customers {

namespace {

const QString kNotGiven = QStringLiteral("غير متوفر");
constexpr int kActionsWidth = 360;

QColor fillFor(int count)
{
    // A pale red marks an account without contracts: it is the one that can be deleted.
    return count == 0 ? ui::Theme::blend(ui::Theme::white, ui::Theme::red, 0.1) : ui::Theme::white;
}

// Gives the column's text, or the placeholder when the value is null. An empty text that is not
// null stays empty.
QString orNotGiven(const RowMap& row, const QString& column)
{
    const QVariant value = row.value(column);
    return value.isNull() ? kNotGiven : value.toString();
}

QPushButton* actionButton(const QString& text, const QColor& colour, const QString& icon, QWidget* parent)
{
    auto* button = new ui::FilledButton(text, colour, icon, parent, 8);
    button->setIconSize(QSize(16, 16));
    // Kept on the button because applySizes() styles it again later and reads its colour from
    // here.
    button->setProperty("fill", colour);
    button->setToolTip(text);
    button->setMinimumHeight(38);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

CustomerCard::CustomerCard(QWidget* parent)
    : QWidget(parent), m_fill(ui::Theme::white), m_name(new ui::ElidedLabel(this)),
      m_phone(new ui::ElidedLabel(this)), m_address(new ui::ElidedLabel(this)),
      m_badgeCaption(new QLabel(QStringLiteral("الفواتير"), this)), m_countLabel(new QLabel(this)),
      m_type(new QLabel(this)),
      m_link(actionButton(QStringLiteral("ربط الحساب"), ui::Theme::blue, QStringLiteral("link"), this)),
      m_attachments(
          actionButton(QStringLiteral("المرفقات"), ui::Theme::primary, QStringLiteral("attach_file"), this)),
      m_delete(actionButton(QStringLiteral("حذف الحساب"), ui::Theme::red, QStringLiteral("delete"), this))
{
    setObjectName(QStringLiteral("CustomerCard"));
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the card when the pointer enters or leaves, which the border colour in
    // paintEvent() depends on.
    setAttribute(Qt::WA_Hover);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    auto* info = new QVBoxLayout;
    info->setSpacing(6);
    const QList<std::pair<QString, ui::ElidedLabel*>> lines{
        {QStringLiteral("person"), m_name},
        {QStringLiteral("phone"), m_phone},
        {QStringLiteral("location_on"), m_address},
    };
    // Each label takes the stretch, so the icon keeps its width and the text gets the rest of the
    // line.
    for (const auto& [icon, label] : lines) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        QLabel* figure = ui::iconLabel(icon, ui::Theme::primary, 20, this);
        m_icons.append(figure);
        line->addWidget(figure);
        line->addWidget(label, 1);
        info->addLayout(line);
    }
    m_name->setColour(ui::Theme::textColor);
    m_phone->setColour(ui::Theme::captionText);
    m_address->setColour(ui::Theme::secondaryText);
    top->addLayout(info, 1);

    auto* badge = new QVBoxLayout;
    badge->setSpacing(2);
    m_badgeCaption->setAlignment(Qt::AlignCenter);
    ui::setTextColour(m_badgeCaption, ui::Theme::secondaryText);
    m_countLabel->setAlignment(Qt::AlignCenter);
    // The badge only shows; a tap on it edits the account like the rest of the card.
    m_countLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badgeCaption->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_type->setAlignment(Qt::AlignCenter);
    m_type->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui::makeChip(m_type, ui::Theme::mutedSurface, ui::Theme::captionText, ui::Theme::divider, 8, 10);
    badge->addWidget(m_badgeCaption);
    badge->addWidget(m_countLabel);
    badge->addSpacing(4);
    badge->addWidget(m_type, 0, Qt::AlignHCenter);
    badge->addStretch();
    top->addLayout(badge);
    column->addLayout(top);

    auto* actions = new QWidget(this);
    // 360 pixels hold the three labels in the narrow type; the wide card's larger labels get the
    // width they need rather than being cut.
    actions->setMinimumWidth(kActionsWidth);
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(6);
    actionRow->addWidget(m_link);
    actionRow->addWidget(m_attachments);
    actionRow->addWidget(m_delete);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(actions);
    bottom->addStretch();
    column->addLayout(bottom);

    connect(m_link, &QPushButton::clicked, this, &CustomerCard::linkRequested);
    connect(m_attachments, &QPushButton::clicked, this, &CustomerCard::attachmentsRequested);
    connect(m_delete, &QPushButton::clicked, this, &CustomerCard::deleteRequested);

    m_colour.setDuration(200);
    // Every step is stored in m_fill, so a colour change that interrupts another starts from the
    // shade on screen.
    connect(&m_colour, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_fill = v.value<QColor>();
        update();
    });
    m_press.setDuration(300);
    m_press.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_press, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setScale(v.toReal()); });

    // setWide() returns early when nothing changes, so a card that stays narrow gets its fonts
    // only from this call.
    applySizes();
}

void CustomerCard::setRow(const RowMap& row, int installmentCount, bool animate)
{
    m_row = row;
    m_count = installmentCount;
    m_name->setText(shortCustomerName(row.value(QStringLiteral("cust_name"))));
    m_phone->setText(orNotGiven(row, QStringLiteral("cust_phone")));
    m_address->setText(orNotGiven(row, QStringLiteral("cust_address")));
    m_countLabel->setText(QString::number(installmentCount));
    ui::setTextColour(m_countLabel, installmentCount == 0 ? ui::Theme::red : ui::Theme::primary);
    m_type->setText(row.text(QStringLiteral("type")));
    // Without a type the chip is hidden, as it would otherwise show as an empty frame.
    m_type->setVisible(!m_type->text().isEmpty());

    const QColor target = fillFor(installmentCount);
    // Stopped first, or an animation begun for the previous row would go on overwriting m_fill.
    m_colour.stop();
    // With `animate`, a count going from 0 to 1 fades from pale red to white in 200 ms. From 2 to
    // 3 the target equals the present white, so nothing is animated.
    if (animate && target != m_fill) {
        m_colour.setStartValue(m_fill);
        m_colour.setEndValue(target);
        m_colour.start();
    } else {
        m_fill = target;
        update();
    }
    // A reused card starts unpressed.
    m_press.stop();
    m_pressed = false;
    // Stopping the animation leaves the scale wherever it was, so it is put back to full size
    // explicitly.
    setScale(1);
}

QString CustomerCard::customerId() const
{
    return m_row.text(QStringLiteral("id"));
}

void CustomerCard::setWide(bool wide)
{
    if (wide == m_wide)
        return;
    m_wide = wide;
    applySizes();
}

QString CustomerCard::nameText() const
{
    return m_name->text();
}

QString CustomerCard::phoneText() const
{
    return m_phone->text();
}

QString CustomerCard::addressText() const
{
    return m_address->text();
}

QString CustomerCard::countText() const
{
    return m_countLabel->text();
}

QString CustomerCard::typeText() const
{
    return m_type->text();
}

// Sets three type sizes from m_wide: the name and count are 18 pixels on a wide card and 16
// otherwise, the phone 15 or 14, and the remaining texts 14 or 12.
void CustomerCard::applySizes()
{
    const int large = m_wide ? 18 : 16;
    const int medium = m_wide ? 15 : 14;
    const int small = m_wide ? 14 : 12;
    m_name->setFont(ui::Theme::pixelFont(large, QFont::Bold));
    m_countLabel->setFont(ui::Theme::pixelFont(large, QFont::Bold));
    m_phone->setFont(ui::Theme::pixelFont(medium));
    m_address->setFont(ui::Theme::pixelFont(small));
    m_badgeCaption->setFont(ui::Theme::pixelFont(small));
    m_type->setFont(ui::Theme::pixelFont(small));
    for (QPushButton* b : {m_link, m_attachments, m_delete}) {
        b->setFont(ui::Theme::pixelFont(small, QFont::Bold));
        // Styled again after the font changes, so that the label is measured and drawn in it;
        // three buttons share 360 pixels, so they keep little room at their sides.
        ui::makeFilled(b, b->property("fill").value<QColor>(), 8, {}, 6);
    }
    updateGeometry();
}

void CustomerCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the one-pixel border on the outermost pixels; drawn on the edge
    // itself, half of it would be cut off.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(path, m_fill);
    p.setPen(QPen(underMouse() ? ui::Theme::primary : ui::Theme::divider, 1));
    p.drawPath(path);
}

void CustomerCard::mousePressEvent(QMouseEvent* event)
{
    // Other buttons go to the base class, which ignores them so the parent can handle them. A left
    // press is kept here, so that its release comes to this card as well.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    pressTo(0.98);
}

void CustomerCard::mouseReleaseEvent(QMouseEvent* event)
{
    // A release counts only after a press on this card; setRow() clears m_pressed, so a card
    // refilled during a press does not ask to edit the new row.
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    pressTo(1);
    // Qt sends the release here even when the pointer has been dragged away, so letting go outside
    // the card cancels the tap. The signal comes last, when the press state is already settled.
    if (rect().contains(event->position().toPoint()))
        emit editRequested();
}

void CustomerCard::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    update();
}

void CustomerCard::pressTo(qreal target)
{
    // Starting from the scale on screen avoids a jump: a card let go at 0.99, before it reaches
    // 0.98, grows back from 0.99.
    m_press.stop();
    m_press.setStartValue(m_scale);
    m_press.setEndValue(target);
    m_press.start();
}

void CustomerCard::setScale(qreal scale)
{
    // Recorded before the early return below, since pressTo() starts from it and pressScale()
    // reports it.
    m_scale = scale;
    // The effect draws the card through a picture of it: only while it is scaled.
    if (qFuzzyCompare(scale, 1.0)) {
        if (m_effect) {
            // Qt deletes the effect when it is replaced, so the pointer must be cleared with it.
            // The next press then creates a new one.
            setGraphicsEffect(nullptr);
            m_effect = nullptr;
        }
        return;
    }
    if (!m_effect) {
        m_effect = new ui::TransformEffect(this);
        setGraphicsEffect(m_effect);
    }
    m_effect->setScale(scale);
}

} // namespace velto::customers
