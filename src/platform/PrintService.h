#pragma once

#include "core/Result.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace velto {

// A printer as the system's print service lists it. `name` is the url when the service gives no
// name; a printer without a default flag is not the default, one without an available flag is
// available.
struct SystemPrinter
{
    QString url;
    QString name;
    QString model;
    QString location;
    QString comment;
    bool isDefault = false;
    bool isAvailable = true;

    bool operator==(const SystemPrinter&) const = default;
};

// The system's print service: the printers installed on this computer, in the service's order.
class PrintService
{
public:
    virtual ~PrintService() = default;
    virtual QCoro::Task<Result<QList<SystemPrinter>>> systemPrinters() = 0;
};

} // namespace velto
