/*
 * Builds the page of one customer's debt items and turns its buttons into calls on DebtPageState,
 * which holds the items, the total and the flags. The constructor builds the lasting widgets,
 * wires the signals and starts the first load. From then on the state emits changed() and render()
 * redraws what varies, so the handlers leave the rows and the total alone. The handlers are
 * coroutines that wait for a dialog, a request or a pushed page; those with work left afterwards
 * first ask a PageGuard whether the screen is still there.
 */
#include "debtbooks/DebtPageScreen.h"

#include "common/AppContext.h"
#include "common/views/NoticeSnackBar.h"
#include "core/Clock.h"
#include "debtbooks/CreditLimitExceededDialog.h"
#include "debtbooks/DebtBookRules.h"
#include "debtbooks/DebtEntryTile.h"
#include "debtbooks/DebtInvoicePreviewScreen.h"
#include "debtbooks/DebtInvoiceSending.h"
#include "debtbooks/DebtPageRules.h"
#include "debtbooks/DebtViews.h"
#include "ui/Animations.h"
#include "ui/BackBar.h"
#include "ui/BusyButton.h"
#include "ui/FilledButton.h"
#include "ui/Icons.h"
#include "ui/Navigator.h"
#include "ui/PlaceholderBlock.h"
#include "ui/ShimmerEffect.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WhatsAppMark.h"
#include "ui/WriteHold.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velto::debtbooks {

namespace {

// Below this width the add card stacks its field over a row of the price and a short button.
constexpr int kWideAddCard = 600;

// The box comes without a layout: the error, customer and add cards each install their own, with
// their own margins.
QWidget* card(QWidget* parent)
{
    auto* box = new QWidget(parent);
    ui::setSurface(box, ui::Theme::background, 14, ui::Theme::divider);
    return box;
}

} // namespace

