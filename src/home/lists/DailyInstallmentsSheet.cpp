/*
 * Shows the sheet of late or due-today customers, with filters on top, cards in the middle and
 * bulk actions below. Input goes to DailyInstallmentsState, and its changed signal brings control
 * back to refresh, which sets the controls from the state and picks one of four bodies.
 * refreshCards then hands the column only the rows it does not have yet. Printing, reminders and
 * row actions are coroutines started without being awaited, so what follows a co_await has to
 * allow for the sheet being gone.
 */
#include "home/lists/DailyInstallmentsSheet.h"

#include "common/AppContext.h"
#include "common/views/ListPieces.h"
#include "core/Clock.h"
#include "home/lists/DailyInstallmentCard.h"
#include "home/lists/DueMessage.h"
#include "installments/receive/ReceiveInstallmentFlow.h"
#include "installments/receive/ReceiveInstallmentSheet.h"
#include "receipts/documents/ReportPreview.h"
#include "receipts/lists/ListSheetChrome.h"
#include "ui/ChoiceChipGroup.h"
#include "ui/DropDown.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/ToggleSwitch.h"
#include "ui/VirtualColumn.h"
#include "ui/WriteHold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velto::home {

namespace {

QString sheetTitle(DailyListKind kind)
{
    return kind == DailyListKind::Late ? QStringLiteral("العملاء المتأخرين عن الدفع")
                                       : QStringLiteral("العملاء مستحقين الدفع اليوم");
}

QString emptyText(DailyListKind kind)
{
    return kind == DailyListKind::Late ? QStringLiteral("لا يوجد عملاء متأخرين")
                                       : QStringLiteral("لا يوجد عملاء مستحقين اليوم");
}

// Cards of one shape share a height: the amounts shown or not, the overdue block shown or not.
int cardShape(const RowMap& row, DailyListKind kind, const QDateTime& now)
{
    const bool amounts = !row.value(QStringLiteral("remaining_amount")).isNull();
    const bool overdue = kind == DailyListKind::Late && lateOverdueShown(row, now);
    // Two independent bits make four shapes: 0 for neither block, 1 for the amounts, 2 for the
    // overdue block, 3 for both. The tests have to match what the card's rebuild shows, or a card
    // would count as a shape of another height.
    return (amounts ? 1 : 0) + (overdue ? 2 : 0);
}

} // namespace

