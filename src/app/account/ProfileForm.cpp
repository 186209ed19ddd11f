/*
 * Lays out the profile editor for a merchant or a portal customer and keeps it in step with a
 * ProfileFormState. User edits go to the state through its setters, and each changed signal brings
 * the state back into the widgets through render(). The identity decides how the phone is shown
 * and whether the city is a list or free text. The constructor wires the signals and renders once
 * before it starts the load.
 */
#include "app/account/ProfileForm.h"

#include "app/account/SettingsFormParts.h"
#include "common/AppContext.h"
#include "common/SignUpRules.h"
#include "common/views/NoticeSnackBar.h"
#include "ui/BusyButton.h"
#include "ui/CircularPhoto.h"
#include "ui/LabelledField.h"
#include "ui/PhoneField.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WriteHold.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::app {

ProfileForm::ProfileForm(AppContext& context, IdentityKind identity, std::function<void()> close,
                         QWidget* parent)
    : QWidget(parent), m_state(new ProfileFormState(context, identity, this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The loading view and the form share one layout, and render() shows exactly one of them.
    m_loading = loadingView(this);
    outer->addWidget(m_loading);
    // The fields scroll; the save button stays below them, whole, whatever the panel's height.
    m_form = new QWidget(this);
    outer->addWidget(m_form);
    auto* formColumn = new QVBoxLayout(m_form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(12);
    auto* scroll = new QScrollArea(m_form);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    formColumn->addWidget(scroll, 1);
    auto* body = new QWidget;
    scroll->setWidget(body);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addLayout(formHeader(QStringLiteral("تعديل الملف الشخصي"), close, body));

    m_photo = new QToolButton(body);
    m_photo->setObjectName(QStringLiteral("profilePhoto"));
    m_photo->setFixedSize(120, 120);
    m_photo->setIconSize(QSize(120, 120));
    m_photo->setCursor(Qt::PointingHandCursor);
    ui::makeBare(m_photo);
    connect(m_photo, &QToolButton::clicked, m_state, [this] { m_state->pickPhoto(); });
    layout->addWidget(m_photo, 0, Qt::AlignHCenter);

    m_name = new ui::LabelledField(QStringLiteral("الاسم الكامل"), QStringLiteral("person"), body);
    // textEdited fires for the user's typing only, so the setText() in render() does not come back
    // as an edit. The other text fields use it for the same reason.
    connect(m_name->edit(), &QLineEdit::textEdited, m_state,
            [this](const QString& t) { m_state->setName(t); });
    layout->addWidget(m_name);
    const bool customer = identity == IdentityKind::PortalCustomer;
    m_phone = new ui::LabelledField(QStringLiteral("رقم الهاتف"),
                                    customer ? QStringLiteral("phone") : QString(), body);
    if (customer) {
        // The customer's phone as the account keeps it ("+964…"), read left to right.
        m_phone->edit()->setLayoutDirection(Qt::LeftToRight);
        // Under a right-to-left layout AlignLeft alone can be mirrored; AlignAbsolute keeps it on
        // the physical left.
        m_phone->edit()->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    } else {
        ui::makePhoneField(m_phone);
    }
    // The phone is display only: no signal carries it back to the state.
    m_phone->edit()->setReadOnly(true);
    m_phone->setEnabled(false);
    layout->addWidget(m_phone);
    layout->addWidget(ui::textLabel(QStringLiteral("الجنس"), 14, QFont::DemiBold, body));
    m_gender = dropDown({QStringLiteral("ذكر"), QStringLiteral("أنثى")}, QStringLiteral("اختر الجنس"),
                        QString(), body);
    // activated fires only when the user picks an entry, so the setCurrentIndex() calls in
    // render() do not write to the state.
    connect(m_gender, &QComboBox::activated, m_state,
            [this](int i) { m_state->setGender(m_gender->itemText(i)); });
    layout->addWidget(m_gender);
    // Just one of m_governorate and m_city is created, and the other must stay null, because
    // render() tests the pointers instead of the identity.
    if (identity == IdentityKind::Merchant) {
        layout->addWidget(ui::textLabel(QStringLiteral("المحافظة"), 14, QFont::DemiBold, body));
        m_governorate = dropDown(governorates(), QStringLiteral("المحافظة"), QStringLiteral("place"), body);
        connect(m_governorate, &QComboBox::activated, m_state,
                [this](int i) { m_state->chooseGovernorate(m_governorate->itemText(i)); });
        layout->addWidget(m_governorate);
    } else {
        // The customer's city is any text: the sign-up's governorate or another.
        m_city = new ui::LabelledField(QStringLiteral("المدينة"), QStringLiteral("location_city"), body);
        connect(m_city->edit(), &QLineEdit::textEdited, m_state,
                [this](const QString& t) { m_state->setCityText(t); });
        layout->addWidget(m_city);
    }
    m_district = new ui::LabelledField(QStringLiteral("المنطقة"), QStringLiteral("location_city"), body);
    connect(m_district->edit(), &QLineEdit::textEdited, m_state,
            [this](const QString& t) { m_state->setDistrict(t); });
    layout->addWidget(m_district);
    layout->addStretch();
    m_save = makeSaveButton(m_form);
    m_save->setAction([this]() -> QCoro::Task<> {
        // Lives in the coroutine's frame, so it lasts until saveProfile() has finished, not just
        // until the first suspension.
        const ui::WriteHold hold(this);
        co_await m_state->saveProfile();
    });
    formColumn->addWidget(m_save);

    connect(m_state, &ProfileFormState::changed, this, &ProfileForm::render);
    connect(m_state, &ProfileFormState::notice, this, [this](const Notice& n) { showNotice(this, n); });
    // The same callback serves the header and the state's own request to close.
    connect(m_state, &ProfileFormState::closeRequested, this, close);
    render();
    m_state->loadProfile();
}

// Copies the whole state into the widgets. It runs on every changed signal, possibly while the
// user is typing, so it must not disturb a field that already shows the right text.
void ProfileForm::render()
{
    m_loading->setVisible(m_state->loading());
    m_form->setVisible(!m_state->loading());
    // setText() moves the caret to the end even for equal text, which would throw the user out of
    // the middle of a word.
    if (m_name->edit()->text() != m_state->name())
        m_name->edit()->setText(m_state->name());
    // Needs no such test, since nobody types in the phone field.
    m_phone->edit()->setText(m_state->phoneText());
    if (m_district->edit()->text() != m_state->district())
        m_district->edit()->setText(m_state->district());
    // Index -1 shows no selection. findText() also answers -1 for a value that is not in the list,
    // so such a value appears as not chosen.
    m_gender->setCurrentIndex(m_state->gender() ? m_gender->findText(*m_state->gender()) : -1);
    if (m_governorate)
        m_governorate->setCurrentIndex(
            m_state->governorate() ? m_governorate->findText(*m_state->governorate()) : -1);
    if (m_city && m_city->edit()->text() != m_state->cityText())
        m_city->edit()->setText(m_state->cityText());
    m_save->setBusy(m_state->saving());

    std::optional<QByteArray> photo;
    // Base64 is plain ASCII, so toLatin1() loses nothing. Without a stored photo the optional
    // stays empty and is passed on like that.
    if (m_state->photoBase64())
        photo = QByteArray::fromBase64(m_state->photoBase64()->toLatin1());
    m_photo->setIcon(QIcon(ui::circularPhoto(photo, 120, 60, ui::Theme::blueAccent, ui::Theme::blueAccent)));
}

} // namespace velto::app
