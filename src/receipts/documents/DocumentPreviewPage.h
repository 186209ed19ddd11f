#pragma once

#include "core/Result.h"
#include "receipts/documents/DocumentPainter.h"
#include "ui/Page.h"

#include <QCoro/QCoroTask>
#include <QPageLayout>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPrinter;
class QPrintPreviewWidget;
class QPushButton;

namespace velto {
struct AppContext;
}

namespace velto::receipts {

// "معاينة قبل الطباعة": a document shown page by page on its own paper, with a print action (the
// system print dialog, the job named after the file) and, where the machine can share, a share
// action (the PDF written to the temporary folder under the file name and handed to the share
// sheet). The paper is the document's own; a page that offers other paper adds its choice to the
// action row and calls `setPaper`.
class DocumentPreviewPage : public ui::Page
{
    Q_OBJECT
public:
    // Builds the document afresh (its reads may run again): its painting, or why it failed, which
    // the page then shows in place of the pages. The page may close while a build runs: a build
    // returns the task of a function given its values, never a coroutine lambda with captures.
    using Build = std::function<QCoro::Task<Result<DocumentPaint>>()>;

    DocumentPreviewPage(const AppContext& context, DocumentPage page, DocumentPaint paint, QString fileName,
                        QWidget* parent = nullptr);
    DocumentPreviewPage(const AppContext& context, DocumentPage page, Build build, QString fileName,
                        QWidget* parent = nullptr);
    ~DocumentPreviewPage() override;

    QString fileName() const { return m_fileName; }
    const DocumentPage& documentPage() const { return m_page; }
    QPageLayout paper() const { return m_paper; }

    // Runs the build again (when there is one) and shows its pages.
    QCoro::Task<> rebuild();
    // The print dialog and, when accepted, the document on the chosen printer.
    QCoro::Task<> print();
    // The document as a PDF file handed to the share sheet.
    QCoro::Task<> share();

    int pageCount() const;
    QPushButton* printButton() const { return m_print; }
    // Null where the machine cannot share.
    QPushButton* shareButton() const { return m_share; }
    QLabel* failureText() const { return m_failure; }
    QPrintPreviewWidget* preview() const { return m_preview; }

protected:
    // The row under the bar that holds the actions, at the reading start.
    QHBoxLayout* actionRow() const { return m_actions; }
    // Shows (and prints) the document on other paper: the document keeps its own layout, fitted
    // to the paper.
    void setPaper(const QPageLayout& paper);
    // Offers A4 (chosen at first) and Letter after the actions; a choice shows the document, built
    // again, on that paper. Gives the two buttons, A4 first.
    QList<QPushButton*> offerA4AndLetter(const QPageLayout& a4, const QPageLayout& letter);
    // The title in the page's bar, for a preview named its own way.
    void setBarTitle(const QString& title);

private:
    DocumentPreviewPage(const AppContext& context, DocumentPage page, QString fileName, QWidget* parent);
    void showDocument(bool ready);

    const AppContext& m_context;
    DocumentPage m_page;
    QPageLayout m_paper;
    QString m_fileName;
    Build m_build;
    DocumentPaint m_paint;
    QPrinter* m_printer;
    QPrintPreviewWidget* m_preview = nullptr;
    QHBoxLayout* m_actions = nullptr;
    QLabel* m_failure = nullptr;
    QLabel* m_barTitle = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_share = nullptr;
    bool m_printing = false;
    bool m_sharing = false;
};

} // namespace velto::receipts
