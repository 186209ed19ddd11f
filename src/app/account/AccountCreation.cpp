/*
 * Creates an account in two steps that the caller runs in order. registerAccount obtains a user id
 * and writes the rows that belong to the account's kind; signInNewAccount then makes sure there is
 * a session, confirms the profile and stores the identity locally. Backend errors are returned to
 * the caller, whereas push registration failures are only logged.
 */
#include "app/account/AccountCreation.h"

#include "app/account/AccountIdentity.h"
#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/PasswordGate.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "platform/PushNotifications.h"

namespace velto::app {

namespace {

const QString kSettings = QStringLiteral("user_settings");

// The switches a new merchant starts with, all off.
const QStringList& settingsSwitches()
{
    static const QStringList list{
        QStringLiteral("no_duplicate_installments"),
        QStringLiteral("no_past_due_date"),
        QStringLiteral("no_zero_amount"),
        QStringLiteral("send_due_notifications"),
        QStringLiteral("hide_today_received"),
        QStringLiteral("hide_installments_count"),
        QStringLiteral("hide_total_debts"),
        QStringLiteral("limit_one_payment_per_day"),
    };
    return list;
}

QCoro::Task<void> pushLogin(AppContext& context, QString userId)
{
    // Push is optional: neither a missing service nor a failed login holds up the account, which
    // is why this returns nothing to check.
    if (!context.push)
        co_return;
    const Status pushed = co_await context.push->login(userId);
    if (!pushed)
        diag::log(
            QStringLiteral("⚠️ تعذر تسجيل الجهاز في خدمة الإشعارات: ") +
            pushed.error().message);
}

QCoro::Task<Result<bool>> rowExists(AppContext& context, QString table, QString column, QString value)
{
    auto row =
        co_await context.backend.from(table).select(QStringLiteral("id")).eq(column, value).maybeSingle();
    // A failed query must stay distinct from "no such row": read as false, it would make the
    // caller insert a row that may already exist.
    if (!row)
        co_return row.error();
    co_return row->has_value();
}

} // namespace

RowMap signUpProfileRow(const NewAccount& merchant, const QString& userId, const QDateTime& localNow)
{
    RowMap row{
        {QStringLiteral("id"), userId},
        {QStringLiteral("email"), merchant.email},
        {QStringLiteral("phone"), merchant.phone},
        {QStringLiteral("display_name"), merchant.displayName},
        {QStringLiteral("password_hash"), passwordDigest(merchant.password)},
    };
    if (merchant.kind == IdentityKind::PortalCustomer)
        row.insert(QStringLiteral("gender"), QStringLiteral("ذكر"));
    row.insert(QStringLiteral("city"), merchant.city);
    row.insert(QStringLiteral("district"), merchant.district);
    if (merchant.photo)
        row.insert(QStringLiteral("profile_image_base64"), QString::fromLatin1(merchant.photo->toBase64()));
    // Local wall-clock time with milliseconds and no zone offset, so nine in the morning ends in
    // "T09:00:00.000".
    row.insert(QStringLiteral("created_at"), localNow.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    // The same id that pushLogin passes to the push service, so the row and the device
    // registration name the same user.
    row.insert(QStringLiteral("onesignal_player_id"), userId);
    return row;
}

RowMap defaultUserSettingsRow(const QString& userId)
{
    RowMap row{{QStringLiteral("user_id"), userId}};
    // Every switch is written explicitly as false; a name added to settingsSwitches reaches new
    // rows without a change here.
    for (const QString& name : settingsSwitches())
        row.insert(name, false);
    return row;
}

QCoro::Task<Result<QString>> registerAccount(AppContext& context, NewAccount merchant)
{
    const QString profiles = profileTable(merchant.kind);
    const bool withSettings = merchant.kind == IdentityKind::Merchant;
    AuthClient& auth = context.backend.auth();
    QString userId;
    bool resumed = false;
    auto created = co_await auth.signUp(merchant.email, merchant.password, merchant.phoneProof);
    if (created) {
        userId = created->id;
    } else {
        // Only the holder of the password gets back into a half-created account.
        auto signedIn = co_await auth.signInWithPassword(merchant.email, merchant.password);
        // Answers the sign-up's error rather than the sign-in's, since the sign-up is what the
        // caller asked for and its reason explains the refusal.
        if (!signedIn || signedIn->user.id.isEmpty())
            co_return created.error();
        userId = signedIn->user.id;
        resumed = true;
        diag::log(QStringLiteral("🔵 متابعة إنشاء حساب سبق إنشاؤه جزئياً"));
    }
    if (userId.isEmpty())
        co_return Result<QString>::failure(QStringLiteral("auth"),
                                           QStringLiteral("فشل في إنشاء حساب المستخدم."));

    co_await pushLogin(context, userId);

    // A fresh account has no rows yet, so both are assumed missing and no lookup is made. Only a
    // resumed one is checked: a merchant whose profile exists but whose settings do not ends with
    // needProfile false and needSettings true, and gets just the settings row.
    bool needProfile = true;
    bool needSettings = true;
    if (resumed) {
        auto profile = co_await rowExists(context, profiles, QStringLiteral("id"), userId);
        if (!profile)
            co_return profile.error();
        needProfile = !*profile;
        if (withSettings) {
            auto settings = co_await rowExists(context, kSettings, QStringLiteral("user_id"), userId);
            if (!settings)
                co_return settings.error();
            needSettings = !*settings;
        }
    }
    // needSettings starts true for both kinds; this clears it for a portal customer, who has no
    // settings row.
    needSettings = needSettings && withSettings;
    // The profile goes in before the settings. If the second insert fails, the next attempt
    // resumes, finds the profile and adds only the settings.
    if (needProfile) {
        auto inserted = co_await context.backend.from(profiles)
                            .insert(signUpProfileRow(merchant, userId, context.clock.now()))
                            .execute();
        if (!inserted)
            co_return inserted.error();
    }
    if (needSettings) {
        auto inserted =
            co_await context.backend.from(kSettings).insert(defaultUserSettingsRow(userId)).execute();
        if (!inserted)
            co_return inserted.error();
    }
    co_return userId;
}

QCoro::Task<Result<QString>> signInNewAccount(AppContext& context, IdentityKind kind, QString email,
                                              QString password)
{
    AuthClient& auth = context.backend.auth();
    // A session left open by the sign-up is reused; the password is needed only when there is
    // none.
    std::optional<AuthUser> user = auth.currentUser();
    if (!user) {
        auto session = co_await auth.signInWithPassword(email, password);
        if (!session)
            co_return session.error();
        if (session->user.id.isEmpty())
            co_return Result<QString>::failure(QStringLiteral("auth"),
                                               QStringLiteral("فشل تسجيل الدخول بعد إنشاء الحساب."));
        user = session->user;
    }
    // The table follows the requested kind, so an account whose profile is of the other kind
    // counts as having none here.
    auto profile = co_await context.backend.from(profileTable(kind))
                       .select(QStringLiteral("id"))
                       .eq(QStringLiteral("email"), email)
                       .maybeSingle();
    if (!profile || !profile->has_value() || (*profile)->text(QStringLiteral("id")).isEmpty()) {
        // A failed query, an absent row and a row without an id all close the session. A sign-out
        // error is only logged, so the caller still receives the original reason.
        if (Status out = co_await auth.signOut(); !out)
            diag::log(QStringLiteral("⚠️ signOut: ") + out.error().toString());
        if (!profile)
            co_return profile.error();
        co_return Result<QString>::failure(QStringLiteral("no_profile"),
                                           kind == IdentityKind::Merchant
                                               ? QStringLiteral("هذا الحساب غير مسجل كتاجر.")
                                               : QStringLiteral("هذا الحساب غير مسجل كمستخدم."));
    }

    co_await pushLogin(context, user->id);
    // Stored only after the profile is confirmed, so a failed check leaves no new identity behind.
    const Status stored = kind == IdentityKind::Merchant ? storeMerchantIdentity(context.prefs, user->id)
                                                         : storeCustomerIdentity(context.prefs, user->id);
    if (!stored)
        co_return stored.error();
    co_return user->id;
}

} // namespace velto::app
