#pragma once

#include <QAbstractButton>
#include <QPixmap>

class QPainter;
class QToolButton;

namespace velto::customers {

// One square cell of an attachments grid: a photo cut to round corners, or an empty place.
class AttachmentCell : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Look
    {
        Photo,
        AddPhoto,   // an empty place of the sheet: thin grey outline, the add-photo icon
        NoImage,    // an empty place of the viewer: light grey, the no-image icon
        Placeholder // a white block for the loading shimmer
    };

    explicit AttachmentCell(QWidget* parent = nullptr);

    Look look() const { return m_look; }
    void showPhoto(const QPixmap& photo);
    void showEmpty(Look look);
    // A small round dark badge with a close mark in the photo's top corner; it emits
    // `removeClicked`. Shown only while the cell holds a photo.
    void setRemovable(bool removable);
    QToolButton* removeBadge() const { return m_badge; }

Q_SIGNALS:
    void removeClicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void placeBadge();
    // A grey icon `side` pixels square in the middle of the cell.
    void drawIcon(QPainter& p, const QString& name, int side) const;

    Look m_look = Look::NoImage;
    QPixmap m_photo;
    QToolButton* m_badge = nullptr;
    bool m_removable = false;
};

} // namespace velto::customers
