#pragma once

#include "platform/ImagePicker.h"
#include "ui/Overlays.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

class QPushButton;

namespace velto {
struct AppContext;
}

namespace velto::customers {

class AttachmentGrid;
class CustomerAttachmentsSheetState;
class ImageSourceSheet;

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

    const QStringList& attachments() const;

    // How the forms show the sheet: not draggable, as high as its content, top corners of 20.
    static ui::SheetOptions sheetOptions();

    CustomerAttachmentsSheetState* state() const { return m_state; }
    AttachmentGrid* grid() const { return m_grid; }

    // A tap on a cell: asks for the source, runs the picker and appends the photo at the end.
    QCoro::Task<> addAttachment();

signals:
    void attachmentsChanged(const QStringList& attachments);

private:
    QCoro::Task<> pickWhileOpen(ImageSourceSheet* sourceSheet, ImageSource source);
    void render();
    QPixmap thumbnail(const QString& path);

    AppContext& m_context;
    SourceSheetClosing m_closing;
    CustomerAttachmentsSheetState* m_state;
    AttachmentGrid* m_grid;
    QPushButton* m_save;
    bool m_asking = false;
    // Photos drawn once per file, at the grid's size.
    QHash<QString, QPixmap> m_thumbnails;
};

} // namespace velto::customers
