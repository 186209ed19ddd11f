/*
 * Asks the user to confirm the deletion of a customer and returns the answer as a bool. Each
 * button closes the overlay with its own value, and ask() waits for that value and converts it.
 * Nothing is deleted here; acting on the answer is left to the caller.
 */
#include "customers/CustomerDeleteConfirmDialog.h"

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

namespace velto::customers {

CustomerDeleteConfirmDialog::CustomerDeleteConfirmDialog(QWidget* parent)
    : ui::DialogContent(400, parent), m_cancel(ui::dialogTextButton(QStringLiteral("إلغاء"), this)),
      m_confirm(new ui::FilledButton(QStringLiteral("نعم، احذف"), ui::Theme::red, QString(), this, 10))
{
    // The object names set in this constructor identify the dialog and its two buttons from
    // outside, for example through findChild().
    setObjectName(QStringLiteral("CustomerDeleteConfirmDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    layout->addWidget(new ui::IconFigure(QStringLiteral("person_remove"), ui::Theme::red, 130,
                                         ui::IconFigure::Motion::Once, this),
                      0, Qt::AlignHCenter);
    QLabel* title = ui::centredLabel(QStringLiteral("هل أنت متأكد؟"), 20, QFont::Bold, this);
    ui::setTextColour(title, ui::Theme::primary);
    layout->addWidget(title);
    layout->addWidget(
        ui::centredLabel(QStringLiteral("سيتم حذف هذا الحساب نهائيًا إذا لم يكن مرتبطًا بأقساط.") +
                             QStringLiteral("\n\n") + QStringLiteral("هل ترغب في المتابعة؟"),
                         14, QFont::Normal, this));
    layout->addSpacing(6);

    m_confirm->setObjectName(QStringLiteral("confirmDelete"));
    m_confirm->setMinimumHeight(42);
    m_cancel->setObjectName(QStringLiteral("cancelDelete"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_cancel);
    row->addStretch();
    row->addWidget(m_confirm);
    row->addStretch();
    layout->addLayout(row);

    // The value given to closeOverlay() is what the wait in ask() receives, so these two lines
    // must keep matching the meaning of its result.
    connect(m_cancel, &QPushButton::clicked, this, [this] { ui::closeOverlay(this, false); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { ui::closeOverlay(this, true); });
}

QCoro::Task<bool> CustomerDeleteConfirmDialog::ask(const QWidget* anchor)
{
    ui::DialogOptions options;
    // A tap beside the dialog is ruled out as an answer, while Escape remains a way to leave
    // without deleting.
    options.barrierDismissible = false;
    options.escapeDismissible = true;
    options.cornerRadius = 20;
    options.durationMs = 600;
    auto* dialog = new CustomerDeleteConfirmDialog;
    const QVariant answer = co_await ui::showDialog(anchor, dialog, options);
    // An answer that carries no value converts to false, so closing the dialog without choosing
    // counts as a no.
    co_return answer.toBool();
}

} // namespace velto::customers
