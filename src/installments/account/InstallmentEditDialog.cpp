/*
 * Lets the merchant edit one contract in a form that mirrors what InstallmentEditState holds.
 * Input goes into that state through setText(), setGroupId() and pickEditImage(), and render()
 * copies the state back into the widgets when it or the contract's InstallmentDetailsState emits
 * changed(). A waiting page stands in for the form until the groups are loaded. Saving is left to
 * the edit state, whose saved signal closes the dialog. showEditDialog() builds the dialog, opens
 * its state and waits for the dialog to end.
 */
#include "installments/account/InstallmentEditDialog.h"

#include "common/AppContext.h"
#include "core/Clock.h"
#include "installments/account/ContractPhoto.h"
#include "installments/account/InstallmentDetailsState.h"
#include "ui/BusyButton.h"
#include "ui/BusyIndicator.h"
#include "ui/DatePicker.h"
#include "ui/DropDown.h"
#include "ui/Icons.h"
#include "ui/LabelledField.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WriteHold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::installments {

namespace {

// The empty photo box: an icon and "إضافة صورة"; a tap picks a photo.
class AddPhotoBox : public QWidget
{
public:
    explicit AddPhotoBox(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("addPhotoBox"));
        // A QWidget subclass paints a style sheet background only with this attribute set.
        setAttribute(Qt::WA_StyledBackground);
        setFixedHeight(160);
        setCursor(Qt::PointingHandCursor);
        ui::setSurface(this, ui::Theme::mutedSurface, 16, ui::Theme::outline);
        auto* column = new QVBoxLayout(this);
        column->addStretch();
        column->addWidget(ui::iconLabel(QStringLiteral("add_a_photo"), ui::Theme::grey, 40, this), 0,
                          Qt::AlignHCenter);
        QLabel* text = ui::centredLabel(QStringLiteral("إضافة صورة"), 14, QFont::Normal, this);
        ui::setTextColour(text, ui::Theme::secondaryText);
        column->addWidget(text);
        column->addStretch();
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

// The dialog keeps a reference to `details`, so that state has to outlive it.
InstallmentEditDialog::InstallmentEditDialog(InstallmentDetailsState& details, QWidget* parent)
    : QWidget(parent), m_details(details), m_state(new InstallmentEditState(details, this))
{
    setObjectName(QStringLiteral("InstallmentEditDialog"));
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(ui::iconLabel(QStringLiteral("edit_note"), ui::Theme::primary, 26, this));
    title->addWidget(ui::textLabel(QStringLiteral("تعديل بيانات القسط"), 20, QFont::Bold, this), 1);
    column->addLayout(title);

    auto* holder = new QWidget(this);
    // The order of the addWidget() calls fixes the pages: 0 is the waiting page and 1 the form,
    // the numbers render() switches between.
    m_stack = new QStackedLayout(holder);
    auto* waiting = new QWidget(holder);
    auto* waitingColumn = new QVBoxLayout(waiting);
    waitingColumn->addStretch();
    waitingColumn->addWidget(new ui::BusyIndicator(waiting, 36, ui::Theme::primary), 0, Qt::AlignHCenter);
    waitingColumn->addStretch();
    m_stack->addWidget(waiting);

    auto* scroll = new QScrollArea(holder);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* form = new QWidget;
    ui::setSurface(form, ui::Theme::white);
    auto* outer = new QVBoxLayout(form);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* fieldsBox = new QWidget(form);
    outer->addLayout(ui::readableColumn(fieldsBox));
    auto* fields = new QVBoxLayout(fieldsBox);
    fields->setContentsMargins(4, 4, 4, 4);
    fields->setSpacing(10);

    // The photo and the empty box take the same place in the form: render() shows one and hides
    // the other, and a tap on either picks a new photo.
    m_photo = new ContractPhoto(160, fieldsBox);
    m_photoEmpty = new AddPhotoBox([this] { m_state->pickEditImage(); }, fieldsBox);
    connect(m_photo, &ContractPhoto::tapped, this, [this] { m_state->pickEditImage(); });
    fields->addWidget(m_photo);
    fields->addWidget(m_photoEmpty);

    fields->addWidget(
        addField(Field::Item, QStringLiteral("اسم الصنف"), QStringLiteral("inventory_2"), false, fieldsBox));
    fields->addWidget(addField(Field::Sponsor, QStringLiteral("اسم الكفيل"), QStringLiteral("verified_user"),
                               false, fieldsBox));
    QLabel* groupCaption = ui::textLabel(QStringLiteral("اسم المجموعة"), 14, QFont::DemiBold, fieldsBox);
    ui::setTextColour(groupCaption, ui::Theme::captionText);
    fields->addWidget(groupCaption);
    m_group = new ui::DropDown(QStringLiteral("groups"), fieldsBox);
    m_group->setObjectName(QStringLiteral("groupChoice"));
    fields->addWidget(m_group);
    fields->addWidget(
        addField(Field::Price, QStringLiteral("سعر الشراء"), QStringLiteral("sell"), false, fieldsBox));
    fields->addWidget(addField(Field::Rate, QStringLiteral("نسبة الفائدة (%)"), QStringLiteral("percent"),
                               false, fieldsBox));
    fields->addWidget(addField(Field::Total, QStringLiteral("المبلغ بعد الفائدة"), QStringLiteral("payments"),
                               false, fieldsBox));
    // Read-only, like the paid amount below: addField() connects no input for them, so they change
    // only when render() copies a new text from the state.
    fields->addWidget(addField(Field::Remaining, QStringLiteral("المبلغ المتبقي"),
                               QStringLiteral("account_balance_wallet"), true, fieldsBox));
    fields->addWidget(addField(Field::Paid, QStringLiteral("المبالغ المسددة"), QStringLiteral("price_check"),
                               true, fieldsBox));
    fields->addWidget(addField(Field::Monthly, QStringLiteral("القسط الشهري"),
                               QStringLiteral("calendar_month"), false, fieldsBox));
    // A date field shows one calendar: the button at its end that opens the picker.
    for (Field day : {Field::StartDate, Field::DueDate}) {
        ui::LabelledField* f = addField(
            day, day == Field::StartDate ? QStringLiteral("تاريخ البدء") : QStringLiteral("تاريخ الاستحقاق"),
            QString(), false, fieldsBox);
        f->edit()->setPlaceholderText(QStringLiteral("yyyy-MM-dd"));
        auto* pick = new QToolButton(f->box());
        pick->setObjectName(QStringLiteral("pickDate"));
        pick->setIcon(ui::icon(QStringLiteral("calendar_today"), ui::Theme::primary, 22));
        pick->setIconSize(QSize(22, 22));
        ui::makeBare(pick);
        f->box()->layout()->addWidget(pick);
        // `day` is captured by value, since the loop variable is gone by the time the button is
        // clicked.
        connect(pick, &QToolButton::clicked, this, [this, day] { pickEditDate(day); });
        fields->addWidget(f);
    }
    QLabel* notesCaption = ui::textLabel(QStringLiteral("الملاحظات"), 14, QFont::DemiBold, fieldsBox);
    ui::setTextColour(notesCaption, ui::Theme::captionText);
    fields->addWidget(notesCaption);
    m_notes = new QPlainTextEdit(fieldsBox);
    m_notes->setObjectName(QStringLiteral("notes"));
    ui::makeTextBox(m_notes, 12);
    // Room for three lines of text plus 24 pixels: a line spacing of 17 gives 17 * 3 + 24 = 75.
    m_notes->setFixedHeight(QFontMetrics(m_notes->font()).lineSpacing() * 3 + 24);
    fields->addWidget(m_notes);
    outer->addStretch();
    // Comes after the form has its layout, which QScrollArea needs in place to size and show the
    // widget. The scroll area takes ownership of the form here.
    scroll->setWidget(form);
    m_stack->addWidget(scroll);
    column->addWidget(holder, 1);

    // The buttons stand under the fields, within the same reading span.
    auto* buttonsBox = new QWidget(this);
    auto* buttons = new QHBoxLayout(buttonsBox);
    buttons->setContentsMargins(4, 0, 4, 0);
    buttons->setSpacing(12);
    m_cancel = ui::dialogTextButton(QStringLiteral("إلغاء"), buttonsBox);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_save = new ui::BusyButton(QStringLiteral("حفظ التعديلات"), buttonsBox);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setIcon(ui::icon(QStringLiteral("save"), ui::Theme::white, 20));
    ui::makeFilled(m_save, ui::Theme::primary, 12);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    buttons->addWidget(m_save);
    column->addLayout(ui::readableColumn(buttonsBox));

    connect(m_cancel, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
    // Clicking save does not close the dialog by itself. The closing comes from the saved signal
    // below, so a save that ends without it leaves the form open with its texts.
    connect(m_save, &QPushButton::clicked, this,
            [this] { ui::holdOpenWhile(this, m_state->saveInstallmentEdit()); });
    // activated comes from a user's choice only, so setCurrentIndex() in render() does not write
    // back into the state. The item data is the group id, empty for the first entry.
    connect(m_group, &QComboBox::activated, this,
            [this](int index) { m_state->setGroupId(m_group->itemData(index).toString()); });
    // textChanged also fires for setPlainText(), unlike textEdited on the line edits; m_filling
    // keeps render() from feeding its own text back as input.
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_filling)
            m_state->setText(Field::Notes, m_notes->toPlainText());
    });
    connect(m_state, &InstallmentEditState::changed, this, &InstallmentEditDialog::render);
    // Needed as well because the photo and the saving flag are read from the details state, not
    // from the edit state.
    connect(&m_details, &InstallmentDetailsState::changed, this, &InstallmentEditDialog::render);
    connect(m_state, &InstallmentEditState::saved, this, [this] { ui::closeOverlay(this); });
    render();
}

