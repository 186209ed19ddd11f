/*
 * Loads the deleted records of one bin and shows them in a bottom sheet, with one path for
 * payments and installments that differ only in the TrashBin value. The state is created and
 * loaded first; the sheet is built only after a successful load, then becomes the state's parent
 * and owner. Rows are drawn through a virtual list whose height follows the window.
 */
#include "settings/TrashBinSheet.h"

#include "common/views/NoticeSnackBar.h"
#include "settings/TrashCard.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/VirtualColumn.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace velto::settings {

namespace {

// The list's share of the window's height.
constexpr qreal kListShare = 0.65;

ui::SheetOptions sheetOptions()
{
    ui::SheetOptions options;
    options.draggable = false;
    options.dragDownToClose = true;
    options.max = 0.95;
    return options;
}

QCoro::Task<> showBin(QWidget* anchor, AppContext& context, TrashBin bin)
{
    // The anchor may be destroyed while the records load; this pointer then turns null and no
    // sheet is shown.
    const QPointer<QWidget> on(anchor);
    auto* state = new TrashBinState(context, bin);
    const QPointer<TrashBinState> held(state);
    // The state is also the connection's context, so the handler goes away with it.
    QObject::connect(state, &TrashBinState::notice, state, [on](const Notice& notice) {
        if (on)
            showNotice(on, notice);
    });
    const bool loaded = co_await state->load();
    // The state has no parent yet, so each early exit must delete it here. If it is already gone,
    // held is null and the delete does nothing.
    if (!on || !held || !loaded) {
        delete held.data();
        co_return;
    }
    auto* sheet = new TrashBinSheet(held);
    const ui::SheetOptions options = sheetOptions();
    ui::showBottomSheet(on, sheet, options);
}

} // namespace

QCoro::Task<> showDeletedPaymentsBin(QWidget* anchor, AppContext& context)
{
    return showBin(anchor, context, TrashBin::Payments);
}

QCoro::Task<> showDeletedInstallmentsBin(QWidget* anchor, AppContext& context)
{
    return showBin(anchor, context, TrashBin::Installments);
}

TrashBinSheet::TrashBinSheet(TrashBinState* state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("TrashBinSheet"));
    // From here the state is destroyed with the sheet; the binder below reads it for as long as
    // the list exists.
    m_state->setParent(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 16);
    column->setSpacing(12);
    m_title = ui::centredLabel(m_state->title(), 18, QFont::Bold, this);
    m_title->setObjectName(QStringLiteral("title"));
    ui::setTextColour(m_title, ui::Theme::textColor);
    column->addWidget(m_title);

    const RowList& rows = m_state->rows();
    // An empty bin gets a message and no list, which is why fitListHeight() tests m_list.
    if (rows.isEmpty()) {
        m_empty = ui::centredLabel(QStringLiteral("لا توجد سجلات محذوفة"), 15, QFont::Medium, this);
        m_empty->setObjectName(QStringLiteral("emptyBin"));
        ui::setTextColour(m_empty, ui::Theme::secondaryText);
        column->addWidget(m_empty);
        column->addSpacing(24);
        return;
    }
    m_list = new ui::VirtualColumn(this);
    m_list->setObjectName(QStringLiteral("binList"));
    m_list->setSpacing(12);
    m_list->setMargins(2);
    const TrashBin bin = m_state->bin();
    m_list->setFactory([bin](QWidget* parent) { return new TrashCard(bin, parent); });
    // The cast holds because the factory above creates nothing but TrashCard. The row is looked up
    // in the state on each call, so it must stay below the row count set here.
    m_list->setBinder([this](QWidget* widget, int row) {
        static_cast<TrashCard*>(widget)->setRow(m_state->rows().at(row));
    });
    m_list->setRowCount(int(rows.size()));
    column->addWidget(m_list);
}

void TrashBinSheet::fitListHeight()
{
    if (!m_list || !window())
        return;
    // A share of the whole window, not of this sheet: a window 800 high gives a list of 520. As
    // the result does not depend on the sheet's own height, the resize this causes computes the
    // same value and settles.
    m_list->setFixedHeight(qRound(window()->height() * kListShare));
}

// In the constructor the sheet is not yet inside its final window, so the height is first set when
// it is shown.
void TrashBinSheet::showEvent(QShowEvent*)
{
    fitListHeight();
}

void TrashBinSheet::resizeEvent(QResizeEvent*)
{
    fitListHeight();
}

} // namespace velto::settings
