#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace velto::ui {

// A wrapping label in the theme's font at `pixelSize`.
QLabel* textLabel(const QString& text, int pixelSize, QFont::Weight weight = QFont::Normal,
                  QWidget* parent = nullptr);
// The same, centred: the titles and texts of a dialog.
QLabel* centredLabel(const QString& text, int pixelSize, QFont::Weight weight = QFont::Normal,
                     QWidget* parent = nullptr);

// A value of its own direction inside an Arabic line (a phone with "+", a time): isolated left to
// right, so its characters keep their order whatever stands around it.
QString leftToRightIsolate(const QString& value);

} // namespace velto::ui
