#pragma once

#include "app/account/NoticeSnackBar.h"
#include "ui/DialogContent.h"
#include "app/account/MerchantFeedbackState.h"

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

// One earlier complaint or suggestion with the operators' verdict.
class FeedbackEntryCard : public QWidget
{
    Q_OBJECT
public:
    explicit FeedbackEntryCard(const RowMap& row, QWidget* parent = nullptr);
    QString statusText() const;

private:
    QLabel* m_status;
};

// The complaints and suggestions sheet.
class MerchantFeedbackSheet : public QWidget
{
    Q_OBJECT
public:
    MerchantFeedbackSheet(AppContext& context, QWidget* parent = nullptr);

    MerchantFeedbackState* state() const { return m_state; }
    QPushButton* kindButton(const QString& kind) const;
    QPlainTextEdit* contentField() const { return m_content; }
    ui::BusyButton* sendButton() const { return m_send; }
    QList<FeedbackEntryCard*> cards() const;

    // Opens the sheet over `anchor`; after a send the thank-you dialog follows there.
    static QCoro::Task<void> open(QWidget* anchor, AppContext& context);

private:
    void render();
    void renderRows();

    MerchantFeedbackState* m_state;
    QPushButton* m_complaint;
    QPushButton* m_suggestion;
    QPlainTextEdit* m_content;
    QVBoxLayout* m_rows;
    QLabel* m_empty;
    ui::BusyButton* m_send;
};

// The thank-you after a sent complaint or suggestion.
class FeedbackSentDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    explicit FeedbackSentDialog(QWidget* parent = nullptr);
};

} // namespace velto::app
