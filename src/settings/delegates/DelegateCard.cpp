/*
 * Shows one delegate as a movable face lying over a painted action background. Mouse events on the
 * face become a signed offset, positive towards the reading end, and that one value drives the
 * face's position, the background's colour and side, and the action chosen on release. Layout
 * direction is applied only when converting between offset and pixels. The card changes no data
 * itself: the switch and the swipes emit signals, and the shown state comes from the row given at
 * construction.
 */
#include "settings/delegates/DelegateCard.h"

#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/ToggleSwitch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace velto::settings {

namespace {

constexpr int radius = 12;

} // namespace

QString DelegateCard::shownName(const QString& username)
{
    // An "@" anywhere counts, so "ali" becomes "@ali" while "ali@shop" stays as it is.
    return username.contains(QLatin1Char('@')) ? username : QStringLiteral("@") + username;
}

DelegateCard::DelegateCard(const RowMap& row, QColor accent, QWidget* parent)
    : QWidget(parent), m_id(row.text(QStringLiteral("id"))), m_username(row.text(QStringLiteral("username"))),
      m_face(new QWidget(this)), m_back(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("DelegateCard"));
    setFixedHeight(64);
    m_face->setObjectName(QStringLiteral("face"));
    ui::setSurface(m_face, ui::Theme::background, radius, ui::Theme::divider);
    auto* line = new QHBoxLayout(m_face);
    line->setContentsMargins(16, 8, 12, 8);
    line->setSpacing(10);
    line->addWidget(ui::iconLabel(QStringLiteral("person"), accent, 24, m_face));
    QLabel* name = ui::textLabel(shownName(m_username), 16, QFont::Bold, m_face);
    name->setObjectName(QStringLiteral("name"));
    // A Latin sign-in name reads left to right, at the reading start of the card.
    name->setTextFormat(Qt::PlainText);
    name->setText(QChar(0x2066) + shownName(m_username) + QChar(0x2069));
    ui::alignToLineStart(name);
    ui::setTextColour(name, ui::Theme::textColor);
    line->addWidget(name, 1);
    const bool active = row.value(QStringLiteral("isactive")).toBool();
    m_status =
        ui::textLabel(active ? QStringLiteral("فعال") : QStringLiteral("غير فعال"), 14, QFont::Bold, m_face);
    m_status->setObjectName(QStringLiteral("status"));
    ui::setTextColour(m_status, active ? ui::Theme::green : ui::Theme::red);
    line->addWidget(m_status);
    m_switch = new ui::ToggleSwitch(m_face, 0.9, accent);
    m_switch->setObjectName(QStringLiteral("active"));
    m_switch->setChecked(active);
    line->addWidget(m_switch);
    // The face covers the whole card, so the drag is caught on it rather than in the card's own
    // mouse handlers.
    m_face->installEventFilter(this);
    m_face->setCursor(Qt::OpenHandCursor);

    m_back->setDuration(180);
    m_back->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_back, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setOffset(v.toInt()); });
    // `clicked` comes from the user's click and not from `setChecked`, so putting the old value
    // back does not emit again. Switching on gives `on` true: the switch returns to off and
    // `activeToggled(true)` is sent.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) {
        // The switch shows the stored value until the store has taken the new one.
        m_switch->setChecked(!on);
        Q_EMIT activeToggled(on);
    });
}

void DelegateCard::setOffset(int offset)
{
    m_offset = offset;
    // In a right-to-left layout the reading end is on the left, so an offset of 40 puts the face
    // at x = -40.
    const int dx = layoutDirection() == Qt::RightToLeft ? -offset : offset;
    m_face->move(dx, 0);
    update();
}

void DelegateCard::slideBack()
{
    // The slide starts from wherever the face is now, so an interrupted slide continues without a
    // jump.
    m_back->stop();
    m_back->setStartValue(m_offset);
    m_back->setEndValue(0);
    m_back->start();
}

void DelegateCard::swipe(int distance)
{
    setOffset(distance);
    // The product is cut to whole pixels: at a width of 410 it is 143.5, so the threshold is 143.
    // A distance of 143 asks for the delete, -143 for the edit, and 142 only slides back.
    const int threshold = int(width() * actionShare);
    // Started before the signals, so a handler that opens a dialog finds the face already due to
    // return.
    slideBack();
    if (distance >= threshold)
        Q_EMIT deleteRequested();
    else if (distance <= -threshold)
        Q_EMIT editRequested();
}

bool DelegateCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_face)
        return QWidget::eventFilter(watched, event);
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            m_back->stop();
            // Stores where the press would have been with the face at rest, so a face caught while
            // sliding back does not jump. Left to right, a press at 200 with offset 30 stores 170,
            // and moving to 210 gives 40.
            m_pressX = int(mapFromGlobal(press->globalPosition()).x()) - (rightToLeft ? -m_offset : m_offset);
        }
        return false;
    }
    case QEvent::MouseMove: {
        if (!m_pressX)
            return false;
        // Measured in the card's coordinates, because the face itself moves under the pointer
        // during the drag.
        const int x = int(mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition()).x());
        const int dx = x - *m_pressX;
        setOffset(rightToLeft ? -dx : dx);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!m_pressX)
            return false;
        // The drag is ended before `swipe` emits anything, so later moves without a new press are
        // ignored.
        m_pressX.reset();
        swipe(m_offset);
        return true;
    default:
        return false;
    }
}

void DelegateCard::resizeEvent(QResizeEvent*)
{
    // No layout manages the face, so it is sized by hand and then put back at its current offset.
    m_face->resize(size());
    setOffset(m_offset);
}

void DelegateCard::paintEvent(QPaintEvent*)
{
    // At rest the face hides the whole background, so there is nothing to draw.
    if (m_offset == 0)
        return;
    const bool deleting = m_offset > 0;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(deleting ? ui::Theme::red : ui::Theme::blue);
    painter.drawRoundedRect(rect(), radius, radius);
    // The uncovered side holds the action's icon and word.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // The action sits on the side the face has left. Deleting in a right-to-left card moves the
    // face left and uncovers the right, and so does editing in a left-to-right card; the other two
    // cases uncover the left.
    const bool atRight = rightToLeft == deleting;
    const QRect side = atRight ? QRect(width() - 120, 0, 120, height()) : QRect(0, 0, 120, height());
    const QPixmap icon =
        ui::icon(deleting ? QStringLiteral("delete") : QStringLiteral("edit"), ui::Theme::white, 22)
            .pixmap(22, 22);
    painter.drawPixmap(side.center().x() - 11, side.center().y() - 22, icon);
    painter.setPen(ui::Theme::white);
    painter.setFont(ui::Theme::pixelFont(14, QFont::Bold));
    painter.drawText(side.adjusted(0, 24, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
                     deleting ? QStringLiteral("حذف") : QStringLiteral("تعديل"));
}

} // namespace velto::settings
