/*
 * Builds the new-account page and joins its form body to the state object behind it. Edits, the
 * chosen account type and save presses go from the body to the state; the state answers with a
 * change signal, and the page redraws the body from the state's fields and saving flag. Notices
 * from the state and from the contact picker appear over the page, and a close request from the
 * state finishes it.
 */
#include "customers/CustomerFormScreen.h"

#include "customers/ContactPicking.h"
#include "customers/CustomerFormBody.h"
#include "customers/CustomerFormParts.h"
#include "customers/CustomerFormState.h"
#include "ui/Style.h"
#include "ui/Theme.h"
#include "ui/WriteHold.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velto::customers {

CustomerFormScreen::CustomerFormScreen(AppContext& context, QWidget* parent)
    : ui::Page(parent), m_context(context), m_state(new CustomerFormState(context, this)),
      m_body(new CustomerFormBody(
          {.contactsButton = true, .tapClearsFocus = true, .saveLabel = QStringLiteral("حفظ البيانات")}))
{
    setObjectName(QStringLiteral("CustomerFormScreen"));
    setTitle(QStringLiteral("فتح حساب جديد"));
    ui::setSurface(this, ui::Theme::mutedSurface);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(customerFormTitleBar(title(), false, this, this));
    column->addWidget(customerFormScroll(m_body, this), 1);

    connect(m_body, &CustomerFormBody::fieldEdited, m_state, &CustomerFormState::setField);
    connect(m_body, &CustomerFormBody::accountTypeChosen, m_state, &CustomerFormState::setAccountType);
    // The save can still be waiting for the backend when this call returns, so its task is handed
    // to the hold instead of being dropped.
    connect(m_body, &CustomerFormBody::saveRequested, m_state,
            [this] { ui::holdOpenWhile(this, m_state->saveNewCustomer()); });
    connect(m_body, &CustomerFormBody::attachmentsRequested, this, &CustomerFormScreen::openAttachments);
    ContactPicking* contacts = m_state->contacts();
    connect(m_body, &CustomerFormBody::contactsRequested, contacts,
            [contacts] { contacts->requestContactsPermission(); });
    connect(contacts, &ContactPicking::notice, this,
            [this, contacts](const Notice& n, ContactsNoticeAction action) {
                if (action == ContactsNoticeAction::OpenSettings) {
                    // The notice's button may be pressed long after this handler has returned. The
                    // guarded pointer turns to null when the picker is destroyed, and the press
                    // then does nothing.
                    const QPointer<ContactPicking> picking(contacts);
                    showCustomerNotice(this, n, QStringLiteral("الإعدادات"), [picking] {
                        if (picking)
                            picking->openAppSettings();
                    });
                } else {
                    showCustomerNotice(this, n);
                }
            });
    connect(m_state, &CustomerFormState::changed, this, &CustomerFormScreen::render);
    connect(m_state, &CustomerFormState::notice, this,
            [this](const Notice& n) { showCustomerNotice(this, n); });
    connect(m_state, &CustomerFormState::closeRequested, this, [this] { finish(); });
    // The state chose its starting account type before anything was connected to it, so the first
    // drawing has to be asked for here.
    render();
    m_body->startOpening();
}

void CustomerFormScreen::render()
{
    m_body->render(m_state->fields(), m_state->saving());
}

void CustomerFormScreen::openAttachments()
{
    // The sheet starts from the photos already held; the list it reports replaces them through
    // setAttachments(), whose change signal redraws the body.
    openCustomerAttachmentsSheet(
        this, m_context, m_state->fields().attachments(), SourceSheetClosing::BeforePicking,
        [state = m_state](const QStringList& files) { state->setAttachments(files); });
}

} // namespace velto::customers
