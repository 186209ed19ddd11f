/*
 * Builds the payments report of one debt book and keeps it in step with its state object. The
 * constructor lays out the header, a stack of loading, empty and list views, and the entrances,
 * then starts the state. From there data runs one way: a tap, a typed letter or a sheet's choice
 * calls the state, the state emits changed, and render() reads it anew and refills the list from
 * m_shown. The list's binder turns a row of m_shown into a card. Both sheets are coroutines whose
 * buttons close the sheet before they pass the choice to the state.
 */
#include "debtbooks/DebtPaymentsReportScreen.h"

#include "common/AppContext.h"
#include "core/Clock.h"
#include "core/Money.h"
#include "debtbooks/DebtBookRules.h"
#include "debtbooks/DebtPageRules.h"
#include "debtbooks/DebtPaymentCard.h"
#include "debtbooks/DebtPaymentsReportState.h"
#include "debtbooks/DebtViews.h"
#include "debtbooks/PaymentsSummaryBar.h"
#include "ui/Animations.h"
#include "ui/BackBar.h"
#include "ui/DatePicker.h"
#include "ui/FilledButton.h"
#include "ui/IconFigure.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/RowEntrance.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/VirtualColumn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace velto::debtbooks {

namespace {

using Period = DebtPaymentsReportState::Period;

constexpr int kEntranceMs = 800;
// More cards than a window shows at once.
constexpr int kEnteringCards = 40;

QToolButton* iconButton(const QString& icon, const QString& tip, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setIcon(ui::icon(icon, ui::Theme::primary, 24));
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    return button;
}

// The column titles over the cards, sharing the width as the cards' lines do.
QWidget* columnTitles(QWidget* parent)
{
    auto* strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("paymentTitles"));
    strip->setAttribute(Qt::WA_StyledBackground);
    ui::setSurface(strip, ui::Theme::primary, 10);
    auto* line = new QHBoxLayout(strip);
    line->setContentsMargins(9, 8, 9, 8);
    line->setSpacing(6);
    // The order must match paymentColumnShares(), which is read by the same index: six titles need
    // at least six shares, from the customer to the note.
    const QStringList titles{QStringLiteral("اسم الزبون"),  QStringLiteral("اسم الصفحة"),
                             QStringLiteral("رقم الصفحة"),  QStringLiteral("المبلغ المسدد"),
                             QStringLiteral("تاريخ الدفع"), QStringLiteral("الملاحظة")};
    for (int i = 0; i < titles.size(); ++i) {
        QLabel* title = ui::textLabel(titles.at(i), 13, QFont::Bold, strip);
        ui::setTextColour(title, ui::Theme::white);
        // Ignored drops the title's own width from the sums, so the shares alone divide the strip
        // and a long title can't widen its column.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(title, paymentColumnShares().at(i));
    }
    line->addSpacing(40);
    return strip;
}

// A date chooser over `anchor` from 2020-01-01 to a year from now, in English.
QCoro::Task<std::optional<QDate>> pickReportDay(QWidget* anchor, QDate initial, QDate last)
{
    ui::DatePickerOptions options;
    options.initial = initial;
    options.first = QDate(2020, 1, 1);
    options.last = last;
    options.locale = QLocale(QLocale::English);
    options.accent = ui::Theme::primary;
    co_return co_await ui::showDatePicker(anchor, options);
}

// One day of the range sheet chosen anew; the sheet shows it at once. Everything the chooser needs
// is held by the coroutine itself: the sheet may close while it is open.
QCoro::Task<> pickRangeDay(QPointer<QWidget> sheet, std::shared_ptr<QDate> day, QDate last,
                           std::function<void()> show)
{
    const std::optional<QDate> picked = co_await pickReportDay(sheet, *day, last);
    // Nothing changes when no day was picked or the sheet has gone: show() writes to labels that
    // belong to the sheet.
    if (picked && sheet) {
        *day = *picked;
        show();
    }
}

ui::SheetOptions reportSheetOptions(qreal initial)
{
    ui::SheetOptions options;
    options.initial = initial;
    options.min = 0.3;
    options.max = 0.9;
    return options;
}

