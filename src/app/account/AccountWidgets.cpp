/*
 * Builds the styled parts of the account forms: notice bars, fields, buttons, labels and the round
 * photo. The free functions keep no state; they make or style one object, and a widget made with a
 * parent belongs to that parent. LabelledField ties an edit, its outline box and its message line
 * together, and its echo mode decides what the eye button shows. DialogContent fixes a width and
 * works out the height from it, which suits the wrapping labels textLabel makes.
 */
#include "app/account/AccountWidgets.h"

#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::app {

// Only the plain kind turns floating off; the others keep the default and differ by colour and
// icon. There is no default case, so a kind added without one here shows with the default options.
void showNotice(const QWidget* anchor, const Notice& notice)
{
    ui::SnackBarOptions options;
    options.text = notice.text();
    options.durationSeconds = notice.seconds();
    switch (notice.kind()) {
    case Notice::Kind::Plain:
        options.floating = false;
        break;
    case Notice::Kind::Failure:
        options.style = ui::SnackBarOptions::Style::Red;
        options.icon = QStringLiteral("error_outline");
        break;
    case Notice::Kind::Warning:
        options.style = ui::SnackBarOptions::Style::Orange;
        break;
    case Notice::Kind::Success:
        options.style = ui::SnackBarOptions::Style::Green;
        options.icon = QStringLiteral("check_circle");
        break;
    }
    ui::showSnackBar(anchor, options);
}

// The edit is created as a child of m_box, so m_box must stay declared before m_edit in the class:
// members are initialised in declaration order.
LabelledField::LabelledField(const QString& label, const QString& icon, QWidget* parent)
    : QWidget(parent), m_box(new QWidget(this)), m_edit(new QLineEdit(m_box)), m_error(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* caption = new QLabel(label, this);
    caption->setFont(ui::Theme::pixelFont(14, QFont::DemiBold));
    caption->setStyleSheet(QStringLiteral("color: #424242;"));
    layout->addWidget(caption);

    // The style sheet below selects by this name, which gives the outline to the box and not to
    // the widgets inside it. Rename both together.
    m_box->setObjectName(QStringLiteral("fieldBox"));
    m_box->setAttribute(Qt::WA_StyledBackground);
    m_box->setStyleSheet(
        QStringLiteral("#fieldBox { background: white; border: 1px solid #BDBDBD; border-radius: 16px; }"
                       " QLineEdit { border: none; padding: 10px 4px; background: transparent; }"));
    m_box->setMinimumHeight(52);
    auto* row = new QHBoxLayout(m_box);
    row->setContentsMargins(12, 0, 12, 0);
    if (!icon.isEmpty())
        row->addWidget(ui::iconLabel(icon, ui::Theme::grey, 22, m_box));
    // The caption is a separate label with no link to the edit, so assistive tools get the field's
    // name from here.
    m_edit->setAccessibleName(label);
    m_edit->setFont(ui::Theme::pixelFont(15));
    row->addWidget(m_edit, 1);
    layout->addWidget(m_box);

    m_error->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    m_error->setFont(ui::Theme::pixelFont(12));
    // A hidden label takes no room in the layout, so the field grows by the message line once
    // setError shows one.
    m_error->hide();
    layout->addWidget(m_error);
}

void LabelledField::setError(const QString& message)
{
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
}

// Answers for what is on screen: isVisible also needs the parents to be shown, so a field in a
// window not yet shown gives empty text.
QString LabelledField::error() const
{
    return m_error->isVisible() ? m_error->text() : QString();
}

// Meant for one call per field, since a call adds a button. eyeButton() is null until then.
void LabelledField::makePassword()
{
    m_edit->setEchoMode(QLineEdit::Password);
    m_eye = new QToolButton(m_box);
    m_eye->setAutoRaise(true);
    m_eye->setCursor(Qt::PointingHandCursor);
    m_eye->setIconSize(QSize(22, 22));
    // The icon shows what a click will do: the open eye while the text is hidden, the crossed one
    // while it is readable. It is read from the echo mode, so there is no second flag to keep in
    // step.
    const auto paint = [this] {
        const bool hidden = m_edit->echoMode() == QLineEdit::Password;
        m_eye->setIcon(ui::icon(hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                                ui::Theme::grey, 22));
    };
    paint();
    // `paint` is copied into the connection because the local lambda ends with this method.
    connect(m_eye, &QToolButton::clicked, this, [this, paint] {
        m_edit->setEchoMode(m_edit->echoMode() == QLineEdit::Password ? QLineEdit::Normal
                                                                      : QLineEdit::Password);
        paint();
    });
    // The cast holds because the constructor gives the box a QHBoxLayout; change both together.
    // Added last, the button sits after the edit.
    static_cast<QHBoxLayout*>(m_box->layout())->addWidget(m_eye);
}

