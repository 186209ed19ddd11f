#pragma once

#include "ui/Page.h"

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace velto {
struct AppContext;
}

namespace velto::ui {
class DropDown;
class VirtualColumn;
} // namespace velto::ui

namespace velto::delegates {

class DelegatePaymentCard;
class DelegatePaymentsReportState;
class DelegatePaymentsSummaryCard;

// "نافذة تسديدات المندوبين": the merchant chooses a delegate (or the payments without one) and a
// range of days; the payments show as cards (wide ones under a row of column titles when the window
// is wider than 600 pixels) over a summary of what was received, its profit and its capital, and
// "طباعة البيانات" previews them as an A4 report.
class DelegatePaymentsReportScreen : public ui::Page
{
    Q_OBJECT
public:
    explicit DelegatePaymentsReportScreen(AppContext& context, QWidget* parent = nullptr);

    DelegatePaymentsReportState* state() const { return m_state; }
    ui::DropDown* delegateChoice() const { return m_delegates; }
    QLabel* rangeText() const { return m_range; }
    QPushButton* rangeButton() const { return m_rangeButton; }
    QPushButton* printButton() const { return m_print; }
    ui::VirtualColumn* list() const { return m_list; }
    DelegatePaymentsSummaryCard* summaryCard() const { return m_summary; }
    QWidget* currentBody() const;
    DelegatePaymentCard* cardAt(int row) const;
    bool isWide() const;

    QCoro::Task<> openRangeSheet();
    QCoro::Task<> openPdfPreview();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void renderChoices();
    void arrangeHeader();
    QWidget* makeCard(QWidget* parent);
    void bindCard(QWidget* widget, int row);
    void refreshExpandedRows();

    AppContext& m_context;
    DelegatePaymentsReportState* m_state;
    QWidget* m_header;
    QVBoxLayout* m_headerLayout = nullptr;
    ui::DropDown* m_delegates;
    QLabel* m_range;
    QPushButton* m_rangeButton;
    QPushButton* m_print;
    QStackedWidget* m_body;
    QWidget* m_loadingView;
    QWidget* m_listView;
    QWidget* m_columnTitles;
    ui::VirtualColumn* m_list;
    DelegatePaymentsSummaryCard* m_summary;
    int m_arrangedWide = -1;
};

} // namespace velto::delegates
