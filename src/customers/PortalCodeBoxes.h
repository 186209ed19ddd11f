#pragma once

#include <QList>
#include <QWidget>

class QLineEdit;
class QVariantAnimation;

namespace velto::customers {

// The portal code's four boxes, left to right, over a hidden digits-only field that takes the
// keys. A box holding a character shows "•" inside a teal border; the digits are never drawn.
class PortalCodeBoxes : public QWidget
{
    Q_OBJECT
public:
    static constexpr int boxCount = 4;
    static constexpr int boxSize = 54;

    explicit PortalCodeBoxes(QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    QString code() const;
    QSize sizeHint() const override;
    // How far box `index` has turned to its filled look: 0 empty, 1 filled.
    qreal fill(int index) const;
    QRect box(int index) const;

Q_SIGNALS:
    void codeChanged(const QString& code);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void follow(const QString& text);

    QLineEdit* m_edit;
    QList<QVariantAnimation*> m_fills;
    QList<qreal> m_fill;
};

} // namespace velto::customers
