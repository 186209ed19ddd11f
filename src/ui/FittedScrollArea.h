#pragma once

#include <QScrollArea>

namespace velto::ui {

// A frameless, vertically scrolling area that asks for the whole height of its content, so that
// the card or dialog holding it grows with the content (a form showing its messages, a long
// warning) and it scrolls only where that box can grow no further. A plain scroll area keeps the
// height it had when it was laid out first and caps it at a few lines of text.
class FittedScrollArea : public QScrollArea
{
public:
    explicit FittedScrollArea(QWidget* parent = nullptr);

    // Puts `content` in the area (resized to its width) and follows its size from then on.
    void setContent(QWidget* content);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace velto::ui
