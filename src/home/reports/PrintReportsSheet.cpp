/*
 * Builds the sheet on which the user picks one of four installment reports and ties each choice to
 * its loading and printing. A tap goes to a shared run state, which loads the rows and then calls
 * back into the print function selected here. The state answers through signals: one refreshes the
 * busy marks, one closes the sheet and one carries a failure message. A run holds its own share of
 * that state and can outlast the sheet, so what it calls back into must not rely on the sheet
 * being alive.
 */
#include "home/reports/PrintReportsSheet.h"

#include "common/views/NoticeSnackBar.h"
#include "home/reports/ReportChoiceRow.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/PushButton.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velto::home {

namespace {

struct ChoiceLook
{
    ReportChoice choice;
    const char* icon;
    QColor colour;
    QString title;
    QString description;
    bool mirrorIcon;
};

// The list order is the order on screen; rows are stored by enum value, so entries can be moved
// without breaking the lookup. Each value in `kReportChoices` needs an entry, because `render`
// uses the row it finds for it.
QList<ChoiceLook> choiceLooks()
{
    return {
        {ReportChoice::Simplified, "receipt_long", ui::Theme::blue, QStringLiteral("طباعة مبسّطة"),
         QStringLiteral("يستعرض هذا التقرير آخر تفاصيل الدفعات الخاصة بالزبائن"), false},
        {ReportChoice::ProfitAmount, "attach_money", ui::Theme::green, QStringLiteral("طباعة مفصلة بالربح"),
         QStringLiteral("يعرض هذا التقرير طباعة مفصلة لمبلغ الربح لكل فاتورة"), false},
        {ReportChoice::ProfitRate, "percent", ui::Theme::green, QStringLiteral("طباعة مفصلة بالنسبة"),
         QStringLiteral("يعرض هذا التقرير طباعة مفصلة بنسبة الربح"), false},
        {ReportChoice::Daily, "event_note", ui::Theme::orange, QStringLiteral("طباعة الأقساط اليومية"),
         QStringLiteral("يظهر كل العملاء والمبالغ الكلية والواصل والتسديد اليومي لليوم الحالي"), true},
    };
}

// The printer in a round badge over the title.
QLabel* printerBadge(QWidget* parent)
{
    constexpr int size = 64;
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // The picture is made in device pixels but painted in logical ones: at a ratio of 2 it holds
    // 128 by 128 pixels, while the drawing below still works in 64 by 64.
    QPixmap picture(QSize(size, size) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is handed to the label; a pixmap
        // should not be shared while it is still being painted on.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::Theme::tint(ui::Theme::primary, 0x26));
        painter.drawEllipse(QRectF(0, 0, size, size));
        // (64 - 32) / 2 = 16, which centres the icon in the circle.
        painter.drawPixmap(QPoint((size - 32) / 2, (size - 32) / 2),
                           ui::iconPixmap(QStringLiteral("print"), ui::Theme::primary, 32, ratio));
    }
    auto* badge = new QLabel(parent);
    badge->setPixmap(picture);
    badge->setFixedSize(size, size);
    return badge;
}

// Not a coroutine itself: it hands on the task of the print function it picks. It is called once
// the rows are loaded, and `home` is read only then, so a page destroyed meanwhile is passed as
// null instead of as a dangling pointer.
QCoro::Task<Status> printChoice(QPointer<QWidget> home, AppContext& context, ReportPrintStep print,
                                ReportChoice choice, RowList rows)
{
    switch (choice) {
    case ReportChoice::Simplified:
        return printAllInstallmentsReport(home.data(), context, std::move(rows), std::move(print));
    case ReportChoice::ProfitAmount:
        return printProfitAmountReport(home.data(), context, std::move(rows), std::move(print));
    case ReportChoice::ProfitRate:
        return printProfitRateReport(home.data(), context, std::move(rows), std::move(print));
    // Leaves the switch for the return below it, so that every path through the function returns a
    // task.
    case ReportChoice::Daily:
        break;
    }
    return printDailyInstallmentsReport(home.data(), context, std::move(rows), std::move(print));
}

} // namespace

