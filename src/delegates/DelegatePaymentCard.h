#pragma once

#include "core/RowMap.h"

#include <QWidget>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace velto::delegates {

// One payment of the delegates' report. Narrow (a window of 600 pixels or less): the customer
// over the amount, the day and the item, and opened the rate, profit, capital, notes, guarantor,
// delegate, group and entry time. Wide: one row in the columns of `wideHeader`, and opened a panel
// of two columns under it. A tap asks to open or close it.
class DelegatePaymentCard : public QWidget
{
    Q_OBJECT
public:
    explicit DelegatePaymentCard(QWidget* parent = nullptr);

    void setRow(const RowMap& payment, bool wide, bool expanded);
    QString paymentId() const;
    bool isExpanded() const { return m_expanded; }
    bool isWide() const { return m_wide; }
    // Every text the card shows, in reading order.
    QStringList texts() const;

    // The titles over the wide cards, in the same shares of the width.
    static QWidget* wideHeader(QWidget* parent = nullptr);

signals:
    void toggleRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void clear();
    void buildNarrow(const RowMap& payment);
    void buildWide(const RowMap& payment);

    RowMap m_row;
    bool m_wide = false;
    bool m_expanded = false;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
};

} // namespace velto::delegates
