#pragma once

#include "backend/AuthClient.h"
#include "backend/ErrorCodes.h"
#include "backend/FunctionsClient.h"
#include "backend/Query.h"
#include "backend/QueryBuilder.h"
#include "backend/RealtimeChannel.h"
#include "core/Result.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <functional>

namespace velto {

// The one client of the data backend every screen uses directly. This header brings the whole
// interface (query builder, auth, functions, realtime); a file that needs one part only may
// include that part's header.
class BackendClient : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    QueryBuilder from(const QString& table) { return QueryBuilder(this, table); }

    virtual QCoro::Task<Result<RowList>> executeQuery(Query query) = 0;
    // Remote procedure; map replies arrive as QVariantMap, texts as QString, nothing as null.
    virtual QCoro::Task<Result<QVariant>> rpc(const QString& name, const QVariantMap& params = {}) = 0;
    virtual AuthClient& auth() = 0;
    virtual FunctionsClient& functions() = 0;

    // A new channel owned by `owner` (removed when the owner is destroyed).
    RealtimeChannel& channel(const QString& name, QObject* owner);
    void removeChannel(RealtimeChannel* channel);
    void removeAllChannels();
    QList<RealtimeChannel*> channels() const;

protected:
    friend class RealtimeChannel;
    // Implementations start or stop delivering changes as channels come and go.
    virtual void channelSubscribed(RealtimeChannel*) {}
    virtual void channelRemoved(RealtimeChannel*) {}
    // Delivers a change to every subscribed channel.
    void deliverChange(const ChangePayload& change) const;

private:
    QList<QPointer<RealtimeChannel>> m_channels;
};

} // namespace velto
