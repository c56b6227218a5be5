// The registry: lookups, defaults, overrides by zone priority, restoring on unload, stubs and marks.
#include "support/fastfile_support.h"

#include "core/cmd.h"
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "core/threads.h"
#include "database/database.h"
#include "script/scr_stringlist.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
class RegistryTest : public DatabaseTest
{
  protected:
    int LoadRawFile(const char* zone, int flags, const char* name, const char* text)
    {
        RawFile raw = {name, (int)strlen(text), text};
        FFZone z;
        z.assets = {{ASSET_TYPE_RAWFILE, {.rawfile = &raw}}};
        return FF_LoadZoneBytes(FF_WriteZone(z), zone, flags);
    }

    int LoadPreset(const char* zone, const char* name, float mass)
    {
        PhysPreset p = {name, 0, mass, 0, 0, 0, 0, nullptr, 0, 0, 0, 0};
        FFZone z;
        z.assets = {{ASSET_TYPE_PHYSPRESET, {.physPreset = &p}}};
        return FF_LoadZoneBytes(FF_WriteZone(z), zone, 1);
    }

    void Link()
    {
        DB_TakeWriteLock();
        DB_LinkQueuedEntries();
        DB_ReleaseWriteLock();
    }
};

TEST_F(RegistryTest, NamesMatchWhateverTheirCaseAndSeparators)
{
    LoadRawFile("z", 1, "maps/Mp/test.gsc", "x");
    RawFile* a = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "maps/Mp/test.gsc", false, 0).rawfile;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "MAPS/mp/TEST.gsc", false, 0).rawfile, a);
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "maps\\mp\\test.gsc", false, 0).rawfile, a);
    EXPECT_EQ(DB_HashForName("a/B", 3), DB_HashForName("A\\b", 3));
    EXPECT_NE(DB_HashForName("a/b", 3), DB_HashForName("a/b", 4));
}

TEST_F(RegistryTest, MissingAssetsGetTheirDefaultsOrNothing)
{
    LoadPreset("z", "default", 7.0f);
    PhysPreset* p = DB_FindXAssetHeader(ASSET_TYPE_PHYSPRESET, "barrel", true, 0).physPreset;
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->name, "barrel");
    EXPECT_EQ(p->mass, 7.0f);
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_PHYSPRESET, "BARREL", true, 0).physPreset, p);
    EXPECT_TRUE(DB_IsXAssetDefault(ASSET_TYPE_PHYSPRESET, "barrel"));
    EXPECT_FALSE(DB_IsXAssetDefault(ASSET_TYPE_PHYSPRESET, "default"));

    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "none.txt", true, 0).rawfile, nullptr);
    EXPECT_EQ(DB_FindXAssetEntry(ASSET_TYPE_RAWFILE, "none.txt"), nullptr);
    // The default query leaves the lock free for a following writer.
    EXPECT_TRUE(DB_IsXAssetDefault(ASSET_TYPE_RAWFILE, "none.txt"));
    DB_TakeWriteLock();
    DB_ReleaseWriteLock();
}

TEST_F(RegistryTest, AMissingDefaultIsAnError)
{
    EXPECT_COM_ERROR(
        ERR_DROP,
        "Could not load default asset 'default' for asset type 'physpreset'.\nTried to load asset 'barrel'.",
        DB_FindXAssetHeader(ASSET_TYPE_PHYSPRESET, "barrel", true, 0));
    EXPECT_COM_ERROR(ERR_DROP,
                     "Couldn't find the bsp for this map.  Please build the fast file associated with maps/x "
                     "and try again.",
                     DB_FindXAssetHeader(ASSET_TYPE_CLIPMAP, "maps/x", true, 0));
}

TEST_F(RegistryTest, AHigherZoneOverridesInPlaceAndUnloadRestores)
{
    int low = LoadRawFile("low", 1, "a.txt", "low");
    RawFile* a = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "a.txt", false, 0).rawfile;
    int high = LoadRawFile("high", 2, "a.txt", "high");
    EXPECT_STREQ(a->buffer, "low"); // queued for the post-load step
    EXPECT_EQ(g_copyInfoCount, 1);
    Link();
    EXPECT_STREQ(a->buffer, "high");
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "a.txt", false, 0).rawfile, a);

    DB_TakeWriteLock();
    DB_UnloadXZoneInternal(high, true);
    DB_ReleaseWriteLock();
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "a.txt", false, 0).rawfile, a);
    EXPECT_STREQ(a->buffer, "low");
    EXPECT_EQ(DB_FindXAssetEntry(ASSET_TYPE_RAWFILE, "a.txt")->zoneIndex, low);
}

