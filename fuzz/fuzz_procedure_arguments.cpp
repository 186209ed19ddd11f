// The store's procedures called with any arguments: the input is a procedure name on the first
// line and its parameters as a JSON object after it, as a client sends them. Whatever comes, a
// procedure answers a reply or an error and never crashes (each call is undone afterwards, so
// every input meets the same store).

#include "FuzzInput.h"
#include "FuzzStore.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace velto;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf('\n');
    const QString name = QString::fromUtf8(lineEnd < 0 ? input : input.left(lineEnd));
    const QJsonDocument json = QJsonDocument::fromJson(lineEnd < 0 ? QByteArray() : input.mid(lineEnd + 1));
    const QVariantMap params = json.object().toVariantMap();
    fuzz::FuzzStore& store = fuzz::FuzzStore::instance();
    (void)store.callAndUndo(name, params);
    return 0;
}
