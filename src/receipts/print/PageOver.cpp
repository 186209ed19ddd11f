/*
 * Picks how a page is shown, by navigator or by sheet, and hands back its result.
 */
#include "receipts/print/PageOver.h"

#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/Page.h"

#include <QPointer>

namespace velto::receipts {

QCoro::Task<QVariant> showPageFrom(QWidget* from, ui::Page* page)
{
    // Nothing can show the page, so it is deleted here and the result is an invalid QVariant.
    if (!from) {
        delete page;
        co_return QVariant();
    }
    if (ui::Navigator* navigator = ui::Navigator::of(from))
        co_return co_await navigator->push(page);
    ui::SheetOptions options;
    // Equal limits fix the sheet at full height.
    options.initial = 1.0;
    options.min = 1.0;
    options.max = 1.0;
    options.dismissBelowMin = false;
    options.barrierDismissible = false;
    options.handle = false;
    options.cornerRadius = 0;
    options.durationMs = 200;
    options.maxWidth = QWIDGETSIZE_MAX;
    co_return co_await ui::showBottomSheet(from, page, options);
}

} // namespace velto::receipts
