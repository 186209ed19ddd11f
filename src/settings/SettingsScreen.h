#pragma once

#include "settings/SettingsTiles.h"
#include "ui/Page.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>

class QPushButton;

namespace velto {
struct AppContext;
}

namespace velto::settings {

class SettingsState;
class SettingsTileCard;

// The settings tab: "نوافذ إضافية" with its "الإعدادات العامة" button, and the eight tiles that
// open the windows of the settings.
class SettingsScreen : public ui::Page
{
    Q_OBJECT
public:
    explicit SettingsScreen(AppContext& context, QWidget* parent = nullptr);

    SettingsState* state() const { return m_state; }
    QPushButton* generalSettingsButton() const { return m_general; }
    const QList<SettingsTileCard*>& tiles() const { return m_tiles; }
    SettingsTileCard* tile(SettingsTile which) const;

    // A tap on the tile at `index`: its progress card for the opening pause, then its window.
    QCoro::Task<> tapTile(int index);
    // Opens the window of a tile; completes as that window's opening does.
    QCoro::Task<> openSettingsTile(const SettingsTileEntry& tile);
    // Opens the general settings sheet; a press while it is being read or is open does nothing.
    QCoro::Task<> openGeneralSettings();

    // The accent colour of the "الإعدادات العامة" button and of the sheet it opens.
    static QColor generalSettingsAccent();

Q_SIGNALS:
    // The text size changed: the application must be built anew from its start screen.
    void restartRequested();

private:
    void render();

    AppContext& m_context;
    SettingsState* m_state;
    QPushButton* m_general;
    QList<SettingsTileCard*> m_tiles;
    bool m_generalOpening = false;
    QPointer<QWidget> m_generalSheet;
};

} // namespace velto::settings
