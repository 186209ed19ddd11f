#pragma once

#include <QWidget>

namespace velto::ui {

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

} // namespace velto::ui
