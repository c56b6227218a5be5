// Lookup of files inside the loaded pack files.
//
// Placeholder until the pack files are built: no pack is loaded unless a test registers an entry.
#pragma once

#include <cstdint>

struct db_stream_file;

bool DB_FindInPackFile(const char* name, db_stream_file** file, uint64_t* offset, uint32_t* size);

#ifdef BRANDVELL_TEST_HOOKS
// Makes name an entry of the pack file `file` (any distinct address stands for a pack); a null name
// forgets every entry.
void DB_SetPackEntryForTest(const char* name, db_stream_file* file, uint64_t offset, uint32_t size);
#endif
