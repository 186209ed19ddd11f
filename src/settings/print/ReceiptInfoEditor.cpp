/*
 * Builds the receipt data editor, with two report pictures and the store's name, phones and notes,
 * and opens it once its state has loaded. loadPrintSettings creates the ReceiptInfoState, waits
 * for it and passes it to the editor, which takes ownership. The text fields are filled once and
 * read back only in save, while the pictures and the save button follow the state's changed
 * signal. A successful save closes the overlay with true; the close and back buttons close it
 * without a value.
 */
#include "settings/print/ReceiptInfoEditor.h"

#include "common/views/NoticeSnackBar.h"
#include "settings/print/ReceiptInfoState.h"
#include "settings/print/ReportImageCard.h"
#include "ui/FilledButton.h"
#include "ui/FittedScrollArea.h"
#include "ui/Icons.h"
#include "ui/LabelledField.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/PushButton.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WriteHold.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace velto::settings {

namespace {

// The editor's greatest width in pixels, and its width when no surrounding window can be measured.
constexpr int widest = 820;

QWidget* card(QWidget* parent)
{
    auto* box = new QWidget(parent);
    ui::setSurface(box, ui::Theme::mutedSurface, 16, ui::Theme::divider);
    return box;
}

// Puts a caption above a field. Adding the field to the layout makes the new box its parent,
// whatever parent it was created with, so the two are shown, moved and deleted together.
QWidget* captioned(const QString& caption, QWidget* field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QLabel* label = ui::textLabel(caption, 14, QFont::Bold, box);
    ui::setTextColour(label, ui::Theme::secondaryText);
    column->addWidget(label);
    column->addWidget(field);
    return box;
}

// Adds a labelled field to the column and returns only the line edit inside it, which is the part
// read and written later. The labelled field around it belongs to its parent widget.
QLineEdit* storeField(QVBoxLayout* column, QWidget* parent, const QString& label, const QString& hint,
                      const char* name, bool phone)
{
    auto* field = new ui::LabelledField(label, QString(), parent);
    QLineEdit* edit = field->edit();
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(hint);
    if (phone) {
        // A hint for on-screen keyboards and not a check: other characters can still arrive from a
        // hardware keyboard or by pasting.
        edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        // Phone numbers run left to right, also inside a right-to-left dialog.
        edit->setLayoutDirection(Qt::LeftToRight);
    }
    column->addWidget(field);
    return edit;
}

} // namespace

