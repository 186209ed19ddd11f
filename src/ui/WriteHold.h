#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>

#include <utility>

class QWidget;

namespace velto::ui {

class OverlayLayer;
class Page;

// Holds the dialog or sheet that shows `insideContent` open for the scope of a write it started:
// until the hold ends, a tap on the barrier, Escape, the back button, the back bar of a page
// inside it and a drag leave it open, so the write's outcome is told on it (and it closes itself
// with its result, which the screen behind reads to show the new figures). Outside a dialog or
// sheet it holds the page that shows `insideContent` on its navigator the same way (its back
// steps do nothing). Take it before the write's first await, in the view whose button started
// the write:
//
//     const ui::WriteHold hold(this);
//     const auto outcome = co_await m_state->save();
//
// The content may close its layer or page itself while held, and either may go meanwhile.
class WriteHold
{
public:
    explicit WriteHold(const QWidget* insideContent);
    ~WriteHold();
    WriteHold(const WriteHold&) = delete;
    WriteHold& operator=(const WriteHold&) = delete;

    // True when `widget` lies in an open dialog or sheet, or on a page, that a write holds.
    static bool holds(const QWidget* widget);

private:
    QPointer<OverlayLayer> m_layer;
    QPointer<Page> m_page;
};

// A write started by a press that does not wait for it (a card's switch, a button's click): runs
// `write` to its end with the dialog, sheet or page of `insideContent` held, as WriteHold does.
template <typename T> QCoro::Task<T> holdOpenWhile(const QWidget* insideContent, QCoro::Task<T> write)
{
    const WriteHold hold(insideContent);
    co_return co_await std::move(write);
}

} // namespace velto::ui
