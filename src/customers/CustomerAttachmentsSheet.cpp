/*
 * Shows an editable photo grid and keeps it in step with a list of file paths held by the state
 * object. A tap on a cell asks for an image source, and the state then runs the picker and appends
 * the file. Adding and removing both come back through the state's attachmentsChanged signal,
 * which redraws the grid and passes the list on to the owner of the sheet. Thumbnails are decoded
 * once per path and dropped when the path leaves the list.
 */
#include "customers/CustomerAttachmentsSheet.h"

#include "common/AppContext.h"
#include "common/views/NoticeSnackBar.h"
#include "customers/AttachmentCell.h"
#include "customers/AttachmentGrid.h"
#include "customers/CustomerAttachmentsSheetState.h"
#include "customers/ImageSourceSheet.h"
#include "platform/Files.h"
#include "ui/FilledButton.h"
#include "ui/Page.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace velto::customers {

namespace {

// Photos are kept in the grid at about the size of a cell, not at the camera's size.
constexpr int kThumbnailSide = 320;

} // namespace

CustomerAttachmentsSheet::CustomerAttachmentsSheet(AppContext& context, QStringList attachments,
                                                   SourceSheetClosing closing, QWidget* parent)
    : QWidget(parent), m_context(context), m_closing(closing),
      m_state(new CustomerAttachmentsSheetState(context, std::move(attachments), this))
{
    setObjectName(QStringLiteral("CustomerAttachmentsSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    auto* title = ui::textLabel(QStringLiteral("تحميل المرفقات للعميل"), 18, QFont::Bold, this);
    layout->addWidget(title);
    m_grid = new AttachmentGrid(this);
    layout->addWidget(m_grid);
    m_save = new ui::FilledButton(QStringLiteral("حفظ المرفقات"), ui::Theme::primary, {}, this);
    m_save->setObjectName(QStringLiteral("saveAttachments"));
    m_save->setMinimumHeight(48);
    layout->addWidget(m_save);

    // Cell i shows list entry i, as render() lays them out, so the cell's own number can serve as
    // the index to remove. The number stays right after a removal because render() moves the later
    // photos up.
    for (int i = 0; i < m_grid->cellCount(); ++i) {
        AttachmentCell* cell = m_grid->cell(i);
        cell->setRemovable(true);
        connect(cell, &AttachmentCell::clicked, this, [this] { addAttachment(); });
        connect(cell, &AttachmentCell::removeClicked, m_state, [this, i] { m_state->removeAt(i); });
    }
    // The forms keep every change as it happens, so saving is only closing.
    connect(m_save, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
    // The grid is redrawn before the signal goes out, so a listener that looks at the sheet finds
    // it already showing the new list.
    connect(m_state, &CustomerAttachmentsSheetState::attachmentsChanged, this,
            [this](const QStringList& list) {
                render();
                Q_EMIT attachmentsChanged(list);
            });
    connect(m_state, &CustomerAttachmentsSheetState::notice, this,
            [this](const Notice& notice) { showPlainNotice(this, notice); });
    // The state signals only changes, so the photos handed to the constructor have to be drawn
    // here.
    render();
}

const QStringList& CustomerAttachmentsSheet::attachments() const
{
    return m_state->attachments();
}

ui::SheetOptions CustomerAttachmentsSheet::sheetOptions()
{
    ui::SheetOptions options;
    options.draggable = false;
    options.max = 0.9;
    return options;
}

QCoro::Task<> CustomerAttachmentsSheet::addAttachment()
{
    // m_asking covers the time the source sheet is open and isPicking() the time the picker runs,
    // so repeated taps cannot open a second source sheet or picker.
    if (m_state->isFull() || m_asking || m_state->isPicking())
        co_return;
    // This widget can be destroyed while the coroutine waits, so no member may be touched after
    // the wait until the guard has been asked.
    const ui::PageGuard guard(this);
    m_asking = true;
    auto* sourceSheet = new ImageSourceSheet;
    // With AfterPicking the choice starts the pick at once and pickWhileOpen() closes the source
    // sheet later. Otherwise the choice closes the sheet and travels back as an int in `chosen`.
    if (m_closing == SourceSheetClosing::AfterPicking) {
        connect(sourceSheet, &ImageSourceSheet::sourceChosen, this,
                [this, sourceSheet](ImageSource source) { pickWhileOpen(sourceSheet, source); });
    } else {
        connect(sourceSheet, &ImageSourceSheet::sourceChosen, sourceSheet,
                [sourceSheet](ImageSource source) { ui::closeOverlay(sourceSheet, int(source)); });
    }
    const ui::SheetOptions options = ImageSourceSheet::sheetOptions();
    const QVariant chosen = co_await ui::showBottomSheet(this, sourceSheet, options);
    if (guard.gone())
        co_return;
    m_asking = false;
    // An invalid answer means no source came back, so no picker is started.
    if (m_closing == SourceSheetClosing::BeforePicking && chosen.isValid())
        co_await m_state->pickAndAdd(ImageSource(chosen.toInt()));
}

QCoro::Task<> CustomerAttachmentsSheet::pickWhileOpen(ImageSourceSheet* sourceSheet, ImageSource source)
{
    // The source sheet may be deleted during the pick; the QPointer then turns null instead of
    // dangling.
    const QPointer<ImageSourceSheet> open(sourceSheet);
    const auto outcome = co_await m_state->pickAndAdd(source);
    Q_UNUSED(outcome);
    // The source sheet goes once the picker is done, whether it gave a photo or not (unless the
    // merchant closed it meanwhile).
    if (open && !ui::isInClosedOverlay(open))
        ui::closeOverlay(open);
}

void CustomerAttachmentsSheet::render()
{
    const QStringList& list = m_state->attachments();
    for (int i = 0; i < m_grid->cellCount(); ++i) {
        AttachmentCell* cell = m_grid->cell(i);
        if (i < list.size())
            cell->showPhoto(thumbnail(list.at(i)));
        else
            cell->showEmpty(AttachmentCell::Look::AddPhoto);
    }
    // Drop the pictures of removed photos.
    for (auto it = m_thumbnails.begin(); it != m_thumbnails.end();)
        it = list.contains(it.key()) ? std::next(it) : m_thumbnails.erase(it);
}

QPixmap CustomerAttachmentsSheet::thumbnail(const QString& path)
{
    if (const auto found = m_thumbnails.constFind(path); found != m_thumbnails.constEnd())
        return *found;
    // A file that cannot be read or decoded leaves the image null. The null picture is cached too,
    // so the file is not tried again at each render.
    QImage image;
    if (m_context.files) {
        if (const auto bytes = m_context.files->readAll(path))
            image.loadFromData(*bytes);
    }
    QPixmap picture;
    // Expanding keeps the proportions and makes the shorter side 320: a photo of 3200 by 1600
    // becomes 640 by 320.
    if (!image.isNull())
        picture = QPixmap::fromImage(image.scaled(kThumbnailSide, kThumbnailSide,
                                                  Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    m_thumbnails.insert(path, picture);
    return picture;
}

} // namespace velto::customers
