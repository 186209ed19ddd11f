#pragma once

#include <QAbstractButton>
#include <QColor>

namespace velto::receipts {

// A print option of the printer settings screen: a full-width rounded button, its icon and text in
// white on its colour. The marked option (the one stored) turns orange inside an orange outline,
// stands higher and shows a check after its icon.
class PrinterOptionButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int Height = 48;

    PrinterOptionButton(const QString& text, const QString& icon, const QColor& colour,
                        QWidget* parent = nullptr);

    bool isMarked() const { return m_marked; }
    void setMarked(bool marked);
    QColor colour() const { return m_colour; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void setElevation(bool high);

    QString m_icon;
    QColor m_colour;
    bool m_marked = false;
};

} // namespace velto::receipts