// The state is created before any widget because the title and the customer line read args() from
// it. It is a child of the screen, so Qt deletes it along with the screen.
DebtPageScreen::DebtPageScreen(AppContext& context, DebtPageArgs args, QWidget* parent)
    : ui::Page(parent), m_context(context), m_state(new DebtPageState(context, std::move(args), this))
{
    setObjectName(QStringLiteral("DebtPageScreen"));
    const QString title = QStringLiteral("صفحة: ") + m_state->args().pageName;
    setTitle(title);
    ui::setSurface(this, ui::Theme::mutedSurface);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ui::backBar(this, title));

    m_body = new QStackedWidget(this);
    // The placeholder has to be added first: render() reaches the real content as
    // m_body->widget(1), which holds only while the scroll area is the second page.
    m_placeholder = buildPlaceholder();
    m_body->addWidget(m_placeholder);

    auto* scroll = new QScrollArea(m_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent; scroll->setWidget() takes ownership once the layout is filled.
    m_content = new QWidget;
    ui::setSurface(m_content, ui::Theme::mutedSurface);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);

    // Sits above the customer and the items instead of replacing them, because a failed reload
    // leaves the earlier items in the state and they stay readable.
    m_error = card(m_content);
    {
        auto* row = new QHBoxLayout(m_error);
        row->setContentsMargins(16, 14, 16, 14);
        row->addWidget(ui::iconLabel(QStringLiteral("error_outline"), ui::Theme::red, 28, m_error));
        QLabel* text =
            ui::textLabel(QStringLiteral("حدث خطأ أثناء تحميل البيانات"), 16, QFont::Bold, m_error);
        ui::setTextColour(text, ui::Theme::red);
        row->addWidget(text, 1);
    }
    column->addWidget(m_error);

    QWidget* customer = card(m_content);
    {
        auto* row = new QHBoxLayout(customer);
        row->setContentsMargins(16, 12, 16, 12);
        row->addWidget(ui::iconLabel(QStringLiteral("person"), ui::Theme::primary, 26, customer));
        m_customer = ui::textLabel(QString(), 16, QFont::Normal, customer);
        m_customer->setObjectName(QStringLiteral("pageCustomer"));
        m_customer->setWordWrap(true);
        m_customer->setTextFormat(Qt::RichText);
        // The bold name needs rich text, so the name is escaped, or a less-than sign in it would
        // be read as markup. It is shortened before that, since cutting escaped text could split
        // an entity in the middle.
        m_customer->setText(QStringLiteral("اسم الزبون: <b>") +
                            shortenedName(m_state->args().customerName, 25).toHtmlEscaped() +
                            QStringLiteral("</b>"));
        row->addWidget(m_customer, 1);
    }
    column->addWidget(customer);
    column->addWidget(buildAddCard());

    auto* header = new QWidget(m_content);
    ui::setTopRoundedSurface(header, ui::Theme::navy, 10);
    {
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(16, 10, 16, 10);
        QLabel* name = ui::textLabel(QStringLiteral("اسم المادة"), 15, QFont::Bold, header);
        QLabel* price = ui::centredLabel(QStringLiteral("السعر"), 15, QFont::Bold, header);
        ui::setTextColour(name, ui::Theme::white);
        ui::setTextColour(price, ui::Theme::white);
        row->addWidget(name, 3);
        row->addWidget(price, 1);
    }
    auto* table = new QVBoxLayout;
    table->setSpacing(0);
    table->addWidget(header);
    // The rows scroll in an area of their own whose height resizeEvent() fixes, so the total and
    // the buttons below keep their place however many items there are.
    m_itemsBox = new QScrollArea(m_content);
    m_itemsBox->setObjectName(QStringLiteral("itemsBox"));
    {
        auto* box = static_cast<QScrollArea*>(m_itemsBox);
        box->setWidgetResizable(true);
        box->setFrameShape(QFrame::NoFrame);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* inner = new QWidget;
        ui::setSurface(inner, ui::Theme::background);
        m_itemsColumn = new QVBoxLayout(inner);
        m_itemsColumn->setContentsMargins(0, 0, 0, 0);
        m_itemsColumn->setSpacing(0);
        m_empty = new QWidget(inner);
        auto* empty = new QVBoxLayout(m_empty);
        empty->addStretch();
        empty->addWidget(ui::iconLabel(QStringLiteral("inventory_2"), ui::Theme::grey, 72, m_empty), 0,
                         Qt::AlignHCenter);
        QLabel* none = ui::centredLabel(QStringLiteral("لا توجد مدخلات"), 16, QFont::Bold, m_empty);
        ui::setTextColour(none, ui::Theme::grey);
        empty->addWidget(none);
        empty->addStretch();
        // While visible, this view has stretch 1 against the spacer's 0 and takes all the spare
        // height. Once render() hides it, the spacer takes that height and holds the rows at the
        // top.
        m_itemsColumn->addWidget(m_empty, 1);
        m_itemsColumn->addStretch();
        box->setWidget(inner);
    }
    table->addWidget(m_itemsBox);
    auto* totalBar = new QWidget(m_content);
    ui::setBottomRoundedSurface(totalBar, ui::Theme::blueDark, 10);
    {
        auto* row = new QHBoxLayout(totalBar);
        row->setContentsMargins(16, 12, 16, 12);
        QLabel* label = ui::textLabel(QStringLiteral("المجموع الكلي"), 16, QFont::Bold, totalBar);
        ui::setTextColour(label, ui::Theme::white);
        m_total = ui::textLabel(QString(), 18, QFont::Bold, totalBar);
        m_total->setObjectName(QStringLiteral("pageTotal"));
        ui::setTextColour(m_total, ui::Theme::white);
        row->addWidget(label, 1);
        row->addWidget(m_total);
    }
    table->addWidget(totalBar);
    column->addLayout(table);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_print = new ui::FilledButton(QStringLiteral("طباعة البيانات"), ui::Theme::orange,
                                   QStringLiteral("print"), m_content);
    m_print->setObjectName(QStringLiteral("printInvoice"));
    m_print->setMinimumHeight(50);
    m_send = new ui::BusyButton(QStringLiteral("إرسال الفاتورة بالواتساب"), m_content);
    m_send->setObjectName(QStringLiteral("sendInvoice"));
    m_send->setIcon(QIcon(ui::whatsAppMark(22, ui::Theme::white)));
    m_send->setMinimumHeight(50);
    m_send->setFont(ui::Theme::pixelFont(15, QFont::Bold));
    ui::makeFilled(m_send, ui::Theme::green, 12, ui::Theme::grey);
    actions->addWidget(m_print, 1);
    actions->addWidget(m_send, 1);
    column->addLayout(actions);
    column->addStretch();
    scroll->setWidget(m_content);
    m_body->addWidget(scroll);
    layout->addWidget(m_body, 1);
    // The whole body fades in along ease-in-out over 800 ms (the first, undelayed, of a row).
    ui::staggeredFadeIn(m_body, 0, 800);

    // The signals are connected before the loads below, because a QCoro task starts running when
    // it is called: loadDebtEntries() emits its first changed() before it returns here.
    connect(m_state, &DebtPageState::changed, this, &DebtPageScreen::render);
    connect(m_state, &DebtPageState::notice, this, [this](const Notice& n) { showDebtNotice(this, n); });
    // The button and Enter in the price field start the same coroutine without waiting for it. A
    // second press during a running add is answered with Busy by the state.
    connect(m_add, &QPushButton::clicked, this, [this] { addItem(); });
    connect(m_price, &QLineEdit::returnPressed, this, [this] { addItem(); });
    connect(m_print, &QPushButton::clicked, this, [this] { openDebtInvoicePreview(); });
    connect(m_send, &QPushButton::clicked, this, [this] { sendInvoice(); });
    render();
    // Fills the user id that addDebtEntry() writes into a new row; without it every valid add that
    // gets past the limit question would end as Failed. loadDebtEntries() reads the stored id by
    // itself.
    m_state->loadDebtPageUserId();
    m_state->loadDebtEntries();
}

