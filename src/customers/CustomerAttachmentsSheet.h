#pragma once

#include "ui/Overlays.h"

#include <QStringList>
#include <QWidget>

namespace velto {
struct AppContext;
}

namespace velto::customers {

// When the sheet asking for a photo's source closes: before the picker opens (the new-account
// form) or once the picker has given its file (the edit screen).
enum class SourceSheetClosing
{
    BeforePicking,
    AfterPicking
};

// The sheet in which the merchant gathers up to nine photos for a record. It works on its own copy
// of the list it is given and reports the whole list after every change.
class CustomerAttachmentsSheet : public QWidget
{
    Q_OBJECT
public:
    CustomerAttachmentsSheet(AppContext& context, QStringList attachments, SourceSheetClosing closing,
                             QWidget* parent = nullptr);

    const QStringList& attachments() const { return m_attachments; }

    // How the forms show the sheet: not draggable, as high as its content, top corners of 20.
    static ui::SheetOptions sheetOptions();

signals:
    void attachmentsChanged(const QStringList& attachments);

private:
    AppContext& m_context;
    QStringList m_attachments;
    SourceSheetClosing m_closing;
};

} // namespace velto::customers
