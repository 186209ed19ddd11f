/*
 * Builds the accounts page and keeps it in step with a `CustomersState`, which owns the rows,
 * counts, search text and chosen kind. Input goes one way, from the search field, chips and cards
 * into the state; the state answers with its `changed` signal, and one render pass then redraws
 * the title, chips and body. Cards are reused by a virtual list, so their handlers ask the card
 * which account it holds at that moment. Opening another page is a coroutine that waits for that
 * page to close and then checks that this one still exists before touching the state.
 */
#include "customers/CustomersScreen.h"

#include "common/AppContext.h"
#include "common/views/NoticeSnackBar.h"
#include "customers/CustomerAttachmentsScreen.h"
#include "customers/CustomerCard.h"
#include "customers/CustomerDeleteConfirmDialog.h"
#include "customers/CustomerEditScreen.h"
#include "customers/CustomerFormScreen.h"
#include "customers/CustomerPortalLinkSheet.h"
#include "customers/CustomersState.h"
#include "ui/Animations.h"
#include "ui/ChoiceChipGroup.h"
#include "ui/FilledButton.h"
#include "ui/IconFigure.h"
#include "ui/LabelledField.h"
#include "ui/Navigator.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/VirtualColumn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velto::customers {

namespace {

constexpr int kListMargins = 12;

} // namespace

