#pragma once

#include "installments/SimpleViewRows.h"

#include <QWidget>

class QLabel;

namespace velto::ui {
class ElidedLabel;
}

namespace velto::installments {

// One customer of the simple view: the name, its state line as a chip in the line's colour and an
// arrow in the reading direction. A tap anywhere on the card opens the customer.
class CustomerGroupCard : public QWidget
{
    Q_OBJECT
public:
    explicit CustomerGroupCard(QWidget* parent = nullptr);

    void setCustomer(const QString& customerId, const QString& name, const CustomerStateLine& line);
    QString customerId() const { return m_customerId; }
    QString nameText() const;
    QString stateText() const;
    CustomerStateTone tone() const { return m_tone; }

    // The colour a state line is drawn in.
    static QColor colourOf(CustomerStateTone tone);

signals:
    void opened(const QString& customerId);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_customerId;
    CustomerStateTone m_tone = CustomerStateTone::NoActiveInstallment;
    bool m_pressed = false;
    bool m_styled = false;
    ui::ElidedLabel* m_name;
    QLabel* m_state;
};

} // namespace velto::installments
