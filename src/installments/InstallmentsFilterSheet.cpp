/*
 * Lists filter and sort codes as clickable rows and reports the one chosen. The constructor makes
 * a row for each offered code, in the given order, and keeps its widgets in m_entries, where
 * entry(), textOf() and isMarked() look them up. A click goes through choose(), which emits the
 * code and then closes the sheet. Applying the code is left to whoever is connected to codeChosen.
 * Icons and texts are two separate switches over the same numbers, so a new code needs a case in
 * both.
 */
#include "installments/InstallmentsFilterSheet.h"

#include "installments/FilterSheetRow.h"
#include "ui/Animations.h"
#include "ui/FittedScrollArea.h"
#include "ui/Icons.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto::installments {

namespace {

QString iconOf(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("list_alt");
    case 1:
        return QStringLiteral("warning_amber");
    case 2:
        return QStringLiteral("task_alt");
    case 3:
        return QStringLiteral("today");
    // Both name orders share one icon; only their texts tell them apart.
    case 4:
    case 5:
        return QStringLiteral("sort_by_alpha");
    case 6:
        return QStringLiteral("arrow_upward");
    case 7:
        return QStringLiteral("arrow_downward");
    case 8:
        return QStringLiteral("calendar_month");
    case 9:
        return QStringLiteral("wb_sunny");
    case 10:
        return QStringLiteral("date_range");
    // A code without a case still gets an icon, while entryText gives it an empty text.
    default:
        return QStringLiteral("filter_list");
    }
}

} // namespace

QString InstallmentsFilterSheet::entryText(int code, FilterSheetCounts counts)
{
    // The counted texts end in an open bracket, which this closes after the number: a count of 12
    // appends "12)" to the text.
    const auto counted = [](const QString& text, int count) {
        return text + QString::number(count) + QLatin1Char(')');
    };
    switch (code) {
    case 0:
        return counted(QStringLiteral("عرض الجميع ("), counts.open);
    case 1:
        return counted(QStringLiteral("المستحقين و المتأحرين ("), counts.dueAndLate);
    case 2:
        return counted(QStringLiteral("الفواتير المنتهية ("), counts.finished);
    case 3:
        return QStringLiteral("المستحقين اليوم");
    case 4:
        return QStringLiteral("ترتيب الاسم تصاعدي من أ الى ي");
    case 5:
        return QStringLiteral("ترتيب الاسم تنازلي من ي الى أ");
    case 6:
        return QStringLiteral("ترتيب حسب تاريخ الاستحقاق من (الأقدم الى الأحدث)");
    case 7:
        return QStringLiteral("ترتيب حسب تاريخ الاستحقاق من (الأحدث الى الأقدم)");
    case 8:
        return QStringLiteral("عرض الأقساط الشهرية فقط");
    case 9:
        return QStringLiteral("عرض الأقساط اليومية فقط");
    case 10:
        return QStringLiteral("عرض الأقساط الأسبوعية فقط");
    default:
        return {};
    }
}

InstallmentsFilterSheet::InstallmentsFilterSheet(const QList<int>& codes, FilterSheetCounts counts,
                                                 int current, QWidget* parent)
    : QWidget(parent), m_codes(codes), m_current(current)
{
    setObjectName(QStringLiteral("InstallmentsFilterSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    QLabel* title = ui::centredLabel(QStringLiteral("تصفية النتائج"), 18, QFont::Bold, this);
    title->setObjectName(QStringLiteral("filterSheetTitle"));
    ui::setTextColour(title, ui::Theme::textColor);
    layout->addWidget(title);

    // Eleven entries do not fit a sheet at its opening height on a low window: they scroll under
    // the title.
    auto* scroll = new ui::FittedScrollArea(this);
    auto* list = new QWidget(scroll);
    ui::setSurface(list, ui::Theme::background);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    // The rows follow the order of codes. If current is not among them, no row is marked.
    for (int i = 0; i < codes.size(); ++i) {
        const int code = codes.at(i);
        Entry entry = makeEntry(code, counts, code == current, list);
        rows->addWidget(entry.row);
        // Takes the row's place in the list, not its code, so the stagger runs from top to bottom
        // whichever codes are offered.
        ui::staggeredSlideIn(entry.row, i);
        m_entries.append(entry);
    }
    // Takes up spare height, so that a short list stays at the top instead of spreading out.
    rows->addStretch();
    scroll->setContent(list);
    // The stretch factor gives the scroll area all the height the title leaves.
    layout->addWidget(scroll, 1);
}

InstallmentsFilterSheet::Entry InstallmentsFilterSheet::makeEntry(int code, const FilterSheetCounts& counts,
                                                                  bool marked, QWidget* parent)
{
    // The object name carries the code, for example "filterEntry4" for code 4, so a row can be
    // found whatever its position.
    const FilterSheetRow made = filterSheetRow(QStringLiteral("filterEntry%1").arg(code), iconOf(code),
                                               entryText(code, counts), marked, parent);
    // The code is captured by value, since the click comes long after this call has returned.
    connect(made.row, &QPushButton::clicked, this, [this, code] { choose(code); });
    return {code, made.row, made.text, made.mark};
}

QPushButton* InstallmentsFilterSheet::entry(int code) const
{
    for (const Entry& e : m_entries)
        if (e.code == code)
            return e.row;
    // Null for a code this sheet does not offer, so callers must test the result.
    return nullptr;
}

QString InstallmentsFilterSheet::textOf(int code) const
{
    for (const Entry& e : m_entries)
        if (e.code == code)
            return e.text->text();
    // An empty result can mean a code that is not offered as well as a row without text.
    return {};
}

bool InstallmentsFilterSheet::isMarked(int code) const
{
    // m_current is the code in force at opening and is not changed by a choice. The second test
    // makes a code in force but not offered count as unmarked.
    return code == m_current && entry(code) != nullptr;
}

void InstallmentsFilterSheet::choose(int code)
{
    // Only the first click counts: another one arriving before the sheet is gone would otherwise
    // emit a second code and close the overlay twice.
    if (m_chosen)
        return;
    m_chosen = true;
    ui::hapticTap();
    // Emitted before closing, so directly connected receivers have handled the code by the time
    // the sheet starts to close.
    Q_EMIT codeChosen(code);
    ui::closeOverlay(this, code);
}

ui::SheetOptions InstallmentsFilterSheet::sheetOptions()
{
    // The heights are fractions of the window's height: in a window 800 pixels high the sheet
    // opens at 480 and can be dragged between 240 and 720.
    ui::SheetOptions options;
    options.min = 0.3;
    options.max = 0.9;
    options.initial = 0.6;
    return options;
}

} // namespace velto::installments
