#pragma once

#include "core/BuildSettings.h"
#include "core/Result.h"
#include "tools/seed/SeedData.h"

#include <QMap>
#include <QString>

#include <array>

namespace velto {
class BackendClient;
}

namespace velto::local {
class Database;
}

namespace velto::seed {

// Fills a new store file with one merchant's shop. The account is made the way the
// application's sign-up makes it (the authentication account, then the profile and settings
// rows through the client as the new merchant), so the merchant can log in from the
// application; the shop's rows are written in one transaction with prepared statements, under
// the store's own triggers.
class StoreSeeder
{
public:
    struct Merchant
    {
        QString phone; // as typed: "07701234567", "7701234567", "+9647701234567" …
        QString password;
        QString displayName = QStringLiteral("متجر الأمانة");
        QString city = QStringLiteral("بغداد");
        QString district = QStringLiteral("الكرادة");
    };

    struct Sizes
    {
        int customers = 0;
        int contracts = 0;
        int paymentsPerContract = 4; // at most, per contract
        int groups = 0;
        int debtBooks = 3;
        int pagesPerBook = 12;
    };

    // What was written.
    struct Made
    {
        QString userId;
        QString phone; // display form, "07…"
        QString email;
        int customers = 0;
        int suppliers = 0;
        int untyped = 0;
        int guaranteed = 0;
        int groups = 0;
        int contracts = 0;
        int payments = 0;
        int debtBooks = 0;
        int debtPages = 0;
        std::array<int, SeedData::StandingCount> standings{};
        QMap<QString, int> kinds;
    };

    explicit StoreSeeder(BuildSettings settings) : m_settings(std::move(settings)) {}

    // A portal customer on a seeded store, made as the portal's sign-up makes one (the account and
    // its profile), and linked to one of the merchant's customers that has contracts and payments,
    // as the merchant's link sheet asks and the customer approves. With `devicePrefs`, that file
    // becomes a device the customer is signed in on: the application opened with it starts on the
    // portal home. The merchant signs in with its e-mail and the same password.
    Result<QString> addPortalCustomer(const QString& path, const QString& phone, const QString& password,
                                      const QString& devicePrefs, const QString& merchantEmail) const;

    // `path` must not hold a store yet (the caller removes an old one).
    Result<Made> seed(const QString& path, const Merchant& merchant, const Sizes& sizes,
                      SeedData& data) const;

private:
    Status linkToMerchant(const QString& path, const QString& storedPhone, const QString& password,
                          const QString& merchantEmail, BackendClient& portal) const;
    static Status writeShop(local::Database& db, const Sizes& sizes, SeedData& data, Made& made);
    static Status writeDebtBooks(local::Database& db, const Sizes& sizes, SeedData& data,
                                 const QList<SeedData::Customer>& people, Made& made);

    BuildSettings m_settings;
};

} // namespace velto::seed
