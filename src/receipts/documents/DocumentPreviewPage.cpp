/*
 * Shows a finished document as pages on screen and passes the same painting to a printer or, as a
 * PDF, to the share sheet. The document is held as a paint function, `m_paint`, given at
 * construction or produced by the `m_build` coroutine; an empty one means there is nothing to
 * preview, print or share. `showDocument` switches between the pages and the failure text and sets
 * both action buttons accordingly. Printing, sharing and rebuilding are coroutines during which
 * the page may close, so they consult a `PageGuard` after waiting, before touching members again.
 */
#include "receipts/documents/DocumentPreviewPage.h"

#include "common/AppContext.h"
#include "common/ErrorText.h"
#include "core/Diagnostics.h"
#include "platform/Files.h"
#include "platform/ShareSheet.h"
#include "receipts/documents/PrintDialog.h"
#include "ui/BackBar.h"
#include "ui/FilledButton.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QVBoxLayout>

namespace velto::receipts {

namespace {

const QString kTitle = QStringLiteral("معاينة قبل الطباعة");

// The file's own name: whatever names the document, the file stays in the temporary folder.
QString plainFileName(const QString& name)
{
    // Drops the directories: "a/b.pdf" gives "b.pdf". A name ending in a slash leaves nothing, and
    // the default name takes over.
    const QString own = QFileInfo(name).fileName();
    return own.isEmpty() ? QStringLiteral("document.pdf") : own;
}

} // namespace

// Shared by both public constructors, which delegate here first: it builds the widgets while
// `m_paint` and `m_build` are still empty. `m_paper` is computed from the member `m_page`, not
// from the moved-from parameter, so `m_page` must stay declared before it.
DocumentPreviewPage::DocumentPreviewPage(const AppContext& context, DocumentPage page, QString fileName,
                                         QWidget* parent)
    : ui::Page(parent), m_context(context), m_page(std::move(page)), m_paper(m_page.pageLayout()),
      m_fileName(std::move(fileName)), m_printer(new QPrinter(QPrinter::ScreenResolution))
{
    setObjectName(QStringLiteral("DocumentPreviewPage"));
    setTitle(kTitle);
    // The preview's printer only records pages: it never reaches a print queue.
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setDocName(m_fileName);
    m_printer->setFullPage(true);
    m_printer->setPageLayout(m_paper);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ui::backBar(this, kTitle, &m_barTitle));

    auto* actions = new QWidget(this);
    actions->setObjectName(QStringLiteral("previewActions"));
    ui::setSurface(actions, ui::Theme::background);
    actions->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_actions = new QHBoxLayout(actions);
    m_actions->setContentsMargins(16, 10, 16, 10);
    m_actions->setSpacing(10);
    m_print = new ui::FilledButton(QStringLiteral("طباعة"), ui::Theme::primary, QStringLiteral("print"),
                                   actions, 10);
    m_print->setObjectName(QStringLiteral("printButton"));
    m_actions->addWidget(m_print);
    // Without a share service `m_share` stays null, which is why its later uses test for it.
    if (m_context.share) {
        m_share = new ui::FilledButton(QStringLiteral("مشاركة"), ui::Theme::primary, QStringLiteral("share"),
                                       actions, 10);
        m_share->setObjectName(QStringLiteral("shareButton"));
        m_actions->addWidget(m_share);
    }
    // The stretch must remain the row's last item: `offerA4AndLetter` inserts its buttons relative
    // to it.
    m_actions->addStretch(1);
    layout->addWidget(actions);
    layout->addWidget(ui::horizontalDivider(this));

    // The failure text and the preview take the same place in the layout with equal stretch;
    // `showDocument` makes one of them visible at a time.
    m_failure = ui::centredLabel(QString(), 16, QFont::Bold, this);
    ui::setTextColour(m_failure, ui::Theme::errorText);
    m_failure->setWordWrap(true);
    m_failure->setContentsMargins(16, 24, 16, 24);
    ui::setSurface(m_failure, ui::Theme::background);
    m_failure->hide();
    layout->addWidget(m_failure, 1);
    m_preview = new QPrintPreviewWidget(m_printer, this);
    m_preview->setObjectName(QStringLiteral("documentPreview"));
    m_preview->setZoomMode(QPrintPreviewWidget::FitToWidth);
    layout->addWidget(m_preview, 1);

