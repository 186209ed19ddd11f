#include "settings/export/DataExportState.h"

#include "backend/BackendClient.h"
#include "backend/ErrorCodes.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/Paging.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "platform/Files.h"
#include "platform/ShareSheet.h"
#include "settings/export/ExportFiles.h"

#include <QDir>
#include <QPointer>

#include <cmath>

namespace velto::settings {

namespace {

// A path runs left to right inside the Arabic line: isolated, its slashes stay where they belong.
QString isolatedPath(const QString& path)
{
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

QString exportDirectory(const AppContext& context)
{
    return context.files ? context.files->temporaryDirectory() : QDir::tempPath();
}

} // namespace

Status writeExportTable(ExportTable table, RowList rows, ExportFormat format, const QString& path,
                        qsizetype* cellsCut)
{
    ExportShape shape(table);
    for (RowMap& row : rows)
        row = shape.reshape(row);
    const QStringList columns = orderExportColumns(rows);
    const QStringList titles = exportHeaderTitles(table, columns);
    if (format == ExportFormat::Excel)
        return writeExportXlsx(path, exportTableName(table), rows, columns, titles, cellsCut);
    return writeExportCsv(path, rows, columns, titles);
}

QCoro::Task<Result<SharedFile>> writeExportFile(AppContext& context, QString userId, ExportTable table,
                                                ExportFormat format, QString directory)
{
    const QString name = exportTableName(table);
    QList<Filter> filters;
    filters.append(Filter{QLatin1String("user_id"), FilterOp::Eq, userId});
    Result<RowList> loaded = co_await loadAllPages(context.backend, name, exportSelect(table), filters);
    if (!loaded.ok())
        co_return Error{loaded.error().code, QStringLiteral("تعذر قراءة البيانات"),
                        loaded.error().toString()};
    if (!QDir().mkpath(directory))
        co_return Error::of(errc::Internal, QStringLiteral("تعذر كتابة الملف"), directory);
    const QString path = directory + QLatin1Char('/') + name + QLatin1Char('_') +
                         QString::number(context.clock.nowMs()) +
                         (format == ExportFormat::Excel ? QStringLiteral(".xlsx") : QStringLiteral(".csv"));
    qsizetype cut = 0;
    const Status written = writeExportTable(table, std::move(loaded).value(), format, path, &cut);
    if (cut > 0)
        diag::log(
            QStringLiteral("⚠️ نصوص أطول من خلية Excel في %1: %2").arg(name).arg(cut));
    if (!written)
        co_return written.error();
    SharedFile file;
    file.path = path;
    file.mimeType = mimeTypeOf(format);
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
    return QStringLiteral("جارٍ التجهيز... ") + QString::number(std::lround(m_progress * 100)) +
           QLatin1Char('%');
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
    const QPointer<DataExportState> self(this);
    m_busy = true;
    setProgress(0.01);

    const QString directory = exportDirectory(context);
    QList<SharedFile> files;
    std::optional<Error> failure;
    // The whole files stay in a folder no file manager could show: saved, and the merchant is told where.
    QString leftIn;
    for (ExportTable table : std::as_const(tables)) {
        Result<SharedFile> file = co_await writeExportFile(context, *userId, table, format, directory);
        if (!file.ok()) {
            failure = file.error();
            break;
        }
        files.append(*file);
        if (self)
            self->setProgress(double(files.size()) / double(tables.size()));
    }
    if (!failure) {
        if (!context.share) {
            failure = Error::of(errc::Internal, QStringLiteral("لا توجد خدمة مشاركة على هذا الجهاز"));
        } else {
            const QString text = QStringLiteral("تصدير بياناتي من التطبيق");
            const Status shared = co_await context.share->share(files, text, QString());
            if (!shared && shared.error().code == kSharedFilesLeft)
                leftIn = shared.error().details;
            else if (!shared)
                failure = shared.error();
        }
    }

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
    if (!leftIn.isEmpty())
        Q_EMIT self->notice(
            Notice::warning(QStringLiteral("📁 تم حفظ ملفات التصدير في المجلد: ") + isolatedPath(leftIn)));
    else
        Q_EMIT self->notice(Notice::plain(QStringLiteral("تم إنشاء ملفات التصدير بنجاح")));
    Q_EMIT self->exported();
    co_return true;
}

} // namespace velto::settings