ReceiptInfoEditor::ReceiptInfoEditor(ReceiptInfoState* state, QColor accent, QWidget* parent)
    : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("ReceiptInfoEditor"));
    // The editor owns the state from here on and deletes it with itself, so the state must be on
    // the heap and no one else may delete it.
    m_state->setParent(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 12, 20, 16);
    outer->setSpacing(10);

    // The header: an icon, and the close button in its corner.
    auto* header = new QHBoxLayout;
    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("close"));
    close->setIcon(ui::icon(QStringLiteral("close"), ui::Theme::secondaryText, 22));
    close->setIconSize(QSize(22, 22));
    close->setFixedSize(36, 36);
    ui::makeBare(close);
    header->addStretch();
    header->addWidget(ui::iconLabel(QStringLiteral("receipt_long"), accent, 40, this));
    header->addStretch();
    header->addWidget(close, 0, Qt::AlignTop);
    outer->addLayout(header);
    QLabel* title = ui::centredLabel(QStringLiteral("تعديل بيانات الوصل"), 20, QFont::Bold, this);
    title->setObjectName(QStringLiteral("title"));
    ui::setTextColour(title, accent);
    outer->addWidget(title);
    QLabel* subtitle =
        ui::centredLabel(QStringLiteral("خصّص معلومات الوصل، أرقام الاتصال، وصور التقرير للموبايل والحاسوب"),
                         14, QFont::Normal, this);
    ui::setTextColour(subtitle, ui::Theme::secondaryText);
    outer->addWidget(subtitle);

    // Only the pictures and the store data scroll. The header and the buttons are added to the
    // outer layout, so they stay in view when the window is low.
    auto* scroll = new ui::FittedScrollArea(this);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(14);

    m_imagesBox = card(content);
    m_imagesBox->setObjectName(QStringLiteral("images"));
    m_imagesRow = new QBoxLayout(QBoxLayout::RightToLeft, m_imagesBox);
    m_imagesRow->setContentsMargins(14, 14, 14, 14);
    m_imagesRow->setSpacing(16);
    m_receiptCard = new ReportImageCard(accent, m_imagesBox);
    m_documentCard = new ReportImageCard(ui::Theme::blueGrey, m_imagesBox);
    // Both captioned pictures get a stretch of 1 and so share the space evenly.
    m_imagesRow->addWidget(
        captioned(QStringLiteral("صورة التقارير (80 ملم او 58 ملم)"), m_receiptCard, m_imagesBox), 1);
    m_imagesRow->addWidget(captioned(QStringLiteral("صورة التقارير (A4 او A5)"), m_documentCard, m_imagesBox),
                           1);
    // The box is watched rather than the editor, because the arrangement depends on the width the
    // box really gets inside the scroll area.
    m_imagesBox->installEventFilter(this);
    column->addWidget(m_imagesBox);

    QWidget* store = card(content);
    auto* storeColumn = new QVBoxLayout(store);
    storeColumn->setContentsMargins(14, 14, 14, 14);
    storeColumn->setSpacing(12);
    QLabel* storeTitle = ui::textLabel(QStringLiteral("بيانات المتجر"), 17, QFont::Bold, store);
    ui::setTextColour(storeTitle, ui::Theme::textColor);
    storeColumn->addWidget(storeTitle);
    m_storeName = storeField(storeColumn, store, QStringLiteral("اسم المحل"),
                             QStringLiteral("مثال: متجر المستقبل"), "storeName", false);
    m_phone1 = storeField(storeColumn, store, QStringLiteral("رقم الهاتف الأول"),
                          QStringLiteral("07xx xxx xxxx"), "phone1", true);
    m_phone2 = storeField(storeColumn, store, QStringLiteral("رقم الهاتف الثاني"), QStringLiteral("اختياري"),
                          "phone2", true);
    m_notes = new QPlainTextEdit(store);
    m_notes->setObjectName(QStringLiteral("notes"));
    m_notes->setPlaceholderText(QStringLiteral("يُفضّل الحضور ضمن أوقات الدوام ..."));
    m_notes->setFont(ui::Theme::pixelFont(15));
    // Room for three lines of the chosen font plus 24 pixels around them; a line spacing of 20
    // gives 84. The font has to be set first, since the height is measured from it.
    m_notes->setFixedHeight(QFontMetrics(m_notes->font()).lineSpacing() * 3 + 24);
    ui::makeTextBox(m_notes, 12);
    storeColumn->addWidget(captioned(QStringLiteral("ملاحظات على الوصل"), m_notes, store));
    column->addWidget(store);
    scroll->setContent(content);
    outer->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_back = new ui::PushButton(QStringLiteral("رجوع"), this);
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setMinimumHeight(48);
    m_back->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    ui::makeOutlined(m_back, ui::Theme::grey, 12);
    m_save = new ui::FilledButton(QStringLiteral("حفظ الإعدادات"), accent, QStringLiteral("save"), this);
    m_save->setObjectName(QStringLiteral("save"));
    m_save->setMinimumHeight(48);
    m_save->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    buttons->addWidget(m_back, 1);
    buttons->addWidget(m_save, 1);
    outer->addLayout(buttons);

    // The texts are copied in once. Later changed signals do not touch these fields, so picking a
    // picture does not overwrite what has been typed.
    m_storeName->setText(m_state->storeName());
    m_phone1->setText(m_state->phone1());
    m_phone2->setText(m_state->phone2());
    m_notes->setPlainText(m_state->notes());
    // The state was loaded before the editor existed and connected to it, so the first display
    // cannot wait for a changed signal.
    showImages();

    connect(close, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
    connect(m_back, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // The cards only report that a picture is wanted. The state does the picking, and showImages
    // is what puts the result on a card.
    connect(m_receiptCard, &ReportImageCard::pickRequested, this,
            [this] { m_state->pickReportImage(ReportImageSlot::Receipt); });
    connect(m_documentCard, &ReportImageCard::pickRequested, this,
            [this] { m_state->pickReportImage(ReportImageSlot::Document); });
    connect(m_state, &ReceiptInfoState::changed, this, &ReceiptInfoEditor::showImages);
    connect(m_state, &ReceiptInfoState::notice, this,
            [this](const Notice& notice) { showNotice(this, notice); });
}

ReportImageCard* ReceiptInfoEditor::imageCard(ReportImageSlot slot) const
{
    return slot == ReportImageSlot::Receipt ? m_receiptCard : m_documentCard;
}

// Brings the save button and both pictures in line with the state. It runs at each changed signal
// without knowing what changed, so it must stay cheap and repeatable.
void ReceiptInfoEditor::showImages()
{
    // Disabled while a save is running, so that a second click cannot start another one.
    m_save->setEnabled(!m_state->isSaving());
    for (ReportImageSlot slot : {ReportImageSlot::Receipt, ReportImageSlot::Document}) {
        imageCard(slot)->setPicture(m_state->image(slot).png);
    }
}

void ReceiptInfoEditor::arrangeImages()
{
    const QBoxLayout::Direction side =
        layoutDirection() == Qt::RightToLeft ? QBoxLayout::RightToLeft : QBoxLayout::LeftToRight;
    // The width of the box decides between one row and a column with the receipt picture on top.
    const QBoxLayout::Direction wanted =
        imagesSideBySide(m_imagesBox->width()) ? side : QBoxLayout::TopToBottom;
    // Leaves the layout alone while the direction stays the same, as this runs at every resize of
    // the box.
    if (m_imagesRow->direction() != wanted)
        m_imagesRow->setDirection(wanted);
}

bool ReceiptInfoEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Only reacts to the resize and does not consume it; the event goes on through the base class
    // and the box still handles it.
    if (watched == m_imagesBox && event->type() == QEvent::Resize)
        arrangeImages();
    return QWidget::eventFilter(watched, event);
}

