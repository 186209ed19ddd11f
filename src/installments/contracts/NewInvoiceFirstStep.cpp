/*
 * Lays out the form's first page and keeps it in step with the shared NewInvoiceFormState. Typed
 * text goes from the line edits straight into the state, while taps on the customer, the group and
 * the photo only leave as signals, for the owner to open a picker. Values come back through
 * render, which reads the state again and rewrites each field and the photo tile. The page holds
 * no values of its own beyond what its widgets show.
 */
#include "installments/contracts/NewInvoiceFirstStep.h"

#include "installments/contracts/NewInvoiceFormState.h"
#include "installments/contracts/PickerDialogFrame.h"
#include "ui/Icons.h"
#include "ui/LabelledField.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::installments {

namespace {

ui::LabelledField* pickerField(const QString& label, const QString& hint, const QString& icon,
                               QWidget* parent)
{
    // The hint is a placeholder, so it shows only while the field is empty and is never taken for
    // a chosen value.
    auto* field = new ui::LabelledField(label, icon, parent);
    field->edit()->setPlaceholderText(hint);
    return field;
}

} // namespace

// The photo's icon and text take m_photo as their parent, and members are initialised in the order
// the class declares them, so m_photo must stay declared before both.
NewInvoiceFirstStep::NewInvoiceFirstStep(NewInvoiceFormState& form, QWidget* parent)
    : QWidget(parent), m_form(&form),
      m_customer(pickerField(QStringLiteral("اسم العميل"), QStringLiteral("اختر العميل"),
                             QStringLiteral("search"), this)),
      m_guarantor(
          new ui::LabelledField(QStringLiteral("اسم الكفيل"), QStringLiteral("person_outline"), this)),
      m_group(pickerField(QStringLiteral("المجموعة"), QStringLiteral("اختر المجموعة"),
                          QStringLiteral("groups"), this)),
      m_item(new ui::LabelledField(QStringLiteral("نوع الصنف المباع"), QStringLiteral("inventory_2"), this)),
      m_notes(new ui::LabelledField(QStringLiteral("ملاحظات الفاتورة"), QStringLiteral("notes"), this)),
      m_photo(new QPushButton(this)), m_photoIcon(new QLabel(m_photo)),
      m_photoText(ui::textLabel(QString(), 15, QFont::DemiBold, m_photo))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(m_customer);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(12);
    // The two fields share the row 4 to 5: of 372 pixels, 12 go to the gap and the other 360 split
    // into 160 and 200, as long as the fields' minimum sizes allow it.
    pair->addWidget(m_guarantor, 4);
    pair->addWidget(m_group, 5);
    layout->addLayout(pair);
    layout->addWidget(m_item);
    layout->addWidget(m_notes);

    m_photo->setObjectName(QStringLiteral("itemPhotoTile"));
    m_photo->setCursor(Qt::PointingHandCursor);
    m_photo->setMinimumHeight(64);
    auto* tile = new QHBoxLayout(m_photo);
    tile->setContentsMargins(16, 8, 16, 8);
    tile->setSpacing(10);
    tile->addStretch(1);
    tile->addWidget(m_photoIcon);
    tile->addWidget(m_photoText);
    tile->addStretch(1);
    // The icon and the text let the mouse through, so a press on them counts as a press on the
    // tile.
    m_photoIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_photoText->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_photo);
    layout->addStretch(1);

    // These two fields report a tap through eventFilter below instead of a clicked signal, which
    // is why this widget is handed over with them.
    makeTappable(m_customer, this);
    makeTappable(m_group, this);
    connect(m_photo, &QPushButton::clicked, this, &NewInvoiceFirstStep::photoTapped);
    // textChanged fires for text set by code as well as for typing, so these handlers must do no
    // more than store the value. The state is held by a QPointer and tested each time, because it
    // can be destroyed before this page.
    connect(m_guarantor->edit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_form)
            m_form->setGuarantor(text);
    });
    connect(m_item->edit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_form)
            m_form->setItem(text);
    });
    connect(m_notes->edit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_form)
            m_form->setNotes(text);
    });
    // Comes last because it writes to all the fields and the tile, which must exist by then; a
    // form opened again shows its earlier values from the start.
    render();
}

void NewInvoiceFirstStep::render()
{
    // Once the state is gone there is nothing to read, and the fields keep what they last showed.
    if (!m_form)
        return;
    showFieldText(m_customer->edit(), m_form->customerName());
    showFieldText(m_guarantor->edit(), m_form->guarantor());
    showFieldText(m_group->edit(), m_form->groupFieldText());
    showFieldText(m_item->edit(), m_form->item());
    showFieldText(m_notes->edit(), m_form->notes());
    // Icon, words, text colour and surface all follow this one flag, so the tile cannot show a mix
    // of both states.
    const bool chosen = m_form->pickedItemImage().has_value();
    const QColor tone = chosen ? ui::Theme::primaryDark : ui::Theme::blueDark;
    m_photoIcon->setPixmap(
        ui::iconPixmap(chosen ? QStringLiteral("check_circle") : QStringLiteral("add_a_photo"), tone, 26));
    m_photoText->setText(chosen ? QStringLiteral("تم اختيار الصورة") : QStringLiteral("إضافة صورة للصنف"));
    ui::setTextColour(m_photoText, tone);
    ui::setTintedSurface(m_photo, chosen ? ui::Theme::primary : ui::Theme::blue, 12);
}

bool NewInvoiceFirstStep::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the event, so the field does not handle the tap as well. Events that
    // are no tap on these two fields go on to the base class.
    if (isTapOn(m_customer, watched, event)) {
        emit customerTapped();
        return true;
    }
    if (isTapOn(m_group, watched, event)) {
        emit groupTapped();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velto::installments
