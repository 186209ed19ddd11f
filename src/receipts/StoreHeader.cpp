#include "receipts/StoreHeader.h"

#include "common/AppContext.h"

namespace velto::receipts {

// To be written.
QString storeLogoKey(StoreHeaderCopy)
{
    return {};
}
QCoro::Task<Result<std::optional<StoreHeader>>> loadStoreHeader(AppContext&, StoreHeaderCopy)
{
    co_return std::optional<StoreHeader>();
}

} // namespace velto::receipts
