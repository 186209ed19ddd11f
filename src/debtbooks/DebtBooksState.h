#pragma once

#include "common/Notice.h"
#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::debtbooks {

// The merchant's debt books with their totals, searched by name and note and filtered by colour;
// adding a book and the guarded deletion of one.
class DebtBooksState : public QObject
{
    Q_OBJECT
public:
    explicit DebtBooksState(AppContext& context, QObject* parent = nullptr);

    bool isLoading() const { return m_loading; }
    const RowList& allBooks() const { return m_all; }
    const RowList& shownBooks() const { return m_shown; }
    const QString& searchText() const { return m_search; }
    const std::optional<QString>& colourFilter() const { return m_colourFilter; }
    const std::optional<QString>& userId() const { return m_userId; }
    // A search text or a colour filter narrows the list.
    bool isNarrowed() const { return !m_search.isEmpty() || m_colourFilter.has_value(); }

    // The books, their pages and the pages' items and payments (each read in full, page by page),
    // added up per book. Without a signed-in merchant, or on a failure, the lists stay as they
    // were; loading ends in every case. The current search and colour filter apply to the result.
    QCoro::Task<void> loadDebtBooks();
    // Coming back from a book shows the loading view until the reload ends.
    QCoro::Task<void> reloadAfterBook();

    void setSearchText(const QString& text);
    void setColourFilter(const std::optional<QString>& colour);
    void clearNarrowing();

    enum class AddOutcome
    {
        Saved,
        Refused, // nothing written (an empty name)
        Failed,
    };
    // Saves a book of the signed-in merchant and reloads. The notice to show comes with `notice`.
    QCoro::Task<AddOutcome> addDebtBook(QString name, QString note, QString colour);

    // Why a book may not be deleted (a page of it still owes money), or nothing when it may.
    std::optional<Notice> requestDebtBookDeletion(const RowMap& book) const;
    // Deletes the book (its pages, their items and payments go with it in the store) and reloads.
    QCoro::Task<bool> deleteDebtBook(RowMap book);

Q_SIGNALS:
    void changed();
    void notice(const velto::Notice& notice);

private:
    void applyNarrowing();

    AppContext& m_context;
    RowList m_all;
    RowList m_shown;
    bool m_loading = true;
    QString m_search;
    std::optional<QString> m_colourFilter;
    std::optional<QString> m_userId;
};

// The refusal of a book that still holds debt, with the amount it owes.
QString bookStillOwesText(double owed);

} // namespace velto::debtbooks
