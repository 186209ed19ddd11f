#pragma once

#include "core/RowMap.h"
#include "settings/TrashBinState.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace velto::settings {

// One archived row of a bin, a line per field: a payment shows who, what, how much, when it was
// paid, when deleted and why; a contract who, what and when deleted.
class TrashCard : public QWidget
{
    Q_OBJECT
public:
    explicit TrashCard(TrashBin bin, QWidget* parent = nullptr);

    void setRow(const RowMap& row);
    // The lines as shown, top to bottom.
    const QStringList& lines() const { return m_texts; }

    // The lines of `row` in `bin`.
    static QStringList linesOf(TrashBin bin, const RowMap& row);

private:
    TrashBin m_bin;
    QList<QLabel*> m_lines;
    QStringList m_texts;
};

} // namespace velto::settings
