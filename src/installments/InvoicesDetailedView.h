#pragma once

#include "ui/Page.h"

namespace velto {
struct AppContext;
}

namespace velto::installments {

// Shows its title until the screen itself is built.
class InvoicesDetailedView : public ui::Page
{
    Q_OBJECT
public:
    explicit InvoicesDetailedView(AppContext& context, QWidget* parent = nullptr);

private:
    AppContext& m_context;
};

} // namespace velto::installments
