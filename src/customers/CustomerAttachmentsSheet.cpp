#include "customers/CustomerAttachmentsSheet.h"

namespace velto::customers {

CustomerAttachmentsSheet::CustomerAttachmentsSheet(AppContext& context, QStringList attachments,
                                                   SourceSheetClosing closing, QWidget* parent)
    : QWidget(parent), m_context(context), m_attachments(std::move(attachments)), m_closing(closing)
{}

ui::SheetOptions CustomerAttachmentsSheet::sheetOptions()
{
    ui::SheetOptions options;
    options.draggable = false;
    options.max = 0.9;
    return options;
}

} // namespace velto::customers
