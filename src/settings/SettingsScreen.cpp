/*
 * Builds a page with one card per entry of settingsTiles() and a button for the general settings,
 * and runs the coroutines that open their windows. A tap sets the opening index in SettingsState,
 * whose changed signal makes render() put that card on its ring; after a pause openSettingsTile()
 * picks the window. A card's position in m_tiles is the index used throughout, so it must match
 * the order of settingsTiles(). The page can be destroyed while a coroutine is suspended, so those
 * that use members after a wait check a guard first.
 */
#include "settings/SettingsScreen.h"

#include "common/views/NoticeSnackBar.h"
#include "settings/GeneralSettingsDialog.h"
#include "settings/GroupsManager.h"
#include "settings/SettingsState.h"
#include "settings/SettingsTileCard.h"
#include "settings/TrashBinSheet.h"
#include "settings/WhatsAppTemplateEditor.h"
#include "settings/delegates/DelegatesManager.h"
#include "settings/export/DataExportDialog.h"
#include "settings/print/PrintSettingsSheet.h"
#include "ui/FilledButton.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QCoro/QCoroTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

namespace velto::settings {

SettingsScreen::SettingsScreen(AppContext& context, QWidget* parent)
    : ui::Page(parent), m_context(context), m_state(new SettingsState(context, this))
{
    setObjectName(QStringLiteral("SettingsScreen"));
    setTitle(QStringLiteral("أخرى"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->setSpacing(12);

    auto* bar = new QHBoxLayout;
    QLabel* title = ui::textLabel(QStringLiteral("نوافذ إضافية"), 22, QFont::Bold, this);
    title->setObjectName(QStringLiteral("title"));
    title->setWordWrap(false);
    ui::setTextColour(title, ui::Theme::textColor);
    bar->addWidget(title);
    bar->addStretch();
    m_general = new ui::FilledButton(QStringLiteral("الإعدادات العامة"), generalSettingsAccent(),
                                     QStringLiteral("settings"), this, 12);
    m_general->setObjectName(QStringLiteral("generalSettings"));
    m_general->setMinimumHeight(42);
    // The hint plus 32 pixels becomes the least width, so a hint of 150 gives 182. It is measured
    // once, after the text and icon are in place.
    m_general->setMinimumWidth(m_general->sizeHint().width() + 32);
    bar->addWidget(m_general);
    layout->addLayout(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("tileList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    auto* outer = new QVBoxLayout(list);
    outer->setContentsMargins(2, 4, 2, 16);
    auto* tilesBox = new QWidget(list);
    auto* column = new QVBoxLayout(tilesBox);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    outer->addLayout(ui::readableColumn(tilesBox));
    // Takes the spare height below the cards; without it a tall window would stretch them.
    outer->addStretch();
    const QList<SettingsTileEntry>& entries = settingsTiles();
    for (int i = 0; i < entries.size(); ++i) {
        auto* card = new SettingsTileCard(entries.at(i), tilesBox);
        // The index is captured by value, as the loop variable is gone by the time of a click. The
        // returned task is dropped: a QCoro task starts at once and runs on without its handle.
        connect(card, &QAbstractButton::clicked, this, [this, i] { tapTile(i); });
        column->addWidget(card);
        m_tiles.append(card);
    }
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);

    connect(m_general, &QPushButton::clicked, this, [this] { openGeneralSettings(); });
    // Connected before start(), because the loads there can emit changed and notices before
    // start() returns.
    connect(m_state, &SettingsState::changed, this, &SettingsScreen::render);
    connect(m_state, &SettingsState::notice, this,
            [this](const Notice& notice) { showNotice(this, notice); });
    m_state->start();
    render();
}

QColor SettingsScreen::generalSettingsAccent()
{
    return ui::Theme::primary;
}

SettingsTileCard* SettingsScreen::tile(SettingsTile which) const
{
    // Searches by the enum value, not by position; a value without a card gives null.
    for (SettingsTileCard* card : m_tiles)
        if (card->entry().tile == which)
            return card;
    return nullptr;
}

void SettingsScreen::render()
{
    // An empty optional equals no index, so clearing it returns every card to its content. With an
    // index set, one card shows the ring and the others are put back.
    const std::optional<int> opening = m_state->openingTileIndex();
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles.at(i)->setOpening(opening == i);
}

QCoro::Task<> SettingsScreen::tapTile(int index)
{
    // The index may come from any caller, so one outside the list ends here before the state
    // changes.
    if (index < 0 || index >= m_tiles.size())
        co_return;
    const ui::PageGuard guard(this);
    // A copy held in the coroutine's frame: openSettingsTile() takes a reference and keeps reading
    // it across its own waits, even if the card is destroyed meanwhile.
    const SettingsTileEntry entry = m_tiles.at(index)->entry();
    m_state->setOpeningTileIndex(index);
    co_await QCoro::sleepFor(std::chrono::milliseconds(SettingsState::tileOpeningDelayMs));
    if (guard.gone())
        co_return;
    co_await openSettingsTile(entry);
    if (guard.gone())
        co_return;
    // A later tap names another tile; that one stays on its progress card until its own opening ends.
    if (m_state->openingTileIndex() == index)
        m_state->setOpeningTileIndex(std::nullopt);
}

QCoro::Task<> SettingsScreen::openSettingsTile(const SettingsTileEntry& tile)
{
    switch (tile.tile) {
    case SettingsTile::Groups:
        // Not awaited, unlike the other cases, so the tile's ring ends as soon as this call
        // returns.
        GroupsManager::open(this, m_context, *m_state, tile.accent);
        co_return;
    case SettingsTile::DueReminderMessage:
        co_await loadWhatsAppTemplate(this, m_context, TemplateKind::DueReminder, tile.accent);
        co_return;
    case SettingsTile::PaymentMessage:
        co_await loadWhatsAppTemplate(this, m_context, TemplateKind::AfterPayment, tile.accent);
        co_return;
    case SettingsTile::DeletedInstallments:
        co_await showDeletedInstallmentsBin(this, m_context);
        co_return;
    case SettingsTile::DeletedPayments:
        co_await showDeletedPaymentsBin(this, m_context);
        co_return;
    // The delegates manager and the print settings dialog hold their tile's progress card until
    // they close; the export sheet is done once it is shown.
    case SettingsTile::Delegates:
        co_await openDelegatesManager(this, m_context, tile.accent);
        co_return;
    case SettingsTile::PrintSettings: {
        // The callback is handed away and may be called after this screen is destroyed, so it
        // holds a QPointer that turns null rather than a bare this.
        const QPointer<SettingsScreen> self(this);
        std::function<void()> rebuild = [self] {
            if (self)
                self->render();
        };
        co_await openPrintSettings(this, m_context, tile.accent, std::move(rebuild));
        co_return;
    }
    case SettingsTile::DataExport:
        co_await openDataExport(this, m_context, tile.accent);
        co_return;
    }
}

QCoro::Task<> SettingsScreen::openGeneralSettings()
{
    // The flag covers the time the settings are being read, the pointer the time the sheet exists.
    // The pointer clears itself when the sheet is destroyed, which lets the button work again.
    if (m_generalOpening || m_generalSheet)
        co_return;
    const ui::PageGuard guard(this);
    const QPointer<SettingsScreen> self(this);
    std::function<void()> restart = [self] {
        if (self)
            Q_EMIT self->restartRequested();
    };
    m_generalOpening = true;
    GeneralSettingsDialog* sheet =
        co_await loadUserSettings(this, m_context, *m_state, generalSettingsAccent(), std::move(restart));
    if (guard.gone())
        co_return;
    m_generalOpening = false;
    // A null result leaves both conditions false, so the next press tries again.
    m_generalSheet = sheet;
}

} // namespace velto::settings
