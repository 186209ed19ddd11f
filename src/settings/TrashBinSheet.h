#pragma once

#include "settings/TrashBinState.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;

namespace velto::ui {
class VirtualColumn;
}

namespace velto::settings {

// Read the merchant's deleted payments (or contracts) and show them over `anchor`; completes once
// the bin is shown. A failed read opens nothing.
QCoro::Task<> showDeletedPaymentsBin(QWidget* anchor, AppContext& context);
QCoro::Task<> showDeletedInstallmentsBin(QWidget* anchor, AppContext& context);

// The bin sheet: its title and one card per archived row, or "لا توجد سجلات محذوفة". It only
// lists: nothing is restored or emptied from here.
class TrashBinSheet : public QWidget
{
    Q_OBJECT
public:
    // Takes `state` over (already loaded).
    explicit TrashBinSheet(TrashBinState* state, QWidget* parent = nullptr);

    TrashBinState* state() const { return m_state; }
    QLabel* titleLabel() const { return m_title; }
    // Null for an empty bin.
    ui::VirtualColumn* list() const { return m_list; }
    QLabel* emptyLabel() const { return m_empty; }

protected:
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void fitListHeight();

    TrashBinState* m_state;
    QLabel* m_title;
    ui::VirtualColumn* m_list = nullptr;
    QLabel* m_empty = nullptr;
};

} // namespace velto::settings
