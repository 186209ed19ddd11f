#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLineEdit;

namespace velto::installments {

// The amount card of the receive sheets: the title ("القسط الشهري" unless given) and the amount in large bold
// digits, any text accepted (the save reads it as a number). It gives a short shake about 300 ms
// after it is first shown, so the merchant's eye goes to the amount.
class ReceiveAmountCard : public QWidget
{
    Q_OBJECT
public:
    explicit ReceiveAmountCard(const QString& amount, QWidget* parent = nullptr,
                               const QString& title = QStringLiteral("القسط الشهري"));

    QLineEdit* edit() const { return m_edit; }
    QString text() const;
    // The widget the shake turns: the card itself, or the slot that holds it in its column, so the
    // turning card is drawn whole over its neighbours instead of cut at its own edges.
    void shakeAlong(QWidget* holder) { m_shakeTarget = holder; }

signals:
    void textChanged(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* m_edit;
    QWidget* m_watermark;
    QPointer<QWidget> m_shakeTarget;
    bool m_shaken = false;
};

} // namespace velto::installments
