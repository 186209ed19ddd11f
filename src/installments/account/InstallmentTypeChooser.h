#pragma once

#include <QList>
#include <QWidget>

class QProgressBar;

namespace velto::installments {

class InstallmentTypeTile;

// The card that chooses a contract's installment type: three tiles, the current one highlighted
// with a check mark, a thin progress bar while a change is saved. Every tile stays tappable; the
// state decides what a tap does.
class InstallmentTypeChooser : public QWidget
{
    Q_OBJECT
public:
    explicit InstallmentTypeChooser(QWidget* parent = nullptr);

    void show(const QString& currentType, bool saving);
    const QList<InstallmentTypeTile*>& tiles() const { return m_tiles; }
    QProgressBar* progress() const { return m_progress; }

signals:
    void chosen(const QString& type);

private:
    QList<InstallmentTypeTile*> m_tiles;
    QProgressBar* m_progress;
};

} // namespace velto::installments
