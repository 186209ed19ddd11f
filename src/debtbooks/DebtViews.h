#pragma once

#include "common/Notice.h"

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace velto {
struct AppContext;
}

namespace velto::debtbooks {

// The failure notice of the debt-book flows: a floating red bar with an error icon, 4 seconds.
void showDebtPageError(const QWidget* anchor, const QString& message);
// A state's notice on the debt books' screens: failures as `showDebtPageError`, the rest as usual.
void showDebtNotice(const QWidget* anchor, const Notice& notice);

// The password of the signed-in merchant; true only when the store confirmed it.
QCoro::Task<bool> confirmDebtPassword(QWidget* anchor, AppContext& context);

// The password of the signed-in merchant, then the countdown with `question`, `name` (in red)
// and `warning`; true only when the merchant confirmed both.
QCoro::Task<bool> confirmDebtDeletion(QWidget* anchor, AppContext& context, QString title, QString question,
                                      QString name, QString warning);

// What the next version of the debt books opens here, told in one place for each way in.
void showComingLater(const QWidget* anchor, const QString& what);

// The debt screens' loading face: the searching figure over `text` in the primary colour, `gap`
// pixels apart, centred in the body.
QWidget* debtLoadingView(const QString& text, QWidget* parent, int gap = 0);

} // namespace velto::debtbooks
