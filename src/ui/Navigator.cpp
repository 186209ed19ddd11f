#include "ui/Navigator.h"

#include "ui/OverlayLayer.h"
#include "ui/Overlays.h"
#include "ui/Page.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStackedLayout>

namespace velto::ui {

Navigator::Navigator(QWidget* parent) : QWidget(parent), m_layout(new QStackedLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    watchWindow();
    // A press of the mouse's back button goes back wherever it lands, also on a field that takes
    // every press it gets: it is seen before the widget under the pointer.
    if (qApp)
        qApp->installEventFilter(this);
}

Navigator::~Navigator()
{
    if (m_window && m_window != this)
        m_window->removeEventFilter(this);
    if (qApp)
        qApp->removeEventFilter(this);
    for (auto& entry : m_entries) {
        disconnect(entry.page, &QObject::destroyed, this, nullptr);
        entry.page->m_navigator = nullptr;
        entry.page->m_unmounted = true;
        entry.result.complete(QVariant());
    }
    m_entries.clear();
}

QCoro::Task<QVariant> Navigator::wait(Completer<QVariant> result)
{
    co_return co_await result;
}

Completer<QVariant> Navigator::insertOnTop(Page* page)
{
    Q_ASSERT(page && !page->isMounted());
    page->m_navigator = this;
    page->m_mountedAt.start();
    m_layout->addWidget(page);
    m_entries.append(Entry{page, {}});
    // A page deleted by someone else leaves the stack as if removed without a result.
    connect(page, &QObject::destroyed, this, [this](QObject* gone) {
        const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                     [gone](const Entry& entry) { return entry.page == gone; });
        if (it == m_entries.end())
            return;
        const bool wasTop = it == m_entries.end() - 1;
        const auto result = it->result;
        m_entries.erase(it);
        result.complete(QVariant());
        if (wasTop)
            showTop();
    });
    return m_entries.last().result;
}

void Navigator::detach(int index, const QVariant& result)
{
    Entry entry = m_entries.takeAt(index);
    disconnect(entry.page, &QObject::destroyed, this, nullptr);
    entry.page->m_navigator = nullptr;
    entry.page->m_unmounted = true;
    m_layout->removeWidget(entry.page);
    entry.page->hide();
    entry.page->deleteLater();
    entry.result.complete(result);
}

void Navigator::showTop()
{
    if (m_entries.isEmpty())
        return;
    Page* page = m_entries.last().page;
    m_layout->setCurrentWidget(page);
    emit topChanged(page);
}

QCoro::Task<QVariant> Navigator::push(Page* page)
{
    return putOnTop(page, depth());
}

bool Navigator::pop(const QVariant& result)
{
    return canPop() && remove(m_entries.last().page, result);
}

QCoro::Task<QVariant> Navigator::replace(Page* page)
{
    return putOnTop(page, std::max(0, depth() - 1));
}

QCoro::Task<QVariant> Navigator::replaceAll(Page* page)
{
    return putOnTop(page, 0);
}

QCoro::Task<QVariant> Navigator::putOnTop(Page* page, int keep)
{
    auto result = insertOnTop(page);
    // Show the new page before the old ones go, so the stack is never seen empty and no old page
    // shows again on the way.
    showTop();
    // Topmost first, as their pushes would have completed had they been popped one by one.
    while (depth() - 1 > keep)
        detach(depth() - 2, QVariant());
    return wait(result);
}

bool Navigator::remove(Page* page, const QVariant& result)
{
    const auto it = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                 [page](const Entry& entry) { return entry.page == page; });
    if (it == m_entries.cend() || !canPop())
        return false;
    const int index = int(it - m_entries.cbegin());
    const bool wasTop = index == depth() - 1;
    if (wasTop)
        m_layout->setCurrentWidget(m_entries.at(index - 1).page);
    detach(index, result);
    if (wasTop)
        showTop();
    return true;
}

Page* Navigator::top() const
{
    return m_entries.isEmpty() ? nullptr : m_entries.last().page;
}

QList<Page*> Navigator::pages() const
{
    QList<Page*> list;
    list.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        list.append(entry.page);
    return list;
}

bool Navigator::isBackRequest(const QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        return (key->key() == Qt::Key_Escape && mods == Qt::NoModifier) ||
               (key->key() == Qt::Key_Left && mods == Qt::AltModifier) || key->key() == Qt::Key_Back;
    }
    if (event->type() == QEvent::MouseButtonPress)
        return static_cast<const QMouseEvent*>(event)->button() == Qt::BackButton;
    return false;
}

bool Navigator::event(QEvent* event)
{
    // The window a navigator lies in is known only once it has been placed in one.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        watchWindow();
    return QWidget::event(event);
}

void Navigator::watchWindow()
{
    QWidget* now = window();
    if (now == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = now;
    // The navigator itself when it is the window: its own events come to the filter first.
    m_window->installEventFilter(this);
}

bool Navigator::eventFilter(QObject* watched, QEvent* event)
{
    // A key reaches the window when no widget with the focus took it: a field that uses Escape
    // itself keeps it.
    const bool key = event->type() == QEvent::KeyPress && watched == m_window;
    const bool press = event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
                       static_cast<QWidget*>(watched)->window() == m_window;
    if ((key || press) && isBackRequest(event) && goBackFromTop()) {
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool Navigator::goBackFromTop()
{
    if (!isVisible())
        return false;
    // An open dialog or sheet goes first, as Escape on it would (one that may not be dismissed
    // stays); nothing goes back under one that is still closing.
    if (const OverlayHost* host = OverlayHost::of(this); host && host->modalCount() > 0) {
        if (OverlayLayer* layer = host->topLayer())
            layer->escape();
        return true;
    }
    if (!canPop())
        return false;
    top()->goBack();
    return true;
}

Navigator* Navigator::of(const QWidget* widget)
{
    for (auto* w = const_cast<QWidget*>(widget); w; w = w->parentWidget())
        if (auto* navigator = qobject_cast<Navigator*>(w))
            return navigator;
    return nullptr;
}

} // namespace velto::ui
