// The flames' pools, lists, render records, utilities, variables and start-up.
#include "effects/flame_local.h"

#include "core/dvar_fixture.h"
#include "effects/effects.h"
#include "effects/fx_cgame.h"
#include "effects/fx_server.h"
#include "support/dvar_golden_row.h"
#include "tests/effects/flame_fresh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Started flames on fresh dvars, with no render record left from an earlier test.
class FlameCoreTest : public DvarTest
{
  protected:
    // The dvar system has to be up first, because starting the flames registers their variables.
    void SetUp() override
    {
        DvarTest::SetUp();
        FlameTest_Fresh();
    }

    // Follows the next links alone, head first, and gives an empty vector for a null head. Back
    // links are not looked at, so the tests check prev separately where it matters.
    static std::vector<flameGeneric_s*> Global(flameGeneric_s* head)
    {
        std::vector<flameGeneric_s*> out;
        for (; head; head = head->listGlobal.next)
            out.push_back(head);
        return out;
    }
    // The same walk over the second pair of links. An item can be on a global and a local list at
    // once, such as a pool's used list and its stream's chunks.
    static std::vector<flameGeneric_s*> Local(flameGeneric_s* head)
    {
        std::vector<flameGeneric_s*> out;
        for (; head; head = head->listLocal.next)
            out.push_back(head);
        return out;
    }
};

TEST(FlameRandomTest, TheSequenceFromTheStartSeedIsFixed)
{
    // The seed is a global that each draw advances, so it is set here to make the result
    // independent of earlier tests.
    flame_randomseed = 12345;
    EXPECT_EQ(Flame_Random(), 7584.0f / 32768.0f);
    EXPECT_EQ(Flame_Random(), 19164.0f / 32768.0f);
    // Draws from the same sequence and stretches 0..1 to -1..1: 25795 / 32768 is about 0.787 and
    // becomes about 0.574. Dividing by a power of two is exact, so the floats can be compared for
    // equality.
    EXPECT_EQ(Flame_CRandom(), 2.0f * (25795.0f / 32768.0f) - 1.0f);
}

// The time scale is one over the span, and 0 when the end is not after the start, so no division
// by zero can occur. The speed is guarded in the same way against a zero in either argument.
TEST(FlameUtilityTest, TimeScalesAndInverseSpeedsGiveZeroWithoutASpan)
{
    struct TimeCase
    {
        int start, end;
        float expected;
    };
    const TimeCase times[] = {
        {700, 700, 0.0f},
        {700, 600, 0.0f},
        {100, 104, 0.25f},
        {INT_MIN, INT_MAX, 1.0f / 4294967295.0f}, // a span no int holds
    };
    for (const TimeCase& c : times)
        EXPECT_EQ(Flame_CalcTimeScale(c.start, c.end), c.expected) << c.start << ".." << c.end;

    struct SpeedCase
    {
        float a, b, expected;
    };
    // The first value is already an inverse speed. For the child, 1/500 turns back into 500, a
    // fifth of that is 100, and the result is its inverse, 0.01. The expected value is spelled out
    // in the same steps because a rounded 0.01 might differ in the last bit.
    const SpeedCase speeds[] = {
        {0.0f, 600.0f, 0.0f},
        {1.0f, 0.0f, 0.0f},
        {1.0f, 500.0f, 1.0f / 500.0f},
        // a child of a 500 units/s chunk keeping a fifth of its speed
        {1.0f / 500.0f, 0.2f, 1.0f / (0.2f * (1.0f / (1.0f / 500.0f)))},
    };
    for (const SpeedCase& c : speeds)
        EXPECT_EQ(Flame_CalcInvStartSpeed(c.a, c.b), c.expected) << c.a << ", " << c.b;
}

