// Lookup of files inside the loaded pack files, with the least behaviour until the pack files are
// built: no pack is loaded, so nothing is found (tests may register entries).
#include "database/db_pack_placeholder.h"

#include "core/q_shared.h"

#ifdef BRANDVELL_TEST_HOOKS
#include <string>
#include <vector>

namespace
{
struct PackEntry
{
    std::string name;
    db_stream_file* file;
    uint64_t offset;
    uint32_t size;
};
std::vector<PackEntry> s_entries;
} // namespace

void DB_SetPackEntryForTest(const char* name, db_stream_file* file, uint64_t offset, uint32_t size)
{
    if (!name)
        s_entries.clear();
    else
        s_entries.push_back({name, file, offset, size});
}
#endif

bool DB_FindInPackFile(const char* name, db_stream_file** file, uint64_t* offset, uint32_t* size)
{
#ifdef BRANDVELL_TEST_HOOKS
    for (const PackEntry& entry : s_entries)
    {
        if (!I_stricmp(entry.name.c_str(), name))
        {
            *file = entry.file;
            *offset = entry.offset;
            *size = entry.size;
            return true;
        }
    }
#endif
    return false;
}
