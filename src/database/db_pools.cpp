// The 35 asset types: their names, pool sizes and default names, the fixed pools, and the handler tables
// through which the registry allocates, frees, names, sizes, removes and live-replaces assets.
#include "database/db_local.h"

#include "ai/ai_path.h"
#include "collision/cm_types.h"
#include "core/com_config.h"
#include "core/com_print.h"
#include "core/pmem.h"
#include "core/q_shared.h"
#include "database/database.h"
#include "platform/sys_services.h"

#include <cstring>
#include <iterator>

const char* const g_assetNames[ASSET_TYPE_COUNT] = {
    "xmodelpieces",
    "physpreset",
    "physconstraints",
    "destructibledef",
    "xanim",
    "xmodel",
    "material",
    "techset",
    "image",
    "sound",
    "loaded_sound",
    "col_map_sp",
    "col_map_mp",
    "com_map",
    "game_map_sp",
    "game_map_mp",
    "map_ents",
    "gfx_map",
    "lightdef",
    "ui_map",
    "font",
    "menufile",
    "menu",
    "localize",
    "weapon",
    "snddriverglobals",
    "fx",
    "impactfx",
    "aitype",
    "mptype",
    "character",
    "xmodelalias",
    "rawfile",
    "stringtable",
    "packindex",
};
static_assert(std::size(g_assetNames) == ASSET_TYPE_COUNT);

const int g_poolSize[ASSET_TYPE_COUNT] = {
    64, 64, 16, 64, 2048, 350,  1500, 256, 1024, 6000, 500, 1, 1, 1, 1,   1,  2,  1,
    16, 0,  16, 64, 250,  8704, 50,   1,   400,  4,    0,   0, 0, 0, 600, 40, 16,
};

const char* const g_defaultAssetName[ASSET_TYPE_COUNT] = {
    "",
    "default",
    "default",
    "",
    "void",
    "void",
    "$default",
    "default",
    "$white",
    "null",
    "null",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "light_dynamic",
    "",
    "fonts/consolefont",
    "ui/default.menu",
    "default_menu",
    "CGAME_UNKNOWN",
    "defaultweapon",
    "",
    "misc/missing_fx",
    "default",
    "",
    "",
    "",
    "",
    "",
    "mp/defaultStringTable.csv",
    "",
};
static_assert(std::size(g_defaultAssetName) == ASSET_TYPE_COUNT);

namespace
{
enum DBPoolKind
{
    POOL_NONE,
    POOL_RECORDS, // a fixed array of records with a free list
    POOL_SINGLETON,
};

// Stored record bytes of each type; the native records of the types whose layout is not built here
// are opaque blocks of twice that, which is what a native record may need at most.
const int s_storedRecordBytes[ASSET_TYPE_COUNT] = {
    12, 48, 2440, 20, 92,  228, 96,   216,   84, 12, 168, 332, 332, 64, 44, 44, 12, 988,
    16, 0,  24,   12, 200, 8,   2784, 23556, 36, 8,  0,   0,   0,   0,  12, 16, 28,
};

struct DBPool
{
    DBPoolKind kind;
    int recordSize;
    uint8_t* records;
    void* freeHead;
};

DBPool s_pools[ASSET_TYPE_COUNT];

int DB_NativeRecordSize(int type)
{
    const DBStoredType* t = DB_GetAssetStoredType(type);
    if (t)
        return (int)t->nativeSize;
    return (2 * s_storedRecordBytes[type] + 7) & ~7;
}

// Storage of the pools kept in the program's own data: the static pools and the singletons' stand-ins.
alignas(16) uint8_t s_poolStorage[4 * 1024 * 1024];
size_t s_poolStorageUsed;

uint8_t* DB_TakePoolStorage(size_t bytes)
{
    size_t at = (s_poolStorageUsed + 15) & ~(size_t)15;
    if (at + bytes > sizeof(s_poolStorage))
        Sys_Error("Asset pool storage exhausted");
    s_poolStorageUsed = at + bytes;
    return s_poolStorage + at;
}

// The pools taken from physical memory when the module starts, with their allocation names.
struct DBPhysicalPool
{
    int type;
    const char* name;
};
const DBPhysicalPool s_physicalPools[] = {
    {ASSET_TYPE_PHYSCONSTRAINTS, "g_PhysConstraintsPool"},
    {ASSET_TYPE_XANIMPARTS, "g_XAnimPartsPool"},
    {ASSET_TYPE_XMODEL, "g_XModelPool"},
    {ASSET_TYPE_MATERIAL, "g_MaterialPool"},
    {ASSET_TYPE_TECHNIQUE_SET, "g_MaterialTechniqueSetPool"},
    {ASSET_TYPE_IMAGE, "g_GfxImagePool"},
    {ASSET_TYPE_SOUND, "g_SoundPool"},
    {ASSET_TYPE_LOADED_SOUND, "g_LoadedSoundPool"},
    {ASSET_TYPE_MENU, "g_MenuPool"},
    {ASSET_TYPE_LOCALIZE_ENTRY, "g_LocalizeEntryPool"},
    {ASSET_TYPE_WEAPON, "g_WeaponDefPool"},
};

bool DB_IsSingleton(int type)
{
    return type == ASSET_TYPE_CLIPMAP || type == ASSET_TYPE_CLIPMAP_PVS || type == ASSET_TYPE_COMWORLD ||
           type == ASSET_TYPE_GAMEWORLD_SP || type == ASSET_TYPE_GFXWORLD;
}

void DB_PrintAssetName(XAssetHeader header, void* data)
{
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s\n", DB_GetXAssetHeaderName((int)(intptr_t)data, header));
}
} // namespace

