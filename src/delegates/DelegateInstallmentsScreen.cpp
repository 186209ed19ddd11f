/*
 * Shows the delegate's contracts as a recycled list of cards and follows a state object that does
 * the loading and filtering. The state's `changed` signal runs render(), which copies the rows and
 * the visible positions, so list row i stands for m_rows.at(m_shown.at(i)). makeCard() wires a
 * card once and bindCard() refills it for whichever row it serves. Which contracts are open is
 * remembered by contract id, so it outlasts reloads and cards changing rows. Logout and the
 * switched-off notice are coroutines: they wait for an overlay's answer and check that the page
 * still exists before they act on it.
 */
#include "delegates/DelegateInstallmentsScreen.h"

#include "common/AppContext.h"
#include "common/views/SlideActionsFrame.h"
#include "core/Clock.h"
#include "delegates/DelegateDisabledDialog.h"
#include "delegates/DelegateFilterBar.h"
#include "delegates/DelegateInstallmentCard.h"
#include "delegates/DelegateInstallmentsState.h"
#include "delegates/DelegateLogoutDialog.h"
#include "installments/InstallmentsEmptyState.h"
#include "installments/InstallmentsLoadingState.h"
#include "installments/account/InstallmentDetailsReadOnlyScreen.h"
#include "installments/receive/ReceiveInstallmentSheet.h"
#include "ui/Animations.h"
#include "ui/FilledButton.h"
#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/VirtualColumn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velto::delegates {

namespace {

constexpr int kEntranceMs = 800;
// The card's actions, revealed by sliding it, cover this share of its width.
constexpr qreal kActionsShare = 0.6;

} // namespace

// Members are initialised in the order the header declares them, which puts m_state and
// m_filterArea ahead of the filter bar built from both.
DelegateInstallmentsScreen::DelegateInstallmentsScreen(AppContext& context, QWidget* parent)
    : ui::Page(parent), m_context(context), m_state(new DelegateInstallmentsState(context, this)),
      m_filterArea(new QWidget(this)), m_filterBar(new DelegateFilterBar(m_state, m_filterArea)),
      m_body(new QStackedWidget(this)), m_loadingView(new installments::InstallmentsLoadingState(this)),
      m_emptyView(new installments::InstallmentsEmptyState(this)), m_list(new ui::VirtualColumn(this))
{
    setObjectName(QStringLiteral("DelegateInstallmentsScreen"));
    setTitle(QStringLiteral("نافذة الأقساط"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("delegateTitleBar"));
    bar->setFixedHeight(61);
    ui::setSurface(bar, ui::Theme::primary);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 12, 0);
    auto* title = ui::textLabel(QStringLiteral("نافذة الأقساط"), 20, QFont::Bold, bar);
    ui::setTextColour(title, Qt::white);
    row->addWidget(title, 1);
    m_logout = new ui::FilledButton(QStringLiteral("تسجيل الخروج"), ui::Theme::cancelRed,
                                    QStringLiteral("logout"), bar);
    m_logout->setObjectName(QStringLiteral("delegateLogoutButton"));
    m_logout->setFont(ui::Theme::pixelFont(14, QFont::Bold));
    // Its label whole, beside the title.
    m_logout->setMinimumWidth(QFontMetrics(m_logout->font()).horizontalAdvance(m_logout->text()) + 80);
    row->addWidget(m_logout);
    layout->addWidget(bar);

    auto* content = new QVBoxLayout;
    content->setContentsMargins(16, 12, 16, 12);
    content->setSpacing(12);
    auto* filterColumn = new QVBoxLayout(m_filterArea);
    // Room for the bar's shadow inside the area.
    filterColumn->setContentsMargins(4, 2, 4, 6);
    filterColumn->addWidget(m_filterBar);
    content->addWidget(m_filterArea);

    m_list->setObjectName(QStringLiteral("delegateContracts"));
    m_list->setSpacing(10);
    // Both callbacks are set before render() gives the list any rows, since the list makes and
    // fills its cards through them.
    m_list->setFactory([this](QWidget* parent) { return makeCard(parent); });
    m_list->setBinder([this](QWidget* w, int row) { bindCard(w, row); });
    m_body->addWidget(m_loadingView);
    m_body->addWidget(m_emptyView);
    m_body->addWidget(m_list);
    content->addWidget(m_body, 1);
    layout->addLayout(content, 1);

    // The returned task is dropped here and below; a QCoro task runs on without its handle.
    connect(m_logout, &QPushButton::clicked, this, [this] { askLogout(); });
    connect(m_state, &DelegateInstallmentsState::changed, this, &DelegateInstallmentsScreen::render);
    connect(m_state, &DelegateInstallmentsState::disabled, this, [this] { showDisabledNotice(); });

    // The state begins as loading, so this first pass shows the loading view and leaves the list
    // alone.
    render();
    // The opposite signs bring the two areas in from opposite sides. qMax keeps either distance
    // from being 0; a page height of 480 moves the body by 240.
    ui::slideFadeIn(m_filterArea, -qMax(1, m_filterArea->sizeHint().height()), kEntranceMs);
    ui::slideFadeIn(m_body, qMax(1, height()) / 2.0, kEntranceMs);
    // Started last, with the connections in place, so no signal of the state goes unheard.
    m_state->start();
}