DailyInstallmentsSheet::DailyInstallmentsSheet(AppContext& context, DailyListKind kind, QWidget* parent)
    : QWidget(parent), m_context(context), m_kind(kind),
      m_state(new DailyInstallmentsState(context, kind, this))
{
    setObjectName(kind == DailyListKind::Late ? QStringLiteral("lateCustomersSheet")
                                              : QStringLiteral("dueTodayCustomersSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 12);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(buildBody(), 1);
    layout->addWidget(buildBottomBar());
    connect(m_state, &DailyInstallmentsState::changed, this, &DailyInstallmentsSheet::refresh);
    // refresh touches widgets from all three build methods, so it can run only after them; it
    // gives the sheet its first contents without waiting for a signal.
    refresh();
}

QWidget* DailyInstallmentsSheet::buildHeader()
{
    auto* header = new QWidget(this);
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(16, 4, 16, 8);
    layout->setSpacing(10);
    QLabel* title = ui::centredLabel(sheetTitle(m_kind), 20, QFont::Bold, header);
    title->setObjectName(QStringLiteral("sheetTitle"));
    layout->addWidget(title);

    m_chips = new ui::ChoiceChipGroup(header, 8);
    for (InstallmentTypeFilter filter : kInstallmentTypeFilters)
        m_chips->addChip(typeFilterLabel(filter), int(filter));
    m_chips->setAccent(ui::Theme::primary);
    connect(m_chips, &ui::ChoiceChipGroup::selected, this,
            [this](const QVariant& value) { m_state->setTypeFilter(InstallmentTypeFilter(value.toInt())); });
    layout->addWidget(m_chips);

    auto* tools = new QHBoxLayout;
    tools->setSpacing(8);
    // The box's new value is ignored: toggleAll decides the direction, and refresh then sets the
    // tick from allSelected.
    m_selectAll = new views::SelectionCheckbox(
        false, [this](bool) { m_state->toggleAll(); }, header);
    m_selectAll->setObjectName(QStringLiteral("selectAll"));
    tools->addWidget(m_selectAll);
    QLabel* selectAllText = ui::textLabel(QStringLiteral("تحديد الكل"), 15, QFont::Medium, header);
    selectAllText->setWordWrap(false);
    tools->addWidget(selectAllText);
    tools->addStretch();
    m_groupSwitch = new ui::ToggleSwitch(header);
    m_groupSwitch->setObjectName(QStringLiteral("groupSwitch"));
    connect(m_groupSwitch, &ui::ToggleSwitch::toggled, this,
            [this](bool on) { m_state->setUseGroupFilter(on); });
    tools->addWidget(m_groupSwitch);
    QLabel* groupText = ui::textLabel(QStringLiteral("اختيار المجموعة"), 15, QFont::Medium, header);
    groupText->setWordWrap(false);
    tools->addWidget(groupText);
    layout->addLayout(tools);

    m_groupChoice = new ui::DropDown(QStringLiteral("groups"), header);
    m_groupChoice->setObjectName(QStringLiteral("groupChoice"));
    m_groupChoice->setPlaceholderText(QStringLiteral("اختر المجموعة"));
    m_groupChoice->hide();
    // activated comes only from a choice by the user, not from setCurrentIndex, so refreshGroups
    // cannot change the filter by filling the box. An entry without a value is ignored.
    connect(m_groupChoice, &QComboBox::activated, this, [this](int index) {
        const QString value = m_groupChoice->itemData(index).toString();
        if (!value.isEmpty())
            m_state->setSelectedGroup(value);
    });
    layout->addWidget(m_groupChoice);
    return header;
}

QWidget* DailyInstallmentsSheet::buildBody()
{
    // The pages have to be added in the order of Body's values, loading, cards, empty, failed,
    // because refresh and body() convert between the value and the page's index.
    m_body = new QStackedWidget(this);

    // The placeholders keep their height; those below the fold are cut off.
    auto* loadingView = new QScrollArea(m_body);
    loadingView->setFrameShape(QFrame::NoFrame);
    loadingView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    loadingView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    loadingView->setWidgetResizable(true);
    auto* loading = new QWidget(loadingView);
    loading->setObjectName(QStringLiteral("loadingCards"));
    loadingView->setWidget(loading);
    loadingView->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns this property on, so it has to be switched off after that call
    // for the sheet's own background to show through.
    loading->setAutoFillBackground(false);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->setContentsMargins(0, 8, 0, 0);
    loadingLayout->setSpacing(0);
    for (int i = 0; i < 6; ++i)
        loadingLayout->addWidget(views::shimmerCard(loading));
    loadingLayout->addStretch();
    m_body->addWidget(loadingView);

    m_column = new ui::VirtualColumn(m_body);
    m_column->setObjectName(QStringLiteral("cards"));
    m_column->setFrameShape(QFrame::NoFrame);
    m_column->setMargins(0);
    m_column->setSpacing(0);
    // Makes an empty card; the binder fills it. The callbacks hold the sheet and no row: the card
    // passes its current id or row, so they stay right when the card is bound to another index.
    m_column->setFactory([this](QWidget* parent) -> QWidget* {
        DailyInstallmentCard* card = m_kind == DailyListKind::Late
                                         ? static_cast<DailyInstallmentCard*>(new LateInstallmentCard(parent))
                                         : new DueTodayInstallmentCard(parent);
        card->onTap = [this](const QString& id) { m_state->toggle(id); };
        card->onSelect = [this](const QString& id, bool selected) { m_state->setSelected(id, selected); };
        // The task is not awaited; the coroutine runs on by itself, with its own copy of the row.
        card->onAction = [this](const RowMap& row, DailyInstallmentCard::Action action) {
            runAction(row, int(action));
        };
        return card;
    });
    m_column->setBinder([this](QWidget* widget, int index) {
        // The cast holds because the factory makes nothing but these cards. The index goes
        // straight into the state's rows, so the column must not count more rows than they hold;
        // refreshCards takes the count from the same list.
        auto* card = static_cast<DailyInstallmentCard*>(widget);
        const RowMap& row = m_state->rows().at(index);
        card->setRow(row, m_state->isSelected(row.text(QStringLiteral("id"))), m_context.clock.now());
    });
    connect(m_column->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &DailyInstallmentsSheet::closeRevealedActions);
    m_body->addWidget(m_column);

    auto* empty = new QWidget(m_body);
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch();
    emptyLayout->addWidget(ui::iconLabel(QStringLiteral("event_available"), ui::Theme::grey, 60, empty), 0,
                           Qt::AlignHCenter);
    QLabel* emptyLabel = ui::centredLabel(emptyText(m_kind), 16, QFont::Medium, empty);
    emptyLabel->setObjectName(QStringLiteral("emptyText"));
    ui::setTextColour(emptyLabel, ui::Theme::secondaryText);
    emptyLayout->addWidget(emptyLabel);
    emptyLayout->addStretch();
    m_body->addWidget(empty);

    auto* failed = new QWidget(m_body);
    auto* failedLayout = new QVBoxLayout(failed);
    failedLayout->setSpacing(12);
    failedLayout->addStretch();
    failedLayout->addWidget(ui::iconLabel(QStringLiteral("cloud_off"), ui::Theme::errorText, 56, failed), 0,
                            Qt::AlignHCenter);
    m_error = ui::centredLabel(QString(), 16, QFont::Medium, failed);
    m_error->setObjectName(QStringLiteral("errorText"));
    ui::setTextColour(m_error, ui::Theme::errorText);
    failedLayout->addWidget(m_error);
    m_retry = new QPushButton(ui::icon(QStringLiteral("refresh"), ui::Theme::primary, 20),
                              QStringLiteral("إعادة المحاولة"), failed);
    m_retry->setObjectName(QStringLiteral("retry"));
    ui::makeOutlined(m_retry, ui::Theme::primary, 12);
    m_retry->setMinimumSize(180, 44);
    m_retry->setFont(ui::Theme::pixelFont(15, QFont::Bold));
    connect(m_retry, &QPushButton::clicked, this, [this] { m_state->load(); });
    failedLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
    failedLayout->addStretch();
    m_body->addWidget(failed);
    return m_body;
}

QWidget* DailyInstallmentsSheet::buildBottomBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("bottomBar"));
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(16, 10, 16, 4);
    layout->setSpacing(12);
    m_print = new receipts::ListPrintButton(bar);
    m_print->setObjectName(QStringLiteral("printButton"));
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    layout->addWidget(m_print);
    m_reminders =
        new receipts::ListPrintButton(QStringLiteral("notifications_active"), QStringLiteral("إرسال إشعار"),
                                      ui::Theme::primaryDark, false, bar);
    m_reminders->setObjectName(QStringLiteral("remindersButton"));
    connect(m_reminders, &QPushButton::clicked, this, [this] { sendReminders(); });
    layout->addWidget(m_reminders);
    return bar;
}