TEST_F(RegistryTest, ALowerZoneIsChainedBehindTheLiveAsset)
{
    LoadRawFile("high", 2, "a.txt", "high");
    RawFile* a = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "a.txt", false, 0).rawfile;
    int low = LoadRawFile("low", 1, "a.txt", "low");
    EXPECT_EQ(g_copyInfoCount, 0);
    EXPECT_STREQ(a->buffer, "high");
    XAssetEntry* e = DB_FindXAssetEntry(ASSET_TYPE_RAWFILE, "a.txt");
    ASSERT_NE(e->nextOverride, 0);
    EXPECT_EQ(DB_GetEntry(e->nextOverride)->zoneIndex, low);
}

TEST_F(RegistryTest, ASyncLoadLinksAtOnce)
{
    LoadRawFile("low", 1, "a.txt", "low");
    g_sync = 1;
    LoadRawFile("high", 2, "a.txt", "high");
    EXPECT_EQ(g_copyInfoCount, 0);
    EXPECT_STREQ(DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "a.txt", false, 0).rawfile->buffer, "high");
}

TEST_F(RegistryTest, UnloadingAnInUseAssetLeavesItsDefaultUnderItsName)
{
    LoadPreset("base", "default", 1.0f);
    int zone = LoadPreset("level", "crate", 5.0f);
    PhysPreset* p = DB_FindXAssetHeader(ASSET_TYPE_PHYSPRESET, "crate", true, 0).physPreset;
    DB_TakeWriteLock();
    DB_UnloadXZoneInternal(zone, true);
    DB_ReleaseWriteLock();
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_PHYSPRESET, "crate", true, 0).physPreset, p);
    EXPECT_EQ(p->mass, 1.0f);
    EXPECT_STREQ(p->name, "crate");
    EXPECT_TRUE(DB_IsXAssetDefault(ASSET_TYPE_PHYSPRESET, "crate"));
}

TEST_F(RegistryTest, StubNamesNeverCopyData)
{
    LoadPreset("base", "default", 1.0f);
    LoadPreset("a", "real", 2.0f);
    PhysPreset* real = DB_FindXAssetHeader(ASSET_TYPE_PHYSPRESET, "real", false, 0).physPreset;
    PhysPreset stub = {",real", 0, 99.0f, 0, 0, 0, 0, nullptr, 0, 0, 0, 0};
    PhysPreset stub2 = {",other", 0, 99.0f, 0, 0, 0, 0, nullptr, 0, 0, 0, 0};
    FFZone z;
    z.assets = {{ASSET_TYPE_PHYSPRESET, {.physPreset = &stub}},
                {ASSET_TYPE_PHYSPRESET, {.physPreset = &stub2}}};
    FF_LoadZoneBytes(FF_WriteZone(z), "b", 1);
    EXPECT_EQ(g_varXAssetList.assets[0].header.physPreset, real);
    EXPECT_EQ(real->mass, 2.0f);
    PhysPreset* other = g_varXAssetList.assets[1].header.physPreset;
    EXPECT_EQ(other->mass, 1.0f);
    EXPECT_STREQ(other->name, "other");
}

TEST_F(RegistryTest, TwoZonesMayNotCarryAnAssetWithoutDefaultName)
{
    LoadRawFile("a", 1, "x", "1"); // raw files are exempt
    LoadRawFile("b", 1, "x", "2");
    MapEnts e = {"m", nullptr, 0};
    FFZone z;
    z.assets = {{ASSET_TYPE_MAP_ENTS, {.mapEnts = &e}}};
    FF_LoadZoneBytes(FF_WriteZone(z), "c", 1);
    FF_LoadZoneBytes(FF_WriteZone(z), "d", 1);
    PackIndex p = {"pack.pak", {0, 0, 0, 0, 0}, nullptr};
    FFZone zp;
    zp.assets = {{ASSET_TYPE_PACK_INDEX, {.packIndex = &p}}};
    FF_LoadZoneBytes(FF_WriteZone(zp), "e", 1);
    EXPECT_COM_ERROR(ERR_DROP, "Attempting to override asset 'pack.pak' from zone 'e' with zone 'f'",
                     FF_LoadZoneBytes(FF_WriteZone(zp), "f", 1));
}

