/*
 * Deletes one payment after the account password was entered, either into the trash or with its
 * amount given back. startPaymentDeletion drives the sequence: password, a PaymentDeletion owned
 * by the screen, reading the remaining amount, then this dialog. The dialog holds no progress of
 * its own; clicks start work on the deletion object, whose changed signal brings render and whose
 * closeRequested signal closes the window. That object can outlive the dialog, so its removal is
 * settled after the dialog has closed.
 */
#include "accounts/PaymentDeleteDialog.h"

#include "accounts/PaymentDeletion.h"
#include "accounts/PaymentsLogState.h"
#include "common/views/IconBusyRing.h"
#include "common/views/NoticeSnackBar.h"
#include "common/views/PasswordConfirmDialog.h"
#include "ui/FilledButton.h"
#include "ui/IconFigure.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WriteHold.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace velto::accounts {

PaymentDeleteDialog::PaymentDeleteDialog(PaymentDeletion* deletion, QWidget* parent)
    : QWidget(parent), m_deletion(deletion)
{
    setObjectName(QStringLiteral("PaymentDeleteDialog"));
    setFixedWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    auto* figure = new ui::IconFigure(QStringLiteral("delete_sweep"), ui::Theme::cancelRed, 120,
                                      ui::IconFigure::Motion::Once, this);
    layout->addWidget(figure, 0, Qt::AlignHCenter);
    QLabel* title = ui::centredLabel(QStringLiteral("هل انت متأكد من عملية الحذف"), 20, QFont::Bold, this);
    ui::setTextColour(title, ui::Theme::primary);
    layout->addWidget(title);
    QLabel* body =
        ui::centredLabel(QStringLiteral("يمكنك الضغط على حذف لتنقل الدفعة الى سلة المهملات.. أو اختيار "
                                        "الحذف والاسترجاع لحذف الدفعة وإرجاع المبلغ للعميل."),
                         14, QFont::Normal, this);
    body->setWordWrap(true);
    layout->addWidget(body);
    auto* trash = new ui::FilledButton(QStringLiteral("حذف الدفعة!"), ui::Theme::primary,
                                       QStringLiteral("delete"), this);
    trash->setObjectName(QStringLiteral("trashButton"));
    auto* refund =
        new ui::FilledButton(QStringLiteral("حذف و أسترجاع المبلغ!"), ui::Theme::primary, {}, this);
    refund->setObjectName(QStringLiteral("refundButton"));
    m_trash = trash;
    m_refund = refund;
    m_trashRing = new IconBusyRing(trash);
    m_refundRing = new IconBusyRing(refund);
    m_close = new ui::FilledButton(QStringLiteral("اغلاق النافذة"), ui::Theme::cancelRed, {}, this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    for (QPushButton* b : {m_trash, m_refund, m_close}) {
        b->setMinimumHeight(44);
        layout->addWidget(b);
    }
    // The click leaves the buttons alone; their new state arrives through the changed signal. With
    // no deletion object left it does nothing.
    connect(m_trash, &QPushButton::clicked, this, [this] {
        if (m_deletion)
            ui::holdOpenWhile(this, m_deletion->movePaymentToTrash());
    });
    connect(m_refund, &QPushButton::clicked, this, [this] {
        if (m_deletion)
            ui::holdOpenWhile(this, m_deletion->deletePaymentWithRefund());
    });
    connect(m_close, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
    connect(deletion, &PaymentDeletion::changed, this, &PaymentDeleteDialog::render);
    // The deletion object can close the dialog from its side, through the same call the close
    // button uses.
    connect(deletion, &PaymentDeletion::closeRequested, this, [this] { ui::closeOverlay(this); });
    // The changed signal only reports later steps, so the first state is drawn here.
    render();
}

// Copies the state of the deletion object to the two action buttons. Text and ring follow the
// running way, while canMoveToTrash and canRefund decide what may be pressed, so the rules for
// locking stay in that object. When it is gone the buttons keep their last look.
void PaymentDeleteDialog::render()
{
    if (!m_deletion)
        return;
    m_trash->setText(m_deletion->deleting() ? QStringLiteral("جاري الحذف...")
                                            : QStringLiteral("حذف الدفعة!"));
    m_trash->setEnabled(m_deletion->canMoveToTrash());
    m_trashRing->setBusy(m_deletion->deleting());
    m_refundRing->setBusy(m_deletion->restoring());
    m_refund->setText(m_deletion->restoring() ? QStringLiteral("جاري الاسترجاع...")
                                              : QStringLiteral("حذف و أسترجاع المبلغ!"));
    m_refund->setEnabled(m_deletion->canRefund());
}

// Stops without creating anything if the password is not confirmed or the screen closes during the
// prompt.
QCoro::Task<> PaymentDeleteDialog::startPaymentDeletion(QWidget* screen, AppContext& context,
                                                        PaymentsLogState* state, RowMap payment)
{
    const ui::PageGuard guard(screen);
    bool confirmed = false;
    PasswordConfirmDialog::Options options;
    options.prompt = QStringLiteral("أدخل كلمة مرور حسابك لتأكيد الحذف");
    // Capturing the local by reference works because this coroutine, and confirmed with it, stays
    // alive while it waits for the password dialog.
    const std::function<void()> action = [&confirmed] { confirmed = true; };
    co_await PasswordConfirmDialog::open(screen, context, action, options);
    if (guard.gone() || !confirmed)
        co_return;
    // The deletion belongs to the screen, so a way that ends after the dialog closed still tells.
    auto* deletion = new PaymentDeletion(context, state, std::move(payment), screen);
    // The screen receives the notices, not the dialog, so the connection lasts as long as the
    // screen does.
    QObject::connect(deletion, &PaymentDeletion::notice, screen,
                     [screen](const Notice& notice) { showNotice(screen, notice); });
    // Awaited before the dialog is built, so its first render already sees what this reading left
    // in the deletion object.
    co_await deletion->readRemaining();
    if (guard.gone())
        co_return;
    auto* dialog = new PaymentDeleteDialog(deletion);
    ui::DialogOptions look;
    look.barrierDismissible = false;
    look.escapeDismissible = true;
    look.durationMs = 700;
    co_await ui::showDialog(screen, dialog, look);
    // If the screen is gone, the deletion object went with it as its child and must not be
    // touched.
    if (guard.gone())
        co_return;
    // An idle object can go now. If the dialog closed during a running deletion, the object stays
    // until a changed signal finds it no longer busy; signals sent while it is still busy are
    // passed over.
    if (!deletion->busy())
        deletion->deleteLater();
    else
        QObject::connect(deletion, &PaymentDeletion::changed, deletion, [deletion] {
            // Deferred deletion is needed here because the object is still in the middle of
            // emitting its own signal.
            if (!deletion->busy())
                deletion->deleteLater();
        });
}

} // namespace velto::accounts
