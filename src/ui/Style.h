#pragma once

#include <QColor>

class QAbstractButton;
class QFrame;
class QPushButton;
class QWidget;

namespace velto::ui {

// The few looks that screens give single widgets. Each one styles the widget itself only, never its
// children, so a card's look does not leak into the fields inside it.

// The text colour of a label (or any widget drawing text with the window text role).
void setTextColour(QWidget* widget, const QColor& colour);
// A filled surface with rounded corners and an optional outline.
void setSurface(QWidget* widget, const QColor& fill, int radius = 0, const QColor& border = {});
// A button drawn as its icon or text alone: no frame, no fill, a soft round shade when pressed or
// focused instead of the palette's block.
void makeBare(QAbstractButton* button);
// A flat button whose label is in `colour` (grey when disabled), as links in a sentence.
void makeTextButton(QPushButton* button, const QColor& colour);
// A white round button with a coloured fill, `diameter` wide.
void makeRoundButton(QAbstractButton* button, const QColor& fill, int diameter);
// Holds `content` at most the readable width wide, centred in what is left: `content` is given a
// layout of its own; the returned layout goes where the content would have gone.
class QHBoxLayout* readableColumn(QWidget* content);
// A thin horizontal rule.
QFrame* horizontalDivider(QWidget* parent);

} // namespace velto::ui
