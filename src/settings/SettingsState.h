#pragma once

#include "common/Notice.h"
#include "core/Result.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::settings {

// The settings tab: which tile is opening, and the two settings this device keeps for itself (the
// application's own text size and the biometric lock) with what the device can check. It also
// keeps the text typed into the groups manager's name field, so that text outlives the sheet.
class SettingsState : public QObject
{
    Q_OBJECT
public:
    // How long a tapped tile shows its progress card before its window opens.
    static constexpr int tileOpeningDelayMs = 300;

    static QString checkingLabel() { return QStringLiteral("جاري الفحص..."); }
    static QString faceLabel() { return QStringLiteral("فتح التطبيق باستخدام بصمة الوجه"); }
    static QString fingerprintLabel() { return QStringLiteral("فتح التطبيق باستخدام بصمة الإصبع"); }
    static QString plainLabel() { return QStringLiteral("استخدام بصمة الاصبع"); }
    static QString unlockReason() { return QStringLiteral("يرجى التحقق لمتابعة استخدام التطبيق"); }

    explicit SettingsState(AppContext& context, QObject* parent = nullptr);

    // The four loads of the tab's start, each on its own; the tab is redrawn as each completes.
    void start();

    std::optional<int> openingTileIndex() const { return m_openingTile; }
    void setOpeningTileIndex(std::optional<int> index);

    bool appFontSizeOn() const { return m_appFontSizeOn; }
    bool biometricSupported() const { return m_biometricSupported; }
    bool biometricEnabled() const { return m_biometricEnabled; }
    QString biometricLabel() const { return m_biometricLabel; }
    // The description under the lock switch.
    QString biometricDescription() const;
    bool limitOneSaving() const { return m_limitOneSaving; }
    void setLimitOneSaving(bool saving);
    QString groupNameText() const { return m_groupName; }
    void setGroupNameText(const QString& text) { m_groupName = text; }

    // Whether the device can prompt, and the lock as its switch shows it (off when it cannot).
    // The general settings sheet waits for this before it opens.
    QCoro::Task<> _loadBiometricSetting();
    QCoro::Task<> loadBiometricLabel();

    // Stores the opposite of the shown text-size choice. The application must then be built
    // anew (the caller restarts it); a failed write leaves everything as it was.
    Status toggleAppFontSize();
    // The lock switch: refused with a message where the device cannot check; switching on asks
    // for the check first and changes nothing unless it passes.
    QCoro::Task<> toggleBiometricLock();
    QCoro::Task<bool> authenticateToEnableLock();

Q_SIGNALS:
    void changed();
    void notice(const velto::Notice& notice);

private:
    void readStoredBiometric();
    void readAppFontSize();

    AppContext& m_context;
    std::optional<int> m_openingTile;
    bool m_appFontSizeOn = true;
    bool m_biometricSupported = false;
    bool m_biometricEnabled = false;
    QString m_biometricLabel = checkingLabel();
    bool m_limitOneSaving = false;
    QString m_groupName;
};

} // namespace velto::settings
