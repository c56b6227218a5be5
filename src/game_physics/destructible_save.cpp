// The server's and the client's destructible tables in saved games: a count, then each record in use as
// its slot and its 596-byte stored record, every value big-endian. A table is read whole into scratch and
// checked before any record of the running level changes.
#include "game_physics/destructible.h"

#include "bgame/bg_public.h"
#include "cgame/cg_local.h"
#include "core/memfile.h"
#include "game/g_save_fields.h"
#include "game/g_save_layout.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
// The record as a save stores it: the native record's members at their stored offsets, the definition
// reference reduced to 4 bytes that are written 0 and never read back.
struct DestructibleStored
{
    int entNum;
    int16_t pieceHealth[DESTRUCTIBLE_MAX_PIECES];
    int xdollHandles[DESTRUCTIBLE_MAX_PIECES];
    DestructibleBurnData burnData[DESTRUCTIBLE_MAX_PIECES];
    int oldestBurnTime;
    uint8_t clientNum;
    uint8_t destructiblePoseID;
    uint8_t pad[2];
    uint32_t ddef;
    uint32_t flags;
};
static_assert(sizeof(DestructibleStored) == DESTRUCTIBLE_SAVED_RECORD_BYTES,
              "the stored record is 596 bytes");
static_assert(offsetof(DestructibleStored, burnData) == 196 &&
                  offsetof(DestructibleStored, oldestBurnTime) == 580 &&
                  offsetof(DestructibleStored, ddef) == 588 && offsetof(DestructibleStored, flags) == 592,
              "the stored record's offsets");

const saveField_t noFields[] = {{0, SF_NONE}};

const saveMember_t burnMembers[] = {
    SAVE_INTS(DestructibleBurnData, burnTime, 1),
    SAVE_INTS(DestructibleBurnData, fx, 1),
    SAVE_INTS(DestructibleBurnData, sndId, 1),
};
const saveRecordDesc_t burnDesc =
    SAVE_DESC("DestructibleBurnData", DestructibleBurnData, burnMembers, noFields);
static_assert(sizeof(DestructibleBurnData) == 12, "the stored burn record is 12 bytes");

const saveMember_t destructibleMembers[] = {
    SAVE_INTS(DestructibleStored, entNum, 1),
    SAVE_INTS(DestructibleStored, pieceHealth, DESTRUCTIBLE_MAX_PIECES),
    SAVE_INTS(DestructibleStored, xdollHandles, DESTRUCTIBLE_MAX_PIECES),
    SAVE_RECORDS(DestructibleStored, burnData, burnDesc, DESTRUCTIBLE_MAX_PIECES),
    SAVE_INTS(DestructibleStored, oldestBurnTime, 1),
    SAVE_BYTES(DestructibleStored, clientNum),
    SAVE_BYTES(DestructibleStored, destructiblePoseID),
    SAVE_INTS(DestructibleStored, flags, 1),
};
const saveRecordDesc_t destructibleDesc =
    SAVE_DESC("Destructible", DestructibleStored, destructibleMembers, noFields);

constexpr uint32_t DESTRUCTIBLE_ALL_FLAGS =
    DESTRUCTIBLE_XDOLL_ACTIVE | DESTRUCTIBLE_INITIALISED | DESTRUCTIBLE_PIECE_MODELS;
// The client's shared poses, numbered from 1.
constexpr int DESTRUCTIBLE_POSE_IDS = 32;
// The client's articulated bodies, numbered from 1.
constexpr int XDOLL_HANDLES = 16;

void ToStored(const Destructible& d, DestructibleStored* s)
{
    std::memset(s, 0, sizeof(*s));
    s->entNum = d.entNum;
    std::memcpy(s->pieceHealth, d.pieceHealth, sizeof(s->pieceHealth));
    std::memcpy(s->xdollHandles, d.xdollHandles, sizeof(s->xdollHandles));
    std::memcpy(s->burnData, d.burnData, sizeof(s->burnData));
    s->oldestBurnTime = d.oldestBurnTime;
    s->clientNum = d.clientNum;
    s->destructiblePoseID = d.destructiblePoseID;
    s->flags = d.flags;
}