DailyInstallmentsSheet::Body DailyInstallmentsSheet::body() const
{
    return Body(m_body->currentIndex());
}

// Sets the sheet from the state, whatever changed. The controls come first because the choice of a
// body further down returns early.
void DailyInstallmentsSheet::refresh()
{
    const DailyInstallmentsState& state = *m_state;
    m_chips->setSelectedValue(int(state.filters().type));
    m_selectAll->setSelected(state.allSelected());
    {
        // Without the blocker setChecked would emit toggled and send the state's own value back to
        // it as if the user had switched.
        const QSignalBlocker block(m_groupSwitch);
        m_groupSwitch->setChecked(state.filters().useGroup);
    }
    m_groupChoice->setVisible(state.filters().useGroup);
    refreshGroups();

    const int selected = int(state.selectedIds().size());
    const bool printing = state.isPrintRunning();
    m_print->show(selected, printing);
    const bool sending = state.isSendingReminders();
    // The progress is a fraction, shown in whole percent: 0.256 becomes 26%. When nothing is being
    // sent the text is empty.
    m_reminders->show(selected, sending,
                      sending ? QString::number(qRound(state.reminderProgress() * 100)) + QStringLiteral("%")
                              : QString());

    // The placeholders are only for a load whose pages are not arriving yet; after that the cards
    // show while the load goes on.
    if (state.isLoading() && !state.pagesArriving()) {
        m_body->setCurrentIndex(int(Body::Loading));
        // With no shapes left, refreshCards will set up the column from the start instead of
        // appending.
        m_shapes.clear();
        return;
    }
    // Tested before the empty list, so that a failed load does not read as a list without
    // customers.
    if (!state.loadError().isEmpty()) {
        m_error->setText(state.loadError());
        m_body->setCurrentIndex(int(Body::Failed));
        return;
    }
    if (state.rows().isEmpty()) {
        m_body->setCurrentIndex(int(Body::Empty));
        return;
    }
    m_body->setCurrentIndex(int(Body::Cards));
    refreshCards();
}

void DailyInstallmentsSheet::refreshGroups()
{
    const auto& groups = m_state->groups();
    if (m_groupsShown != int(groups.size())) {
        const QSignalBlocker block(m_groupChoice);
        m_groupChoice->clear();
        m_groupChoice->addItem(QStringLiteral("بدون مجموعة"), kNoGroup);
        for (const auto& group : groups)
            m_groupChoice->addItem(group.name, group.id);
        m_groupsShown = int(groups.size());
    }
    const QSignalBlocker block(m_groupChoice);
    const auto& chosen = m_state->filters().group;
    // No chosen group, or one that findData does not find, gives -1, and the box then shows its
    // placeholder.
    m_groupChoice->setCurrentIndex(chosen ? m_groupChoice->findData(*chosen) : -1);
}

