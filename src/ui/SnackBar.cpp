/*
 * Builds a message bar over a covered widget and runs its life from fade-in to deletion. present()
 * places and shows the bar, starts the fade and the timer; the timer, the action button and the
 * close button all end in dismiss(). That fades the bar out, and the end of this fade deletes it.
 * Placement is computed from the parent's size in reposition(), which has to be called again when
 * that size changes.
 */
#include "ui/SnackBar.h"

#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace velto::ui {

namespace {
constexpr int floatingSideMargin = 15;
constexpr int floatingBottomMargin = 10;
constexpr int fadeMs = 250;
} // namespace

QColor snackBarColor(SnackBarOptions::Style style)
{
    switch (style) {
    case SnackBarOptions::Style::Red:
        return Theme::red;
    case SnackBarOptions::Style::Green:
        return Theme::green;
    case SnackBarOptions::Style::Teal:
        return Theme::primary;
    case SnackBarOptions::Style::Orange:
        return Theme::orange;
    case SnackBarOptions::Style::Dark:
        break;
    }
    return Theme::snackBarDark;
}

SnackBar::SnackBar(const SnackBarOptions& options, QWidget* covered)
    : QWidget(covered), m_options(options), m_opacity(new QGraphicsOpacityEffect(this)),
      m_fade(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_StyledBackground, false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    if (!options.icon.isEmpty())
        row->addWidget(iconLabel(options.icon, Qt::white, 22, this), 0, Qt::AlignVCenter);
    auto* label = new QLabel(options.text, this);
    label->setObjectName(QStringLiteral("snackText"));
    label->setWordWrap(true);
    label->setFont(Theme::pixelFont(options.fontPixelSize, QFont::Medium));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    row->addWidget(label, 1);
    if (!options.actionText.isEmpty()) {
        auto* action = new QPushButton(options.actionText, this);
        action->setObjectName(QStringLiteral("snackAction"));
        action->setFont(Theme::pixelFont(options.fontPixelSize, QFont::Bold));
        makeTextButton(action, Theme::tealHaze);
        // The action is optional, and the bar is dismissed after it whether or not one was given.
        connect(action, &QPushButton::clicked, this, [this] {
            if (m_options.action)
                m_options.action();
            dismiss();
        });
        row->addWidget(action, 0, Qt::AlignVCenter);
    }
    if (options.closeButton) {
        auto* close = new QToolButton(this);
        close->setObjectName(QStringLiteral("snackClose"));
        close->setIcon(icon(QStringLiteral("close"), Qt::white, 20));
        close->setAutoRaise(true);
        close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        connect(close, &QToolButton::clicked, this, &SnackBar::dismiss);
        row->addWidget(close, 0, Qt::AlignVCenter);
    }

    // Starts fully transparent, so show() in present() doesn't flash the bar before the fade
    // begins.
    m_opacity->setOpacity(0);
    setGraphicsEffect(m_opacity);
    connect(m_fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_opacity->setOpacity(value.toReal()); });
    // The fade-in finishes here too; m_hiding tells the two apart, so just the end of the fade-out
    // deletes the bar. deleteLater() waits until the animation, a child of the bar, has returned
    // from its signal.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        if (m_hiding)
            deleteLater();
    });
    m_timer.setSingleShot(true);
    // Seconds become whole milliseconds, 2.5 giving 2500, and a negative duration counts as 0. The
    // timer starts together with the fade-in, so that fade is part of the duration.
    m_timer.setInterval(int(std::lround(std::max(0.0, options.durationSeconds) * 1000)));
    connect(&m_timer, &QTimer::timeout, this, &SnackBar::dismiss);
}

void SnackBar::fade(qreal to)
{
    m_fade->stop();
    // Starting from the current opacity lets a dismissal during the fade-in turn round without a
    // jump.
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(to);
    m_fade->setDuration(fadeMs);
    m_fade->start();
}

void SnackBar::present()
{
    // Placed before it is shown, so the bar doesn't appear first at another position.
    reposition();
    show();
    raise();
    fade(1);
    m_timer.start();
}

void SnackBar::dismiss()
{
    // A click and the timer can both ask for dismissal; the second request must not restart the
    // fade.
    if (m_hiding)
        return;
    m_hiding = true;
    m_timer.stop();
    // Clicks on the fading bar go to what lies under it, and its buttons can't fire again.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    fade(0);
}

void SnackBar::reposition()
{
    auto* covered = parentWidget();
    if (!covered)
        return;
    const int side = m_options.floating ? floatingSideMargin : 0;
    const int bottom = m_options.floating ? floatingBottomMargin : 0;
    // The width comes first because the wrapped text decides the height from it.
    const int width = std::max(0, covered->width() - 2 * side);
    const int height =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    const int edge = m_bottomEdge < 0 ? covered->height() : std::min(m_bottomEdge, covered->height());
    const int top = edge - bottom - height;
    // A floating bar 48 high over a widget 600 high gets top 600 - 10 - 48 = 542. With a bottom
    // edge of 40 the result would be -18, so the bar goes to 10 instead.
    setGeometry(side, top >= floatingBottomMargin ? top : floatingBottomMargin, width, height);
}

void SnackBar::setBottomEdge(int bottomEdge)
{
    m_bottomEdge = bottomEdge;
    reposition();
}

void SnackBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A valid explicit background wins over the style's colour.
    painter.setBrush(m_options.background.isValid() ? m_options.background : snackBarColor(m_options.style));
    const qreal radius = m_options.floating ? m_options.cornerRadius : 0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

} // namespace velto::ui
