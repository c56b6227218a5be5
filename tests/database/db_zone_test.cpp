// Zones on the database thread: requests, the post-load step, unloading by free flags, missing zones.
#include "support/fastfile_support.h"
#include "support/static_pools.h"

#include "core/call_trace.h"
#include "core/pmem.h"
#include "core/threads.h"
#include "database/database.h"
#include "database/db_local.h"
#include "host/dvd/dvd_control.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
// The tests write small zones to the disc folder, request them from the database thread and read
// the assets back by name. A request entry reads as zone name, the flags the zone is loaded with,
// and the free flags that pick loaded zones to unload. The last argument of DB_LoadXAssets is 1 to
// return with the work done and 0 to return at once.
class ZoneTest : public DatabaseTest
{
  protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        OSHostSetVirtualClock(true);
    }

    void TearDown() override
    {
        // A test may leave a request running. It has to end before the base fixture takes down
        // what the database thread is using.
        DB_SyncXAssets();
        DatabaseTest::TearDown();
    }

    // The asset list only points at the local raw file, so the zone is turned into bytes before
    // this returns. The length leaves out the terminator: "low" is stored as 3.
    void WriteZone(const char* zone, const char* rawName, const char* text)
    {
        RawFile raw = {rawName, (int)strlen(text), text};
        FFZone z;
        z.assets = {{ASSET_TYPE_RAWFILE, {.rawfile = &raw}}};
        FF_WriteDiscZone(zone, FF_WriteZone(z));
    }

    // Gives null when the lookup finds nothing. The text belongs to the zone's asset, so it must
    // be read before that zone is unloaded.
    const char* Text(const char* rawName)
    {
        RawFile* r = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, rawName, false, 0).rawfile;
        return r ? r->buffer : nullptr;
    }
};

TEST_F(ZoneTest, ASyncRequestReturnsWithItsZonesLoadedAndLinked)
{
    // Both zones hold a.txt with different text, so the text found later tells which of the two is
    // in use.
    WriteZone("code_post_gfx", "a.txt", "one");
    WriteZone("patch_mp", "a.txt", "two");
    XZoneInfo info[] = {{"code_post_gfx", 1, 0}, {"patch_mp", 2, 0}};
    DB_LoadXAssets(info, 2, 1);
    // The name was requested in lower case: the check ignores case.
    EXPECT_TRUE(DB_IsZoneLoaded("CODE_POST_GFX"));
    EXPECT_TRUE(DB_IsZoneLoaded("patch_mp"));
    EXPECT_STREQ(Text("a.txt"), "two");
    EXPECT_EQ(g_copyInfoCount, 0);
    // Progress counts one read for each of the two small files.
    EXPECT_EQ(g_totalSize, 2);
}

TEST_F(ZoneTest, AnAsyncRequestLinksOnTheFrameAfterItLoads)
{
    WriteZone("low", "a.txt", "low");
    WriteZone("high", "a.txt", "high");
    XZoneInfo low[] = {{"low", 1, 0}};
    DB_LoadXAssets(low, 1, 0);
    // Settles the first zone completely, so that a count above 0 further down can only come from
    // "high".
    DB_SyncXAssets();
    XZoneInfo high[] = {{"high", 2, 0}};
    DB_LoadXAssets(high, 1, 0);
    // Both conditions are needed. If the zone were loaded but the count still 0, the next loop
    // would end at once and DB_Update would never link the zone.
    while (!DB_IsZoneLoaded("high") || g_copyInfoCount == 0)
        Sys_Sleep(1);
    while (g_copyInfoCount)
    {
        Sys_Sleep(1);
        DB_Update();
    }
    EXPECT_STREQ(Text("a.txt"), "high");
}

