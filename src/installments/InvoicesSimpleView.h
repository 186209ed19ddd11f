#pragma once

#include "ui/Page.h"

namespace velto {
struct AppContext;
}

namespace velto::installments {

// Shows its title until the screen itself is built.
class InvoicesSimpleView : public ui::Page
{
    Q_OBJECT
public:
    explicit InvoicesSimpleView(AppContext& context, QWidget* parent = nullptr);

private:
    AppContext& m_context;
};

} // namespace velto::installments
