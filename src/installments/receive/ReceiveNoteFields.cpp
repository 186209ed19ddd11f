/*
 * Builds the optional note as two separate pieces, a tick row and a captioned text box, and
 * reports the note through noteChanged. Typing sends the whole text each time; the tick runs
 * setShown, which also empties the note on hiding.
 */
#include "installments/receive/ReceiveNoteFields.h"

#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace velto::installments {

// Both pieces start without a parent and are not deleted here, so the layout that takes them
// becomes their owner. The constructor hides nothing: toggled fires only on a change, so a closed
// start needs a call to setShown(false).
ReceiveNoteFields::ReceiveNoteFields(QObject* parent)
    : QObject(parent), m_row(new QWidget), m_field(new QWidget),
      m_check(new QCheckBox(QStringLiteral("إضافة ملاحظات"), m_row)),
      m_mark(ui::iconLabel(QStringLiteral("sticky_note_2"), ui::Theme::primary, 22, m_row)),
      m_edit(new QPlainTextEdit(m_field))
{
    auto* line = new QHBoxLayout(m_row);
    line->setContentsMargins(0, 0, 0, 0);
    m_check->setObjectName(QStringLiteral("noteCheck"));
    m_check->setFont(ui::Theme::pixelFont(15, QFont::Medium));
    line->addWidget(m_check);
    line->addStretch();
    line->addWidget(m_mark);

    auto* column = new QVBoxLayout(m_field);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QLabel* caption = ui::textLabel(QStringLiteral("ملاحظات"), 14, QFont::Medium, m_field);
    ui::setTextColour(caption, ui::Theme::captionText);
    column->addWidget(caption);
    m_edit->setObjectName(QStringLiteral("noteEdit"));
    m_edit->setPlaceholderText(QStringLiteral("اكتب أي ملاحظات تخص هذه الدفعة..."));
    m_edit->setFont(ui::Theme::pixelFont(15));
    ui::makeTextBox(m_edit, 12);
    // Room for three lines.
    m_edit->setFixedHeight(QFontMetrics(m_edit->font()).lineSpacing() * 3 + 24);
    column->addWidget(m_edit);

    connect(m_check, &QCheckBox::toggled, this, &ReceiveNoteFields::setShown);
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] { emit noteChanged(m_edit->toPlainText()); });
}

void ReceiveNoteFields::setShown(bool shown)
{
    m_mark->setVisible(shown);
    // The field keeps its slot (the wrapper of its entrance); the wrapper goes with it.
    if (QWidget* wrapper = m_field->parentWidget())
        wrapper->setVisible(shown);
    // Needed besides the wrapper, since a widget hidden by its own flag stays hidden when its
    // parent appears. Place the field in a parent before showing it, or Qt opens it as a window.
    m_field->setVisible(shown);
    if (!shown) {
        // A note typed before unticking is not saved.
        m_edit->clear();
        // Sent explicitly, so listeners get the empty note even if the box was already empty.
        emit noteChanged(QString());
    }
}

} // namespace velto::installments
