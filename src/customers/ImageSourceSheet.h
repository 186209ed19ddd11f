#pragma once

#include "platform/ImagePicker.h"
#include "ui/Overlays.h"

#include <QWidget>

class QPushButton;

namespace velto::customers {

// The small sheet that asks where a photo comes from: the camera, the gallery, or nothing. It
// reports the choice and leaves closing to whoever showed it (a form may keep it open while the
// picker runs); "إلغاء" closes it with no result.
class ImageSourceSheet : public QWidget
{
    Q_OBJECT
public:
    explicit ImageSourceSheet(QWidget* parent = nullptr);

    QPushButton* row(ImageSource source) const;
    QPushButton* cancelRow() const { return m_cancel; }

    // A sheet as high as its three rows, top corners of 20.
    static ui::SheetOptions sheetOptions();

Q_SIGNALS:
    // Once per sheet: a second choice while the first is being served does nothing.
    void sourceChosen(velto::ImageSource source);

private:
    void choose(ImageSource source);

    QPushButton* m_camera;
    QPushButton* m_gallery;
    QPushButton* m_cancel;
    bool m_chosen = false;
};

} // namespace velto::customers
