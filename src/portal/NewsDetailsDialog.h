#pragma once

#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace velto {
class ExternalLinks;
}

namespace velto::portal {

// One news item in full: its picture (a tap opens the picture viewer), title, time, content and
// the buttons "فتح الخبر" and "إغلاق".
class NewsDetailsDialog : public QWidget
{
    Q_OBJECT
public:
    NewsDetailsDialog(const RowMap& news, ExternalLinks* links, QWidget* parent = nullptr);

    // Shows the dialog for `news` over `anchor`'s window; completes when it closes.
    static QCoro::Task<> show(const QWidget* anchor, RowMap news, ExternalLinks* links);

    // The moment of `created_at` as the dialog shows it ("yyyy-MM-dd - hh:mm a"), read as written
    // without a change of zone; empty when it does not read.
    static QString createdAtText(const QString& createdAt);
    // Whether "فتح الخبر" opens `link`: a web address only, never a file or a program of this
    // machine named by a news row.
    static bool openable(const QString& link);

private:
    void openLink();

    QString m_link;
    ExternalLinks* m_links;
};

// A news picture at its own size, which the customer can zoom and move; a tap outside closes it.
QCoro::Task<> showNewsImageViewer(const QWidget* anchor, const QPixmap& picture);

} // namespace velto::portal
