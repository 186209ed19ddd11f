#pragma once

// A client over another whose answers to chosen writes wait until the test lets them go: the
// request reaches the store at once (the row is written), and its reply comes back only on
// release, as a slow network would bring it. What a screen does meanwhile is what a test checks.
#include "backend/BackendClient.h"

#include <QCoro/QCoroTimer>

#include <chrono>
#include <memory>

namespace velto::test {

class HeldReplies : public BackendClient
{
public:
    explicit HeldReplies(BackendClient& inner) : m_inner(inner) {}
    // Lets every held reply go, so that nothing waits on a client that is gone.
    ~HeldReplies() override { release(); }

    // From now on the replies to `kind` requests on `table` wait for release().
    void hold(const QString& table, QueryKind kind)
    {
        m_table = table;
        m_kind = kind;
        *m_holding = true;
    }
    void release() { *m_holding = false; }
    // Requests written whose reply is still held.
    int waiting() const { return *m_waiting; }

    QCoro::Task<Result<RowList>> executeQuery(Query query) override
    {
        const bool held = *m_holding && query.table == m_table && query.kind == m_kind;
        const std::shared_ptr<bool> holding = m_holding;
        const std::shared_ptr<int> waiting = m_waiting;
        Result<RowList> answer = co_await m_inner.executeQuery(std::move(query));
        if (held) {
            ++*waiting;
            while (*holding)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            --*waiting;
        }
        co_return answer;
    }
    QCoro::Task<Result<QVariant>> rpc(const QString& name, const QVariantMap& params) override
    {
        co_return co_await m_inner.rpc(name, params);
    }
    AuthClient& auth() override { return m_inner.auth(); }
    FunctionsClient& functions() override { return m_inner.functions(); }

private:
    BackendClient& m_inner;
    QString m_table;
    QueryKind m_kind = QueryKind::Select;
    std::shared_ptr<bool> m_holding = std::make_shared<bool>(false);
    std::shared_ptr<int> m_waiting = std::make_shared<int>(0);
};

} // namespace velto::test
