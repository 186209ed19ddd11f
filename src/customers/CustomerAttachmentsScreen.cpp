/*
 * Shows a customer's stored photos in a grid and opens a pressed one in a zoomable dialog.
 * CustomerAttachmentsState loads the data and emits changed; render then rebuilds m_photos and
 * gives each cell its look. The position in m_photos equals the cell's index, and both the cells'
 * look and openPhoto rely on that.
 */
#include "customers/CustomerAttachmentsScreen.h"

#include "common/views/NoticeSnackBar.h"
#include "customers/AttachmentCell.h"
#include "customers/AttachmentGrid.h"
#include "customers/CustomerAttachmentsState.h"
#include "ui/BackBar.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/ShimmerEffect.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/ZoomableImageView.h"

#include <QGraphicsEffect>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velto::customers {

namespace {

// Gives a null pixmap both for text that is not strict base64 and for bytes that are no picture;
// callers test isNull() instead of handling an error.
QPixmap decodedPhoto(const QString& base64)
{
    const auto bytes =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    QPixmap photo;
    if (bytes)
        photo.loadFromData(*bytes);
    return photo;
}

} // namespace

CustomerAttachmentsScreen::CustomerAttachmentsScreen(AppContext& context, QString customerId,
                                                     QString merchantId, QWidget* parent)
    : ui::Page(parent),
      m_state(new CustomerAttachmentsState(context, std::move(customerId), std::move(merchantId), this))
{
    setObjectName(QStringLiteral("CustomerAttachmentsScreen"));
    ui::setSurface(this, ui::Theme::background);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    QWidget* bar = ui::backBar(this, QString(), &m_title);
    page->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* body = new QWidget;
    ui::setSurface(body, ui::Theme::background);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(8, 8, 8, 8);
    m_grid = new AttachmentGrid(body);
    bodyLayout->addLayout(ui::readableColumn(m_grid));
    // The column takes the width it is given; the grid's height still follows that width.
    QSizePolicy policy = m_grid->sizePolicy();
    policy.setHeightForWidth(true);
    m_grid->setSizePolicy(policy);
    bodyLayout->addStretch();
    scroll->setWidget(body);
    page->addWidget(scroll, 1);

    for (int i = 0; i < m_grid->cellCount(); ++i) {
        connect(m_grid->cell(i), &AttachmentCell::clicked, this, [this, i] {
            // The look is read at the time of the press, since the same cell passes from
            // placeholder to photo or empty place.
            if (m_grid->cell(i)->look() == AttachmentCell::Look::Photo)
                openPhoto(i);
        });
    }
    connect(m_state, &CustomerAttachmentsState::changed, this, &CustomerAttachmentsScreen::render);
    connect(m_state, &CustomerAttachmentsState::notice, this,
            [this](const Notice& notice) { showPlainNotice(this, notice); });
    // The signals are connected and the first look is drawn before loading starts, so a change or
    // notice that comes at once is not missed.
    render();
    m_state->loadCustomerAttachments();
}

// Redraws everything from the state and may run any number of times; each pass decodes the photos
// anew.
void CustomerAttachmentsScreen::render()
{
    // While loading (and after a failure) the name part stays empty.
    m_title->setText(QStringLiteral(" مرفقات العميل (") + m_state->customerName() + QStringLiteral(")"));
    setTitle(m_title->text());
    const bool loading = m_state->isLoading();
    const QStringList& images = m_state->images();
    // Emptied even while loading, so openPhoto finds nothing from an earlier load.
    m_photos.clear();
    if (!loading) {
        // An image that cannot be decoded still adds its null pixmap. Skipping it would shift the
        // later photos: with a bad second image, the third one stays in cell 3.
        for (const QString& image : images)
            m_photos.append(decodedPhoto(image));
    }
    for (int i = 0; i < m_grid->cellCount(); ++i) {
        AttachmentCell* cell = m_grid->cell(i);
        if (loading) {
            cell->showEmpty(AttachmentCell::Look::Placeholder);
            // A further render during loading keeps the effect already in place instead of adding
            // a new one.
            if (!cell->graphicsEffect())
                ui::applyShimmer(cell, ui::Theme::divider, ui::Theme::mutedSurface);
            cell->setCursor(Qt::ArrowCursor);
            continue;
        }
        // Removing the effect also deletes it, since the widget owns it; left in place, it would
        // go on covering the loaded photo.
        cell->setGraphicsEffect(nullptr);
        // Cells past the last photo and cells with a null pixmap look the same, as "no image";
        // photos beyond the number of cells are not shown.
        const bool shows = i < m_photos.size() && !m_photos.at(i).isNull();
        if (shows)
            cell->showPhoto(m_photos.at(i));
        else
            cell->showEmpty(AttachmentCell::Look::NoImage);
        cell->setCursor(shows ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

QCoro::Task<> CustomerAttachmentsScreen::openPhoto(int index)
{
    // Checked here as well as in the click handler, because the index is used directly on m_photos
    // below.
    if (index < 0 || index >= m_photos.size() || m_photos.at(index).isNull())
        co_return;
    ui::DialogOptions options;
    options.surface = false;
    options.barrierDismissible = true;
    auto* view = new ui::ZoomableImageView(m_photos.at(index), 12);
    // Nothing follows the wait, so the coroutine uses no member once the dialog has closed, even
    // if the screen went away meanwhile.
    co_await ui::showDialog(this, view, options);
}

} // namespace velto::customers