PrintReportsSheet::PrintReportsSheet(QWidget* home, AppContext& context, ReportPrintStep print,
                                     QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PrintReportsSheet"));
    // The print callback captures this guarded pointer and the context's address, but not the
    // sheet, which may be gone when the callback runs. The context itself must outlive any run.
    const QPointer<QWidget> homePage = home;
    AppContext* ctx = &context;
    m_state = std::make_shared<PrintReportsState>(
        context, [homePage, ctx, print](ReportChoice choice, RowList rows) {
            return printChoice(homePage, *ctx, print, choice, std::move(rows));
        });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* body = new QWidget;
    ui::setSurface(body, ui::Theme::background);
    scroll->setWidget(body);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(20, 12, 20, 20);
    layout->setSpacing(0);

    layout->addWidget(printerBadge(body), 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    QLabel* title = ui::centredLabel(QStringLiteral("خيارات الطباعة"), 22, QFont::Bold, body);
    ui::setTextColour(title, ui::Theme::textColor);
    layout->addWidget(title);
    layout->addSpacing(6);
    QLabel* prompt =
        ui::centredLabel(QStringLiteral("اختر نوع تقرير الفواتير الذي تريده"), 14, QFont::Normal, body);
    ui::setTextColour(prompt, ui::Theme::secondaryText);
    layout->addWidget(prompt);
    layout->addSpacing(20);

    auto* card = new QWidget(body);
    card->setObjectName(QStringLiteral("reportChoices"));
    ui::setSurface(card, ui::Theme::background, 16, ui::Theme::divider);
    auto* choices = new QVBoxLayout(card);
    choices->setContentsMargins(0, 4, 0, 4);
    choices->setSpacing(0);
    const QList<ChoiceLook> looks = choiceLooks();
    for (qsizetype i = 0; i < looks.size(); ++i) {
        const ChoiceLook& look = looks.at(i);
        if (i > 0)
            choices->addWidget(ui::horizontalDivider(card));
        auto* row = new ReportChoiceRow(QString::fromLatin1(look.icon), look.colour, look.title,
                                        look.description, look.mirrorIcon, card);
        row->setObjectName(QStringLiteral("reportChoice%1").arg(int(look.choice)));
        // Copied so that the click handler holds the value itself; `looks` ends with the
        // constructor, and a reference into it would dangle.
        const ReportChoice choice = look.choice;
        connect(row, &QAbstractButton::clicked, this, [this, choice] { choose(choice); });
        // `at` checks the range, so the enum values must stay within 0 to 3 for the four places.
        m_rows.at(std::size_t(choice)) = row;
        choices->addWidget(row);
    }
    layout->addWidget(card);
    layout->addSpacing(20);

    m_cancel = new ui::PushButton(QStringLiteral("إلغاء"), body);
    m_cancel->setObjectName(QStringLiteral("cancelReports"));
    m_cancel->setMinimumHeight(48);
    ui::makeOutlined(m_cancel, ui::Theme::secondaryText, 12);
    // Closing the sheet does not stop a run in progress; if that run fails later, its message goes
    // to the home page.
    connect(m_cancel, &QPushButton::clicked, this, [this] { ui::closeOverlay(this); });
    layout->addWidget(m_cancel);
    layout->addStretch();

    connect(m_state.get(), &PrintReportsState::changed, this, &PrintReportsSheet::render);
    // The user may have closed the sheet while the report was being prepared, so a finished run
    // must not close it a second time.
    connect(m_state.get(), &PrintReportsState::finished, this, [this] {
        if (!ui::isInClosedOverlay(this))
            ui::closeOverlay(this);
    });
    // A failure is told over the sheet while it is open, else on the home page.
    const QPointer<PrintReportsSheet> sheet = this;
    // The state, not the sheet, is the context object here, so the connection lasts after the
    // sheet is destroyed. With both pages gone the message is dropped.
    connect(m_state.get(), &PrintReportsState::notice, m_state.get(), [sheet, homePage](const Notice& n) {
        if (sheet && !ui::isInClosedOverlay(sheet))
            showNotice(sheet, n);
        else if (homePage)
            showNotice(homePage, n);
    });
    render();
}

// Sets each row afresh from the state, so it can be called at any time and as often as needed.
void PrintReportsSheet::render()
{
    for (ReportChoice choice : kReportChoices)
        choiceRow(choice)->setBusy(m_state->isBusy(choice));
}

void PrintReportsSheet::choose(ReportChoice choice)
{
    if (m_state->anyBusy())
        return;
    // The returned task is dropped on purpose: a QCoro task starts at once and carries on without
    // its handle, while the shared pointer passed in keeps the state alive.
    PrintReportsState::run(m_state, choice);
}

QCoro::Task<> showPrintReportsSheet(QWidget* anchor, AppContext& context, ReportPrintStep print)
{
    ui::SheetOptions options;
    options.initial = 0.85;
    options.min = 0.4;
    options.max = 0.9;
    options.handleSize = QSize(40, 4);
    // `anchor` serves twice: as the home page for dialogs and late messages, and as the widget the
    // sheet is opened over.
    auto* sheet = new PrintReportsSheet(anchor, context, std::move(print));
    co_await ui::showBottomSheet(anchor, sheet, options);
}

} // namespace velto::home