TEST_F(RegistryTest, LookupsMarkAssetsInUseUntilReleased)
{
    LoadRawFile("z", 1, "a.txt", "x");
    XAssetEntry* e = DB_FindXAssetEntry(ASSET_TYPE_RAWFILE, "a.txt");
    EXPECT_FALSE(e->inuse);
    DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "a.txt", false, 0);
    EXPECT_TRUE(e->inuse);
    DB_ReleaseXAssets();
    EXPECT_FALSE(e->inuse);
    Mark_XAsset(ASSET_TYPE_RAWFILE, e->asset.header);
    EXPECT_TRUE(e->inuse);
}

TEST_F(RegistryTest, EnumerationsSeeEveryAssetOfAType)
{
    LoadRawFile("a", 1, "one", "1");
    LoadRawFile("b", 1, "two", "2");
    LoadRawFile("c", 0, "one", "3");
    EXPECT_EQ(DB_GetAllXAssetOfType_FastFile(ASSET_TYPE_RAWFILE, nullptr, 0), 2);
    XAssetHeader h[1];
    EXPECT_EQ(DB_GetAllXAssetOfType_FastFile(ASSET_TYPE_RAWFILE, h, 1), 1);
    int seen = 0;
    DB_EnumXAssets_FastFile(
        ASSET_TYPE_RAWFILE, [](XAssetHeader, void* n) { ++*(int*)n; }, &seen, true);
    EXPECT_EQ(seen, 3);
}

TEST_F(RegistryTest, TheEntryPoolRunsOut)
{
    LoadPreset("base", "default", 1.0f);
    CaughtComError e = CatchComError(
        []
        {
            for (int i = 0; i < XASSET_ENTRY_POOL_SIZE; ++i)
                DB_FindXAssetHeader(ASSET_TYPE_PHYSPRESET, ("p" + std::to_string(i)).c_str(), false, 0);
        });
    EXPECT_TRUE(e.raised);
    // The preset pool (64) runs out long before the entry pool.
    EXPECT_EQ(e.message, "Exceeded limit of 64 'physpreset' assets.\n");
}

// A level change lets the game's strings and the script loads' go, then sweeps the registry: a default
// still in use keeps its record and answers to its name before the sweep and after it, and none is made
// again for it, however the freed strings' memory is taken in between.
TEST_F(RegistryTest, ADefaultInUseAnswersToItsNameThroughALevelChange)
{
    LoadPreset("base", "default", 7.0f);
    // A level's script names the asset too.
    SL_GetString("barrel", 1, SCRIPTINSTANCE_SERVER);
    PhysPreset* barrel = DB_FindXAssetHeader(ASSET_TYPE_PHYSPRESET, "barrel", true, 0).physPreset;
    const int defaults = g_defaultAssetCount;
    // Texts as long as the name, which take the memory of any such text freed.
    const auto takeFreedMemory = []
    {
        for (int i = 0; i < 64; ++i)
            SL_GetString(("s" + std::to_string(10000 + i)).c_str(), 1, SCRIPTINSTANCE_SERVER);
    };
    SL_ShutdownSystem(SCRIPTINSTANCE_SERVER, 1);
    SL_ShutdownSystem(SCRIPTINSTANCE_SERVER, 2);
    takeFreedMemory();
    EXPECT_STREQ(barrel->name, "barrel");
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_PHYSPRESET, "barrel", true, 0).physPreset, barrel);
    EXPECT_EQ(g_defaultAssetCount, defaults);

    DB_TakeWriteLock();
    DB_FreeUnusedResources();
    DB_ReleaseWriteLock();
    SL_ShutdownSystem(SCRIPTINSTANCE_SERVER, 1);
    takeFreedMemory();
    EXPECT_STREQ(barrel->name, "barrel");
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_PHYSPRESET, "barrel", true, 0).physPreset, barrel);
    EXPECT_EQ(g_defaultAssetCount, defaults);
    SL_ShutdownSystem(SCRIPTINSTANCE_SERVER, 1);
}

