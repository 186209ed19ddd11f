#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

namespace velto::ui {

// The floating button of a list screen (its add button): a square of 56 pixels with corners of
// 16 in `fill`, a white icon and a soft shadow. It floats over the bottom corner of `anchor` at
// the end of the reading direction (the left in Arabic), 16 pixels in from its edges, following
// the anchor as it moves and resizes and showing while the anchor shows; a list under it leaves
// `clearance()` pixels at its end, so the last card can be scrolled clear of it.
class FloatingButton : public QAbstractButton
{
    Q_OBJECT
public:
    FloatingButton(const QString& iconName, const QColor& fill, QWidget* anchor);

    static constexpr int size = 56;
    static constexpr int margin = 16;
    static constexpr int clearance() { return size + 2 * margin; }

    QSize sizeHint() const override { return {size, size}; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QPointer<QWidget> m_anchor;
    QColor m_fill;
    QString m_icon;
};

} // namespace velto::ui