// Converting a float outside the int range is undefined in C++, so the limits are applied before
// the cast. 3.0e6 seconds would be 3000000000 ms, above INT_MAX, and gives INT_MAX; a value that
// is no number gives 0.
TEST(FlameUtilityTest, MillisecondsFromSecondsSaturateInsteadOfOverflowing)
{
    struct Case
    {
        float seconds;
        int expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0.25f, 250},        {-0.0015f, -1},           // truncation toward zero, as the cast
        {0.0004f, 0},        {2097152.0f, 2097152000}, // the largest below the int range that a float carries
                                                       // exactly
        {3.0e6f, INT_MAX},   {1.0e30f, INT_MAX},       {inf, INT_MAX},
        {-1.0e30f, INT_MIN}, {-inf, INT_MIN},          {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Flame_MsecFromSeconds(c.seconds), c.expected) << c.seconds;
}

TEST(FlameUtilityTest, TheSwayMultipliesASineAndACosineOfTheTime)
{
    // 0.00025 per ms turns a quarter wave in a second.
    EXPECT_EQ(Flame_SwayRand(0.00025f, 0.0f, 0), 0.0f);
    // 0.00025 * 1000 is a quarter turn, where the sine is 1; the cosine has a rate of 0 and stays
    // 1.
    EXPECT_NEAR(Flame_SwayRand(0.00025f, 0.0f, 1000), 1.0f, 1e-6f);
    // The second rate makes half a turn in the same time, so the cosine is -1 and flips the sign.
    EXPECT_NEAR(Flame_SwayRand(0.00025f, 0.0005f, 1000), -1.0f, 1e-6f);
    // Far into a level the phase is taken modulo a full turn and stays a product of two unit waves.
    const float late = Flame_SwayRand(0.00025f, 0.0005f, 90000001);
    // Just the bound is checked, since the exact phase after some 25 hours depends on rounding.
    EXPECT_LE(std::fabs(late), 1.0f);
}

// The two moves start from 0, 1, 2, 3 and leave 1, 3 in one list and 0, 2 in the other. An item
// taken out must join its neighbours in both directions, and a new head must have no prev.
TEST_F(FlameCoreTest, GlobalMovesUnlinkFromAnyPlaceAndPushAtTheHead)
{
    flameChunk_s items[4] = {};
    // Links the array in index order. The size passed is that of the whole chunk, because the
    // function sees just the generic part and needs the step from one item to the next.
    Flame_List_Init(&items[0].g, sizeof(flameChunk_s), 4);
    flameGeneric_s* from = &items[0].g;
    flameGeneric_s* to = nullptr;

    Flame_List_Move_Global(&items[2].g, &from, &to); // from the middle
    Flame_List_Move_Global(&items[0].g, &from, &to); // the head
    EXPECT_EQ(Global(from), (std::vector<flameGeneric_s*>{&items[1].g, &items[3].g}));
    EXPECT_EQ(items[1].g.listGlobal.prev, nullptr);
    EXPECT_EQ(Global(to), (std::vector<flameGeneric_s*>{&items[0].g, &items[2].g}));
    EXPECT_EQ(items[2].g.listGlobal.prev, &items[0].g);

    // From an empty list nothing moves, not even the links of the item named.
    flameGeneric_s* empty = nullptr;
    // Item 3 is still linked in the first list, so changing its links here would damage that list.
    Flame_List_Move_Global(&items[3].g, &empty, &to);
    EXPECT_EQ(Global(from), (std::vector<flameGeneric_s*>{&items[1].g, &items[3].g}));
    EXPECT_EQ(Global(to).size(), 2u);
}

