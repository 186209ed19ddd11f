#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QLabel;
class QWidget;

namespace velto::ui {

// Icons by their Material name ("home", "receipt_long" …), drawn from the Material icons font that
// is compiled into the program: the font's ligatures turn the name, drawn as text, into the glyph.
QFont iconFont(int pixelSize);

QPixmap iconPixmap(const QString& materialName, const QColor& color, int size, qreal devicePixelRatio = 0);
QIcon icon(const QString& materialName, const QColor& color = QColor(0x21, 0x21, 0x21), int size = 24);
// A label showing only the icon, `size` pixels square.
QLabel* iconLabel(const QString& materialName, const QColor& color, int size, QWidget* parent = nullptr);

} // namespace velto::ui
