#pragma once

#include "core/Result.h"
#include "receipts/documents/DocumentPreviewPage.h"
#include "receipts/documents/StatementDocument.h"

#include <QCoro/QCoroTask>

#include <functional>

class QPushButton;

namespace velto::accounts {

// "معاينة قبل الطباعة" of statements: built afresh for each showing (the reads run again), shown
// page by page with A4 or Letter paper to print on. The statements keep their A4 layout on either
// paper. A failed build is told in place of the pages.
class StatementPreviewScreen : public receipts::DocumentPreviewPage
{
    Q_OBJECT
public:
    using Build = std::function<QCoro::Task<Result<QList<receipts::StatementData>>>()>;

    StatementPreviewScreen(const AppContext& context, Build build, receipts::StatementStyle style,
                           QStringList fontFamilies, QWidget* parent = nullptr);

    enum class Paper
    {
        A4,
        Letter
    };
    void choosePaper(Paper paper);
    Paper paper() const { return m_paper; }
    QPushButton* paperButton(Paper paper) const { return paper == Paper::A4 ? m_a4 : m_letter; }

private:
    Paper m_paper = Paper::A4;
    QPushButton* m_a4;
    QPushButton* m_letter;
};

} // namespace velto::accounts
