/*
 * Lays out the success message as one centred column: icon, title, text and a button. Nothing is
 * connected here; whoever shows the dialog reaches the button through continueButton() and decides
 * what a click does.
 */
#include "app/account/SignUpSuccessDialog.h"

#include "app/account/AccountRoutes.h"
#include "app/account/OtpCodeInput.h"
#include "common/AppContext.h"
#include "common/SignUpRules.h"
#include "common/views/NoticeSnackBar.h"
#include "common/views/PasswordRulesChecklist.h"
#include "common/views/SignUpStepIndicator.h"
#include "core/Phone.h"
#include "ui/BusyButton.h"
#include "ui/CircularPhoto.h"
#include "ui/DialogContent.h"
#include "ui/DropDown.h"
#include "ui/FilledButton.h"
#include "ui/Icons.h"
#include "ui/LabelledField.h"
#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velto::app {

SignUpSuccessDialog::SignUpSuccessDialog(QWidget* parent) : ui::DialogContent(400, parent)
{
    setObjectName(QStringLiteral("SignUpSuccessDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    // The alignment keeps the icon at its own width in the middle; without it the layout would
    // stretch the label across the column.
    layout->addWidget(ui::iconLabel(QStringLiteral("check_circle"), ui::Theme::green, 80, this), 0,
                      Qt::AlignHCenter);
    auto* title = ui::textLabel(QStringLiteral("تم إنشاء الحساب بنجاح"), 20, QFont::Bold, this);
    // The label itself spans the column, so its text has to be centred separately, here and for
    // the body below.
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* body = ui::textLabel(QStringLiteral("شكراً لك على إنشاء الحساب. نأمل لك تجربة مميزة!"), 14,
                               QFont::Normal, this);
    body->setAlignment(Qt::AlignCenter);
    layout->addWidget(body);
    // The header gives m_continue no initial value, so the pointer is valid only from here on.
    m_continue = new ui::FilledButton(QStringLiteral("الانتقال إلى حسابك الان"), ui::Theme::primaryDark,
                                      QString(), this, 10);
    m_continue->setObjectName(QStringLiteral("continueButton"));
    m_continue->setFont(ui::Theme::pixelFont(14, QFont::Bold));
    // Added without an alignment, so the button may fill the width between the 24-pixel margins.
    layout->addWidget(m_continue);
}

} // namespace velto::app
