// What each kind of account reads of a merchant's contracts, payments and profile, asked through
// the client as the portal's screens and an attacker would ask: both backends answer the same rows
// with the same keys, the columns the reader may not see read as null, the rows it may not see are
// not there. A portal customer sees of a contract and a payment what the portal shows, of its
// merchant the name, and the phone once it approved the link.
#include "support/SharedBackend.h"

using namespace velto;
using namespace velto::test;

namespace {

// One column of a select text, or an embed with its columns ("users_full_profile(phone, city)").
struct Selected
{
    // A plain column's name or the embed's table name; `embedded` stays empty for a plain column,
    // which is how the test tells the two apart.
    QString key;
    QStringList embedded;
};

// Splits the select text at the commas outside parentheses, so the keys a row must carry come from
// the request itself. "id, users_full_profile(phone, city)" gives {id, {}} and
// {users_full_profile, {phone, city}}.
QList<Selected> selectedKeys(const QString& select)
{
    QList<Selected> out;
    QString item;
    int depth = 0;
    // Turns the text gathered so far into one entry. The buffer is emptied before the early
    // return, so a blank item adds nothing and leaves nothing behind for the next one.
    const auto flush = [&] {
        const QString t = item.trimmed();
        item.clear();
        if (t.isEmpty())
            return;
        const qsizetype open = t.indexOf(QLatin1Char('('));
        if (open < 0) {
            out.append({t, {}});
            return;
        }
        QStringList columns;
        // The length leaves out both parentheses: for "a(b, c)" the size is 7 and `open` is 1, so
        // mid(2, 4) yields "b, c". This relies on the closing parenthesis being the item's last
        // character.
        for (const QString& c : t.mid(open + 1, t.size() - open - 2).split(QLatin1Char(',')))
            columns.append(c.trimmed());
        out.append({t.left(open).trimmed(), columns});
    };
    for (const QChar c : select) {
        // Inside an embed the depth is 1, so its commas go into the item with the rest of the text
        // instead of ending it.
        depth += c == QLatin1Char('(') ? 1 : c == QLatin1Char(')') ? -1 : 0;
        if (c == QLatin1Char(',') && depth == 0)
            flush();
        else
            item.append(c);
    }
    // The last item has no comma after it and would be lost without this call.
    flush();
    return out;
}

// A column missing from a row would count as null here too; the test tells the two apart by
// comparing the row's keys as well.
bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

} // namespace

