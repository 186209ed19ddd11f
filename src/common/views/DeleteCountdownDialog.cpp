/*
 * Asks for a final yes or no and holds the yes back until a countdown is spent. ask() builds the
 * dialog, shows it and waits for the value passed to closeOverlay(). Showing starts the timer,
 * each timeout runs tick(), and tick() changes the count or the ready flag before redrawConfirm()
 * brings the button in line with them. The ready flag is set once and not taken back.
 */
#include "common/views/DeleteCountdownDialog.h"

#include "ui/FilledButton.h"
#include "ui/IconFigure.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto {

DeleteCountdownDialog::DeleteCountdownDialog(const QString& message, int tickMs, QWidget* parent,
                                             const QString& title)
    : ui::DialogContent(420, parent), m_cancel(ui::dialogTextButton(QStringLiteral("إلغاء"), this)),
      m_confirm(new ui::PushButton(QString(), this))
{
    setObjectName(QStringLiteral("DeleteCountdownDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(0);

    // The deleting figure: a bin on a red disc that breathes while the dialog is open.
    layout->addWidget(new ui::IconFigure(QStringLiteral("delete_forever"), ui::Theme::red, 130,
                                         ui::IconFigure::Motion::Repeat, this),
                      0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(ui::centredLabel(title, 18, QFont::Bold, this));
    layout->addSpacing(12);
    QLabel* body = ui::centredLabel(message, 14, QFont::Normal, this);
    body->setObjectName(QStringLiteral("countdownMessage"));
    body->setWordWrap(true);
    layout->addWidget(body);
    layout->addSpacing(24);

    m_cancel->setObjectName(QStringLiteral("cancelCountdown"));
    m_confirm->setObjectName(QStringLiteral("confirmCountdown"));
    m_confirm->setFont(ui::Theme::pixelFont(15, QFont::Bold));
    m_confirm->setMinimumHeight(44);
    m_confirm->setMinimumWidth(150);
    ui::makeFilled(m_confirm, ui::Theme::red, 10, ui::Theme::grey);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // Equal stretch shares the row's width between the two buttons, subject to their minimum
    // widths.
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_confirm, 1);
    layout->addLayout(buttons);
    // Puts the button in its waiting state before the dialog is first seen: disabled, with the
    // full count.
    redrawConfirm();

    m_timer.setInterval(tickMs);
    connect(&m_timer, &QTimer::timeout, this, &DeleteCountdownDialog::tick);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Stopped first, so the count does not go on while the dialog closes.
        m_timer.stop();
        ui::closeOverlay(this, false);
    });
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // The ready flag is checked here as well as through the button's enabled state, so the yes
        // does not rest on the button alone.
        if (m_ready)
            ui::closeOverlay(this, true);
    });
}

void DeleteCountdownDialog::tick()
{
    // tick() is public, so a call after the end must change nothing.
    if (m_ready)
        return;
    // Zero is shown for a full step of its own: five ticks bring 5 down to 0 and the sixth makes
    // the button ready, about six seconds after showing at 1000 ms a tick.
    if (m_count != 0) {
        --m_count;
    } else {
        m_timer.stop();
        m_ready = true;
    }
    redrawConfirm();
}

void DeleteCountdownDialog::redrawConfirm()
{
    // State, cursor and text all follow from m_ready and m_count, so this must run after each
    // change of either.
    m_confirm->setEnabled(m_ready);
    m_confirm->setCursor(m_ready ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_confirm->setText(m_ready ? QStringLiteral("نعم، احذف")
                               : QStringLiteral("انتظر (") + QString::number(m_count) + QLatin1Char(')'));
}

// One timer for each opening: it starts the first time the dialog is shown and ends with the
// dialog (or when the count is spent).
void DeleteCountdownDialog::showEvent(QShowEvent* event)
{
    ui::DialogContent::showEvent(event);
    // A dialog can get more than one show event, for example after being hidden; the flag keeps a
    // later one from starting the timer again.
    if (!m_started) {
        m_started = true;
        m_timer.start();
    }
}

QCoro::Task<bool> DeleteCountdownDialog::ask(const QWidget* anchor, const QString& message, QString title)
{
    ui::DialogOptions options;
    options.barrierDismissible = false;
    options.escapeDismissible = true;
    // It grows from nothing, as the password dialog before it does.
    options.transition = ui::DialogTransition::ZoomIn;
    options.durationMs = 600;
    options.cornerRadius = 20;
    // The message is a reference but is read here, before the first wait; the title is taken by
    // value.
    auto* dialog = new DeleteCountdownDialog(message, TickMs, nullptr, title);
    const QVariant answer = co_await ui::showDialog(anchor, dialog, options);
    // An empty answer converts to false, so a close that carries no value counts as a no.
    co_return answer.toBool();
}

} // namespace velto