// Only creates the widgets. Their cells, the column stretches and the button's text come from
// arrangeAddCard(), which therefore has to run after all three exist.
QWidget* DebtPageScreen::buildAddCard()
{
    QWidget* box = card(m_content);
    m_addGrid = new QGridLayout(box);
    m_addGrid->setContentsMargins(14, 14, 14, 14);
    m_addGrid->setHorizontalSpacing(10);
    m_addGrid->setVerticalSpacing(10);
    m_item = new QLineEdit(box);
    m_item->setObjectName(QStringLiteral("itemName"));
    m_item->setPlaceholderText(QStringLiteral("اسم المادة"));
    m_item->setMinimumHeight(46);
    m_item->addAction(ui::icon(QStringLiteral("shopping_bag"), ui::Theme::primary, 20),
                      QLineEdit::LeadingPosition);
    m_price = new QLineEdit(box);
    m_price->setObjectName(QStringLiteral("itemPrice"));
    m_price->setPlaceholderText(QStringLiteral("السعر"));
    m_price->setMinimumHeight(46);
    // Only a hint for on-screen keyboards: other text can still be typed or pasted, and
    // addDebtEntry() decides what counts as a price.
    m_price->setInputMethodHints(Qt::ImhDigitsOnly);
    m_price->addAction(ui::icon(QStringLiteral("payments"), ui::Theme::primary, 20),
                       QLineEdit::LeadingPosition);
    for (QLineEdit* edit : {m_item, m_price})
        ui::makeTextBox(edit, 10);
    m_add = new ui::FilledButton(QStringLiteral("إضافة المادة"), ui::Theme::green,
                                 QStringLiteral("add_circle"), box);
    m_add->setObjectName(QStringLiteral("addItem"));
    m_add->setMinimumHeight(46);
    arrangeAddCard();
    return box;
}