// A harness that starts the server's string table again frees the defaults with it, their pool records
// included, and leaves the zones' assets as they were.
TEST_F(RegistryTest, FreeingTheDefaultsKeepsTheZonesAssetsAndGivesTheRecordsBack)
{
    LoadPreset("base", "default", 7.0f);
    // The preset pool (64) has room for 63 defaults beside the zone's own.
    const auto makeDefaults = [](const char* prefix)
    {
        for (int i = 0; i < 63; ++i)
            DB_FindXAssetHeader(ASSET_TYPE_PHYSPRESET, (prefix + std::to_string(i)).c_str(), false, 0);
    };
    makeDefaults("a");
    ASSERT_EQ(g_defaultAssetCount, 63);
    DB_FreeDefaultEntriesForTest();
    EXPECT_EQ(g_defaultAssetCount, 0);
    EXPECT_EQ(DB_FindXAssetEntry(ASSET_TYPE_PHYSPRESET, "a0"), nullptr);
    const CaughtComError e = CatchComError([&] { makeDefaults("b"); });
    EXPECT_FALSE(e.raised) << e.message;
    EXPECT_EQ(g_defaultAssetCount, 63);
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_PHYSPRESET, "default", false, 0).physPreset->mass, 7.0f);
    EXPECT_FALSE(DB_IsXAssetDefault(ASSET_TYPE_PHYSPRESET, "default"));
    EXPECT_EQ(DB_WriteLockCountForTest(), 0);
}

// A zone load refused while the write lock is held, by a check outside the registry's own (here the string
// table, which cannot take a stub's name that long), leaves the lock free and no default entry half made:
// later look-ups neither wait on the lock for ever nor find the refused name.
TEST_F(RegistryTest, ARefusalWhileTheWriteLockIsHeldLeavesItFree)
{
    LoadPreset("base", "default", 1.0f);
    const std::string name = "," + std::string(70000, 'n');
    PhysPreset stub = {name.c_str(), 0, 99.0f, 0, 0, 0, 0, nullptr, 0, 0, 0, 0};
    FFZone z;
    z.assets = {{ASSET_TYPE_PHYSPRESET, {.physPreset = &stub}}};
    const int defaults = g_defaultAssetCount;
    const CaughtComError e = CatchComError([&] { FF_LoadZoneBytes(FF_WriteZone(z), "b", 1); });
    EXPECT_TRUE(e.raised);
    EXPECT_EQ(e.code, ERR_DROP);
    EXPECT_EQ(e.message,
              "\x15MT_GetSize: max allocation exceeded: failed allocation of 70005 bytes for script usage");
    // A lock left taken would make the look-ups below wait for ever.
    ASSERT_EQ(DB_WriteLockCountForTest(), 0);
    EXPECT_EQ(DB_FindXAssetEntry(ASSET_TYPE_PHYSPRESET, name.c_str() + 1), nullptr);
    EXPECT_EQ(g_defaultAssetCount, defaults);
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_PHYSPRESET, "default", false, 0).physPreset->mass, 1.0f);
}

// exec finds a config in the loaded fast files before it looks on the disc.
class RawFileExecTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        disc = std::make_unique<DiscFlashFolders>();
        FF_SetTestDisc(disc.get());
        Sys_CreateEvent(1, 1, &serverCompletedEvent);
        DB_ResetZonesForTest();
        DB_MemResetForTest();
        DB_ResetRegistryForTest();
        Zip_ResetForTest();
    }

    void TearDown() override
    {
        DB_ResetZonesForTest();
        DB_ResetRegistryForTest();
        DB_MemResetForTest();
        FF_SetTestDisc(nullptr);
        disc.reset();
        DvarTest::TearDown();
    }

    // The zone file is read from a disc of the test's own.
    std::unique_ptr<DiscFlashFolders> disc;
};

TEST_F(RawFileExecTest, ExecRunsAConfigHeldAsARawFile)
{
    static const char text[] = "set db_exec_a 7\nset db_exec_b \"two words\"\n";
    RawFile raw = {"configs/zoned.cfg", (int)sizeof(text) - 1, text};
    FFZone zone;
    zone.assets = {{ASSET_TYPE_RAWFILE, {.rawfile = &raw}}};
    FF_LoadZoneBytes(FF_WriteZone(zone), "cfgzone");
    Run("exec CONFIGS\\zoned\n");
    EXPECT_STREQ(Dvar_GetString("db_exec_a"), "7");
    EXPECT_STREQ(Dvar_GetString("db_exec_b"), "two words");
    // A raw file is not defaulted: a config in no zone is looked for on the disc, without an error
    // about the fast files.
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "configs/absent.cfg", false, -1).data, nullptr);
    MarkConsole();
    Run("exec configs/absent\n");
    EXPECT_EQ(ConsoleText(CON_CHANNEL_ERROR), "^1Error: couldn't exec configs/absent\n");
}
} // namespace
