#pragma once

#include "common/Notice.h"
#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace velto {
struct AppContext;
}

namespace velto::settings {

class SettingsState;

// One opening of the general settings sheet: a working copy of the merchant's `user_settings`
// row. The switch cards and the custom due date are written together by the save; the
// one-payment-per-day rule is written at once.
//
// Every column of a stored row other than its keys and the three rules with cards of their own is
// a switch: the known ones under their titles, a further one (a flag added to the table later)
// under its column's name, and each is written back as a boolean.
class GeneralSettingsState : public QObject
{
    Q_OBJECT
public:
    struct Switch
    {
        QString column;
        bool on = false;
    };

    // The switch cards when the merchant has no row yet, in their order.
    static const QStringList& switchColumns();
    // The card title of a switch column: its column's name for a column this sheet has no title for.
    static QString switchTitle(const QString& column);

    // `tab` keeps the device's switches and the busy flag of the one-payment-per-day rule; it
    // outlives the sheet.
    GeneralSettingsState(AppContext& context, SettingsState& tab, QObject* parent = nullptr);

    // Reads the merchant's row into the working copy. False when nobody is signed in or the read
    // failed: the sheet then does not open.
    QCoro::Task<bool> loadUserSettings();

    SettingsState* tab() const { return m_tab; }
    bool hasStoredRow() const { return m_hasRow; }
    const QList<Switch>& switchValues() const { return m_switches; }
    bool keepDueDaysEnabled() const { return m_keepDueDaysEnabled; }
    int keepDueDaysValue() const { return m_keepDueDaysValue; }
    // The days field as it starts: empty for no days.
    QString initialDaysText() const { return m_initialDaysText; }
    bool limitOnePaymentPerDay() const { return m_limitOnePaymentPerDay; }
    bool isSaving() const { return m_saving; }

    void setKeepDueDaysEnabled(bool on);
    void flipSwitch(const QString& column);

    // Checks the days field and writes the working copy (creating the row where there is none).
    // True once written; the sheet then closes. A refusal or a failure says so and keeps it open.
    QCoro::Task<bool> saveUserSettings(QString daysText);
    // Writes the flipped one-payment-per-day rule at once into the merchant's row (a merchant
    // without one keeps none: the switch shows the new value, and nothing is written); a failed
    // write puts the switch back.
    QCoro::Task<> saveLimitOnePaymentPerDay();

Q_SIGNALS:
    void changed();
    void notice(const velto::Notice& notice);

private:
    AppContext& m_context;
    // The tab may go while a write runs (the application restarting).
    QPointer<SettingsState> m_tab;
    QString m_userId;
    bool m_hasRow = false;
    QList<Switch> m_switches;
    bool m_keepDueDaysEnabled = false;
    int m_keepDueDaysValue = 0;
    QString m_initialDaysText;
    bool m_limitOnePaymentPerDay = false;
    bool m_saving = false;
};

// The days of the custom due date as typed: the whole number of 0 or more, or -1 for any other
// text (an empty one included).
int keepDueDaysFromText(const QString& text);

} // namespace velto::settings
