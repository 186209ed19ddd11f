#pragma once

#include "receipts/documents/DocumentPainter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

namespace velto::receipts {

// One payment line of a statement.
struct StatementLine
{
    QString notes;
    QString date;
    double amount = 0;
};

// Everything one contract's statement prints.
struct StatementData
{
    QString customerName;
    QString item;
    QString printStamp;
    QList<StatementLine> lines;
    double total = 0;
    double remaining = 0;
    double paid = 0;
};

// How a document of statements is set: the one-contract statement prints its stamp in bold with
// a wider gap after it; the document of all of a customer's contracts plainly, closer.
enum class StatementStyle
{
    OneContract,
    AllContracts
};

// A name as reports print it: bidirectional marks and line breaks gone, trimmed, and a name
// longer than 20 characters cut to its first 20 and "...".
QString reportName(const QString& name);

// Paints the statements on `device`, each starting on a new page, the A4 layout fitted to the
// device's page: right to left, 2 cm margins, bordered tables with a grey header, the content
// flowing over as many pages as it needs and the credit line at the foot of every page.
// Returns the number of pages painted.
int paintStatements(QPagedPaintDevice& device, const QList<StatementData>& statements, StatementStyle style,
                    const QStringList& fontFamilies, receipts::TextForm form = receipts::TextForm::Text);

// The same as an A4 PDF with the fonts embedded.
QByteArray statementsPdf(const QList<StatementData>& statements, StatementStyle style,
                         const QStringList& fontFamilies);

} // namespace velto::receipts
