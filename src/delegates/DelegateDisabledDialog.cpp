/*
 * Tells a delegate that the account is switched off, in a sheet that leaves one way out. The
 * constructor stacks an animated figure, a title, a text and the button, whose click closes the
 * overlay with true. The sheet options shut the other ways of closing, so the two parts must be
 * used together.
 */
#include "delegates/DelegateDisabledDialog.h"

#include "ui/FilledButton.h"
#include "ui/IconFigure.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velto::delegates {

DelegateDisabledDialog::DelegateDisabledDialog(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DelegateDisabledDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    // This stretch and the one after the text share the spare height, which centres the figure and
    // texts and pushes the button to the bottom.
    layout->addStretch();
    layout->addWidget(new ui::IconFigure(QStringLiteral("engineering"), ui::Theme::cancelRed, 180,
                                         ui::IconFigure::Motion::Repeat, this),
                      0, Qt::AlignHCenter);
    QLabel* title = ui::centredLabel(QStringLiteral("تم تعطيل حساب المندوب"), 22, QFont::Bold, this);
    ui::setTextColour(title, ui::Theme::red);
    layout->addWidget(title);
    QLabel* text = ui::centredLabel(QStringLiteral("تم تعطيل حسابك مؤقتًا.") + QLatin1Char('\n') +
                                        QStringLiteral("يرجى التواصل مع مدير الحساب لإعادة التفعيل."),
                                    17, QFont::Normal, this);
    text->setObjectName(QStringLiteral("disabledText"));
    layout->addWidget(text);
    layout->addStretch();
    m_close = new ui::FilledButton(QStringLiteral("إغلاق التطبيق"), ui::Theme::cancelRed,
                                   QStringLiteral("logout"), this);
    m_close->setObjectName(QStringLiteral("closeAppButton"));
    m_close->setFont(ui::Theme::pixelFont(18, QFont::Bold));
    m_close->setFixedHeight(55);
    layout->addWidget(m_close);
    connect(m_close, &QPushButton::clicked, this, [this] { ui::closeOverlay(this, true); });
}

ui::SheetOptions DelegateDisabledDialog::sheetOptions()
{
    ui::SheetOptions options;
    // Start, minimum and maximum are equal, so the height has no room to move: a window 1000
    // pixels high gives a sheet of 600.
    options.initial = 0.6;
    options.min = 0.6;
    options.max = 0.6;
    options.draggable = false;
    options.dismissBelowMin = false;
    options.barrierDismissible = false;
    options.handle = false;
    options.cornerRadius = 25;
    return options;
}

} // namespace velto::delegates
