/*
 * Draws the contracts held by an InstallmentsWindowState as a virtual list of cards and answers
 * the buttons on those cards. The state's changed signal runs render(), which either shows the
 * loading figure or takes the rows and shown positions and calls draw(), where the empty text or
 * the list is chosen. A list row goes through m_shown to an index in m_rows, so the two must be
 * replaced together before the list gets its row count. Open cards are remembered by contract id
 * in m_expanded, so they stay open when rows move.
 */
#include "installments/InvoicesDetailedView.h"

#include "common/AppContext.h"
#include "core/Clock.h"
#include "installments/InstallmentCard.h"
#include "installments/InstallmentRow.h"
#include "installments/InstallmentsEmptyState.h"
#include "installments/InstallmentsFilterCard.h"
#include "installments/InstallmentsLoadingState.h"
#include "installments/InstallmentsSummaryBar.h"
#include "installments/InstallmentsWindowParts.h"
#include "installments/InstallmentsWindowState.h"
#include "installments/account/InstallmentDetailsScreen.h"
#include "installments/contracts/DeleteInstallmentFlow.h"
#include "installments/receive/ReceiveInstallmentSheet.h"
#include "ui/Animations.h"
#include "ui/FilledButton.h"
#include "ui/Icons.h"
#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/RowEntrance.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/VirtualColumn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <numeric>

