#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

class QMouseEvent;
class QVariantAnimation;

namespace velto::portal {

// A news picture loaded from its web address, cropped to cover the widget with rounded corners:
// a light grey box with a progress ring (the share received, when the size is known) while it
// loads, and the grey box with an icon and "تعذر تحميل الصورة" when it cannot load. Only http,
// https and data addresses are fetched: a news row names no file of this machine.
class NewsPicture : public QWidget
{
    Q_OBJECT
public:
    enum class Corners
    {
        All,
        Top,
    };
    static constexpr qint64 MaxBytes = 8 * 1024 * 1024;

    NewsPicture(const QString& address, int radius, Corners corners = Corners::All, bool fade = false,
                QWidget* parent = nullptr);

    bool loaded() const { return !m_picture.isNull(); }
    bool failed() const { return m_failed; }
    const QPixmap& picture() const { return m_picture; }

    // Whether an address may be fetched at all.
    static bool fetchable(const QString& address);

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void load(const QString& address);

    int m_radius;
    Corners m_corners;
    bool m_fade;
    QPixmap m_picture;
    bool m_failed = false;
    std::optional<qreal> m_share;
    QVariantAnimation* m_spin;
    int m_angle = 0;
};

} // namespace velto::portal