TEST_F(ZoneTest, FreeFlagsUnloadInReverseOrderAndRestore)
{
    WriteZone("base", "a.txt", "base");
    WriteZone("level", "a.txt", "level");
    WriteZone("other", "b.txt", "b");
    XZoneInfo first[] = {{"base", 1, 0}, {"level", 8, 0}};
    DB_LoadXAssets(first, 2, 1);
    // The header is kept to show below that its address outlives the zone that currently fills it.
    RawFile* a = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "a.txt", false, 0).rawfile;
    EXPECT_STREQ(a->buffer, "level");
    // A request whose free flags meet nothing unloads nothing.
    XZoneInfo none[] = {{nullptr, 0, 0x40}};
    DB_LoadXAssets(none, 1, 1);
    EXPECT_TRUE(DB_IsZoneLoaded("level"));
    // The free flags 8 meet the 8 of "level" but not the 1 of "base", so only "level" goes.
    // "other" is loaded with 8 by the same request and stays, which shows that unloading comes
    // before loading.
    XZoneInfo next[] = {{nullptr, 0, 8}, {"other", 8, 0}};
    DB_LoadXAssets(next, 2, 1);
    EXPECT_FALSE(DB_IsZoneLoaded("level"));
    EXPECT_TRUE(DB_IsZoneLoaded("other"));
    // The same header now holds the text of "base" again: code that kept the pointer sees the
    // restored asset without a new lookup.
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "a.txt", false, 0).rawfile, a);
    EXPECT_STREQ(a->buffer, "base");
}

TEST_F(ZoneTest, MissingZones)
{
    // None of these names has a file on the disc, yet the request returns without an error.
    XZoneInfo load[] = {{"mp_load", 1, 0}, {"x_temp", 1, 0}, {"patch", 1, 0}};
    DB_LoadXAssets(load, 3, 1);
    EXPECT_FALSE(DB_IsZoneLoaded("mp_load"));
    EXPECT_FALSE(DB_IsZoneLoaded("patch"));
    // A missing level zone is an error (on the database thread it stops the program).
    EXPECT_COM_ERROR(ERR_DROP, "ERROR: Could not find zone 'nowhere.ff'\n",
                     DB_TryLoadZoneForTest("nowhere", 1));
    // Zone names are disc paths: a file beside the disc folder is not on the disc.
    WriteZone("level", "a.txt", "level");
    // The file really exists at that path, so the error below comes from the name leaving the disc
    // folder and not from an absent file.
    std::filesystem::copy_file(Disc().DiscPath("level.ff"), Disc().Root() + "/outside.ff");
    EXPECT_COM_ERROR(ERR_DROP, "ERROR: Could not find zone '../outside.ff'\n",
                     DB_TryLoadZoneForTest("../outside", 1));
    EXPECT_TRUE(DB_TryLoadZoneForTest("mp_load", 1) == false);
}

TEST_F(ZoneTest, ARequestLongerThanTheQueueIsRefused)
{
    // Six entries are one over the limit. No files exist for them, and the error is about the
    // length, so the count is checked before any zone is looked for.
    XZoneInfo many[6] = {{"a", 1, 0}, {"b", 1, 0}, {"c", 1, 0}, {"d", 1, 0}, {"e", 1, 0}, {"f", 1, 0}};
    EXPECT_COM_ERROR(ERR_DROP, "Too many zones in one load request (limit is 5)", DB_LoadXAssets(many, 6, 0));
}

TEST_F(ZoneTest, ShutdownUnloadsEverything)
{
    WriteZone("base", "a.txt", "base");
    XZoneInfo info[] = {{"base", 1, 0}};
    DB_LoadXAssets(info, 1, 1);
    DB_ShutdownXAssets();
    EXPECT_FALSE(DB_IsZoneLoaded("base"));
    EXPECT_EQ(Text("a.txt"), nullptr);
}
TEST_F(ZoneTest, StartUpLoadsTheSampleDiscZonesAroundItsInitialisation)
{
    DVDHostSetDiscFolder(BRANDVELL_TEST_SAMPLE_DISC);
    XZoneInfo startUp[] = {{"code_post_gfx", 0, 0}, {"common", 1, 0}, {"ui", 2, 0}};
    // Has to be set before the request, or "common" could load before the test looks.
    DB_SetInitializing(true);
    DB_LoadXAssets(startUp, 3, 0);
    while (!g_doneLoadInit)
        Sys_Sleep(1);
    EXPECT_TRUE(DB_IsZoneLoaded("code_post_gfx"));
    // "common" waits until start-up has finished its own initialisation.
    for (int i = 0; i < 20; ++i)
        Sys_Sleep(1);
    // The same file is found once the flag is cleared, so its absence here shows that the later
    // zones are being held back.
    EXPECT_EQ(DB_FindXAssetEntry(ASSET_TYPE_RAWFILE, "maps/_load.gsc"), nullptr);
    DB_SetInitializing(false);
    DB_SyncXAssets();
    EXPECT_TRUE(DB_IsZoneLoaded("common"));
    EXPECT_TRUE(DB_IsZoneLoaded("ui"));
    EXPECT_STREQ(DB_FindXAssetHeader(ASSET_TYPE_LOCALIZE_ENTRY, "MENU_MAIN", false, 0).localize->value,
                 "Main menu");
    StringTable* t = DB_FindXAssetHeader(ASSET_TYPE_STRINGTABLE, "mp/menu_strings.csv", false, 0).stringTable;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->columnCount, 2);
    EXPECT_EQ(t->rowCount, 3);
    // Two columns by three rows make six cells, so index 5 is the last one.
    EXPECT_STREQ(t->values[5], "Quit");
    EXPECT_STREQ(Text("maps/_load.gsc"), "main()\n{\n}\n");
    // A preset missing from every zone takes the default the first start-up zone carries.
    EXPECT_EQ(DB_FindXAssetHeader(ASSET_TYPE_PHYSPRESET, "metal", false, 0).physPreset->mass, 1.0f);
}

