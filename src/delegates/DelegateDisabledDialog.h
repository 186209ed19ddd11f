#pragma once

#include "ui/Overlays.h"

#include <QWidget>

class QPushButton;

namespace velto::delegates {

// The notice of a switched-off delegate: a sheet no tap, drag or back action closes, with the
// maintenance figure, "تم تعطيل حساب المندوب", the request to call the account's manager and one
// button, "إغلاق التطبيق", which closes the sheet with true.
class DelegateDisabledDialog : public QWidget
{
    Q_OBJECT
public:
    explicit DelegateDisabledDialog(QWidget* parent = nullptr);

    QPushButton* closeAppButton() const { return m_close; }

    // 60 % of the window's height, fixed, closed only by its button.
    static ui::SheetOptions sheetOptions();

private:
    QPushButton* m_close;
};

} // namespace velto::delegates
