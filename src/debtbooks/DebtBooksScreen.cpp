/*
 * Lays out a search row above a stack of loading, empty and list views, and keeps them in step
 * with one `DebtBooksState`. Typing, the colour sheet and the show-all button act on that state;
 * its `changed` signal runs `render`, which picks the view and the row count, and the list's
 * binder fills the cards from `shownBooks()`. Opening, deleting and adding are coroutines that
 * wait on a page, a dialog or a sheet, so the ones that go on afterwards first check that the
 * screen still exists.
 */
#include "debtbooks/DebtBooksScreen.h"

#include "common/views/SlideActionsFrame.h"
#include "debtbooks/AddDebtBookSheet.h"
#include "debtbooks/DebtBookCard.h"
#include "debtbooks/DebtBookRules.h"
#include "debtbooks/DebtBookShell.h"
#include "debtbooks/DebtBooksState.h"
#include "debtbooks/DebtViews.h"
#include "ui/BackBar.h"
#include "ui/CrossFade.h"
#include "ui/FloatingButton.h"
#include "ui/IconFigure.h"
#include "ui/Icons.h"
#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/PullToRefresh.h"
#include "ui/RowEntrance.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/VirtualColumn.h"
#include "ui/WriteHold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::debtbooks {

namespace {

constexpr int kViewFadeMs = 400;

} // namespace

DebtBooksScreen::DebtBooksScreen(AppContext& context, ui::Page* shell, QWidget* parent)
    : QWidget(parent), m_context(context), m_shell(shell), m_state(new DebtBooksState(context, this))
{
    setObjectName(QStringLiteral("DebtBooksScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(ui::backBar(shell, QStringLiteral("قائمة دفاتر الديون")));

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 4, 16, 0);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("bookSearch"));
    m_search->setPlaceholderText(QStringLiteral("ابحث بأسم الدفتر..."));
    m_search->setMinimumHeight(42);
    auto* filter = new QToolButton(this);
    filter->setObjectName(QStringLiteral("colourFilter"));
    filter->setToolTip(QStringLiteral("تصفية الدفاتر"));
    filter->setIcon(ui::icon(QStringLiteral("filter_list"), ui::Theme::primary, 26));
    filter->setIconSize(QSize(26, 26));
    filter->setAutoRaise(true);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(filter);
    column->addLayout(searchRow);

    m_body = new QStackedWidget(this);
    m_loadingView = debtLoadingView(QStringLiteral("جاري تحميل دفاتر الديون..."), m_body);
    m_emptyView = new QWidget(m_body);
    {
        auto* c = new QVBoxLayout(m_emptyView);
        c->addStretch();
        c->addWidget(new ui::IconFigure(QStringLiteral("menu_book"), ui::Theme::grey, 180,
                                        ui::IconFigure::Motion::Once, m_emptyView),
                     0, Qt::AlignHCenter);
        m_emptyText = ui::centredLabel(QString(), 18, QFont::Bold, m_emptyView);
        c->addWidget(m_emptyText);
        m_showAll = ui::dialogTextButton(QStringLiteral("عرض جميع الدفاتر"), m_emptyView);
        c->addWidget(m_showAll, 0, Qt::AlignHCenter);
        c->addStretch();
    }
    m_listView = new QWidget(m_body);
    {
        auto* c = new QVBoxLayout(m_listView);
        c->setContentsMargins(0, 0, 0, 0);
        m_count = ui::textLabel(QString(), 14, QFont::Bold, m_listView);
        m_count->setContentsMargins(20, 0, 20, 0);
        ui::setTextColour(m_count, ui::Theme::secondaryText);
        c->addWidget(m_count);
        m_list = new ui::VirtualColumn(m_listView);
        m_list->setObjectName(QStringLiteral("bookList"));
        m_list->setMargins(16);
        m_list->setSpacing(12);
        // Room past the last card lets it scroll clear of the add button floating over the list's
        // end.
        m_list->setEndRoom(ui::FloatingButton::clearance());
        m_list->setFactory([this](QWidget* parent) {
            auto* frame = new views::SlideActionsFrame(new DebtBookCard, parent);
            return frame;
        });
        // Made before the binder is set, since the binder hands it each frame.
        m_cardsEntrance = new ui::RowEntrance([this](int row) { return m_list->widgetFor(row); }, this);
        m_list->setBinder([this](QWidget* w, int row) {
            auto* frame = static_cast<views::SlideActionsFrame*>(w);
            static_cast<DebtBookCard*>(frame->face())->setRow(m_state->shownBooks().value(row));
            m_cardsEntrance->bind(frame, row);
            // A frame can be bound again to another row, and `connect` adds to earlier
            // connections. Without this line, a frame moved from row 2 to row 7 would open both
            // books on one tap.
            frame->disconnect(this);
            // The lambda keeps the row number, not the book: the tap opens whatever book the state
            // shows at that row by then.
            connect(frame, &views::SlideActionsFrame::tapped, this, [this, row] { openDebtBook(row); });
            frame->setActions(views::SlideActionsFrame::Side::End,
                              {{QStringLiteral("حذف"), QStringLiteral("delete"), ui::Theme::red,
                                [this, row] { requestDeletion(row); }}},
                              0.25);
        });
        c->addWidget(m_list, 1);
        m_pull = new ui::PullToRefresh(m_list, [this] { return m_state->loadDebtBooks(); });
    }
    m_body->addWidget(m_loadingView);
    m_body->addWidget(m_emptyView);
    m_body->addWidget(m_listView);
    column->addWidget(m_body, 1);
    // A child of the stack but not added as one of its pages, so it does not belong to the
    // loading, empty or list view and switching between them leaves it in place.
    m_add = new ui::FloatingButton(QStringLiteral("add"), ui::Theme::primary, m_body);
    m_add->setObjectName(QStringLiteral("addBook"));

    connect(m_state, &DebtBooksState::changed, this, &DebtBooksScreen::render);
    connect(m_state, &DebtBooksState::notice, this, [this](const Notice& n) { showDebtNotice(this, n); });
    connect(m_search, &QLineEdit::textChanged, m_state, &DebtBooksState::setSearchText);
    connect(filter, &QToolButton::clicked, this, [this] { openColourFilter(); });
    connect(m_add, &QAbstractButton::clicked, this, [this] { openAddSheet(); });
    connect(m_showAll, &QPushButton::clicked, this, [this] {
        // The field needs its own clearing, or it would still show the old search over the full
        // list. Clearing a non-empty field emits `textChanged`, so `setSearchText` runs before
        // `clearNarrowing`.
        m_search->clear();
        m_state->clearNarrowing();
    });
    // The first draw gives every view its text and visibility before any load reports back; the
    // signals are already connected, so no `changed` from the load is missed.
    render();
    m_state->loadDebtBooks();
}

