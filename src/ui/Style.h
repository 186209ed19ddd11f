#pragma once

#include <QColor>
#include <QString>

class QAbstractButton;
class QFrame;
class QGraphicsDropShadowEffect;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace velto::ui {

// The few looks that screens give single widgets. Each one styles the widget itself only, never its
// children, so a card's look does not leak into the fields inside it.

// The text colour of a label (or any widget drawing text with the window text role).
void setTextColour(QWidget* widget, const QColor& colour);
// A filled surface with rounded corners and an optional outline.
void setSurface(QWidget* widget, const QColor& fill, int radius = 0, const QColor& border = {});
// A filled surface with only its top corners rounded: a panel rising from the bottom edge.
void setTopRoundedSurface(QWidget* widget, const QColor& fill, int radius);
// The same with the two lower corners rounded (a top bar).
void setBottomRoundedSurface(QWidget* widget, const QColor& fill, int radius);
// A surface washed with `colour`: a faint diagonal wash under a light outline of the same colour,
// as the entry cards that each carry a colour of their own.
void setTintedSurface(QWidget* widget, const QColor& colour, int radius);
// A soft shadow under a card or a button, `alpha` (0–255) dark, `dy` pixels down.
QGraphicsDropShadowEffect* dropShadow(QWidget* widget, int blur, int alpha, int dy = 2);
// A label drawn as a small chip: `text` on `fill` inside a thin `border`, `padding` pixels of room
// at its sides.
void makeChip(QLabel* label, const QColor& fill, const QColor& text, const QColor& border, int radius,
              int padding = 10);
// A chip in one colour: text in `colour` on a pale wash of it inside a thin outline of it.
void makePill(QLabel* label, const QColor& colour, int radius);
// A multi-line box with the fields' outline, on white.
void makeTextBox(QWidget* box, int radius);
// An input that takes the keys but draws nothing of its own: the widget under it draws what it
// holds.
void makeInvisibleInput(QLineEdit* edit);
// An input drawn as its text alone: no frame, no fill, on whatever surface holds it.
void makeBareInput(QLineEdit* edit);
// A button filled with `fill` and a white label; `disabled` fills it while it is disabled (the
// fields' outline grey when not given).
// `sidePadding` is the room at each side of the label (less for a row of narrow buttons).
void makeFilled(QAbstractButton* button, const QColor& fill, int radius, const QColor& disabled = {},
                int sidePadding = 18);
// A button filled with a horizontal gradient from `from` to `to` and a white label; it keeps the
// gradient while disabled (a busy button shows its spinner on it).
void makeGradientFilled(QAbstractButton* button, const QColor& from, const QColor& to, int radius);
// A white button with a label in `colour` and a grey wash when hovered, `radius` round.
void makeLightButton(QAbstractButton* button, const QColor& colour, int radius);
// A white button outlined in `colour`, its label in that colour: the quiet choice beside a filled one.
void makeOutlined(QAbstractButton* button, const QColor& colour, int radius);
// A checkable button outlined in `colour`, filled with it while checked.
void makeToggle(QAbstractButton* button, const QColor& colour, int radius);
// A button drawn as its icon or text alone: no frame, no fill, a soft round shade when pressed or
// focused instead of the palette's block.
void makeBare(QAbstractButton* button);
// A flat button whose label is in `colour` (grey when disabled), as links in a sentence.
void makeTextButton(QPushButton* button, const QColor& colour);
// A text button in the primary colour with room around its label, as in a dialog's button row.
QPushButton* dialogTextButton(const QString& text, QWidget* parent);
// A white round button with a coloured fill, `diameter` wide.
void makeRoundButton(QAbstractButton* button, const QColor& fill, int diameter);
// Keeps a label's text at the start of its line (the right in a right-to-left window), also when
// the text has no reading direction of its own (digits, "---"), which would otherwise stand at the
// far side; it follows later changes of the label's direction.
void alignToLineStart(QLabel* label, Qt::Alignment vertical = Qt::AlignVCenter);
// Holds `content` at most the readable width wide, centred in what is left: `content` is given a
// layout of its own; the returned layout goes where the content would have gone.
class QHBoxLayout* readableColumn(QWidget* content);
// A thin horizontal rule.
QFrame* horizontalDivider(QWidget* parent);

} // namespace velto::ui
