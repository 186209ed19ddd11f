#pragma once

#include "core/RowMap.h"

#include <QDate>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velto::ui {
class ElidedLabel;
}

namespace velto::installments {
class InstallmentStatusChip;
class InstallmentTypeChip;
} // namespace velto::installments

namespace velto::delegates {

// One contract of the delegate's list: the customer's name (25 characters at most) with the
// period and due-date chips, the item and the remaining amount, and the two actions "استلام قسط"
// and "تفاصيل". Opened, it adds the guarantor, group, notes, amounts and dates. A tap elsewhere on
// the card asks to open or close it.
class DelegateInstallmentCard : public QWidget
{
    Q_OBJECT
public:
    explicit DelegateInstallmentCard(QWidget* parent = nullptr);

    void setRow(const RowMap& row, const QDate& today, bool expanded);
    const RowMap& row() const { return m_row; }
    QString contractId() const;
    bool isExpanded() const { return m_expanded; }

    QString nameText() const;
    // The label-value lines in their order, opened ones included: "label value".
    QStringList lineTexts() const;
    installments::InstallmentStatusChip* statusChip() const { return m_status; }
    installments::InstallmentTypeChip* typeChip() const { return m_type; }
    QPushButton* receiveButton() const { return m_receive; }
    QPushButton* detailsButton() const { return m_open; }

    // The texts of the lines for `row`: the two shown always, then the seven of an opened card.
    static QList<std::pair<QString, QString>> cardLines(const RowMap& row, bool expanded);

signals:
    void toggleRequested();
    void receiveRequested();
    void detailsRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    RowMap m_row;
    bool m_expanded = false;
    bool m_pressed = false;
    ui::ElidedLabel* m_name;
    installments::InstallmentTypeChip* m_type;
    installments::InstallmentStatusChip* m_status;
    QVBoxLayout* m_lines;
    QWidget* m_divider;
    QPushButton* m_receive;
    QPushButton* m_open;
    QLabel* m_arrow;
};

} // namespace velto::delegates
