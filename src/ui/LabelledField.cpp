/*
 * Builds a column of caption, outlined box and message line, the box holding a row of optional
 * icon, line edit and optional eye button. The outline belongs to the box, and the line edit
 * inside is borderless and transparent, so the icon and eye seem part of the field. Muting swaps
 * the box's style sheet, and the password functions work through the edit's echo mode.
 */
#include "ui/LabelledField.h"

#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::ui {

namespace {

QString boxSheet(const QColor& fill)
{
    return QStringLiteral("#fieldBox { background: %1; border: 1px solid %2; border-radius: 16px; }"
                          " QLineEdit { border: none; padding: 10px 4px; background: transparent; }")
        .arg(fill.name(), Theme::outline.name());
}

} // namespace

LabelledField::LabelledField(const QString& label, const QString& icon, QWidget* parent)
    : QWidget(parent), m_caption(new QLabel(label, this)), m_box(new QWidget(this)),
      m_edit(new QLineEdit(m_box)), m_error(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_caption->setFont(Theme::pixelFont(14, QFont::DemiBold));
    setTextColour(m_caption, Theme::captionText);
    layout->addWidget(m_caption);

    // The style sheet selects the box by this name; a different name here would lose the fill and
    // outline.
    m_box->setObjectName(QStringLiteral("fieldBox"));
    m_box->setAttribute(Qt::WA_StyledBackground);
    m_box->setStyleSheet(boxSheet(Theme::background));
    m_box->setMinimumHeight(52);
    auto* row = new QHBoxLayout(m_box);
    row->setContentsMargins(12, 0, 12, 0);
    if (!icon.isEmpty())
        row->addWidget(iconLabel(icon, Theme::grey, 22, m_box));
    m_edit->setAccessibleName(label);
    m_edit->setFont(Theme::pixelFont(15));
    row->addWidget(m_edit, 1);
    layout->addWidget(m_box);

    setTextColour(m_error, Theme::errorText);
    m_error->setFont(Theme::pixelFont(12));
    m_error->hide();
    layout->addWidget(m_error);
}

void LabelledField::setError(const QString& message)
{
    m_error->setText(message);
    // A hidden label takes no room in the layout, so an empty message also closes the gap under
    // the field.
    m_error->setVisible(!message.isEmpty());
}

QString LabelledField::error() const
{
    return m_error->isVisible() ? m_error->text() : QString();
}

void LabelledField::makePassword(bool ownToggle)
{
    m_edit->setEchoMode(QLineEdit::Password);
    m_eye = new QToolButton(m_box);
    m_eye->setAutoRaise(true);
    m_eye->setCursor(Qt::PointingHandCursor);
    m_eye->setIconSize(QSize(22, 22));
    makeBare(m_eye);
    // Runs after the button exists, since the icon is set only when there is an eye.
    showPasswordHidden(true);
    // The echo mode itself is the state being toggled. Without this connection a click changes
    // nothing until the caller calls showPasswordHidden.
    if (ownToggle)
        connect(m_eye, &QToolButton::clicked, this,
                [this] { showPasswordHidden(m_edit->echoMode() != QLineEdit::Password); });
    static_cast<QHBoxLayout*>(m_box->layout())->addWidget(m_eye);
}

void LabelledField::showPasswordHidden(bool hidden)
{
    m_edit->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    if (m_eye)
        m_eye->setIcon(
            icon(hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"), Theme::grey, 22));
}

void LabelledField::setMuted(bool muted)
{
    // Only the fill changes; whether the edit accepts typing is left to its own read-only setting.
    m_box->setStyleSheet(boxSheet(muted ? Theme::lightGrey : Theme::background));
}

} // namespace velto::ui
