#include "app/startup/RootApp.h"

#include "app/signin/BiometricLockGate.h"
#include "app/startup/StartScreen.h"
#include "app/startup/StartScreens.h"
#include "app/startup/WaitingPage.h"
#include "common/AppContext.h"
#include "core/Diagnostics.h"
#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QTimer>
#include <QVBoxLayout>

namespace velto::app {

namespace {

// The font under the whole application: the theme's size ignores the system's text size; the
// system's own scale takes the platform's general font size.
void applyTextScale(TextScale scale)
{
    QFont font = ui::Theme::font();
    if (scale == TextScale::System)
        font.setPointSizeF(QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSizeF());
    QApplication::setFont(font);
}

} // namespace

RootApp::RootApp(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("rootApp"));
    // The locale override for everything below; the layout is right to left throughout.
    setLocale(QLocale(QLocale::Arabic, QLocale::UnitedStates));
    setLayoutDirection(Qt::RightToLeft);

    auto* frame = new QWidget;
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new ui::Navigator(frame);
    frameLayout->addWidget(m_navigator);
    m_overlays = new ui::OverlayHost(frame);

    m_gate = new BiometricLockGate(context, frame, BiometricLockState::defaultRelockIntervalMs, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_gate);

    applyTextScale(TextScale::Fixed);
    m_navigator->push(new WaitingPage);
    // Both reads come after the first frame, which shows the waiting page at the fixed scale.
    QTimer::singleShot(0, this, [this] {
        readTextScale();
        chooseFirstScreen();
    });
}

void RootApp::readTextScale()
{
    m_useAppFontSize = readUseAppFontSize(m_context.prefs);
    applyTextScale(textScaleFor(m_useAppFontSize));
}

void RootApp::chooseFirstScreen()
{
    const Result<StartScreen> choice = chooseStartScreen(m_context.prefs);
    if (!choice) {
        diag::log(QStringLiteral("❌ chooseStartScreen: ") + choice.error().toString());
        return;
    }
    m_navigator->replaceAll(makeStartScreen(*choice, m_context));
    Q_EMIT startScreenShown();
}

} // namespace velto::app
