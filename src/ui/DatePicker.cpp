#include "ui/DatePicker.h"

#include "ui/Icons.h"
#include "ui/Overlays.h"
#include "ui/Theme.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace velto::ui {

namespace {

bool isArabic(const QLocale& locale)
{
    return locale.language() == QLocale::Arabic;
}

// Arabic names with Latin digits: the Emirates' Arabic locale writes them so.
QLocale calendarLocale(const QLocale& locale)
{
    return isArabic(locale) ? QLocale(QLocale::Arabic, QLocale::UnitedArabEmirates)
                            : QLocale(QLocale::English, QLocale::UnitedStates);
}

} // namespace

DatePickerDialog::DatePickerDialog(const DatePickerOptions& options, QWidget* parent)
    : QWidget(parent), m_options(options), m_header(new QLabel), m_calendar(new QCalendarWidget),
      m_confirm(new QPushButton), m_cancel(new QPushButton)
{
    if (!m_options.accent.isValid())
        m_options.accent = Theme::primary;
    const bool arabic = isArabic(m_options.locale);
    setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    setMinimumWidth(360);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(8);

    auto* help = new QLabel(arabic ? QStringLiteral("اختيار التاريخ") : QStringLiteral("Select date"));
    auto* headerBox = new QWidget;
    headerBox->setObjectName(QStringLiteral("datePickerHeader"));
    headerBox->setStyleSheet(
        QStringLiteral("#datePickerHeader { background: %1; border-top-left-radius: 16px;"
                       " border-top-right-radius: 16px; } QLabel { color: white; }")
            .arg(m_options.accent.name()));
    auto* headerColumn = new QVBoxLayout(headerBox);
    headerColumn->setContentsMargins(24, 16, 24, 16);
    help->setFont(Theme::pixelFont(12, QFont::Medium));
    m_header->setFont(Theme::pixelFont(28, QFont::Bold));
    headerColumn->addWidget(help);
    headerColumn->addWidget(m_header);
    column->addWidget(headerBox);

    const QLocale names = calendarLocale(m_options.locale);
    m_calendar->setLocale(names);
    m_calendar->setFirstDayOfWeek(arabic ? Qt::Saturday : Qt::Sunday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    m_calendar->setGridVisible(false);
    m_calendar->setDateRange(m_options.first, m_options.last);
    QDate initial = m_options.initial.isValid() ? m_options.initial : QDate::currentDate();
    initial = std::clamp(initial, m_options.first, m_options.last);
    m_calendar->setSelectedDate(initial);
    QPalette pal = m_calendar->palette();
    pal.setColor(QPalette::Highlight, m_options.accent);
    pal.setColor(QPalette::HighlightedText, Qt::white);
    m_calendar->setPalette(pal);
    // A white month bar with dark text and the icon font's chevrons, which point outwards in either
    // direction.
    m_calendar->setStyleSheet(
        QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background: white; }"
                       "QCalendarWidget QToolButton { color: #212121; background: transparent; border: none;"
                       " font-weight: bold; padding: 4px 8px; }"
                       "QCalendarWidget QToolButton::menu-indicator { image: none; }"));
    if (auto* previous = m_calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
        previous->setIcon(icon(arabic ? QStringLiteral("chevron_right") : QStringLiteral("chevron_left"),
                               Theme::textColor, 24));
    if (auto* next = m_calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
        next->setIcon(icon(arabic ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"),
                           Theme::textColor, 24));
    QTextCharFormat weekend;
    weekend.setForeground(Theme::textColor);
    m_calendar->setWeekdayTextFormat(Qt::Friday, weekend);
    m_calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    m_calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    auto* calendarBox = new QHBoxLayout;
    calendarBox->setContentsMargins(12, 0, 12, 0);
    calendarBox->addWidget(m_calendar);
    column->addLayout(calendarBox);

    m_cancel->setText(arabic ? QStringLiteral("إلغاء") : QStringLiteral("Cancel"));
    m_confirm->setText(arabic ? QStringLiteral("حسنًا") : QStringLiteral("OK"));
    for (auto* button : {m_cancel, m_confirm})
        button->setFlat(true);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    connect(m_calendar, &QCalendarWidget::selectionChanged, this, &DatePickerDialog::showSelected);
    connect(m_calendar, &QCalendarWidget::activated, this, [this] { closeOverlay(this, selectedDate()); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { closeOverlay(this, selectedDate()); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { closeOverlay(this); });
    showSelected();
}

QDate DatePickerDialog::selectedDate() const
{
    return m_calendar->selectedDate();
}

void DatePickerDialog::showSelected()
{
    const QDate day = selectedDate();
    const QLocale names = calendarLocale(m_options.locale);
    // "الجمعة، 14 مارس" / "Fri, Mar 14"
    m_header->setText(isArabic(m_options.locale)
                          ? names.dayName(day.dayOfWeek()) + QStringLiteral("، ") +
                                QString::number(day.day()) + QLatin1Char(' ') + names.monthName(day.month())
                          : names.toString(day, QStringLiteral("ddd, MMM d")));
}

QCoro::Task<std::optional<QDate>> showDatePicker(const QWidget* anchor, DatePickerOptions options)
{
    DialogOptions dialog;
    dialog.cornerRadius = 16;
    const QVariant picked = co_await showDialog(anchor, new DatePickerDialog(options), dialog);
    if (picked.typeId() == QMetaType::QDate && picked.toDate().isValid())
        co_return picked.toDate();
    co_return std::nullopt;
}

} // namespace velto::ui
