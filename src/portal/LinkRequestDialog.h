#pragma once

#include "ui/DialogContent.h"

#include <QCoro/QCoroTask>

class QLabel;
class QStackedWidget;

namespace velto {
class BackendClient;
}
namespace velto::ui {
class BusyButton;
class FilledButton;
} // namespace velto::ui

namespace velto::portal {

class LinkRequestState;

// A merchant's request to link the customer's account: the question with "رفض" and "موافقة", the
// success with "تم", or the failure with "رفض" and "إعادة المحاولة". The face follows the state;
// a change of face fades in.
class LinkRequestDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    LinkRequestDialog(BackendClient& backend, const QString& linkId, const QString& merchantName,
                      QWidget* parent = nullptr);

    // Shows the request over `anchor`'s window (not closed by a tap outside); true when approved.
    static QCoro::Task<bool> ask(const QWidget* anchor, BackendClient& backend, QString linkId,
                                 QString merchantName);

    LinkRequestState& state() const { return *m_state; }

private:
    void render();

    LinkRequestState* m_state;
    int m_shownFace = -1;
    QWidget* m_faceBox;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_bigIcon;
    QLabel* m_lines;
    ui::FilledButton* m_refuse;
    ui::BusyButton* m_approve;
    ui::FilledButton* m_done;
};

} // namespace velto::portal
