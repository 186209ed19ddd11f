#pragma once

#include <QObject>

class QWidget;

namespace velto::ui {

// Aligns every text input by its layout direction. A line edit otherwise places its text by the
// direction of what it holds: a password's dots or Latin letters start at the left of a
// right-to-left field, far from its icon, while its placeholder sits at the right. A multi-line box
// starts each paragraph by its first letter, so typing starts at the left until an Arabic letter
// comes. Inputs whose alignment a screen chose itself (a phone number written left to right, a
// centred code) are left as they are.
class InputDirection : public QObject
{
    Q_OBJECT
public:
    explicit InputDirection(QObject* parent = nullptr);

    // Applies the rule to one input now (the filter does it when the input is first shown).
    static void align(QWidget* input);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace velto::ui
