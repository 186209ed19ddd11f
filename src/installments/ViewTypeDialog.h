#pragma once

#include "installments/InstallmentsViewKind.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QPushButton;

namespace velto {
struct AppContext;
}

namespace velto::installments {

class ViewTypeOption;

// Lets the merchant choose how the installments window lists contracts: one line per customer
// ("simple") or one card per contract ("detailed"). A choice is stored and then closes the dialog;
// the window on screen stays as it is, the shell shows the chosen view at the tab's next selection.
// If storing fails the dialog stays open with the new choice marked; "إغلاق" or a tap outside
// closes it without storing anything.
class ViewTypeDialog : public QWidget
{
    Q_OBJECT
public:
    // `origin` is the view that opens the dialog: it words the texts and sets the width, which
    // follows the window's.
    ViewTypeDialog(AppContext& context, InstallmentsViewKind origin, InstallmentsViewKind current,
                   QWidget* parent = nullptr);

    // Reads the stored view (none: "detailed") and shows the dialog over `anchor`'s window; completes
    // when the dialog has closed.
    static QCoro::Task<> openViewTypeDialog(QWidget* anchor, AppContext& context,
                                            InstallmentsViewKind origin);
    // The dialog's width over a window `windowWidth` wide.
    static int widthFor(InstallmentsViewKind origin, int windowWidth);

    InstallmentsViewKind currentChoice() const { return m_current; }
    bool isSaving() const { return m_saving; }
    QString titleText() const;
    QSize sizeHint() const override;

    ViewTypeOption* simpleOption() const { return m_simple; }
    ViewTypeOption* detailedOption() const { return m_detailed; }
    QPushButton* closeButton() const { return m_close; }

private:
    QCoro::Task<> choose(InstallmentsViewKind view);

    AppContext& m_context;
    InstallmentsViewKind m_origin;
    InstallmentsViewKind m_current;
    bool m_saving = false;
    QLabel* m_title;
    ViewTypeOption* m_simple;
    ViewTypeOption* m_detailed;
    QPushButton* m_close;
};

} // namespace velto::installments
