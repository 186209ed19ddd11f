#pragma once

#include <QWidget>

class QVariantAnimation;

namespace velto {

// The wizard's page dots: the current one wide in the primary colour, the others small and grey.
// It follows the page view's position while it moves; width and colour ease over 250 ms.
class SignUpStepIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit SignUpStepIndicator(int count = 3, QWidget* parent = nullptr);

    void setPosition(double position);
    double position() const { return m_position; }
    int count() const { return m_count; }
    // The dot's drawn width now (8 at rest, 18 when current, in between while easing).
    double dotWidth(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_count;
    double m_position = 0;
    QList<double> m_widths; // drawn widths
    QList<double> m_from;
    QVariantAnimation* m_ease;
};

} // namespace velto