void DB_StaticInit()
{
    for (const DBPhysicalPool& p : s_physicalPools)
    {
        DBPool* pool = &s_pools[p.type];
        if (pool->records)
            continue;
        // The pool's head word, then its records (8-aligned, as the material's records need).
        size_t bytes = sizeof(void*) + (size_t)DB_NativeRecordSize(p.type) * g_poolSize[p.type];
        uint8_t* base = (uint8_t*)PMem_AllocNamed((unsigned)bytes, 32, PHYS_MEM2, PHYS_ALLOC_HIGH, p.name,
                                                  TRACK_DB_REGISTRY);
        pool->records = base + sizeof(void*);
    }
    DB_StaticInitEntryPool();
}

// Links the records to the next in address order, the last of the pool to none.
static void DB_LinkPoolRecords(DBPool* pool, int n)
{
    for (int i = 0; i < n; ++i)
    {
        void* next = i + 1 < n ? pool->records + (size_t)(i + 1) * pool->recordSize : nullptr;
        memcpy(pool->records + (size_t)i * pool->recordSize, &next, sizeof(next));
    }
    pool->freeHead = pool->records;
}

void DB_InitPoolHeader(int type)
{
    DBPool* pool = &s_pools[type];
    if (pool->kind == POOL_NONE)
    {
        // First use: the storage is taken once and kept for the program's life.
        pool->recordSize = DB_NativeRecordSize(type);
        if (DB_IsSingleton(type))
        {
            pool->kind = POOL_SINGLETON;
            // The clip map is loaded straight into the collision model's own record, the world into
            // the engine's.
            if (type == ASSET_TYPE_CLIPMAP || type == ASSET_TYPE_CLIPMAP_PVS)
                pool->records = (uint8_t*)&cm;
            else if (type == ASSET_TYPE_COMWORLD)
                pool->records = (uint8_t*)&comWorld;
            else if (type == ASSET_TYPE_GAMEWORLD_SP)
                pool->records = (uint8_t*)&gameWorldSp;
            else
                pool->records = DB_TakePoolStorage(pool->recordSize);
        }
        else if (g_poolSize[type] && type != ASSET_TYPE_GAMEWORLD_MP)
        {
            pool->kind = POOL_RECORDS;
            // A physical-memory pool has been taken by the static initialiser already.
            if (!pool->records)
                pool->records = DB_TakePoolStorage((size_t)pool->recordSize * g_poolSize[type]);
        }
        else
            return;
    }
    if (pool->kind != POOL_RECORDS)
        return;
    // Records link into the free list in address order.
    DB_LinkPoolRecords(pool, g_poolSize[type]);
}

