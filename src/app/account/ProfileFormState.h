#pragma once

#include "app/account/AccountIdentity.h"
#include "common/Identity.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::app {

// The personal-data form, a merchant's or a portal customer's: name, city (a merchant picks a
// governorate, a customer writes it), district, gender and photo. The phone is shown as stored.
class ProfileFormState : public QObject
{
    Q_OBJECT
public:
    explicit ProfileFormState(AppContext& context, IdentityKind identity = IdentityKind::Merchant,
                              QObject* parent = nullptr);

    IdentityKind identity() const { return m_identity; }

    const QString& name() const { return m_name; }
    void setName(const QString& value) { m_name = value; }
    const QString& phoneText() const { return m_phoneText; } // national number, read-only on screen
    const QString& cityText() const { return m_cityText; }
    void setCityText(const QString& value) { m_cityText = value; }
    const QString& district() const { return m_district; }
    void setDistrict(const QString& value) { m_district = value; }
    const std::optional<QString>& photoBase64() const { return m_photoBase64; }
    const std::optional<QString>& gender() const { return m_gender; }
    void setGender(const std::optional<QString>& value) { m_gender = value; }
    const std::optional<QString>& governorate() const { return m_governorate; }

    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    const std::optional<QString>& loadedPhone() const { return m_loadedPhone; }

    // Choosing a governorate also sets the city text.
    void chooseGovernorate(const QString& value);

    QCoro::Task<void> loadProfile();
    QCoro::Task<void> pickPhoto();
    QCoro::Task<bool> saveProfile();

Q_SIGNALS:
    void changed();
    void notice(const velto::Notice& notice);
    void closeRequested();

private:
    AppContext& m_context;
    IdentityKind m_identity;
    QString m_name;
    QString m_phoneText;
    QString m_cityText;
    QString m_district;
    std::optional<QString> m_photoBase64;
    std::optional<QString> m_gender;
    std::optional<QString> m_governorate;
    bool m_loading = true;
    bool m_saving = false;
    std::optional<QString> m_loadedPhone;
    QString m_userId;
    QString m_table;
};

} // namespace velto::app
