#pragma once

#include "core/RowMap.h"

#include <QDate>
#include <QWidget>

class QLabel;
class QPushButton;

namespace velto::ui {
class ElidedLabel;
}

namespace velto::installments {

class InstallmentDetailsPanel;
class InstallmentStatusChip;
class InstallmentTypeChip;

// One contract of the detailed list: the customer's name with the period and due-date chips, the
// item, the amounts (total, remaining, periodic payment), the actions "استلام قسط", "تفاصيل" and
// "حذف", and the indicator that opens the details panel. A tap elsewhere on the card asks to open
// or close it.
class InstallmentCard : public QWidget
{
    Q_OBJECT
public:
    explicit InstallmentCard(QWidget* parent = nullptr);

    void setRow(const RowMap& row, const QDate& today, bool expanded);
    const RowMap& row() const { return m_row; }
    QString contractId() const;
    bool isExpanded() const { return m_expanded; }

    QString nameText() const;
    QString itemText() const;
    QStringList amountTexts() const;
    QString expandText() const;
    InstallmentStatusChip* statusChip() const { return m_status; }
    InstallmentTypeChip* typeChip() const { return m_type; }
    InstallmentDetailsPanel* detailsPanel() const { return m_details; }
    QPushButton* receiveButton() const { return m_receive; }
    QPushButton* detailsButton() const { return m_open; }
    QPushButton* deleteButton() const { return m_delete; }

signals:
    void toggleRequested();
    void receiveRequested();
    void detailsRequested();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    RowMap m_row;
    bool m_expanded = false;
    bool m_pressed = false;
    ui::ElidedLabel* m_name;
    InstallmentTypeChip* m_type;
    InstallmentStatusChip* m_status;
    ui::ElidedLabel* m_item;
    QList<QLabel*> m_amounts;
    QPushButton* m_receive;
    QPushButton* m_open;
    QPushButton* m_delete;
    QLabel* m_arrow;
    QLabel* m_expandText;
    QWidget* m_divider;
    InstallmentDetailsPanel* m_details;
};

} // namespace velto::installments
