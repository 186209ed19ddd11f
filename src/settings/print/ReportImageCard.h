#pragma once

#include <QByteArray>
#include <QColor>
#include <QWidget>

class QPushButton;
class QStackedLayout;

namespace velto::ui {
class ZoomableImageView;
}

namespace velto::settings {

// One report image's box, 170 pixels high and outlined in its colour: empty, a large add-photo
// mark that picks a picture when pressed; with a picture, the picture shown whole (zoomable from
// once to five times) and a small round edit button in its corner that picks another.
class ReportImageCard : public QWidget
{
    Q_OBJECT
public:
    explicit ReportImageCard(QColor border, QWidget* parent = nullptr);

    static constexpr int height = 170;

    // Shows `png`, or the empty box for none.
    void setPicture(const QByteArray& png);
    bool hasPicture() const { return m_view != nullptr; }
    QPushButton* pickButton() const;

Q_SIGNALS:
    void pickRequested();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QColor m_border;
    QByteArray m_png;
    QStackedLayout* m_pages;
    QPushButton* m_empty;
    QWidget* m_shown;
    ui::ZoomableImageView* m_view = nullptr;
    QPushButton* m_edit;
};

} // namespace velto::settings
