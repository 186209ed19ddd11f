#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace velto {

// The built-in printer of a handheld POS terminal, used in the order: connect, begin a
// transaction, prepare, print a picture, feed, end the transaction. Failures carry the service's
// own text ("no printer found", "printer offline", …).
class BuiltInPrinter
{
public:
    virtual ~BuiltInPrinter() = default;
    virtual QCoro::Task<Status> connectService() = 0;
    virtual QCoro::Task<Status> beginTransaction() = 0;
    // The call the service needs before a picture.
    virtual QCoro::Task<Status> prepare() = 0;
    // A PNG picture, aligned "LEFT", "CENTER" or "RIGHT".
    virtual QCoro::Task<Status> printPicture(QByteArray png, QString alignment) = 0;
    virtual QCoro::Task<Status> feedLines(int lines) = 0;
    virtual QCoro::Task<Status> endTransaction() = 0;
};

// A desktop computer is no POS terminal: the service is never found.
class DesktopBuiltInPrinter : public BuiltInPrinter
{
public:
    QCoro::Task<Status> connectService() override;
    QCoro::Task<Status> beginTransaction() override;
    QCoro::Task<Status> prepare() override;
    QCoro::Task<Status> printPicture(QByteArray png, QString alignment) override;
    QCoro::Task<Status> feedLines(int lines) override;
    QCoro::Task<Status> endTransaction() override;
};

} // namespace velto
