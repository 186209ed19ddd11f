#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto {

// The side panel's header (the merchant's name and photo, cached on the device and refreshed
// from the profile), its version text and which destination the pointer is over.
class SideNavigationState : public QObject
{
    Q_OBJECT
public:
    static QString defaultDisplayName() { return QStringLiteral("المستخدم"); }

    explicit SideNavigationState(AppContext& context, QObject* parent = nullptr);

    const std::optional<QString>& name() const { return m_name; }
    const std::optional<QByteArray>& photo() const { return m_photo; }
    const QString& versionText() const { return m_versionText; }
    int hoveredIndex() const { return m_hoveredIndex; }

    // Empty until a UserID was read.
    QString nameKey() const { return m_nameKey; }
    QString imageKey() const { return m_imageKey; }
    QString timeKey() const { return m_timeKey; }

    // Starts the header and the version together, waiting for neither.
    void start();
    QCoro::Task<void> loadProfileHeader();
    void loadCachedProfileHeader();
    QCoro::Task<void> refreshProfileHeader();
    void loadAppVersionText();

    // The pointer entered (true) or left (false) destination `index`.
    void hover(int index, bool entered);

Q_SIGNALS:
    void changed();

private:
    AppContext& m_context;
    std::optional<QString> m_name;
    std::optional<QByteArray> m_photo;
    QString m_versionText;
    int m_hoveredIndex = -1;
    QString m_userId;
    QString m_nameKey;
    QString m_imageKey;
    QString m_timeKey;
};

// Decodes strict base64; nothing for a text that is not base64.
std::optional<QByteArray> decodeBase64Picture(const QString& text);

} // namespace velto
