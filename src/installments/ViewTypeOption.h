#pragma once

#include <QString>
#include <QVariantAnimation>
#include <QWidget>

namespace velto::installments {

// One choice of the view-type dialog: a rounded pill with a small round mark before its label.
// The selected one is tinted and outlined in the accent colour with a filled green dot; the other
// is light grey with a green ring. The look moves between the two over 300 ms.
class ViewTypeOption : public QWidget
{
    Q_OBJECT
public:
    ViewTypeOption(const QString& label, const QString& value, QWidget* parent = nullptr);

    QString value() const { return m_value; }
    QString label() const { return m_label; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected, bool animate = true);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void chosen(const QString& value);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_label;
    QString m_value;
    bool m_selected = false;
    bool m_pressed = false;
    // 0 the quiet look, 1 the selected one.
    qreal m_highlight = 0;
    QVariantAnimation m_animation;
};

} // namespace velto::installments
