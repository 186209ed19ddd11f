#pragma once

#include <QVariantAnimation>
#include <QWidget>

class QLabel;
class QPushButton;

namespace velto::installments {

// Under the list of contracts: the eye that shows or hides the sums, and while they show, three
// chips of title over value sharing the width 2 : 1 : 2:
// "💵 المتبقي الكلي", "الفواتير", "🧾 الأقساط الشهرية".
// Its height moves between the two states.
class InstallmentsSummaryBar : public QWidget
{
    Q_OBJECT
public:
    explicit InstallmentsSummaryBar(QWidget* parent = nullptr);

    void setSums(double remaining, int contracts, double periodic);
    // `animate` moves the height; a bar shown for the first time takes its state at once.
    void setSumsVisible(bool visible, bool animate = true);
    bool sumsVisible() const { return m_visible; }

    QPushButton* eyeButton() const { return m_eye; }
    QStringList valueTexts() const;

signals:
    void eyeClicked();

private:
    int targetHeight() const;

    bool m_visible = true;
    QPushButton* m_eye;
    QWidget* m_chips;
    QList<QLabel*> m_values;
    QVariantAnimation m_height;
};

} // namespace velto::installments
