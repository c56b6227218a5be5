// Asset pools: free-list order, exhaustion, singletons and name fields.
#include "support/fastfile_support.h"

#include "core/pmem.h"
#include "database/database.h"

namespace
{
// Calls the pool functions directly, without loading a zone, to check which record an allocation
// returns, where it lies, what happens when none is left and how names and type sizes are read.
// The tests that expect a limit error take the write lock first, because the error path releases
// it.
class PoolsTest : public DatabaseTest
{
};

TEST_F(PoolsTest, RecordsComeInAddressOrderAndReturnToTheHead)
{
    XAssetHeader a = DB_AllocXAssetHeader(ASSET_TYPE_PHYSPRESET);
    XAssetHeader b = DB_AllocXAssetHeader(ASSET_TYPE_PHYSPRESET);
    // Two allocations in a row give neighbouring records.
    EXPECT_EQ(b.physPreset, a.physPreset + 1);
    DB_FreeXAssetHeader(ASSET_TYPE_PHYSPRESET, a);
    // The freed record is handed out next, ahead of those not yet used.
    EXPECT_EQ(DB_AllocXAssetHeader(ASSET_TYPE_PHYSPRESET).physPreset, a.physPreset);
}

TEST_F(PoolsTest, PhysicalMemoryPoolsLieInMem2AndStaticPoolsDoNot)
{
    auto inMem2 = [](const void* p)
    { return (const uint8_t*)p >= g_mem2.buf && (const uint8_t*)p < g_mem2.buf + g_mem2.size; };
    for (int type : {ASSET_TYPE_MATERIAL, ASSET_TYPE_IMAGE, ASSET_TYPE_LOCALIZE_ENTRY, ASSET_TYPE_WEAPON})
    {
        XAssetHeader h = DB_AllocXAssetHeader(type);
        EXPECT_TRUE(inMem2(h.data)) << g_assetNames[type];
        EXPECT_EQ((uintptr_t)h.data % 8, 0u) << g_assetNames[type];
    }
    EXPECT_FALSE(inMem2(DB_AllocXAssetHeader(ASSET_TYPE_RAWFILE).data));
    EXPECT_TRUE(inMem2(DB_GetEntry(1)));
}

TEST_F(PoolsTest, ExhaustionNamesTheLimitAndType)
{
    // Uses up all 64 records, so the next request is the one that fails.
    for (int i = 0; i < 64; ++i)
        DB_AllocXAssetHeader(ASSET_TYPE_PHYSPRESET);
    // The caller holds the write lock; the error releases it.
    DB_TakeWriteLock();
    EXPECT_COM_ERROR(ERR_DROP, "Exceeded limit of 64 'physpreset' assets.\n",
                     DB_AllocXAssetHeader(ASSET_TYPE_PHYSPRESET));
    DB_TakeWriteLock(); // would spin for ever had the error kept it
    DB_ReleaseWriteLock();
}

TEST_F(PoolsTest, SingletonsAndTypesWithoutPools)
{
    // A singleton has one record, and asking again returns it without an error.
    EXPECT_EQ(DB_AllocXAssetHeader(ASSET_TYPE_CLIPMAP).data, DB_AllocXAssetHeader(ASSET_TYPE_CLIPMAP).data);
    DB_TakeWriteLock();
    // Here the very first request fails, though the message speaks of a limit of 1.
    EXPECT_COM_ERROR(ERR_DROP, "Exceeded limit of 1 'game_map_mp' assets.\n",
                     DB_AllocXAssetHeader(ASSET_TYPE_GAMEWORLD_MP));
}

TEST_F(PoolsTest, NameFields)
{
    // The name is this record's second field, so reading the first would give "value".
    LocalizeEntry loc = {"value", "KEY"};
    XAsset a = {ASSET_TYPE_LOCALIZE_ENTRY, {.localize = &loc}};
    EXPECT_STREQ(DB_GetXAssetName(&a), "KEY");
    RawFile raw = {"r", 0, ""};
    XAsset b = {ASSET_TYPE_RAWFILE, {.rawfile = &raw}};
    DB_SetXAssetName(&b, "renamed");
    EXPECT_STREQ(raw.name, "renamed");
    EXPECT_EQ(DB_GetXAssetTypeSize(ASSET_TYPE_RAWFILE), (int)sizeof(RawFile));
    EXPECT_STREQ(DB_GetXAssetTypeName(ASSET_TYPE_PACK_INDEX), "packindex");
}

TEST_F(PoolsTest, StoredLayoutsFitTheirTables)
{
    DB_InitStoredTypes();
    // Three stored fields of four bytes each: name, length and buffer. The stored size does not
    // grow with the host's pointers.
    EXPECT_EQ(db_type_RawFile.storedSize, 12u);
    EXPECT_EQ(db_type_PhysPreset.storedSize, 48u);
    EXPECT_EQ(db_type_FxImpactEntry.storedSize, 140u);
    EXPECT_TRUE(db_type_PackIndexEntry.flags & DBT_SAME_LAYOUT);
    EXPECT_TRUE(db_type_char.flags & DBT_NO_SWAP);
    EXPECT_TRUE(db_type_RawFile.flags & DBT_WALK);
    EXPECT_FALSE(db_type_PackIndexHeader.flags & DBT_WALK);
}
} // namespace
