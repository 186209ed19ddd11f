#pragma once

#include <QCamera>
#include <QDialog>
#include <QImageCapture>
#include <QMediaCaptureSession>

class QPushButton;
class QVideoWidget;

namespace velto::media {

// A small window with the camera's live picture and two buttons: "التقاط" takes the shot and
// saves it as a JPEG in the temporary folder, "إلغاء" closes without one. It is accepted once the
// shot is saved; a failing camera closes it with the error. The answer is left in the dialog's
// properties (MediaModule.h).
class CameraCaptureWindow : public QDialog
{
    Q_OBJECT
public:
    explicit CameraCaptureWindow(const QCameraDevice& device, QWidget* parent = nullptr);

private:
    void capture();
    void captured(int id, const QImage& image);
    void fail(const QString& message);

    QCamera m_camera;
    QMediaCaptureSession m_session;
    QImageCapture m_imageCapture;
    QVideoWidget* m_view;
    QPushButton* m_take;
    bool m_failed = false;
};

} // namespace velto::media