// A full-width row of a sheet: an icon and a text at its start, the whole row a button.
QPushButton* sheetRow(const QString& icon, const QString& text, bool chosen, QWidget* parent,
                      QLabel** textLabel = nullptr)
{
    auto* row = new QPushButton(parent);
    row->setMinimumHeight(52);
    row->setCursor(Qt::PointingHandCursor);
    ui::makeLightButton(row, ui::Theme::textColor, 12);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(14, 0, 14, 0);
    line->setSpacing(10);
    QLabel* mark = ui::iconLabel(icon, ui::Theme::primary, 22, row);
    QLabel* label = ui::textLabel(text, 15, chosen ? QFont::Bold : QFont::Normal, row);
    label->setObjectName(QStringLiteral("rowText"));
    ui::setTextColour(label, chosen ? ui::Theme::primary : ui::Theme::textColor);
    label->setWordWrap(false);
    // The labels lie over the button; letting the mouse through them makes a click anywhere on the
    // row reach it.
    for (QLabel* l : {mark, label})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(mark);
    line->addWidget(label, 1);
    if (textLabel)
        *textLabel = label;
    return row;
}

// Makes a sheet with its heading and gives back its layout through `column`, so the caller can add
// rows under the heading. The sheet is made without a parent and goes to showBottomSheet() once
// filled.
QWidget* sheetFrame(const QString& title, QVBoxLayout** column)
{
    auto* sheet = new QWidget;
    *column = new QVBoxLayout(sheet);
    (*column)->setContentsMargins(20, 8, 20, 20);
    (*column)->setSpacing(10);
    QLabel* heading = ui::textLabel(title, 18, QFont::Bold, sheet);
    ui::setTextColour(heading, ui::Theme::primary);
    (*column)->addWidget(heading);
    return sheet;
}

} // namespace