// Picks one of two grids by the screen's width: 599 gives the narrow one, 600 the wide one, and a
// width of 0 counts as wide. It runs on each resize and returns early while the choice stays the
// same.
void DebtPageScreen::arrangeAddCard()
{
    const bool narrow = width() > 0 && width() < kWideAddCard;
    // m_narrow starts as false, so a first call at a wide width would look unchanged; the still
    // empty grid is what lets that call through.
    if (narrow == m_narrow && m_addGrid->count() > 0)
        return;
    m_narrow = narrow;
    // The old cells are given up first because the widgets trade places: the button spans row 1 in
    // the wide grid, and in the narrow one the price takes the start of that row.
    for (QWidget* w :
         {static_cast<QWidget*>(m_item), static_cast<QWidget*>(m_price), static_cast<QWidget*>(m_add)})
        m_addGrid->removeWidget(w);
    if (narrow) {
        m_addGrid->addWidget(m_item, 0, 0, 1, 2);
        m_addGrid->addWidget(m_price, 1, 0);
        m_addGrid->addWidget(m_add, 1, 1);
        // Stretches belong to the columns and outlast the widgets in them, so both branches set
        // both. With 0 for the second column, the spare width goes to the price.
        m_addGrid->setColumnStretch(0, 1);
        m_addGrid->setColumnStretch(1, 0);
        m_add->setText(QStringLiteral("إضافة"));
    } else {
        m_addGrid->addWidget(m_item, 0, 0);
        m_addGrid->addWidget(m_price, 0, 1);
        m_addGrid->addWidget(m_add, 1, 0, 1, 2);
        // The item gets 70 of 98 parts of the shared width and the price 28, about 71% and 29%.
        m_addGrid->setColumnStretch(0, 70);
        m_addGrid->setColumnStretch(1, 28);
        m_add->setText(QStringLiteral("إضافة المادة"));
    }
}

// Made without a parent; the stack adopts it when it is added. It depends on no data, so the same
// widget serves each later reload.
QWidget* DebtPageScreen::buildPlaceholder()
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);
    const auto block = [box](int height) {
        auto* b = new ui::PlaceholderBlock(QSize(200, height), 12, box);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return b;
    };
    column->addWidget(block(70));
    column->addWidget(block(140));
    column->addWidget(block(44));
    for (int i = 0; i < 6; ++i) {
        auto* row = new QHBoxLayout;
        row->addWidget(new ui::PlaceholderBlock(QSize(30, 30), 15, box));
        auto* bars = new QVBoxLayout;
        auto* longBar = new ui::PlaceholderBlock(QSize(220, 12), 6, box);
        auto* shortBar = new ui::PlaceholderBlock(QSize(110, 12), 6, box);
        bars->addWidget(longBar);
        bars->addWidget(shortBar);
        row->addLayout(bars, 1);
        column->addLayout(row);
    }
    column->addWidget(block(56));
    column->addStretch();
    ui::applyShimmer(box);
    return box;
}

// Searches all levels, since the tiles are children of the scroll area's inner widget and not of
// the area itself.
QList<DebtEntryTile*> DebtPageScreen::tiles() const
{
    return m_itemsBox->findChildren<DebtEntryTile*>();
}

bool DebtPageScreen::showsPlaceholder() const
{
    return m_body->currentWidget() == m_placeholder;
}

// Runs on each changed(), which does not say what changed, so every varying widget is set from the
// state each time. A change of the sending flag alone also rebuilds the rows.
void DebtPageScreen::render()
{
    m_body->setCurrentWidget(m_state->isLoading() ? m_placeholder : m_body->widget(1));
    m_error->setVisible(m_state->loadFailed());
    m_total->setText(leftToRight(formatPageAmount(m_state->total())));
    m_send->setBusy(m_state->isSending());
    m_send->setText(m_state->isSending() ? QStringLiteral("جاري الإرسال...")
                                         : QStringLiteral("إرسال الفاتورة بالواتساب"));
    // Every row is built anew: after a reload all start closed and are numbered from 1.
    const QList<DebtEntryTile*> old = tiles();
    // Deleted at once and not with deleteLater(): a tile still waiting for deletion would remain a
    // child, and tiles() would go on returning it.
    for (DebtEntryTile* tile : old) {
        m_itemsColumn->removeWidget(tile);
        delete tile;
    }
    const RowList& items = m_state->items();
    m_empty->setVisible(items.isEmpty());
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto* tile = new DebtEntryTile(int(i), items.at(i));
        // Inserting at i keeps the tiles in item order ahead of the empty view and the spacer.
        // With three items those two end up at indexes 3 and 4.
        m_itemsColumn->insertWidget(int(i), tile);
        if (i + 1 < items.size())
            tile->setContentsMargins(0, 0, 0, 1);
        connect(tile, &DebtEntryTile::deleteRequested, this,
                [this](const QString& id) { requestEntryDeletion(id); });
    }
}