// The rows and links are written once in initTestCase, and the test itself only reads them, so the
// table's rows do not depend on each other's order.
class PortalVisibilityTest : public QObject
{
    Q_OBJECT

public:
    explicit PortalVisibilityTest(BackendKind kind) : m_backend(kind) {}

private:
    // Maps the `who` of a table row to its client. A name without a branch, "signed out" among
    // them, gets the client no account was signed up on, so a new kind of reader needs a branch of
    // its own.
    BackendClient& client(const QString& who)
    {
        if (who == QLatin1String("merchant"))
            return *m_merchant;
        if (who == QLatin1String("other merchant"))
            return *m_other;
        if (who == QLatin1String("approved"))
            return *m_approved;
        if (who == QLatin1String("pending"))
            return *m_pending;
        return *m_anonymous;
    }
    // A value of the table: "@name" names a row or a phone of the setup.
    QVariant valueOf(const QString& text) const
    {
        // Text without the mark is used as it stands, such as the "0" a price is compared with.
        if (!text.startsWith(QLatin1Char('@')))
            return text;
        // "@waiting contract" looks up "waiting contract". A name that is not in the map gives an
        // invalid value, so names here and in initTestCase must agree.
        return m_named.value(text.mid(1));
    }

private slots:
    // The order matters: the accounts come first, then the merchant's contracts and payment, then
    // the links, and last the approval by the customer whose rows the test expects to be readable.
    void initTestCase()
    {
        VELTO_START_SHARED_BACKEND(m_backend);
        m_merchant = m_backend.openClient(m_prefsMerchant);
        m_other = m_backend.openClient(m_prefsOther);
        m_approved = m_backend.openClient(m_prefsApproved);
        m_pending = m_backend.openClient(m_prefsPending);
        m_anonymous = m_backend.openClient(m_prefsAnonymous);
        const Account merchant = signUpMerchant(*m_merchant, QStringLiteral("7701234567"));
        signUpMerchant(*m_other, QStringLiteral("7809876543"));
        // These two numbers return below with a leading zero as the phones of the links; that
        // match is what ties a link to the account that may approve it.
        const Account approved = signUpPortalCustomer(*m_approved, QStringLiteral("7501110001"));
        const Account pending = signUpPortalCustomer(*m_pending, QStringLiteral("7501110002"));
        const QString uid = merchant.id;

        // Every column the requests read holds a value, so that a null is the store's answer.
        must(run(m_merchant->from(QStringLiteral("users_full_profile"))
                     .update(RowMap{{"gender", QStringLiteral("ذكر")},
                                    {"city", QStringLiteral("بغداد")},
                                    {"district", QStringLiteral("الكرادة")},
                                    {"profile_image_base64", QStringLiteral("iVBORw0KGgo=")},
                                    {"onesignal_player_id", QStringLiteral("player-1")}})
                     .eq(QStringLiteral("id"), uid)
                     .execute()),
             "the merchant's profile");
        // Both contracts and the payment go into this group, so their group_id is filled and a
        // null read by the approved customer means that the column was withheld.
        const QString group = addGroup(*m_merchant, uid);
        // Two customers of one merchant differ only in whether their link gets approved, which
        // lets the table check approval apart from ownership.
        const QString rowApproved = addCustomer(*m_merchant, uid, QStringLiteral("زبون موافق"));
        const QString rowPending = addCustomer(*m_merchant, uid, QStringLiteral("زبون ينتظر"));
        const QString contract = addContract(*m_merchant, uid, rowApproved, 10000, group);
        const QString waiting = addContract(*m_merchant, uid, rowPending, 20000, group);
        // The filter is the merchant's id and not a contract's, so one update fills the notes,
        // sponsor and rate of both contracts.
        must(run(m_merchant->from(QStringLiteral("installments"))
                     .update(RowMap{{"notes", QStringLiteral("ربح جيد")},
                                    {"sponsor_name", QStringLiteral("كفيل")},
                                    {"interest_rate", 25}})
                     .eq(QStringLiteral("user_id"), uid)
                     .execute()),
             "the contracts' notes");
        // The only payment of the setup, on the approved customer's contract; the payment requests
        // in the table expect one row because of it.
        insertReturningId(*m_merchant, QStringLiteral("payments"),
                          RowMap{{"installment_id", contract},
                                 {"customer_id", rowApproved},
                                 {"group_id", group},
                                 {"amount_paid", 1000},
                                 {"payment_date", QStringLiteral("2025-07-15")},
                                 {"notes", QStringLiteral("نقداً")},
                                 {"user_id", uid}});
        // Both customers signed up, so both links wait; one customer approves.
        for (const auto& [row, phone] : {std::pair{rowApproved, QStringLiteral("07501110001")},
                                         std::pair{rowPending, QStringLiteral("07501110002")}})
            insertReturningId(
                *m_merchant, QStringLiteral("customer_links"),
                RowMap{{"customer_table_id", row}, {"user_id", uid}, {"phone", phone}, {"is_active", true}});
        // The approval comes from the customer's own client. Selecting the id back and counting
        // one row shows that the update reached the link, not merely that the request went
        // through.
        QCOMPARE(fetch(m_approved->from(QStringLiteral("customer_links"))
                           .update(RowMap{{"is_active", true}})
                           .eq(QStringLiteral("customer_table_id"), rowApproved)
                           .select(QStringLiteral("id")))
                     .size(),
                 1);
        // The keys are the names that the table writes after "@". The phone is taken from the
        // account as sign-up returned it, so the lookups ask with that same form.
        m_named = {{QStringLiteral("merchant"), uid},
                   {QStringLiteral("merchant phone"), merchant.phone},
                   {QStringLiteral("contract"), contract},
                   {QStringLiteral("waiting contract"), waiting},
                   {QStringLiteral("approved row"), rowApproved},
                   {QStringLiteral("pending row"), rowPending}};
        Q_UNUSED(approved);
        Q_UNUSED(pending);
    }