// While a load runs only the visible page of the stack changes: m_rows, m_shown and the list keep
// their last contents until the load ends.
void DelegateInstallmentsScreen::render()
{
    if (m_state->isLoading()) {
        m_body->setCurrentWidget(m_loadingView);
        return;
    }
    // Rows and positions are taken together, as the positions only fit the rows they were computed
    // from. Being copies, they stay a matching pair for bindCard() when the state replaces its own
    // rows.
    m_rows = m_state->shownInstallments();
    m_shown = m_state->visibleIndexes();
    if (m_shown.isEmpty()) {
        m_list->setRowCount(0);
        m_body->setCurrentWidget(m_emptyView);
        return;
    }
    m_body->setCurrentWidget(m_list);
    m_list->setRowCount(int(m_shown.size()));
    refreshExpandedRows();
}

QWidget* DelegateInstallmentsScreen::currentBody() const
{
    return m_body->currentWidget();
}

views::SlideActionsFrame* DelegateInstallmentsScreen::frameAt(int row) const
{
    return qobject_cast<views::SlideActionsFrame*>(m_list->widgetFor(row));
}

// Null for a row without a widget. The static cast holds because makeCard() puts a
// DelegateInstallmentCard into each frame it builds.
DelegateInstallmentCard* DelegateInstallmentsScreen::cardAt(int row) const
{
    views::SlideActionsFrame* frame = frameAt(row);
    return frame ? static_cast<DelegateInstallmentCard*>(frame->face()) : nullptr;
}

// The callbacks capture the card, not a row or an id, and ask it for its contract at the moment of
// the tap.
QWidget* DelegateInstallmentsScreen::makeCard(QWidget* parent)
{
    auto* card = new DelegateInstallmentCard;
    auto* frame = new views::SlideActionsFrame(card, parent);
    connect(frame, &views::SlideActionsFrame::tapped, this, [this, card] { toggle(card->contractId()); });
    // The actions read the row the card shows when they run: the list hands cards from row to row.
    const QList<views::SlideActionsFrame::Action> actions{
        {QStringLiteral("استلام قسط"), QStringLiteral("payments"), ui::Theme::primary,
         [this, card] {
             installments::showReceiveInstallmentSheet(this, m_state->receiveFlow(), card->row());
         }},
        {QStringLiteral("تفاصيل"), QStringLiteral("info"), ui::Theme::blue,
         [this, card] { openDetails(card->row()); }},
    };
    frame->setActions(views::SlideActionsFrame::Side::End, actions, kActionsShare);
    return frame;
}