// Started from the button without being awaited, so it has to cope by itself with the editor being
// closed before the state answers.
QCoro::Task<> ReceiptInfoEditor::save()
{
    const ui::PageGuard guard(this);
    // A local of the coroutine, so it stays in force across the wait and is released on each way
    // out.
    const ui::WriteHold hold(this);
    // The field texts are read here, before the wait; anything typed afterwards is not part of
    // this save.
    const bool saved = co_await m_state->savePrintSettings(m_storeName->text(), m_phone1->text(),
                                                           m_phone2->text(), m_notes->toPlainText());
    // Whether the editor is gone is tested before any member is touched again. After a failed save
    // the dialog stays open with its texts, so the user can try again.
    if (guard.gone() || !saved)
        co_return;
    ui::closeOverlay(this, true);
}

// Leaves 48 pixels of the window's width free, within 320 to 820, and takes at most 85 percent of
// its height. A window of 800 by 1000 gives a width of 752 and a height of at most 850.
QSize ReceiptInfoEditor::sizeHint() const
{
    const QWidget* frame = window();
    // While the editor is not yet inside another window, window() is the editor itself and says
    // nothing about the room there is.
    const int available = frame && frame != this ? frame->width() - 48 : widest;
    const int width = std::max(320, std::min(widest, available));
    const int tallest = frame && frame != this ? int(frame->height() * 0.85) : 900;
    const int wanted =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->sizeHint().height();
    // What does not fit under the limit is reached through the scroll area.
    return {width, std::min(tallest, wanted)};
}

// Loads first and shows the dialog only when the state reports Ready, so the editor's constructor
// can read the stored values directly.
QCoro::Task<> loadPrintSettings(QWidget* anchor, AppContext& context, QColor accent)
{
    const QPointer<QWidget> on(anchor);
    auto* state = new ReceiptInfoState(context);
    // The state has no parent during the load, so this function is responsible for it. The guarded
    // pointer turns null if the state is deleted meanwhile, and deleting null does nothing.
    const QPointer<ReceiptInfoState> held(state);
    const ReceiptInfoState::Opening opening = co_await state->load();
    // Covers both an anchor destroyed during the load and a load that did not end in Ready. No
    // editor has taken the state over, so it is deleted by hand.
    if (!on || opening != ReceiptInfoState::Opening::Ready) {
        delete held.data();
        co_return;
    }
    ui::DialogOptions options;
    options.barrierDismissible = false;
    options.escapeDismissible = true;
    options.horizontalInset = 24;
    // Ownership of the state passes to the editor in its constructor, so nothing is deleted here
    // after the dialog closes.
    co_await ui::showDialog(on, new ReceiptInfoEditor(state, accent), options);
}

} // namespace velto::settings