TEST_F(ZoneTest, TheZoneAfterTheThirtySecondFailsAndWritesNothing)
{
    // Writes 33 files, z0 to z32. The last one exists too, so its failure can only come from the
    // zone count.
    for (int i = 0; i <= 32; ++i)
        WriteZone(("z" + std::to_string(i)).c_str(), "a.txt", "z");
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(DB_TryLoadZoneForTest(("z" + std::to_string(i)).c_str(), 1));
    EXPECT_COM_ERROR(ERR_DROP, "Max zone count exceeded", DB_TryLoadZoneForTest("z32", 1));
    EXPECT_FALSE(DB_IsZoneLoaded("z32"));
    EXPECT_TRUE(DB_IsZoneLoaded("z31"));
}

TEST_F(ZoneTest, ALookupLetsTheHeldDatabaseThreadReadWhileItWaits)
{
    WriteZone("base", "b.txt", "base");
    WriteZone("late", "a.txt", "late");
    XZoneInfo base[] = {{"base", 1, 0}};
    DB_LoadXAssets(base, 1, 1); // the database thread is running
    // The request below is queued while the thread is held, so the lookup can succeed only by
    // letting it run.
    Sys_SuspendDatabaseThread(THREAD_OWNER_DATABASE);
    XZoneInfo info[] = {{"late", 1, 0}};
    DB_LoadXAssets(info, 1, 0);
    RawFile* raw = DB_FindXAssetHeader(ASSET_TYPE_RAWFILE, "a.txt", false, 2000).rawfile;
    // The hold is back in place after the lookup: the caller's suspension was lifted only for the
    // wait.
    EXPECT_TRUE(Sys_HaveSuspendedDatabaseThread(THREAD_OWNER_DATABASE));
    // Comes before the ASSERT, which leaves the test on failure: TearDown waits for the database
    // thread and needs it running.
    Sys_ResumeDatabaseThread(THREAD_OWNER_DATABASE);
    ASSERT_NE(raw, nullptr);
    EXPECT_STREQ(raw->buffer, "late");
}

TEST_F(ZoneTest, WaitingForTheDatabaseThreadServesTheRemoteConsole)
{
    WriteZone("base", "a.txt", "base");
    XZoneInfo info[] = {{"base", 1, 0}};
    DB_LoadXAssets(info, 1, 0);
    // Cleared after the request, so an entry found below was made during the wait.
    Com_ClearCallTrace();
    DB_SyncXAssets();
    std::vector<std::string> trace(com_callTrace, com_callTrace + com_callTraceCount);
    EXPECT_NE(std::find(trace.begin(), trace.end(), "RConsSendText"), trace.end());
}

