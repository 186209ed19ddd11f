#pragma once

#include "ui/PushButton.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QPushButton>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace velto {
class ProgressRing;
}
namespace velto::ui {
class Page;
struct SheetOptions;
} // namespace velto::ui

namespace velto::receipts {

// What the daily lists' sheets share: their place on the window, the select-all chip, the print
// button, the card frame that follows the selection, and the texts that stand in for the rows.

// The lists' sheet: opening at 85 % of the window's height, dragged between 50 % and 95 %, not
// snapping; a handle of 60 by 5.
ui::SheetOptions dailyListSheetOptions();

// `sheet` in a list's sheet over `anchor`'s window, fading in and growing from 95 % over 500 ms
// as it rises; completes when it closes.
QCoro::Task<> openListSheet(QWidget* anchor, QWidget* sheet, const ui::SheetOptions& options);

// The report preview of a list, over the list's sheet and the whole window; completes when it
// closes.
QCoro::Task<> showListPreview(QPointer<QWidget> host, ui::Page* page);

// "تحديد الكل" with a ticked or an empty box; a tap emits tapped().
class SelectAllChip : public QWidget
{
    Q_OBJECT
public:
    explicit SelectAllChip(QWidget* parent = nullptr);
    bool isTicked() const { return m_ticked; }
    void setTicked(bool ticked);

signals:
    void tapped();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_icon;
    bool m_ticked = true;
};

// A list's full-width action button: "<label> (n)" after its icon while it can act, a running
// text (after a small ring, when it has one) while its run goes on; the icon or ring and the text
// stand side by side in the middle whether the button is enabled, disabled or running. The print
// button reads "طباعة" and "جاري الطباعة..." with the ring.
class ListPrintButton : public ui::PushButton
{
    Q_OBJECT
public:
    explicit ListPrintButton(QWidget* parent = nullptr);
    ListPrintButton(QString icon, QString label, const QColor& fill, bool ring, QWidget* parent = nullptr);
    // Enabled with at least one tick and no run going on; `runningText` replaces the print's own.
    void show(int selectedCount, bool running, const QString& runningText = {});
    // Null for a button without one.
    const ProgressRing* ring() const { return m_ring; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeRing();

    QString m_iconName;
    QString m_label;
    ProgressRing* m_ring;
    bool m_running = false;
    int m_count = -1;
    QString m_runningText;
};

// A list card's frame: rounded, its fill and border following the selection over 300 ms. A tap
// on the card outside a control emits tapped().
class SelectableCard : public QWidget
{
    Q_OBJECT
public:
    explicit SelectableCard(QWidget* parent = nullptr);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_selected = false;
    qreal m_progress = 0;
    QVariantAnimation m_animation;
};

// The name and the day pill at the top of a card.
QLabel* cardTitle(const QString& name, QWidget* parent);
QLabel* dayPill(const QString& text, bool late, QWidget* parent);
QLabel* dayPill(const QString& text, const QColor& colour, QWidget* parent);

// What stands in for the rows: a large icon above a text, centred; with `retry`, a button
// "إعادة المحاولة" under it.
QWidget* listMessage(const QString& icon, const QString& text, QWidget* parent,
                     std::function<void()> retry = {});

// The title of a list sheet, bold and centred.
QLabel* sheetTitle(const QString& text, QWidget* parent);

// One line of a day's summary: a text at the start (with a smaller hint line under it when
// `hint` is given) and an amount at the end; `amountLabel` receives the amount's label.
QWidget* summaryLine(const QString& text, const QString& amount, bool boldText, QWidget* parent,
                     QLabel** amountLabel = nullptr, const QString& hint = {});

// The outlined chip of the day a list shows, its calendar icon first; a tap opens the chooser.
QPushButton* dayChip(QWidget* parent);

} // namespace velto::receipts
