#include "backend/local/services/LocalAuth.h"

#include "backend/local/services/Passwords.h"
#include "backend/local/store/Database.h"
#include "backend/local/store/Schema.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "platform/PreferenceStore.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

namespace velto::local {

namespace {

Error authError(const char* code, const QString& message)
{
    return Error::of(QLatin1StringView(code), message, QStringLiteral("auth"));
}

QString normalizedEmail(const QString& email)
{
    return email.trimmed().toLower();
}

bool plausibleEmail(const QString& email)
{
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at > 0 && at == email.lastIndexOf(QLatin1Char('@')) && at < email.size() - 1 &&
           !email.contains(QLatin1Char(' '));
}

// The hosted service's minimum; the application asks for more in its own forms.
constexpr int MinPasswordLength = 6;

Status checkPassword(const QString& password)
{
    if (password.size() < MinPasswordLength)
        return authError(autherr::WeakPassword, QStringLiteral("Password should be at least 6 characters."));
    return {};
}

Error invalidCredentials()
{
    return authError(autherr::InvalidCredentials, QStringLiteral("Invalid login credentials"));
}

Error tooManyAttempts()
{
    return authError(autherr::TooManyAttempts,
                     QStringLiteral("Too many wrong passwords, try again in a while"));
}

// The refresh token of a session kept in the preferences' text, or none.
QString storedRefreshToken(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("refresh_token")).toString();
}

// The phone a login e-mail was made from ("964" and the national number before the "@"), in
// its stored form, or nothing for another e-mail.
QVariant loginPhone(const QString& email)
{
    static const QRegularExpression pattern(QStringLiteral("^(9647\\d{9})@"));
    const QRegularExpressionMatch m = pattern.match(email);
    return m.hasMatch() ? QVariant(QLatin1Char('+') + m.captured(1)) : QVariant();
}

// The profile tables that keep the password gate's digest.
const char* const ProfileTables[] = {"users_full_profile", "Customer_full_profile"};

} // namespace

LocalAuth::LocalAuth(Database& db, PreferenceStore& prefs, const Clock& clock, QString storageKey,
                     QObject* parent)
    : AuthClient(parent), m_db(db), m_prefs(prefs), m_clock(clock), m_storageKey(std::move(storageKey))
{}

QString LocalAuth::nowIso() const
{
    return m_clock.nowUtc().toString(Qt::ISODateWithMs);
}

qint64 LocalAuth::nowSeconds() const
{
    return m_clock.nowUtc().toSecsSinceEpoch();
}

// --- session bookkeeping ---

// A new session for `user`, replacing this device's previous one, in one transaction with
// `first`; then it is the current session.
Status LocalAuth::startSession(const AuthUser& user, const std::function<Status()>& first,
                               const QString& delegateId)
{
    Stored s;
    s.sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    s.session.accessToken = Passwords::randomToken();
    s.session.refreshToken = Passwords::randomToken();
    s.refreshDigest = Passwords::tokenDigest(s.session.refreshToken);
    s.session.expiresAt = nowSeconds() + AccessLifetimeSeconds;
    s.session.user = user;
    s.session.delegateId = delegateId;
    Status st = m_db.transaction([&]() -> Status {
        if (first)
            if (auto done = first(); !done)
                return done;
        if (m_current)
            if (auto done = m_db.run(QStringLiteral("DELETE FROM auth_sessions WHERE id = ?"),
                                     {m_current->sessionId});
                !done)
                return done;
        return m_db.run(
            QStringLiteral("INSERT INTO auth_sessions(id, user_id, access_digest, refresh_digest, "
                           "access_expires_at, created_at, delegate_id) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {s.sessionId, user.id, Passwords::tokenDigest(s.session.accessToken), s.refreshDigest,
             s.session.expiresAt, nowIso(), delegateId.isEmpty() ? QVariant() : QVariant(delegateId)});
    });
    if (!st)
        return st;
    adopt(std::move(s));
    Q_EMIT authStateChanged();
    return {};
}

void LocalAuth::adopt(Stored stored)
{
    m_delegateEnded = false;
    m_current = std::move(stored);
    if (auto st = persist(); !st)
        diag::log(QStringLiteral("⚠️ تعذر حفظ جلسة الدخول: ") + st.error().message);
}

void LocalAuth::clearLocal()
{
    // The preferences are forgotten only when they keep this session (or none that can be read):
    // another client sharing them may keep a newer one there.
    const QString stored = storedRefreshToken(m_prefs.text(m_storageKey));
    if (!m_current || stored.isEmpty() || stored == m_current->session.refreshToken)
        (void)m_prefs.remove(m_storageKey);
    m_current.reset();
}

