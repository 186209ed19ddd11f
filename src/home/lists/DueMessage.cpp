#include "home/lists/DueMessage.h"

namespace velto::home {

QCoro::Task<> sendDueMessageAction(QWidget*, AppContext&, RowMap)
{
    co_return;
}

QCoro::Task<bool> sendDueMessage(QWidget*, AppContext&, RowMap)
{
    co_return false;
}

QCoro::Task<> callCustomer(QWidget*, AppContext&, RowMap)
{
    co_return;
}

} // namespace velto::home
