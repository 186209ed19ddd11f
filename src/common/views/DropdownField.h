#pragma once

#include <QString>
#include <QWidget>

namespace velto::views {

// The read-only picker field of `dropdownField`: an outlined box with a floating label, an icon at
// its start and its text. Nothing can be typed or selected in it; its text changes only through
// setText, and a click anywhere on it (pressed and released inside) emits tapped().
class DropdownField : public QWidget
{
    Q_OBJECT
public:
    DropdownField(const QString& icon, const QString& label, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    QString label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString m_icon;
    QString m_label;
    QString m_text;
    bool m_pressed = false;
};

} // namespace velto::views