ui::LabelledField* InstallmentEditDialog::addField(Field f, const QString& label, const QString& icon,
                                                   bool readOnly, QWidget* parent)
{
    auto* field = new ui::LabelledField(label, icon, parent);
    field->setObjectName(label);
    field->edit()->setReadOnly(readOnly);
    field->setMuted(readOnly);
    m_fields.insert(f, field);
    // textEdited fires for typing and not for setText(), so render() can fill the field without
    // coming back here. `f` is also the key in m_fields under which render() finds the text to
    // show.
    if (!readOnly) {
        connect(field->edit(), &QLineEdit::textEdited, this,
                [this, f](const QString& text) { m_state->setText(f, text); });
    }
    return field;
}

void InstallmentEditDialog::render()
{
    m_filling = true;
    m_stack->setCurrentIndex(m_state->groupsLoaded() ? 1 : 0);
    const std::optional<QString>& image = m_details.itemImage();
    const bool hasPhoto = image && !image->isEmpty();
    if (hasPhoto)
        m_photo->showPhoto(*image);
    // A stored photo that yields no picture counts as none, so the user gets the box to add one.
    // picture() is asked only after showPhoto() has run for the present image; a picture left from
    // an earlier one does not count.
    const bool showsPhoto = hasPhoto && !m_photo->picture().isNull();
    m_photo->setVisible(showsPhoto);
    m_photoEmpty->setVisible(!showsPhoto);
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        QLineEdit* edit = it.value()->edit();
        const QString text = m_state->text(it.key());
        // setText() moves the cursor to the end, so an equal text is not set again; otherwise
        // typing in the middle of a field would lose its place on a render.
        if (edit->text() != text)
            edit->setText(text);
    }
    if (m_notes->toPlainText() != m_state->text(Field::Notes))
        m_notes->setPlainText(m_state->text(Field::Notes));
    // The extra one is the "no group" entry: with 3 groups a filled list has 4 entries and is left
    // alone. A new box has 0 entries, so it is filled even when there are no groups, since 0
    // differs from 1.
    if (m_group->count() != m_state->groups().size() + 1) {
        m_group->clear();
        m_group->addItem(QStringLiteral("لا توجد مجموعة"), QString());
        for (const GroupChoice& g : m_state->groups())
            m_group->addItem(g.name, g.id);
    }
    // findData() gives -1 for an id that is not in the list; the choice then falls to entry 0, "no
    // group".
    const int chosen = m_group->findData(m_state->groupId());
    m_group->setCurrentIndex(chosen >= 0 ? chosen : 0);
    m_save->setBusy(m_details.editSaving());
    m_filling = false;
}

