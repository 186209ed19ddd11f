#pragma once

#include "core/Result.h"
#include "receipts/PaymentReceiptData.h"
#include "receipts/StoreHeader.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::receipts {

// What the handheld receipt screen shows besides the receipt itself: the line under the receipt
// with its spinner, the built-in printer switch, the receipt's width in dots and the store header.
// The print runs write the busy flag and the status; the switch and the width are saved in the
// device's preferences before they are shown.
class MobileReceiptPrintState : public QObject
{
    Q_OBJECT
public:
    // The receipt widths: 58 mm and 80 mm rolls.
    static constexpr int narrowWidth = 384;
    static constexpr int wideWidth = 576;
    static QString preparingStatus() { return QStringLiteral("جاري التحضير للطباعة..."); }

    MobileReceiptPrintState(AppContext& context, PaymentReceiptData data, QObject* parent = nullptr);

    AppContext& context() const { return m_context; }
    const PaymentReceiptData& data() const { return m_data; }
    bool busy() const { return m_busy; }
    const QString& status() const { return m_status; }
    int receiptWidth() const { return m_width; }
    // From 576 dots on the receipt takes its wide form.
    bool wideReceipt() const { return m_width >= wideWidth; }
    bool builtInPrinter() const { return m_builtInPrinter; }
    const std::optional<StoreHeader>& header() const { return m_header; }

    void setBusy(bool busy);
    void setStatus(const QString& status);

    // The saved width (384 when none) and switch (off when none).
    void loadReceiptWidth();
    void loadBuiltInPrinter();
    // The store header of the handheld receipts; true when the load ended without an error.
    QCoro::Task<bool> loadHeader();

    // The switch and the width menu: the value is saved first and shown only once saved.
    Status chooseBuiltInPrinter(bool on);
    Status chooseReceiptWidth(int width);

signals:
    void changed();

private:
    AppContext& m_context;
    PaymentReceiptData m_data;
    bool m_busy = false;
    QString m_status = preparingStatus();
    int m_width = narrowWidth;
    bool m_builtInPrinter = false;
    std::optional<StoreHeader> m_header;
};

} // namespace velto::receipts