// The definition is not stored: the caller finds it again.
void FromStored(const DestructibleStored& s, Destructible* d)
{
    d->entNum = s.entNum;
    std::memcpy(d->pieceHealth, s.pieceHealth, sizeof(d->pieceHealth));
    std::memcpy(d->xdollHandles, s.xdollHandles, sizeof(d->xdollHandles));
    std::memcpy(d->burnData, s.burnData, sizeof(d->burnData));
    d->oldestBurnTime = s.oldestBurnTime;
    d->clientNum = s.clientNum;
    d->destructiblePoseID = s.destructiblePoseID;
    d->ddef = nullptr;
    d->flags = s.flags;
}

void WriteBE32(MemoryFile* memFile, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8),
                              uint8_t(value)};
    MemFile_WriteData(memFile, 4, bytes);
}

int ReadBE32(MemoryFile* memFile)
{
    uint8_t b[4];
    MemFile_ReadData(memFile, 4, b);
    return int(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
}

// One table as read: which slots it names and their records. Static, as the tables are: a load makes
// no allocation.
struct StoredTable
{
    int count;
    bool named[DESTRUCTIBLE_TABLE_SIZE];
    DestructibleStored records[DESTRUCTIBLE_TABLE_SIZE];
};
StoredTable s_stored;

bool InClientTables(int entNum)
{
    if (entNum >= 0 && entNum < ENTITYNUM_NONE)
        return true;
    return entNum >= DESTRUCTIBLE_CLIENT_ONLY_FIRST &&
           entNum < DESTRUCTIBLE_CLIENT_ONLY_FIRST + CG_MAX_FAKE_ENTITIES;
}

// Reads the count and its entries, refusing with the save's error anything that the running level could
// not hold; nothing of the level changes here.
void ReadStoredTable(MemoryFile* memFile, bool client)
{
    StoredTable& t = s_stored;
    t.count = ReadBE32(memFile);
    if (t.count < 0 || t.count > DESTRUCTIBLE_TABLE_SIZE)
        G_SaveBad();
    std::memset(t.named, 0, sizeof(t.named));
    for (int i = 0; i < t.count; ++i)
    {
        const int slot = ReadBE32(memFile);
        if (slot < 0 || slot >= DESTRUCTIBLE_TABLE_SIZE || t.named[slot])
            G_SaveBad();
        t.named[slot] = true;
        uint8_t image[DESTRUCTIBLE_SAVED_RECORD_BYTES];
        MemFile_ReadData(memFile, int(sizeof(image)), image);
        DestructibleStored& s = t.records[slot];
        G_DecodeStructImage(&destructibleDesc, image, &s);
        if (s.clientNum >= CG_MAX_LOCAL_CLIENTS || s.destructiblePoseID > DESTRUCTIBLE_POSE_IDS ||
            (s.flags & ~DESTRUCTIBLE_ALL_FLAGS))
            G_SaveBad();
        if (client)
        {
            // The handles are cleared on the way in; the entity must be one the client's tables hold.
            if (!InClientTables(s.entNum))
                G_SaveBad();
            continue;
        }
        // Server records name a server entity and never hold an articulated body or a shared pose, which
        // are the client's: freeing one would destroy what its numbers name.
        if (s.entNum < 0 || s.entNum >= ENTITYNUM_NONE || s.destructiblePoseID != 0)
            G_SaveBad();
        for (const int handle : s.xdollHandles)
        {
            if (handle)
                G_SaveBad();
        }
    }
}

// The count read names the records that follow; a slot the save does not name keeps what it held, and a
// record in use there is counted too, so the count stays the number of records in use.
int CountAfterLoad(const Destructible* table, const StoredTable& t)
{
    int count = t.count;
    for (int slot = 0; slot < DESTRUCTIBLE_TABLE_SIZE; ++slot)
    {
        if (!t.named[slot] && table[slot].entNum != DESTRUCTIBLE_FREE_ENTNUM)
            ++count;
    }
    return count;
}

void WriteTable(MemoryFile* memFile, Destructible* table, int count)
{
    WriteBE32(memFile, uint32_t(count));
    for (int slot = 0; slot < DESTRUCTIBLE_TABLE_SIZE; ++slot)
    {
        if (table[slot].entNum != DESTRUCTIBLE_FREE_ENTNUM)
            WriteDestructible(memFile, slot, &table[slot]);
    }
}
} // namespace

