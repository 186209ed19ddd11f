/*
 * Builds a yes/no question whose two buttons close the overlay with a bool, which the coroutine in
 * ask() receives as its result. A caller creates the dialog, hands it to ask() with an anchor
 * widget and awaits the answer.
 */
#include "common/views/SendConfirmDialog.h"

#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::views {

SendConfirmDialog::SendConfirmDialog(const QString& question, QWidget* parent)
    : ui::DialogContent(400, parent), m_question(ui::textLabel(question, 15, QFont::Normal, this)),
      m_cancel(ui::dialogTextButton(QStringLiteral("إلغاء"), this)),
      m_yes(ui::dialogTextButton(QStringLiteral("نعم"), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 12);
    layout->setSpacing(14);
    layout->addWidget(ui::textLabel(QStringLiteral("تأكيد الإرسال"), 20, QFont::Bold, this));
    m_question->setWordWrap(true);
    ui::setTextColour(m_question, ui::Theme::captionText);
    layout->addWidget(m_question);

    for (QPushButton* button : {m_cancel, m_yes})
        button->setFont(ui::Theme::pixelFont(15, QFont::Bold));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_yes);
    layout->addLayout(buttons);
    // The value given here is what showDialog() yields to the waiting ask().
    connect(m_cancel, &QPushButton::clicked, this, [this] { ui::closeOverlay(this, false); });
    connect(m_yes, &QPushButton::clicked, this, [this] { ui::closeOverlay(this, true); });
}

QString SendConfirmDialog::question() const
{
    return m_question->text();
}

QCoro::Task<bool> SendConfirmDialog::ask(const QWidget* anchor, SendConfirmDialog* dialog)
{
    // The coroutine is suspended here until the overlay ends, so the caller must allow for other
    // events running in between. An invalid QVariant converts to false, so an overlay that ends
    // without a value counts as a no.
    const QVariant answer = co_await ui::showDialog(anchor, dialog);
    co_return answer.toBool();
}

} // namespace velto::views