// The order of steps matters: the views exist before the signals are connected, and the signals
// before start(), whose first changed already runs render().
DebtPaymentsReportScreen::DebtPaymentsReportScreen(AppContext& context, ui::Page* shell, QString bookId,
                                                   QWidget* parent)
    : QWidget(parent), m_context(context),
      m_state(new DebtPaymentsReportState(context, std::move(bookId), this))
{
    setObjectName(QStringLiteral("DebtPaymentsReportScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(ui::backBar(shell, QStringLiteral("نافذة التسديدات")));

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("reportHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    ui::setSurface(header, ui::Theme::background, 16, ui::Theme::divider);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 10, 16, 10);
    m_range = ui::textLabel(QString(), 15, QFont::Bold, header);
    m_range->setObjectName(QStringLiteral("rangeLine"));
    ui::setTextColour(m_range, ui::Theme::primary);
    headerColumn->addWidget(m_range);
    auto* searchRow = new QHBoxLayout;
    m_search = new QLineEdit(header);
    m_search->setObjectName(QStringLiteral("paymentSearch"));
    m_search->setMinimumHeight(42);
    m_search->addAction(ui::icon(QStringLiteral("search"), ui::Theme::primary, 20),
                        QLineEdit::LeadingPosition);
    m_searchKey =
        iconButton(QStringLiteral("tune"), QStringLiteral("البحث"), QStringLiteral("searchKeyMenu"), header);
    m_searchKey->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_searchKey);
    for (const PaymentSearchKey& k : paymentSearchKeys())
        menu->addAction(QStringLiteral("بحث ب") + k.label, m_state,
                        [this, key = k.key] { m_state->setSearchKey(key); });
    m_searchKey->setMenu(menu);
    QToolButton* rangeButton = iconButton(QStringLiteral("date_range"), QStringLiteral("بحث بالتاريخ"),
                                          QStringLiteral("rangeButton"), header);
    QToolButton* filterButton = iconButton(QStringLiteral("filter_list"), QStringLiteral("التصفية"),
                                           QStringLiteral("filterButton"), header);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_searchKey);
    searchRow->addWidget(rangeButton);
    searchRow->addWidget(filterButton);
    headerColumn->addLayout(searchRow);
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(16, 0, 16, 0);
    headerRow->addWidget(header);
    column->addLayout(headerRow);

    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("reportBody"));
    m_loadingView = debtLoadingView(QStringLiteral("جاري تحميل البيانات..."), m_body, 20);
    // Stands for two cases: nothing was loaded, or the search, period and range leave no row.
    m_emptyView = new QWidget(m_body);
    {
        auto* c = new QVBoxLayout(m_emptyView);
        c->addStretch();
        c->addWidget(new ui::IconFigure(QStringLiteral("search_off"), ui::Theme::grey, 200,
                                        ui::IconFigure::Motion::Once, m_emptyView),
                     0, Qt::AlignHCenter);
        QLabel* t =
            ui::centredLabel(QStringLiteral("لا توجد نتائج في الوقت الحالي"), 17, QFont::Bold, m_emptyView);
        ui::setTextColour(t, ui::Theme::grey);
        c->addWidget(t);
        c->addStretch();
    }
    m_listView = new QWidget(m_body);
    {
        auto* c = new QVBoxLayout(m_listView);
        c->setContentsMargins(16, 0, 16, 8);
        c->setSpacing(6);
        c->addWidget(columnTitles(m_listView));
        m_list = new ui::VirtualColumn(m_listView);
        m_list->setObjectName(QStringLiteral("paymentList"));
        m_list->setMargins(0);
        m_list->setSpacing(8);
        m_list->setFactory([](QWidget* parent) { return new DebtPaymentCard(parent); });
        // Runs for a new card and for one taken over from another row, so everything that depends
        // on the row is set again here. It uses m_cardsEntrance, created further down; that works
        // because the list has no rows until render() gives it some.
        m_list->setBinder([this](QWidget* w, int row) {
            auto* card = static_cast<DebtPaymentCard*>(w);
            const RowMap payment = m_shown.value(row);
            const QString id = payment.text(QStringLiteral("id"));
            // The arrow turns for the tapped payment alone. The check for an empty m_turning keeps
            // a payment without an id from matching while no card is turning.
            card->setRow(payment, m_state->isExpanded(id), !m_turning.isEmpty() && id == m_turning);
            // A rebound card still carries the connection of its last row. Left in place, one tap
            // would toggle two payments, and on a card bound twice to the same row the two toggles
            // would cancel out.
            card->disconnect(this);
            connect(card, &DebtPaymentCard::tapped, this, [this, id] {
                // m_turning must be set around the call: toggleExpanded() emits changed, render()
                // runs inside it, and a card bound during that pass finds its id here. Once it is
                // cleared, later passes, such as a typed search, draw the arrow without the fade.
                m_turning = id;
                m_state->toggleExpanded(id);
                m_turning.clear();
            });
            m_cardsEntrance->bind(card, row);
        });
        c->addWidget(m_list, 1);
        m_summary = new PaymentsSummaryBar(m_listView);
        connect(m_summary, &PaymentsSummaryBar::toggled, m_state,
                &DebtPaymentsReportState::toggleReportSummary);
        c->addWidget(m_summary);
    }
    // The first page added becomes the current one, so the screen opens on the loading view.
    m_body->addWidget(m_loadingView);
    m_body->addWidget(m_emptyView);
    m_body->addWidget(m_listView);
    column->addWidget(m_body, 1);

    connect(m_state, &DebtPaymentsReportState::changed, this, &DebtPaymentsReportScreen::render);
    // Each typed letter narrows the rows already in memory; no load is started.
    connect(m_search, &QLineEdit::textChanged, m_state, &DebtPaymentsReportState::setSearchText);
    connect(rangeButton, &QToolButton::clicked, this, [this] { openPaymentsRangeSheet(); });
    connect(filterButton, &QToolButton::clicked, this, [this] { openPaymentsFilterSheet(); });
    // The slides are in heights of the moving widget: -1 starts the header one height above its
    // place, 0.5 starts the body and the cards half a height below.
    m_headerEntrance = new ui::RowEntrance([header](int) { return header; }, this, 1, kEntranceMs, 0);
    m_headerEntrance->setSlide(-1, QEasingCurve::OutCubic);
    // The body rises once it has something to show; the placeholder stands still.
    m_bodyEntrance = new ui::RowEntrance(
        [this](int) { return m_body->currentWidget() == m_loadingView ? nullptr : m_body->currentWidget(); },
        this, 1, kEntranceMs, 0);
    m_bodyEntrance->setSlide(0.5, QEasingCurve::OutCubic);
    m_cardsEntrance = new ui::RowEntrance([this](int row) { return m_list->widgetFor(row); }, this,
                                          kEnteringCards, kEntranceMs, 0);
    m_cardsEntrance->setSlide(0.5, QEasingCurve::OutCubic);
    for (ui::RowEntrance* entrance : {m_headerEntrance, m_bodyEntrance, m_cardsEntrance})
        entrance->start();
    m_headerEntrance->bind(header, 0);

    m_state->start();
    // The state is the timer's context, so a screen closed within the 300 ms takes the pending
    // load with it.
    QTimer::singleShot(300, m_state, [state = m_state] { state->loadTodayDebtPayments(); });
}

