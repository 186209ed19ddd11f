#pragma once

#include <QAbstractButton>

namespace velto::receipts {

// One of the device platforms to choose on the printer settings screen: a large icon above its
// name on a rounded card, outlined blue and tinted when selected, grey-outlined on white otherwise.
class PlatformCard : public QAbstractButton
{
    Q_OBJECT
public:
    PlatformCard(const QString& text, const QString& icon, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_icon;
    bool m_selected = false;
};

} // namespace velto::receipts
