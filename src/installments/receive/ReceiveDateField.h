#pragma once

#include "installments/receive/ReceiveInstallmentFlow.h"

#include <QString>
#include <QWidget>

namespace velto::views {
class DropdownField;
}
namespace velto::ui {
class LabelledField;
}

namespace velto::installments {

// A date field of the receive sheet: read-only, its text written left to right, a tap on it
// emits tapped(). The installments window shows an outlined field with the hint "YYYY-MM-DD";
// the customer page shows the shared picker field.
class ReceiveDateField : public QWidget
{
    Q_OBJECT
public:
    ReceiveDateField(ReceiveHost host, const QString& label, const QString& text, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

signals:
    void tapped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ui::LabelledField* m_outlined = nullptr;
    views::DropdownField* m_dropdown = nullptr;
};

} // namespace velto::installments