// Unlike the pools, a local list needs no set-up: zeroed items and a null head are enough. The
// head is passed by address because adding, or removing the first item, changes it.
TEST_F(FlameCoreTest, LocalListsPushNewestFirstAndUnlinkAnywhere)
{
    flameFire_t items[3] = {};
    flameGeneric_s* head = nullptr;
    for (flameFire_t& item : items)
        Flame_List_Add_Local(&item.g, &head);
    EXPECT_EQ(Local(head), (std::vector<flameGeneric_s*>{&items[2].g, &items[1].g, &items[0].g}));

    Flame_List_Sub_Local(&items[1].g, &head);
    EXPECT_EQ(Local(head), (std::vector<flameGeneric_s*>{&items[2].g, &items[0].g}));
    EXPECT_EQ(items[0].g.listLocal.prev, &items[2].g);
    Flame_List_Sub_Local(&items[2].g, &head);
    EXPECT_EQ(Local(head), (std::vector<flameGeneric_s*>{&items[0].g}));
    // The removed item must not keep a way back into the list it left.
    EXPECT_EQ(items[2].g.listLocal.next, nullptr);
}

// A reset wipes the item's contents while it may still be on lists. Clearing the links as well
// would cut off whatever follows it.
TEST_F(FlameCoreTest, ItemResetKeepsOnlyTheLinks)
{
    flameChunk_s chunk[2] = {};
    Flame_List_Init(&chunk[0].g, sizeof(flameChunk_s), 2);
    // Set by hand, as the pool's set-up chains the global links.
    chunk[0].g.listLocal.next = &chunk[1].g;
    chunk[0].g.phys.origin[2] = 4.0f;
    chunk[0].g.type = FLAME_TYPE_CHUNK;
    chunk[0].g.id = 77;
    chunk[0].spawnSmokeInterval = 300;
    Flame_Item_Init(&chunk[0].g, sizeof(flameChunk_s));
    EXPECT_EQ(chunk[0].g.phys.origin[2], 0.0f);
    EXPECT_EQ(chunk[0].g.type, 0u);
    EXPECT_EQ(chunk[0].g.id, 0u);
    EXPECT_EQ(chunk[0].spawnSmokeInterval, 0);
    EXPECT_EQ(chunk[0].g.listGlobal.next, &chunk[1].g);
    EXPECT_EQ(chunk[0].g.listLocal.next, &chunk[1].g);
}

// Takes each pool down to its last item and once more, which must give null. Client and server
// pools of one kind both yield their full count in turn, so neither draws on the other.
TEST_F(FlameCoreTest, EachSideHasItsOwnPoolsAndAnEmptyPoolGivesNothing)
{
    struct PoolCase
    {
        const char* name;
        int count;
        // The allocators return different types; casting to void* lets one loop run them all.
        std::function<void*()> alloc;
    };
    const PoolCase pools[] = {
        {"client streams", FLAME_STREAM_COUNT, [] { return (void*)Flame_Class_Stream_Alloc(false); }},
        {"server streams", FLAME_STREAM_COUNT, [] { return (void*)Flame_Class_Stream_Alloc(true); }},
        {"client chunks", FLAME_CHUNK_COUNT, [] { return (void*)Flame_Class_Chunk_Alloc(false); }},
        {"server chunks", FLAME_CHUNK_COUNT, [] { return (void*)Flame_Class_Chunk_Alloc(true); }},
        {"client drips", FLAME_DRIPS_COUNT, [] { return (void*)Flame_Class_Drips_Alloc(false); }},
        {"server drips", FLAME_DRIPS_COUNT, [] { return (void*)Flame_Class_Drips_Alloc(true); }},
        {"smoke", FLAME_SMOKE_COUNT, [] { return (void*)Flame_Class_Smoke_Alloc(); }},
        {"fire", FLAME_FIRE_COUNT, [] { return (void*)Flame_Class_Fire_Alloc(false); }},
    };
    for (const PoolCase& pool : pools)
    {
        std::vector<void*> taken;
        for (int i = 0; i < pool.count; ++i)
        {
            void* item = pool.alloc();
            ASSERT_NE(item, nullptr) << pool.name << " " << i;
            taken.push_back(item);
        }
        EXPECT_EQ(pool.alloc(), nullptr) << pool.name;
        // Once sorted, an item handed out twice would stand next to itself, and unique would
        // return an earlier end.
        std::sort(taken.begin(), taken.end());
        EXPECT_EQ(std::unique(taken.begin(), taken.end()), taken.end()) << pool.name;
    }
    // Everything taken is given back by the next start.
    Flame_Init();
    // The items above were never freed one by one, so full free lists show that the start rebuilds
    // the pools.
    EXPECT_EQ(Global(g_flameServer.chunks.freeList).size(), size_t(FLAME_CHUNK_COUNT));
    EXPECT_EQ(g_flameServer.chunks.usedList, nullptr);
    EXPECT_EQ(Global(g_flameFire.freeList).size(), size_t(FLAME_FIRE_COUNT));
}

