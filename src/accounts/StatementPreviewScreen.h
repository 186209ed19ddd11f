#pragma once

#include "accounts/StatementDocument.h"
#include "core/Result.h"
#include "ui/Page.h"

#include <QCoro/QCoroTask>

#include <functional>

class QLabel;
class QPrinter;
class QPrintPreviewWidget;
class QPushButton;

namespace velto::accounts {

// "معاينة قبل الطباعة": the statements built afresh for each showing (the reads run again), shown
// page by page with A4 or Letter paper to print on. The statements keep their A4 layout on either
// paper. A failed build is told in place of the pages.
class StatementPreviewScreen : public ui::Page
{
    Q_OBJECT
public:
    using Build = std::function<QCoro::Task<Result<QList<StatementData>>>()>;

    StatementPreviewScreen(Build build, StatementStyle style, QStringList fontFamilies,
                           QWidget* parent = nullptr);
    ~StatementPreviewScreen() override;

    enum class Paper
    {
        A4,
        Letter
    };
    void choosePaper(Paper paper);
    Paper paper() const { return m_paper; }
    // Runs the build and shows its pages.
    QCoro::Task<> rebuild();
    int pageCount() const;
    QLabel* failureText() const { return m_failure; }
    QPushButton* printButton() const { return m_print; }
    QPushButton* paperButton(Paper paper) const { return paper == Paper::A4 ? m_a4 : m_letter; }

private:
    void paint(QPrinter* printer);
    void print();

    Build m_build;
    StatementStyle m_style;
    QStringList m_families;
    QList<StatementData> m_statements;
    Paper m_paper = Paper::A4;
    QPrinter* m_printer;
    QPrintPreviewWidget* m_preview;
    QLabel* m_failure;
    QPushButton* m_print;
    QPushButton* m_a4;
    QPushButton* m_letter;
};

} // namespace velto::accounts