void WriteDestructible(MemoryFile* memFile, int index, Destructible* dest)
{
    DestructibleStored stored;
    ToStored(*dest, &stored);
    uint8_t image[DESTRUCTIBLE_SAVED_RECORD_BYTES];
    G_EncodeStructImage(&destructibleDesc, &stored, image);
    WriteBE32(memFile, uint32_t(index));
    MemFile_WriteData(memFile, int(sizeof(image)), image);
}

void Destructible_SaveDestructibles(MemoryFile* memFile)
{
    WriteTable(memFile, Destructible_ServerTable(), Destructible_ServerCount());
}

void Destructible_LoadDestructibles(MemoryFile* memFile)
{
    ReadStoredTable(memFile, false);
    Destructible* table = Destructible_ServerTable();
    const StoredTable& t = s_stored;
    Destructible_ServerCount() = CountAfterLoad(table, t);
    for (int slot = 0; slot < DESTRUCTIBLE_TABLE_SIZE; ++slot)
    {
        if (t.named[slot])
            FromStored(t.records[slot], &table[slot]);
    }
}

void CG_SaveDestructibles(int localClientNum, MemoryFile* memFile)
{
    if (localClientNum != 0)
        return;
    WriteTable(memFile, CG_DestructibleClientTable(), CG_DestructibleClientCount());
}

void CG_LoadDestructibles(int localClientNum, MemoryFile* memFile)
{
    if (localClientNum != 0)
        return;
    ReadStoredTable(memFile, true);
    CG_FreeAllDestructiblePoses();
    Destructible* table = CG_DestructibleClientTable();
    const StoredTable& t = s_stored;
    // The client-only entities the level's start spawned from the map are all replaced by the saved ones
    // after this table, each handed its record by number: they let go of their records here, or shutting
    // them down would free the loaded records in their slots. A record the save does not name goes
    // with its entity.
    for (int slot = 0; slot < DESTRUCTIBLE_TABLE_SIZE; ++slot)
    {
        Destructible& d = table[slot];
        if (d.entNum == DESTRUCTIBLE_FREE_ENTNUM || d.entNum < DESTRUCTIBLE_CLIENT_ONLY_FIRST)
            continue;
        if (centity_s* cent = CG_DestructibleEntity(d); cent && cent->destructible == &d)
            cent->destructible = nullptr;
        if (!t.named[slot])
            CG_FreeDestructible(&d);
    }
    CG_DestructibleClientCount() = CountAfterLoad(table, t);
    for (int slot = 0; slot < DESTRUCTIBLE_TABLE_SIZE; ++slot)
    {
        if (!t.named[slot])
            continue;
        Destructible& d = table[slot];
        // The bodies the slot held hang from the old record; the loaded one starts without any.
        for (int& handle : d.xdollHandles)
        {
            XDoll_DestroyXDoll(handle);
            handle = 0;
        }
        DestructibleDef* const heldDef = d.ddef;
        FromStored(t.records[slot], &d);
        d.flags &= ~DESTRUCTIBLE_XDOLL_ACTIVE;
        d.destructiblePoseID = 0;
        for (int& handle : d.xdollHandles)
            handle = 0;
        // A client-only entity has no config string to find its definition from.
        if (d.entNum >= DESTRUCTIBLE_CLIENT_ONLY_FIRST)
            d.ddef = heldDef;
        if (centity_s* cent = CG_DestructibleEntity(d))
            CG_DestructibleUpdateDObj(cent);
    }
}
