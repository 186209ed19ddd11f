/*
 * Declares the feedback sheet, which is normally opened through open() and keeps its input in a
 * FeedbackState child object. The input widgets last as long as the sheet, while the cards are
 * replaced at each rebuild of the list.
 */
#pragma once

#include "app/account/FeedbackEntryCard.h"
#include "app/account/FeedbackState.h"
#include "common/views/NoticeSnackBar.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QLabel;

namespace velto::ui {
class BusyButton;
}

namespace velto::app {

// The complaints and suggestions sheet.
class FeedbackSheet : public QWidget
{
    Q_OBJECT
public:
    FeedbackSheet(AppContext& context, IdentityKind identity = IdentityKind::Merchant,
                  QWidget* parent = nullptr);

    FeedbackState* state() const { return m_state; }
    QPushButton* kindButton(FeedbackKind kind) const;
    QPlainTextEdit* contentField() const { return m_content; }
    ui::BusyButton* sendButton() const { return m_send; }
    QList<FeedbackEntryCard*> cards() const;

    // Opens the sheet over `anchor`; after a send the thank-you dialog follows there.
    static QCoro::Task<void> open(QWidget* anchor, AppContext& context,
                                  IdentityKind identity = IdentityKind::Merchant);

private:
    // The two redraws are separate: render() follows a click on a kind button, renderRows()
    // follows the state's changed().
    void render();
    void renderRows();

    FeedbackState* m_state;
    QPushButton* m_complaint;
    QPushButton* m_suggestion;
    QPlainTextEdit* m_content;
    QVBoxLayout* m_rows;
    // Besides showing that there are no rows, it gives renderRows() the parent for new cards, so
    // it must not be deleted there.
    QLabel* m_empty;
    ui::BusyButton* m_send;
};

} // namespace velto::app
