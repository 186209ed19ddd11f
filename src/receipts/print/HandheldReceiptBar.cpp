/*
 * Lays out one row of controls and turns presses into signals, deciding and saving nothing itself.
 * A press goes out as a request, and the owner's answer comes back through showChoices, which sets
 * the switch and the two menu entries. The switch is put back before its request is sent, so it
 * keeps the old value until that answer arrives. The handlers listen to clicked and triggered,
 * which setChecked does not emit, so showing a choice cannot send a new request.
 */
#include "receipts/print/HandheldReceiptBar.h"

#include "receipts/MobileReceiptPrintState.h"
#include "ui/BackBar.h"
#include "ui/FilledButton.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/Theme.h"
#include "ui/ToggleSwitch.h"
#include "ui/WhatsAppMark.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>

namespace velto::receipts {

HandheldReceiptBar::HandheldReceiptBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("handheldReceiptBar"));
    ui::setSurface(this, ui::Theme::white);
    ui::dropShadow(this, 8, 60, 2);
    setFixedHeight(56);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(8);

    auto* leading = new QWidget(this);
    // A fixed width keeps this group from growing or shrinking with the label's text; the stretch
    // added after it takes the spare room and pushes the buttons to the far end.
    leading->setFixedWidth(140);
    auto* lead = new QHBoxLayout(leading);
    lead->setContentsMargins(0, 0, 0, 0);
    lead->setSpacing(2);
    m_switch = new ui::ToggleSwitch(leading, 0.9);
    m_switch->setObjectName(QStringLiteral("builtInSwitch"));
    m_label = new QPushButton(QStringLiteral("طابعة داخلية"), leading);
    m_label->setObjectName(QStringLiteral("builtInLabel"));
    m_label->setFont(ui::Theme::pixelFont(12, QFont::Bold));
    ui::makeTextButton(m_label, ui::Theme::textColor);
    lead->addWidget(m_switch);
    lead->addWidget(m_label);
    lead->addStretch();
    row->addWidget(leading);
    row->addStretch();

    m_whatsApp = new ui::FilledButton(QStringLiteral("واتساب"), ui::Theme::green, QString(), this, 8);
    m_whatsApp->setObjectName(QStringLiteral("whatsAppButton"));
    m_whatsApp->setFont(ui::Theme::pixelFont(14, QFont::Bold));
    m_whatsApp->setMinimumHeight(36);
    m_whatsApp->setIcon(QIcon(ui::whatsAppMark(18, ui::Theme::white)));
    m_whatsApp->setIconSize(QSize(18, 18));
    ui::makeFilled(m_whatsApp, ui::Theme::green, 8, {}, 12);
    row->addWidget(m_whatsApp);

    m_share = new ui::PushButton(QStringLiteral("مشاركة"), this);
    m_share->setObjectName(QStringLiteral("shareButton"));
    m_share->setFont(ui::Theme::pixelFont(14, QFont::Bold));
    m_share->setIcon(ui::icon(QStringLiteral("share"), ui::Theme::primary, 20));
    m_share->setIconSize(QSize(20, 20));
    m_share->setMinimumHeight(36);
    ui::makeTextButton(m_share, ui::Theme::primary);
    row->addWidget(m_share);

    m_widthButton = new QToolButton(this);
    m_widthButton->setObjectName(QStringLiteral("widthButton"));
    m_widthButton->setIcon(ui::icon(QStringLiteral("print"), ui::Theme::textColor, 24));
    m_widthButton->setIconSize(QSize(24, 24));
    m_widthButton->setFixedSize(40, 40);
    m_widthButton->setCursor(Qt::PointingHandCursor);
    ui::makeBare(m_widthButton);
    // Owned by the button, so the menu and its actions are destroyed with it.
    m_menu = new QMenu(m_widthButton);
    m_menu->setObjectName(QStringLiteral("widthMenu"));
    m_menu->setFont(ui::Theme::pixelFont(14));
    auto* group = new QActionGroup(m_menu);
    // Allows a menu with no entry checked, which showChoices needs for a width that matches
    // neither paper.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    m_narrow = m_menu->addAction(QStringLiteral("طباعة 58 ملم"));
    m_wide = m_menu->addAction(QStringLiteral("طباعة 80 ملم"));
    for (QAction* entry : {m_narrow, m_wide}) {
        entry->setCheckable(true);
        group->addAction(entry);
    }
    row->addWidget(m_widthButton);

    // The button has already flipped when clicked arrives. With off saved, a tap gives on = true,
    // the switch returns to off, and true is sent as the request.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) {
        // The switch shows the saved value only: it stays until the choice is saved.
        m_switch->setChecked(!on);
        // Sent after the switch is put back: a listener may call showChoices at once, and a later
        // setChecked would undo the value it showed.
        emit builtInPrinterAsked(on);
    });
    // The switch holds the last value shown, so a tap on the label asks for its opposite.
    connect(m_label, &QPushButton::clicked, this,
            [this] { emit builtInPrinterAsked(!m_switch->isChecked()); });
    // The menu opens under the icon.
    connect(m_widthButton, &QToolButton::clicked, this,
            [this] { m_menu->popup(m_widthButton->mapToGlobal(QPoint(0, m_widthButton->height()))); });
    connect(m_whatsApp, &QPushButton::clicked, this, &HandheldReceiptBar::whatsAppAsked);
    connect(m_share, &QPushButton::clicked, this, &HandheldReceiptBar::shareAsked);
    connect(m_narrow, &QAction::triggered, this,
            [this] { emit widthAsked(MobileReceiptPrintState::narrowWidth); });
    connect(m_wide, &QAction::triggered, this,
            [this] { emit widthAsked(MobileReceiptPrintState::wideWidth); });
}

// Works on the row made in the constructor. Index 0 puts the arrow ahead of the switch group, and
// each call inserts another arrow.
void HandheldReceiptBar::addBackButton(ui::Page* page)
{
    if (auto* row = qobject_cast<QHBoxLayout*>(layout())) {
        // Narrow: the bar keeps to a handheld's width with its switch and three buttons.
        QToolButton* back = ui::backButton(page, ui::Theme::textColor, this);
        back->setFixedSize(28, 40);
        row->insertWidget(0, back);
    }
}

void HandheldReceiptBar::showChoices(bool builtInPrinter, int receiptWidth)
{
    {
        // Keeps this change from emitting toggled, as it is no act of the merchant.
        const QSignalBlocker block(m_switch);
        m_switch->setChecked(builtInPrinter);
    }
    // Anything from 576 up counts as wide, while narrow needs exactly 384: 600 checks the wide
    // entry, 400 checks neither.
    const bool wide = receiptWidth >= MobileReceiptPrintState::wideWidth;
    m_narrow->setChecked(!wide && receiptWidth == MobileReceiptPrintState::narrowWidth);
    m_wide->setChecked(wide);
}

} // namespace velto::receipts
