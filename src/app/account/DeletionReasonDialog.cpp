/*
 * Asks why the account is to be deleted, with an answer that may be left out. Back closes the
 * overlay without passing a value, while Next passes the trimmed text even when it is empty. An
 * empty string therefore means "went on without a reason" and must not be read as a step back.
 */
#include "app/account/DeletionReasonDialog.h"

#include "ui/FilledButton.h"
#include "ui/IconFigure.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::app {

DeletionReasonDialog::DeletionReasonDialog(QWidget* parent) : ui::DialogContent(460, parent)
{
    setObjectName(QStringLiteral("DeletionReasonDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(ui::centredLabel(QStringLiteral("سبب حذف الحساب (اختياري)"), 18, QFont::Bold, this));
    layout->addWidget(new ui::IconFigure(QStringLiteral("rate_review"), ui::Theme::danger, 100,
                                         ui::IconFigure::Motion::Repeat, this),
                      0, Qt::AlignHCenter);
    layout->addWidget(ui::centredLabel(
        QStringLiteral("نقدّر رأيك 🌟\nاذكر باختصار سبب رغبتك في حذف الحساب (اختياري)، حتى نقدر "
                       "نحسن التطبيق بالمستقبل."),
        14, QFont::Normal, this));
    m_reason = new QPlainTextEdit(this);
    m_reason->setPlaceholderText(QStringLiteral("مثال: لم أعد بحاجة للتطبيق، التطبيق لا يناسب شغلي، ..."));
    // Three lines of the dialog's font plus 24 pixels: a line spacing of 20 gives 84. The height
    // is worked out once here and does not follow a later font change.
    m_reason->setFixedHeight(3 * fontMetrics().lineSpacing() + 24);
    ui::makeTextBox(m_reason, 12);
    layout->addWidget(m_reason);
    auto* row = new QHBoxLayout;
    m_back = ui::dialogTextButton(QStringLiteral("رجوع"), this);
    m_next = new ui::FilledButton(QStringLiteral("التالي"), ui::Theme::danger, QString(), this, 10);
    row->addWidget(m_back);
    row->addStretch();
    row->addWidget(m_next);
    layout->addLayout(row);
    connect(m_back, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
    // Trimming turns a reason made only of spaces or line breaks into an empty string, the same
    // result as an untouched field.
    connect(m_next, &QPushButton::clicked, this,
            [this] { ui::closeOverlay(this, m_reason->toPlainText().trimmed()); });
}

} // namespace velto::app
