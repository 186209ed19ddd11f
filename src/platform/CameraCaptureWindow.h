#pragma once

#include "core/Result.h"

#include <QCamera>
#include <QDialog>
#include <QImageCapture>
#include <QMediaCaptureSession>

#include <optional>

class QPushButton;
class QVideoWidget;

namespace velto {

// A small window with the camera's live picture and two buttons: "التقاط" takes the shot and
// saves it as a JPEG in the temporary folder, "إلغاء" closes without one. It is accepted once the
// shot is saved; a failing camera closes it with the error.
class CameraCaptureWindow : public QDialog
{
    Q_OBJECT
public:
    explicit CameraCaptureWindow(const QCameraDevice& device, QWidget* parent = nullptr);

    // The saved shot; nothing until then (and after a cancel or a failure).
    const std::optional<QString>& shotPath() const { return m_shotPath; }
    const std::optional<Error>& failure() const { return m_failure; }

private:
    void capture();
    void captured(int id, const QImage& image);
    void fail(const QString& message);

    QCamera m_camera;
    QMediaCaptureSession m_session;
    QImageCapture m_imageCapture;
    QVideoWidget* m_view;
    QPushButton* m_take;
    std::optional<QString> m_shotPath;
    std::optional<Error> m_failure;
};

} // namespace velto
