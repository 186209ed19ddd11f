/*
 * Builds the form and keeps its widgets in step with a CustomerFormFields. Data runs in a loop: a
 * user action leaves as a signal, and render() brings the resulting values back into the widgets,
 * so the owner of the fields decides what is shown. Between renders the form remembers the name
 * error and the attachments state it last showed, so that a repeated render neither moves the
 * focus nor restyles the attachments button.
 */
#include "customers/CustomerFormBody.h"

#include "customers/AccountTypeSelector.h"
#include "customers/CustomerFormFields.h"
#include "customers/CustomerFormParts.h"
#include "customers/CustomerRecord.h"
#include "ui/Animations.h"
#include "ui/BusyButton.h"
#include "ui/Icons.h"
#include "ui/LabelledField.h"
#include "ui/PushButton.h"
#include "ui/ShadowLayer.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace velto::customers {

namespace {

constexpr int kOpeningMs = 800;

// The icon in front of each personal field.
QString fieldIcon(const QString& column)
{
    // Built once, on the first call. A column missing here gets an empty icon name, so a column
    // added to personalFieldColumns() needs an entry too.
    static const QHash<QString, QString> icons{
        {QStringLiteral("cust_name"), QStringLiteral("person")},
        {QStringLiteral("cust_phone"), QStringLiteral("phone")},
        {QStringLiteral("cust_age"), QStringLiteral("cake")},
        {QStringLiteral("cust_address"), QStringLiteral("location_on")},
        {QStringLiteral("cust_card_number"), QStringLiteral("credit_card")},
        {QStringLiteral("cust_note"), QStringLiteral("note")},
        {QStringLiteral("spon_name"), QStringLiteral("person_outline")},
        {QStringLiteral("spon_phone"), QStringLiteral("phone_android")},
        {QStringLiteral("spon_address"), QStringLiteral("home")},
        {QStringLiteral("spon_kinship"), QStringLiteral("people")},
        {QStringLiteral("spon_card_number"), QStringLiteral("assignment_ind")},
    };
    return icons.value(column);
}

} // namespace

