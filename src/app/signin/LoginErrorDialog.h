#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

namespace velto::app {

// The one answer to every failed sign-in; `text`, when given, says instead why it was refused
// (tries refused for a while).
class LoginErrorDialog : public QWidget
{
    Q_OBJECT
public:
    explicit LoginErrorDialog(QWidget* parent = nullptr, const QString& text = {});
    static QCoro::Task<void> open(QWidget* anchor, QString text = {});
    // The overlay sizes its surface by the hint: keep it at the fixed width.
    QSize sizeHint() const override { return QWidget::sizeHint().expandedTo(minimumSize()); }
};

} // namespace velto::app
