#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace velto::receipts {

// `boundary` rendered with its background at `pixelRatio` times its size, as PNG; none when it is
// gone or not laid out on screen.
std::optional<QByteArray> renderReceiptPng(QWidget* boundary, qreal pixelRatio);

// The desktop receipt screens' capture: 100 ms after the call, the boundary at ratio 3.0, as PNG;
// none when it cannot be captured. Never fails otherwise.
QCoro::Task<std::optional<QByteArray>> captureDesktopReceipt(QWidget* boundary);

// The handheld capture for a printer `printWidth` dots wide: rendered at 3.0 (below 576) or 2.0,
// then resized (bilinear) to 384 or 576 pixels wide. Fails when the boundary is not on screen.
Result<QByteArray> captureReceiptImage(QWidget* boundary, int printWidth);

} // namespace velto::receipts
