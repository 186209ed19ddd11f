#pragma once

#include "core/RowMap.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velto::accounts {

// One payment of the log: customer, amount, day, item, rate and the two actions in the table's
// columns, and, once opened, its profit and capital as the card counts them, its group, notes,
// sponsor and entry time. A tap outside the two buttons opens or closes it.
class PaymentCard : public QWidget
{
    Q_OBJECT
public:
    // The shares of the table's first five columns; the actions column (its buttons with their
    // whole labels) and a column of ArrowWidth for the arrow follow at fixed widths.
    static QList<int> columnStretches() { return {2, 2, 2, 2, 1}; }
    static constexpr int ArrowWidth = 40;
    // The width of the actions column: both buttons side by side with their labels whole.
    static int actionsWidth();

    explicit PaymentCard(QWidget* parent = nullptr);

    void setRow(const RowMap& payment, bool open);
    const RowMap& row() const { return m_row; }
    QString paymentId() const { return m_row.text(QStringLiteral("id")); }
    bool isOpen() const { return m_open; }
    QPushButton* printButton() const { return m_print; }
    QPushButton* deleteButton() const { return m_delete; }
    // The texts of the open panel, label then value, in their order.
    QStringList detailTexts() const;

    // "yyyy-MM-dd – hh:mm a" of the stored time as written (no zone conversion); the text itself
    // when it is no time.
    static QString entryTimeText(const QString& stored);

signals:
    void toggleRequested();
    void printRequested();
    void deleteRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void fillDetails();

    RowMap m_row;
    bool m_open = false;
    QLabel* m_customer;
    QLabel* m_amount;
    QLabel* m_day;
    QLabel* m_item;
    QLabel* m_rate;
    QLabel* m_arrow;
    QPushButton* m_print;
    QPushButton* m_delete;
    QWidget* m_details;
    QVBoxLayout* m_firstColumn;
    QVBoxLayout* m_secondColumn;
    QStringList m_detailTexts;
};

} // namespace velto::accounts
