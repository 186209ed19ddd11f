#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace velto::ui {
class BusyIndicator;
class ClampedLabel;
} // namespace velto::ui

namespace velto::receipts {

// The panel pinned under the handheld receipt: the status line (a small icon, or a spinner while a
// run is busy, and at most two lines of text) over the primary button ("إعادة البحث" or, with the
// built-in printer on, "طباعة من SUNMI") and "إغلاق". Both buttons stay enabled throughout.
class HandheldPrintPanel : public QWidget
{
    Q_OBJECT
public:
    explicit HandheldPrintPanel(QWidget* parent = nullptr);

    QPushButton* primaryButton() const { return m_primary; }
    QPushButton* closeButton() const { return m_close; }
    ui::ClampedLabel* statusLine() const { return m_status; }
    ui::BusyIndicator* spinner() const { return m_spinner; }
    QLabel* statusIcon() const { return m_icon; }

    void showStatus(bool busy, const QString& status, bool builtInPrinter);

signals:
    void primaryAsked();
    void closeAsked();

private:
    QLabel* m_icon;
    ui::BusyIndicator* m_spinner;
    ui::ClampedLabel* m_status;
    QPushButton* m_primary;
    QPushButton* m_close;
};

} // namespace velto::receipts
