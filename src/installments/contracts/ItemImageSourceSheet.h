#pragma once

#include "platform/ImagePicker.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QPushButton;

namespace velto::installments {

// Where the item's photo comes from: the camera, the gallery, or no photo. The sheet closes with
// the picked file's path, or with nothing (a cancelled picker, "مسح الصورة المختارة", a tap
// outside), and whatever it closes with replaces the form's photo.
class ItemImageSourceSheet : public QWidget
{
    Q_OBJECT
public:
    explicit ItemImageSourceSheet(ImagePicker* picker, QWidget* parent = nullptr);

    QPushButton* cameraRow() const { return m_camera; }
    QPushButton* galleryRow() const { return m_gallery; }
    QPushButton* clearRow() const { return m_clear; }

private:
    QCoro::Task<> pick(ImageSource source);

    ImagePicker* m_picker;
    QPushButton* m_camera;
    QPushButton* m_gallery;
    QPushButton* m_clear;
    bool m_picking = false;
};

} // namespace velto::installments
