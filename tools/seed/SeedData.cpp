/*
 * Makes up a shop's data in memory and leaves storing it to the caller. Ids, names, amounts and
 * dates are drawn from one generator, so they depend on the seed, on the given day and on the
 * order of the calls: a draw added, removed or moved changes what is made after it. A contract is
 * priced first, then split into periods and given a standing, and only then are its payments laid
 * out, so that amounts and dates agree. Customers have to exist before contracts and debt books,
 * which refer to them by index or by id.
 */
#include "tools/seed/SeedData.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace velto::seed {

namespace {

// Gives men their first name and everyone their second and third. Like the lists below it is built
// once and returned by reference, because pick() hands out a reference into the list it is given.
// Adding or moving an entry changes what a given seed yields.
const QStringList& maleNames()
{
    static const QStringList list{
        QStringLiteral("محمد"),     QStringLiteral("علي"),   QStringLiteral("حسين"),
        QStringLiteral("حسن"),      QStringLiteral("أحمد"),  QStringLiteral("عباس"),
        QStringLiteral("جعفر"),     QStringLiteral("كاظم"),  QStringLiteral("مصطفى"),
        QStringLiteral("عمر"),      QStringLiteral("خالد"),  QStringLiteral("سعد"),
        QStringLiteral("حيدر"),     QStringLiteral("كرار"),  QStringLiteral("مرتضى"),
        QStringLiteral("مهدي"),     QStringLiteral("جاسم"),  QStringLiteral("قاسم"),
        QStringLiteral("عبد الله"), QStringLiteral("يوسف"),  QStringLiteral("إبراهيم"),
        QStringLiteral("صالح"),     QStringLiteral("ناصر"),  QStringLiteral("فاضل"),
        QStringLiteral("رعد"),      QStringLiteral("ماجد"),  QStringLiteral("سلمان"),
        QStringLiteral("كريم"),     QStringLiteral("هادي"),  QStringLiteral("ستار"),
        QStringLiteral("جبار"),     QStringLiteral("عدنان"), QStringLiteral("فلاح"),
        QStringLiteral("ياسر"),     QStringLiteral("زيد"),   QStringLiteral("منتظر"),
        QStringLiteral("سجاد"),     QStringLiteral("أمير"),  QStringLiteral("عقيل"),
        QStringLiteral("نعمة"),
    };
    return list;
}

const QStringList& femaleNames()
{
    static const QStringList list{
        QStringLiteral("فاطمة"), QStringLiteral("زينب"),  QStringLiteral("مريم"),  QStringLiteral("نور"),
        QStringLiteral("سارة"),  QStringLiteral("هدى"),   QStringLiteral("زهراء"), QStringLiteral("رقية"),
        QStringLiteral("إيمان"), QStringLiteral("أسماء"), QStringLiteral("شهد"),   QStringLiteral("آمنة"),
        QStringLiteral("سعاد"),  QStringLiteral("خديجة"), QStringLiteral("رشا"),   QStringLiteral("بتول"),
    };
    return list;
}

const QStringList& areas()
{
    static const QStringList list{
        QStringLiteral("بغداد - الكرادة"),     QStringLiteral("بغداد - المنصور"),
        QStringLiteral("بغداد - الشعلة"),      QStringLiteral("بغداد - الدورة"),
        QStringLiteral("بغداد - مدينة الصدر"), QStringLiteral("بغداد - الأعظمية"),
        QStringLiteral("البصرة - العشار"),     QStringLiteral("البصرة - الزبير"),
        QStringLiteral("النجف - الكوفة"),      QStringLiteral("كربلاء - حي الحسين"),
        QStringLiteral("بابل - الحلة"),        QStringLiteral("ذي قار - الناصرية"),
        QStringLiteral("ديالى - بعقوبة"),      QStringLiteral("واسط - الكوت"),
        QStringLiteral("الأنبار - الرمادي"),
    };
    return list;
}

const QStringList& kinships()
{
    static const QStringList list{
        QStringLiteral("أخ"),  QStringLiteral("أب"),  QStringLiteral("ابن عم"), QStringLiteral("عم"),
        QStringLiteral("خال"), QStringLiteral("زوج"), QStringLiteral("صديق"),   QStringLiteral("جار"),
    };
    return list;
}

// group() numbers the names once they repeat, so the length of this list decides from which index
// on a name carries a number.
const QStringList& groupNames()
{
    static const QStringList list{
        QStringLiteral("السوق"),        QStringLiteral("حي الجامعة"),  QStringLiteral("الموظفين"),
        QStringLiteral("الكسبة"),       QStringLiteral("أهل المنطقة"), QStringLiteral("المعارف"),
        QStringLiteral("جماعة الجمعة"), QStringLiteral("المتقاعدين"),  QStringLiteral("الطلاب"),
        QStringLiteral("الأقارب"),
    };
    return list;
}

// Goods and their cost in thousands of dinars, lowest to highest.
struct Item
{
    // UTF-8 text, turned into a QString when a contract takes the item.
    const char* name;
    int low;
    int high;
};

const QList<Item>& items()
{
    static const QList<Item> list{
        {"ثلاجة", 450, 1200},        {"غسالة", 300, 900},         {"تلفزيون", 250, 1500},
        {"مكيف سبلت", 500, 1400},    {"مبردة هواء", 150, 400},    {"طباخ غاز", 200, 600},
        {"هاتف آيفون", 700, 2200},   {"هاتف سامسونك", 250, 1300}, {"دراجة نارية", 900, 2500},
        {"قنفات", 600, 1800},        {"غرفة نوم", 1200, 3500},    {"مولدة كهرباء", 400, 1500},
        {"حاسبة لابتوب", 450, 1600}, {"مجمدة", 350, 800},         {"ذهب", 1000, 4000},
    };
    return list;
}

const QStringList& contractNotes()
{
    static const QStringList list{
        QStringLiteral("يسدد نهاية كل شهر"),
        QStringLiteral("الكفيل يسدد عند التأخير"),
        QStringLiteral("دفع مقدمة نقداً"),
        QStringLiteral("موظف - راتب شهري"),
    };
    return list;
}

// Adding 249 before the integer division leaves a multiple of 250 as it is and lifts anything
// between to the next one: 517787 becomes 518000. Meant for amounts of zero or more, since the
// division truncates towards zero.
qint64 roundUpTo250(qint64 dinars)
{
    return (dinars + 249) / 250 * 250;
}

// A negative count steps back in time, which is how the payment layouts find a contract's start
// from its due or last date.
QDate stepped(QDate from, const QString& kind, int periods)
{
    if (kind == QLatin1String("daily"))
        return from.addDays(periods);
    if (kind == QLatin1String("weekly"))
        return from.addDays(7 * qint64(periods));
    // Any other kind counts as monthly. Where the target month lacks the day, addMonths takes the
    // month's last day, so one month back from 31 March and one forward again gives 28 March in a
    // common year: a round trip can land earlier, not later.
    return from.addMonths(periods);
}

} // namespace

