/*
 * Holds the selected tab and the screen that belongs to it, and runs the start-up steps in order.
 * selectTab() maps an index to a screen and signals only when the screen differs.
 * runStartupSequence() starts the update check, waits for the connection check and the preference
 * synchronisation, and then starts the connectivity watch. Both parts meet in the stored
 * installments view, which the synchronisation fills and selectTab() reads.
 */
#include "app/shell/MainShellState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/PreferenceKeys.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "platform/PreferenceStore.h"

#include <utility>

namespace velto::app {

namespace {

const QString& viewKey = prefkey::installmentView;

const QString detailed = QStringLiteral("detailed");
const QString simple = QStringLiteral("simple");

} // namespace

const QList<ShellTab>& shellTabs()
{
    static const QList<ShellTab> tabs = {
        {QStringLiteral("الرئيسية"), 0xE318},   {QStringLiteral("الأقساط"), 0xE0B2},
        {QStringLiteral("التسديدات"), 0xF0568}, {QStringLiteral("الحسابات"), 0xE491},
        {QStringLiteral("أخرى"), 0xE45C, true},
    };
    return tabs;
}

MainShellState::MainShellState(AppContext& context, QObject* parent) : QObject(parent), m_context(context) {}

MainShellState::~MainShellState()
{
    // Called whether or not the watch was ever started, since the sequence may have ended before
    // it.
    if (m_steps.stopConnectivityWatch)
        m_steps.stopConnectivityWatch();
}

ShellScreen MainShellState::storedInstallmentsView() const
{
    return m_context.prefs.text(viewKey, detailed) == simple ? ShellScreen::InvoicesSimple
                                                             : ShellScreen::InvoicesDetailed;
}

bool MainShellState::selectTab(int index)
{
    // Indexed by tab, in the order of shellTabs(). Entry 1 only holds the place, because the
    // stored view is used for that tab.
    static constexpr ShellScreen fixed[] = {ShellScreen::Home, ShellScreen::InvoicesDetailed,
                                            ShellScreen::PaymentsLog, ShellScreen::Customers,
                                            ShellScreen::Settings};
    if (index < 0 || index >= int(std::size(fixed)))
        return false;
    const ShellScreen screen = index == 1 ? storedInstallmentsView() : fixed[index];
    // Stored before the comparison below, so the index is current when the signal's receivers read
    // it.
    m_selectedTab = index;
    // Selecting tab 1 again can still replace the screen: if the stored view went from "detailed"
    // to "simple" in between, the two differ here.
    if (screen == m_currentScreen)
        return false;
    m_currentScreen = screen;
    Q_EMIT currentScreenChanged();
    return true;
}

QCoro::Task<Status> MainShellState::syncInstallmentViewPreference()
{
    // Only the context is used past the first wait: the shell may be gone by then.
    AppContext& context = m_context;
    PreferenceStore& prefs = context.prefs;
    const QString userId = storedUserId(prefs).value_or(QString());
    // A value already stored on this computer wins and the server is not asked. Without a user
    // there is no row to look for. Both count as success.
    if (userId.isEmpty() || prefs.contains(viewKey))
        co_return Status{};

    auto found = co_await context.backend.from(QStringLiteral("installment_view_preferences"))
                     .select(QStringLiteral("*"))
                     .eq(QStringLiteral("user_id"), userId)
                     .maybeSingle();
    if (!found)
        co_return found.error();

    // A row on the server is copied to the local store; an empty view_type becomes "detailed".
    if (found->has_value()) {
        const QString stored = (*found)->text(QStringLiteral("view_type"));
        co_return prefs.setText(viewKey, stored.isEmpty() ? detailed : stored);
    }

    // No row exists yet, so the default is stored locally and then inserted for the user. A failed
    // local write ends before the insert.
    if (Status s = prefs.setText(viewKey, detailed); !s)
        co_return s;
    const QString now = context.clock.now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    const RowMap row{{QStringLiteral("user_id"), userId},
                     {QStringLiteral("view_type"), detailed},
                     {QStringLiteral("created_at"), now},
                     {QStringLiteral("updated_at"), now}};
    auto inserted =
        co_await context.backend.from(QStringLiteral("installment_view_preferences")).insert(row).execute();
    if (!inserted)
        co_return inserted.error();
    co_return Status{};
}

QCoro::Task<void> MainShellState::runStartupSequence()
{
    if (m_startupRan)
        co_return;
    // Set before the first wait, so a second call made while the sequence is suspended returns at
    // once.
    m_startupRan = true;
    const ResumeGuard guard(this);

    if (m_steps.checkForAppUpdate)
        m_steps.checkForAppUpdate();
    if (m_steps.checkConnectionAndShow) {
        co_await m_steps.checkConnectionAndShow();
        // The shell may have been destroyed during the wait, so the guard is asked before any
        // member is touched again.
        if (guard.gone())
            co_return;
    }
    const Status synced = co_await syncInstallmentViewPreference();
    if (guard.gone())
        co_return;
    if (!synced) {
        diag::log(QStringLiteral("❌ syncInstallmentViewPreference: ") + synced.error().toString());
        co_return;
    }
    if (m_steps.watchConnectivity)
        m_steps.watchConnectivity();
}

} // namespace velto::app