QLabel* DebtPaymentsReportScreen::totalLabel() const
{
    return m_summary->totalLabel();
}

QLabel* DebtPaymentsReportScreen::countLabel() const
{
    return m_summary->countLabel();
}

QWidget* DebtPaymentsReportScreen::currentBody() const
{
    return m_body->currentWidget();
}

// Brings the screen in line with the state. It runs on each changed, so it must stay free of calls
// that would emit changed again.
void DebtPaymentsReportScreen::render()
{
    m_search->setPlaceholderText(QStringLiteral("بحث ب") + m_state->searchLabel());
    m_range->setVisible(m_state->hasRange());
    // The bounds are dereferenced only behind hasRange(). A month choice sets a range too, so its
    // first and last day appear in this line as well.
    if (m_state->hasRange())
        m_range->setText(QStringLiteral("من ") +
                         leftToRight(m_state->rangeStart()->toString(QStringLiteral("yyyy/MM/dd"))) +
                         QStringLiteral(" إلى ") +
                         leftToRight(m_state->rangeEnd()->toString(QStringLiteral("yyyy/MM/dd"))));
    // Kept for the cards' binder: the list is filtered and sorted once per change, not per card.
    m_shown = m_state->displayedRows();
    const RowList& shown = m_shown;
    // Loading wins over rows that are still held, so a reload hides the old list until the answer
    // arrives.
    QWidget* body = m_state->isLoading() ? m_loadingView : shown.isEmpty() ? m_emptyView : m_listView;
    QWidget* before = m_body->currentWidget();
    m_body->setCurrentWidget(body);
    // A view put away mid-entrance is drawn plainly when it comes back (bound past the one row).
    if (before != body)
        m_bodyEntrance->bind(before, 1);
    if (body != m_loadingView)
        m_bodyEntrance->bind(body, 0);
    // Open cards are taller by their details, and their row indexes are worked out anew each time:
    // a filter or a new load can move an open payment, say from row 5 to row 2.
    QList<int> open;
    for (int i = 0; i < shown.size(); ++i)
        if (m_state->isExpanded(shown.at(i).text(QStringLiteral("id"))))
            open.append(i);
    m_list->setOwnHeightRows(open);
    // While another view is in front the count is 0, so the list holds no cards for rows that are
    // not on show.
    m_list->setRowCount(body == m_listView ? int(shown.size()) : 0);
    // Total and count come from the rows on show, so they follow the search, period and range and
    // not the whole book.
    m_summary->setFigures(formatAmount(paymentsTotal(shown)) + QStringLiteral(" د.ع"),
                          formatAmount(double(shown.size())));
    m_summary->setCardsShown(m_state->isSummaryShown());
}

// Builds the sheet anew on each call, so the counts and the marked choice are those of the moment
// it opens. Nothing of the screen is touched after the wait for it to close.
QCoro::Task<> DebtPaymentsReportScreen::openPaymentsFilterSheet()
{
    QVBoxLayout* column = nullptr;
    QWidget* sheet = sheetFrame(QStringLiteral("تصفية النتائج"), &column);
    sheet->setObjectName(QStringLiteral("PaymentsFilterSheet"));
    const QList<std::pair<Period, QString>> choices{
        {Period::All, QStringLiteral("عرض جميع التسديدات ")},
        {Period::Today, QStringLiteral("عرض تسديدات اليوم فقط (") + QString::number(m_state->todayCount()) +
                            QLatin1Char(')')},
        {Period::Month, QStringLiteral("عرض تسدادت الشهر الحالي فقط (") +
                            QString::number(m_state->monthCount()) + QLatin1Char(')')}};
    const QPointer<DebtPaymentsReportState> state(m_state);
    int index = 0;
    for (const auto& [period, text] : choices) {
        const bool on = m_state->period() == period;
        QPushButton* row =
            sheetRow(on ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"),
                     text, on, sheet);
        row->setObjectName(QStringLiteral("period_") + QString::number(int(period)));
        // The sheet is closed first and the choice made after, so loading shows on the screen
        // itself. The period is copied, and the sheet as the context ends the connection with it.
        connect(row, &QPushButton::clicked, sheet, [state, sheet, period = period] {
            ui::closeOverlay(sheet);
            if (state)
                state->choosePeriod(period);
        });
        column->addWidget(row);
        ui::staggeredSlideIn(row, index++);
    }
    column->addStretch();
    co_await ui::showBottomSheet(this, sheet, reportSheetOptions(0.6));
}

