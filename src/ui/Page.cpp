#include "ui/Page.h"

#include "ui/Navigator.h"
#include "ui/Overlays.h"
#include "ui/WriteHold.h"

namespace velto::ui {

Page::Page(QWidget* parent) : QWidget(parent)
{
    // Pages fill the navigator and paint the theme's white background.
    setAutoFillBackground(true);
}

Page::~Page() = default;

void Page::setTitle(const QString& title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged(m_title);
}

bool Page::finish(const QVariant& result)
{
    if (m_navigator)
        return m_navigator->remove(this, result);
    return closeOverlay(this, result);
}

bool Page::goBack()
{
    // A page whose write runs stays until the write has told its outcome.
    if (WriteHold::holds(this))
        return true;
    return finish();
}

Page* Page::enclosing(const QWidget* widget)
{
    for (auto* w = const_cast<QWidget*>(widget); w; w = w->parentWidget())
        if (auto* page = qobject_cast<Page*>(w))
            return page;
    return nullptr;
}

PageGuard::PageGuard(const QWidget* widget) : ResumeGuard(widget), m_page(Page::enclosing(widget)) {}

bool PageGuard::gone() const
{
    if (ResumeGuard::gone() || (m_page && !m_page->isMounted()))
        return true;
    return isInClosedOverlay(static_cast<const QWidget*>(object()));
}

} // namespace velto::ui
