#pragma once

#include "ui/DialogContent.h"

#include <QCoro/QCoroTask>

class QPushButton;

namespace velto::home {

// The due message found no phone for the customer: the error figure, "فشل في إرسال الرسالة!", the
// reason and one red button that closes it. A tap beside it does not.
class NoPhoneDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    explicit NoPhoneDialog(QWidget* parent = nullptr);

    QPushButton* closeButton() const { return m_close; }

    // Shows it over `screen`; completes when it closes.
    static QCoro::Task<> show(const QWidget* screen);

private:
    QPushButton* m_close;
};

} // namespace velto::home