// `row` is a position in the list, not in m_rows: with m_shown {4, 7}, row 1 shows m_rows.at(7).
void DelegateInstallmentsScreen::bindCard(QWidget* widget, int row)
{
    auto* frame = static_cast<views::SlideActionsFrame*>(widget);
    auto* card = static_cast<DelegateInstallmentCard*>(frame->face());
    const RowMap& contract = m_rows.at(m_shown.at(row));
    // A card handed another contract comes back to rest over its actions.
    if (card->contractId() != contract.text(QStringLiteral("id")))
        frame->setReveal(views::SlideActionsFrame::Side::None);
    // Comes after the id comparison, which needs the card's former contract. Filling a card again
    // with the same contract leaves its actions revealed, so a reload does not slide it shut.
    card->setRow(contract, m_state->today(), m_expanded.contains(contract.text(QStringLiteral("id"))));
}

void DelegateInstallmentsScreen::toggle(const QString& contractId)
{
    // remove() returns true when the id was there, which means the card was open and is now
    // closed; otherwise it is opened.
    if (!m_expanded.remove(contractId))
        m_expanded.insert(contractId);
    refreshExpandedRows();
    // The rows in view were filled anew, perhaps into other cards: the one now showing the
    // contract turns its arrow.
    for (int row = 0; row < m_list->rowCount(); ++row) {
        // Rows out of view have no card and are passed over; if the contract is not in view, no
        // arrow turns.
        DelegateInstallmentCard* card = cardAt(row);
        if (card && card->contractId() == contractId) {
            card->turnArrow();
            return;
        }
    }
}

// Translates the open ids into list positions: with m_shown {2, 5, 9} and the contract at
// m_rows.at(5) open, the result is {1}. Ids hidden by a filter stay in m_expanded, so their cards
// are open again when they return.
void DelegateInstallmentsScreen::refreshExpandedRows()
{
    QList<int> open;
    if (!m_expanded.isEmpty()) {
        for (int i = 0; i < m_shown.size(); ++i) {
            if (m_expanded.contains(m_rows.at(m_shown.at(i)).text(QStringLiteral("id"))))
                open.append(i);
        }
    }
    // Also called with an empty list, so that closing the last open card clears the previous
    // positions.
    m_list->setOwnHeightRows(open);
}

void DelegateInstallmentsScreen::openDetails(const RowMap& row)
{
    // Read-only: the window is not reloaded when it closes.
    if (ui::Navigator* navigator = ui::Navigator::of(this))
        navigator->push(new installments::InstallmentDetailsReadOnlyScreen(m_context, row));
}

QCoro::Task<void> DelegateInstallmentsScreen::askLogout()
{
    // Made before the wait, because the page can be destroyed while the dialog is open; gone() is
    // asked before any member is used.
    const ui::PageGuard guard(this);
    ui::DialogOptions options;
    options.barrierDismissible = false;
    options.escapeDismissible = true;
    options.durationMs = 700;
    options.cornerRadius = 20;
    const QVariant confirmed = co_await ui::showDialog(this, new DelegateLogoutDialog, options);
    if (!guard.gone() && confirmed.toBool()) {
        // Must precede the signal: a slot may end the session at once, and without this mark the
        // state would take that for a switched-off delegate.
        m_state->leave();
        Q_EMIT logoutConfirmed();
    }
}

void DelegateInstallmentsScreen::showEvent(QShowEvent* event)
{
    ui::Page::showEvent(event);
    if (m_noticePending) {
        // Cleared first so that a later show does not ask again. Qt already counts the widget as
        // visible here, so the call gets past the isVisible() check.
        m_noticePending = false;
        showDisabledNotice();
    }
}

QCoro::Task<> DelegateInstallmentsScreen::showDisabledNotice()
{
    if (m_noticeShown)
        co_return;
    // The check may answer before the window stands on screen: the notice waits for it.
    if (!isVisible()) {
        m_noticePending = true;
        co_return;
    }
    // Set before the wait, so a second `disabled` signal cannot open another sheet over the first.
    // The deferred path above leaves it false, or the call from showEvent() would return at once.
    m_noticeShown = true;
    const ui::PageGuard guard(this);
    const QVariant closed = co_await ui::showBottomSheet(this, new DelegateDisabledDialog,
                                                         DelegateDisabledDialog::sheetOptions());
    // Closing ends only this run: the preferences stay, so the next start opens this window again
    // and its check shows the notice again.
    if (guard.gone() || !closed.toBool())
        co_return;
    Q_EMIT closeApplicationRequested();
}

} // namespace velto::delegates
