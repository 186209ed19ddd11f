#pragma once

#include "ui/Completer.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class QStackedLayout;

namespace velto::ui {

class Page;

// The one stack of pages in the main window. Only the top page is visible. Every way onto the
// stack (push, replace, replaceAll) gives a task that completes with the page's result when the
// page leaves the stack: the value handed to pop()/finish(), or a null QVariant when the page was
// replaced or removed without a result. Pages that leave the stack are deleted later; the
// navigator takes ownership of every page handed to it.
//
// The returned tasks start at once; a caller that does not need the result may drop the task.
//
// Escape, Alt+Left and the mouse's back button anywhere in the navigator's window ask the top page
// to go back (Page::goBack), unless a widget took the key itself. The first page never leaves
// this way, and while a dialog or sheet is open over the window the keys are that overlay's.
class Navigator : public QWidget
{
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);
    // Completes every pending push with a null result.
    ~Navigator() override;

    QCoro::Task<QVariant> push(Page* page);

    // Pops the top page; its push completes with `result`. The last page is never popped (false).
    bool pop(const QVariant& result = {});

    // Puts `page` in place of the top page, whose push completes with a null result.
    QCoro::Task<QVariant> replace(Page* page);

    // Removes every page (each push completing with a null result) and shows `page` alone.
    QCoro::Task<QVariant> replaceAll(Page* page);

    // Removes `page` wherever it stands in the stack; its push completes with `result`. The last
    // page is never removed (false).
    bool remove(Page* page, const QVariant& result = {});

    Page* top() const;
    int depth() const { return int(m_entries.size()); }
    bool canPop() const { return depth() > 1; }
    QList<Page*> pages() const;

    // The navigator that shows `widget` (its nearest Navigator ancestor), or null.
    static Navigator* of(const QWidget* widget);

    // Whether `event` asks to go back: Escape or Alt+Left without other modifiers, a press of the
    // mouse's back button.
    static bool isBackRequest(const QEvent* event);

signals:
    // The visible page changed (after a push, pop, replace or replaceAll).
    void topChanged(velto::ui::Page* top);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry
    {
        Page* page;
        Completer<QVariant> result;
    };

    Completer<QVariant> insertOnTop(Page* page);
    // Shows `page` on top and removes the pages above the lowest `keep` ones.
    QCoro::Task<QVariant> putOnTop(Page* page, int keep);
    void detach(int index, const QVariant& result);
    void showTop();
    static QCoro::Task<QVariant> wait(Completer<QVariant> result);
    // Listens on the window that holds the navigator: keys no widget took end there.
    void watchWindow();
    bool goBackFromTop();

    QStackedLayout* m_layout;
    QList<Entry> m_entries;
    QPointer<QWidget> m_window;
};

} // namespace velto::ui