// m_shapes holds one entry for each row already given to the column, so its size tells where the
// new rows begin. With 50 shaped and 80 rows present, rows 50 to 79 are shaped and 30 are
// appended.
void DailyInstallmentsSheet::refreshCards()
{
    const RowList& rows = m_state->rows();
    // The rows of a load arrive page by page: only the rows new since the last refresh are shaped,
    // and the cards in view stay as they are.
    if (m_shownLoad != m_state->loadNumber() || rows.size() < m_shapes.size()) {
        // Another load, or fewer rows than before, means that the known shapes belong to a
        // different list, so all are worked out again.
        m_shownLoad = m_state->loadNumber();
        m_shapes.clear();
    }
    const qsizetype shown = m_shapes.size();
    if (shown == rows.size()) {
        // The same rows: the cards in view are filled anew (their ticks, say).
        m_column->setRowCount(int(rows.size()));
        return;
    }
    const QDateTime now = m_context.clock.now();
    m_shapes.reserve(rows.size());
    for (qsizetype i = shown; i < rows.size(); ++i)
        m_shapes.append(cardShape(rows.at(i), m_kind, now));
    // Appending needs the column to hold exactly the rows shaped before; otherwise everything is
    // set anew below.
    if (shown > 0 && m_column->rowCount() == shown) {
        m_column->appendRows(int(rows.size() - shown), m_shapes.mid(shown));
        return;
    }
    // Shapes go in before the count, so that each row the column is told of already has one.
    m_column->setRowShapes(m_shapes);
    m_column->setRowCount(int(rows.size()));
}

void DailyInstallmentsSheet::closeRevealedActions()
{
    for (DailyInstallmentCard* card : m_column->findChildren<DailyInstallmentCard*>())
        if (card->reveal() != DailyInstallmentCard::Reveal::None)
            card->setReveal(DailyInstallmentCard::Reveal::None);
}

QCoro::Task<> DailyInstallmentsSheet::print()
{
    // Nothing happens while a print is running or with an empty selection, even if the button is
    // clicked.
    if (m_state->isPrintRunning() || m_state->selectedIds().isEmpty())
        co_return;
    // Copied so that the report function does not need the sheet, which can be closed while the
    // report is being prepared.
    const DailyListKind kind = m_kind;
    const receipts::ReportContent content = [kind](const RowList& rows) {
        return dailyListReport(kind, rows);
    };
    // The preview covers the whole window above this sheet (a page pushed on the navigator would
    // open behind it).
    const QPointer<QWidget> self(this);
    // The guarded pointer becomes null when the sheet is destroyed, so showListPreview gets null
    // then and not a dangling address.
    const receipts::ShowPreviewPage show = [self](ui::Page* page) -> QCoro::Task<> {
        co_await receipts::showListPreview(self, page);
    };
    co_await receipts::preparePdfPreview(this, m_context, *m_state, content, dailyListReportFileName(kind),
                                         show);
}

QCoro::Task<> DailyInstallmentsSheet::sendReminders()
{
    const QPointer<DailyInstallmentsSheet> self(this);
    // Lives in the coroutine's frame, so the hold lasts until sending is over and not just to the
    // first suspension.
    const ui::WriteHold hold(this);
    const std::optional<int> reminded = co_await m_state->sendInstallmentReminders();
    // The sheet can be closed during the wait, so self is checked before this is used again.
    // Without a number there is nothing to announce.
    if (!self || !reminded)
        co_return;
    ui::SnackBarOptions snack;
    snack.text = remindersSentText(*reminded);
    snack.durationSeconds = 4;
    ui::showSnackBar(this, snack);
}

// Takes the row by value: the coroutine can outlive the card's callback, and the card's own row
// changes when it is bound again. Each branch moves the copy on, and nothing after the await uses
// it or the sheet.
QCoro::Task<> DailyInstallmentsSheet::runAction(RowMap row, int action)
{
    AppContext& context = m_context;
    switch (DailyInstallmentCard::Action(action)) {
    case DailyInstallmentCard::Action::Receive:
        co_await installments::showReceiveInstallmentSheet(this, m_state->receiveFlow(), std::move(row));
        break;
    case DailyInstallmentCard::Action::Message:
        co_await sendDueMessageAction(this, context, std::move(row));
        break;
    case DailyInstallmentCard::Action::Call:
        co_await callCustomer(this, context, std::move(row));
        break;
    }
}

QCoro::Task<> showDailyInstallmentsSheet(QWidget* anchor, AppContext& context, DailyListKind kind)
{
    auto* sheet = new DailyInstallmentsSheet(context, kind);
    ui::SheetOptions options;
    options.initial = 0.85;
    options.min = 0.5;
    options.max = 0.95;
    options.dismissBelowMin = false;
    // Has to come before the await, which resumes only when openListSheet is done. The sheet is
    // created without a parent and handed over together with the anchor.
    sheet->state().open();
    co_await receipts::openListSheet(anchor, sheet, options);
}

} // namespace velto::home
