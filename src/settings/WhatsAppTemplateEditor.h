#pragma once

#include "settings/WhatsAppTemplateState.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velto::settings {

// Reads the merchant's template of `kind` and opens its editor over `anchor`; completes once the
// editor is shown (nothing opens when the read fails).
QCoro::Task<> loadWhatsAppTemplate(QWidget* anchor, AppContext& context, TemplateKind kind, QColor accent);

// The editor of one WhatsApp template: the title, the placeholder chips, the text field
// ("نص الرسالة") and the save button.
class WhatsAppTemplateEditor : public QWidget
{
    Q_OBJECT
public:
    // Takes `state` over (already loaded); the field starts with the stored text.
    WhatsAppTemplateEditor(WhatsAppTemplateState* state, QColor accent, QWidget* parent = nullptr);

    WhatsAppTemplateState* state() const { return m_state; }
    QLabel* titleLabel() const { return m_title; }
    QPlainTextEdit* textField() const { return m_text; }
    const QList<QPushButton*>& chips() const { return m_chips; }
    QPushButton* saveButton() const { return m_save; }

    // A chip's action: the placeholder replaces the field's selection, the caret after it.
    void insertPlaceholder(const QString& placeholder);
    QCoro::Task<> save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WhatsAppTemplateState* m_state;
    QLabel* m_title;
    QPlainTextEdit* m_text;
    QList<QPushButton*> m_chips;
    QPushButton* m_save;
    // Until the field has been focused once it has no caret the merchant placed.
    bool m_caretPlaced = false;
};

} // namespace velto::settings