QString SeedData::standingName(Standing standing)
{
    // The switch has no default, so a compiler can warn about a new standing that is missing here.
    // A value outside the enum reads as "later".
    switch (standing) {
    case Standing::Finished:
        return QStringLiteral("finished");
    case Standing::Overdue:
        return QStringLiteral("overdue");
    case Standing::DueToday:
        return QStringLiteral("due today");
    case Standing::DueTomorrow:
        return QStringLiteral("due tomorrow");
    case Standing::Later:
        break;
    }
    return QStringLiteral("later");
}

// The generator is seeded once and runs on through every call. All dates are offsets from the
// given day, so the same seed on another day gives the shop moved along with it.
SeedData::SeedData(quint64 seed, QDate today) : m_rng(seed), m_today(today) {}

QString SeedData::uuid()
{
    // Clears the four version bits and sets them to 4, so the third group of the text starts with
    // "4" as in a random UUID.
    const quint64 high = (next() & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL;
    // Forces the top two bits to 10, the standard variant, so the fourth group starts with 8, 9, a
    // or b.
    const quint64 low = (next() & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;
    // Each half is padded with zeros to 16 digits; without that a small number would shorten the
    // text and shift the cuts below.
    const QString hex =
        QStringLiteral("%1%2").arg(high, 16, 16, QLatin1Char('0')).arg(low, 16, 16, QLatin1Char('0'));
    return hex.left(8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) +
           QLatin1Char('-') + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20);
}

QString SeedData::fullName(bool female)
{
    const QString& first = female ? pick(femaleNames()) : pick(maleNames());
    return first + QLatin1Char(' ') + pick(maleNames()) + QLatin1Char(' ') + pick(maleNames());
}

// "07" and nine digits: the networks' 075, 077, 078 and 079.
QString SeedData::phone()
{
    // The third digit of the number; eight random digits follow it, which makes eleven in all.
    static const char networks[] = {'5', '7', '8', '9'};
    QString text = QStringLiteral("07");
    text += QLatin1Char(networks[below(4)]);
    for (int i = 0; i < 8; ++i)
        text += QLatin1Char(char('0' + below(10)));
    return text;
}

// The hour runs from fromHour to fromHour + hours - 1, so 9 and 10 give 09:00:00 to 18:59:59. The
// two together must not pass 24, or the time would be invalid.
QDateTime SeedData::momentOn(QDate day, int fromHour, int hours)
{
    return QDateTime(day, QTime(fromHour + below(hours), below(60), below(60)));
}

SeedData::Customer SeedData::customer(int index)
{
    Customer c;
    c.id = uuid();
    c.name = fullName(chance(35));
    c.phone = phone();
    c.age = chance(70) ? QVariant(QString::number(between(19, 68))) : QVariant();
    c.address = pick(areas());
    // Indexes 9, 19, 29 and so on. Index 0 is therefore a buyer, and a shop with any customer at
    // all has someone to sell to.
    c.supplier = index % 10 == 9;
    // Both of these indexes end in 4, so a customer without a type is not one of the suppliers.
    // One gets a null variant, the other an empty string.
    if (index % 50 == 4)
        c.type = QVariant();
    else if (index % 50 == 24)
        c.type = QString();
    else
        c.type = c.supplier ? QStringLiteral("حساب مورد") : QStringLiteral("حساب عميل");
    // The guarantor's fields are filled together or stay null together; hasGuarantor() looks at
    // the name alone.
    if (!c.supplier && chance(45)) {
        c.sponsorName = fullName(false);
        c.sponsorPhone = phone();
        c.sponsorAddress = pick(areas());
        c.sponsorKinship = pick(kinships());
    }
    if (chance(8))
        c.note = c.supplier ? QStringLiteral("يجهز الأجهزة الكهربائية") : QStringLiteral("زبون قديم");
    c.createdAt = momentOn(m_today.addDays(-between(120, 900)), 9, 10);
    return c;
}

SeedData::Group SeedData::group(int index)
{
    const QStringList& names = groupNames();
    Group g;
    g.id = uuid();
    // With ten names, index 3 gives the plain fourth name and index 23 gives the same name
    // followed by 3, since 23 / 10 + 1 is 3.
    g.name = index < names.size() ? names.at(index)
                                  : names.at(index % names.size()) + QLatin1Char(' ') +
                                        QString::number(index / names.size() + 1);
    g.createdAt = momentOn(m_today.addDays(-between(300, 900)), 9, 10);
    return g;
}

SeedData::Standing SeedData::standingFor(int index)
{
    // The first indexes map straight to the enum's values and draw nothing from the generator.
    if (index < StandingCount)
        return Standing(index);
    // The bounds are cumulative: 20 in 100 are finished, 25 overdue, 8 due today, 7 due tomorrow
    // and the other 40 later.
    const int roll = below(100);
    if (roll < 20)
        return Standing::Finished;
    if (roll < 45)
        return Standing::Overdue;
    if (roll < 53)
        return Standing::DueToday;
    if (roll < 60)
        return Standing::DueTomorrow;
    return Standing::Later;
}

QString SeedData::kindFor(int index)
{
    static const QString kinds[] = {QStringLiteral("monthly"), QStringLiteral("weekly"),
                                    QStringLiteral("daily")};
    if (index < 3)
        return kinds[index];
    // 55 in 100 are monthly, 25 weekly and 20 daily.
    const int roll = below(100);
    return roll < 55 ? kinds[0] : roll < 80 ? kinds[1] : kinds[2];
}

SeedData::Contract SeedData::contract(int index, const QList<int>& buyers, const QList<Group>& groups,
                                      int maxPayments)
{
    Contract c;
    c.id = uuid();
    c.customer = pick(buyers);
    if (!groups.isEmpty() && !chance(15))
        c.groupId = pick(groups).id;
    const Item& item = pick(items());
    c.item = QString::fromUtf8(item.name);
    if (chance(10))
        c.notes = pick(contractNotes());
    // The bounds are in thousands and a thousand holds four steps of 250, so a low of 450 becomes
    // 1800 steps, or 450000 dinars.
    c.salePrice = 250 * qint64(between(item.low * 4, item.high * 4));
    static const int rates[] = {0, 10, 15, 20, 25, 30};
    c.interestRate = rates[below(6)];
    // A price of 450250 at 15 percent gives 517787 after the integer division and 518000 after
    // rounding.
    c.total = roundUpTo250(c.salePrice * (100 + c.interestRate) / 100);
    c.kind = kindFor(index);
    const int periods = c.kind == QLatin1String("daily")    ? between(20, 90)
                        : c.kind == QLatin1String("weekly") ? between(8, 40)
                                                            : between(4, 24);
    // Rounded up twice, so the chosen number of periods always covers the total: 518000 over 12
    // months is 43167, then 43250, and twelve of those make 519000. The last period then asks for
    // less than the others.
    c.periodic = roundUpTo250((c.total + periods - 1) / periods);
    c.standing = standingFor(index);
    if (c.standing == Standing::Finished)
        payOff(c, maxPayments);
    else
        payOpen(c, maxPayments);
    qint64 paid = 0;
    for (const Payment& p : std::as_const(c.payments))
        paid += p.amount;
    // Zero for a finished contract, whose last payment takes the rest, and above zero for the
    // other standings.
    c.remaining = c.total - paid;
    // A contract that starts later was written today.
    c.createdAt = momentOn(std::min(c.start, m_today), 9, 10);
    return c;
}

// A contract still being paid: `paid` periods behind it, the next one due on the date its
// standing asks for.
void SeedData::payOpen(Contract& c, int maxPayments)
{
    // Fewer whole periods than the total needs, so something is always left.
    const int payable = int((c.total - 1) / c.periodic);
    // From none up to the smaller of the two limits. With a total of 518000 and periods of 43250
    // at most 11 are paid, which leaves 42250.
    const int paid = below(std::min(maxPayments, payable) + 1);
    switch (c.standing) {
    case Standing::Overdue:
        c.due = m_today.addDays(-between(1, 75));
        break;
    case Standing::DueToday:
        c.due = m_today;
        break;
    case Standing::DueTomorrow:
        c.due = m_today.addDays(1);
        break;
    default: {
        // Later means at least two days ahead, so it can't be mistaken for due tomorrow: daily
        // contracts fall 2 to 5 days ahead, weekly 2 to 8 and monthly 2 to 30.
        const int span = c.kind == QLatin1String("daily") ? 3 : c.kind == QLatin1String("weekly") ? 6 : 28;
        c.due = m_today.addDays(between(2, 2 + span));
        break;
    }
    }
    // Payments lie before today: a short schedule due soon starts early enough for them.
    const QDate lastPayable = m_today.addDays(-1);
    c.start = stepped(c.due, c.kind, -(paid + 1));
    // With three daily payments and the due date tomorrow, the line above starts three days ago
    // and puts the third payment on today. Starting four days ago instead puts it on yesterday.
    if (paid > 0)
        c.start = std::min(c.start, stepped(lastPayable, c.kind, -paid));
    for (int i = 1; i <= paid; ++i) {
        // Paid on the day or a day or two early.
        const QDate day = std::max(stepped(c.start, c.kind, i).addDays(-below(3)), c.start);
        c.payments.append(Payment{uuid(), c.periodic, day, momentOn(day, 9, 11)});
    }
}

// A contract paid off: whole periods, then one payment of the rest.
void SeedData::payOff(Contract& c, int maxPayments)
{
    // The division rounded up: the number of periods it takes to cover the total.
    const int needed = int((c.total + c.periodic - 1) / c.periodic);
    // At least one payment, even with a limit of zero. Not going above the needed number keeps the
    // closing payment positive.
    const int count = 1 + below(std::min(maxPayments, needed));
    const QDate last = m_today.addDays(-between(1, 150));
    c.start = stepped(last, c.kind, -count);
    for (int i = 1; i < count; ++i) {
        const QDate day = stepped(c.start, c.kind, i);
        c.payments.append(Payment{uuid(), c.periodic, day, momentOn(day, 9, 11)});
    }
    // Covers whatever the whole periods left, which is more than one period when the count was cut
    // short: 518000 in three payments is twice 43250 and then 431500.
    c.payments.append(Payment{uuid(), c.total - c.periodic * (count - 1), last, momentOn(last, 9, 11)});
    c.due = last;
}

SeedData::DebtBook SeedData::debtBook(int index, const QList<QString>& customerIds, int pages)
{
    static const QStringList names{QStringLiteral("دفتر السوق"), QStringLiteral("دفتر المواد الغذائية"),
                                   QStringLiteral("دفتر الأقمشة"), QStringLiteral("دفتر المعارف")};
    static const QStringList colours{QStringLiteral("#6366f1"), QStringLiteral("#10b981"),
                                     QStringLiteral("#f59e0b"), QStringLiteral("#ef4444")};
    static const QStringList items{QStringLiteral("سكر"),   QStringLiteral("رز"),   QStringLiteral("زيت"),
                                   QStringLiteral("شاي"),   QStringLiteral("طحين"), QStringLiteral("قماش"),
                                   QStringLiteral("معلبات")};
    DebtBook book;
    book.id = uuid();
    book.name = names.at(index % names.size());
    book.colour = colours.at(index % colours.size());
    book.note = index % 2 == 0 ? QStringLiteral("زبائن الحي والسوق") : QString();
    book.createdAt = momentOn(m_today.addDays(-120 + index), 9, 8);
    for (int i = 0; i < pages && !customerIds.isEmpty(); ++i) {
        DebtPage page;
        page.id = uuid();
        // Each book starts seven customers further on and wraps around, so books overlap in a
        // small shop, and a customer repeats within a book that has more pages than there are
        // customers.
        page.customerId = customerIds.at((index * 7 + i) % customerIds.size());
        page.number = i + 1;
        page.name = QStringLiteral("صفحة رقم ") + QString::number(i + 1);
        page.creditLimit = chance(40) ? 250 * between(400, 2000) : 0;
        page.createdAt = momentOn(m_today.addDays(-90 + i), 9, 8);
        const int kind = i % 5; // 0 late and owing, 1 due today, 2 settled, 3 overpaid, 4 later
        page.due = kind == 0   ? m_today.addDays(-between(1, 30))
                   : kind == 1 ? m_today
                   : kind == 4 ? m_today.addDays(between(1, 40))
                               : m_today.addDays(-between(0, 60));
        double bought = 0;
        for (int e = between(1, 5); e > 0; --e) {
            const double amount = 250 * between(4, 400);
            page.entries.append(
                {uuid(), pick(items), amount, momentOn(m_today.addDays(-between(1, 80)), 9, 10)});
            bought += amount;
        }
        // Pages of kinds 0, 1 and 4 have 40 percent paid, rounded down to 250: of 10250 bought,
        // 4000 is paid. At least 1000 is bought per page, so such a page has both a payment and a
        // debt.
        double paid = kind == 2   ? bought
                      : kind == 3 ? bought + 250 * between(1, 20)
                                  : 250 * std::floor(bought * 0.4 / 250);
        while (paid > 0) {
            // Each payment is at most half of what was bought, rounded up to 250: 10250 settled in
            // full becomes 5250 and 5000. All amounts are whole multiples of 250, which a double
            // holds exactly, so the loop ends at zero.
            const double part = std::min(paid, 250 * std::ceil(bought / 2 / 250));
            // The first payment on every third page falls on today, so that the day's takings are
            // not empty.
            page.payments.append(
                {uuid(), part,
                 i % 3 == 0 && page.payments.isEmpty() ? m_today : m_today.addDays(-between(1, 60))});
            paid -= part;
        }
        book.pages.append(std::move(page));
    }
    return book;
}

} // namespace velto::seed