Status LocalAuth::persist() const
{
    if (!m_current)
        return m_prefs.remove(m_storageKey);
    const AuthSession& s = m_current->session;
    QJsonObject user{{QStringLiteral("id"), s.user.id},
                     {QStringLiteral("email"), s.user.email},
                     {QStringLiteral("created_at"), s.user.createdAt}};
    QJsonObject o{{QStringLiteral("access_token"), s.accessToken},
                  {QStringLiteral("token_type"), QStringLiteral("bearer")},
                  {QStringLiteral("expires_in"), AccessLifetimeSeconds},
                  {QStringLiteral("expires_at"), s.expiresAt},
                  {QStringLiteral("refresh_token"), s.refreshToken},
                  {QStringLiteral("user"), user}};
    if (!s.delegateId.isEmpty())
        o.insert(QStringLiteral("delegate_id"), s.delegateId);
    return m_prefs.setText(m_storageKey, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

bool LocalAuth::refresh()
{
    if (!m_current)
        return false;
    if (rotateTokens())
        return true;
    // Another window sharing the preferences may have renewed the session first, taking this
    // refresh token: the tokens it kept there go on here.
    if (!takeUpStored())
        return false;
    return m_current->session.expiresAt > nowSeconds() || rotateTokens();
}

// A new access token and a new refresh token for the current session, if its refresh token is
// still the session's and was used within its lifetime; the old refresh token names nothing after.
bool LocalAuth::rotateTokens()
{
    const QString access = Passwords::randomToken();
    const QString refreshToken = Passwords::randomToken();
    const QString refreshDigest = Passwords::tokenDigest(refreshToken);
    const qint64 expires = nowSeconds() + AccessLifetimeSeconds;
    // Both times are written by nowIso, so they compare as text.
    const QString oldest = m_clock.nowUtc().addSecs(-RefreshLifetimeSeconds).toString(Qt::ISODateWithMs);
    Status st =
        m_db.run(QStringLiteral(
                     "UPDATE auth_sessions SET access_digest = ?, refresh_digest = ?, access_expires_at = ?, "
                     "refreshed_at = ? WHERE id = ? AND refresh_digest = ? "
                     "AND COALESCE(refreshed_at, created_at) > ?"),
                 {Passwords::tokenDigest(access), refreshDigest, expires, nowIso(), m_current->sessionId,
                  m_current->refreshDigest, oldest});
    if (!st || m_db.changes() != 1)
        return false;
    m_current->session.accessToken = access;
    m_current->session.refreshToken = refreshToken;
    m_current->refreshDigest = refreshDigest;
    m_current->session.expiresAt = expires;
    (void)persist();
    return true;
}

bool LocalAuth::takeUpStored()
{
    if (!m_current)
        return false;
    const QJsonObject o = QJsonDocument::fromJson(m_prefs.text(m_storageKey).toUtf8()).object();
    const QString access = o.value(QStringLiteral("access_token")).toString();
    const QString refreshToken = o.value(QStringLiteral("refresh_token")).toString();
    if (access.isEmpty() || refreshToken.isEmpty() || refreshToken == m_current->session.refreshToken)
        return false;
    const QString refreshDigest = Passwords::tokenDigest(refreshToken);
    auto stmt = m_db.prepare(QStringLiteral(
        "SELECT access_digest, access_expires_at FROM auth_sessions WHERE id = ? AND refresh_digest = ?"));
    if (!stmt)
        return false;
    stmt->bind(1, m_current->sessionId);
    stmt->bind(2, refreshDigest);
    if (!stmt->next())
        return false;
    const bool accessKnown =
        Passwords::constantTimeEquals(Passwords::tokenDigest(access).toLatin1(), stmt->text(0).toLatin1());
    m_current->session.accessToken = access;
    m_current->session.refreshToken = refreshToken;
    m_current->refreshDigest = refreshDigest;
    // An access token the store does not know is renewed before its next use.
    m_current->session.expiresAt = accessKnown ? stmt->int64(1) : 0;
    return true;
}

void LocalAuth::restore()
{
    m_current.reset();
    m_delegateEnded = false;
    const QString text = m_prefs.text(m_storageKey);
    if (text.isEmpty())
        return;
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString access = o.value(QStringLiteral("access_token")).toString();
    const QString refreshToken = o.value(QStringLiteral("refresh_token")).toString();
    if (access.isEmpty() || refreshToken.isEmpty()) {
        clearLocal();
        return;
    }
    auto stmt = m_db.prepare(QStringLiteral(
        "SELECT s.id, s.access_digest, s.access_expires_at, u.id, u.email, u.created_at, s.delegate_id "
        "FROM auth_sessions s JOIN auth_users u ON u.id = s.user_id WHERE s.refresh_digest = ?"));
    if (!stmt) {
        m_current.reset();
        return;
    }
    const QString refreshDigest = Passwords::tokenDigest(refreshToken);
    stmt->bind(1, refreshDigest);
    if (!stmt->next()) {
        diag::log(QStringLiteral(
            "⚠️ الجلسة المحفوظة لم تعد صالحة، تم تجاهلها"));
        clearLocal();
        return;
    }
    Stored s;
    s.sessionId = stmt->text(0);
    s.session.refreshToken = refreshToken;
    s.refreshDigest = refreshDigest;
    s.session.accessToken = access;
    s.session.expiresAt = stmt->int64(2);
    s.session.user = AuthUser{stmt->text(3), stmt->text(4), stmt->text(5)};
    s.session.delegateId = stmt->text(6);
    const bool accessValid =
        Passwords::constantTimeEquals(Passwords::tokenDigest(access).toLatin1(), stmt->text(1).toLatin1()) &&
        s.session.expiresAt > nowSeconds();
    stmt = Statement();
    m_current = std::move(s);
    if (!accessValid && !refresh()) {
        clearLocal();
        return;
    }
    (void)persist();
}

Caller LocalAuth::caller()
{
    if (!m_current)
        return m_delegateEnded ? Caller::endedSession() : Caller::anonymous();
    // Another window may have signed the session out, or the account may be gone: every request
    // asks the store (one lookup by key), so a session ends everywhere at once.
    auto known =
        m_db.scalar(QStringLiteral("SELECT 1 FROM auth_sessions WHERE id = ? AND refresh_digest = ?"),
                    {m_current->sessionId, m_current->refreshDigest});
    if (!known)
        return Caller::anonymous(); // unreadable now: refuse this request, keep the session
    // A delegate's session that the store ended (the delegate switched off or removed) refuses
    // the request that finds it so, as the server refuses a token it no longer knows.
    const bool delegate = !m_current->session.delegateId.isEmpty();
    if (!known->isValid() && !takeUpStored()) {
        clearLocal();
        Q_EMIT authStateChanged();
        m_delegateEnded = delegate;
        return delegate ? Caller::endedSession() : Caller::anonymous();
    }
    if (m_current->session.expiresAt <= nowSeconds() && !refresh()) {
        // The store no longer knows the session (signed out or removed elsewhere).
        clearLocal();
        Q_EMIT authStateChanged();
        m_delegateEnded = delegate;
        return delegate ? Caller::endedSession() : Caller::anonymous();
    }
    if (delegate)
        return Caller::delegate(m_current->session.user.id, m_current->session.delegateId);
    return Caller::user(m_current->session.user.id);
}

void LocalAuth::forgetSession()
{
    if (!m_current)
        return;
    clearLocal();
    Q_EMIT authStateChanged();
}

std::optional<AuthUser> LocalAuth::currentUser() const
{
    if (!m_current)
        return std::nullopt;
    return m_current->session.user;
}

std::optional<AuthSession> LocalAuth::currentSession() const
{
    if (!m_current)
        return std::nullopt;
    return m_current->session;
}

// --- operations ---

Result<AuthUser> LocalAuth::signUpNow(const QString& emailIn, const QString& password,
                                      const QString& phoneProof)
{
    if (!m_db.isOpen())
        return storeNotOpen();
    const QString email = normalizedEmail(emailIn);
    if (!plausibleEmail(email))
        return authError(autherr::InvalidEmail,
                         QStringLiteral("Unable to validate email address: invalid format"));
    if (auto st = checkPassword(password); !st)
        return st.error();
    // Every account is a phone's: its e-mail is made from the phone, and the phone must have been
    // proved by the one signing up (a one-time code, claimed below).
    const QVariant phone = loginPhone(email);
    if (!phone.isValid())
        return authError(autherr::InvalidEmail,
                         QStringLiteral("Unable to validate email address: not a phone's login address"));
    // Deriving the secret is slow on purpose; do it before taking the store's write lock.
    const QString secret = Passwords::hash(password);
    AuthUser user{QUuid::createUuid().toString(QUuid::WithoutBraces), email, nowIso()};
    // The account and its first session come into being together.
    Status st = startSession(user, [&]() -> Status {
        auto taken = m_db.scalar(QStringLiteral("SELECT 1 FROM auth_users WHERE email = ?"), {email});
        if (!taken)
            return taken.error();
        if (taken->isValid())
            return authError(autherr::UserAlreadyExists, QStringLiteral("User already registered"));
        // The phone's proof is claimed with the account: a refused sign-up leaves it for the next.
        if (!m_phoneProof)
            return authError(autherr::PhoneNotVerified, QStringLiteral("Phone sign-ups are not available"));
        if (auto proved = m_phoneProof(phone.toString(), phoneProof); !proved)
            return authError(autherr::PhoneNotVerified, proved.error().message);
        // The password gate's digest, which the account's profiles take.
        return m_db.run(
            QStringLiteral("INSERT INTO auth_users(id, email, encrypted_password, created_at, phone, "
                           "password_gate) VALUES (?, ?, ?, ?, ?, ?)"),
            {user.id, email, secret, user.createdAt, phone, Passwords::sha256Hex(password.trimmed())});
    });
    if (!st)
        return st.error();
    diag::log(QStringLiteral("✅ تم إنشاء حساب جديد وتسجيل الدخول"));
    return user;
}

Result<AuthSession> LocalAuth::signInNow(const QString& emailIn, const QString& password)
{
    if (!m_db.isOpen())
        return storeNotOpen();
    const auto account = findAccount("email", normalizedEmail(emailIn));
    if (!account)
        return account.error();
    if (!*account) {
        // Spend the same time as for a known account, so timing does not tell which e-mails exist.
        static const QString dummy = Passwords::hash(QStringLiteral("not-a-password"));
        (void)Passwords::verify(password, dummy);
        return invalidCredentials();
    }
    if (auto st = admitPassword(**account, password); !st)
        return st.error();
    const QString uid = (*account)->user.id;
    if (auto st = startSession((*account)->user, [&]() { return clearFailures(uid); }); !st)
        return st.error();
    return m_current->session;
}

Result<AuthSession> LocalAuth::signInDelegateNow(const QString& username, const QString& password)
{
    if (!m_db.isOpen())
        return storeNotOpen();
    // From the merchant's own session only: it names the merchant whose delegates are looked in.
    const Caller asking = caller();
    if (asking.isAnonymous() || asking.ended || asking.isDelegate() || !m_current)
        return authError(autherr::SessionMissing, QStringLiteral("Auth session missing!"));
    const AuthUser merchant = m_current->session.user;
    auto isMerchant =
        m_db.scalar(QStringLiteral("SELECT 1 FROM users_full_profile WHERE id = ?"), {merchant.id});
    if (!isMerchant)
        return isMerchant.error();
    if (!isMerchant->isValid())
        return authError(autherr::SessionMissing, QStringLiteral("Auth session missing!"));
    // The delegate's password is kept as the SHA-256 digest of the trimmed password.
    auto stmt = m_db.prepare(QStringLiteral(
        "SELECT id FROM delegates WHERE user_id = ? AND username = ? AND password = ? AND isactive = 1"));
    if (!stmt)
        return stmt.error();
    stmt->bindAll({merchant.id, username.trimmed(), Passwords::sha256Hex(password.trimmed())});
    QStringList found;
    while (stmt->next())
        found.append(stmt->text(0));
    if (stmt->error())
        return *stmt->error();
    stmt = Statement();
    if (found.size() != 1)
        return invalidCredentials();
    if (auto st = startSession(merchant, {}, found.first()); !st)
        return st.error();
    return m_current->session;
}

Result<std::optional<LocalAuth::Account>> LocalAuth::findAccount(const char* column, const QString& value)
{
    auto stmt =
        m_db.prepare(QStringLiteral("SELECT id, email, created_at, encrypted_password, sign_in_wait_until "
                                    "FROM auth_users WHERE %1 = ?")
                         .arg(QLatin1String(column)));
    if (!stmt)
        return stmt.error();
    stmt->bind(1, value);
    if (!stmt->next()) {
        if (stmt->error())
            return *stmt->error();
        return std::optional<Account>();
    }
    return std::optional<Account>(
        Account{AuthUser{stmt->text(0), stmt->text(1), stmt->text(2)}, stmt->text(3), stmt->int64(4)});
}

Status LocalAuth::admitPassword(const Account& account, const QString& password)
{
    if (account.waitUntil > nowSeconds())
        return tooManyAttempts();
    if (Passwords::verify(password, account.secret))
        return {};
    // Counted from the count the store holds now, in one statement; the wait of the n-th wrong
    // password in a row (n >= FailuresBeforeWait) is FirstWaitSeconds * 2^(n - FailuresBeforeWait).
    Status counted = m_db.run(
        QStringLiteral(
            "UPDATE auth_users SET failed_sign_ins = failed_sign_ins + 1, sign_in_wait_until = "
            "CASE WHEN failed_sign_ins + 1 >= ?1 THEN ?2 + MIN(?3, ?4 << MIN(failed_sign_ins + 1 - ?1, 10)) "
            "ELSE sign_in_wait_until END WHERE id = ?5"),
        {FailuresBeforeWait, nowSeconds(), LongestWaitSeconds, FirstWaitSeconds, account.user.id});
    if (!counted)
        return counted;
    return invalidCredentials();
}

Status LocalAuth::clearFailures(const QString& userId)
{
    return m_db.run(
        QStringLiteral("UPDATE auth_users SET failed_sign_ins = 0, sign_in_wait_until = NULL "
                       "WHERE id = ? AND (failed_sign_ins <> 0 OR sign_in_wait_until IS NOT NULL)"),
        {userId});
}

Status LocalAuth::signOutNow()
{
    m_delegateEnded = false;
    if (!m_current)
        return {};
    if (!m_db.isOpen()) {
        clearLocal();
        Q_EMIT authStateChanged();
        return storeNotOpen();
    }
    Status st = m_db.run(QStringLiteral("DELETE FROM auth_sessions WHERE id = ?"), {m_current->sessionId});
    // The device forgets the session even when the store could not be reached.
    clearLocal();
    Q_EMIT authStateChanged();
    return st;
}

Result<AuthUser> LocalAuth::updatePasswordNow(const QString& currentPassword, const QString& newPassword)
{
    if (!m_db.isOpen())
        return storeNotOpen();
    // A delegate's session changes no password: it is the merchant's account, not the delegate's.
    const Caller asking = caller();
    if (asking.isAnonymous() || asking.ended || asking.isDelegate() || !m_current)
        return authError(autherr::SessionMissing, QStringLiteral("Auth session missing!"));
    const QString uid = m_current->session.user.id;
    // Only the holder of the current password changes it, at the pace of a sign-in.
    const auto account = findAccount("id", uid);
    if (!account)
        return account.error();
    if (!*account)
        return authError(autherr::SessionMissing, QStringLiteral("Auth session missing!"));
    if (auto st = admitPassword(**account, currentPassword); !st)
        return st.error();
    if (auto st = checkPassword(newPassword); !st)
        return st.error();
    const QString secret = Passwords::hash(newPassword);
    const QString gateDigest = Passwords::sha256Hex(newPassword.trimmed());
    Status st = m_db.transaction([&]() -> Status {
        if (auto s =
                m_db.run(QStringLiteral("UPDATE auth_users SET encrypted_password = ?, password_gate = ?, "
                                        "updated_at = ?, failed_sign_ins = 0, sign_in_wait_until = NULL "
                                        "WHERE id = ?"),
                         {secret, gateDigest, nowIso(), uid});
            !s)
            return s;
        if (m_db.changes() != 1)
            return authError(autherr::SessionMissing, QStringLiteral("Auth session missing!"));
        // The password gate compares with the profile's digest, which the account's own gate
        // digest gives; both change together with the sign-in secret or not at all.
        for (const char* table : ProfileTables) {
            if (!Schema::instance().table(QString::fromLatin1(table)))
                continue;
            if (auto s = m_db.run(QStringLiteral("UPDATE \"%1\" SET password_hash = ? WHERE id = ?")
                                      .arg(QString::fromLatin1(table)),
                                  {gateDigest, uid});
                !s)
                return s;
        }
        // Whoever knew the old password is signed out everywhere else, as at a sign-out there;
        // this session (and the windows that share it) goes on.
        return m_db.run(QStringLiteral("DELETE FROM auth_sessions WHERE user_id = ? AND id <> ?"),
                        {uid, m_current->sessionId});
    });
    if (!st)
        return st.error();
    return m_current->session.user;
}

QCoro::Task<Result<AuthUser>> LocalAuth::signUp(const QString& email, const QString& password,
                                                const QString& phoneProof)
{
    co_return signUpNow(email, password, phoneProof);
}

QCoro::Task<Result<AuthSession>> LocalAuth::signInWithPassword(const QString& email, const QString& password)
{
    co_return signInNow(email, password);
}

QCoro::Task<Result<AuthSession>> LocalAuth::signInDelegate(const QString& username, const QString& password)
{
    co_return signInDelegateNow(username, password);
}

QCoro::Task<Status> LocalAuth::signOut()
{
    co_return signOutNow();
}

QCoro::Task<Result<AuthUser>> LocalAuth::updatePassword(const QString& currentPassword,
                                                        const QString& newPassword)
{
    co_return updatePasswordNow(currentPassword, newPassword);
}

} // namespace velto::local
