#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;

namespace velto::installments {

// The amount card of the receive sheets: the title "القسط الشهري" and the amount in large bold
// digits, any text accepted (the save reads it as a number). It gives a short shake about 300 ms
// after it is first shown, so the merchant's eye goes to the amount.
class ReceiveAmountCard : public QWidget
{
    Q_OBJECT
public:
    explicit ReceiveAmountCard(const QString& amount, QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    QString text() const;

signals:
    void textChanged(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* m_edit;
    QWidget* m_watermark;
    bool m_shaken = false;
};

} // namespace velto::installments
