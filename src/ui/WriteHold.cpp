/*
 * Puts a hold on the nearest OverlayLayer around a widget or, without one, on its enclosing Page.
 * The destructor gives back what the constructor took, and holds() looks in the same order.
 */
#include "ui/WriteHold.h"

#include "ui/OverlayLayer.h"
#include "ui/Page.h"

namespace velto::ui {

namespace {

OverlayLayer* layerShowing(const QWidget* widget)
{
    for (auto* w = const_cast<QWidget*>(widget); w; w = w->parentWidget())
        if (auto* layer = qobject_cast<OverlayLayer*>(w))
            return layer;
    return nullptr;
}

} // namespace

WriteHold::WriteHold(const QWidget* insideContent) : m_layer(layerShowing(insideContent))
{
    if (m_layer)
        m_layer->hold();
    else if ((m_page = Page::enclosing(insideContent)))
        ++m_page->m_writeHolds;
}

WriteHold::~WriteHold()
{
    // A layer or page destroyed meanwhile has nulled its QPointer, so nothing is given back to it.
    if (m_layer)
        m_layer->release();
    else if (m_page)
        --m_page->m_writeHolds;
}

bool WriteHold::holds(const QWidget* widget)
{
    if (const OverlayLayer* layer = layerShowing(widget))
        return !layer->isClosing() && layer->isHeld();
    const Page* page = Page::enclosing(widget);
    return page && page->isMounted() && page->m_writeHolds > 0;
}

} // namespace velto::ui
