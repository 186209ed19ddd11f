#pragma once

#include <QByteArray>

namespace velto::receipts {

// The page a network printer prints to show that it is reached: "Welcome to Velto App" centred at
// double width and height, "Test print successful" at normal size, a feed of three lines, five line
// feeds and a full cut. The ESC/POS stream of an 80 mm printer, without an initialisation command.
QByteArray networkTestPage();

} // namespace velto::receipts
