#pragma once

#include "ui/DialogContent.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

class QPushButton;
class QToolButton;

namespace velto {
struct AppContext;
}

namespace velto::receipts {

class ShareOptionRow;

// "خيارات المشاركة": two ways of sending the receipt shown inside a receipt screen's boundary as a
// picture, to the customer's WhatsApp or through any application. One action at a time; the dialog
// closes when its action has ended, and its close icon and "إلغاء" close it at any time.
class ReceiptShareDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    enum class Option
    {
        WhatsApp,
        AnyApplication
    };

    ReceiptShareDialog(QWidget* screen, AppContext& context, QString customerId, QWidget* boundary,
                       qreal pixelRatio, QWidget* parent = nullptr);

    QPushButton* optionRow(Option option) const;
    QToolButton* closeButton() const { return m_close; }
    QPushButton* cancelButton() const { return m_cancel; }
    bool isBusy(Option option) const;
    // The diameter of the row's round icon as drawn now: 40, growing to 48 while its action runs.
    qreal badgeDiameter(Option option) const;

    // Modal over a black 54 % barrier that a tap does not close; completes once it has closed.
    static QCoro::Task<> show(QWidget* screen, AppContext& context, QString customerId, QWidget* boundary,
                              qreal pixelRatio);

private:
    QCoro::Task<> run(Option option);
    void render();

    QPointer<QWidget> m_screen;
    AppContext& m_context;
    QString m_customerId;
    QPointer<QWidget> m_boundary;
    qreal m_pixelRatio;
    bool m_sendingWhatsApp = false;
    bool m_sharing = false;
    ShareOptionRow* m_whatsApp;
    ShareOptionRow* m_share;
    QToolButton* m_close;
    QPushButton* m_cancel;
};

// "خيارات المشاركة" for the receipt shown on `screen` inside `boundary`: the picture is rendered at
// `pixelRatio` (3 on the handheld screen, 5 on the desktop ones). Completes when the dialog has
// closed.
QCoro::Task<> showReceiptShareDialog(QWidget* screen, AppContext& context, QString customerId,
                                     QWidget* boundary, qreal pixelRatio);

} // namespace velto::receipts
