#pragma once

#include <QWidget>

class QLabel;
class QVariantAnimation;

namespace velto::home {

// The home page's door to the installment reports: a moving document picture, the title and its
// line, and a badge with the number of open contracts.
class ReportsCard : public QWidget
{
    Q_OBJECT
public:
    explicit ReportsCard(QWidget* parent = nullptr);

    void setOpenContracts(double count);
    QString badgeText() const;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_badge;
};

// A page of a document whose lines write themselves one after another, a few times each time it
// comes into view or the pointer comes over it (an endless run kept a core busy): the reports
// card's picture.
class DocumentAnimation : public QWidget
{
    Q_OBJECT
public:
    explicit DocumentAnimation(int size, QWidget* parent = nullptr);
    bool isRunning() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    qreal m_progress = 0;
    QVariantAnimation* m_run;
};

} // namespace velto::home
