#pragma once

#include "core/RowMap.h"

#include <QDate>
#include <QWidget>

class QLabel;
class QVariantAnimation;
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
// period and due-date chips, the item and the remaining amount. Opened, it adds the guarantor,
// group, notes, amounts and dates; the arrow at its foot turns to point up while it is open. The
// card is the face of a slide frame that holds its actions ("استلام قسط" and "تفاصيل") and
// reports its taps.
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
    // How far the arrow has turned from pointing down (0) to pointing up (1).
    qreal arrowTurn() const { return m_turn; }
    // The card was just opened or closed: its arrow turns from the other way to where it rests.
    void turnArrow();

    // The texts of the lines for `row`: the two shown always, then the seven of an opened card.
    static QList<std::pair<QString, QString>> cardLines(const RowMap& row, bool expanded);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void setArrowTurn(qreal turn);

    RowMap m_row;
    bool m_expanded = false;
    ui::ElidedLabel* m_name;
    installments::InstallmentTypeChip* m_type;
    installments::InstallmentStatusChip* m_status;
    QVBoxLayout* m_lines;
    QWidget* m_divider;
    QLabel* m_arrow;
    QVariantAnimation* m_arrowTurning;
    qreal m_turn = 0;
};

} // namespace velto::delegates
