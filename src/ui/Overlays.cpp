/*
 * Stacks modal layers over one covered widget and gives each caller a task that waits for its
 * layer's result. m_layers and m_focusBefore run in parallel: the same index holds a layer and the
 * widget that had the focus before it opened. Closing happens in two steps: layerClosing() hands
 * on the mouse and focus at once, and layerFinished() drops the layer from both lists when its
 * transition ends. In between the layer is still listed, so lookups for an open layer skip it. The
 * free functions find the host from a widget and forward to it.
 */
#include "ui/Overlays.h"

#include "ui/DialogLayer.h"
#include "ui/OverlayLayer.h"
#include "ui/Page.h"
#include "ui/SheetLayer.h"
#include "ui/SnackBar.h"

#include <QApplication>
#include <QEvent>

namespace velto::ui {

OverlayHost::OverlayHost(QWidget* covered) : QWidget(covered), m_covered(covered)
{
    Q_ASSERT(covered);
    setObjectName(QStringLiteral("overlayHost"));
    setGeometry(covered->rect());
    covered->installEventFilter(this);
    hide();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { keepFocusInTopLayer(now); });
}

OverlayHost::~OverlayHost()
{
    // The layers go with the host's children; nothing may reach them while they do.
    disconnect(qApp, nullptr, this, nullptr);
    m_covered->removeEventFilter(this);
    // The layers are deleted as child widgets after this body; one that is still open then
    // completes its result with null.
    m_layers.clear();
    m_focusBefore.clear();
}

