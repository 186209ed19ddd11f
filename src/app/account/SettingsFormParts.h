#pragma once

#include <QStringList>

#include <functional>

class QComboBox;
class QHBoxLayout;
class QWidget;

namespace velto::ui {
class BusyButton;
}

namespace velto::app {

// The pieces both settings forms are built of.

// A spinner centred in the form while its data loads.
QWidget* loadingView(QWidget* parent);
// The form's title with a close button at its end.
QHBoxLayout* formHeader(const QString& title, const std::function<void()>& close, QWidget* parent);
// The form's "save the changes" button.
ui::BusyButton* makeSaveButton(QWidget* parent);
// A drop-down of `items` showing `hint` until one is chosen.
QComboBox* dropDown(const QStringList& items, const QString& hint, const QString& icon, QWidget* parent);

} // namespace velto::app