void DebtPageScreen::resizeEvent(QResizeEvent* event)
{
    ui::Page::resizeEvent(event);
    arrangeAddCard();
    // The list takes 40% of the screen's height but no less than 160: a height of 800 gives 320,
    // while 300 would give 120 and is raised to 160.
    m_itemsBox->setFixedHeight(std::max(160, int(height() * 0.4)));
}

QCoro::Task<> DebtPageScreen::addItem()
{
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    const ui::PageGuard guard(this);
    const QPointer<DebtPageScreen> self(this);
    // This lambda is a coroutine, and its captures live in the lambda object, so that object must
    // last while the question is open. addDebtEntry() takes the function by value and so holds a
    // copy for that time. The QPointer turns null if the screen is destroyed.
    const DebtPageState::ConfirmLimit confirm = [self](double limit, double totalAfter) -> QCoro::Task<bool> {
        return confirmCreditLimitExceeded(self, limit, totalAfter);
    };
    const ui::WriteHold hold(this);
    // Both texts are read before the first suspension, so typing during the question or the
    // request does not alter the item being saved.
    const DebtPageState::AddOutcome outcome =
        co_await m_state->addDebtEntry(m_item->text(), m_price->text(), confirm);
    if (guard.gone())
        co_return;
    if (outcome == DebtPageState::AddOutcome::Saved) {
        m_item->clear();
        m_price->clear();
    }
    m_item->setFocus();
}

// The id has to be passed by value: it arrives as a reference from a tile's signal, and render()
// may delete that tile while the password dialog is open.
QCoro::Task<> DebtPageScreen::requestEntryDeletion(QString entryId)
{
    const ui::PageGuard guard(this);
    const bool confirmed = co_await confirmDebtPassword(this, m_context);
    if (guard.gone() || !confirmed)
        co_return;
    // Taken only after the password is confirmed, so it spans the deletion and the reload that
    // follows it, but not the dialog.
    const ui::WriteHold hold(this);
    co_await m_state->deleteDebtEntry(entryId);
}

// The invoice is put together at the press and stamped with the clock's present moment. Nothing
// runs after the await, so no PageGuard is needed.
QCoro::Task<> DebtPageScreen::openDebtInvoicePreview()
{
    ui::Navigator* navigator = ui::Navigator::of(this);
    if (!navigator)
        co_return;
    co_await navigator->push(
        new DebtInvoicePreviewScreen(m_context, m_state->invoice(m_context.clock.now())));
}

QCoro::Task<> DebtPageScreen::sendInvoice()
{
    // The flag is set before the first await, so a second press during the request ends here and
    // no second invoice is sent.
    if (m_state->isSending())
        co_return;
    const ui::PageGuard guard(this);
    m_state->setSending(true);
    const Notice told = co_await sendDebtInvoiceWhatsApp(m_context, m_state->args().clientId,
                                                         m_state->invoice(m_context.clock.now()));
    if (guard.gone())
        co_return;
    // Cleared before the notice is shown, so the button is usable again whether the sending
    // succeeded or failed. If the screen is gone, the state went with it and the flag is left
    // alone.
    m_state->setSending(false);
    showDebtNotice(this, told);
}

} // namespace velto::debtbooks
