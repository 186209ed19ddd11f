/*
 * Builds a confirmation dialog from top to bottom: a repeating icon figure, a bold question, a
 * warning and a row of two buttons. It only asks and does no logging out itself; each button ends
 * the dialog through closeOverlay, and the value passed there is the answer.
 */
#include "delegates/DelegateLogoutDialog.h"

#include "ui/FilledButton.h"
#include "ui/IconFigure.h"
#include "ui/Overlays.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velto::delegates {

DelegateLogoutDialog::DelegateLogoutDialog(QWidget* parent) : ui::DialogContent(420, parent)
{
    setObjectName(QStringLiteral("DelegateLogoutDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(new ui::IconFigure(QStringLiteral("logout"), ui::Theme::cancelRed, 120,
                                         ui::IconFigure::Motion::Repeat, this),
                      0, Qt::AlignHCenter);
    layout->addWidget(ui::centredLabel(QStringLiteral("هل انت متأكد من الخروج!"), 20, QFont::Bold, this));
    layout->addWidget(ui::centredLabel(
        QStringLiteral(
            "عند تسجيل الخروج لن تسطيع العودة الى هذه النافذة الا اذا قام المدير بأدخالك مرة اخرى "),
        14, QFont::Normal, this));
    // The row is made without a parent; addLayout below hands it to the column. Both buttons get
    // stretch 1, so they share the row evenly.
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_logout = new ui::FilledButton(QStringLiteral("تسجيل الخروج"), ui::Theme::cancelRed,
                                    QStringLiteral("logout"), this);
    m_close = new ui::FilledButton(QStringLiteral("إغلاق"), ui::Theme::grey, QString(), this);
    row->addWidget(m_logout, 1);
    row->addWidget(m_close, 1);
    layout->addLayout(row);
    // Passing true is what tells a confirmed logout from the other button, which closes without a
    // value.
    connect(m_logout, &QPushButton::clicked, this, [this] { ui::closeOverlay(this, true); });
    connect(m_close, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
}

} // namespace velto::delegates
