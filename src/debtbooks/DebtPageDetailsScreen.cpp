/*
 * Builds the details view of one debt page and redraws it from DebtPageDetailsState. The
 * constructor makes the state and a fixed frame, a stack with a loading view and a scroll area,
 * and then render() fills the column inside that area. Each changed signal of the state runs
 * render() again, which throws the old cards away and builds new ones from the page row and the
 * payments, so no widget has to be updated in place. The edit button opens a sheet that works on
 * the same state object, and a saved edit comes back by the same signal.
 */
#include "debtbooks/DebtPageDetailsScreen.h"

#include "common/views/PresentationPieces.h"
#include "debtbooks/DebtBookRules.h"
#include "debtbooks/DebtPageDetailsState.h"
#include "debtbooks/DebtPageRules.h"
#include "debtbooks/DebtViews.h"
#include "debtbooks/EditDebtPageSheet.h"
#include "debtbooks/PreviousPaymentCard.h"
#include "ui/BackBar.h"
#include "ui/FilledButton.h"
#include "ui/GrowInPicture.h"
#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velto::debtbooks {

namespace {

// Only the figure goes through leftToRight; the Arabic currency suffix is joined on afterwards and
// stays outside it. With the "#,##0" pattern, 1500 reads 1,500 before the suffix.
QString money(double amount)
{
    return leftToRight(formatPageAmount(amount)) + QStringLiteral(" د.ع");
}

// One label over its value; the label names the value for tests and readers alike.
QWidget* labelOverValue(const QString& label, const QString& value, const QColor& colour, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QLabel* caption = ui::textLabel(label, 13, QFont::Normal, box);
    ui::setTextColour(caption, ui::Theme::secondaryText);
    QLabel* shown = ui::textLabel(value, 16, QFont::Medium, box);
    // The object name carries the label text, and infoValue() finds the value by it. Two lines
    // with the same label would share one name, and the lookup would give just one of them, so
    // labels on the card have to differ.
    shown->setObjectName(QStringLiteral("info:") + label);
    shown->setWordWrap(true);
    // A default-made QColor is invalid and means the theme's ordinary text colour; rows without a
    // colour of their own pass {} for this.
    ui::setTextColour(shown, colour.isValid() ? colour : ui::Theme::textColor);
    // A number or a date alone still starts where an Arabic value does.
    ui::alignToLineStart(shown);
    column->addWidget(caption);
    column->addWidget(shown);
    return box;
}

// A line of the information card: the icon, then one or two label-over-value columns.
QWidget* pageInfoRow(const QString& icon, const QList<std::pair<QString, QString>>& pairs,
                     const QColor& colour, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(12);
    line->addWidget(ui::iconLabel(icon, ui::Theme::blue, 24, row), 0, Qt::AlignTop);
    // Each column gets stretch 1, so two pairs such as total debt and total paid share the width
    // left by the icon, and a single pair takes all of it. The colour applies to the value of
    // every pair in the row.
    for (const auto& [label, value] : pairs)
        line->addWidget(labelOverValue(label, value, colour, row), 1);
    return row;
}

QLabel* heading(const QString& text, QWidget* parent)
{
    QLabel* label = ui::textLabel(text, 18, QFont::Bold, parent);
    ui::setTextColour(label, ui::Theme::blueDark);
    return label;
}

} // namespace

