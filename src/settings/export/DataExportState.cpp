/*
 * Turns the ticked tables into files and passes them together to the share sheet. exportData takes
 * the tables one by one and awaits writeExportFile for each; that reads the rows in pages and
 * queues each page as a job on an ExportThread, where an ExportFileWriter appends it. The jobs
 * share that writer, so their running one at a time is what keeps its state consistent. A table
 * that cannot be written ends the run before anything is shared. While m_busy is set the choices
 * cannot change and a second export is refused.
 */
#include "settings/export/DataExportState.h"

#include "backend/BackendClient.h"
#include "backend/ErrorCodes.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/Paging.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/Money.h"
#include "core/ResumeGuard.h"
#include "platform/Files.h"
#include "platform/ShareSheet.h"
#include "settings/export/ExportFiles.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

#include <cmath>

namespace velto::settings {

namespace {

// A path runs left to right inside the Arabic line: isolated, its slashes stay where they belong.
QString isolatedPath(const QString& path)
{
    // U+2066 opens a left-to-right isolate and U+2069 closes it; without the closing mark the
    // Arabic text joined on after the path would be laid out inside the isolate.
    return QChar(0x2066) + path + QChar(0x2069);
}

const QString failurePrefix = QStringLiteral("فشل التصدير: ");

QString mimeTypeOf(ExportFormat format)
{
    return format == ExportFormat::Excel
               ? QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")
               : QStringLiteral("text/csv");
}

const QList<ExportTable>& allTables()
{
    static const QList<ExportTable> tables{ExportTable::Customers, ExportTable::Installments,
                                           ExportTable::Payments};
    return tables;
}

// A table as the sheet's choices name it.
QString exportTableTitle(ExportTable table)
{
    switch (table) {
    case ExportTable::Customers:
        return QStringLiteral("بيانات العملاء والموردين");
    case ExportTable::Installments:
        return QStringLiteral("الأقساط والمبالغ المتبقية");
    case ExportTable::Payments:
        break;
    }
    return QStringLiteral("المبالغ المسددة");
}

QString picturesLeftOutText()
{
    return QStringLiteral("بعض الصور أطول مما تحمله خلية Excel فلم تُحفظ في ملف Excel، صدّر بصيغة CSV "
                          "للاحتفاظ بها كاملة.");
}

QString exportDirectory(const AppContext& context)
{
    return context.files ? context.files->temporaryDirectory() : QDir::tempPath();
}

// The thread a file is written on: its jobs run one after another, in the order given, and each
// completes its future with what it returned.
class ExportThread
{
public:
    using Job = std::function<Status()>;

    ExportThread()
    {
        // A single thread is what guarantees that no two jobs overlap and that they start in the
        // order given; ExportFileWriter has no lock of its own.
        m_pool.setMaxThreadCount(1);
        // A negative timeout keeps the thread alive while it waits for the next page.
        m_pool.setExpiryTimeout(-1);
    }

