#pragma once

namespace velto::local {

// Puts a thin layer over SQLite's own page cache for the whole process, once, before SQLite
// starts; every later call does nothing. True when the layer is in place, false when SQLite had
// already started (something opened a database first) and keeps its own cache unlayered.
//
// Why: at the end of every transaction SQLite asks its cache to drop the pages past the end of
// the file. The cache answers by walking its hash from the lowest page number it may drop to the
// highest it has ever held, and when a b-tree's new pages are put in order SQLite parks a page
// for a moment at the number of the lock page (page 262,145 with 4 KiB pages). From then on the
// highest number is far past the end of the file, and the next commit walks every slot of the
// hash and every page in the cache: about half a millisecond for the store's 32 MiB cache, after
// a sixth of all payments. The layer knows which numbers its pages hold and passes the request on
// only when a page at or past the limit may be there, so nothing that must go is kept.
bool installPageCache();

} // namespace velto::local
