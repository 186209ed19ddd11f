/*
 * Holds the ordered list that takes a store file to the current schema, pairing each version with
 * the function that makes its change. A file's recorded version tells how far it has come, so a
 * number must stay with its step: a file already past that number would not meet a changed step
 * again.
 */
#include "backend/local/store/Migrations.h"

#include <QList>

namespace velto::local {

const QList<Migration>& migrations()
{
    // Versions rise down the list but leave gaps (7 is followed by 10, 13 by 15), so a step's
    // position says nothing about its version. The list is built on the first call and kept, so
    // the returned reference stays valid.
    static const QList<Migration> list = {
        {1, "public schema", &createPublicSchema},
        {2, "internal schema", &createInternalSchema},
        {3, "rules that keep rows with their owners and phones with one account", &createStoreRules},
        {4, "indexes of rarely set references hold only the rows that set them", &makeReferenceIndexesSparse},
        {5, "archives keyed by their merchant and the archived id", &keyArchivesByOwner},
        {6, "debt books keep their debts: one page number per book, nothing owed is deleted",
         &createDebtBookRules},
        {7, "a delegate's password is kept as its digest only", &createDelegateRules},
        {10, "a sign-up claims a fresh verification of its phone, once", &claimPhoneVerifications},
        {11, "the merchant's payments are found by their day", &indexPaymentsByDay},
        {12, "the merchant's contracts are found by their due day", &indexInstallmentsByDueDate},
        {13, "the merchant's contracts are found by their first day", &indexInstallmentsByStartDay},
        {15, "a sign-up presents its phone's proof; a profile's phone, e-mail and digest are its account's",
         &createPhoneProofRules},
        {16, "an account counts its wrong passwords and waits after repeated ones", &countWrongPasswords},
        {17, "a portal account made later binds its phone's links pending", &bindLaterLinksPending},
        {18, "a delegate signs in as itself; switched off or removed, its sessions end",
         &createDelegateSessions},
        {19,
         "a repeated write is known by its request key; debts take amounts above 0; money compares within "
         "its tolerance",
         &keepRequestKeys},
    };
    return list;
}

} // namespace velto::local