    QFuture<Status> run(Job job)
    {
        auto promise = std::make_shared<QPromise<Status>>();
        QFuture<Status> future = promise->future();
        promise->start();
        m_pool.start([promise, job = std::move(job)]() mutable {
            promise->addResult(job());
            // The job's rows go here, on this thread, before the interface thread hears of it.
            job = {};
            promise->finish();
        });
        return future;
    }

private:
    // QThreadPool's destructor waits for its jobs, so destroying an ExportThread blocks until the
    // running one has ended.
    QThreadPool m_pool;
};

} // namespace

// The whole table goes in as one page, on the calling thread. When append fails it has already
// dropped the partial file, so finish is skipped.
Status writeExportTable(ExportTable table, RowList rows, ExportFormat format, const QString& path,
                        qsizetype* cellsCut)
{
    ExportFileWriter writer(table, format, path);
    Status written = writer.append(std::move(rows));
    if (written)
        written = writer.finish();
    if (cellsCut)
        *cellsCut = writer.cellsCut();
    return written;
}

QCoro::Task<Result<ExportedFile>> writeExportFile(AppContext& context, QString userId, ExportTable table,
                                                  ExportFormat format, QString directory,
                                                  ExportRowsWritten rowsWritten)
{
    const QString name = exportTableName(table);
    if (!QDir().mkpath(directory))
        co_return Error::of(errc::Internal, QStringLiteral("تعذر كتابة الملف"), directory);
    const QString path = directory + QLatin1Char('/') + name + QLatin1Char('_') +
                         QString::number(context.clock.nowMs()) +
                         (format == ExportFormat::Excel ? QStringLiteral(".xlsx") : QStringLiteral(".csv"));
    // Held by the thread's jobs as well: whichever lets go last removes a file left unfinished.
    const auto writer = std::make_shared<ExportFileWriter>(table, format, path);
    ExportThread thread;
    std::optional<Error> writeFailure;
    // A coroutine lambda reads its captures from the closure, not from a frame of its own, so
    // writePage has to live as long as the calls made through it. As a local of the coroutine that
    // awaits streamPages, it does.
    const PageTask writePage = [&thread, &writeFailure, &rowsWritten,
                                writer](qint64, RowList rows) -> QCoro::Task<bool> {
        ExportThread::Job job = [writer, page = std::move(rows)]() mutable {
            return writer->append(std::move(page));
        };
        QFuture<Status> running = thread.run(std::move(job));
        const Status written = co_await running;
        if (!written) {
            // The bool given back has no room for the reason, so the error travels out in
            // writeFailure.
            writeFailure = written.error();
            co_return false;
        }
        if (rowsWritten)
            rowsWritten(writer->rowsWritten());
        co_return true;
    };
    QList<Filter> filters;
    filters.append(Filter{QLatin1String("user_id"), FilterOp::Eq, userId});
    const Status loaded = co_await streamPages(context.backend, name, exportSelect(table), filters,
                                               QStringLiteral("created_at"), SortOrder::Desc, writePage);
    // The backend's code is kept, the merchant gets a readable message, and the original text goes
    // to the details, which exportData logs.
    if (!loaded.ok())
        co_return Error{loaded.error().code, QStringLiteral("تعذر قراءة البيانات"),
                        loaded.error().toString()};
    if (writeFailure)
        co_return *writeFailure;
    // Finishing is queued like a page, so it comes after the last append and its disk writes stay
    // off the interface thread.
    ExportThread::Job closing = [writer] { return writer->finish(); };
    QFuture<Status> finishing = thread.run(std::move(closing));
    const Status finished = co_await finishing;
    if (!finished)
        co_return finished.error();
    if (writer->cellsCut() > 0)
        diag::log(QStringLiteral("⚠️ نصوص أطول من خلية Excel في %1: %2")
                      .arg(name)
                      .arg(writer->cellsCut()));
    ExportedFile file;
    file.file.path = path;
    file.file.mimeType = mimeTypeOf(format);
    file.rows = writer->rowsWritten();
    file.cellsCut = writer->cellsCut();
    co_return file;
}

DataExportState::DataExportState(AppContext& context, QObject* parent) : QObject(parent), m_context(context)
{}

void DataExportState::setFormat(ExportFormat format)
{
    if (m_busy || format == m_format)
        return;
    m_format = format;
    Q_EMIT changed();
}

void DataExportState::setChosen(ExportTable table, bool chosen)
{
    // The current choice is compared first, so a table is in the list at most once and `changed`
    // is not emitted for a choice that already stands.
    if (m_busy || chosen == isChosen(table))
        return;
    if (chosen)
        m_chosen.append(table);
    else
        m_chosen.removeAll(table);
    Q_EMIT changed();
}

QString DataExportState::progressText() const
{
    // With one of three tables done m_progress is 0.333 and the text says 33%; with two done it
    // says 67%.
    return QStringLiteral("جارٍ التجهيز... ") + QString::number(std::lround(m_progress * 100)) +
           QLatin1Char('%');
}

void DataExportState::setDetail(ExportTable table, qsizetype rows)
{
    m_detail = QStringLiteral("جارٍ كتابة %1: %2 صف")
                   .arg(exportTableTitle(table), formatWholeNumber(rows, QStringLiteral("#,##0")));
    Q_EMIT changed();
}

void DataExportState::setProgress(double progress)
{
    m_progress = progress;
    Q_EMIT changed();
}

QCoro::Task<bool> DataExportState::exportData()
{
    if (m_busy)
        co_return false;
    // Always in the same order, whatever order they were ticked in.
    QList<ExportTable> tables;
    for (ExportTable table : allTables())
        if (isChosen(table))
            tables.append(table);
    if (tables.isEmpty()) {
        Q_EMIT notice(Notice::plain(QStringLiteral("اختر جدولًا واحدًا على الأقل")));
        co_return false;
    }
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId) {
        Q_EMIT notice(Notice::plain(QStringLiteral("لم يتم العثور على المستخدم الحالي")));
        co_return false;
    }