    // A request, who asks it, and the answer: how many rows, and which of the selected keys (an
    // embed's as "embed.column") read as null in them.
    void eachReaderSeesWhatItMay_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("column"); // the filter: column, operator, value ("@name")
        // The operator travels as an int and is cast back to FilterOp in the test.
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("rows");
        // The names may be listed in whatever order reads best, since the test sorts both sides
        // before comparing.
        QTest::addColumn<QStringList>("nulls");
        const int eq = int(FilterOp::Eq);
        const QString contract = QStringLiteral(
            "id, customer_id, item_type, monthly_payment, remaining_amount, due_date, created_at, sale_price, "
            "total_with_interest, interest_rate, notes, sponsor_name, start_date, installment_type, group_id, user_id");
        // Nine of the sixteen selected columns. The approved customer still reads id, customer_id,
        // item_type, monthly_payment, remaining_amount, due_date and created_at with their values.
        const QStringList contractHidden{
            "sale_price", "total_with_interest", "interest_rate", "notes",  "sponsor_name",
            "start_date", "installment_type",    "group_id",      "user_id"};
        // Five readers with four requests each make twenty rows. Where no row is expected the list
        // of nulls is left empty, because there is nothing to look into.
        for (const char* who : {"merchant", "other merchant", "approved", "pending", "signed out"}) {
            const QString w = QString::fromLatin1(who);
            const bool merchant = w == QLatin1String("merchant");
            const bool approved = w == QLatin1String("approved");
            QTest::newRow(qPrintable(w + QStringLiteral(": a contract")))
                << w << "installments" << contract << "id" << eq << "@contract"
                << (merchant || approved ? 1 : 0) << (approved ? contractHidden : QStringList{});
            // Both portal customers get nothing: the pending one because its own link is not
            // approved, the approved one because its approval does not reach another customer's
            // contract.
            QTest::newRow(qPrintable(w + QStringLiteral(": a contract its link waits for")))
                << w << "installments" << contract << "id" << eq << "@waiting contract" << (merchant ? 1 : 0)
                << QStringList{};
            // The approved customer reads the amount and dates, but the merchant's note, group and
            // user id come back as null.
            QTest::newRow(qPrintable(w + QStringLiteral(": a payment")))
                << w << "payments"
                << "id, installment_id, customer_id, amount_paid, payment_date, created_at, notes, group_id, user_id"
                << "installment_id" << eq << "@contract" << (merchant || approved ? 1 : 0)
                << (approved ? QStringList{"notes", "group_id", "user_id"} : QStringList{});
            // A filter on a column the reader does not see finds nothing by it.
            QTest::newRow(qPrintable(w + QStringLiteral(": contracts by their price")))
                << w << "installments"
                << "id"
                << "sale_price" << int(FilterOp::Gt) << "0" << (merchant ? 2 : 0) << QStringList{};
        }
        const QString profile = QStringLiteral("id, display_name, phone, email, gender, city, district, "
                                               "profile_image_base64, created_at, onesignal_player_id");
        // What stays hidden even after approval; of the ten columns asked, id, display_name and
        // phone remain.
        const QStringList profileHidden{"email",
                                        "gender",
                                        "city",
                                        "district",
                                        "profile_image_base64",
                                        "created_at",
                                        "onesignal_player_id"};
        QTest::newRow("merchant: its profile")
            << "merchant"
            << "users_full_profile" << profile << "id" << eq << "@merchant" << 1 << QStringList{};
        QTest::newRow("approved: its merchant's profile")
            << "approved"
            << "users_full_profile" << profile << "id" << eq << "@merchant" << 1 << profileHidden;
        // The row is there before approval as well, but the phone joins the hidden columns,
        // leaving the id and the name.
        QTest::newRow("pending: its merchant's profile")
            << "pending"
            << "users_full_profile" << profile << "id" << eq << "@merchant" << 1
            << (QStringList{"phone"} + profileHidden);
        // Asked by id, a merchant without a link to this one gets no row at all; asked by phone,
        // further down, it does get one.
        QTest::newRow("other merchant: the merchant's profile")
            << "other merchant"
            << "users_full_profile" << profile << "id" << eq << "@merchant" << 0 << QStringList{};
        QTest::newRow("signed out: the merchant's profile")
            << "signed out"
            << "users_full_profile" << profile << "id" << eq << "@merchant" << 0 << QStringList{};
        // The request dialog names a pending link's merchant; the home lists an approved one's.
        const QString link = QStringLiteral("id, user_id, users_full_profile(display_name, phone, city)");
        // The merchant inserted this link with is_active true, yet it is expected under false: the
        // flag changes only when the customer approves.
        QTest::newRow("pending: its link's merchant")
            << "pending"
            << "customer_links" << link << "is_active" << eq << "false" << 1
            << QStringList{"users_full_profile.phone", "users_full_profile.city"};
        // Compared with the pending link, the phone is now readable and the city is still
        // withheld.
        QTest::newRow("approved: its link's merchant")
            << "approved"
            << "customer_links" << link << "is_active" << eq << "true" << 1
            << QStringList{"users_full_profile.city"};
        // A lookup by phone answers whether the phone is taken, and its id to a signed-in caller.
        const QString lookup = QStringLiteral("id, phone, display_name, city");
        // The same reader gets no row when it filters by id. Here the phone it already holds
        // brings a row that gives back nothing but that phone.
        QTest::newRow("signed out: a phone looked up")
            << "signed out"
            << "users_full_profile" << lookup << "phone" << eq << "@merchant phone" << 1
            << QStringList{"id", "display_name", "city"};
        // Being signed in adds the id to the answer; the name stays null because no link joins the
        // two merchants.
        QTest::newRow("other merchant: a phone looked up")
            << "other merchant"
            << "users_full_profile" << lookup << "phone" << eq << "@merchant phone" << 1
            << QStringList{"display_name", "city"};
        // The link adds the name. The phone has a value here though it is null when the same
        // customer asks by id, since the filter already carried it.
        QTest::newRow("pending: its merchant's phone looked up")
            << "pending"
            << "users_full_profile" << lookup << "phone" << eq << "@merchant phone" << 1
            << QStringList{"city"};
        // What the portal's screens read, whole.
        QTest::newRow("approved: the home's contracts")
            << "approved"
            << "installments"
            << "id, customer_id, due_date, remaining_amount, item_type,monthly_payment"
            << "customer_id" << int(FilterOp::In) << "@approved row" << 1 << QStringList{};
        // With `In` the value is wrapped into a list of one by the test, as the home asks for the
        // payments of a set of customer rows.
        QTest::newRow("approved: the home's payments")
            << "approved"
            << "payments"
            << "installment_id, amount_paid, customer_id"
            << "customer_id" << int(FilterOp::In) << "@approved row" << 1 << QStringList{};
        QTest::newRow("approved: the payments sheet")
            << "approved"
            << "payments"
            << "payment_date, amount_paid"
            << "installment_id" << eq << "@contract" << 1 << QStringList{};
        QTest::newRow("approved: the home's merchants")
            << "approved"
            << "users_full_profile"
            << "id, display_name, phone"
            << "id" << int(FilterOp::In) << "@merchant" << 1 << QStringList{};
    }
    // Sends one request and compares three things: the number of rows, the exact set of keys in
    // each row, and which of those keys are null.
    void eachReaderSeesWhatItMay()
    {
        QFETCH(QString, who);
        QFETCH(QString, table);
        QFETCH(QString, select);
        QFETCH(QString, column);
        QFETCH(int, op);
        QFETCH(QString, value);
        QFETCH(int, rows);
        QFETCH(QStringList, nulls);
        QVariant filterValue = valueOf(value);
        // `In` needs a list, and is_active is compared with a boolean, so "true" and "false" are
        // turned from text into one; other values go through as valueOf gave them.
        if (FilterOp(op) == FilterOp::In)
            filterValue = QVariantList{filterValue};
        else if (value == QLatin1String("true") || value == QLatin1String("false"))
            filterValue = value == QLatin1String("true");
        const RowList got =
            fetch(client(who).from(table).select(select).filter(column, FilterOp(op), filterValue));
        // Stops the test on a mismatch. When no rows are expected the loop below does not run, so
        // the keys and nulls are checked for found rows only.
        QCOMPARE(got.size(), rows);
        QStringList expectedKeys;
        QSet<QString> embeds;
        for (const Selected& s : selectedKeys(select)) {
            if (s.embedded.isEmpty())
                expectedKeys.append(s.key);
            else
                embeds.insert(s.key);
            // An embed is expected through its columns, as in "users_full_profile.city"; its own
            // name goes into `embeds` and is not a key to compare.
            for (const QString& c : s.embedded)
                expectedKeys.append(s.key + QLatin1Char('.') + c);
        }
        std::sort(expectedKeys.begin(), expectedKeys.end());
        std::sort(nulls.begin(), nulls.end());
        for (const RowMap& row : got) {
            QStringList keys, nullKeys;
            // Notes the key in any case and adds it to the nulls when it has no value, so a hidden
            // column still counts as present.
            const auto take = [&](const QString& key, const QVariant& v) {
                keys.append(key);
                if (isNull(v))
                    nullKeys.append(key);
            };
            for (const QString& k : row.keys()) {
                if (!embeds.contains(k)) {
                    take(k, row.value(k));
                    continue;
                }
                // The nested row is flattened to the same "embed.column" form as the expected
                // keys, which lets one comparison cover both levels.
                const RowMap embedded = row.embedded(k);
                for (const QString& c : embedded.keys())
                    take(k + QLatin1Char('.') + c, embedded.value(c));
            }
            std::sort(keys.begin(), keys.end());
            std::sort(nullKeys.begin(), nullKeys.end());
            // Whole lists are compared, so a column left out of the answer fails just as an extra
            // one does; hiding must show as null under the key.
            QCOMPARE(keys, expectedKeys);
            // Works in both directions: a hidden column that holds a value fails, and so does a
            // visible column that comes back null.
            QCOMPARE(nullKeys, nulls);
        }
    }

private:
    // Members are destroyed in reverse order, so the clients go first, then the preference stores
    // they were opened with, and the backend last. Keep this order of declaration.
    SharedBackend m_backend;
    FakePreferenceStore m_prefsMerchant, m_prefsOther, m_prefsApproved, m_prefsPending, m_prefsAnonymous;
    std::unique_ptr<BackendClient> m_merchant, m_other, m_approved, m_pending, m_anonymous;
    QHash<QString, QVariant> m_named;
};

VELTO_SHARED_BACKEND_MAIN(PortalVisibilityTest)
#include "PortalVisibilityTest.moc"