    // `updatePreview` leads here: the preview asks for its pages to be painted again on
    // `m_printer`. The test covers a request that comes before a document exists or after a failed
    // build.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        // The preview replays what was painted in its own direction: it is given the glyphs laid out.
        if (m_paint)
            m_paint(*printer, TextForm::Outlines);
    });
    connect(m_print, &QPushButton::clicked, this, [this] { print(); });
    if (m_share)
        connect(m_share, &QPushButton::clicked, this, [this] { share(); });
}

DocumentPreviewPage::DocumentPreviewPage(const AppContext& context, DocumentPage page, DocumentPaint paint,
                                         QString fileName, QWidget* parent)
    : DocumentPreviewPage(context, std::move(page), std::move(fileName), parent)
{
    m_paint = std::move(paint);
    showDocument(bool(m_paint));
}

DocumentPreviewPage::DocumentPreviewPage(const AppContext& context, DocumentPage page, Build build,
                                         QString fileName, QWidget* parent)
    : DocumentPreviewPage(context, std::move(page), std::move(fileName), parent)
{
    // The build must be stored before `rebuild` runs, as `rebuild` looks at it first.
    // `showDocument(false)` disables the actions but also reveals the failure label, still without
    // text, so that is hidden again until the build has an outcome.
    m_build = std::move(build);
    showDocument(false);
    m_failure->hide();
    rebuild();
}

DocumentPreviewPage::~DocumentPreviewPage()
{
    // The preview paints on the printer: it goes first.
    delete m_preview;
    // A QPrinter is no QObject and has no parent to free it, so the page owns it. Left to the base
    // class, the preview would be destroyed after this body, with its printer already gone.
    delete m_printer;
}

// A button is enabled when there is a document and its own action is not running, so a rebuild
// that ends while the print dialog is open does not enable printing a second time.
void DocumentPreviewPage::showDocument(bool ready)
{
    m_failure->setVisible(!ready);
    m_preview->setVisible(ready);
    m_print->setEnabled(ready && !m_printing);
    if (m_share)
        m_share->setEnabled(ready && !m_sharing);
    if (ready)
        m_preview->updatePreview();
}

// Changes the paper of the preview and of later print jobs, which read `m_paper`. The shared PDF
// is made from `m_page` and keeps the document's own paper.
void DocumentPreviewPage::setPaper(const QPageLayout& paper)
{
    m_paper = paper;
    m_printer->setPageLayout(m_paper);
    if (m_paint)
        m_preview->updatePreview();
}

QList<QPushButton*> DocumentPreviewPage::offerA4AndLetter(const QPageLayout& a4, const QPageLayout& letter)
{
    auto* onA4 = new QPushButton(QStringLiteral("A4"), this);
    auto* onLetter = new QPushButton(QStringLiteral("Letter"), this);
    const QList<std::pair<QPushButton*, QPageLayout>> choices{{onA4, a4}, {onLetter, letter}};
    for (const auto& [button, paper] : choices) {
        button->setCheckable(true);
        button->setMinimumSize(72, 36);
        ui::makeToggle(button, ui::Theme::primary, 10);
        // After the actions, before the row's stretch.
        m_actions->insertWidget(m_actions->count() - 1, button);
        // Both check marks are set explicitly, since a click on the button already chosen would
        // otherwise uncheck it. The new paper goes in before the rebuild, so the pages built next
        // are shown on it.
        connect(button, &QPushButton::clicked, this, [this, onA4, onLetter, button = button, paper = paper] {
            onA4->setChecked(button == onA4);
            onLetter->setChecked(button == onLetter);
            setPaper(paper);
            rebuild();
        });
    }
    // Marks A4 without calling `setPaper`: until a click, the paper is the one the constructor
    // took from the document page.
    onA4->setChecked(true);
    return {onA4, onLetter};
}

