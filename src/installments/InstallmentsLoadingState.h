#pragma once

#include <QWidget>

namespace velto::installments {

// What the list area shows while contracts load: a searching figure, 20 pixels of room and
// "جاري تحميل البيانات..." in bold teal.
class InstallmentsLoadingState : public QWidget
{
    Q_OBJECT
public:
    explicit InstallmentsLoadingState(QWidget* parent = nullptr);
};

} // namespace velto::installments