// The order of the steps matters. The stack, the placeholder and the column must exist before
// render() runs, and the signals are connected before loading starts, so that a change or notice
// sent by the load is not missed. The state is a child of the screen and goes away with it.
DebtPageDetailsScreen::DebtPageDetailsScreen(AppContext& context, RowMap page, QWidget* parent)
    : ui::Page(parent), m_state(new DebtPageDetailsState(context, std::move(page), this))
{
    setObjectName(QStringLiteral("DebtPageDetailsScreen"));
    const QString title = QStringLiteral("تفاصيل الصفحة الحالية");
    setTitle(title);
    ui::setSurface(this, ui::Theme::mutedSurface);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QWidget* bar = ui::backBar(this, title);
    ui::setBottomRoundedSurface(bar, ui::Theme::blueDark, 20);
    layout->addWidget(bar);

    m_body = new QStackedWidget(this);
    m_placeholder = views::detailsLoadingShimmer(m_body);
    // The placeholder is added first and the scroll area second. render() reaches the scroll area
    // as widget(1), so another view put between them would break the switch.
    m_body->addWidget(m_placeholder);
    auto* scroll = new QScrollArea(m_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    ui::setSurface(content, ui::Theme::mutedSurface);
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* holder = new QWidget(content);
    m_column = new QVBoxLayout(holder);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(12);
    outer->addWidget(holder);
    // The stretch below the holder takes the spare height, so a short page keeps its cards at the
    // top instead of spreading them over the view.
    outer->addStretch();
    scroll->setWidget(content);
    m_body->addWidget(scroll);
    layout->addWidget(m_body, 1);
    // A picture of the column grows in once it first shows, after the loading view; an effect over
    // the scroll area itself comes out blank or garbled at full width.
    ui::growInPicture(scroll, ui::GrowInLook{});

    connect(m_state, &DebtPageDetailsState::changed, this, &DebtPageDetailsScreen::render);
    connect(m_state, &DebtPageDetailsState::notice, this,
            [this](const Notice& n) { showDebtNotice(this, n); });
    // This first drawing runs while isLoading() is still true, so the loading view is in front and
    // the card is already built behind it. The load then draws again with the payments when it
    // ends.
    render();
    m_state->loadDebtPagePayments();
}

bool DebtPageDetailsScreen::showsPlaceholder() const
{
    return m_body->currentWidget() == m_placeholder;
}

// Searches the whole screen for the label named by labelOverValue(). The text comes back as
// displayed, with a currency suffix, a dash or a "not available" wording where the card shows one.
QString DebtPageDetailsScreen::infoValue(const QString& label) const
{
    const auto* shown = findChild<QLabel*>(QStringLiteral("info:") + label);
    return shown ? shown->text() : QString();
}

// Empties the column and builds it again from the state, so it may run any number of times. It
// reads the state and never changes it, which matters because it runs in answer to the state's own
// signal.
void DebtPageDetailsScreen::render()
{
    m_body->setCurrentWidget(m_state->isLoading() ? m_placeholder : m_body->widget(1));
    // The content is drawn afresh from the page row and the payments at each change.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        // The widget is deleted at once and not by deleteLater(), so no old label with the same
        // object name is left for infoValue() to find. The layout item does not own its widget,
        // hence the two deletes. Since the edit button goes too, changed must not be emitted while
        // that button's click is still being handled.
        delete item->widget();
        delete item;
    }
    // The cards are made as children of the holder that carries the column, not of the screen, so
    // they scroll with it.
    QWidget* parent = m_column->parentWidget();
    // A reference to the state's own row. It is used only within this call, which has no
    // suspension point.
    const RowMap& page = m_state->page();

    auto* info = new QWidget(parent);
    info->setObjectName(QStringLiteral("pageInfoCard"));
    ui::setSurface(info, ui::Theme::background, 16, ui::Theme::divider);
    auto* lines = new QVBoxLayout(info);
    lines->setContentsMargins(16, 14, 16, 14);
    lines->setSpacing(6);
    lines->addWidget(heading(QStringLiteral("معلومات الصفحة"), info));
    // The name is read from the embedded customer row and not from client_name. applyPageEdit()
    // writes both, so a newly chosen customer shows here after an edit.
    const QString customer = page.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name"));
    const auto orDash = [&page](const char* column) {
        const QString text = page.text(QString::fromLatin1(column));
        return text.isEmpty() ? QStringLiteral("-") : text;
    };
    // A missing limit counts 0 here, and 0 or less is shown as "not set", the same rule
    // exceedsCreditLimit() follows. A limit of 250000 is shown as an amount.
    const double limit = detailAmount(page.value(QStringLiteral("credit_limit")));
    const QString none = QStringLiteral("غير متوفر");
    // An empty or unreadable date gives the "not available" wording; only a date that reads goes
    // through leftToRight.
    const auto dateOf = [&page, &none](const char* column) {
        const auto day = detailDate(page.text(QString::fromLatin1(column)));
        return day ? leftToRight(*day) : none;
    };
    lines->addWidget(pageInfoRow(
        QStringLiteral("person"),
        {{QStringLiteral("اسم الزبون"), customer.isEmpty() ? QStringLiteral("بدون اسم") : customer}}, {},
        info));
    lines->addWidget(pageInfoRow(QStringLiteral("description"),
                                 {{QStringLiteral("اسم الصفحة"), orDash("page_name")}}, {}, info));
    lines->addWidget(pageInfoRow(QStringLiteral("tag"),
                                 {{QStringLiteral("رقم الصفحة"), orDash("page_number")}}, {}, info));
    lines->addWidget(pageInfoRow(
        QStringLiteral("account_balance_wallet"),
        {{QStringLiteral("السقف المالي"), limit > 0 ? money(limit) : QStringLiteral("غير محدد")}}, {}, info));
    // These totals are fields of the page row, not sums of the payments listed below. An edit
    // leaves them alone, since applyPageEdit() does not write them.
    lines->addWidget(pageInfoRow(
        QStringLiteral("receipt_long"),
        {{QStringLiteral("إجمالي الدين"), money(detailAmount(page.value(QStringLiteral("total_debt"))))},
         {QStringLiteral("إجمالي المدفوع"), money(detailAmount(page.value(QStringLiteral("total_paid"))))}},
        {}, info));
    // The only row with a colour of its own: what is still owed stands out in red.
    lines->addWidget(pageInfoRow(QStringLiteral("hourglass_bottom"),
                                 {{QStringLiteral("المتبقي على الصفحة"),
                                   money(detailAmount(page.value(QStringLiteral("remaining"))))}},
                                 ui::Theme::red, info));
    lines->addWidget(pageInfoRow(QStringLiteral("event"),
                                 {{QStringLiteral("تاريخ إنشاء الصفحة"), dateOf("created_at")},
                                  {QStringLiteral("تاريخ الاستحقاق"), dateOf("due_date")}},
                                 {}, info));
    m_column->addWidget(info);

    m_column->addWidget(heading(QStringLiteral("التسديدات السابقة"), parent));
    const RowList& payments = m_state->payments();
    // The list is empty both when the page has no payments and when the first load failed. The
    // same line is shown for the two cases, and the total bar is left out.
    if (payments.isEmpty()) {
        QLabel* empty = ui::centredLabel(QStringLiteral("لا توجد تسديدات بعد"), 15, QFont::Normal, parent);
        empty->setObjectName(QStringLiteral("noPayments"));
        ui::setTextColour(empty, ui::Theme::grey);
        m_column->addWidget(empty);
    } else {
        for (qsizetype i = 0; i < payments.size(); ++i)
            m_column->addWidget(new PreviousPaymentCard(int(i), payments.at(i), parent));
        auto* total = new QWidget(parent);
        ui::setTintedSurface(total, ui::Theme::blue, 14);
        auto* row = new QHBoxLayout(total);
        row->setContentsMargins(16, 12, 16, 12);
        QLabel* label = ui::textLabel(QStringLiteral("إجمالي التسديدات:"), 16, QFont::Bold, total);
        // Added up from the payments just listed, so it agrees with the cards above it. It is
        // worked out apart from the total_paid field shown on the information card.
        QLabel* sum = ui::textLabel(money(paymentsTotal(payments)), 16, QFont::Bold, total);
        sum->setObjectName(QStringLiteral("paymentsTotal"));
        for (QLabel* l : {label, sum})
            ui::setTextColour(l, ui::Theme::blueDark);
        row->addWidget(label, 1);
        row->addWidget(sum);
        m_column->addWidget(total);
    }
    auto* edit = new ui::FilledButton(QStringLiteral("تعديل بيانات الصفحة"), ui::Theme::orange,
                                      QStringLiteral("edit"), parent);
    edit->setObjectName(QStringLiteral("editPage"));
    edit->setMinimumHeight(50);
    // The returned task is dropped. A QCoro task runs on without its handle, so the sheet stays
    // open and the answer is simply not used here.
    connect(edit, &QPushButton::clicked, this, [this] { openEditDebtPageSheet(); });
    m_column->addWidget(edit);
}

// Completes when the sheet closes. After the await only the local answer is read and nothing of
// the screen, so no guard against a destroyed screen is needed at this point.
QCoro::Task<bool> DebtPageDetailsScreen::openEditDebtPageSheet()
{
    ui::SheetOptions options;
    // The sheet cannot be dragged to another size, yet pulling it down still closes it.
    options.draggable = false;
    options.dragDownToClose = true;
    options.max = 0.85;
    options.cornerRadius = 30;
    options.barrierColor = ui::Theme::shade(153);
    // The sheet is given the screen's own state, so an edit saved through it changes the row this
    // screen draws from.
    const QVariant saved = co_await ui::showBottomSheet(this, new EditDebtPageSheet(*m_state), options);
    // An invalid QVariant reads as false, so a sheet closed without an answer counts as not saved.
    co_return saved.toBool();
}

} // namespace velto::debtbooks
