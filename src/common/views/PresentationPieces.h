#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace velto::views {

class DropdownField;

// Small pieces that the payment sheets, the contract pages and the payment cards draw alike. None
// keeps state of its own or reads the backend; callers decide texts, colours and actions.

// A read-only, outlined picker field showing `text` under a floating label, with a Material icon at
// its start; nothing can be typed or selected in it, a tap anywhere on it runs `onTap`.
DropdownField* dropdownField(const QString& text, const QString& icon, const QString& label,
                             std::function<void()> onTap, QWidget* parent = nullptr);

// A tinted figure card: icon and title in the colour, the value under them in bold; fades in over
// 200 ms when first shown.
QWidget* statCard(const QString& value, const QColor& colour, const QString& icon, const QString& title,
                  QWidget* parent = nullptr);

// One "label: value" line (label grey, value bold near-black), with an optional grey icon first;
// no value reads "غير محدد".
QWidget* labelValueRow(const QString& label, const std::optional<QString>& value, const QString& icon = {},
                       QWidget* parent = nullptr);

// `child` entering with the opening of `screen`'s page: shifted down by (0.5 + 0.1 × index) of its
// height and faded, moving in with an overshoot as the opening passes 0.1 × index. A page already
// open draws it in place at once. Valid indexes 0 to 9. Returns the wrapper that holds `child`.
QWidget* staggeredSlideIn(QWidget* screen, QWidget* child, int index);

// A crimson floating snack bar with an error icon, 3 seconds, on the screen `on` belongs to.
void showQuickErrorSnack(QWidget* on, const QString& message);

// The shimmering placeholder of a details page: one 220 px block, then eight 60 px rows.
QWidget* detailsLoadingShimmer(QWidget* parent = nullptr);

// One detail row: the label in its colour (semi-bold), then the value taking the rest of the width,
// cut with an ellipsis after `maxLines` lines; 22 px of space below.
QWidget* detailLine(const QString& label, const QString& value, const QColor& labelColour, int maxLines = 1,
                    QWidget* parent = nullptr);

} // namespace velto::views
