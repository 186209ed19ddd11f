#pragma once

#include "common/Notice.h"
#include "platform/ImagePicker.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

namespace velto {
struct AppContext;
}

namespace velto::customers {

// The photos gathered in the attachments sheet: a copy of the form's list, at most one photo per
// slot of the record. Every change hands the whole list over; a step that changes nothing is silent.
class CustomerAttachmentsSheetState : public QObject
{
    Q_OBJECT
public:
    // How one attempt to add a photo ended.
    enum class PickOutcome
    {
        Added,
        Full,      // nine photos already: nothing was asked
        Busy,      // a pick is still running
        Cancelled, // the merchant closed the picker
        Failed     // the picker could not give a photo (no camera on this machine, unreadable file)
    };

    CustomerAttachmentsSheetState(AppContext& context, QStringList attachments, QObject* parent = nullptr);

    const QStringList& attachments() const { return m_attachments; }
    bool isFull() const;
    bool isPicking() const { return m_picking; }

    // Appends `path` at the end of the list; false (and no change) once the list is full.
    bool add(const QString& path);
    // Removes the photo at `index` (from 0); the later ones move up. False for no such photo.
    bool removeAt(int index);
    // Runs the device's picker on `source` and appends the file it gives.
    QCoro::Task<PickOutcome> pickAndAdd(ImageSource source);

Q_SIGNALS:
    void attachmentsChanged(const QStringList& attachments);
    void notice(const velto::Notice& notice);

private:
    AppContext& m_context;
    QStringList m_attachments;
    bool m_picking = false;
};

} // namespace velto::customers
