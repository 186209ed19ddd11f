#pragma once

#include "core/RowMap.h"
#include "ui/Page.h"

namespace velto {
struct AppContext;
}

namespace velto::installments {

// The details of one contract, opened with its row as the opener loaded it.
class InstallmentDetailsReadOnlyScreen : public ui::Page
{
    Q_OBJECT
public:
    InstallmentDetailsReadOnlyScreen(AppContext& context, RowMap row, QWidget* parent = nullptr);

private:
    AppContext& m_context;
    RowMap m_row;
};

} // namespace velto::installments