CustomerFormBody::CustomerFormBody(const Options& options, QWidget* parent)
    : QWidget(parent), m_options(options), m_problem(ui::textLabel(QString(), 14, QFont::Medium, this)),
      m_type(new AccountTypeSelector(this)), m_attachments(new ui::PushButton(QString(), this)),
      m_save(new ui::BusyButton(options.saveLabel, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_problem->setObjectName(QStringLiteral("formProblem"));
    ui::setTextColour(m_problem, ui::Theme::errorText);
    m_problem->hide();
    column->addWidget(m_problem);

    column->addWidget(m_type);
    connect(m_type, &AccountTypeSelector::accountTypeChosen, this, &CustomerFormBody::accountTypeChosen);
    // addSpacing comes on top of the layout's own spacing: 30 - 12 = 18 extra pixels, which with
    // the 12 make a gap of 30.
    column->addSpacing(30 - column->spacing());

    const QStringList& columns = personalFieldColumns();
    column->addWidget(customerFormSectionTitle(QStringLiteral("معلومات العميل الأساسية"), this));
    for (int i = 0; i < columns.size(); ++i) {
        // The columns come in one list, the customer's first; index kCustomerSectionFields is
        // where the guarantor's part begins, so reordering personalFieldColumns() can put a field
        // under the wrong title.
        if (i == kCustomerSectionFields) {
            column->addSpacing(8);
            column->addWidget(customerFormSectionTitle(QStringLiteral("معلومات الكفيل"), this));
        }
        addField(column, columns.at(i), fieldIcon(columns.at(i)));
    }

    column->addSpacing(8);
    m_attachments->setObjectName(QStringLiteral("attachmentsButton"));
    m_attachments->setMinimumHeight(55);
    m_attachments->setCursor(Qt::PointingHandCursor);
    m_attachments->setFont(ui::Theme::pixelFont(15, QFont::Bold));
    m_attachments->setIconSize(QSize(24, 24));
    connect(m_attachments, &QPushButton::clicked, this, &CustomerFormBody::attachmentsRequested);
    column->addWidget(m_attachments);
    showAttachmentsAdded(false);

    column->addSpacing(30 - column->spacing());
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setFixedHeight(50);
    m_save->setFont(ui::Theme::pixelFont(16, QFont::Bold));
    m_save->setIcon(ui::icon(QStringLiteral("save"), ui::Theme::white, 22));
    m_save->setIconSize(QSize(22, 22));
    m_save->setCursor(Qt::PointingHandCursor);
    ui::makeGradientFilled(m_save, ui::Theme::primary, ui::Theme::primaryDark, 12);
    ui::shadowBehind(m_save, 12, 14, 60, 4);
    connect(m_save, &QPushButton::clicked, this, &CustomerFormBody::saveRequested);
    column->addWidget(m_save);
}

void CustomerFormBody::addField(QVBoxLayout* column, const QString& name, const QString& icon)
{
    auto* field = customerTextField(name, icon, this);
    m_fields.insert(name, field);
    // textEdited fires for the user's changes only, not for setText(), so the texts render() sets
    // are not reported back as edits. The name is captured by value because the lambda outlives
    // this call.
    connect(field->edit(), &QLineEdit::textEdited, this,
            [this, name](const QString& text) { emit fieldEdited(name, text); });
    // Only the phone field, with the option on, shares a row with the contacts button; otherwise
    // m_contacts stays null.
    if (name != QLatin1String("cust_phone") || !m_options.contactsButton) {
        column->addWidget(field);
        return;
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(field, 1);
    m_contacts = new QToolButton(this);
    m_contacts->setObjectName(QStringLiteral("contactsButton"));
    m_contacts->setToolTip(QStringLiteral("اختر من جهات الاتصال"));
    m_contacts->setAccessibleName(QStringLiteral("اختر من جهات الاتصال"));
    m_contacts->setIcon(ui::icon(QStringLiteral("contacts"), ui::Theme::primary, 28));
    m_contacts->setIconSize(QSize(28, 28));
    m_contacts->setFixedSize(44, 44);
    m_contacts->setCursor(Qt::PointingHandCursor);
    ui::makeBare(m_contacts);
    connect(m_contacts, &QToolButton::clicked, this, &CustomerFormBody::contactsRequested);
    // Level with the field's box, below its label.
    row->addWidget(m_contacts, 0, Qt::AlignBottom);
    column->addLayout(row);
}

void CustomerFormBody::showAttachmentsAdded(bool added)
{
    // m_attachmentsShown starts without a value, which equals neither true nor false, so the
    // constructor's call with false is not skipped and gives the button its first text, icon and
    // colour. Later renders with the same state return here.
    if (m_attachmentsShown == added)
        return;
    m_attachmentsShown = added;
    const QColor colour = added ? ui::Theme::green : ui::Theme::blue;
    m_attachments->setText(added ? QStringLiteral("تمت إضافة المرفقات")
                                 : QStringLiteral("إضافة مرفقات للعميل"));
    m_attachments->setIcon(
        ui::icon(added ? QStringLiteral("check_circle") : QStringLiteral("add_photo_alternate"),
                 ui::Theme::white, 24));
    ui::makeFilled(m_attachments, colour, 12);
}

void CustomerFormBody::render(const CustomerFormFields& fields, bool saving, bool canSave)
{
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        const QString text = fields.field(it.key());
        // setText() moves the caret to the end, so a field whose text already matches is left
        // alone; otherwise a render after each keystroke would throw the caret out of the middle
        // of a word.
        if (it.value()->edit()->text() != text)
            it.value()->edit()->setText(text);
    }
    ui::LabelledField* name = m_fields.value(QStringLiteral("cust_name"));
    // True only when an error appears where none was shown, so it must be worked out before
    // m_shownNameError is overwritten. Example: the first save press with an empty name scrolls to
    // the field; a second press, or an edit of the phone while the message stands, renders the
    // same error and leaves scroll position and focus alone.
    const bool newlyRefused = !fields.nameError().isEmpty() && m_shownNameError.isEmpty();
    m_shownNameError = fields.nameError();
    name->setError(fields.nameError());
    if (newlyRefused)
        bringIntoView(name);
    m_type->setAccountType(fields.accountType());
    showAttachmentsAdded(fields.attachmentsAdded());
    m_save->setBusy(saving);
    // During a save canSave is not applied; the render after the save sets the enabled state
    // again.
    if (!saving)
        m_save->setEnabled(canSave);
}

void CustomerFormBody::bringIntoView(ui::LabelledField* field)
{
    // The form scrolls: a message above the part in view would go unseen.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        // The nearest scrolling area above the form is used, with a vertical margin of 24 pixels
        // around the field. Without one, only the focus moves.
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            area->ensureWidgetVisible(field, 0, 24);
            break;
        }
    }
    field->edit()->setFocus(Qt::OtherFocusReason);
}

void CustomerFormBody::setProblem(const QString& text)
{
    m_problem->setText(text);
    m_problem->setVisible(!text.isEmpty());
}

void CustomerFormBody::startOpening()
{
    ui::fadeAndGrowIn(this, kOpeningMs, 0.95, ui::easeOutBack(), QEasingCurve::InOutCubic);
}

void CustomerFormBody::mousePressEvent(QMouseEvent* event)
{
    if (m_options.tapClearsFocus) {
        // Only a focus inside this form is cleared; a focused widget elsewhere in the window keeps
        // it.
        if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            focused->clearFocus();
    }
    QWidget::mousePressEvent(event);
}

} // namespace velto::customers
