#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QImage>

namespace velto::receipts {

// A receipt roll and its dot width.
enum class ReceiptRoll
{
    Mm58, // 384 dots
    Mm80  // 576 dots
};
int dotWidth(ReceiptRoll roll);

// The ESC/POS stream of one receipt image: centre alignment, the image as one GS v 0 raster
// `width` dots wide (resized nearest-neighbour, aspect kept; a picture of more than 65535 rows as
// several such rasters one below the other), a feed of two lines, five line feeds
// and a full cut; no initialisation command.
QByteArray receiptEscPos(const QImage& image, int width);

// The stream of a PNG receipt for a printer `printWidth` dots wide (384 or 576). A PNG that does
// not decode fails: a blank slip is never sent as if it were the receipt.
Result<QByteArray> buildReceiptEscPos(const QByteArray& png, int printWidth);

// The built-in printer's preparations; on any problem they give back their input.
QByteArray fitReceiptWidth(const QByteArray& png, int width);
QByteArray padReceiptImage(const QByteArray& png);

} // namespace velto::receipts