QCoro::Task<> InstallmentEditDialog::pickEditDate(Field f)
{
    // Taken before the wait, as the dialog can be closed while the calendar is open.
    const ui::PageGuard guard(this);
    ui::DatePickerOptions options;
    options.initial = m_details.context().clock.today();
    options.first = QDate(2000, 1, 1);
    options.last = QDate(2100, 1, 1);
    const std::optional<QDate> day = co_await ui::showDatePicker(this, options);
    if (guard.gone() || !day)
        co_return;
    // 5 March 2024 becomes "2024-03-05". It goes to the state and not into the line edit, so a
    // picked date takes the same way as a typed one.
    m_state->setText(f, day->toString(QStringLiteral("yyyy-MM-dd")));
}

QCoro::Task<> InstallmentEditDialog::showEditDialog(QWidget* anchor, InstallmentDetailsState& details)
{
    auto* dialog = new InstallmentEditDialog(details);
    ui::DialogOptions options;
    // A tap outside does not close the form, which keeps typed changes from being lost to a stray
    // touch; Escape still closes it.
    options.barrierDismissible = false;
    options.escapeDismissible = true;
    options.cornerRadius = 20;
    options.horizontalInset = 10;
    options.verticalInset = 20;
    options.fillWidth = true;
    options.durationMs = 300;
    // Has to come before the co_await: code after it would run only once the wait for the dialog
    // is over.
    dialog->state()->open();
    co_await ui::showDialog(anchor, dialog, options);
}

} // namespace velto::installments
