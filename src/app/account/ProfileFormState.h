#pragma once

#include "app/account/AccountIdentity.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::app {

// The personal-data form: name, governorate, district, gender and photo.
class ProfileFormState : public QObject
{
    Q_OBJECT
public:
    explicit ProfileFormState(AppContext& context, QObject* parent = nullptr);

    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    QString name;
    QString phoneText; // national number, read-only on screen
    QString cityText;
    QString district;
    std::optional<QString> photoBase64;
    std::optional<QString> gender;
    std::optional<QString> governorate;
    const std::optional<QString>& loadedPhone() const { return m_loadedPhone; }

    // Choosing a governorate also sets the city text.
    void chooseGovernorate(const QString& value);

    QCoro::Task<void> loadMerchantProfile();
    QCoro::Task<void> pickPhoto();
    QCoro::Task<bool> saveProfile();

Q_SIGNALS:
    void changed();
    void notice(const velto::Notice& notice);
    void closeRequested();

private:
    AppContext& m_context;
    bool m_loading = true;
    bool m_saving = false;
    std::optional<QString> m_loadedPhone;
    QString m_userId;
};

} // namespace velto::app
