#pragma once

#include "core/Result.h"
#include "core/RowMap.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::receipts {

// The store's own data a receipt carries at its top and bottom: `store_name`, `phone1`, `phone2`,
// `notes` and the logo (`report_image_url` for the handheld forms, `report_image_url_desktop` for
// the desktop ones), base64 PNG text. A missing key reads as empty.
using StoreHeader = RowMap;

// Which screen's copy of the header: they differ only in the logo key.
enum class StoreHeaderCopy
{
    Handheld,
    Desktop
};

QString storeLogoKey(StoreHeaderCopy copy);

// The header of a receipt screen: from the preference copy when it holds a name, a first phone and
// a note; else from the merchant's `print_settings` row when that row holds all three (the copy is
// rewritten from it). None when nobody is signed in or no complete header exists; an error when the
// read failed.
QCoro::Task<Result<std::optional<StoreHeader>>> loadStoreHeader(AppContext& context, StoreHeaderCopy copy);

} // namespace velto::receipts
