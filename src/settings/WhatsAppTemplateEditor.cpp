/*
 * Opens and runs the bottom sheet in which a merchant edits one message template. The opening
 * function loads the state first and builds the editor only after a successful read, so the field
 * can be filled in the constructor. Chips insert placeholders into the field, and the save button
 * hands the text to the state, which answers through its signals and the result of the save. The
 * sheet closes only after a successful save; otherwise it stays open with the text as typed.
 */
#include "settings/WhatsAppTemplateEditor.h"

#include "common/views/NoticeSnackBar.h"
#include "ui/FilledButton.h"
#include "ui/FittedScrollArea.h"
#include "ui/FlowLayout.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WriteHold.h"

#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::settings {

namespace {

ui::SheetOptions sheetOptions()
{
    ui::SheetOptions options;
    options.draggable = false;
    options.dragDownToClose = true;
    options.max = 0.95;
    options.handleSize = QSize(60, 5);
    return options;
}

} // namespace

WhatsAppTemplateEditor::WhatsAppTemplateEditor(WhatsAppTemplateState* state, QColor accent, QWidget* parent)
    : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("WhatsAppTemplateEditor"));
    // From here the editor owns the state, which is deleted with it as a child object.
    m_state->setParent(this);
    const TemplateKindInfo& info = m_state->info();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new ui::FittedScrollArea(this);
    auto* content = new QWidget;
    ui::setSurface(content, ui::Theme::background);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(14);

    m_title = ui::centredLabel(info.title, 20, QFont::Bold, content);
    m_title->setObjectName(QStringLiteral("title"));
    ui::setTextColour(m_title, accent);
    column->addWidget(m_title);

    auto* chipBox = new QWidget(content);
    chipBox->setObjectName(QStringLiteral("chips"));
    auto* chips = new ui::FlowLayout(chipBox, info.chipSpacing);
    chips->setContentsMargins(0, 0, 0, 0);
    for (const QString& placeholder : info.chips) {
        auto* chip = new QPushButton(placeholder, chipBox);
        chip->setObjectName(QStringLiteral("placeholderChip"));
        chip->setFont(ui::Theme::pixelFont(14, QFont::Medium));
        chip->setCursor(Qt::PointingHandCursor);
        // The field keeps its caret and selection while a chip is pressed.
        chip->setFocusPolicy(Qt::NoFocus);
        ui::makeOutlined(chip, accent, 16);
        chip->setMinimumHeight(34);
        connect(chip, &QPushButton::clicked, this, [this, placeholder] { insertPlaceholder(placeholder); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    column->addWidget(chipBox);

    QLabel* caption = ui::textLabel(QStringLiteral("نص الرسالة"), 14, QFont::Medium, content);
    ui::setTextColour(caption, ui::Theme::captionText);
    column->addWidget(caption);
    m_text = new QPlainTextEdit(content);
    m_text->setObjectName(QStringLiteral("messageText"));
    m_text->setAccessibleName(QStringLiteral("نص الرسالة"));
    m_text->setFont(ui::Theme::pixelFont(15));
    m_text->setLayoutDirection(Qt::RightToLeft);
    m_text->setPlainText(m_state->initialText());
    ui::makeTextBox(m_text, 12);
    // Room for six lines.
    m_text->setFixedHeight(QFontMetrics(m_text->font()).lineSpacing() * 6 + 24);
    // Watches for the first focus, which tells a caret the merchant placed from the field's
    // initial position 0.
    m_text->installEventFilter(this);
    column->addWidget(m_text);

    m_save = new ui::FilledButton(info.saveText, accent, QStringLiteral("save"), content);
    m_save->setObjectName(QStringLiteral("saveTemplate"));
    m_save->setMinimumHeight(50);
    column->addWidget(m_save);
    column->addStretch();

    scroll->setContent(content);
    layout->addWidget(scroll);

    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // The button follows the state's saving flag, so it is disabled while a save runs and enabled
    // again when that save ends either way.
    connect(m_state, &WhatsAppTemplateState::changed, this,
            [this] { m_save->setEnabled(!m_state->isSaving()); });
    connect(m_state, &WhatsAppTemplateState::notice, this,
            [this](const Notice& notice) { showNotice(this, notice); });
}

bool WhatsAppTemplateEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_text && event->type() == QEvent::FocusIn)
        m_caretPlaced = true;
    // The event is only observed; passing it on lets the field handle its focus as usual.
    return QWidget::eventFilter(watched, event);
}

void WhatsAppTemplateEditor::insertPlaceholder(const QString& placeholder)
{
    const QTextCursor cursor = m_text->textCursor();
    // A field never focused still reports a cursor at 0, which would put the placeholder before
    // the stored text. The -1 positions ask for it at the end instead.
    const PlaceholderInsertion inserted =
        m_caretPlaced ? insertPlaceholderAtCursor(m_text->toPlainText(), cursor.selectionStart(),
                                                  cursor.selectionEnd(), placeholder)
                      : insertPlaceholderAtCursor(m_text->toPlainText(), -1, -1, placeholder);
    m_text->setPlainText(inserted.text);
    // `setPlainText` replaces the whole document and moves the cursor to the start, so the caret
    // has to be set again afterwards. It also clears the undo history.
    QTextCursor caret = m_text->textCursor();
    caret.setPosition(inserted.caret);
    m_text->setTextCursor(caret);
    // Set here as well, because `setFocus` need not deliver a focus event at once, for instance in
    // an inactive window. The next chip then goes in after this one.
    m_caretPlaced = true;
    m_text->setFocus();
}

QCoro::Task<> WhatsAppTemplateEditor::save()
{
    const ui::PageGuard guard(this);
    // Lives until the coroutine ends, so it spans the awaited save and is released on each return
    // path.
    const ui::WriteHold hold(this);
    const bool saved = co_await m_state->saveWhatsAppTemplate(m_text->toPlainText());
    // The guard is asked first, since the editor may have been destroyed during the save. On a
    // refused or failed save the state has already emitted any notice.
    if (guard.gone() || !saved)
        co_return;
    ui::closeOverlay(this, true);
}

QCoro::Task<> loadWhatsAppTemplate(QWidget* anchor, AppContext& context, TemplateKind kind, QColor accent)
{
    // Both the anchor and the state are tracked weakly, because either can be deleted while the
    // read is pending.
    const QPointer<QWidget> on(anchor);
    auto* state = new WhatsAppTemplateState(context, kind);
    const QPointer<WhatsAppTemplateState> held(state);
    const bool loaded = co_await state->loadWhatsAppTemplate();
    if (!on || !held || !loaded) {
        // The state has no parent yet, so it must be deleted by hand on this path. If it is
        // already gone, the pointer is null and the delete does nothing.
        delete held.data();
        co_return;
    }
    // Ownership of the state passes to the editor here; it must not be deleted separately after
    // this line.
    auto* editor = new WhatsAppTemplateEditor(held, accent);
    const ui::SheetOptions options = sheetOptions();
    ui::showBottomSheet(on, editor, options);
}

} // namespace velto::settings
