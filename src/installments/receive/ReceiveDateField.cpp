/*
 * Shows a date that is changed by picking rather than typing, in one of two looks chosen by the
 * host. The constructor creates exactly one of the two inner fields and leaves the other pointer
 * null, and text() and setText() go to the one that exists. Both looks report a tap through
 * tapped(); the owner opens the picker and writes the chosen date back with setText().
 */
#include "installments/receive/ReceiveDateField.h"

#include "common/views/DropdownField.h"
#include "common/views/PresentationPieces.h"
#include "ui/LabelledField.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace velto::installments {

ReceiveDateField::ReceiveDateField(ReceiveHost host, const QString& label, const QString& text,
                                   QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString icon = QStringLiteral("calendar_today");
    if (host != ReceiveHost::InstallmentsWindow) {
        m_dropdown = views::dropdownField(
            text, icon, label, [this] { emit tapped(); }, this);
        layout->addWidget(m_dropdown);
        // The dropdown reports taps through its callback, so the event filter is needed only for
        // the outlined field.
        return;
    }
    m_outlined = new ui::LabelledField(label, icon, this);
    QLineEdit* edit = m_outlined->edit();
    edit->setReadOnly(true);
    edit->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
    edit->setLayoutDirection(Qt::LeftToRight);
    edit->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->setText(text);
    // Only the line edit is watched, so the filter's rules apply to events that reach it.
    edit->installEventFilter(this);
    layout->addWidget(m_outlined);
}

QString ReceiveDateField::text() const
{
    // Relies on the constructor having set one of the two pointers.
    return m_dropdown ? m_dropdown->text() : m_outlined->edit()->text();
}

void ReceiveDateField::setText(const QString& text)
{
    if (m_dropdown)
        m_dropdown->setText(text);
    else
        m_outlined->edit()->setText(text);
}

bool ReceiveDateField::eventFilter(QObject* watched, QEvent* event)
{
    // The outlined field takes no selection or typing: a click opens the picker.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        // Swallowed, because even a read-only line edit would place its caret and start a
        // selection.
        return true;
    case QEvent::MouseButtonRelease:
        // Other buttons are swallowed without a signal.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            emit tapped();
        return true;
    case QEvent::KeyPress:
        // Read-only alone would still let keys select and copy the text.
        return true;
    default:
        // Painting, focus and resizing must go on as usual.
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace velto::installments
