#include "accounts/StatementPreviewScreen.h"

#include "ui/FilledButton.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::accounts {

namespace {

QPageLayout layoutOf(StatementPreviewScreen::Paper paper)
{
    // The whole sheet is painted: the statement keeps its own 2 cm margins on either paper.
    const QPageSize size(paper == StatementPreviewScreen::Paper::Letter ? QPageSize::Letter : QPageSize::A4);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

} // namespace

StatementPreviewScreen::StatementPreviewScreen(Build build, StatementStyle style, QStringList fontFamilies,
                                               QWidget* parent)
    : ui::Page(parent), m_build(std::move(build)), m_style(style), m_families(std::move(fontFamilies)),
      m_printer(new QPrinter(QPrinter::ScreenResolution))
{
    setObjectName(QStringLiteral("StatementPreviewScreen"));
    setTitle(QStringLiteral("معاينة قبل الطباعة"));
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setDocName(QStringLiteral("كشف_الأقساط"));
    m_printer->setFullPage(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);

    auto* bar = new QHBoxLayout;
    auto* back = new QPushButton(this);
    back->setObjectName(QStringLiteral("backButton"));
    back->setIcon(ui::icon(QStringLiteral("arrow_forward"), ui::Theme::textColor, 26));
    back->setIconSize(QSize(26, 26));
    back->setToolTip(QStringLiteral("رجوع"));
    ui::makeBare(back);
    bar->addWidget(back);
    QLabel* title = ui::centredLabel(QStringLiteral("معاينة قبل الطباعة"), 20, QFont::Bold, this);
    bar->addWidget(title, 1);
    m_a4 = new QPushButton(QStringLiteral("A4"), this);
    m_letter = new QPushButton(QStringLiteral("Letter"), this);
    for (QPushButton* b : {m_a4, m_letter}) {
        b->setCheckable(true);
        b->setMinimumSize(72, 36);
        ui::makeToggle(b, ui::Theme::primary, 10);
        bar->addWidget(b);
    }
    m_a4->setChecked(true);
    m_print =
        new ui::FilledButton(QStringLiteral("طباعة"), ui::Theme::primary, QStringLiteral("print"), this, 10);
    m_print->setObjectName(QStringLiteral("printButton"));
    bar->addWidget(m_print);
    layout->addLayout(bar);

    m_failure = ui::centredLabel(QString(), 16, QFont::Bold, this);
    ui::setTextColour(m_failure, ui::Theme::errorText);
    m_failure->setWordWrap(true);
    m_failure->hide();
    layout->addWidget(m_failure);
    m_preview = new QPrintPreviewWidget(m_printer, this);
    m_preview->setObjectName(QStringLiteral("statementPreview"));
    m_preview->setZoomMode(QPrintPreviewWidget::FitToWidth);
    layout->addWidget(m_preview, 1);

    connect(back, &QPushButton::clicked, this, [this] { finish(); });
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &StatementPreviewScreen::paint);
    connect(m_a4, &QPushButton::clicked, this, [this] { choosePaper(Paper::A4); });
    connect(m_letter, &QPushButton::clicked, this, [this] { choosePaper(Paper::Letter); });
    connect(m_print, &QPushButton::clicked, this, &StatementPreviewScreen::print);
    m_printer->setPageLayout(layoutOf(m_paper));
    rebuild();
}

StatementPreviewScreen::~StatementPreviewScreen()
{
    delete m_preview;
    delete m_printer;
}

void StatementPreviewScreen::choosePaper(Paper paper)
{
    m_paper = paper;
    m_a4->setChecked(paper == Paper::A4);
    m_letter->setChecked(paper == Paper::Letter);
    m_printer->setPageLayout(layoutOf(paper));
    rebuild();
}

QCoro::Task<> StatementPreviewScreen::rebuild()
{
    const ui::PageGuard guard(this);
    Result<QList<StatementData>> built = co_await m_build();
    if (guard.gone())
        co_return;
    m_failure->setVisible(!built.ok());
    m_preview->setVisible(built.ok());
    m_print->setEnabled(built.ok());
    if (!built.ok()) {
        m_failure->setText(built.error().message);
        co_return;
    }
    m_statements = built.value();
    m_preview->updatePreview();
}

int StatementPreviewScreen::pageCount() const
{
    return m_preview->pageCount();
}

void StatementPreviewScreen::paint(QPrinter* printer)
{
    if (m_statements.isEmpty())
        return;
    // The preview replays what was painted in its own direction: it is given the glyphs laid out.
    paintStatements(*printer, m_statements, m_style, m_families,
                    printer == m_printer ? TextForm::Outlines : TextForm::Text);
}

void StatementPreviewScreen::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layoutOf(m_paper));
    printer.setFullPage(true);
    printer.setDocName(m_printer->docName());
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        paint(&printer);
}

} // namespace velto::accounts
