#pragma once

#include "core/RowMap.h"
#include "ui/Page.h"

#include <QCoro/QCoroTask>

class QStackedWidget;
class QVBoxLayout;

namespace velto {
struct AppContext;
}

namespace velto::debtbooks {

class DebtPageDetailsState;

// "تفاصيل الصفحة الحالية": every fact of a page, the payments received on it with their total, and
// the button that opens the edit sheet. An edit shows at once; the payments are not read again.
class DebtPageDetailsScreen : public ui::Page
{
    Q_OBJECT
public:
    DebtPageDetailsScreen(AppContext& context, RowMap page, QWidget* parent = nullptr);

    DebtPageDetailsState* state() const { return m_state; }
    bool showsPlaceholder() const;
    // The value shown beside `label` on the information card, empty when there is no such line.
    QString infoValue(const QString& label) const;

    QCoro::Task<bool> openEditDebtPageSheet();

private:
    void render();

    DebtPageDetailsState* m_state;
    QStackedWidget* m_body;
    QWidget* m_placeholder;
    QVBoxLayout* m_column;
};

} // namespace velto::debtbooks
