/*
 * Opens and draws the sheet that links a customer to the portal or removes the link.
 * openPortalLinkSheet() creates the state and loads it, showing any load message itself; if the
 * load succeeds, the state passes to the sheet, which owns it from then on. The sheet picks its
 * contents once, from what was loaded, and offers either linking or unlinking. Both actions run
 * through closeWhenDone(), which closes the sheet on success and otherwise leaves it open for
 * another try.
 */
#include "customers/CustomerPortalLinkSheet.h"

#include "common/Notice.h"
#include "customers/CustomerPortalLinkDialog.h"
#include "customers/CustomerPortalLinkState.h"
#include "ui/FilledButton.h"
#include "ui/FittedScrollArea.h"
#include "ui/Icons.h"
#include "ui/LabelledField.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WriteHold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <memory>

namespace velto::customers {

namespace {

constexpr int kCornerRadius = 25;
// Half of this size is used as the corner radius, 5 of 10, which makes the square a circle.
constexpr int kDot = 10;

QWidget* dot(const QColor& colour, QWidget* parent)
{
    auto* d = new QWidget(parent);
    d->setFixedSize(kDot, kDot);
    ui::setSurface(d, colour, kDot / 2);
    return d;
}

// A coloured dot before a line of text.
QHBoxLayout* dotLine(const QColor& colour, const QString& text, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(dot(colour, parent), 0, Qt::AlignVCenter);
    row->addWidget(ui::textLabel(text, 14, QFont::Normal, parent), 1);
    return row;
}

// The sheet draws its own handle, as open() turns off the one from the sheet options.
QWidget* dragHandle(QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setFixedSize(40, 5);
    ui::setSurface(bar, ui::Theme::outline, 2);
    return bar;
}

ui::FilledButton* wideButton(const QString& text, const QColor& colour, const QString& icon, QWidget* parent)
{
    auto* button = new ui::FilledButton(text, colour, icon, parent, 12);
    button->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    button->setMinimumHeight(50);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace

void showPortalLinkNotice(const QWidget* anchor, const Notice& notice)
{
    ui::SnackBarOptions options;
    options.text = notice.text();
    options.durationSeconds = 4;
    options.floating = false; // the customers screens' bars are docked
    // Plain notices share the red style with failures. There is no default branch, so a new kind
    // needs a case here or it keeps the style the options start with.
    switch (notice.kind()) {
    case Notice::Kind::Success:
        options.style = ui::SnackBarOptions::Style::Teal;
        break;
    case Notice::Kind::Warning:
        options.style = ui::SnackBarOptions::Style::Orange;
        break;
    case Notice::Kind::Failure:
    case Notice::Kind::Plain:
        options.style = ui::SnackBarOptions::Style::Red;
        break;
    }
    ui::showSnackBar(anchor, options);
}

CustomerPortalLinkSheet::CustomerPortalLinkSheet(CustomerPortalLinkState* state, QWidget* messages,
                                                 QWidget* parent)
    : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("CustomerPortalLinkSheet"));
    // Makes the sheet the owner: the state is destroyed with it, and open() need not free
    // anything.
    state->setParent(this);
    // The sheet has a transparent background: it draws its own panel.
    ui::setTopRoundedSurface(this, ui::Theme::background, kCornerRadius);
    auto* outer = new QVBoxLayout(this);
    // The 10 pixel margin, the 5 pixel handle and the 25 - 12 = 13 pixel gap put the scroll area
    // 28 pixels down, past the 25 pixel corners.
    outer->setContentsMargins(0, 10, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(dragHandle(this), 0, Qt::AlignHCenter);
    // The square scroll area starts below the rounded corners, so it does not cover them.
    outer->addSpacing(kCornerRadius - 12);

    auto* scroll = new ui::FittedScrollArea(this);
    auto* content = new QWidget;
    ui::setSurface(content, ui::Theme::background);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 4, 20, 24);
    layout->setSpacing(16);
    auto* title = ui::centredLabel(QStringLiteral("ربط الحساب للزبون"), 22, QFont::Bold, content);
    ui::setTextColour(title, ui::Theme::primary);
    layout->addWidget(title);

    auto* phone = new ui::LabelledField(QStringLiteral("رقم الهاتف"), QStringLiteral("phone"), content);
    phone->setObjectName(QStringLiteral("portalLinkPhone"));
    phone->edit()->setText(state->phone());
    phone->edit()->setReadOnly(true);
    layout->addWidget(phone);

