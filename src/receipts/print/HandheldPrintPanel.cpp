/*
 * Lays out the handheld screen's status line and its two buttons, and turns presses into signals.
 * The panel decides nothing itself: its owner listens to primaryAsked and closeAsked and passes
 * progress in through showStatus(), which sets the icon or spinner, the text and the primary
 * button's face together.
 */
#include "receipts/print/HandheldPrintPanel.h"

#include "ui/BusyIndicator.h"
#include "ui/ClampedLabel.h"
#include "ui/FilledButton.h"
#include "ui/Icons.h"
#include "ui/MaxWidthBox.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velto::receipts {

HandheldPrintPanel::HandheldPrintPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("handheldPrintPanel"));
    ui::setTopRoundedSurface(this, ui::Theme::white, 25);
    ui::dropShadow(this, 16, 45, -2);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    // On a wide window the line and the buttons keep to one reading span in the middle.
    auto* content = new QWidget(this);
    outer->addLayout(ui::MaxWidthBox::centredRow(content, ui::Theme::readableWidth));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    m_icon = ui::iconLabel(QStringLiteral("info_outline"), ui::Theme::secondaryText, 16, this);
    m_spinner = new ui::BusyIndicator(this, 16, ui::Theme::primary);
    m_spinner->setStrokeWidth(2);
    // Starts hidden beside the icon; showStatus() shows one of the two at a time, and the hidden
    // one takes no room in the line.
    m_spinner->hide();
    m_status = new ui::ClampedLabel(2, this);
    m_status->setObjectName(QStringLiteral("printStatus"));
    m_status->setFont(ui::Theme::pixelFont(13, QFont::DemiBold));
    m_status->setAlignment(Qt::AlignHCenter);
    // The icon at the start, the text centred in the rest of the line.
    line->addWidget(m_icon, 0, Qt::AlignVCenter);
    line->addWidget(m_spinner, 0, Qt::AlignVCenter);
    line->addWidget(m_status, 1);
    column->addLayout(line);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // Created without text or icon, since both depend on which printer is in use; the first
    // showStatus() call supplies them.
    m_primary = new ui::FilledButton(QString(), ui::Theme::primary, QString(), this, 12);
    m_primary->setObjectName(QStringLiteral("primaryPrintButton"));
    m_close = new ui::PushButton(QStringLiteral("إغلاق"), this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    m_close->setMinimumHeight(48);
    ui::makeOutlined(m_close, ui::Theme::red, 12);
    buttons->addWidget(m_primary, 1);
    buttons->addWidget(m_close, 1);
    column->addLayout(buttons);

    connect(m_primary, &QPushButton::clicked, this, &HandheldPrintPanel::primaryAsked);
    connect(m_close, &QPushButton::clicked, this, &HandheldPrintPanel::closeAsked);
}

// The primary button emits the same signal in both modes and only its face changes, so the
// receiver has to know which mode is on. With builtInPrinter true it offers printing, with false
// it offers a new search, whether or not a run is busy.
void HandheldPrintPanel::showStatus(bool busy, const QString& status, bool builtInPrinter)
{
    m_icon->setVisible(!busy);
    m_spinner->setVisible(busy);
    m_status->setText(status);
    m_primary->setText(builtInPrinter ? QStringLiteral("طباعة من SUNMI") : QStringLiteral("إعادة البحث"));
    m_primary->setIcon(ui::icon(
        builtInPrinter ? QStringLiteral("print") : QStringLiteral("bluetooth_searching"), Qt::white, 20));
    m_primary->setIconSize(QSize(20, 20));
}

} // namespace velto::receipts
