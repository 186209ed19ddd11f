#pragma once

#include <QVariantAnimation>
#include <QWidget>

class QLabel;
class QPushButton;

namespace velto::installments {

// Under the list of contracts: the eye that shows or hides the sums, and while they show, three
// chips of title over value that share the width 2 : 1 : 2 (the remaining total, the number of
// contracts, the periodic payments). Its height moves between the two states.
class InstallmentsSummaryBar : public QWidget
{
    Q_OBJECT
public:
    explicit InstallmentsSummaryBar(QWidget* parent = nullptr);
    // A bar of other chips: each title with its share of the width.
    InstallmentsSummaryBar(const QList<std::pair<QString, int>>& titles, QWidget* parent);

    void setSums(double remaining, int contracts, double periodic);
    // The chips' values in their order, as they are to read.
    void setValueTexts(const QStringList& texts);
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
