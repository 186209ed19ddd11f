#include "delegates/DelegateInstallmentsScreen.h"

#include "delegates/DelegateLogoutDialog.h"
#include "ui/FilledButton.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velto::delegates {

DelegateInstallmentsScreen::DelegateInstallmentsScreen(AppContext&, QWidget* parent) : ui::Page(parent)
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
    auto* placeholder = ui::centredLabel(QStringLiteral("أقساط المندوب"), 24, QFont::Bold, this);
    placeholder->setObjectName(QStringLiteral("placeholderTitle"));
    layout->addWidget(placeholder, 1);
    connect(m_logout, &QPushButton::clicked, this, [this] { askLogout(); });
}

QCoro::Task<void> DelegateInstallmentsScreen::askLogout()
{
    const ui::PageGuard guard(this);
    ui::DialogOptions options;
    options.barrierDismissible = false;
    options.durationMs = 700;
    options.cornerRadius = 20;
    const QVariant confirmed = co_await ui::showDialog(this, new DelegateLogoutDialog, options);
    if (!guard.gone() && confirmed.toBool())
        Q_EMIT logoutConfirmed();
}

} // namespace velto::delegates
