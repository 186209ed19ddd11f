#pragma once

#include "core/ResumeGuard.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace velto::ui {

class Navigator;

// Base of every screen shown by the Navigator: a widget with a title that can close itself with a
// result. A page removed from the stack is deleted (deleteLater), so the state objects it owns
// release their channels and timers with it.
//
// After a `co_await` the page may have been closed meanwhile. Take a guard before awaiting and
// stop when it reports the screen gone:
//
//     const PageGuard guard(this);
//     auto rows = co_await m_state->load();
//     if (guard.gone())
//         co_return;   // the screen was closed while loading
//
// A state object (no widgets) does the same with the `ResumeGuard` this guard is built on.
class Page : public QWidget
{
    Q_OBJECT
public:
    explicit Page(QWidget* parent = nullptr);
    ~Page() override;

    QString title() const { return m_title; }
    void setTitle(const QString& title);

    // The navigator whose stack holds this page; null before it is pushed and after it is removed.
    Navigator* navigator() const { return m_navigator; }

    // True until the page leaves the place that shows it (popped, replaced or removed from the stack,
    // or its dialog or sheet closed), even before its deletion.
    bool isMounted() const { return !m_unmounted; }
    // Milliseconds since the page was put on its navigator's stack (entrance animations use it).
    int msSinceMounted() const { return m_mountedAt.isValid() ? int(m_mountedAt.elapsed()) : -1; }

    // Closes this page with `result`: removes it from its navigator's stack (the `push` that showed
    // it completes with `result`) or, for a page shown inside a dialog or sheet, closes that overlay.
    // Returns false when neither applies or the page is the stack's only page.
    bool finish(const QVariant& result = {});

    // The merchant asked to go back (the back bar's arrow, Escape, Alt+Left or the mouse's back
    // button): closes the page without a result, unless a write started on it (or on the dialog or
    // sheet that shows it) has not ended: the page then stays (see WriteHold). A page whose back
    // first steps within itself (a wizard's earlier step) overrides it. False when nothing was left.
    virtual bool goBack();

    // The page that holds `widget` (the widget itself or its nearest Page ancestor), or null.
    static Page* enclosing(const QWidget* widget);

signals:
    void titleChanged(const QString& title);

private:
    friend class Navigator;
    friend class OverlayHost;
    friend class WriteHold;
    Navigator* m_navigator = nullptr;
    // Writes started on the page that have not ended (see WriteHold).
    int m_writeHolds = 0;
    QString m_title;
    bool m_unmounted = false;
    QElapsedTimer m_mountedAt;
};

// "If the screen still exists": the screen is gone once `widget` is destroyed, the page it lies on
// (if any) has left its stack, or the dialog or sheet it lies in (if any) has closed.
class PageGuard : public ResumeGuard
{
public:
    explicit PageGuard(const QWidget* widget);

    bool gone() const override;

private:
    QPointer<const Page> m_page;
};

} // namespace velto::ui
