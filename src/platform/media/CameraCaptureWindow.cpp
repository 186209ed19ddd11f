/*
 * Shows the camera's picture in a modal dialog and ends with either a saved JPEG or a failure
 * text. The constructor wires camera, capture and buttons together and starts the camera; a click
 * runs capture(), whose picture comes back later through a signal to captured(). Errors of the
 * camera, the capture and the saving all meet in fail(). The outcome is put in a dynamic property
 * before the dialog closes, so whoever waits for the close can read it then.
 */
#include "platform/media/CameraCaptureWindow.h"

#include "platform/MediaModule.h"

#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace velto::media {

CameraCaptureWindow::CameraCaptureWindow(const QCameraDevice& device, QWidget* parent)
    : QDialog(parent), m_camera(device), m_view(new QVideoWidget(this))
{
    setObjectName(QStringLiteral("CameraCaptureWindow"));
    setWindowTitle(QStringLiteral("التقاط صورة"));
    setModal(true);
    setLayoutDirection(Qt::RightToLeft);
    resize(640, 520);
    auto* layout = new QVBoxLayout(this);
    m_view->setMinimumSize(480, 360);
    layout->addWidget(m_view, 1);
    auto* buttons = new QHBoxLayout;
    m_take = new QPushButton(QStringLiteral("التقاط"), this);
    m_take->setObjectName(QStringLiteral("takePhoto"));
    m_take->setDefault(true);
    // Stays off until the capture reports that it is ready; the signal connected below switches
    // it.
    m_take->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("إلغاء"), this);
    cancel->setObjectName(QStringLiteral("cancelPhoto"));
    buttons->addWidget(m_take);
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons);

    m_session.setCamera(&m_camera);
    m_session.setImageCapture(&m_imageCapture);
    m_session.setVideoOutput(m_view);
    connect(m_take, &QPushButton::clicked, this, &CameraCaptureWindow::capture);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_imageCapture, &QImageCapture::readyForCaptureChanged, m_take, &QPushButton::setEnabled);
    connect(&m_imageCapture, &QImageCapture::imageCaptured, this, &CameraCaptureWindow::captured);
    connect(&m_imageCapture, &QImageCapture::errorOccurred, this,
            [this](int, QImageCapture::Error, const QString& message) { fail(message); });
    connect(&m_camera, &QCamera::errorOccurred, this,
            [this](QCamera::Error, const QString& message) { fail(message); });
    // `finished` follows accept and reject alike, so the camera is released however the dialog
    // ends.
    connect(this, &QDialog::finished, &m_camera, &QCamera::stop);
    // Started last, with the error handlers in place to hear a failure at the start.
    m_camera.start();
}

void CameraCaptureWindow::capture()
{
    if (!m_imageCapture.isReadyForCapture())
        return;
    // Off at once, so a second click cannot ask for another shot while this one is under way.
    m_take->setEnabled(false);
    m_imageCapture.capture();
}

void CameraCaptureWindow::captured(int, const QImage& image)
{
    const QString path =
        QDir(QDir::tempPath())
            .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("_camera.jpg"));
    if (!image.save(path, "JPEG", 95)) {
        fail(QStringLiteral("could not save the shot to ") + path);
        return;
    }
    setProperty(CameraShotProperty, path);
    accept();
}

void CameraCaptureWindow::fail(const QString& message)
{
    // One fault can be reported more than once; the first message is kept and the dialog is
    // rejected once.
    if (m_failed)
        return;
    m_failed = true;
    setProperty(CameraFailureProperty, message.isEmpty() ? QStringLiteral("camera") : message);
    // Queued: a camera that fails while it starts does so before the window is open and awaited.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

} // namespace velto::media
