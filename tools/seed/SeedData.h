#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <random>

namespace velto::seed {

// The made-up shop of one merchant: customers with Iraqi names and phones, groups, and contracts
// with their payments, every value drawn from one generator so that a seed gives the same shop
// each time. Money is whole dinars in multiples of 250.
class SeedData
{
public:
    // Where a contract stands on `today`, as the lists tell it apart.
    enum class Standing
    {
        Finished, // nothing left to pay
        Overdue,  // its due date has passed
        DueToday,
        DueTomorrow,
        Later,
    };
    static constexpr int StandingCount = 5;
    static QString standingName(Standing standing);

    struct Customer
    {
        QString id;
        QString name;
        QString phone;
        QVariant age;
        QString address;
        QVariant note;
        QVariant sponsorName, sponsorPhone, sponsorAddress, sponsorKinship;
        QVariant type; // null or empty on a few, as rows written before the column was used
        QDateTime createdAt;
        bool supplier = false;
        bool hasGuarantor() const { return !sponsorName.isNull(); }
    };

    struct Group
    {
        QString id;
        QString name;
        QDateTime createdAt;
    };

    struct Payment
    {
        QString id;
        qint64 amount = 0;
        QDate date;
        QDateTime createdAt;
    };

    struct Contract
    {
        QString id;
        int customer = 0; // index into the customers
        QString groupId;  // empty: no group
        QString item;
        QVariant notes;
        qint64 salePrice = 0;
        int interestRate = 0; // percent
        qint64 total = 0;
        qint64 periodic = 0; // the payment each period asks for
        qint64 remaining = 0;
        QDate start;
        QDate due;
        QString kind; // "daily", "weekly" or "monthly"
        Standing standing = Standing::Later;
        QDateTime createdAt;
        QList<Payment> payments;
    };

    // A debt book of goods sold on credit: pages for some customers, each with its items and the
    // cash paid against them. The first pages of each book are late and owing, due today, settled
    // and overpaid in turn, so the overview and the pages' badges have every case.
    struct DebtEntry
    {
        QString id;
        QString item;
        double amount = 0;
        QDateTime at;
    };
    struct DebtPayment
    {
        QString id;
        double amount = 0;
        QDate day;
    };
    struct DebtPage
    {
        QString id;
        QString customerId;
        int number = 0;
        QString name;
        double creditLimit = 0;
        QDate due;
        QDateTime createdAt;
        QList<DebtEntry> entries;
        QList<DebtPayment> payments;
    };
    struct DebtBook
    {
        QString id;
        QString name;
        QString colour; // "#rrggbb"
        QString note;
        QDateTime createdAt;
        QList<DebtPage> pages;
    };

    SeedData(quint64 seed, QDate today);

    DebtBook debtBook(int index, const QList<QString>& customerIds, int pages);

    const QDate& today() const { return m_today; }

    // Every tenth customer is a supplier ("حساب مورد"); two in fifty carry no type.
    Customer customer(int index);
    Group group(int index);
    // A contract of one of `buyers` (customer indexes), in one of `groups` or in none, with at
    // most `maxPayments` payments (at least one). The first five contracts take the five
    // standings in turn and the first three the three kinds, so every one is present.
    Contract contract(int index, const QList<int>& buyers, const QList<Group>& groups, int maxPayments);

private:
    quint64 next() { return m_rng(); }
    int below(int n) { return n <= 0 ? 0 : int(next() % quint64(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename List> const auto& pick(const List& list) { return list.at(below(int(list.size()))); }

    QString uuid();
    QString fullName(bool female);
    QString phone();
    QDateTime momentOn(QDate day, int fromHour, int hours);
    Standing standingFor(int index);
    QString kindFor(int index);
    void payOpen(Contract& c, int maxPayments);
    void payOff(Contract& c, int maxPayments);

    std::mt19937_64 m_rng;
    QDate m_today;
};

} // namespace velto::seed