XAssetHeader DB_AllocXAssetHeader(int type)
{
    DBPool* pool = &s_pools[type];
    XAssetHeader header;
    header.data = nullptr;
    if (pool->kind == POOL_SINGLETON)
        header.data = pool->records;
    else if (pool->kind == POOL_RECORDS && pool->freeHead)
    {
        if (type == ASSET_TYPE_MATERIAL)
            Material_DirtySort();
        header.data = pool->freeHead;
        memcpy(&pool->freeHead, pool->freeHead, sizeof(void*));
    }
    if (!header.data)
    {
        DB_ReleaseWriteLock();
        Com_PrintError(CON_CHANNEL_ERROR, "Exceeded limit of %d '%s' assets.\n", g_poolSize[type],
                       g_assetNames[type]);
        DB_EnumXAssets_FastFile((XAssetType)type, DB_PrintAssetName, (void*)(intptr_t)type, true);
        Com_Error(ERR_DROP, "Exceeded limit of %d '%s' assets.\n", g_poolSize[type], g_assetNames[type]);
    }
    return header;
}

void DB_FreeXAssetHeader(int type, XAssetHeader header)
{
    DBPool* pool = &s_pools[type];
    if (pool->kind != POOL_RECORDS)
        return;
    if (type == ASSET_TYPE_MATERIAL)
        Material_DirtySort();
    memcpy(header.data, &pool->freeHead, sizeof(void*));
    pool->freeHead = header.data;
}

const char* DB_GetXAssetTypeName(int type)
{
    if (type < 0 || type >= ASSET_TYPE_COUNT)
        return "";
    return g_assetNames[type];
}

int DB_GetXAssetTypeSize(int type)
{
    return s_pools[type].recordSize ? s_pools[type].recordSize : DB_NativeRecordSize(type);
}

static const char** DB_NameField(int type, XAssetHeader header)
{
    if (type == ASSET_TYPE_IMAGE)
        return (const char**)((uint8_t*)header.data + DB_GetXAssetTypeSize(type) - sizeof(void*));
    if (type == ASSET_TYPE_LOCALIZE_ENTRY)
        return &header.localize->name;
    return (const char**)header.data;
}

const char* DB_GetXAssetHeaderName(int type, XAssetHeader header)
{
    return *DB_NameField(type, header);
}

const char* DB_GetXAssetName(const XAsset* asset)
{
    return DB_GetXAssetHeaderName(asset->type, asset->header);
}

void DB_SetXAssetName(XAsset* asset, const char* name)
{
    *DB_NameField(asset->type, asset->header) = name;
}

void DB_CloneXAssetInternal(const XAsset* from, XAsset* to)
{
    memmove(to->header.data, from->header.data, DB_GetXAssetTypeSize(from->type));
}

void DB_DynamicCloneXAsset(XAssetHeader to, XAssetHeader from, int type, int flag)
{
    // The weapon's clone hook comes with its type's records.
    if (type == ASSET_TYPE_MENU)
        DB_DynamicCloneMenu(to, from, flag);
}

void DB_CloneXAsset(const XAsset* from, XAsset* to)
{
    DB_DynamicCloneXAsset(to->header, from->header, from->type, 0);
    DB_CloneXAssetInternal(from, to);
}

void DB_RemoveXAsset(const XAsset* asset)
{
    switch (asset->type)
    {
    case ASSET_TYPE_SOUND:
        SND_FiniSound(asset->header.sound);
        break;
    case ASSET_TYPE_CLIPMAP:
    case ASSET_TYPE_CLIPMAP_PVS:
        CM_Unload();
        break;
    case ASSET_TYPE_COMWORLD:
        Com_UnloadWorld();
        break;
    case ASSET_TYPE_GAMEWORLD_SP:
        // The graph's arrays go with the zone: no level may walk them after it.
        gameWorldSp = GameWorldSp();
        break;
    case ASSET_TYPE_GFXWORLD:
        R_UnloadWorld();
        break;
    case ASSET_TYPE_PACK_INDEX:
        DB_RemovePack(asset->header.packIndex);
        break;
    default:
        break;
    }
}

void DbTypeSizePrint() {}
