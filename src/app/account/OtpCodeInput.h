#pragma once

#include <QWidget>

class QLineEdit;
class QVariantAnimation;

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
    // How far cell `index` has grown into place: a newly filled cell scales in from 0 to 1.
    qreal cellScale(int index) const;

Q_SIGNALS:
    void codeChanged(const QString& code);
    void submitted();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QRect cell(int index) const;
    void filled(const QString& text);

    QLineEdit* m_edit;
    QVariantAnimation* m_scaleIn;
    // The cells from this one on were filled by the last edit and scale in together.
    int m_growingFrom = 0;
    int m_shownLength = 0;
    qreal m_growth = 1;
};

} // namespace velto::app
