/*
 * Connects the customer form to the state object that loads and saves the customer. Edits flow
 * from the form's signals into the state, and the state's changed signal makes render() push the
 * current values back into the form. Loading and editing are two pages of one stack, chosen by the
 * state's loading flag. Notices and the request to close also come from the state.
 */
#include "customers/CustomerEditScreen.h"

#include "customers/CustomerEditSkeleton.h"
#include "customers/CustomerEditState.h"
#include "customers/CustomerFormBody.h"
#include "customers/CustomerFormParts.h"
#include "ui/Style.h"
#include "ui/Theme.h"
#include "ui/WriteHold.h"

#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velto::customers {

CustomerEditScreen::CustomerEditScreen(AppContext& context, QString customerId, QWidget* parent)
    : ui::Page(parent), m_context(context),
      m_state(new CustomerEditState(context, std::move(customerId), this)),
      m_body(new CustomerFormBody({.saveLabel = QStringLiteral("تعديل البيانات")})),
      m_skeleton(new CustomerEditSkeleton)
{
    setObjectName(QStringLiteral("CustomerEditScreen"));
    setTitle(QStringLiteral("تعديل بيانات العميل"));
    ui::setSurface(this, ui::Theme::mutedSurface);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(customerFormTitleBar(title(), true, this, this));
    m_pages = new QStackedLayout;
    column->addLayout(m_pages, 1);
    m_loadingView = customerFormScroll(m_skeleton, this);
    m_pages->addWidget(m_loadingView);
    m_form = customerFormScroll(m_body, this);
    m_pages->addWidget(m_form);

    connect(m_body, &CustomerFormBody::fieldEdited, m_state, &CustomerEditState::setField);
    connect(m_body, &CustomerFormBody::accountTypeChosen, m_state, &CustomerEditState::setAccountType);
    // The task of the running update is handed to holdOpenWhile() together with this page, tying
    // the page to the save in progress.
    connect(m_body, &CustomerFormBody::saveRequested, m_state,
            [this] { ui::holdOpenWhile(this, m_state->updateCustomer()); });
    connect(m_body, &CustomerFormBody::attachmentsRequested, this, &CustomerEditScreen::openAttachments);
    connect(m_state, &CustomerEditState::changed, this, &CustomerEditScreen::render);
    connect(m_state, &CustomerEditState::notice, this,
            [this](const Notice& n) { showCustomerNotice(this, n); });
    connect(m_state, &CustomerEditState::closeRequested, this, [this] { finish(true); });
    render();
    m_body->startOpening();
    // Started last, with the signals connected and the first render done, so nothing the load
    // reports can be missed.
    m_state->loadCustomerForEdit();
}

void CustomerEditScreen::render()
{
    // A failed load also ends on the form page once loading() is false, which is why the problem
    // text is set on the form. It is set at every render and so follows loadFailed() both ways.
    m_pages->setCurrentWidget(m_state->loading() ? m_loadingView : m_form);
    m_body->setProblem(
        m_state->loadFailed()
            ? QStringLiteral("تعذر تحميل بيانات العميل، لا يمكن حفظ التعديلات. ارجع وحاول مرة أخرى.")
            : QString());
    m_body->render(m_state->fields(), m_state->saving(), m_state->canSave());
}

void CustomerEditScreen::openAttachments()
{
    // The sheet edits its own copy of the list, so each change has to come back through this
    // callback, which replaces the whole list in the state. AfterPicking keeps the source sheet
    // open until the picker is done.
    openCustomerAttachmentsSheet(
        this, m_context, m_state->fields().attachments(), SourceSheetClosing::AfterPicking,
        [state = m_state](const QStringList& files) { state->setAttachments(files); });
}

} // namespace velto::customers
