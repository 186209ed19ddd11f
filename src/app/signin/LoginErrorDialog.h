#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

namespace velto::app {

// The one answer to every failed sign-in.
class LoginErrorDialog : public QWidget
{
    Q_OBJECT
public:
    explicit LoginErrorDialog(QWidget* parent = nullptr);
    static QCoro::Task<void> open(QWidget* anchor);
    // The overlay sizes its surface by the hint: keep it at the fixed width.
    QSize sizeHint() const override { return QWidget::sizeHint().expandedTo(minimumSize()); }
};

} // namespace velto::app
