#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QWidget>

#include <optional>

namespace velto {

// The merchant's round photo at the head of the side panel, on a white rim with a soft shadow, or
// the people icon on light grey while there is no photo.
class SideNavAvatar : public QWidget
{
public:
    explicit SideNavAvatar(QWidget* parent = nullptr);

    void setPhoto(const std::optional<QByteArray>& bytes);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap m_photo;
};

} // namespace velto
