#pragma once

#include "ui/Completer.h"
#include "ui/Theme.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

namespace velto::ui {

class OverlayLayer;
class SnackBar;

// Black at 54 % opacity, the dim barrier behind modal dialogs and sheets.
inline const QColor defaultBarrierColor{0, 0, 0, 0x8A};

enum class DialogTransition
{
    FadeScale,
    Fade,
    SlideUp,
    None,
    // Grows from nothing to its size along the emphasized curve, fading in over the first
    // quarter of the time.
    ZoomIn,
    // Grows from nothing to its size along the overshooting ease-out curve.
    GrowBack,
};

struct DialogOptions
{
    bool barrierDismissible = true;
    // Escape and the mouse's back button close it (null result) as its own cancel would; unset,
    // they do what a tap on the barrier does. A page shown in an overlay goes back on them instead.
    std::optional<bool> escapeDismissible;
    QColor barrierColor = defaultBarrierColor;
    DialogTransition transition = DialogTransition::FadeScale;
    int durationMs = 150;
    // A white rounded card behind the content; off when the content draws its own surface.
    bool surface = true;
    int cornerRadius = 16;
    // Space kept between the dialog and the window's sides and its top and bottom.
    int horizontalInset = 40;
    int verticalInset = 24;
    // Stretch the dialog to the window's width less the insets.
    bool fillWidth = false;
};

// Heights are fractions of the window's height. A draggable sheet opens at `initial`, can be dragged
// between `min` and `max` on its handle (or any part of it that does not take the mouse itself),
// settles at the nearest of `snapSizes` on release when that list is not empty, and closes (null
// result) when dragged below `min` and `dismissBelowMin` is on. A sheet that is not draggable takes
// the height its content asks for, at most `max`; with `dragDownToClose` it follows a drag downwards
// and closes when let go past a third of its height (else it springs back).
struct SheetOptions
{
    qreal initial = 0.5;
    qreal min = 0.25;
    qreal max = 1.0;
    QList<qreal> snapSizes;
    bool draggable = true;
    bool dismissBelowMin = true;
    bool dragDownToClose = false;
    bool barrierDismissible = true;
    // Escape and the mouse's back button close it (null result) as its own cancel would; unset,
    // they do what a tap on the barrier does. A page shown in an overlay goes back on them instead.
    std::optional<bool> escapeDismissible;
    QColor barrierColor = defaultBarrierColor;
    // A white panel with rounded top corners and a grey handle bar at its top; off for content that
    // draws its own panel (a "transparent background" sheet).
    bool panel = true;
    bool handle = true;
    QSize handleSize{40, 4};
    int cornerRadius = 20;
    int durationMs = 250;
    // A sheet wider than this on a wide window keeps this width and stands centred, so its titles
    // and its controls stay within one reading span.
    int maxWidth = Theme::readableWidth;
};

struct SnackBarOptions
{
    enum class Style
    {
        Dark,
        Red,
        Green,
        Teal,
        Orange
    };

    QString text;
    Style style = Style::Dark;
    // Overrides the style's colour when valid.
    QColor background;
    // Floating: a rounded bar above the window's bottom edge; plain: full width at the bottom.
    bool floating = true;
    double durationSeconds = 4;
    // A Material icon name shown before the text (see Icons.h); empty for none.
    QString icon;
    int cornerRadius = 8;
    int fontPixelSize = 14;
    // A close button that hides the bar before its time.
    bool closeButton = false;
    // A text button at the bar's end; a press runs `action` and hides the bar.
    QString actionText;
    std::function<void()> action;
};

QColor snackBarColor(SnackBarOptions::Style style);

// Covers a widget (the window's content, the navigator included) and shows modal dialogs, modal
// bottom sheets and snack bars inside the window, so they keep the right-to-left layout, the theme
// and the window's screenshots. The host is transparent and lets the mouse through while nothing
// modal is open. Several modal layers stack; the topmost takes the mouse and the keyboard.
//
// Overlays never run a nested event loop: each show call returns a task that completes with the
// overlay's result when it closes. The host takes ownership of the content and deletes it after
// the overlay has closed.
class OverlayHost : public QWidget
{
    Q_OBJECT
public:
    explicit OverlayHost(QWidget* covered);
    ~OverlayHost() override;

    // The host covering `widget` or one of its ancestors (the nearest one), or null. A widget that is
    // itself inside an overlay finds the host of that overlay.
    static OverlayHost* of(const QWidget* widget);

    QCoro::Task<QVariant> showDialog(QWidget* content, DialogOptions options = {});
    QCoro::Task<QVariant> showBottomSheet(QWidget* content, SheetOptions options = {});

    // Closes the overlay that holds `insideContent` (the content itself or a widget inside it) with
    // `result`; false when no open overlay holds it.
    bool close(const QWidget* insideContent, const QVariant& result = {});
    // Closes the topmost overlay.
    bool closeTop(const QVariant& result = {});
    // Open and still closing overlays.
    int modalCount() const { return int(m_layers.size()); }

    // One snack bar at a time: a new one takes the place of the one showing.
    void showSnackBar(const SnackBarOptions& options);
    void hideSnackBar();
    SnackBar* currentSnackBar() const;

    // The open layer showing `insideContent`, and the topmost open layer (closing ones excluded).
    OverlayLayer* layerOf(const QWidget* insideContent) const;
    OverlayLayer* topLayer() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<QVariant> open(OverlayLayer* layer);
    void layerClosing(OverlayLayer* layer);
    void layerFinished(OverlayLayer* layer);
    void keepFocusInTopLayer(QWidget* now);
    // Keeps the snack bar off the buttons of an open sheet: it stands above the sheet.
    void placeSnackBar();

    QWidget* m_covered;
    QList<OverlayLayer*> m_layers;
    QList<QPointer<QWidget>> m_focusBefore;
    QPointer<QWidget> m_snackBar;
};

// Convenience for screens: the host of `anchor`'s window.
QCoro::Task<QVariant> showDialog(const QWidget* anchor, QWidget* content, DialogOptions options = {});
QCoro::Task<QVariant> showBottomSheet(const QWidget* anchor, QWidget* content, SheetOptions options = {});
void showSnackBar(const QWidget* anchor, const SnackBarOptions& options);
// Closes the dialog or sheet that holds `insideContent` (as a page's pop does for pages).
bool closeOverlay(const QWidget* insideContent, const QVariant& result = {});
// True when `widget` lies in a dialog or sheet that has been closed (it is about to be deleted).
bool isInClosedOverlay(const QWidget* widget);

} // namespace velto::ui
