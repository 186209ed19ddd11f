#pragma once

#include "ui/Page.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPixmap>

class QLabel;

namespace velto {
struct AppContext;
}

namespace velto::customers {

class AttachmentGrid;
class CustomerAttachmentsState;

// The attachment photos of one account as a grid of nine cells; a photo opens enlarged.
class CustomerAttachmentsScreen : public ui::Page
{
    Q_OBJECT
public:
    CustomerAttachmentsScreen(AppContext& context, QString customerId, QString merchantId,
                              QWidget* parent = nullptr);

    CustomerAttachmentsState* state() const { return m_state; }
    AttachmentGrid* grid() const { return m_grid; }
    QLabel* titleLabel() const { return m_title; }

    // Shows photo `index` (from 0) whole, to be zoomed and moved, in a dialog.
    QCoro::Task<> openPhoto(int index);

private:
    void render();

    CustomerAttachmentsState* m_state;
    QLabel* m_title;
    AttachmentGrid* m_grid;
    // The decoded photos, one per image; a null picture for a slot that does not decode.
    QList<QPixmap> m_photos;
};

} // namespace velto::customers