// A chunk sits on its pool's used list and on its stream's list, and freeing must take it off
// both. Otherwise the stream would go on walking a chunk that the pool can hand out again.
TEST_F(FlameCoreTest, FreeingAChunkTakesItOffItsStreamAndClearsIt)
{
    flameStream_s* stream = Flame_Class_Stream_Alloc(true);
    ASSERT_NE(stream, nullptr);
    flameChunk_s* chunks[3];
    for (flameChunk_s*& chunk : chunks)
    {
        chunk = Flame_Class_Chunk_Alloc(true);
        chunk->g.stream = stream;
        chunk->g.id = 9;
        // The list functions work on a pointer to generic items, while the stream holds a pointer
        // to chunks. The head is therefore copied out, changed and stored back. After three pushes
        // the list runs 2, 1, 0.
        flameGeneric_s* head = stream->chunkList ? &stream->chunkList->g : nullptr;
        Flame_List_Add_Local(&chunk->g, &head);
        stream->chunkList = reinterpret_cast<flameChunk_s*>(head);
    }
    Flame_Class_Chunk_Free(true, chunks[2]); // the head: the list moves on
    EXPECT_EQ(stream->chunkList, chunks[1]);
    EXPECT_EQ(chunks[2]->g.stream, nullptr);
    EXPECT_EQ(chunks[2]->g.id, 0u);
    // A freed chunk goes to the head of the free list.
    EXPECT_EQ(g_flameServer.chunks.freeList, &chunks[2]->g);
    // This one is the tail, so the stream's head stays and chunk 1 is left alone on both lists.
    Flame_Class_Chunk_Free(true, chunks[0]);
    EXPECT_EQ(Local(&stream->chunkList->g), (std::vector<flameGeneric_s*>{&chunks[1]->g}));
    EXPECT_EQ(Global(g_flameServer.chunks.usedList), (std::vector<flameGeneric_s*>{&chunks[1]->g}));
    // A chunk of no stream just goes back.
    flameChunk_s* loose = Flame_Class_Chunk_Alloc(false);
    Flame_Class_Chunk_Free(false, loose);
    EXPECT_EQ(g_flameClient.chunks.usedList, nullptr);
}

// Two streams share entity 40, but the source feeds one of them. Freeing the old one must compare
// the stream itself and not just the entity, or the current stream would lose its source.
TEST_F(FlameCoreTest, FreeingAStreamReleasesOnlyTheSourceFeedingIt)
{
    flameSource_t* source = SV_Flame_Source_Alloc(40, 0);
    ASSERT_NE(source, nullptr);
    flameStream_s* old = Flame_Class_Stream_Alloc(true);
    flameStream_s* current = Flame_Class_Stream_Alloc(true);
    // The entity number is the link from a stream to its source, which was allocated for 40.
    old->entityNum = current->entityNum = 40;
    source->currentStream = current;

    Flame_Class_Stream_Free(true, old);
    EXPECT_EQ(source->currentStream, current);
    Flame_Class_Stream_Free(true, current);
    EXPECT_EQ(source->currentStream, nullptr);
    EXPECT_EQ(g_flameServer.streams.usedList, nullptr);

    // A stream of an entity without a source, or of the world, frees quietly.
    flameStream_s* orphan = Flame_Class_Stream_Alloc(false);
    orphan->entityNum = 1022;
    Flame_Class_Stream_Free(false, orphan);
    EXPECT_EQ(g_flameClient.streams.usedList, nullptr);
}

