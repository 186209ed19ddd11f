#pragma once

#include <QWidget>

class QScrollArea;

namespace velto::home {

// The statistics area while its figures load: the received card, the two rows of tiles (as high as
// the loaded ones) and three wide cards, shimmering.
QWidget* statisticsPlaceholder(QWidget* parent = nullptr);

// The news area while the news load: a sideways row of three shimmering cards, each as wide as the
// page less 32 pixels.
class NewsPlaceholder : public QWidget
{
    Q_OBJECT
public:
    explicit NewsPlaceholder(QWidget* parent = nullptr);
    // The cards follow the page's width.
    void setPageWidth(int width);

private:
    QList<QWidget*> m_cards;
};

} // namespace velto::home
