#pragma once

#include "core/DayRange.h"
#include "ui/Overlays.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QWidget>

#include <optional>

class QPushButton;

namespace velto::installments {

// The sheet behind the button "بحث بالتاريخ": two days the merchant picks, kept as drafts until
// "تأكيد الفترة". Closing it any other way leaves the period as it was.
class SearchPeriodSheet : public QWidget
{
    Q_OBJECT
public:
    using Period = DayRange;

    // `today` bounds the pickers (a year ahead at most).
    SearchPeriodSheet(QDate from, QDate to, QDate today, QWidget* parent = nullptr);

    QDate from() const { return m_from; }
    QDate to() const { return m_to; }
    QPushButton* fromTile() const { return m_fromTile; }
    QPushButton* toTile() const { return m_toTile; }
    QPushButton* confirmButton() const { return m_confirm; }

    // Dragged between 30 % and 90 % of the window's height, opening at 50 %.
    static ui::SheetOptions sheetOptions();

    // Shows the sheet over `anchor`'s window with the drafts; the confirmed period, or nothing.
    static QCoro::Task<std::optional<Period>> ask(const QWidget* anchor, QDate from, QDate to, QDate today);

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
