#pragma once

#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QPushButton;

namespace velto {
class IconBusyRing;
}

namespace velto {
struct AppContext;
}

namespace velto::accounts {

// "طباعة فواتير العميل" for one payment of the log: the statement of its contract or of all its
// customer's contracts in the preview, or their one-line summaries by WhatsApp. Each box locks
// only its own two buttons while one of them runs.
class CustomerInvoicesDialog : public QWidget
{
    Q_OBJECT
public:
    CustomerInvoicesDialog(AppContext& context, RowMap payment, QWidget* parent = nullptr);

    static QCoro::Task<> open(QWidget* screen, AppContext& context, RowMap payment);

    QCoro::Task<> printSelectedInvoice();
    QCoro::Task<> printAllCustomerInvoices();
    QCoro::Task<> sendInvoiceSummaryWhatsApp();
    QCoro::Task<> sendAllInvoicesSummaryWhatsApp();

    QPushButton* printOneButton() const { return m_printOne; }
    QPushButton* sendOneButton() const { return m_sendOne; }
    QPushButton* printAllButton() const { return m_printAll; }
    QPushButton* sendAllButton() const { return m_sendAll; }
    QPushButton* closeButton() const { return m_close; }
    // The overlay sizes its surface by the hint: keep it at the fixed width.
    QSize sizeHint() const override { return QWidget::sizeHint().expandedTo(minimumSize()); }

signals:
    // A statement is ready to be previewed: the dialog steps aside for it and comes back after.
    void previewReady(QWidget* preview);

private:
    void showPreview(QWidget* preview);

    void render();
    QWidget* box(QPushButton* first, QPushButton* second);

    AppContext& m_context;
    RowMap m_payment;
    bool m_printingOne = false;
    bool m_printingAll = false;
    bool m_sendingOne = false;
    bool m_sendingAll = false;
    QPushButton* m_printOne;
    QPushButton* m_sendOne;
    QPushButton* m_printAll;
    QPushButton* m_sendAll;
    QPushButton* m_close;
    IconBusyRing* m_printOneRing;
    IconBusyRing* m_sendOneRing;
    IconBusyRing* m_printAllRing;
    IconBusyRing* m_sendAllRing;
};

} // namespace velto::accounts