void DocumentPreviewPage::setBarTitle(const QString& title)
{
    setTitle(title);
    if (m_barTitle)
        m_barTitle->setText(title);
}

QCoro::Task<> DocumentPreviewPage::rebuild()
{
    // A page constructed with a ready painting has no build; it just shows that painting again.
    if (!m_build) {
        showDocument(bool(m_paint));
        co_return;
    }
    // The guard lives in the coroutine's frame, so it can still be asked once the page is
    // destroyed. The pages shown before stay up while the build runs.
    const ui::PageGuard guard(this);
    Result<DocumentPaint> built = co_await m_build();
    if (guard.gone())
        co_return;
    if (!built.ok()) {
        // Forgets the earlier document as well, so `print` and `share` return at once and cannot
        // send out pages the screen no longer shows.
        m_paint = nullptr;
        m_failure->setText(errorDescription(built.error()));
        showDocument(false);
        co_return;
    }
    m_paint = built.value();
    showDocument(true);
}

int DocumentPreviewPage::pageCount() const
{
    return m_preview->pageCount();
}

QCoro::Task<> DocumentPreviewPage::print()
{
    // The flag also stops a second direct call, which the disabled button alone would not.
    if (!m_paint || m_printing)
        co_return;
    const ui::PageGuard guard(this);
    m_printing = true;
    m_print->setEnabled(false);
    // A separate printer for the job: the preview's own is set to screen resolution and PDF
    // output.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(m_paper);
    printer.setFullPage(true);
    printer.setDocName(m_fileName);
    const bool accepted = co_await askToPrint(printer, this);
    if (guard.gone())
        co_return;
    // Asked again because a rebuild may have failed and cleared `m_paint` while the dialog was
    // open. A device that prints gets real text rather than outlines.
    if (accepted && m_paint)
        m_paint(printer, TextForm::Text);
    m_printing = false;
    m_print->setEnabled(bool(m_paint));
}

QCoro::Task<> DocumentPreviewPage::share()
{
    if (!m_paint || !m_context.share || m_sharing)
        co_return;
    const ui::PageGuard guard(this);
    m_sharing = true;
    m_share->setEnabled(false);
    const QString name = plainFileName(m_fileName);
    const QByteArray pdf = documentPdf(m_page, m_paint, name);
    const QString folder = m_context.files ? m_context.files->temporaryDirectory() : QDir::tempPath();
    const QString path = QDir(folder).filePath(name);
    Status written;
    if (m_context.files) {
        written = m_context.files->writeAll(path, pdf);
    } else {
        QFile file(path);
        // A short write counts as a failure too: `write` gives the number of bytes taken, or -1,
        // and either differs from the full size.
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
            written = Error::of(QLatin1StringView("file"), file.errorString());
    }
    // Starts as the result of writing, so a failed write skips the share sheet and is reported by
    // the same code below as a failed share.
    Status shared = written;
    if (written.ok()) {
        ShareSheet* sheet = m_context.share;
        const QList<SharedFile> files{SharedFile{path, QStringLiteral("application/pdf"), name}};
        shared = co_await sheet->share(files, QString(), QString());
        if (guard.gone())
            co_return;
    }
    m_sharing = false;
    m_share->setEnabled(bool(m_paint));
    if (!shared.ok()) {
        diag::log(QStringLiteral("❌ تعذرت مشاركة الملف: ") + shared.error().message);
        ui::SnackBarOptions options;
        // Saved but not handed on: the merchant is told where the file is.
        options.text = shared.error().code == kSharedFilesLeft
                           ? QStringLiteral("📁 تم حفظ الملف في المجلد: ") + shared.error().details
                           : QStringLiteral("تعذرت مشاركة الملف");
        // The message with a folder path stays 8 seconds instead of 4, as there is more to read.
        options.durationSeconds = shared.error().code == kSharedFilesLeft ? 8 : 4;
        ui::showSnackBar(this, options);
    }
}

} // namespace velto::receipts
