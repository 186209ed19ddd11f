#pragma once

#include "core/DayRange.h"
#include "ui/Overlays.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QWidget>

#include <optional>

class QPushButton;

namespace velto::installments {

// How a window dresses the period sheet: the delegate's window marks each day as editable and
// lets the confirm button fade in.
struct SearchPeriodLook
{
    bool editMarks = false;
    int confirmFadeInMs = 0; // 0: shown at once
};

// The sheet behind the button "بحث بالتاريخ": two days the merchant picks, kept as drafts until
// "تأكيد الفترة". Closing it any other way leaves the period as it was.
class SearchPeriodSheet : public QWidget
{
    Q_OBJECT
public:
    using Period = DayRange;

    using Look = SearchPeriodLook;

    // `today` bounds the pickers (a year ahead at most).
    SearchPeriodSheet(QDate from, QDate to, QDate today, const Look& look = {}, QWidget* parent = nullptr);

    QDate from() const { return m_from; }
    QDate to() const { return m_to; }
    QPushButton* fromTile() const { return m_fromTile; }
    QPushButton* toTile() const { return m_toTile; }
    QPushButton* confirmButton() const { return m_confirm; }

    // Dragged between 30 % and 90 % of the window's height, opening at 50 %.
    static ui::SheetOptions sheetOptions();

    // Shows the sheet over `anchor`'s window with the drafts; the confirmed period, or nothing.
    static QCoro::Task<std::optional<Period>> ask(const QWidget* anchor, QDate from, QDate to, QDate today,
                                                  Look look = {});

private:
    QCoro::Task<> pick(bool first);
    void showDrafts();

    QDate m_from;
    QDate m_to;
    QDate m_today;
    QPushButton* m_fromTile;
    QPushButton* m_toTile;
    QPushButton* m_confirm;
};

} // namespace velto::installments

Q_DECLARE_METATYPE(velto::installments::SearchPeriodSheet::Period)
