#pragma once

#include "installments/InstallmentFilters.h"
#include "ui/Overlays.h"

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;

namespace velto::installments {

// The sheet of filter and sort codes behind the button "تصفية الأقساط". It is given the counts of
// the rows on screen when it opens, the codes it offers (the detailed view all eleven, the simple
// view three) and the code in force; it reports the merchant's choice and closes. The counts stay
// as they were when the sheet opened.
class InstallmentsFilterSheet : public QWidget
{
    Q_OBJECT
public:
    InstallmentsFilterSheet(const QList<int>& codes, FilterSheetCounts counts, int current,
                            QWidget* parent = nullptr);

    // The text of a code's entry; the first three carry their count.
    static QString entryText(int code, FilterSheetCounts counts);

    QList<int> codes() const { return m_codes; }
    QPushButton* entry(int code) const;
    QString textOf(int code) const;
    bool isMarked(int code) const;

    // Dragged between 30 % and 90 % of the window's height, opening at 60 %.
    static ui::SheetOptions sheetOptions();

Q_SIGNALS:
    // Once per sheet, also for the code already in force (choosing it loads again).
    void codeChosen(int code);

private:
    struct Entry
    {
        int code;
        QPushButton* row;
        QLabel* text;
        QLabel* mark;
    };

    Entry makeEntry(int code, const FilterSheetCounts& counts, bool marked, QWidget* parent);
    void choose(int code);

    QList<int> m_codes;
    int m_current;
    QList<Entry> m_entries;
    bool m_chosen = false;
};

} // namespace velto::installments