QCoro::Task<> DebtPaymentsReportScreen::openPaymentsRangeSheet()
{
    const QDate today = m_context.clock.today();
    const QDate last = m_context.clock.now().addDays(365).date();
    // With no range in force the sheet offers today to today plus 30 days: opened on 10 April,
    // that is 10 April to 10 May. The dates are shared pointers because the labels, both choosers
    // and the confirm button work on the same pair, and a chooser can outlast the sheet.
    auto start = std::make_shared<QDate>(m_state->rangeStart().value_or(today));
    auto end = std::make_shared<QDate>(m_state->rangeEnd().value_or(today.addDays(30)));
    QVBoxLayout* column = nullptr;
    QWidget* sheet = sheetFrame(QStringLiteral("تحديد فترة البحث"), &column);
    sheet->setObjectName(QStringLiteral("PaymentsRangeSheet"));
    QLabel* fromText = nullptr;
    QLabel* toText = nullptr;
    QPushButton* from = sheetRow(QStringLiteral("calendar_today"), QString(), true, sheet, &fromText);
    from->setObjectName(QStringLiteral("rangeStart"));
    QPushButton* to = sheetRow(QStringLiteral("calendar_today"), QString(), true, sheet, &toText);
    to->setObjectName(QStringLiteral("rangeEnd"));
    column->addWidget(from);
    column->addWidget(to);
    const auto show = [fromText, toText, start, end] {
        fromText->setText(QStringLiteral("من: ") +
                          leftToRight(start->toString(QStringLiteral("yyyy-MM-dd"))));
        toText->setText(QStringLiteral("إلى: ") + leftToRight(end->toString(QStringLiteral("yyyy-MM-dd"))));
    };
    show();
    const std::function<void()> shown = show;
    connect(from, &QPushButton::clicked, sheet,
            [sheet, start, last, shown] { pickRangeDay(sheet, start, last, shown); });
    connect(to, &QPushButton::clicked, sheet,
            [sheet, end, last, shown] { pickRangeDay(sheet, end, last, shown); });
    auto* confirm = new ui::FilledButton(QStringLiteral("تأكيد الفترة"), ui::Theme::primary,
                                         QStringLiteral("check"), sheet);
    confirm->setObjectName(QStringLiteral("confirmRange"));
    confirm->setMinimumHeight(48);
    const QPointer<DebtPaymentsReportState> state(m_state);
    connect(confirm, &QPushButton::clicked, sheet, [state, sheet, start, end] {
        ui::closeOverlay(sheet);
        // Copied out as plain dates, so the delayed call depends on nothing that belongs to the
        // closing sheet.
        const QDate s = *start;
        const QDate e = *end;
        // The load waits 300 ms after the close and is dropped if the state has gone by then.
        QTimer::singleShot(300, state, [state, s, e] {
            if (state)
                state->confirmRange(s, e);
        });
    });
    column->addSpacing(6);
    column->addWidget(confirm);
    column->addStretch();
    int index = 0;
    for (QWidget* row :
         {static_cast<QWidget*>(from), static_cast<QWidget*>(to), static_cast<QWidget*>(confirm)})
        ui::staggeredSlideIn(row, index++);
    // The picked dates reach the state only through the confirm button; closing the sheet any
    // other way leaves the range as it was.
    co_await ui::showBottomSheet(this, sheet, reportSheetOptions(0.5));
}

} // namespace velto::debtbooks
