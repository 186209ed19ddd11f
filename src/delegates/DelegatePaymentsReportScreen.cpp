/*
 * Lays out the report page and keeps it in step with its DelegatePaymentsReportState, which holds
 * the data and does the loading. What the user chooses goes to the state; the state answers with
 * changed(), and render() then reads everything from it anew, so the widgets keep no data of their
 * own. The list asks makeCard() for cards and bindCard() to fill them from the row's payment.
 * Crossing the narrow width arranges the header again and renders once more. The range sheet and
 * the print preview are coroutines started by the two buttons.
 */
#include "delegates/DelegatePaymentsReportScreen.h"

#include "common/AppContext.h"
#include "core/Clock.h"
#include "delegates/DelegatePaymentCard.h"
#include "delegates/DelegatePaymentsPdfPreview.h"
#include "delegates/DelegatePaymentsReportState.h"
#include "delegates/DelegatePaymentsSummaryCard.h"
#include "installments/InstallmentsLoadingState.h"
#include "installments/SearchPeriodSheet.h"
#include "ui/Animations.h"
#include "ui/BackBar.h"
#include "ui/DropDown.h"
#include "ui/FilledButton.h"
#include "ui/Navigator.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/VirtualColumn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velto::delegates {

namespace {

constexpr int kEntranceMs = 800;
// Wider than this the cards are rows under column titles.
constexpr int kNarrowWidth = 600;
// Delegates in view at once when the choice opens; more scroll.
constexpr int kChoiceRows = 8;

} // namespace

