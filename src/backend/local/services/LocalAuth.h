#pragma once

#include "backend/AuthClient.h"
#include "backend/local/query/Caller.h"

#include <functional>

namespace velto {
class Clock;
class PreferenceStore;
} // namespace velto

namespace velto::local {

class Database;

// Error codes of the authentication service; every auth error carries "auth" in `details`,
// so a caller can tell the service's own refusals from other failures.
namespace autherr {
inline constexpr auto InvalidCredentials = "invalid_credentials";
inline constexpr auto UserAlreadyExists = "user_already_exists";
inline constexpr auto WeakPassword = "weak_password";
inline constexpr auto InvalidEmail = "email_address_invalid";
inline constexpr auto SessionMissing = "session_not_found";
inline constexpr auto PhoneNotVerified = "phone_not_verified";
inline constexpr auto TooManyAttempts = "too_many_attempts";
} // namespace autherr

// E-mail + password accounts of the embedded store. Secrets are PBKDF2 digests; sessions are
// opaque random tokens of which the store keeps digests only. The signed-in session is kept in
// the preference store under "sb-<label>-auth-token" and restored, if the store still knows it,
// by restore(). Each renewal of the access token replaces the refresh token too (the old one
// names nothing after it), and a refresh token unused for RefreshLifetimeSeconds ends its
// session. After FailuresBeforeWait wrong passwords in a row an account refuses every password
// for a wait (too_many_attempts) of FirstWaitSeconds, doubling with each further wrong one up to
// LongestWaitSeconds; a right password clears the count.
class LocalAuth : public AuthClient
{
    Q_OBJECT
public:
    static constexpr qint64 AccessLifetimeSeconds = 3600;
    static constexpr qint64 RefreshLifetimeSeconds = 30 * 86400;
    static constexpr int FailuresBeforeWait = 5;
    static constexpr qint64 FirstWaitSeconds = 30;
    static constexpr qint64 LongestWaitSeconds = 15 * 60;

    LocalAuth(Database& db, PreferenceStore& prefs, const Clock& clock, QString storageKey,
              QObject* parent = nullptr);

    // Takes up the stored session; an unknown or revoked one is dropped from the preferences.
    void restore();

    // Accounts are made for phones only, and only for a phone proved with a one-time code a
    // moment before: `proof` claims the proof the sign-up presents inside the sign-up's
    // transaction, or refuses.
    using PhoneProof = std::function<Status(const QString& phone, const QString& proof)>;
    void setPhoneProof(PhoneProof proof) { m_phoneProof = std::move(proof); }

    QCoro::Task<Result<AuthUser>> signUp(const QString& email, const QString& password,
                                         const QString& phoneProof) override;
    QCoro::Task<Result<AuthSession>> signInWithPassword(const QString& email,
                                                        const QString& password) override;
    QCoro::Task<Result<AuthSession>> signInDelegate(const QString& username,
                                                    const QString& password) override;
    QCoro::Task<Status> signOut() override;
    QCoro::Task<Result<AuthUser>> updatePassword(const QString& currentPassword,
                                                 const QString& newPassword) override;
    std::optional<AuthUser> currentUser() const override;
    std::optional<AuthSession> currentSession() const override;

    // Who is asking, for queries and procedures: the signed-in user (its access token renewed
    // through the refresh token when it has run out), or nobody.
    Caller caller();
    // Forgets the session on this device after the account itself was removed.
    void forgetSession();

    const QString& storageKey() const { return m_storageKey; }

    // The synchronous forms the coroutines wrap.
    Result<AuthUser> signUpNow(const QString& email, const QString& password, const QString& phoneProof);
    Result<AuthSession> signInNow(const QString& email, const QString& password);
    Result<AuthSession> signInDelegateNow(const QString& username, const QString& password);
    Status signOutNow();
    Result<AuthUser> updatePasswordNow(const QString& currentPassword, const QString& newPassword);

private:
    struct Stored
    {
        QString sessionId;
        AuthSession session;
        // The digest the store keeps of the refresh token: every request looks the session up
        // by it, so a session whose refresh token was taken (renewed elsewhere) is noticed.
        QString refreshDigest;
    };

    // An account as a password is checked against it.
    struct Account
    {
        AuthUser user;
        QString secret;
        qint64 waitUntil = 0; // seconds since the Unix epoch; 0 when the account does not wait
    };
    // The account whose `column` ("email" or "id") is `value`, or none.
    Result<std::optional<Account>> findAccount(const char* column, const QString& value);
    // Whether `password` opens `account`, at the account's pace: the wait refuses it unseen, a
    // wrong one is counted (and from the FailuresBeforeWait-th on sets the next wait). A right
    // one leaves the count for the caller to clear with clearFailures, in its own transaction.
    Status admitPassword(const Account& account, const QString& password);
    Status clearFailures(const QString& userId);

    // `delegateId`: a delegate's session, for that delegate of `user`.
    Status startSession(const AuthUser& user, const std::function<Status()>& first,
                        const QString& delegateId = QString());
    // New tokens for the current session through its refresh token, or the ones a client sharing
    // the preferences renewed it to; false when the session has ended.
    bool refresh();
    bool rotateTokens();
    // Takes up the tokens kept in the preferences when they are the current session's, renewed
    // by a client sharing them; false when they are not.
    bool takeUpStored();
    void adopt(Stored stored);
    void clearLocal();
    Status persist() const;
    QString nowIso() const;
    qint64 nowSeconds() const;

    Database& m_db;
    PreferenceStore& m_prefs;
    const Clock& m_clock;
    QString m_storageKey;
    std::optional<Stored> m_current;
    // This device's delegate session was ended by the store: its requests are refused as
    // unauthorized until the next sign-in or sign-out here.
    bool m_delegateEnded = false;
    PhoneProof m_phoneProof;
};

} // namespace velto::local
