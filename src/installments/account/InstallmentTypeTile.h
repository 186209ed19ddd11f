#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

namespace velto::installments {

// One tile of the type chooser: an icon over a label; highlighted (tinted, 2-pixel border, bold,
// a check mark) when it holds the current type, the highlight fading in over 200 ms.
class InstallmentTypeTile : public QAbstractButton
{
    Q_OBJECT
public:
    InstallmentTypeTile(const QString& value, const QString& label, const QString& icon,
                        QWidget* parent = nullptr);

    const QString& value() const { return m_value; }
    bool highlighted() const { return m_highlighted; }
    void setHighlighted(bool on);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_value;
    QString m_icon;
    bool m_highlighted = false;
    qreal m_level = 0;
    QVariantAnimation m_fade;
};

} // namespace velto::installments
