// Pack files: the tables of contents of the packs on the disc arrive as pack-index assets; registering
// one opens its pack and makes its files findable by the hash of their names.
#include "database/db_local.h"

#include "core/com_print.h"
#include "core/q_shared.h"
#include "core/sys_paths.h"
#include "database/database.h"
#include "platform/kes/kes.h"

#include <cctype>
#include <cstring>

namespace
{
// Each registered pack takes one slot of g_db_pack_files, and a slot counts as free while its
// index is null. DB_AddPack opens the pack first and sets the index last, so a lookup sees a slot
// only with its file open. DB_FindInPackFile hashes the name and does a binary search in each
// slot's table, handing back a pointer to the slot's own file record with an offset and a size.
// That pointer is good only while the pack stays registered.
constexpr int DB_PACK_SLOTS = 8;

struct DBPackSlot
{
    db_stream_file file;
    PackIndex* index;
};

DBPackSlot g_db_pack_files[DB_PACK_SLOTS];

#ifdef BRANDVELL_TEST_HOOKS
struct DBTestPackEntry
{
    char name[64];
    db_stream_file* file;
    uint64_t offset;
    uint32_t size;
};
constexpr int DB_TEST_PACK_ENTRIES = 64;
DBTestPackEntry s_testEntries[DB_TEST_PACK_ENTRIES];
int s_testEntryCount;
#endif

bool DB_FileOpen(const char* filename, db_stream_file* file)
{
    // An unshared handle belongs to this record, so DB_FileClose will close it.
    file->shared = false;
    file->base_offset = 0;
    unsigned size = 0;
    file->handle = (int)kesOpenFileEx(gKesMediaId, filename, &size);
    file->size = size;
    return file->handle != 0 && file->handle != -1;
}

// Handles of 0 and -1 mean nothing is open and are skipped, so closing twice is harmless. A shared
// handle is forgotten here but left open.
bool DB_FileClose(db_stream_file* file)
{
    if (!file->shared && file->handle != 0 && file->handle != -1)
        kesCloseFile((kesFileID)file->handle);
    file->handle = 0;
    file->filename[0] = 0;
    file->age = 0;
    file->shared = false;
    file->base_offset = 0;
    return true;
}
} // namespace

uint32_t DB_HashName(const char* name)
{
    // Each step is h * 65599 + c, modulo 2^32: "a" gives 5381 * 65599 + 97 = 352988316, and so
    // does "A". Slashes are not folded here, unlike in DB_HashForName.
    uint32_t h = 5381;
    size_t len = strlen(name);
    for (size_t i = 0; i < len; ++i)
    {
        int c = (signed char)name[i];
        if (c >= 0 && c <= 127)
            c = tolower(c);
        h = (h << 16) + (h << 6) + (uint32_t)c - h;
    }
    // No name hashes to 0; such a result becomes 1.
    return h ? h : 1;
}

void DB_ClearPackSlots()
{
    for (DBPackSlot& slot : g_db_pack_files)
    {
        if (slot.index)
            DB_FileClose(&slot.file);
        memset(&slot, 0, sizeof(slot));
    }
}

// The index is kept by pointer, so it must stay in place until DB_RemovePack or DB_ClearPackSlots
// lets go of it.
void DB_AddPack(PackIndex* index)
{
    DBPackSlot* slot = nullptr;
    for (DBPackSlot& s : g_db_pack_files)
    {
        if (!s.index)
        {
            slot = &s;
            break;
        }
    }
    if (!slot)
    {
        Com_PrintError(CON_CHANNEL_FILES, "No free pack file slots to add pack file index: %s\n",
                       index->name);
        return;
    }
    I_strncpyz(slot->file.filename, index->name, sizeof(slot->file.filename));
    char path[256];
    Com_sprintf(path, sizeof(path), "%s\\%s", Sys_DefaultInstallPath(), index->name);
    if (!DB_FileOpen(path, &slot->file))
    {
        Com_PrintError(CON_CHANNEL_FILES, "could not open packfile %s\n", index->name);
        // The slot's index is still null, so after this wipe the slot is free for the next pack.
        memset(&slot->file, 0, sizeof(slot->file));
        return;
    }
    slot->index = index;
}

void DB_RemovePack(PackIndex* index)
{
    for (DBPackSlot& s : g_db_pack_files)
    {
        if (s.index == index)
        {
            DB_FileClose(&s.file);
            s.index = nullptr;
            return;
        }
    }
}

#ifdef BRANDVELL_TEST_HOOKS
void DB_SetPackEntryForTest(const char* name, db_stream_file* file, uint64_t offset, uint32_t size)
{
    if (!name)
    {
        s_testEntryCount = 0;
        return;
    }
    if (s_testEntryCount == DB_TEST_PACK_ENTRIES)
        return;
    DBTestPackEntry* e = &s_testEntries[s_testEntryCount++];
    I_strncpyz(e->name, name, sizeof(e->name));
    e->file = file;
    e->offset = offset;
    e->size = size;
}
#endif

bool DB_FindInPackFile(const char* name, db_stream_file** file, uint64_t* offset, uint32_t* size)
{
#ifdef BRANDVELL_TEST_HOOKS
    // Test entries are looked at before the packs and so hide a packed file of the same name.
    for (int i = 0; i < s_testEntryCount; ++i)
    {
        if (!I_stricmp(s_testEntries[i].name, name))
        {
            *file = s_testEntries[i].file;
            *offset = s_testEntries[i].offset;
            *size = s_testEntries[i].size;
            return true;
        }
    }
#endif
    uint32_t hash = DB_HashName(name);
    // The highest slot wins when two packs hold the same hash. A pack put into a freed low slot is
    // therefore searched late, even if it was added last.
    for (int i = DB_PACK_SLOTS - 1; i >= 0; --i)
    {
        PackIndex* index = g_db_pack_files[i].index;
        if (!index || !index->header.count)
            continue;
        // The entries must be sorted by ascending hash. The bounds are signed because a hash below
        // the first entry drives high to -1: with hashes 10, 20, 30, looking for 5 tries 20, then
        // 10, then stops.
        int64_t low = 0, high = (int64_t)index->header.count - 1;
        while (high >= low)
        {
            int64_t mid = low + (high - low) / 2;
            const PackIndexEntry* e = &index->entries[mid];
            if (hash < e->hash)
                high = mid - 1;
            else if (hash > e->hash)
                low = mid + 1;
            else
            {
                *file = &g_db_pack_files[i].file;
                *offset =
                    (uint64_t)index->header.data_start + (uint32_t)(e->offset * index->header.alignment);
                *size = e->size;
                return true;
            }
        }
    }
    return false;
}