DialogContent::DialogContent(int width, QWidget* parent) : QWidget(parent), m_width(width)
{
    setFixedWidth(width);
}

// The height of wrapped text depends on the width, so the layout is asked for its height at
// exactly m_width. Layouts without such a dependence use the ordinary hint's height.
QSize DialogContent::sizeHint() const
{
    const int height = layout() && layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(m_width)
                                                                 : QWidget::sizeHint().height();
    return QSize(m_width, height);
}

QPixmap circularPhoto(const std::optional<QByteArray>& photo, int size, int placeholderIcon,
                      const QColor& badge, const QColor& border)
{
    QPixmap canvas(size, size);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    // The 2-pixel border pen is centred on the circle's edge, so half of it falls outside. With
    // size 80 the circle runs from 1 to 79 and the border just reaches 0 and 80 without being cut.
    const qreal inset = border.isValid() ? 1 : 0;
    QPainterPath circle;
    circle.addEllipse(QRectF(inset, inset, size - 2 * inset, size - 2 * inset));
    p.setPen(Qt::NoPen);
    p.setBrush(ui::Theme::lightGrey);
    p.drawPath(circle);
    QImage image;
    if (photo)
        image.loadFromData(*photo);
    // Bytes that can't be read as an image leave it null and get the placeholder, as a missing
    // photo does.
    if (!image.isNull()) {
        p.setClipPath(circle);
        // Scaled to cover the square, then centred: a 200x100 photo at size 80 becomes 160x80 and
        // is drawn at x = -40, y = 0, so 40 pixels are lost on either side.
        const QImage filled =
            image.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawImage(QPoint((size - filled.width()) / 2, (size - filled.height()) / 2), filled);
        // Without this the border's outer half and the badge would be cut to the circle.
        p.setClipping(false);
    } else {
        const int at = (size - placeholderIcon) / 2;
        p.drawPixmap(at, at, ui::iconPixmap(QStringLiteral("person"), ui::Theme::grey, placeholderIcon));
    }
    if (border.isValid()) {
        p.setPen(QPen(border, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(circle);
    }
    if (badge.isValid()) {
        p.setPen(Qt::NoPen);
        p.setBrush(badge);
        // With size 80 the badge spans 48 to 76, and its 16-pixel icon starts at 54, which leaves
        // 6 pixels around it.
        p.drawEllipse(QRectF(size - 32, size - 32, 28, 28));
        p.drawPixmap(size - 26, size - 26, ui::iconPixmap(QStringLiteral("photo_camera"), Qt::white, 16));
    }
    return canvas;
}

QPushButton* filledButton(const QString& text, const QColor& colour, const QString& icon, QWidget* parent,
                          int radius)
{
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    button->setMinimumHeight(48);
    if (!icon.isEmpty()) {
        button->setIcon(ui::icon(icon, Qt::white, 20));
        button->setIconSize(QSize(20, 20));
    }
    // name() gives the colour as #RRGGBB, so an alpha value is dropped. The grey of a disabled
    // button is the same for any colour passed in.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: "
                       "%2px; padding: 8px 18px; } QPushButton:disabled { background: #BDBDBD; }")
            .arg(colour.name())
            .arg(radius));
    return button;
}

void styleDropDown(QComboBox* box)
{
    box->setMinimumHeight(48);
    box->setFont(ui::Theme::pixelFont(15));
    box->setStyleSheet(
        QStringLiteral("QComboBox { background: white; border: 1px solid #BDBDBD; border-radius: 16px;"
                       " padding: 6px 14px; } QComboBox::drop-down { border: none; width: 28px; }"));
}

QLabel* textLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(ui::Theme::pixelFont(pixelSize, weight));
    // Makes the height depend on the width, which DialogContent::sizeHint allows for.
    label->setWordWrap(true);
    return label;
}

} // namespace velto::app
