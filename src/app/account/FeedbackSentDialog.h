#pragma once

#include "ui/DialogContent.h"

namespace velto::app {

// The thank-you after a sent complaint or suggestion.
class FeedbackSentDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    explicit FeedbackSentDialog(QWidget* parent = nullptr);
};

} // namespace velto::app