OverlayHost* OverlayHost::of(const QWidget* widget)
{
    for (auto* w = const_cast<QWidget*>(widget); w; w = w->parentWidget()) {
        if (auto* host = qobject_cast<OverlayHost*>(w))
            return host;
        // The host is a child of the widget it covers, not an ancestor of the content there. Only
        // direct children count, since a host deeper down covers just its own part.
        if (auto* host = w->findChild<OverlayHost*>(QString(), Qt::FindDirectChildrenOnly))
            return host;
    }
    return nullptr;
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_covered && event->type() == QEvent::Resize) {
        setGeometry(m_covered->rect());
        for (auto* layer : std::as_const(m_layers))
            layer->setGeometry(rect());
        placeSnackBar();
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<QVariant> OverlayHost::showDialog(QWidget* content, DialogOptions options)
{
    return open(new DialogLayer(content, options, this));
}

QCoro::Task<QVariant> OverlayHost::showBottomSheet(QWidget* content, SheetOptions options)
{
    return open(new SheetLayer(content, options, this));
}

QCoro::Task<QVariant> OverlayHost::open(OverlayLayer* layer)
{
    // Recorded before layer->open() takes the focus.
    m_focusBefore.append(QApplication::focusWidget());
    m_layers.append(layer);
    connect(layer, &OverlayLayer::closing, this, [this, layer] { layerClosing(layer); });
    connect(layer, &OverlayLayer::finished, this, [this, layer] { layerFinished(layer); });
    setGeometry(m_covered->rect());
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    show();
    raise();
    layer->open();
    // Raising the host put it above the snack bar, which is its sibling.
    if (m_snackBar)
        m_snackBar->raise();
    placeSnackBar();
    // Kept in the coroutine, because the layer may be deleted before the waiting caller resumes.
    const auto result = layer->result();
    co_return co_await result;
}

void OverlayHost::layerClosing(OverlayLayer* layer)
{
    // Pages shown inside the overlay are no longer mounted from this moment.
    QList<Page*> pages = layer->content()->findChildren<Page*>();
    // findChildren() leaves out the content itself.
    if (auto* page = qobject_cast<Page*>(layer->content()))
        pages.prepend(page);
    for (auto* page : std::as_const(pages))
        page->m_unmounted = true;
    // A message placed above a closing sheet goes down to the window's bottom (or the next sheet).
    placeSnackBar();
    // While the last one fades out, the window under it already takes the mouse.
    if (!topLayer())
        setAttribute(Qt::WA_TransparentForMouseEvents);

    // Focus moves only if it was inside the closing layer. With dialog B over sheet A, closing B
    // focuses A's layer; with nothing below, the widget recorded at B's index gets it back, unless
    // it has been deleted since.
    auto* focused = QApplication::focusWidget();
    if (focused && (focused == layer || layer->isAncestorOf(focused))) {
        if (auto* below = topLayer())
            below->setFocus(Qt::PopupFocusReason);
        else if (const auto& before = m_focusBefore.at(m_layers.indexOf(layer)))
            before->setFocus(Qt::PopupFocusReason);
        else
            layer->clearFocus();
    }
}

void OverlayHost::layerFinished(OverlayLayer* layer)
{
    // Layers can finish out of order: if A ends while B above it is open, B moves from index 1 to
    // 0 in both lists.
    const int index = int(m_layers.indexOf(layer));
    if (index < 0)
        return;
    m_layers.removeAt(index);
    m_focusBefore.removeAt(index);
    layer->hide();
    // Deferred, because this runs inside a signal of the layer itself.
    layer->deleteLater();
    if (m_layers.isEmpty())
        hide();
}

OverlayLayer* OverlayHost::topLayer() const
{
    for (auto it = m_layers.crbegin(); it != m_layers.crend(); ++it)
        if (!(*it)->isClosing())
            return *it;
    return nullptr;
}

void OverlayHost::keepFocusInTopLayer(QWidget* now)
{
    // Tab must not reach the widgets under the barrier.
    auto* top = topLayer();
    // A null `now` means that no widget has the focus, so nothing is pulled back. The setFocus()
    // below emits focusChanged again with `now` equal to `top`, which ends here.
    if (!top || !now || now == top || top->isAncestorOf(now))
        return;
    auto* bar = currentSnackBar();
    if (now->window() == window() && !(bar && bar->isAncestorOf(now)))
        top->setFocus(Qt::PopupFocusReason);
}

bool OverlayHost::close(const QWidget* insideContent, const QVariant& result)
{
    auto* layer = layerOf(insideContent);
    return layer && layer->close(result);
}

bool OverlayHost::closeTop(const QVariant& result)
{
    auto* top = topLayer();
    return top && top->close(result);
}

OverlayLayer* OverlayHost::layerOf(const QWidget* insideContent) const
{
    // The nearest layer decides: if it is closing or belongs to another host, the search stops
    // with null and does not try a layer further out.
    for (auto* w = const_cast<QWidget*>(insideContent); w; w = w->parentWidget())
        if (auto* layer = qobject_cast<OverlayLayer*>(w))
            return layer->parentWidget() == this && !layer->isClosing() ? layer : nullptr;
    return nullptr;
}

SnackBar* OverlayHost::currentSnackBar() const
{
    return static_cast<SnackBar*>(m_snackBar.data());
}

void OverlayHost::showSnackBar(const SnackBarOptions& options)
{
    hideSnackBar();
    auto* bar = new SnackBar(options, m_covered);
    m_snackBar = bar;
    placeSnackBar();
    bar->present();
}

void OverlayHost::placeSnackBar()
{
    auto* bar = currentSnackBar();
    if (!bar)
        return;
    // Only the topmost open layer counts, so a dialog above a sheet gives -1 just as no sheet
    // does.
    auto* sheet = qobject_cast<SheetLayer*>(topLayer());
    bar->setBottomEdge(sheet ? sheet->restingTop() : -1);
}

void OverlayHost::hideSnackBar()
{
    if (auto* bar = currentSnackBar())
        bar->dismiss();
    m_snackBar = nullptr;
}

namespace {

// Shows `content` with `show` on the host of `anchor`'s window. Without a host nothing can show it:
// the caller sees it as dismissed.
template <typename Show>
QCoro::Task<QVariant> showOnHost(const QWidget* anchor, QWidget* content, const char* what, Show show)
{
    auto* host = OverlayHost::of(anchor);
    if (!host) {
        qWarning("%s: no OverlayHost covers the anchor", what);
        // Ownership passes to this call even when nothing is shown, so the caller must not use
        // `content` afterwards.
        delete content;
        co_return QVariant();
    }
    // `show` is a by-value parameter, so its copies of the content pointer and options live as
    // long as this coroutine.
    co_return co_await show(*host);
}

} // namespace

QCoro::Task<QVariant> showDialog(const QWidget* anchor, QWidget* content, DialogOptions options)
{
    return showOnHost(anchor, content, "showDialog",
                      [=](OverlayHost& host) { return host.showDialog(content, options); });
}

QCoro::Task<QVariant> showBottomSheet(const QWidget* anchor, QWidget* content, SheetOptions options)
{
    return showOnHost(anchor, content, "showBottomSheet",
                      [=](OverlayHost& host) { return host.showBottomSheet(content, options); });
}

void showSnackBar(const QWidget* anchor, const SnackBarOptions& options)
{
    if (auto* host = OverlayHost::of(anchor))
        host->showSnackBar(options);
}

bool closeOverlay(const QWidget* insideContent, const QVariant& result)
{
    auto* host = OverlayHost::of(insideContent);
    return host && host->close(insideContent, result);
}

bool isInClosedOverlay(const QWidget* widget)
{
    // layerOf() cannot answer this, as it returns null both for a closing layer and for no layer
    // at all.
    for (auto* w = widget; w; w = w->parentWidget())
        if (auto* layer = qobject_cast<const OverlayLayer*>(w))
            return layer->isClosing();
    return false;
}

} // namespace velto::ui
