/*
 * Tells the user that the complaint or suggestion was sent and that a decision can take up to 72
 * hours. The single button closes the overlay without passing a value, so a caller can wait for
 * the end of the dialog but learns nothing more from it. The dialog keeps no state of its own and
 * does no sending, so it is meant to be shown after the send has succeeded.
 */
#include "app/account/FeedbackSentDialog.h"

#include "ui/FilledButton.h"
#include "ui/IconFigure.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::app {

FeedbackSentDialog::FeedbackSentDialog(QWidget* parent) : ui::DialogContent(420, parent)
{
    setObjectName(QStringLiteral("FeedbackSentDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(new ui::IconFigure(QStringLiteral("support_agent"), ui::Theme::primary, 120,
                                         ui::IconFigure::Motion::Once, this),
                      0, Qt::AlignHCenter);
    auto* title = ui::textLabel(QStringLiteral("تم تقديم طلبك بنجاح .."), 20, QFont::Bold, this);
    ui::setTextColour(title, ui::Theme::primary);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* body = ui::textLabel(
        QStringLiteral("شكراً لك على تقديم المساعدة.. تابع حالة الطلب الخاص بك في حالة تم قبوله أو رفضه. قد "
                       "يستغرق ذلك حتى 72 ساعة في الوضع الطبيعي."),
        14, QFont::Normal, this);
    body->setAlignment(Qt::AlignCenter);
    layout->addWidget(body);
    auto* close = new ui::FilledButton(QStringLiteral("إغلاق"), ui::Theme::cancelRed, QString(), this);
    connect(close, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
    layout->addWidget(close);
}

} // namespace velto::app