// A render record points into the pools through its fire and drips lists. Freeing an item has to
// unlink it there, and a start has to empty both lists, because the items go back to the pools.
TEST_F(FlameCoreTest, FireAndDripsLeaveTheirRenderListWhenFreedAndAtEveryStart)
{
    flameRender_s* rend = Flame_Get_FlameRender("flamethrower_fp");
    ASSERT_NE(rend, nullptr);
    flameFire_t* fire[2] = {Flame_Class_Fire_Alloc(false), Flame_Class_Fire_Alloc(false)};
    flameDrips_t* drips = Flame_Class_Drips_Alloc(false);
    for (flameFire_t* f : fire)
    {
        f->flameRend = rend;
        // Pushed as with the stream's chunks above, so fire[1] ends up as the head and freeing it
        // must move the record on to fire[0].
        flameGeneric_s* head = rend->fireList ? &rend->fireList->g : nullptr;
        Flame_List_Add_Local(&f->g, &head);
        rend->fireList = reinterpret_cast<flameFire_t*>(head);
    }
    drips->flameRend = rend;
    // A list of one needs no push: the item's own links are still clear.
    rend->dripsList = drips;

    Flame_Class_Fire_Free(false, fire[1]);
    EXPECT_EQ(rend->fireList, fire[0]);
    EXPECT_EQ(fire[1]->flameRend, nullptr);
    Flame_Class_Drips_Free(false, drips);
    EXPECT_EQ(rend->dripsList, nullptr);

    // The record survives a start; what it listed does not.
    rend->dripsList = Flame_Class_Drips_Alloc(false);
    Flame_Init();
    EXPECT_EQ(Flame_Get_FlameRender("flamethrower_fp"), rend);
    EXPECT_EQ(rend->fireList, nullptr);
    EXPECT_EQ(rend->dripsList, nullptr);
}

TEST_F(FlameCoreTest, RenderRecordsAreSharedByNameAndRefusedPastTheirLimits)
{
    Dvar_RegisterInt("developer", 1, 0, 2, 0, "test");
    // Two weapons naming one table draw their fire and drips together.
    flameRender_s* first = Flame_Get_FlameRender("ft_3p");
    // The temporary string has the same text at another address, so a match proves that names are
    // compared by content.
    EXPECT_EQ(Flame_Get_FlameRender(std::string("ft_3p").c_str()), first);
    EXPECT_NE(Flame_Get_FlameRender("FT_3P"), first); // names compare exactly
    EXPECT_STREQ(first->name, "ft_3p");

    // The name buffer must hold the terminator too, so the longest name that fits is one character
    // shorter than the buffer.
    const std::string longest(FLAME_RENDER_NAME_SIZE - 1, 'x');
    const std::string tooLong(FLAME_RENDER_NAME_SIZE, 'x');
    EXPECT_NE(Flame_Get_FlameRender(longest.c_str()), nullptr);
    // Called to drop what was printed so far, so that the next reading shows the refusal alone.
    ConsoleText();
    EXPECT_EQ(Flame_Get_FlameRender(tooLong.c_str()), nullptr);
    EXPECT_NE(ConsoleText(CON_CHANNEL_FX), "");

    // The counter makes each name new, and the records made above count toward the maximum. A
    // refusal ends the test here instead of looping forever.
    while (numFlameVars < FLAME_RENDER_MAX)
        ASSERT_NE(Flame_Get_FlameRender(("table" + std::to_string(numFlameVars)).c_str()), nullptr);
    ConsoleText();
    EXPECT_EQ(Flame_Get_FlameRender("one_too_many"), nullptr);
    const std::string printed = ConsoleText(CON_CHANNEL_FX);
    EXPECT_NE(printed.find("one_too_many"), std::string::npos);
    // If the first line break is also the last character, exactly one line was printed. The check
    // before it has already ruled out an empty text.
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed; // one line
    EXPECT_EQ(Flame_Get_FlameRender("ft_3p"), first);             // the known ones are still found
    // Neither the refused names nor the repeated lookups used up a record.
    EXPECT_EQ(numFlameVars, FLAME_RENDER_MAX);
}

