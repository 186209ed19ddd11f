/*
 * Shows statements in a print preview and lets the user switch the paper between A4 and Letter.
 * The page is given a build step that reads the statements and wraps them in a paint function,
 * which can then be run for a device without reading again. Choosing a paper sets the page layout
 * and rebuilds, so the read is repeated.
 */
#include "accounts/StatementPreviewScreen.h"

#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPushButton>

namespace velto::accounts {

namespace {

QPageLayout layoutOf(StatementPreviewScreen::Paper paper)
{
    // Letter gets margins of 72 points, one inch, on each side.
    if (paper == StatementPreviewScreen::Paper::Letter)
        return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(72, 72, 72, 72),
                           QPageLayout::Point);
    return receipts::DocumentPage::a4Portrait().pageLayout();
}

// The statements read and painted: the values the painting needs are its own, so it outlives the
// screen's build call.
QCoro::Task<Result<receipts::DocumentPaint>>
statementPaint(StatementPreviewScreen::Build build, receipts::StatementStyle style, QStringList families)
{
    Result<QList<receipts::StatementData>> built = co_await build();
    // A failed read is passed on as it is, and no paint function is made.
    if (!built.ok())
        co_return built.error();
    const QList<receipts::StatementData> statements = built.value();
    const receipts::DocumentPaint paint = [statements, style, families](QPagedPaintDevice& device,
                                                                        receipts::TextForm form) {
        // With no statements the device is left untouched, so no painter is opened on it.
        if (!statements.isEmpty())
            receipts::paintStatements(device, statements, style, families, form);
    };
    co_return paint;
}

} // namespace

// The build function, style and font families are moved or copied into the lambda, so each run of
// it can start a fresh read.
StatementPreviewScreen::StatementPreviewScreen(const AppContext& context, Build build,
                                               receipts::StatementStyle style, QStringList fontFamilies,
                                               QWidget* parent)
    : receipts::DocumentPreviewPage(
          context, receipts::DocumentPage::a4Portrait(),
          DocumentPreviewPage::Build([build = std::move(build), style, families = std::move(fontFamilies)] {
              return statementPaint(build, style, families);
          }),
          QStringLiteral("كشف_الأقساط.pdf"), parent)
{
    setObjectName(QStringLiteral("StatementPreviewScreen"));
    m_a4 = new QPushButton(QStringLiteral("A4"), this);
    m_letter = new QPushButton(QStringLiteral("Letter"), this);
    for (QPushButton* b : {m_a4, m_letter}) {
        b->setCheckable(true);
        b->setMinimumSize(72, 36);
        ui::makeToggle(b, ui::Theme::primary, 10);
        // After the actions, before the row's stretch.
        actionRow()->insertWidget(actionRow()->count() - 1, b);
    }
    // Matches the initial m_paper and the A4 page given to the base class, so no rebuild is needed
    // here.
    m_a4->setChecked(true);
    connect(m_a4, &QPushButton::clicked, this, [this] { choosePaper(Paper::A4); });
    connect(m_letter, &QPushButton::clicked, this, [this] { choosePaper(Paper::Letter); });
}

void StatementPreviewScreen::choosePaper(Paper paper)
{
    m_paper = paper;
    // Both states are set outright, because a click toggles a checkable button: pressing the
    // chosen one again would otherwise leave it unchecked.
    m_a4->setChecked(paper == Paper::A4);
    m_letter->setChecked(paper == Paper::Letter);
    // The paper must be in place before the rebuild that paints for it.
    setPaper(layoutOf(paper));
    rebuild();
}

} // namespace velto::accounts