    // The export runs to its end even when the sheet closes; what it needs is copied here.
    AppContext& context = m_context;
    const ExportFormat format = m_format;
    // From the first co_await on, this object may be gone, so its members are reached through
    // `self`, which turns null when it is destroyed; `this` must not be used below.
    const QPointer<DataExportState> self(this);
    // Set before the first co_await, so a second press finds it; setProgress then emits `changed`,
    // which announces both values.
    m_busy = true;
    setProgress(0.01);

    const QString directory = exportDirectory(context);
    QList<SharedFile> files;
    std::optional<Error> failure;
    // The whole files stay in a folder no file manager could show: saved, and the merchant is told where.
    QString leftIn;
    qsizetype cellsCut = 0;
    for (ExportTable table : std::as_const(tables)) {
        if (self)
            self->setDetail(table, 0);
        const ExportRowsWritten rowsWritten = [self, table](qsizetype rows) {
            if (self)
                self->setDetail(table, rows);
        };
        Result<ExportedFile> file =
            co_await writeExportFile(context, *userId, table, format, directory, rowsWritten);
        if (!file.ok()) {
            // A set `failure` also skips the sharing below: the merchant gets all the chosen
            // tables or none.
            failure = file.error();
            break;
        }
        files.append(file->file);
        cellsCut += file->cellsCut;
        // Progress counts whole files: with two tables it goes from 1% to 50% and then to 100%,
        // moving only as a file is completed.
        if (self)
            self->setProgress(double(files.size()) / double(tables.size()));
    }
    if (!failure) {
        if (!context.share) {
            failure = Error::of(errc::Internal, QStringLiteral("لا توجد خدمة مشاركة على هذا الجهاز"));
        } else {
            const QString text = QStringLiteral("تصدير بياناتي من التطبيق");
            const Status shared = co_await context.share->share(files, text, QString());
            // share reports files saved in a folder as an error with this code and the folder in
            // its details; here that counts as success.
            if (!shared && shared.error().code == kSharedFilesLeft)
                leftIn = shared.error().details;
            else if (!shared)
                failure = shared.error();
        }
    }

    // Needs no signal of its own: both branches below emit `changed` once m_busy is down.
    if (self)
        self->m_detail.clear();
    if (failure) {
        diag::log(failurePrefix + failure->toString() +
                  (failure->details.isEmpty() ? QString()
                                              : QStringLiteral(" (") + failure->details + QLatin1Char(')')));
        if (!self)
            co_return false;
        self->m_busy = false;
        self->setProgress(0);
        Q_EMIT self->notice(Notice::failure(failurePrefix + failure->message));
        co_return false;
    }
    if (!self)
        co_return true;
    self->m_busy = false;
    Q_EMIT self->changed();
    // Pictures a workbook's cells could not hold are only in a CSV copy: the merchant is told so.
    const QString picturesLeftOut = cellsCut > 0 ? QStringLiteral("\n") + picturesLeftOutText() : QString();
    // The folder notice comes first and can carry the line on pictures too; cut cells alone turn
    // the plain notice into a warning.
    if (!leftIn.isEmpty())
        Q_EMIT self->notice(Notice::warning(QStringLiteral("📁 تم حفظ ملفات التصدير في المجلد: ") +
                                            isolatedPath(leftIn) + picturesLeftOut));
    else if (cellsCut > 0)
        Q_EMIT self->notice(
            Notice::warning(QStringLiteral("تم إنشاء ملفات التصدير بنجاح") + picturesLeftOut));
    else
        Q_EMIT self->notice(Notice::plain(QStringLiteral("تم إنشاء ملفات التصدير بنجاح")));
    // Comes last because the sheet closes on it: the notice has to go out while the sheet is still
    // there.
    Q_EMIT self->exported();
    co_return true;
}

} // namespace velto::settings
