#pragma once

#include <QPushButton>

namespace velto::ui {

// A push button that keeps its icon and label together in the middle, the icon on the reading side
// (the right in a right-to-left window). The style-sheet drawing of Qt pushes the label of a
// right-to-left button to its far edge and leaves the icon in the middle.
class PushButton : public QPushButton
{
    Q_OBJECT
public:
    explicit PushButton(const QString& text = {}, QWidget* parent = nullptr);

    struct LabelPlaces
    {
        QRect icon;
        QRect text;
    };
    // Where the icon and the text go inside `contents`: side by side, `spacing` apart, centred
    // together, the icon first in the reading direction.
    static LabelPlaces labelPlaces(const QRect& contents, QSize icon, int textWidth, int spacing,
                                   Qt::LayoutDirection direction);

    // Qt's own measure keeps 4 pixels between the icon and the label; this button draws them
    // further apart, and a label measured short is cut.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Where the icon is drawn now (empty without an icon or a label): a busy ring takes its place.
    QRect iconRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace velto::ui
