/*
 * Asks the user to type a fixed phrase as the last confirmation of an account deletion. The phrase
 * is shown above the input field, and the text typed there is judged by the deletion flow, not by
 * this dialog. Cancel closes the overlay with false, and the delete button closes it with true
 * once the flow has accepted the text. The dialog reports only that answer, so whoever opened the
 * overlay acts on it.
 */
#include "app/account/DeletionPhraseDialog.h"

#include "ui/FilledButton.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::app {

DeletionPhraseDialog::DeletionPhraseDialog(AccountDeletionFlow& flow, QWidget* parent)
    : ui::DialogContent(460, parent)
{
    setObjectName(QStringLiteral("DeletionPhraseDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(ui::centredLabel(QStringLiteral("تأكيد نهائي للحذف"), 18, QFont::Bold, this));
    layout->addWidget(ui::centredLabel(
        QStringLiteral("للتأكيد النهائي على حذف حسابك وكل بياناتك، الرجاء كتابة العبارة التالية "
                       "كما هي:\n\n") +
            kDeletionPhrase,
        14, QFont::Normal, this));
    m_phrase = new QLineEdit(this);
    m_phrase->setAlignment(Qt::AlignCenter);
    m_phrase->setPlaceholderText(QStringLiteral("اكتب هنا: اريد حذف حسابي"));
    layout->addWidget(m_phrase);
    auto* row = new QHBoxLayout;
    m_cancel = ui::dialogTextButton(QStringLiteral("إلغاء"), this);
    m_delete =
        new ui::FilledButton(QStringLiteral("حذف الحساب نهائياً"), ui::Theme::danger, QString(), this, 10);
    row->addWidget(m_cancel);
    row->addStretch();
    row->addWidget(m_delete);
    layout->addLayout(row);
    connect(m_cancel, &QPushButton::clicked, this, [this] { ui::closeOverlay(this, false); });
    // The flow is captured by reference, so it must outlive the dialog. When the phrase is refused
    // this handler does nothing more: the overlay stays open and the user can correct the text and
    // press again.
    connect(m_delete, &QPushButton::clicked, this, [this, &flow] {
        if (flow.checkPhrase(m_phrase->text()))
            ui::closeOverlay(this, true);
    });
}

} // namespace velto::app
