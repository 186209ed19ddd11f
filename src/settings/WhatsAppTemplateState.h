#pragma once

#include "common/Notice.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

namespace velto {
struct AppContext;
}

namespace velto::settings {

// The merchant's two WhatsApp templates: the reminder sent to customers who are due or late, and
// the message sent when a payment is received.
enum class TemplateKind
{
    DueReminder,
    AfterPayment
};

// What tells the two editors apart.
struct TemplateKindInfo
{
    QString table;
    QString title;
    // The placeholders offered as chips, in the editor's order.
    QStringList chips;
    int chipSpacing;
    QString saveText;
};
const TemplateKindInfo& templateKindInfo(TemplateKind kind);

// The text after a chip was tapped: the selection (or, with both ends equal, the caret) replaced by
// the placeholder, and the caret right after it. A field that never had a caret (a negative
// position) takes the placeholder at its end.
struct PlaceholderInsertion
{
    QString text;
    int caret = 0;
};
PlaceholderInsertion insertPlaceholderAtCursor(const QString& text, int selectionStart, int selectionEnd,
                                               const QString& placeholder);

// One opening of a template editor: the stored text it starts with and its save.
class WhatsAppTemplateState : public QObject
{
    Q_OBJECT
public:
    WhatsAppTemplateState(AppContext& context, TemplateKind kind, QObject* parent = nullptr);

    TemplateKind kind() const { return m_kind; }
    const TemplateKindInfo& info() const { return templateKindInfo(m_kind); }

    // Reads the merchant's template. False when the read failed: the editor then does not open.
    QCoro::Task<bool> loadWhatsAppTemplate();
    QString initialText() const { return m_initialText; }
    bool isSaving() const { return m_saving; }

    // Stores the trimmed text: a first save adds the merchant's row, a later one changes its text.
    // True once stored (the editor then closes); a blank text or a failed write says why.
    QCoro::Task<bool> saveWhatsAppTemplate(QString text);

Q_SIGNALS:
    void changed();
    void notice(const velto::Notice& notice);

private:
    void setSaving(bool saving);

    AppContext& m_context;
    TemplateKind m_kind;
    QString m_userId;
    QString m_initialText;
    bool m_saving = false;
};

} // namespace velto::settings
