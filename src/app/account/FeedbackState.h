#pragma once

#include "app/account/AccountIdentity.h"
#include "common/Identity.h"
#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace velto {
struct AppContext;
}

namespace velto::app {

inline const QString kFeedbackComplaint = QStringLiteral("شكوى");
inline const QString kFeedbackSuggestion = QStringLiteral("مقترح");

enum class FeedbackKind
{
    Complaint,
    Suggestion,
};
// The kind as the row's `type` stores it and its button reads.
QString feedbackKindText(FeedbackKind kind);

// The status an operator gave an earlier row, from its `isgood`.
struct FeedbackStatus
{
    enum class Tone
    {
        Pending,
        Accepted,
        Rejected
    };
    QString text;
    Tone tone;
};
FeedbackStatus feedbackStatus(const QVariant& isgood);

// The complaints and suggestions sheet: the kind, the text and the account's earlier rows. A
// merchant writes to `User_feedback` under `UserID`, a portal customer to `customer_feedback`
// under `CustomerID`.
class FeedbackState : public QObject
{
    Q_OBJECT
public:
    enum class SendOutcome
    {
        Empty,
        NoIdentity,
        Busy,
        Failed,
        Sent
    };

    explicit FeedbackState(AppContext& context, IdentityKind identity = IdentityKind::Merchant,
                           QObject* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& value) { m_text = value; }

    FeedbackKind kind() const { return m_kind; }
    void setKind(FeedbackKind kind) { m_kind = kind; }
    const RowList& earlierRows() const { return m_rows; }
    bool sending() const { return m_sending; }

    QCoro::Task<void> loadFeedback();
    // One press, one row: a second press while the insert runs does nothing.
    QCoro::Task<SendOutcome> sendFeedback();

Q_SIGNALS:
    void changed();
    void notice(const velto::Notice& notice);

private:
    std::optional<QString> authorId() const;

    AppContext& m_context;
    IdentityKind m_identity;
    QString m_table;
    QString m_authorColumn;
    FeedbackKind m_kind = FeedbackKind::Complaint;
    QString m_text;
    RowList m_rows;
    bool m_sending = false;
};

} // namespace velto::app
