#pragma once

#include "core/Result.h"
#include "core/RowMap.h"
#include "receipts/documents/ReportSelection.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace velto {
struct AppContext;
}

namespace velto::receipts {

// The pill of a daily list's card: how many days a row's date lies before today ("متأخر 3 يوم",
// shown in the error colour) or `onTime` for today and later. A date that does not parse counts as
// today.
struct DayBadge
{
    QString text;
    bool late = false;
};
DayBadge dayBadge(const QVariant& date, const QDate& today, const QString& onTime);

// The ticks of a daily list: ids in the order they were ticked.
class ListSelection
{
public:
    const QStringList& ids() const { return m_ids; }
    bool contains(const QString& id) const { return m_ids.contains(id); }
    // Adds or removes `id`.
    void set(const QString& id, bool selected);
    void toggle(const QString& id) { set(id, !contains(id)); }
    // With as many ticks as listed rows: none; otherwise every listed row, in list order.
    void toggleAll(const RowList& rows);
    // Every listed row's id is ticked and there is at least one row.
    bool coversAll(const RowList& rows) const;

private:
    QStringList m_ids;
};

// A stored decimal as a number; missing, null or unreadable is 0.
double listDecimal(const QVariant& value);

// The name of a row's customer (its embedded `customers`), "غير معروف" without one.
QString listCustomerName(const RowMap& row);

// The item as a report cell prints it: the first 40 characters and "..." when longer.
QString reportItemText(const QString& item);

// What the daily lists have in common: the rows of the last load, whether a load is running, the
// Arabic text of a failed one, the ticks, and the report's side of the list. A derived list runs
// its own request between beginLoad() and finishLoad().
class DailyListState : public QObject, public ReportList
{
    Q_OBJECT
public:
    AppContext& context() const { return m_context; }
    const RowList& rows() const { return m_rows; }
    bool isLoading() const { return m_loading; }
    // The Arabic text of a failed load, "" otherwise.
    const QString& loadError() const { return m_error; }
    bool isPrintRunning() const { return m_printRunning; }
    // Goes up whenever the rows, the loading or the error change (not the ticks).
    int listRevision() const { return m_revision; }
    const ListSelection& selection() const { return m_selection; }
    // Today on the context's clock.
    QDate today() const;

    void setSelected(const QString& id, bool selected);
    void toggle(const QString& id);
    void toggleAll();

    // The report's side of the list.
    RowList listedRows() const override { return m_rows; }
    QStringList selectedIds() const override { return m_selection.ids(); }
    void setPrintRunning(bool running) override;

signals:
    void changed();

protected:
    explicit DailyListState(AppContext& context, QObject* parent = nullptr);

    // A load starts: after a failed one its text goes and the list is loading again.
    void beginLoad();
    // The list loads anew (another day): loading, no error text; the rows stay until the answer.
    void showLoading();
    // No row ticked (a list whose every load starts afresh).
    void clearSelection() { m_selection = {}; }
    // A load's answer: no longer loading; a failure is logged after `failureLog` with the store's
    // own message, shown as `failureText` and lists nothing; otherwise the answer's rows are listed.
    void finishLoad(Result<RowList> rows, const QString& failureLog, const QString& failureText);
    // A failed load of a list that goes on showing what it had: no longer loading, no error text,
    // the rows of the last load stay; the failure is logged after `failureLog`.
    void keepRowsAfterFailure(const Error& error, const QString& failureLog);
    // The rows of a successful load have just been listed; changed() follows.
    virtual void rowsLoaded() {}

private:
    AppContext& m_context;
    RowList m_rows;
    ListSelection m_selection;
    bool m_loading = true;
    bool m_printRunning = false;
    QString m_error;
    int m_revision = 0;
};

} // namespace velto::receipts
