#pragma once

#include "core/RowMap.h"
#include "receipts/documents/PdfReportFrame.h"
#include "receipts/documents/ReportSelection.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QStringList>
#include <QVariant>

namespace velto {
struct AppContext;
}

namespace velto::home {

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

// The contracts the merchant opened today: loaded once when the list opens, ticked and printed.
class TodaysInvoicesState : public QObject, public receipts::ReportList
{
    Q_OBJECT
public:
    explicit TodaysInvoicesState(AppContext& context, QObject* parent = nullptr);

    AppContext& context() const { return m_context; }
    const RowList& rows() const { return m_rows; }
    bool isLoading() const { return m_loading; }
    // The Arabic text of a failed load, "" otherwise.
    const QString& loadError() const { return m_error; }
    bool isPrintRunning() const { return m_printRunning; }
    // Goes up whenever the rows, the loading or the error change (not the ticks).
    int listRevision() const { return m_revision; }
    const ListSelection& selection() const { return m_selection; }
    QDate today() const;

    // Every contract of the signed-in merchant whose start date is today, page after page.
    // Without a stored merchant nothing happens (the list stays loading).
    QCoro::Task<> loadTodaysInvoices();

    void setSelected(const QString& id, bool selected);
    void toggle(const QString& id);
    void toggleAll();

    // The report's side of the list.
    RowList listedRows() const override { return m_rows; }
    QStringList selectedIds() const override { return m_selection.ids(); }
    void setPrintRunning(bool running) override;

signals:
    void changed();

private:
    AppContext& m_context;
    RowList m_rows;
    ListSelection m_selection;
    bool m_loading = true;
    bool m_printRunning = false;
    QString m_error;
    int m_revision = 0;
};

// The A4 report of the ticked contracts: start date, remaining, item, customer (right).
receipts::ReportDocument todaysInvoicesReport(const RowList& rows);

// The item as a report cell prints it: the first 40 characters and "..." when longer.
QString reportItemText(const QString& item);

} // namespace velto::home
