#pragma once

#include "common/Notice.h"
#include "customers/CustomerAttachmentsSheet.h"

#include <QString>
#include <QStringList>

#include <functional>

class QScrollArea;
class QWidget;

namespace velto {
struct AppContext;
}

namespace velto::ui {
class LabelledField;
}

namespace velto::ui {
class Page;
}

namespace velto::customers {

// The pieces both customer forms are built of.

// The field of one personal column: its label, `icon` in front, and for phone and age columns an
// input of digits with at most one decimal point and no sign.
ui::LabelledField* customerTextField(const QString& column, const QString& icon, QWidget* parent = nullptr);

// A section's title: a short accent bar (4 by 24) and the title in bold 16-pixel text.
QWidget* customerFormSectionTitle(const QString& title, QWidget* parent = nullptr);

// The title bar of a form's page, on the page's light grey: `page`'s back arrow at the reading start,
// as on every page, then the title, or with `centredTitle` the title in the bar's middle.
QWidget* customerFormTitleBar(const QString& title, bool centredTitle, ui::Page* page,
                              QWidget* parent = nullptr);

// The scrolling area of a form: `body` in the readable column with 20 pixels of margin, on the
// page's light grey.
QScrollArea* customerFormScroll(QWidget* body, QWidget* parent = nullptr);

// Opens the attachments sheet over `anchor` on `attachments`; every list it reports goes to `take`.
void openCustomerAttachmentsSheet(QWidget* anchor, AppContext& context, const QStringList& attachments,
                                  SourceSheetClosing closing, std::function<void(const QStringList&)> take);

// A form's message: a failure as the floating red bar with corners of 10, a plain one across the
// bottom; `action` (with its `actionText`) adds a button to the bar.
void showCustomerNotice(const QWidget* anchor, const Notice& notice, const QString& actionText = {},
                        std::function<void()> action = {});

} // namespace velto::customers
