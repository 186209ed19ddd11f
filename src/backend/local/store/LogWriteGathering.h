#pragma once

#include <QByteArray>

namespace velto::local {

// The name of an SQLite file layer over `under` (a registered layer's name; empty: the system's
// own) that writes the store's write-ahead log in few large writes instead of two per page:
// SQLite writes every frame of the log as its 24-byte header and then its page, a dozen frames
// a payment, and each write is a system call of its own. The layer keeps the contiguous writes
// of the log in a buffer and hands them to the file layer below as one. Every other file (the
// store's file itself, its shared-memory index, temporary files) is the layer below's own,
// untouched. Registered once per layer below, never as the default. Empty when `under` is not a
// registered layer.
QByteArray logWriteGatheringVfs(const QByteArray& under = {});

} // namespace velto::local
