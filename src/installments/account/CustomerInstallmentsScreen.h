#pragma once

#include "ui/Page.h"

#include <QString>

namespace velto {
struct AppContext;
}

namespace velto::installments {

// The merchant's page of one customer's installment contracts.
class CustomerInstallmentsScreen : public ui::Page
{
    Q_OBJECT
public:
    CustomerInstallmentsScreen(AppContext& context, QString customerId, QWidget* parent = nullptr);

private:
    AppContext& m_context;
    QString m_customerId;
};

} // namespace velto::installments
