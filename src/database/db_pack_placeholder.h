// Lookup of files inside the loaded pack files: the pack-file entry points of database.h, for the files
// that include this header by its earlier name.
#pragma once

#include "database/database.h"

#ifdef BRANDVELL_TEST_HOOKS
// Makes name an entry of the pack file `file` (any distinct address stands for a pack), found before the
// open packs; a null name forgets every such entry.
void DB_SetPackEntryForTest(const char* name, db_stream_file* file, uint64_t offset, uint32_t size);
#endif
