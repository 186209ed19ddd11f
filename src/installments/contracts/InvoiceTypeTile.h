#pragma once

#include <QPushButton>
#include <QVariantAnimation>

namespace velto::installments {

// One of the add-contract form's three type choices: grey and outlined while not chosen, blue
// with a tick once chosen, the change drawn over 200 ms.
class InvoiceTypeTile : public QPushButton
{
    Q_OBJECT
public:
    static constexpr int ChangeMs = 200;

    explicit InvoiceTypeTile(const QString& label, QWidget* parent = nullptr);

    // Chosen or not; the look moves to it over ChangeMs (at once while the tile is hidden).
    void setChosen(bool chosen);
    // How far the look has gone from grey (0) to blue (1).
    qreal level() const { return m_level; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal m_level = 0;
    QVariantAnimation m_change;
};

} // namespace velto::installments
