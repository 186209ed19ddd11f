/*
 * A bottom sheet that lets the user draft a start and an end day and hands both back on
 * confirmation. ask() shows the sheet and waits; pick() changes one draft at a time through the
 * date picker, and showDrafts() writes both onto the tiles. The drafts live in the sheet, so the
 * caller's period stays as it was until the confirm button returns a Period.
 */
#include "installments/SearchPeriodSheet.h"

#include "ui/Animations.h"
#include "ui/DatePicker.h"
#include "ui/FilledButton.h"
#include "ui/Icons.h"
#include "ui/Page.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::installments {

namespace {

// The earliest day a period may start on.
const QDate kFirstDay{2020, 1, 1};

QPushButton* dayTile(const QString& name, bool editMark, QWidget* parent)
{
    auto* tile = new ui::PushButton(QString(), parent);
    tile->setObjectName(name);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setIcon(ui::icon(QStringLiteral("calendar_today"), ui::Theme::primary, 22));
    tile->setIconSize(QSize(22, 22));
    tile->setMinimumHeight(52);
    tile->setFont(ui::Theme::pixelFont(16));
    ui::makeOutlined(tile, ui::Theme::primary, 12);
    if (editMark) {
        // At the tile's far end, clear of the centred day.
        auto* row = new QHBoxLayout(tile);
        row->setContentsMargins(14, 0, 14, 0);
        row->addStretch();
        QLabel* mark = ui::iconLabel(QStringLiteral("edit"), ui::Theme::secondaryText, 20, tile);
        mark->setObjectName(QStringLiteral("periodEditMark"));
        // Lets a click on the mark reach the tile beneath it.
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(mark, 0, Qt::AlignVCenter);
    }
    return tile;
}

} // namespace

SearchPeriodSheet::SearchPeriodSheet(QDate from, QDate to, QDate today, const Look& look, QWidget* parent)
    : QWidget(parent), m_from(from), m_to(to), m_today(today)
{
    setObjectName(QStringLiteral("SearchPeriodSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 20);
    layout->setSpacing(14);
    QLabel* title = ui::centredLabel(QStringLiteral("تحديد فترة البحث"), 18, QFont::Bold, this);
    ui::setTextColour(title, ui::Theme::textColor);
    layout->addWidget(title);
    m_fromTile = dayTile(QStringLiteral("periodFrom"), look.editMarks, this);
    m_toTile = dayTile(QStringLiteral("periodTo"), look.editMarks, this);
    layout->addWidget(m_fromTile);
    layout->addWidget(m_toTile);
    m_confirm = new ui::FilledButton(QStringLiteral("تأكيد الفترة"), ui::Theme::primary,
                                     QStringLiteral("check"), this);
    m_confirm->setObjectName(QStringLiteral("periodConfirm"));
    m_confirm->setMinimumHeight(48);
    layout->addWidget(m_confirm);
    layout->addStretch();
    ui::fadeIn(m_confirm, look.confirmFadeInMs);
    showDrafts();

    // pick() is a coroutine: the handler returns while it still waits for the date picker.
    connect(m_fromTile, &QPushButton::clicked, this, [this] { pick(true); });
    connect(m_toTile, &QPushButton::clicked, this, [this] { pick(false); });
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        ui::hapticTap();
        // Closes with the drafts wrapped as a Period, the type ask() looks for in the result.
        ui::closeOverlay(this, QVariant::fromValue(Period{m_from, m_to}));
    });
}

void SearchPeriodSheet::showDrafts()
{
    const QString format = QStringLiteral("yyyy-MM-dd");
    // A day is written year first: isolated, it keeps that order inside the Arabic line.
    m_fromTile->setText(QStringLiteral("من: ") + ui::leftToRightIsolate(m_from.toString(format)));
    m_toTile->setText(QStringLiteral("إلى: ") + ui::leftToRightIsolate(m_to.toString(format)));
}

QCoro::Task<> SearchPeriodSheet::pick(bool first)
{
    ui::hapticTap();
    ui::DatePickerOptions options;
    options.initial = first ? m_from : m_to;
    options.first = kFirstDay;
    // Counted from the day given to the constructor: for 2024-01-10 the last day offered is
    // 2025-01-09. Both tiles share these limits.
    options.last = m_today.addDays(365);
    options.locale = QLocale(QLocale::English);
    // Made before the wait, because the sheet can be destroyed while the picker is open.
    const ui::PageGuard guard(this);
    const std::optional<QDate> day = co_await ui::showDatePicker(this, options);
    // gone() is tested first, since no member may be touched once the sheet is destroyed. No day
    // means the picker gave no choice, and the draft stays.
    if (guard.gone() || !day)
        co_return;
    // Neither day is checked against the other: a period that ends before it starts lists nothing.
    (first ? m_from : m_to) = *day;
    showDrafts();
}

ui::SheetOptions SearchPeriodSheet::sheetOptions()
{
    ui::SheetOptions options;
    options.min = 0.3;
    options.max = 0.9;
    options.initial = 0.5;
    return options;
}

QCoro::Task<std::optional<SearchPeriodSheet::Period>>
SearchPeriodSheet::ask(const QWidget* anchor, QDate from, QDate to, QDate today, Look look)
{
    auto* sheet = new SearchPeriodSheet(from, to, today, look);
    const ui::SheetOptions options = sheetOptions();
    const QVariant result = co_await ui::showBottomSheet(anchor, sheet, options);
    // A result that holds no Period means the sheet closed without confirmation; the caller gets
    // nullopt and can keep its old dates.
    if (!result.canConvert<Period>())
        co_return std::nullopt;
    co_return result.value<Period>();
}

} // namespace velto::installments
