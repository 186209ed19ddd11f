#pragma once

#include "core/RowMap.h"
#include "installments/UserGroups.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>

#include <optional>

namespace velto::installments {

class InstallmentDetailsState;

// The edit form of one contract over its details screen's state: the texts of its fields, the
// two recomputations that keep price, rate, total and remaining consistent with what was paid,
// and the save through the store, which logs and updates in one step.
class InstallmentEditState : public QObject
{
    Q_OBJECT
public:
    enum class Field
    {
        Item,
        Sponsor,
        Price,
        Rate,
        Total,
        Remaining,
        Paid,
        Monthly,
        StartDate,
        DueDate,
        Notes,
    };

    explicit InstallmentEditState(InstallmentDetailsState& details, QObject* parent = nullptr);

    InstallmentDetailsState& details() const { return m_details; }
    // Reads the contract and its payments again, fills the form from them, then reads the groups.
    QCoro::Task<> open();
    // Fills the form from the details' row and paid total (the first step of `open`).
    void fill();

    QString text(Field field) const { return m_texts.value(field); }
    // A typed change; the price and rate run `recomputeTotalAndRemaining`, the total
    // `recomputeRateAndRemaining`.
    void setText(Field field, const QString& text);
    // The chosen group's id, empty for "لا توجد مجموعة".
    const QString& groupId() const { return m_groupId; }
    void setGroupId(const QString& id);
    bool groupsLoaded() const { return m_groupsLoaded; }
    const QList<GroupChoice>& groups() const { return m_groups; }

    // The gallery picker; the picked file's bytes as they are become the contract's photo.
    QCoro::Task<> pickEditImage();

    void recomputeTotalAndRemaining();
    void recomputeRateAndRemaining();

    // Why the form cannot be saved as it stands, or none.
    std::optional<QString> refusal() const;
    // What a save sends, keys in the form's order; the photo only when there is one.
    RowMap changeMap() const;
    // The save; completes when it ended (saved or not). `saved` is emitted before the screen's
    // payments are read again.
    QCoro::Task<> saveInstallmentEdit();

signals:
    void changed();
    void saved();

private:
    void setField(Field field, const QString& text);
    // What the contract owes with `total` in place of the stored total, as the store works it out
    // at the save: the stored remaining amount moved by the change of the total, never below 0.
    double remainingWithTotal(double total) const;

    InstallmentDetailsState& m_details;
    QHash<Field, QString> m_texts;
    QString m_groupId;
    QList<GroupChoice> m_groups;
    bool m_groupsLoaded = false;
};

// A date field's text as the store keeps it: empty is null, a calendar day "yyyy-MM-dd" is itself;
// anything else is no date (nothing).
std::optional<QVariant> editDateValue(const QString& text);

} // namespace velto::installments
