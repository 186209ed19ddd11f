/*
 * Shows the payments report in a preview page and lets the user switch between A4 and Letter. The
 * chosen paper lives in a shared pointer held by both the widget and the build callback given to
 * the base class. A click writes the new paper there, passes the sheet to the base and asks for a
 * rebuild, and the callback then reads the pointer to paint on the right size.
 */
#include "delegates/DelegatePaymentsPdfPreview.h"

#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace velto::delegates {

namespace {

// The report painted on the paper chosen: its values are the task's own, so it outlives the page.
QCoro::Task<Result<receipts::DocumentPaint>> reportPaint(DelegatePaymentsReport report,
                                                         std::shared_ptr<ReportPaper> paper)
{
    const Result<receipts::DocumentFont> font = receipts::loadDocumentFont(delegatePaymentsFontFile());
    if (!font.ok())
        co_return Error::of(QLatin1StringView("font"), QStringLiteral("تعذر تحميل خط التقرير"));
    const receipts::DocumentFont families = font.value();
    // The paper is copied out of the shared pointer here, so a finished painting keeps its size
    // even if another paper is chosen later.
    const ReportPaper chosen = *paper;
    const receipts::DocumentPaint paint = [report, families, chosen](QPagedPaintDevice& device,
                                                                     receipts::TextForm form) {
        paintDelegatePayments(device, form, report, families, chosen);
    };
    co_return paint;
}

} // namespace

// Creates the shared paper first and passes it on, because the callback needs it while the base
// class is being built, before m_paper exists.
DelegatePaymentsPdfPreview::DelegatePaymentsPdfPreview(const AppContext& context,
                                                       DelegatePaymentsReport report, QWidget* parent)
    : DelegatePaymentsPdfPreview(context, std::move(report), std::make_shared<ReportPaper>(ReportPaper::A4),
                                 parent)
{}

DelegatePaymentsPdfPreview::DelegatePaymentsPdfPreview(const AppContext& context,
                                                       DelegatePaymentsReport report,
                                                       std::shared_ptr<ReportPaper> paper, QWidget* parent)
    : receipts::DocumentPreviewPage(context, delegatePaymentsPaper(ReportPaper::A4),
                                    DocumentPreviewPage::Build([report = std::move(report), paper] {
                                        // The callback holds its own copy of the pointer. Bases
                                        // are initialised before members, so that copy is taken
                                        // before m_paper moves the parameter away.
                                        return reportPaint(report, paper);
                                    }),
                                    QStringLiteral("delegate_payments.pdf"), parent),
      m_paper(std::move(paper))
{
    setObjectName(QStringLiteral("DelegatePaymentsPdfPreview"));
    m_a4 = new QPushButton(QStringLiteral("A4"), this);
    m_letter = new QPushButton(QStringLiteral("Letter"), this);
    // The index is worked out anew for each button, so with the stretch last, A4 goes in before it
    // and Letter follows between A4 and the stretch.
    for (QPushButton* b : {m_a4, m_letter}) {
        b->setCheckable(true);
        b->setMinimumSize(72, 36);
        ui::makeToggle(b, ui::Theme::primary, 10);
        // After the actions, before the row's stretch.
        actionRow()->insertWidget(actionRow()->count() - 1, b);
    }
    m_a4->setChecked(true);
    connect(m_a4, &QPushButton::clicked, this, [this] { choosePaper(ReportPaper::A4); });
    connect(m_letter, &QPushButton::clicked, this, [this] { choosePaper(ReportPaper::Letter); });
}

// The shared value is written first, since the rebuild reads it.
void DelegatePaymentsPdfPreview::choosePaper(ReportPaper paper)
{
    *m_paper = paper;
    // Both states are set by hand because a click on the checked button unchecks it. setChecked
    // does not emit clicked, so this does not call back into the method.
    m_a4->setChecked(paper == ReportPaper::A4);
    m_letter->setChecked(paper == ReportPaper::Letter);
    setPaper(delegatePaymentsPaper(paper).pageLayout());
    rebuild();
}

} // namespace velto::delegates
