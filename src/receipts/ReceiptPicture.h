#pragma once

#include <QByteArray>
#include <QImage>

namespace velto::receipts {

// The picture of a receipt as PNG bytes, written for speed, since a receipt rendered at three times
// its size holds millions of pixels: 8-bit RGB, rows unfiltered, deflated in parallel parts. Any
// PNG reader reads it. `image` is taken as opaque (its alpha is not written). Empty for an empty
// image.
//
// The last picture written is remembered for a few seconds, so that the printer's bytes made
// right after from its PNG come from the picture itself instead of decoding it again.
QByteArray receiptPng(const QImage& image);

// The image a receipt PNG holds, as decoding it gives it (the remembered picture when `png` is the
// PNG written last); null when it does not decode.
QImage receiptPicture(const QByteArray& png);

} // namespace velto::receipts
