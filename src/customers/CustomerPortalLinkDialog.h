#pragma once

#include "ui/DialogContent.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace velto::customers {

class PortalCodeBoxes;

// Asks the merchant for the customer's 4-digit portal code. Modal; tapping outside does not
// close it. "تأكيد" returns the code once it has 4 digits, "إلغاء" returns nothing.
class CustomerPortalLinkDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    explicit CustomerPortalLinkDialog(QWidget* parent = nullptr);

    // Shows the dialog over `anchor`'s window and completes with the code, or nothing when it is
    // cancelled (or `anchor` is gone).
    static QCoro::Task<std::optional<QString>> ask(QPointer<QWidget> anchor);

    PortalCodeBoxes* boxes() const { return m_boxes; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The "enter 4 digits" mark.
    bool errorShown() const { return m_error; }
    QWidget* errorLine() const { return m_errorLine; }

protected:
    void showEvent(QShowEvent*) override;

private:
    void confirm();
    void cancel();
    void setError(bool shown);

    PortalCodeBoxes* m_boxes;
    QWidget* m_errorLine;
    QVariantAnimation* m_errorSwitch;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
    bool m_error = false;
};

} // namespace velto::customers
