/*
 * Translates print settings between enums, paper labels and stored texts, and saves them to
 * user_print_prefs. Both saves take the same path: they require a signed-in user, build a row,
 * upsert it, and turn a failure into an error with an Arabic message and the store's own message
 * in its details. They differ in reach, as one writes the whole set of settings, nulls included,
 * and the other just the columns of a network printer. Reading is lenient: a text that is not
 * recognised gives a default instead of an error.
 */
#include "receipts/PrintPrefs.h"

#include "backend/BackendClient.h"
#include "backend/ErrorCodes.h"
#include "common/AppContext.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/RowMap.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velto::receipts {

namespace {

const QString notSignedIn = QStringLiteral("⚠️ لا يوجد مستخدم مسجل دخول.");

// One value of a row as the diagnostics show it: texts as they are, null for nothing, maps and
// lists as compact JSON.
QString valueText(const QVariant& value)
{
    // An absent value would otherwise convert to an empty text and look in the log like a setting
    // that was saved blank.
    if (value.isNull() || !value.isValid())
        return QStringLiteral("null");
    const QJsonValue json = variantToJson(value);
    if (json.isObject())
        return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    if (json.isArray())
        return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    return value.toString();
}

// The row in its own key order ("{user_id: …, platform: …}"); JSON would sort the keys.
QString rowText(const RowMap& row)
{
    QStringList parts;
    for (int i = 0; i < row.size(); ++i)
        parts.append(row.keyAt(i) + QStringLiteral(": ") + valueText(row.valueAt(i)));
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString rowsText(const RowList& rows)
{
    QStringList parts;
    for (const RowMap& row : rows)
        parts.append(rowText(row));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Keeps a setting that was not given apart from one that is an empty text: the first becomes a
// null value in the row, the second stays a text.
QVariant orNull(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}

// The store's own words stay in the log; the merchant reads what went wrong in Arabic.
QString reasonOf(const Error& error)
{
    // Connection and permission errors get a sentence the merchant can act on; every other code
    // shares the general one.
    if (error.code == errc::Network)
        return QStringLiteral("لا يوجد اتصال بالإنترنت");
    if (error.code == errc::Unauthorized || error.code == errc::PermissionDenied)
        return QStringLiteral("لا تملك صلاحية حفظ هذه الإعدادات");
    return QStringLiteral("تعذر حفظ البيانات، حاول مرة أخرى");
}

} // namespace

QString platformText(DevicePlatform platform)
{
    // There is no default case, so a compiler that checks switches over enums can point out a
    // platform added later. The last platform leaves the switch and gets its text below it, which
    // gives every path a return value. The two functions that follow are built the same way.
    switch (platform) {
    case DevicePlatform::Android:
        return QStringLiteral("android");
    case DevicePlatform::Ios:
        return QStringLiteral("ios");
    case DevicePlatform::Windows:
        break;
    }
    return QStringLiteral("windows");
}

QString printerTypeName(PrinterType type)
{
    // These names are not the stored method texts: printerTypeFromMethod would not recognise
    // "PrinterType.usb" and would answer Bluetooth.
    switch (type) {
    case PrinterType::Bluetooth:
        return QStringLiteral("PrinterType.bluetooth");
    case PrinterType::Usb:
        return QStringLiteral("PrinterType.usb");
    case PrinterType::Network:
        break;
    }
    return QStringLiteral("PrinterType.network");
}

QString paperSizeName(PaperSize paper)
{
    // These differ from the stored paper texts too; paperSizeFromText would read "PaperSize.mm58"
    // as 80 mm.
    switch (paper) {
    case PaperSize::Mm58:
        return QStringLiteral("PaperSize.mm58");
    case PaperSize::A5:
        return QStringLiteral("PaperSize.a5");
    case PaperSize::Mm80:
        break;
    }
    return QStringLiteral("PaperSize.mm80");
}

QString storedPaper(const std::optional<QString>& paperLabel)
{
    // A missing label and an unrecognised one are both stored as "unknown", which the two readers
    // below turn into 80 mm. The match is exact, so "A5" in capitals is also unknown.
    if (!paperLabel)
        return QStringLiteral("unknown");
    if (*paperLabel == QLatin1String("80mm"))
        return QStringLiteral("roll_80");
    if (*paperLabel == QLatin1String("58mm"))
        return QStringLiteral("roll_58");
    if (*paperLabel == QLatin1String("a5"))
        return QStringLiteral("a5");
    return QStringLiteral("unknown");
}

PrinterType printerTypeFromMethod(const QVariant& method)
{
    if (method.isNull())
        return PrinterType::Bluetooth;
    const QString text = method.toString();
    if (text == QLatin1String("usb"))
        return PrinterType::Usb;
    // saveNetworkPrinterRow stores "wifi"; "network" is accepted as the same type.
    if (text == QLatin1String("wifi") || text == QLatin1String("network"))
        return PrinterType::Network;
    return PrinterType::Bluetooth;
}

PaperSize paperSizeFromText(const QVariant& paper)
{
    // "roll_80" has no branch of its own: it reaches the last return together with null, "unknown"
    // and any other text. A new stored paper needs a branch here, in paperLabelFromText and in
    // storedPaper, or it reads back as 80 mm.
    if (paper.isNull())
        return PaperSize::Mm80;
    const QString text = paper.toString();
    if (text == QLatin1String("roll_58"))
        return PaperSize::Mm58;
    if (text == QLatin1String("a5"))
        return PaperSize::A5;
    return PaperSize::Mm80;
}

QString paperLabelFromText(const QVariant& paper)
{
    // Undoes storedPaper for its three known labels: "58mm" is stored as "roll_58" and comes back
    // as "58mm". A null becomes an empty text here and so ends at the default.
    const QString text = paper.isNull() ? QString() : paper.toString();
    if (text == QLatin1String("roll_58"))
        return QStringLiteral("58mm");
    if (text == QLatin1String("a5"))
        return QStringLiteral("a5");
    return QStringLiteral("80mm");
}

QCoro::Task<Status> savePrintPrefs(AppContext& context, PrintPrefs prefs)
{
    // Checked before the row is built, because the user's id is half of the key the row is stored
    // under.
    const std::optional<AuthUser> user = context.backend.auth().currentUser();
    if (!user)
        co_return Error::of(errc::Unauthorized, notSignedIn);
    RowMap row;
    row.insert(QStringLiteral("user_id"), user->id);
    row.insert(QStringLiteral("platform"), platformText(prefs.platform));
    row.insert(QStringLiteral("method"), prefs.method);
    row.insert(QStringLiteral("paper"), storedPaper(prefs.paperLabel));
    row.insert(QStringLiteral("device_name"), orNull(prefs.deviceName));
    row.insert(QStringLiteral("device_addr"), orNull(prefs.deviceAddress));
    row.insert(QStringLiteral("ip"), orNull(prefs.ip));
    row.insert(QStringLiteral("port"), prefs.port ? QVariant(*prefs.port) : QVariant());
    row.insert(QStringLiteral("extra"), prefs.extra ? QVariant(*prefs.extra) : QVariant());
    row.insert(QStringLiteral("updated_at"), context.clock.now().toString(Qt::ISODateWithMs));
    // Logged before the request goes out, so the log shows what was to be saved even when the
    // write fails.
    diag::log(QStringLiteral("📦 البيانات اللي راح تنخزن: ") + rowText(row));

    QueryBuilder request = context.backend.from(QStringLiteral("user_print_prefs"));
    // The conflict key is the pair of user and platform: saving again on Android updates the
    // Android row and leaves the same user's Windows row alone.
    request.upsert(row, QStringLiteral("user_id,platform"));
    const Result<RowList> written = co_await request.execute();
    if (!written) {
        const Error& error = written.error();
        diag::log(QStringLiteral("❌ خطأ أثناء الحفظ: ") + error.toString());
        diag::log(QStringLiteral("📄 Stack trace:\n") + error.details);
        // The copy keeps the error's code, but its message and details are replaced, so the
        // original details are written to the log above.
        Error failed = error;
        failed.message = QStringLiteral("فشل حفظ الإعدادات: ") + reasonOf(error);
        failed.details = error.message;
        co_return failed;
    }
    diag::log(QStringLiteral("✅ تم الحفظ بنجاح، النتيجة: ") + rowsText(*written));
    co_return Status();
}

QCoro::Task<Status> saveNetworkPrinterRow(AppContext& context, DevicePlatform platform, QString ip, int port)
{
    const std::optional<AuthUser> user = context.backend.auth().currentUser();
    if (!user)
        co_return Error::of(errc::Unauthorized, notSignedIn);
    // Only these columns are sent, so the store leaves the others of an existing row alone.
    RowMap row;
    row.insert(QStringLiteral("user_id"), user->id);
    row.insert(QStringLiteral("platform"), platformText(platform));
    // The method and the paper are fixed here; read back, they give the network type and 80 mm.
    row.insert(QStringLiteral("method"), QStringLiteral("wifi"));
    row.insert(QStringLiteral("ip"), ip);
    row.insert(QStringLiteral("port"), port);
    row.insert(QStringLiteral("paper"), QStringLiteral("roll_80"));
    row.insert(QStringLiteral("updated_at"), context.clock.now().toString(Qt::ISODateWithMs));
    QueryBuilder request = context.backend.from(QStringLiteral("user_print_prefs"));
    request.upsert(row, QStringLiteral("user_id,platform"));
    const Result<RowList> written = co_await request.execute();
    // Fails as savePrintPrefs does, except that the message is the bare reason, without the words
    // that introduce it there.
    if (!written) {
        diag::log(QStringLiteral("❌ خطأ أثناء حفظ طابعة الشبكة: ") + written.error().toString());
        Error failed = written.error();
        failed.message = reasonOf(written.error());
        failed.details = written.error().message;
        co_return failed;
    }
    co_return Status();
}

} // namespace velto::receipts