// The state is created before any widget because the title, chips and empty text take their first
// wording from it. It is a child of the page and is destroyed with it.
CustomersScreen::CustomersScreen(AppContext& context, QWidget* parent)
    : ui::Page(parent), m_context(context), m_state(new CustomersState(context, this))
{
    setObjectName(QStringLiteral("CustomersScreen"));
    setTitle(QStringLiteral("الحسابات"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->setSpacing(12);

    auto* bar = new QHBoxLayout;
    m_title = ui::textLabel(m_state->title(), 22, QFont::Bold, this);
    m_title->setWordWrap(false);
    ui::setTextColour(m_title, ui::Theme::textColor);
    ui::fadeIn(m_title, 500);
    m_shownTitle = m_state->title();
    bar->addWidget(m_title);
    bar->addStretch();
    m_newAccount =
        new ui::FilledButton(QStringLiteral("فتح حساب"), ui::Theme::primary, QStringLiteral("add"), this, 12);
    m_newAccount->setObjectName(QStringLiteral("newAccount"));
    m_newAccount->setMinimumHeight(42);
    // The label and its icon whole, with room at the sides.
    m_newAccount->setMinimumWidth(m_newAccount->sizeHint().width() + 32);
    bar->addWidget(m_newAccount);
    layout->addLayout(bar);

    auto* field = new ui::LabelledField(QStringLiteral("بحث بالاسم"), QStringLiteral("search"), this);
    // The caption is hidden because the placeholder below carries the same words.
    field->caption()->hide();
    field->errorLabel()->hide();
    m_search = field->edit();
    m_search->setObjectName(QStringLiteral("customerSearch"));
    m_search->setPlaceholderText(QStringLiteral("بحث بالاسم"));
    layout->addWidget(field);

    m_chips = new ui::ChoiceChipGroup(this);
    // The order of these two calls matters: `render` finds the customer chip at index 0 and the
    // supplier chip at index 1.
    m_chips->addChip(m_state->customerChipText(), int(IdentityKind::Customer));
    m_chips->addChip(m_state->supplierChipText(), int(IdentityKind::Supplier));
    m_chips->setAccent(ui::Theme::primary);
    m_chips->setSelectedValue(int(m_state->kind()));
    layout->addWidget(m_chips);

    m_body = new QStackedWidget(this);
    m_loadingView = buildLoadingView();
    m_emptyView = buildEmptyView();
    m_list = new ui::VirtualColumn(this);
    m_list->setObjectName(QStringLiteral("customerList"));
    m_list->setMargins(kListMargins);
    m_list->setSpacing(10);
    // The factory only creates and connects a card; the binder fills it for a row, and may do so
    // many times for the same card.
    m_list->setFactory([this](QWidget* parent) { return makeCard(parent); });
    m_list->setBinder([this](QWidget* w, int row) { bindCard(w, row); });
    m_body->addWidget(m_loadingView);
    m_body->addWidget(m_emptyView);
    m_body->addWidget(m_list);
    layout->addWidget(m_body, 1);

    connect(m_state, &CustomersState::changed, this, &CustomersScreen::render);
    connect(m_state, &CustomersState::notice, this, [this](const Notice& n) { showPlainNotice(this, n); });
    // Without this callback `deleteCustomer` returns before it deletes anything.
    m_state->setConfirm([this] { return CustomerDeleteConfirmDialog::ask(this); });
    connect(m_search, &QLineEdit::textChanged, m_state, &CustomersState::setSearchText);
    // The chip value is the kind stored as an int, cast back here. With the state as receiver, the
    // connection ends when the state does.
    connect(m_chips, &ui::ChoiceChipGroup::selected, m_state,
            [state = m_state](const QVariant& v) { state->selectType(IdentityKind(v.toInt())); });
    connect(m_newAccount, &QPushButton::clicked, this, [this] { openNewAccount(); });

    // Comes after the connections, since `load` emits `changed` before its first wait: the loading
    // figure is thus already chosen when the constructor returns.
    render();
    m_state->load();
}

QWidget* CustomersScreen::currentBody() const
{
    return m_body->currentWidget();
}

CustomerCard* CustomersScreen::cardAt(int row) const
{
    // Null when the list has no card for that row, so callers must check.
    return qobject_cast<CustomerCard*>(m_list->widgetFor(row));
}

QWidget* CustomersScreen::buildLoadingView()
{
    auto* view = new QWidget(this);
    auto* column = new QVBoxLayout(view);
    column->addStretch();
    column->addWidget(new ui::IconFigure(QStringLiteral("manage_search"), ui::Theme::primary, 200,
                                         ui::IconFigure::Motion::Repeat, view),
                      0, Qt::AlignHCenter);
    QLabel* text = ui::centredLabel(QStringLiteral("جاري تحميل البيانات..."), 16, QFont::Bold, view);
    ui::setTextColour(text, ui::Theme::primary);
    column->addWidget(text);
    column->addStretch();
    return view;
}

QWidget* CustomersScreen::buildEmptyView()
{
    auto* view = new QWidget(this);
    auto* column = new QVBoxLayout(view);
    column->setSpacing(8);
    column->addStretch();
    column->addWidget(new ui::IconFigure(QStringLiteral("group_off"), ui::Theme::grey, 200,
                                         ui::IconFigure::Motion::Once, view),
                      0, Qt::AlignHCenter);
    // Kept in a member because its wording follows the selected kind and `render` rewrites it.
    m_emptyText = ui::centredLabel(m_state->emptyText(), 18, QFont::Bold, view);
    column->addWidget(m_emptyText);
    QLabel* hint = ui::centredLabel(QStringLiteral("اضغط على زر \"فتح حساب\" لإنشاء حساب جديد"), 14,
                                    QFont::Normal, view);
    ui::setTextColour(hint, ui::Theme::secondaryText);
    column->addWidget(hint);
    column->addStretch();
    return view;
}

// Runs on every `changed` signal, several times per load, so it must be cheap to repeat and must
// not restart animations when nothing new is shown.
void CustomersScreen::render()
{
    const QString title = m_state->title();
    // The fade plays only when the wording differs, which happens on a change of kind; otherwise
    // each search keystroke would replay it.
    if (title != m_shownTitle) {
        m_shownTitle = title;
        m_title->setText(title);
        ui::fadeIn(m_title, 500);
    }
    const QList<ui::ChoiceChip*> chips = m_chips->chips();
    chips.at(0)->setText(m_state->customerChipText());
    chips.at(1)->setText(m_state->supplierChipText());
    // Should the chip group report this as a selection, `selectType` ignores it, because the kind
    // is already the current one.
    m_chips->setSelectedValue(int(m_state->kind()));
    m_emptyText->setText(m_state->emptyText());

    // Loading wins over rows: during a reload the state still holds the former rows, but the
    // loading figure covers them and the list is given 0 rows.
    QWidget* body = m_list;
    if (m_state->isLoading())
        body = m_loadingView;
    else if (m_state->shownRows().isEmpty())
        body = m_emptyView;
    // Must be tested before the current widget is switched; afterwards the two would be equal and
    // the fade would never start.
    if (body == m_emptyView && m_body->currentWidget() != m_emptyView)
        ui::fadeIn(m_emptyView, 500);
    m_body->setCurrentWidget(body);
    // Only the cards in view are filled again; the rest of the rows cost nothing.
    m_list->setRowCount(body == m_list ? int(m_state->shownRows().size()) : 0);
}

QWidget* CustomersScreen::makeCard(QWidget* parent)
{
    // Connected once per card, not per row. The lambdas read the id or row from the card when
    // clicked, because a captured id would go stale as soon as the card is bound to another row.
    auto* card = new CustomerCard(parent);
    connect(card, &CustomerCard::editRequested, this, [this, card] { openEdit(card->customerId()); });
    connect(card, &CustomerCard::linkRequested, this, [this, card] {
        // The sheet runs on its own; the list neither waits for it nor reloads after it.
        openPortalLinkSheet(this, m_context, card->customerId());
    });
    connect(card, &CustomerCard::attachmentsRequested, this,
            [this, card] { openAttachments(card->customerId()); });
    connect(card, &CustomerCard::deleteRequested, this,
            [this, card] { m_state->deleteCustomer(card->row(), card->installmentCount()); });
    return card;
}

void CustomersScreen::bindCard(QWidget* widget, int row)
{
    // The cast relies on the list handing back only widgets made by `makeCard`.
    auto* card = static_cast<CustomerCard*>(widget);
    const RowList& rows = m_state->shownRows();
    // A row outside the present rows leaves the card as it was.
    if (row < 0 || row >= rows.size())
        return;
    // The margins are taken off both sides: a viewport of 600 gives a card width of 576.
    card->setWide(CustomerCard::wideFor(m_list->viewport()->width() - 2 * kListMargins));
    const RowMap& r = rows.at(row);
    card->setRow(r, m_state->installmentCount(r.text(QStringLiteral("id"))));
}

// Reloads after the form closes whatever its result, unlike `openEdit`.
QCoro::Task<> CustomersScreen::openNewAccount()
{
    ui::Navigator* navigator = ui::Navigator::of(this);
    if (!navigator)
        co_return;
    // The page may be destroyed while the form is open, so the guard is asked before `m_state` is
    // used again.
    const ui::PageGuard guard(this);
    co_await navigator->push(new CustomerFormScreen(m_context));
    if (guard.gone())
        co_return;
    m_state->load();
}

// The id is taken by value: the coroutine outlives the click handler that passed it, and a
// reference could dangle after the wait.
QCoro::Task<> CustomersScreen::openEdit(QString customerId)
{
    ui::Navigator* navigator = ui::Navigator::of(this);
    if (!navigator)
        co_return;
    const ui::PageGuard guard(this);
    const QVariant result = co_await navigator->push(new CustomerEditScreen(m_context, customerId));
    if (guard.gone())
        co_return;
    // Only a boolean true reloads the list; a page closed with no result, or with another type of
    // value, leaves it alone.
    if (result.typeId() == QMetaType::Bool && result.toBool())
        m_state->load();
}

QCoro::Task<> CustomersScreen::openAttachments(QString customerId)
{
    ui::Navigator* navigator = ui::Navigator::of(this);
    if (!navigator)
        co_return;
    // Claimed after the navigator check, since an early return past this point would leave the
    // attachments marked as open. Nothing comes back when they are open already or nobody is
    // signed in.
    const std::optional<QString> userId = m_state->beginAttachments();
    if (!userId)
        co_return;
    const ui::PageGuard guard(this);
    co_await navigator->push(new CustomerAttachmentsScreen(m_context, customerId, *userId));
    if (guard.gone())
        co_return;
    m_state->endAttachments();
}

} // namespace velto::customers
