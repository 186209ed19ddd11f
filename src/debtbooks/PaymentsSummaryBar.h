#pragma once

#include <QWidget>

class QLabel;
class QToolButton;
class QVariantAnimation;

namespace velto::debtbooks {

// Under a book's payments: the round toggle, then, while the figures show, "💵 المجموع المستلم"
// and "🧾 عدد التسديدات" on two cards of equal width. Hiding them leaves the toggle alone and
// the bar closes in height over 300 ms; showing them opens it again.
class PaymentsSummaryBar : public QWidget
{
    Q_OBJECT
public:
    explicit PaymentsSummaryBar(QWidget* parent = nullptr);

    void setFigures(const QString& total, const QString& count);
    // A bar not yet on screen takes its state at once.
    void setCardsShown(bool shown);
    bool cardsShown() const { return m_shown; }

    QToolButton* toggle() const { return m_toggle; }
    QWidget* cards() const { return m_cards; }
    QLabel* totalLabel() const { return m_total; }
    QLabel* countLabel() const { return m_count; }
    // The height the bar stands at with the figures shown or hidden.
    int heightFor(bool shown) const;

signals:
    void toggled();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_shown = true;
    QToolButton* m_toggle;
    QWidget* m_cards;
    QLabel* m_total;
    QLabel* m_count;
    // Moves the height between the two states: "summaryHeightClock".
    QVariantAnimation* m_height;
};

} // namespace velto::debtbooks
