#pragma once

#include <QString>
#include <QWidget>

namespace velto::views {

// The read-only picker field of `dropdownField`: its text changes only through setText.
class DropdownField : public QWidget
{
    Q_OBJECT
public:
    DropdownField(const QString& icon, const QString& label, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_icon;
    QString m_label;
    QString m_text;
};

} // namespace velto::views
