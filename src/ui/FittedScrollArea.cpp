#include "ui/FittedScrollArea.h"

#include <QEvent>

namespace velto::ui {

FittedScrollArea::FittedScrollArea(QWidget* parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void FittedScrollArea::setContent(QWidget* content)
{
    setWidget(content);
    content->installEventFilter(this);
    updateGeometry();
}

QSize FittedScrollArea::sizeHint() const
{
    QSize hint = QScrollArea::sizeHint();
    if (QWidget* content = widget()) {
        const int frame = 2 * frameWidth();
        hint.setHeight(content->sizeHint().height() + frame);
        hint.setWidth(std::max(hint.width(), content->sizeHint().width() + frame));
    }
    return hint;
}

bool FittedScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    // The content's layout changed (a message shown or hidden): the holder lays out again.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

} // namespace velto::ui
