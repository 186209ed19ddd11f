#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace velto::receipts {

// A short list to choose one entry from, each an icon and a text, under a title. A tap outside
// chooses nothing.
class PrinterChoiceDialog : public QWidget
{
    Q_OBJECT
public:
    struct Entry
    {
        QString icon;
        QString text;
    };

    PrinterChoiceDialog(const QString& title, const QList<Entry>& entries, QWidget* parent = nullptr);

    // Shows the dialog over `anchor`'s window; the position of the entry chosen, none when dismissed.
    static QCoro::Task<std::optional<int>> choose(const QWidget* anchor, QString title, QList<Entry> entries);

    QList<QWidget*> entryButtons() const { return m_entries; }
    QSize sizeHint() const override;

private:
    QList<QWidget*> m_entries;
};

} // namespace velto::receipts
