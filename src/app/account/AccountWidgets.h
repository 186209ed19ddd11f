#pragma once

#include "app/account/AccountIdentity.h"

#include <QByteArray>
#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace velto::app {

// Shows a state object's notice as the snack bar its style names.
void showNotice(const QWidget* anchor, const Notice& notice);

// A labelled, outlined field with an optional icon in front and a message line under it.
class LabelledField : public QWidget
{
    Q_OBJECT
public:
    LabelledField(const QString& label, const QString& icon, QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    QWidget* box() const { return m_box; }
    // A message under the field, or none.
    void setError(const QString& message);
    QString error() const;

    // The hidden-text eye button at the end of the field.
    void makePassword();
    QToolButton* eyeButton() const { return m_eye; }

private:
    QWidget* m_box;
    QLineEdit* m_edit;
    QLabel* m_error;
    QToolButton* m_eye = nullptr;
};

// The content of a dialog of a fixed width: its size hint keeps that width, so that the dialog's
// surface is sized for the wrapped texts inside it.
class DialogContent : public QWidget
{
    Q_OBJECT
public:
    explicit DialogContent(int width, QWidget* parent = nullptr);
    QSize sizeHint() const override;

private:
    int m_width;
};

// A photo cut to a circle `size` pixels wide, or a grey person icon on light grey without one; an
// optional border and a camera badge at the lower corner.
QPixmap circularPhoto(const std::optional<QByteArray>& photo, int size, int placeholderIcon,
                      const QColor& badge = {}, const QColor& border = {});

// A filled button in `colour` with a white bold label and an optional icon.
QPushButton* filledButton(const QString& text, const QColor& colour, const QString& icon = {},
                          QWidget* parent = nullptr, int radius = 12);
// The outlined rounded look of the forms' drop-downs.
void styleDropDown(QComboBox* box);

// A white title or body label.
QLabel* textLabel(const QString& text, int pixelSize, QFont::Weight weight = QFont::Normal,
                  QWidget* parent = nullptr);

} // namespace velto::app
