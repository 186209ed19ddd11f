#include "home/lists/TodaysInvoicesSheet.h"

#include "common/AppContext.h"
#include "common/views/ListPieces.h"
#include "home/lists/ListSheetChrome.h"
#include "home/lists/TodaysInvoicesCard.h"
#include "home/lists/TodaysInvoicesState.h"
#include "receipts/documents/ReportPreview.h"
#include "ui/Animations.h"
#include "ui/Overlays.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velto::home {

namespace {

QCoro::Task<> previewOver(QPointer<QWidget> host, ui::Page* page)
{
    co_await showListPreview(std::move(host), page);
}

} // namespace

TodaysInvoicesSheet::TodaysInvoicesSheet(AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_state(new TodaysInvoicesState(context, this)),
      m_selectAll(new SelectAllChip(this)), m_print(new ListPrintButton(this))
{
    setObjectName(QStringLiteral("TodaysInvoicesSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(sheetTitle(QStringLiteral("فواتير اليوم"), this));

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 16, 0);
    header->addWidget(m_selectAll);
    header->addStretch();
    layout->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("listScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_column = new QWidget;
    ui::setSurface(m_column, ui::Theme::background);
    m_rows = new QVBoxLayout(m_column);
    m_rows->setContentsMargins(16, 4, 16, 16);
    m_rows->setSpacing(12);
    scroll->setWidget(m_column);
    layout->addWidget(scroll, 1);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("printBar"));
    ui::setTopRoundedSurface(bar, ui::Theme::background, 20);
    ui::dropShadow(bar, 16, 30, -2);
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(16, 16, 16, 16);
    barLayout->addWidget(m_print);
    layout->addWidget(bar);

    connect(m_selectAll, &SelectAllChip::tapped, m_state, &TodaysInvoicesState::toggleAll);
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    connect(m_state, &TodaysInvoicesState::changed, this, &TodaysInvoicesSheet::render);
    render();
    m_state->loadTodaysInvoices();
}

QList<TodaysInvoicesCard*> TodaysInvoicesSheet::cards() const
{
    QList<TodaysInvoicesCard*> out;
    for (int i = 0; i < m_rows->count(); ++i)
        if (auto* card = qobject_cast<TodaysInvoicesCard*>(m_rows->itemAt(i)->widget()))
            out.append(card);
    return out;
}

void TodaysInvoicesSheet::render()
{
    if (m_state->listRevision() != m_shownRevision)
        renderList();
    const ListSelection& selection = m_state->selection();
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it)
        it.value()->showSelected(selection.contains(it.key()));
    m_selectAll->setTicked(selection.coversAll(m_state->rows()));
    m_print->show(int(selection.ids().size()), m_state->isPrintRunning());
}

void TodaysInvoicesSheet::renderList()
{
    m_shownRevision = m_state->listRevision();
    m_cards.clear();
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    if (!m_state->loadError().isEmpty()) {
        m_rows->addWidget(listMessage(QStringLiteral("cloud_off"), m_state->loadError(), m_column,
                                      [state = QPointer<TodaysInvoicesState>(m_state)] {
                                          if (state)
                                              state->loadTodaysInvoices();
                                      }));
        return;
    }
    if (m_state->isLoading()) {
        for (int i = 0; i < 6; ++i)
            m_rows->addWidget(views::shimmerCard(m_column));
        m_rows->addStretch();
        return;
    }
    if (m_state->rows().isEmpty()) {
        m_rows->addWidget(
            listMessage(QStringLiteral("receipt_long"), QStringLiteral("لم تُفتح أي فاتورة اليوم"), m_column));
        return;
    }
    const QDate today = m_state->today();
    const ListSelection& selection = m_state->selection();
    for (const RowMap& row : m_state->rows()) {
        auto* card =
            new TodaysInvoicesCard(row, today, selection.contains(row.text(QStringLiteral("id"))), m_column);
        const QString id = card->id();
        connect(card, &SelectableCard::tapped, m_state, [state = m_state, id] { state->toggle(id); });
        connect(card, &TodaysInvoicesCard::boxToggled, m_state,
                [state = m_state, id](bool on) { state->setSelected(id, on); });
        m_cards.insert(id, card);
        m_rows->addWidget(card);
    }
    m_rows->addStretch();
}

QCoro::Task<> TodaysInvoicesSheet::print()
{
    if (m_state->isPrintRunning())
        co_return;
    const ui::PageGuard guard(this);
    const QPointer<QWidget> host(this);
    const QPointer<TodaysInvoicesState> state(m_state);
    const receipts::ShowPreviewPage show = [host](ui::Page* page) { return previewOver(host, page); };
    const receipts::ReportContent content = &todaysInvoicesReport;
    const QString fileName = QStringLiteral("فواتير_اليوم.pdf");
    co_await receipts::preparePdfPreview(this, m_context, *m_state, content, fileName, show);
    if (state)
        state->setPrintRunning(false);
}

QCoro::Task<> showTodaysInvoicesSheet(QWidget* anchor, AppContext& context)
{
    auto* sheet = new TodaysInvoicesSheet(context);
    ui::fadeAndGrowIn(sheet, 500, 0.95, ui::easeOutBack(), QEasingCurve::InOutCubic);
    const ui::SheetOptions options = dailyListSheetOptions();
    co_await ui::showBottomSheet(anchor, sheet, options);
}

} // namespace velto::home