namespace velto::installments {

namespace {

// One length for both slides, so the filter area and the body arrive together.
constexpr int kEntranceMs = 800;

// Slides `widget` from `fromDy` pixels away into place while it fades in, along ease-out.
void slideIn(QWidget* widget, qreal fromDy)
{
    auto* effect = new ui::TransformEffect(widget);
    // The starting pose is set before the effect is installed, so the widget is not painted in its
    // final place first.
    effect->setOffset(QPointF(0, fromDy));
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    auto* animation = new QVariantAnimation(widget);
    animation->setDuration(kEntranceMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // With fromDy 300, t = 0.25 leaves an offset of 225 and an opacity of 0.25. The lambda holds
    // the bare effect pointer, and Qt deletes an effect when another replaces it, so the widget's
    // effect must not be replaced while this runs.
    QObject::connect(animation, &QVariantAnimation::valueChanged, widget,
                     [effect, fromDy](const QVariant& v) {
                         const qreal t = v.toReal();
                         effect->setOffset(QPointF(0, fromDy * (1 - t)));
                         effect->setOpacity(t);
                     });
    // Drawn straight again once in place.
    QObject::connect(animation, &QVariantAnimation::finished, widget,
                     [widget] { widget->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

// Members are built in the header's order, not this list's: m_state and m_filterArea must stay
// declared before m_filterCard, which takes both.
InvoicesDetailedView::InvoicesDetailedView(AppContext& context, QWidget* parent)
    : ui::Page(parent), m_context(context),
      m_state(new InstallmentsWindowState(context, InstallmentsViewKind::Detailed, this)),
      m_viewButton(new QPushButton(this)),
      m_addButton(new ui::FilledButton(QStringLiteral("إضافة فاتورة جديد"), ui::Theme::primary,
                                       QStringLiteral("add"), this, 12)),
      m_filterArea(new QWidget(this)),
      m_filterCard(new InstallmentsFilterCard(context, m_state, m_filterArea)),
      m_body(new QStackedWidget(this)), m_loadingView(new InstallmentsLoadingState(this)),
      m_emptyView(new InstallmentsEmptyState(this)), m_listView(new QWidget(this)),
      m_list(new ui::VirtualColumn(this)), m_summary(new InstallmentsSummaryBar(this)),
      m_arriving(ui::centredLabel(QStringLiteral("جاري تحميل البيانات..."), 14, QFont::Bold, this))
{
    setObjectName(QStringLiteral("InvoicesDetailedView"));
    setTitle(QStringLiteral("نافذة الفواتير"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(12);

    layout->addLayout(installmentsWindowBar(this, m_viewButton, QStringLiteral("view_agenda"), m_addButton));

    auto* filterColumn = new QVBoxLayout(m_filterArea);
    // Room for the card's shadow inside the area.
    filterColumn->setContentsMargins(4, 2, 4, 6);
    filterColumn->addWidget(m_filterCard);
    layout->addWidget(m_filterArea);

    m_list->setObjectName(QStringLiteral("contractList"));
    m_list->setSpacing(10);
    m_list->setFactory([this](QWidget* parent) { return makeCard(parent); });
    m_list->setBinder([this](QWidget* w, int row) { bindCard(w, row); });
    // Must exist before the first row is bound, since bindCard() uses it unchecked. No row is
    // bound before render() sets a row count.
    m_cardsEntrance = new ui::RowEntrance([this](int row) { return m_list->widgetFor(row); }, this);
    assembleInstallmentsBody(m_body, m_loadingView, m_emptyView, m_listView, m_list, m_summary);
    m_arriving->setObjectName(QStringLiteral("contractsArriving"));
    ui::setTextColour(m_arriving, ui::Theme::primary);
    m_arriving->hide();
    // Possible only after the body is assembled, which gives m_listView its layout. The cast is
    // unchecked, so that layout must remain a QBoxLayout; index 1 is its second place.
    static_cast<QBoxLayout*>(m_listView->layout())->insertWidget(1, m_arriving);
    layout->addWidget(m_body, 1);

    connect(m_state, &InstallmentsWindowState::changed, this, &InvoicesDetailedView::render);
    connectInstallmentsWindowBar(this, m_context, m_state, InstallmentsViewKind::Detailed, m_viewButton,
                                 m_addButton, m_summary);

    // Nothing has signalled yet, so one drawing by hand picks the body's first page.
    render();
    startEntrance();
    // The first load follows the entrance's start; the state opens the change channels itself.
    m_state->start();
}

void InvoicesDetailedView::render()
{
    setSummaryVisible(m_state->showSummary());
    const bool arriving = m_state->pagesArriving();
    if (m_state->isLoading() && !arriving) {
        // Only the page changes here: m_rows and m_shown keep the last drawn list, so cards behind
        // the figure still match their rows.
        showLoading();
        return;
    }
    QList<qsizetype> shown = m_state->visibleIndexes();
    // A first page with nothing to show says nothing yet of the rest.
    if (arriving && shown.isEmpty()) {
        showLoading();
        return;
    }
    // The state's rows are shared, not copied; the list reads them through the shown positions.
    m_rows = m_state->installmentRows();
    // These positions index the rows taken just above. With positions 4, 0 the first card shows
    // row 4 and the second row 0.
    m_shown = std::move(shown);
    const InstallmentsSummary sums = m_state->summaryOf(m_shown);
    // Writes real sums into the bar, so the dots for a list still arriving have to be set after
    // this call.
    draw(sums.remaining, sums.monthly);
    m_arriving->setVisible(arriving);
    // The sums are those of every contract: not known before the last page is in.
    if (arriving)
        m_summary->setValueTexts(QStringList(3, QStringLiteral("…")));
}

void InvoicesDetailedView::showContracts(RowList rows, double remainingSum, double periodicSum)
{
    m_rows = std::move(rows);
    m_shown.resize(m_rows.size());
    // Every row is shown in the order given: three rows yield positions 0, 1, 2. The next drawing
    // of the state replaces this list.
    std::iota(m_shown.begin(), m_shown.end(), qsizetype(0));
    draw(remainingSum, periodicSum);
}

void InvoicesDetailedView::draw(double remainingSum, double periodicSum)
{
    // Returning here leaves m_cardsEntered untouched, so an empty first list does not use up the
    // entrance meant for the first filled one.
    if (m_shown.isEmpty()) {
        m_list->setRowCount(0);
        m_body->setCurrentWidget(m_emptyView);
        return;
    }
    m_summary->setSums(remainingSum, int(m_shown.size()), periodicSum);
    m_body->setCurrentWidget(m_listView);
    if (!m_cardsEntered) {
        // The first cards of the window come in one after another; later lists show at once.
        // The clock starts before the rows are set, since setting them binds the first cards.
        m_cardsEntered = true;
        m_cardsEntrance->start();
    }
    m_list->setRowCount(int(m_shown.size()));
    // The open contracts may stand at other positions in the new list, so their rows are looked up
    // again after each drawing.
    refreshExpandedRows();
}

void InvoicesDetailedView::showLoading()
{
    m_body->setCurrentWidget(m_loadingView);
}

void InvoicesDetailedView::setSummaryVisible(bool visible)
{
    // Each drawing passes the flag; only a change moves the bar.
    if (visible != m_summary->sumsVisible())
        m_summary->setSumsVisible(visible);
}

QWidget* InvoicesDetailedView::arrivingNote() const
{
    return m_arriving;
}

QWidget* InvoicesDetailedView::currentBody() const
{
    return m_body->currentWidget();
}

InstallmentCard* InvoicesDetailedView::cardAt(int row) const
{
    // The cast passes a null widget on as null, so callers must expect null for a row without a
    // card.
    return qobject_cast<InstallmentCard*>(m_list->widgetFor(row));
}

QWidget* InvoicesDetailedView::makeCard(QWidget* parent)
{
    auto* card = new InstallmentCard(parent);
    // The handlers ask the card for its contract at the moment of the click, because the same card
    // can be bound to another row after it is made.
    connect(card, &InstallmentCard::toggleRequested, this, [this, card] { toggle(card->contractId()); });
    connect(card, &InstallmentCard::receiveRequested, this,
            [this, card] { showReceiveInstallmentSheet(this, m_state->receiveFlow(), card->row()); });
    connect(card, &InstallmentCard::detailsRequested, this, [this, card] { openDetails(card->row()); });
    // No row is dropped here. The delete flow receives a callback that reloads the state's page.
    connect(card, &InstallmentCard::deleteRequested, this, [this, card] {
        deleteFromInstallmentsWindow(this, m_context, card->row(),
                                     [this] { return m_state->loadInstallmentsPage(); });
    });
    return card;
}

void InvoicesDetailedView::bindCard(QWidget* widget, int row)
{
    // The unchecked cast holds because makeCard(), the list's factory, makes nothing but
    // InstallmentCard.
    auto* card = static_cast<InstallmentCard*>(widget);
    const RowMap& contract = m_rows.at(m_shown.at(row));
    card->setRow(contract, m_context.clock.today(), m_expanded.contains(contract.text(QStringLiteral("id"))));
    m_cardsEntrance->bind(card, row);
}

void InvoicesDetailedView::toggle(const QString& contractId)
{
    // remove() returns true when the id was present, so an open contract closes and a closed one
    // is inserted.
    if (!m_expanded.remove(contractId))
        m_expanded.insert(contractId);
    refreshExpandedRows();
}

void InvoicesDetailedView::refreshExpandedRows()
{
    // Collects list positions, not row indexes: if only the contract at m_shown[2] is open, the
    // result is 2, whatever its index in m_rows. Ids that are filtered out stay in m_expanded and
    // open again when their contracts return.
    QList<int> open;
    if (!m_expanded.isEmpty()) {
        for (int i = 0; i < m_shown.size(); ++i) {
            if (m_expanded.contains(m_rows.at(m_shown.at(i)).text(QStringLiteral("id"))))
                open.append(i);
        }
    }
    // Called with an empty list too, so that closing the last open card takes back its own height.
    m_list->setOwnHeightRows(open);
}

void InvoicesDetailedView::openDetails(const RowMap& row)
{
    // With no navigator found for this view, the request does nothing.
    if (ui::Navigator* navigator = ui::Navigator::of(this))
        navigator->push(new InstallmentDetailsScreen(m_context, row));
}

void InvoicesDetailedView::startEntrance()
{
    // The negative offset brings the filter area down from above, while the body rises from half
    // the view's height: 600 pixels give 300. qMax keeps a distance of at least one pixel before
    // halving.
    slideIn(m_filterArea, -qMax(1, m_filterArea->sizeHint().height()));
    slideIn(m_body, qMax(1, height()) / 2.0);
}

} // namespace velto::installments
