/*
 * Shows the final warning in a scrollable text and keeps the continue button disabled until a
 * countdown has run out. The first show starts the countdown, each of its changes redraws the
 * button, and hiding the dialog or leaving by a button stops it. The overlay closes with true for
 * continue and false for back.
 */
#include "app/account/DeletionWarningDialog.h"

#include "app/account/AccountDeletionFlow.h"
#include "ui/FilledButton.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velto::app {

DeletionWarningDialog::DeletionWarningDialog(QWidget* parent)
    : ui::DialogContent(520, parent), m_countdown(new DeletionWarningState(this))
{
    setObjectName(QStringLiteral("DeletionWarningDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(8);
    layout->addWidget(ui::centredLabel(
        QStringLiteral("تحذير نهائي قبل حذف الحساب ⚠️"), 18, QFont::Bold, this));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget() below makes the scroll area its owner.
    auto* text = ui::textLabel(AccountDeletionFlow::warningText(), 14, QFont::Normal);
    text->setContentsMargins(0, 8, 0, 0);
    text->setAlignment(Qt::AlignTop | Qt::AlignLeading);
    scroll->setWidget(text);
    const QScreen* screen = this->screen();
    // 40 percent of the usable screen height, cut to whole pixels: 1040 gives 416. If the widget
    // has no screen, 1000 is used instead, which gives 400.
    scroll->setFixedHeight(int((screen ? screen->availableGeometry().height() : 1000) * 0.4));
    layout->addWidget(scroll);
    auto* row = new QHBoxLayout;
    m_back = ui::dialogTextButton(QStringLiteral("رجوع"), this);
    m_continue = new ui::FilledButton(QString(), ui::Theme::danger, QString(), this, 10);
    m_continue->setObjectName(QStringLiteral("continueDeletion"));
    row->addWidget(m_back);
    row->addStretch();
    row->addWidget(m_continue);
    layout->addLayout(row);
    connect(m_back, &QPushButton::clicked, this, [this] {
        m_countdown->stop();
        ui::closeOverlay(this, false);
    });
    connect(m_continue, &QPushButton::clicked, this, [this] {
        // The countdown decides here, not the button's enabled state, so the overlay cannot close
        // with true before the wait is over.
        if (!m_countdown->ready())
            return;
        m_countdown->stop();
        ui::closeOverlay(this, true);
    });
    connect(m_countdown, &DeletionWarningState::changed, this, &DeletionWarningDialog::render);
    // The button was created with an empty label, so it is drawn once here, before the first
    // changed() arrives.
    render();
}

void DeletionWarningDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_started) {
        m_started = true;
        m_countdown->start();
    }
}

void DeletionWarningDialog::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_countdown->stop();
}

// Takes both the label and the enabled state from the countdown, so they cannot disagree. While it
// counts the button shows the seconds left and is disabled; once ready it shows the final label
// and can be pressed.
void DeletionWarningDialog::render()
{
    m_continue->setText(m_countdown->buttonText());
    m_continue->setEnabled(m_countdown->ready());
}

} // namespace velto::app