QWidget* DebtBooksScreen::currentBody() const
{
    return m_body->currentWidget();
}

void DebtBooksScreen::render()
{
    const int shown = int(m_state->shownBooks().size());
    // Loading is tested first, so a list that has no rows yet shows the loading view and not the
    // message that there are no books.
    QWidget* body = m_state->isLoading() ? m_loadingView : shown == 0 ? m_emptyView : m_listView;
    // Skipped when the view stays the same: a search that goes from 10 cards to 4 updates the list
    // without a fade or a new entrance.
    if (body != m_body->currentWidget()) {
        ui::crossFade(m_body, kViewFadeMs);
        // The cards come in one after another each time the list comes into view.
        if (body == m_listView)
            m_cardsEntrance->start();
    }
    m_body->setCurrentWidget(body);
    // With 12 books and a search that matches none, this says nothing matches and the show-all
    // button appears; with no books and no narrowing, it says there are none and the button stays
    // hidden.
    m_emptyText->setText(m_state->isNarrowed() ? QStringLiteral("لا توجد دفاتر مطابقة")
                                               : QStringLiteral("لا توجد دفاتر ديون"));
    m_showAll->setVisible(m_state->isNarrowed());
    m_count->setVisible(m_state->isNarrowed());
    m_count->setText(QString::number(shown) + QStringLiteral(" دفتر"));
    // Behind another view the list holds no rows, so no card stays bound to a row that
    // `shownBooks()` may no longer have.
    m_list->setRowCount(body == m_listView ? shown : 0);
}