TEST_F(ZoneTest, AZoneThatHoldsANameTwiceLeavesNothingOfItBehindWhenUnloaded)
{
    RawFile one = {"a.txt", 3, "one"}, two = {"a.txt", 3, "two"};
    FFZone dup;
    dup.assets = {{ASSET_TYPE_RAWFILE, {.rawfile = &one}}, {ASSET_TYPE_RAWFILE, {.rawfile = &two}}};
    FF_WriteDiscZone("dup", FF_WriteZone(dup));
    WriteZone("other", "b.txt", "b");
    XZoneInfo load[] = {{"dup", 8, 0}};
    DB_LoadXAssets(load, 1, 1);
    EXPECT_STREQ(Text("a.txt"), "two");
    // The unloaded zone's slot is taken by the next zone at once.
    XZoneInfo next[] = {{nullptr, 0, 8}, {"other", 8, 0}};
    // One request frees "dup" through flag 8 and loads "other", leaving no pause in which a stale
    // link could be cleared up later.
    DB_LoadXAssets(next, 2, 1);
    EXPECT_FALSE(DB_IsZoneLoaded("dup"));
    EXPECT_EQ(DB_FindXAssetEntry(ASSET_TYPE_RAWFILE, "a.txt"), nullptr);
    EXPECT_STREQ(Text("b.txt"), "b");
    // There is room for four although one is expected, so a leftover entry would show in the
    // count.
    XAssetHeader raw[4];
    ASSERT_EQ(DB_GetAllXAssetOfType_FastFile(ASSET_TYPE_RAWFILE, raw, 4), 1);
    EXPECT_STREQ(raw[0].rawfile->buffer, "b");
}

// The zone memory's test reset frees what a database left open in the banks since the last reset. The
// banks rolled back in between hold none of that: what is open past the old count then was opened over
// the roll-back (the static pools, the render-work ring) and stays.
class ZoneMemoryResetTest : public DatabaseTest
{
  protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Created after the base set-up and released before the base tear-down, so the two nest.
        pristine_ = std::make_unique<PristinePhysicalMemory>();
    }
    void TearDown() override
    {
        pristine_.reset();
        DatabaseTest::TearDown();
    }

    // Leaves a closed phase with one 4096 byte block at the high end of each bank. Nothing here
    // frees it; that is left to the reset under test.
    static void OpenPhase(const char* name)
    {
        PMem_BeginAlloc(name, PHYS_ALLOC_HIGH, TRACK_MISC);
        for (unsigned memory : {PHYS_MEM1, PHYS_MEM2})
            PMem_AllocNamed(4096, 32, memory, PHYS_ALLOC_HIGH, name, TRACK_MISC);
        PMem_EndAlloc(name, PHYS_ALLOC_HIGH);
    }

  private:
    std::unique_ptr<PristinePhysicalMemory> pristine_;
};

TEST_F(ZoneMemoryResetTest, AResetFreesThePhasesOpenedSinceItsMarkButNoneOpenedOverARollBack)
{
    // This first reset only sets the mark. The copies taken next are by value and keep the marked
    // state for comparison.
    DB_MemResetForTest();
    const PhysicalMemory marked[2] = {g_mem, g_mem2};
    OpenPhase("left by a zone");
    DB_MemResetForTest();
    for (int i = 0; i < 2; ++i)
    {
        const PhysicalMemory& bank = i ? g_mem2 : g_mem;
        EXPECT_EQ(bank.prim[PHYS_ALLOC_HIGH].allocListCount, marked[i].prim[PHYS_ALLOC_HIGH].allocListCount)
            << i;
        // The position is checked as well as the count: a phase dropped from the list without
        // giving its bytes back would pass on the count alone.
        EXPECT_EQ(bank.prim[PHYS_ALLOC_HIGH].pos, marked[i].prim[PHYS_ALLOC_HIGH].pos) << i;
    }

    PMem_ResetForTest();
    OpenPhase("opened over the roll-back");
    // Taken after the phase was opened, so the expected state includes it: the reset must leave it
    // alone.
    const PhysicalMemory opened[2] = {g_mem, g_mem2};
    DB_MemResetForTest();
    for (int i = 0; i < 2; ++i)
    {
        const PhysicalMemory& bank = i ? g_mem2 : g_mem;
        EXPECT_EQ(bank.prim[PHYS_ALLOC_HIGH].allocListCount, opened[i].prim[PHYS_ALLOC_HIGH].allocListCount)
            << i;
        EXPECT_EQ(bank.prim[PHYS_ALLOC_HIGH].pos, opened[i].prim[PHYS_ALLOC_HIGH].pos) << i;
    }
    // The reset marked the banks anew: a phase opened after it goes at the next.
    OpenPhase("left by the next zone");
    DB_MemResetForTest();
    EXPECT_EQ(g_mem2.prim[PHYS_ALLOC_HIGH].allocListCount, opened[1].prim[PHYS_ALLOC_HIGH].allocListCount);
    EXPECT_EQ(g_mem2.prim[PHYS_ALLOC_HIGH].pos, opened[1].prim[PHYS_ALLOC_HIGH].pos);
}
} // namespace
