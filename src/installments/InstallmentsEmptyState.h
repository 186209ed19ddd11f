#pragma once

#include <QWidget>

namespace velto::installments {

// What the list area shows when no contract passes: a figure of an empty tray over
// "لا توجد نتائج في الوقت الحالي ".
class InstallmentsEmptyState : public QWidget
{
    Q_OBJECT
public:
    explicit InstallmentsEmptyState(QWidget* parent = nullptr);

    static QString text();
};

} // namespace velto::installments