    // Decided once while building. The sheet does not rebuild itself after linking or unlinking;
    // it closes, and the next opening loads the state afresh.
    if (state->hasLink()) {
        layout->addWidget(linkedPanel());
    } else {
        auto* button =
            wideButton(QStringLiteral("ربط الحساب"), ui::Theme::primary, QStringLiteral("link"), content);
        button->setObjectName(QStringLiteral("portalLinkButton"));
        connect(button, &QPushButton::clicked, this,
                [this] { closeWhenDone(m_state->linkCustomerPortalAccount()); });
        // Both branches leave their button in m_action, here or inside linkedPanel(), so
        // actionButton() has something to return in either case.
        m_action = button;
        layout->addWidget(button);
    }
    auto* close = wideButton(QStringLiteral("إغلاق"), ui::Theme::red, QString(), content);
    close->setObjectName(QStringLiteral("portalLinkClose"));
    connect(close, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
    m_close = close;
    layout->addWidget(close);
    layout->addStretch();
    scroll->setContent(content);
    outer->addWidget(scroll, 1);

    // Messages go over the widget behind the sheet, because a success message is sent just before
    // the sheet closes and would otherwise lose its anchor. The guarded pointer covers that widget
    // going away first.
    QPointer<QWidget> target(messages);
    connect(state, &CustomerPortalLinkState::notice, this, [target](const Notice& n) {
        if (target)
            showPortalLinkNotice(target, n);
    });
    QPointer<QWidget> self(this);
    // The state asks for a code through this callback and so needs to know nothing about dialogs.
    // The guarded pointer is copied into ask(), which gives no code if the sheet is already gone.
    state->setCodeRequest([self]() { return CustomerPortalLinkDialog::ask(self); });
}

QWidget* CustomerPortalLinkSheet::linkedPanel()
{
    // Created without a parent; the constructor's layout adopts the panel when it is added there.
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("portalLinkedPanel"));
    ui::setSurface(panel, ui::Theme::tint(ui::Theme::primary, 18), 14,
                   ui::Theme::tint(ui::Theme::primary, 70));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);

    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(ui::iconLabel(QStringLiteral("check_circle"), ui::Theme::primary, 22, panel));
    auto* linked = ui::textLabel(QStringLiteral("الحساب مرتبط مسبقًا"), 16, QFont::Bold, panel);
    ui::setTextColour(linked, ui::Theme::primary);
    head->addWidget(linked, 1);
    layout->addLayout(head);
    // The number is isolated so that the Arabic text around it cannot reorder its parts, such as a
    // leading plus sign.
    layout->addWidget(ui::textLabel(QStringLiteral("رقم الهاتف: ") + ui::leftToRightIsolate(m_state->phone()),
                                    14, QFont::Normal, panel));
    // With a session the panel gets two lines, its time and a green dot; without one it gets a
    // single line with a red dot.
    if (m_state->hasSession()) {
        layout->addWidget(
            ui::textLabel(QStringLiteral("آخر جلسة: ") + ui::leftToRightIsolate(m_state->lastSessionAt()), 14,
                          QFont::Normal, panel));
        layout->addLayout(dotLine(ui::Theme::green, QStringLiteral("الجهاز لديه جلسة نشطة"), panel));
    } else {
        layout->addLayout(dotLine(ui::Theme::red, QStringLiteral("لا توجد جلسة نشطة"), panel));
    }
    auto* unlink =
        wideButton(QStringLiteral("إلغاء الربط"), ui::Theme::red, QStringLiteral("link_off"), panel);
    unlink->setObjectName(QStringLiteral("portalUnlinkButton"));
    connect(unlink, &QPushButton::clicked, this, [this] { closeWhenDone(m_state->unlinkCustomerPortal()); });
    m_action = unlink;
    layout->addWidget(unlink);
    return panel;
}

QCoro::Task<> CustomerPortalLinkSheet::closeWhenDone(QCoro::Task<CustomerPortalLinkState::Outcome> action)
{
    // The action has already started, since a QCoro task runs up to its first suspension when it
    // is called. The guard and the hold live in this coroutine until it ends, so they cover the
    // rest of the action.
    const ui::PageGuard guard(this);
    const ui::WriteHold hold(this);
    const auto outcome = co_await std::move(action);
    // The sheet may have been destroyed during the wait, so this test has to come before anything
    // that uses it.
    if (guard.gone())
        co_return;
    // Cancelled, Failed and Busy leave the sheet open, and the merchant can press the button
    // again.
    if (outcome == CustomerPortalLinkState::Outcome::Done)
        ui::closeOverlay(this);
}

QCoro::Task<> CustomerPortalLinkSheet::open(QWidget* anchor, CustomerPortalLinkState* state)
{
    auto* sheet = new CustomerPortalLinkSheet(state, anchor);
    ui::SheetOptions options;
    options.initial = 0.65;
    options.min = 0.45;
    options.max = 0.95;
    options.draggable = true;
    // The sheet paints its own rounded panel and handle, so both are turned off here to avoid
    // drawing them twice.
    options.panel = false;
    options.handle = false;
    options.cornerRadius = kCornerRadius;
    co_await ui::showBottomSheet(anchor, sheet, options);
}

QCoro::Task<> openPortalLinkSheet(QWidget* anchor, AppContext& context, QString customerId)
{
    // The anchor can disappear while the state loads; the guarded pointer lets the code after the
    // wait notice that.
    QPointer<QWidget> target(anchor);
    if (!target)
        co_return;
    // Until release() below, this pointer owns the state, so each early return frees it.
    auto state = std::make_unique<CustomerPortalLinkState>(context);
    const auto reports = [target](const Notice& n) {
        if (target)
            showPortalLinkNotice(target, n);
    };
    // Needed for the time before the sheet exists: load() reports a failed read or a missing phone
    // through this signal.
    const QMetaObject::Connection reporting =
        QObject::connect(state.get(), &CustomerPortalLinkState::notice, state.get(), reports);
    const auto opening = co_await state->load(customerId);
    // No message is added here, as load() has already sent one for a read or record it refused.
    // The anchor is tested again because the load suspended.
    if (opening != CustomerPortalLinkState::Opening::Ready || !target)
        co_return;
    // The sheet reports its own messages from here on.
    QObject::disconnect(reporting);
    co_await CustomerPortalLinkSheet::open(target, state.release());
}

} // namespace velto::customers
