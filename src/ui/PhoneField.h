#pragma once

#include "core/NumberInput.h"

#include <QString>

namespace velto::ui {

class LabelledField;

// A phone number inside right-to-left text: marked as left-to-right, so that "+964…" reads with
// its plus in front instead of being turned into "…964+".
QString leftToRightPhone(const QString& phone);

// The edit rule of a phone field: only the ASCII digits of what was typed or pasted stay, in their
// order, and the caret keeps its place among them. With `maxLength` above 0 the field holds at most
// that many digits: a longer paste that is a whole Iraqi mobile number ("0770 123 4567",
// "+9647701234567") keeps its national number, anything else is cut at the limit, as typing is;
// a leading 0 is dropped (the field holds the national number after "+964").
TextEditingValue phoneDigitsEdit(const TextEditingValue& oldValue, const TextEditingValue& newValue,
                                 int maxLength = 0);

// Makes `field` a phone field, the same in every form: the box runs left to right with the fixed
// prefix "+964" in front of the number, digits only under `phoneDigitsEdit`, a numeric keyboard.
// The label and the message line stay in the page's direction.
void makePhoneField(LabelledField* field, int maxLength = 0);

} // namespace velto::ui
