#pragma once

#include <QWidget>

#include <optional>

namespace velto {
struct AppContext;
}
namespace velto::ui {
class Navigator;
class OverlayHost;
} // namespace velto::ui

namespace velto::app {

class BiometricLockGate;

// The frame every screen lives in: the one navigator with its overlays, the text scale and the
// Arabic locale, all under the biometric lock. Its first page waits while the start screen is
// chosen; a choice that fails (a stored value of the wrong type) leaves that page.
class RootApp : public QWidget
{
    Q_OBJECT
public:
    explicit RootApp(AppContext& context, QWidget* parent = nullptr);

    ui::Navigator* navigator() const { return m_navigator; }
    BiometricLockGate* lockGate() const { return m_gate; }
    // Unknown until read.
    std::optional<bool> useAppFontSize() const { return m_useAppFontSize; }

Q_SIGNALS:
    void startScreenShown();

private:
    void readTextScale();
    void chooseFirstScreen();

    AppContext& m_context;
    ui::Navigator* m_navigator;
    ui::OverlayHost* m_overlays;
    BiometricLockGate* m_gate;
    std::optional<bool> m_useAppFontSize;
};

} // namespace velto::app
