#pragma once

#include "debtbooks/DebtShellState.h"

#include <QList>
#include <QWidget>

class QToolButton;

namespace velto::debtbooks {

// The bar of a debt-book shell's two tabs on narrow windows: an equal share of the width each,
// the icon over the label, the chosen one highlighted with its label bold.
class DebtShellBottomBar : public QWidget
{
    Q_OBJECT
public:
    DebtShellBottomBar(const QList<DebtShellTab>& tabs, int selected, QWidget* parent = nullptr);
    void setSelected(int index);
    int selected() const { return m_selected; }
    QToolButton* item(int index) const { return m_items.value(index); }

Q_SIGNALS:
    void tabSelected(int index);

private:
    QList<DebtShellTab> m_tabs;
    QList<QToolButton*> m_items;
    int m_selected;
};

} // namespace velto::debtbooks
