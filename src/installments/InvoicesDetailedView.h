#pragma once

#include "common/views/PlaceholderPage.h"

namespace velto {
struct AppContext;
}

namespace velto::installments {

// Shows its title until the screen itself is built.
class InvoicesDetailedView : public PlaceholderPage
{
    Q_OBJECT
public:
    explicit InvoicesDetailedView(AppContext& context, QWidget* parent = nullptr);
};

} // namespace velto::installments