// Members are initialised in the order the class declares them, so m_header must stay declared
// before the choice, the range line and the buttons built inside it, and m_listView before the
// titles, the list and the summary.
DelegatePaymentsReportScreen::DelegatePaymentsReportScreen(AppContext& context, QWidget* parent)
    : ui::Page(parent), m_context(context), m_state(new DelegatePaymentsReportState(context, this)),
      m_header(new QWidget(this)), m_delegates(new ui::DropDown(QStringLiteral("person"), m_header)),
      m_range(ui::textLabel(QString(), 14, QFont::Bold, m_header)),
      m_rangeButton(new ui::FilledButton(QStringLiteral("بحث بالتاريخ"), ui::Theme::primary,
                                         QStringLiteral("date_range"), m_header, 10)),
      m_print(new ui::FilledButton(QStringLiteral("طباعة البيانات"), ui::Theme::indigo,
                                   QStringLiteral("print"), m_header, 10)),
      m_body(new QStackedWidget(this)), m_loadingView(new installments::InstallmentsLoadingState(this)),
      m_listView(new QWidget(this)), m_columnTitles(DelegatePaymentCard::wideHeader(m_listView)),
      m_list(new ui::VirtualColumn(m_listView)), m_summary(new DelegatePaymentsSummaryCard(m_listView))
{
    setObjectName(QStringLiteral("DelegatePaymentsReportScreen"));
    setTitle(QStringLiteral("نافذة تسديدات المندوبين"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ui::backBar(this, QStringLiteral("نافذة تسديدات المندوبين")));

    auto* content = new QVBoxLayout;
    content->setContentsMargins(16, 12, 16, 12);
    content->setSpacing(12);
    m_header->setObjectName(QStringLiteral("reportHeader"));
    m_header->setAttribute(Qt::WA_StyledBackground);
    ui::setSurface(m_header, ui::Theme::background, 16, ui::Theme::divider);
    m_delegates->setObjectName(QStringLiteral("delegateChoice"));
    m_delegates->setPlaceholderText(QStringLiteral("اختر المندوب"));
    m_delegates->setMinimumHeight(48);
    m_delegates->setChoicesList(kChoiceRows);
    m_range->setObjectName(QStringLiteral("reportRange"));
    ui::setTextColour(m_range, ui::Theme::primary);
    m_range->setAlignment(Qt::AlignCenter);
    for (QPushButton* b : {m_rangeButton, m_print})
        b->setMinimumHeight(44);
    m_rangeButton->setObjectName(QStringLiteral("reportRangeButton"));
    m_print->setObjectName(QStringLiteral("reportPrintButton"));
    content->addWidget(m_header);

    auto* listColumn = new QVBoxLayout(m_listView);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(8);
    listColumn->addWidget(m_columnTitles);
    m_list->setObjectName(QStringLiteral("delegatePayments"));
    m_list->setSpacing(8);
    // The factory only builds an empty card; the binder gives it a payment. Both run after the
    // constructor's initialisers, through this page.
    m_list->setFactory([this](QWidget* parent) { return makeCard(parent); });
    m_list->setBinder([this](QWidget* w, int row) { bindCard(w, row); });
    listColumn->addWidget(m_list, 1);
    listColumn->addWidget(m_summary);
    m_body->addWidget(m_loadingView);
    m_body->addWidget(m_listView);
    content->addWidget(m_body, 1);
    layout->addLayout(content, 1);

    // activated comes from the user's pick only, not from setCurrentIndex(), so renderChoices()
    // can set the selection without starting a load.
    connect(m_delegates, &QComboBox::activated, this,
            [this](int index) { m_state->chooseDelegate(m_delegates->itemData(index).toString()); });
    // The task returned by the coroutine is dropped on purpose here and below: a QCoro task starts
    // at once and runs on without its handle.
    connect(m_rangeButton, &QPushButton::clicked, this, [this] { openRangeSheet(); });
    connect(m_print, &QPushButton::clicked, this, [this] { openPdfPreview(); });
    connect(m_state, &DelegatePaymentsReportState::changed, this, &DelegatePaymentsReportScreen::render);

    // The header needs its layout before its size hint is read for the entrance below. This first
    // call does lay it out, because m_arrangedWide starts at -1 and matches neither width.
    arrangeHeader();
    render();
    // The header starts displaced by its own height and the body by half the page's, in opposite
    // directions. qMax keeps the distance from being zero while there is no size yet.
    ui::slideFadeIn(m_header, -qMax(1, m_header->sizeHint().height()), kEntranceMs);
    ui::slideFadeIn(m_body, qMax(1, height()) / 2.0, kEntranceMs);
    // Started last, when changed() is already connected and the loading view is already showing,
    // so no news from the state is missed.
    m_state->start();
}

// Exactly 600 pixels still counts as narrow; 601 is wide.
bool DelegatePaymentsReportScreen::isWide() const
{
    return width() > kNarrowWidth;
}

// m_arrangedWide is -1 before the first arrangement, then 0 for narrow or 1 for wide. Resizing
// within the same side returns early, so the layout is rebuilt only when the limit is crossed.
void DelegatePaymentsReportScreen::arrangeHeader()
{
    const int wide = isWide() ? 1 : 0;
    if (wide == m_arrangedWide)
        return;
    m_arrangedWide = wide;
    // The pieces stay; only their arrangement changes with the width.
    for (QWidget* w : {static_cast<QWidget*>(m_delegates), static_cast<QWidget*>(m_range),
                       static_cast<QWidget*>(m_rangeButton), static_cast<QWidget*>(m_print)})
        w->setParent(m_header);
    // A widget takes one layout at a time, so the old one must go before the next is installed.
    // Deleting it removes its nested layouts but not the widgets, and on the first call there is
    // none to delete.
    delete m_header->layout();
    auto* outer = new QVBoxLayout(m_header);
    outer->setContentsMargins(14, 12, 14, 12);
    outer->setSpacing(10);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(m_rangeButton, 1);
    buttons->addWidget(m_print, 1);
    if (wide) {
        auto* row = new QHBoxLayout;
        row->setSpacing(16);
        auto* choice = new QVBoxLayout;
        choice->setSpacing(6);
        choice->addWidget(m_delegates);
        choice->addWidget(m_range);
        // The choice and the buttons share the row 2 to 3: with 1016 pixels inside the margins, 16
        // go to the gap, 400 to the choice and 600 to the buttons, as long as their minimum widths
        // allow it.
        row->addLayout(choice, 2);
        row->addLayout(buttons, 3);
        outer->addLayout(row);
    } else {
        outer->addWidget(m_delegates);
        outer->addWidget(m_range);
        outer->addLayout(buttons);
    }
    // The range line is left out here, because render() shows it only when both ends are set.
    for (QWidget* w : {static_cast<QWidget*>(m_delegates), static_cast<QWidget*>(m_rangeButton),
                       static_cast<QWidget*>(m_print)})
        w->show();
}

void DelegatePaymentsReportScreen::resizeEvent(QResizeEvent* event)
{
    ui::Page::resizeEvent(event);
    // Read before arrangeHeader(), which overwrites m_arrangedWide; afterwards the change could no
    // longer be noticed.
    const bool wasWide = m_arrangedWide == 1;
    arrangeHeader();
    if (wasWide != isWide())
        render();
}

// The first entry stands for the payments without a delegate and carries kNoDelegate as its data.
// The others carry the delegate's id, which also serves as the label when the username is empty.
void DelegatePaymentsReportScreen::renderChoices()
{
    QList<std::pair<QString, QString>> choices{{QStringLiteral("بدون مندوب"), kNoDelegate}};
    for (const RowMap& row : m_state->delegateChoices()) {
        QString label = row.text(QStringLiteral("username"));
        if (label.isEmpty())
            label = row.text(QStringLiteral("id"));
        choices.append({label, row.text(QStringLiteral("id"))});
    }
    // Keeps the combo box from signalling while it is emptied, filled and set, until this function
    // returns.
    const QSignalBlocker quiet(m_delegates);
    // Filled anew only when the delegates changed: a refresh while the list is open leaves it be.
    bool same = m_delegates->count() == choices.size();
    // Label and id are both compared, so a renamed delegate with the same id also causes a refill.
    // A different count settles it without looking at the entries.
    for (int i = 0; same && i < choices.size(); ++i)
        same = m_delegates->itemText(i) == choices.at(i).first &&
               m_delegates->itemData(i).toString() == choices.at(i).second;
    if (!same) {
        m_delegates->clear();
        for (const auto& [label, id] : choices)
            m_delegates->addItem(label, id);
    }
    // Set on every pass, since a refill loses the current entry. An id that is not in the list
    // gives -1, which leaves nothing selected.
    m_delegates->setCurrentIndex(m_delegates->findData(m_state->selectedDelegate()));
}

// Runs on every changed(). The choices and the range line are updated even during a load; the list
// and the summary wait until it has ended.
void DelegatePaymentsReportScreen::render()
{
    renderChoices();
    const std::optional<QDate>& from = m_state->rangeFrom();
    const std::optional<QDate>& to = m_state->rangeTo();
    m_range->setVisible(from && to);
    if (from && to) {
        const QString format = QStringLiteral("yyyy/MM/dd");
        // The isolates keep each date reading left to right inside the Arabic sentence, so that
        // year, month and day do not swap places.
        m_range->setText(QStringLiteral("من ") + ui::leftToRightIsolate(from->toString(format)) +
                         QStringLiteral(" إلى ") + ui::leftToRightIsolate(to->toString(format)));
    }
    if (m_state->isLoading()) {
        m_body->setCurrentWidget(m_loadingView);
        return;
    }
    m_body->setCurrentWidget(m_listView);
    m_columnTitles->setVisible(isWide());
    m_summary->setSummary(m_state->summary(), int(m_state->shownPayments().size()));
    m_list->setRowCount(int(m_state->shownPayments().size()));
    // The open rows are positions among the rows just counted, so they are worked out after the
    // row count is set.
    refreshExpandedRows();
}

// The state remembers open cards by payment id, while the list wants row numbers, so these are
// looked up again on each render. With c open among a, b, c the list gets 2; if a reload puts a
// new payment first, it gets 3.
void DelegatePaymentsReportScreen::refreshExpandedRows()
{
    QList<int> open;
    const RowList& rows = m_state->shownPayments();
    for (int i = 0; i < rows.size(); ++i) {
        if (m_state->isExpanded(rows.at(i).text(QStringLiteral("id"))))
            open.append(i);
    }
    m_list->setOwnHeightRows(open);
}

QWidget* DelegatePaymentsReportScreen::currentBody() const
{
    return m_body->currentWidget();
}

// Null when the list gives no widget for the row.
DelegatePaymentCard* DelegatePaymentsReportScreen::cardAt(int row) const
{
    return qobject_cast<DelegatePaymentCard*>(m_list->widgetFor(row));
}

QWidget* DelegatePaymentsReportScreen::makeCard(QWidget* parent)
{
    auto* card = new DelegatePaymentCard(parent);
    // The id is asked for at the moment of the click, not captured here, so a card bound to
    // another row later toggles the payment it shows then.
    connect(card, &DelegatePaymentCard::toggleRequested, this,
            [this, card] { m_state->toggleExpanded(card->paymentId()); });
    return card;
}

void DelegatePaymentsReportScreen::bindCard(QWidget* widget, int row)
{
    // The cast holds because makeCard() is the list's only factory. The row must lie within
    // shownPayments(), which render() ensures by setting the row count from the same list.
    auto* card = static_cast<DelegatePaymentCard*>(widget);
    const RowMap& payment = m_state->shownPayments().at(row);
    card->setRow(payment, isWide(), m_state->isExpanded(payment.text(QStringLiteral("id"))));
}

QCoro::Task<> DelegatePaymentsReportScreen::openRangeSheet()
{
    const ui::PageGuard guard(this);
    const QDate from = m_state->rangeDraftFrom();
    const QDate to = m_state->rangeDraftTo();
    const std::optional<installments::SearchPeriodSheet::Period> period =
        co_await installments::SearchPeriodSheet::ask(this, from, to, m_context.clock.today());
    // The page may be destroyed while the sheet is open, so the guard is asked before m_state is
    // touched. A sheet closed without a period changes nothing.
    if (guard.gone() || !period)
        co_return;
    m_state->confirmRange(period->from, period->to);
}

// Does nothing when the page stands in no navigator. No member is used after the wait, so unlike
// openRangeSheet() it needs no guard.
QCoro::Task<> DelegatePaymentsReportScreen::openPdfPreview()
{
    ui::Navigator* navigator = ui::Navigator::of(this);
    if (!navigator)
        co_return;
    DelegatePaymentsReport report;
    report.payments = m_state->shownPayments();
    report.rangeFrom = m_state->rangeFrom();
    report.rangeTo = m_state->rangeTo();
    report.printedAt = m_context.clock.now();
    co_await navigator->push(new DelegatePaymentsPdfPreview(m_context, std::move(report)));
}

} // namespace velto::delegates
