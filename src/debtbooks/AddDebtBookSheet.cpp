/*
 * Builds the form for a new debt book and carries its save through to the end. The chosen colour
 * is kept as an index into addBookPalette(), which builds the swatches, paints them and supplies
 * the stored value on saving. save() reads the fields, waits for DebtBooksState::addDebtBook() and
 * closes the overlay only on Saved. While it waits, m_saving blocks a second save.
 */
#include "debtbooks/AddDebtBookSheet.h"

#include "common/views/WorkingButton.h"
#include "core/ResumeGuard.h"
#include "debtbooks/DebtBookRules.h"
#include "debtbooks/DebtBooksState.h"
#include "ui/Animations.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WriteHold.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::debtbooks {

AddDebtBookSheet::AddDebtBookSheet(DebtBooksState& books, QWidget* parent) : QWidget(parent), m_books(books)
{
    setObjectName(QStringLiteral("AddDebtBookSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 12, 24, 20);
    column->setSpacing(10);
    column->addWidget(ui::centredLabel(QStringLiteral("دفتر ديون جديد"), 20, QFont::Bold, this));
    QLabel* sub = ui::centredLabel(QStringLiteral("املأ بيانات الدفتر الجديد"), 14, QFont::Normal, this);
    ui::setTextColour(sub, ui::Theme::secondaryText);
    column->addWidget(sub);

    column->addWidget(ui::textLabel(QStringLiteral("اسم الدفتر"), 14, QFont::Bold, this));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("bookName"));
    m_name->setPlaceholderText(QStringLiteral("أدخل اسم الدفتر"));
    column->addWidget(m_name);
    column->addWidget(ui::textLabel(QStringLiteral("ملاحظة (اختياري)"), 14, QFont::Bold, this));
    m_note = new QPlainTextEdit(this);
    m_note->setObjectName(QStringLiteral("bookNote"));
    m_note->setPlaceholderText(QStringLiteral("أي معلومات إضافية عن الدفتر"));
    m_note->setFixedHeight(64);
    // The note is a few lines of its own: Tab leaves it for the next field rather than typing a tab.
    m_note->setTabChangesFocus(true);
    column->addWidget(m_note);

    column->addWidget(ui::textLabel(QStringLiteral("اختيار لون الدفتر"), 14, QFont::Bold, this));
    auto* strip = new QWidget(this);
    auto* swatches = new QHBoxLayout(strip);
    swatches->setContentsMargins(0, 4, 0, 4);
    swatches->setSpacing(10);
    const QList<BookColour>& palette = addBookPalette();
    // One swatch for each palette entry in palette order, so a position in m_swatches is also a
    // position in the palette. The icon and the name are set later by chooseColour().
    for (int i = 0; i < palette.size(); ++i) {
        // A circle of the colour with its name under it.
        auto* swatch = new QToolButton(strip);
        swatch->setObjectName(QStringLiteral("colour_") + QString::number(i));
        swatch->setCursor(Qt::PointingHandCursor);
        swatch->setFixedSize(84, 72);
        swatch->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        swatch->setAutoRaise(true);
        ui::setTextColour(swatch, ui::Theme::textColor);
        connect(swatch, &QToolButton::clicked, this, [this, i] { chooseColour(i); });
        swatches->addWidget(swatch);
        m_swatches.append(swatch);
    }
    swatches->addStretch();
    auto* scroller = new QScrollArea(this);
    scroller->setWidget(strip);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip needs 4 + 72 + 4 = 80, which leaves 16 of the 96 for a horizontal scroll bar when
    // the swatches are wider than the sheet.
    scroller->setFixedHeight(96);
    column->addWidget(scroller);

    auto* buttons = new QHBoxLayout;
    m_save = new views::WorkingButton(QStringLiteral("إضافة دفتر جديد"), QStringLiteral("جاري الحفظ..."),
                                      ui::icon(QStringLiteral("add"), ui::Theme::white, 20), ui::Theme::white,
                                      this);
    m_save->setObjectName(QStringLiteral("saveBook"));
    m_save->setMinimumHeight(46);
    m_save->setFont(ui::Theme::pixelFont(15, QFont::Bold));
    m_save->setCursor(Qt::PointingHandCursor);
    ui::makeFilled(m_save, ui::Theme::primary, 12, ui::Theme::grey);
    m_cancel = ui::dialogTextButton(QStringLiteral("إلغاء"), this);
    buttons->addWidget(m_save, 2);
    buttons->addWidget(m_cancel, 1);
    column->addLayout(buttons);

    connect(m_save, &QPushButton::clicked, this, &AddDebtBookSheet::save);
    // Enter in the name finishes the sheet from the keyboard, as the button does.
    connect(m_name, &QLineEdit::returnPressed, this, &AddDebtBookSheet::save);
    connect(m_cancel, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
    // Gives every swatch its first icon, name and font. m_chosen is already 0, so this counts as
    // no change and nothing springs on opening.
    chooseColour(0);
}

// Defined here because turning a WorkingButton into a QPushButton needs the full class, which the
// header only declares by name.
QPushButton* AddDebtBookSheet::saveButton() const
{
    return m_save;
}

// Repaints all swatches, not just the two that change, so one pass serves both the first display
// and later choices. `index` must be a position in the palette, since save() looks the colour up
// with it.
void AddDebtBookSheet::chooseColour(int index)
{
    // Compared before m_chosen is overwritten; a tap on the swatch already chosen repaints but
    // does not animate.
    const bool changed = index != m_chosen;
    m_chosen = index;
    const QList<BookColour>& palette = addBookPalette();
    for (int i = 0; i < m_swatches.size(); ++i) {
        const QColor colour = parseBookColor(palette.at(i).stored);
        const bool on = i == index;
        QToolButton* s = m_swatches.at(i);
        s->setIcon(ui::icon(on ? QStringLiteral("check_circle") : QStringLiteral("circle"), colour, 34));
        s->setIconSize(QSize(34, 34));
        s->setText(palette.at(i).name);
        s->setFont(ui::Theme::pixelFont(12, on ? QFont::Bold : QFont::Normal));
    }
    // The swatch that takes the check mark springs into it.
    if (changed)
        ui::popIn(m_swatches.value(index), 300, 0.8);
}

// Switches the flag, both buttons and the working look together, so they can't disagree. The text
// fields and swatches stay enabled during a save.
void AddDebtBookSheet::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setEnabled(!saving);
    m_cancel->setEnabled(!saving);
    m_save->setWorking(saving);
}

void AddDebtBookSheet::save()
{
    // Disabling the button isn't enough, because Enter in the name field calls save() directly.
    // Without this test, Enter pressed twice would add the book twice.
    if (m_saving)
        return;
    // The sheet is passed as a parameter and not captured: a coroutine keeps its parameters in its
    // own frame, whereas captures would vanish with this temporary lambda at the first suspension.
    // The returned task is dropped, and the coroutine runs on without it.
    [](AddDebtBookSheet* self) -> QCoro::Task<void> {
        const ui::PageGuard guard(self);
        const ui::WriteHold hold(self);
        self->setSaving(true);
        // The name, note and colour are taken before the wait, so typing during the save does not
        // alter what is being written.
        const auto outcome = co_await self->m_books.addDebtBook(
            self->m_name->text(), self->m_note->toPlainText(), addBookPalette().at(self->m_chosen).stored);
        // The sheet may have been destroyed or its overlay closed during the wait. gone() has to
        // come first, as the second test uses the pointer.
        if (guard.gone() || ui::isInClosedOverlay(self))
            co_return;
        // Released for every outcome, so after a refusal the merchant can correct the fields and
        // try again.
        self->setSaving(false);
        if (outcome == DebtBooksState::AddOutcome::Saved)
            ui::closeOverlay(self);
    }(this);
}

} // namespace velto::debtbooks
