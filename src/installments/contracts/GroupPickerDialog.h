#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace velto::installments {

class NewInvoiceFormState;

// Chooses the contract's group by name: a fresh search at every opening, "بدون مجموعة" first and
// then the matching names in their order; a merchant without groups reads only
// "لا توجد مجموعات مُسجّلة". A choice is written into the form and closes the dialog.
class GroupPickerDialog : public QWidget
{
    Q_OBJECT
public:
    GroupPickerDialog(NewInvoiceFormState& form, QSize size, QWidget* parent = nullptr);

    // The size it was given for the window it opens over.
    QSize sizeHint() const override { return minimumSize(); }

    QLineEdit* searchEdit() const { return m_search; }
    // The entries shown, "بدون مجموعة" first when offered.
    QStringList entryTexts() const;
    QList<QPushButton*> entries() const { return m_entries; }
    bool showsNoGroups() const;

private:
    void render();
    void choose(const std::optional<QString>& name);

    QPointer<NewInvoiceFormState> m_form;
    QLineEdit* m_search;
    QVBoxLayout* m_rows;
    QLabel* m_noGroups;
    QList<QPushButton*> m_entries;
    QList<QWidget*> m_rowWidgets;
};

} // namespace velto::installments
