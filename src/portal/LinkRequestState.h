#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace velto {
class BackendClient;
}

namespace velto::portal {

// One merchant's link request as the customer answers it: approving switches the link on in the
// store, and only a change the store confirms counts as linked; refusing writes nothing, so the
// request is asked again next time.
class LinkRequestState : public QObject
{
    Q_OBJECT
public:
    static constexpr int CloseAfterLinkedMs = 1200;

    enum class Face
    {
        Question,
        Success,
        Failure,
    };

    LinkRequestState(BackendClient& backend, QString linkId, QString merchantName, QObject* parent = nullptr);

    const QString& linkId() const { return m_linkId; }
    const QString& merchantName() const { return m_merchantName; }
    bool busy() const { return m_busy; }
    bool linked() const { return m_linked; }
    const std::optional<QString>& failureText() const { return m_failureText; }
    Face face() const;

    // The approve button, also the retry: a press while busy does nothing.
    QCoro::Task<> approveLinkRequest();
    // The refuse button: closes with false and writes nothing.
    void refuse();
    // "تم" on the success face: closes with true at once.
    void finish();

signals:
    void changed();
    // The dialog closes with `approved` as its result; emitted once.
    void closeRequested(bool approved);

private:
    void close(bool approved);

    BackendClient& m_backend;
    QString m_linkId;
    QString m_merchantName;
    bool m_busy = false;
    bool m_linked = false;
    bool m_closed = false;
    std::optional<QString> m_failureText;
};

} // namespace velto::portal
