#pragma once

#include <QWidget>

class QLineEdit;

namespace velto::app {

// The one-time-code input: six cells in one row, left to right, digits only.
class OtpCodeInput : public QWidget
{
    Q_OBJECT
public:
    explicit OtpCodeInput(QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    QString code() const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void codeChanged(const QString& code);
    void submitted();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QRect cell(int index) const;
    QLineEdit* m_edit;
};

} // namespace velto::app