QCoro::Task<void> DebtBooksScreen::openDebtBook(int shownIndex)
{
    // The index counts within the narrowed list, not all books. One past the end gives an empty
    // row, which ends the call below.
    const RowMap book = m_state->shownBooks().value(shownIndex);
    if (book.isEmpty() || !m_shell || !m_shell->navigator())
        co_return;
    // The screen can be destroyed while the book's page is open, and `m_state` goes with it as its
    // child; the guard is asked before either is used again.
    const ui::PageGuard guard(this);
    co_await m_shell->navigator()->push(
        new DebtBookShell(m_context, book.text(QStringLiteral("id")), book.text(QStringLiteral("name")),
                          book.text(QStringLiteral("color")), book.text(QStringLiteral("note"))));
    if (guard.gone())
        co_return;
    co_await m_state->reloadAfterBook();
}

QCoro::Task<void> DebtBooksScreen::requestDeletion(int shownIndex)
{
    // Copied before the dialog opens: the list may change while the merchant decides, and the same
    // index could then mean another book.
    const RowMap book = m_state->shownBooks().value(shownIndex);
    if (book.isEmpty())
        co_return;
    // Asked before the confirmation, so a deletion that would be refused never gets as far as the
    // dialog.
    if (const auto refusal = m_state->requestDebtBookDeletion(book)) {
        showDebtPageError(this, refusal->text());
        co_return;
    }
    const ui::PageGuard guard(this);
    const bool yes = co_await confirmDebtDeletion(
        this, m_context, QStringLiteral("حذف الدفتر"), QStringLiteral("هل أنت متأكد من حذف هذا الدفتر؟"),
        book.text(QStringLiteral("name")),
        QStringLiteral(
            "سيتم حذف جميع الصفحات والتسديدات المرتبطة به نهائيًا ولا يمكن التراجع عن هذه العملية."));
    if (guard.gone() || !yes)
        co_return;
    // Taken only after the confirmation and held until the coroutine ends, so it spans the whole
    // awaited deletion but not the time spent in the dialog.
    const ui::WriteHold hold(this);
    co_await m_state->deleteDebtBook(book);
}

QCoro::Task<void> DebtBooksScreen::openAddSheet()
{
    ui::SheetOptions options;
    options.draggable = false;
    options.dragDownToClose = true;
    options.max = 0.95;
    co_await ui::showBottomSheet(this, new AddDebtBookSheet(*m_state), options);
}

QCoro::Task<void> DebtBooksScreen::openColourFilter()
{
    auto* sheet = new QWidget;
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(20, 8, 20, 20);
    auto* head = new QHBoxLayout;
    head->addWidget(ui::textLabel(QStringLiteral("تصفية الدفاتر"), 18, QFont::Bold, sheet), 1);
    if (m_state->colourFilter()) {
        auto* clear = new QPushButton(QStringLiteral("إزالة الفلترة"), sheet);
        ui::makeTextButton(clear, ui::Theme::red);
        connect(clear, &QPushButton::clicked, this, [this, sheet] {
            m_state->setColourFilter(std::nullopt);
            ui::closeOverlay(sheet);
        });
        head->addWidget(clear);
    }
    column->addLayout(head);
    column->addWidget(ui::textLabel(QStringLiteral("اختر لوناً للفلترة"), 14, QFont::Normal, sheet));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const BookColour& c : filterBookPalette()) {
        // With no filter set the optional is empty and equals no colour, so no chip is marked.
        const bool on = m_state->colourFilter() == c.stored;
        const QColor colour = parseBookColor(c.stored);
        auto* chip = new QPushButton(ui::icon(QStringLiteral("circle"), colour, 16), c.name, sheet);
        chip->setFont(ui::Theme::pixelFont(13, on ? QFont::Bold : QFont::Normal));
        chip->setCursor(Qt::PointingHandCursor);
        if (on)
            ui::makeOutlined(chip, colour, 16);
        else
            ui::makeLightButton(chip, ui::Theme::textColor, 16);
        // The filter is matched against a book's stored text exactly, so the palette's own text is
        // passed on, not one rebuilt from `colour`.
        const QString stored = c.stored;
        connect(chip, &QPushButton::clicked, this, [this, sheet, stored, on] {
            // A tap on the marked chip removes the filter, a tap on another replaces it. `on` is
            // fixed when the sheet is built, which holds because any choice closes the sheet.
            m_state->setColourFilter(on ? std::nullopt : std::optional<QString>(stored));
            ui::closeOverlay(sheet);
        });
        chips->addWidget(chip);
    }
    chips->addStretch();
    column->addLayout(chips);
    ui::SheetOptions options;
    options.draggable = false;
    options.dragDownToClose = true;
    co_await ui::showBottomSheet(this, sheet, options);
}

} // namespace velto::debtbooks
