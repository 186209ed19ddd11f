#pragma once

#include "core/Result.h"

namespace velto::local {

class Database;

// The steps that bring a store file to the current schema, applied in order inside one
// transaction each; PRAGMA user_version records how far a file has come.
struct Migration
{
    int version;
    const char* name;
    Status (*apply)(Database& db);
};

const QList<Migration>& migrations();

// SQL functions the schema's triggers and the query compiler use; registered on every
// connection before the migrations run.
Status registerSqlFunctions(Database& db);

// The tables, keys and triggers of the data backend's public schema.
Status createPublicSchema(Database& db);
// The store's own tables: accounts and sessions, the change log, codes, notices, config.
Status createInternalSchema(Database& db);
// A verified phone is taken by one sign-up: the codes remember when a sign-up claimed them.
Status claimPhoneVerifications(Database& db);
// An account counts its wrong passwords in a row and, after repeated ones, when it takes the
// next try again.
Status countWrongPasswords(Database& db);
// The rules every write meets, whoever makes it: references within one merchant, one account
// per phone, a portal profile's phone from its account.
Status createStoreRules(Database& db);
// The debt books keep their debts: one page number per book, and no book or page deleted while
// it still owes.
Status createDebtBookRules(Database& db);
// A delegate's password is kept as its digest only.
Status createDelegateRules(Database& db);
// A sign-up claims its phone's proof by the proof itself; a merchant profile's phone and e-mail
// are its account's, and a profile's password digest the one its account's sign-up recorded.
Status createPhoneProofRules(Database& db);
// A customer who signs up to the portal after a merchant linked its phone is bound to each such
// link as a pending one, which the customer approves.
Status bindLaterLinksPending(Database& db);
// A session may be a delegate's (auth_sessions.delegate_id); a delegate switched off or removed
// ends its sessions at once.
Status createDelegateSessions(Database& db);
// A write that adds money is named by its request key (unique per merchant, written once, its
// procedures' replies kept); a debt's item or payment of 0 or less is refused; the debt books'
// deletion checks compare with the money tolerance.
Status keepRequestKeys(Database& db);
// Rebuilds the indexes of references most rows leave empty so they hold only the rows that set them.
Status makeReferenceIndexesSparse(Database& db);
// Keys the archives by their merchant and the archived row's id, so one account's ids never block
// another's archive.
Status keyArchivesByOwner(Database& db);

// An index of the merchant's payments by their day, for the reads of one day's payments.
Status indexPaymentsByDay(Database& db);
// An index of the merchant's contracts by their due day, for the late and the due-today lists.
Status indexInstallmentsByDueDate(Database& db);
// An index of the merchant's contracts by their first day, for today's contracts.
Status indexInstallmentsByStartDay(Database& db);

} // namespace velto::local
