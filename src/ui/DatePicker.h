#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QDate>
#include <QLocale>
#include <QWidget>

#include <optional>

class QCalendarWidget;
class QLabel;
class QPushButton;

namespace velto::ui {

struct DatePickerOptions
{
    // The day the picker opens at, moved into [first, last]; callers pass "today" from the clock.
    QDate initial;
    QDate first{2000, 1, 1};
    QDate last{2100, 12, 31};
    // Arabic (the application's language, right to left) or English (locale "en", left to right):
    // month and day names, labels and direction follow it. Day numbers are Latin digits in both.
    QLocale locale{QLocale::Arabic};
    QColor accent;
};

// The content of the date picker dialog: a header with the chosen day, a month calendar limited to
// the range, and the cancel and confirm buttons.
class DatePickerDialog : public QWidget
{
    Q_OBJECT
public:
    explicit DatePickerDialog(const DatePickerOptions& options, QWidget* parent = nullptr);

    QDate selectedDate() const;
    QCalendarWidget* calendar() const { return m_calendar; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void showSelected();

    DatePickerOptions m_options;
    QLabel* m_header;
    QCalendarWidget* m_calendar;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
};

// Shows the date picker as a modal dialog over `anchor`'s window; the picked day, or nothing when
// it was cancelled or dismissed.
QCoro::Task<std::optional<QDate>> showDatePicker(const QWidget* anchor, DatePickerOptions options);

} // namespace velto::ui
