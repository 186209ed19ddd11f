#pragma once

#include "core/Result.h"

#include <xlsxwriter.h>

namespace velto::settings {

// libxlsxwriter, opened at the first xlsx export rather than at the program's start: a start never
// loads it, nor the compression and cryptography libraries it brings.
struct XlsxLibrary
{
    // clang-format off
#define VELTO_XLSX_FUNCTIONS(X) \
    X(lxw_strerror) \
    X(workbook_add_worksheet) \
    X(workbook_close) \
    X(workbook_new_opt) \
    X(worksheet_right_to_left) \
    X(worksheet_write_boolean) \
    X(worksheet_write_number) \
    X(worksheet_write_string)
    // clang-format on
#define VELTO_XLSX_MEMBER(name) decltype(&::name) name = nullptr;
    VELTO_XLSX_FUNCTIONS(VELTO_XLSX_MEMBER)
#undef VELTO_XLSX_MEMBER

    // The library, loaded once; an error that says why when it cannot be.
    static Result<const XlsxLibrary*> load();
};

} // namespace velto::settings
