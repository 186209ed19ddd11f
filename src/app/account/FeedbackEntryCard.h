#pragma once

#include "core/RowMap.h"

#include <QWidget>

class QLabel;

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

} // namespace velto::app