// clang-format off
const char* const kFlameDvars[] = {
    "flame_test|bool|0|-|0x4080|Turn on/off Flamethrower testing",
    "flame_use_dvars|bool|0|-|0x4080|Turn on/off use of dvars for flamethrower behavior",
    "flame_render|bool|1|-|0x4080|Turn on/off Flamethrower rendering",
    "flame_team_damage|bool|0|-|0x4080|Turn on/off Flamethrower damage to friendlies",
    "flame_config_valid|bool|0|-|0x4000|Internal use only",
    "defaultHitDamage|float|5|1..200|0x0|default initial damage delivered by getting hit by a flame ball",
    "defaultDamageDuration|float|300|0..10000|0x0|default duration in milliseconds that damage should continue to get delivered",
    "defaultDamageInterval|float|300|0..10000|0x0|default interval in milliseconds that damage should continue to get delivered",
    "flameVar_editingFlameTable|string|none|-|0x0|This is the most recent flametable that has been put up for editing, mostly included to help artists",
    "flameVar_lastFlameTable|string|none|-|0x0|This is the previous flametable that was put up for editing, mostly included to help artists",
    "flame_kick_offset|vec3|-5 0 0|-3.40282e+38..3.40282e+38|0x80|Origin offset for flamethrower view model while firing.",
    "flame_kick_speed|float|1|0..3.40282e+38|0x80|Speed at which the flamethrower view model transitions to flame_kick_offset.",
    "flame_kick_recover_speed|float|3|0..3.40282e+38|0x80|Speed at which the flamethrower view model transitions back from flame_kick_offset.",
};
// clang-format on

TEST_F(FlameCoreTest, TheVariablesMatchTheGoldenTableAndRegisterOnce)
{
    // A row holds name, type, default, domain, flags and description, and must match as a whole. A
    // change to a default, range or flag therefore needs the same change in the table.
    for (const char* line : kFlameDvars)
    {
        // The name is the text before the first bar.
        const std::string name(line, std::strchr(line, '|'));
        const dvar_s* dvar = Dvar_FindVar(name.c_str());
        ASSERT_NE(dvar, nullptr) << name;
        EXPECT_EQ(DvarGoldenRow(dvar), line);
    }

    // Once "flame_test" exists, the registration is not run again.
    Dvar_Shutdown();
    // Begins again with no flame variables, so that the one registered next is the only one
    // present.
    Dvar_Init();
    Dvar_RegisterBool("flame_test", true, 0, "set before");
    Flame_Init_DVars();
    // Its absence shows that the whole batch was skipped, not just the variable that already
    // existed.
    EXPECT_EQ(Dvar_FindVar("flame_render"), nullptr);
}

// Each side's ageing resets its own queue count and leaves the other's alone. The counts are
// planted by hand and differ, so a mix-up of the two sides would show.
TEST_F(FlameCoreTest, AgeingEmptiesTheSidesQueueFirst)
{
    g_flameServer.queue.m_alloc_count = 7;
    g_flameClient.queue.m_alloc_count = 9;
    SV_Flame_Age_All_Objects(1000);
    EXPECT_EQ(g_flameServer.queue.m_alloc_count, 0);
    EXPECT_EQ(g_flameClient.queue.m_alloc_count, 9);
    CG_Flame_Age_All_Objects(1000);
    EXPECT_EQ(g_flameClient.queue.m_alloc_count, 0);
}
} // namespace
