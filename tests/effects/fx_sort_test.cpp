// The back-to-front order of effects and of sprite elements, the random table every element draws from,
// and the effects' console variables.
#include "effects/fx_scene.h"
#include "effects/fx_system.h"

#include "client/cl_local.h"
#include "core/dvar_fixture.h"
#include "fx_test_defs.h"
#include "support/dvar_golden_row.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A system over its own buffers, with every effect of the ring placed along the x axis and the camera at
// the origin.
class FxSortTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ClearSystem();
        sprites_.AddOneShot(FX_ELEM_TYPE_SPRITE_BILLBOARD).sortOrder = 3;
        sprites_.AddOneShot(FX_ELEM_TYPE_SPRITE_ORIENTED).sortOrder = 6;
        sprites_.AddOneShot(FX_ELEM_TYPE_RUNNER).sortOrder = 200;
        runners_.AddOneShot(FX_ELEM_TYPE_RUNNER).sortOrder = 9;
    }

    void ClearSystem()
    {
        memset(&system_, 0, sizeof(system_));
        memset(&buffers_, 0, sizeof(buffers_));
        system_.effects = buffers_.effects;
        system_.elems = buffers_.elems;
        system_.trails = buffers_.trails;
        system_.trailElems = buffers_.trailElems;
    }

    struct Placed
    {
        float x;
        uint16_t owner;
        uint32_t sortOrder;
        const FxEffectDef* def = nullptr;
    };

    // Puts the effects in ring order from that ring position, effect i in slot 3 * i + 1.
    void Place(const std::vector<Placed>& placed, int firstPos = 0)
    {
        system_.firstActiveEffect = firstPos;
        system_.firstNewEffect = firstPos + (int)placed.size();
        system_.firstFreeEffect = system_.firstNewEffect;
        for (size_t i = 0; i < placed.size(); ++i)
        {
            FxEffect* effect = &buffers_.effects[3 * i + 1];
            effect->def = placed[i].def ? placed[i].def : sprites_.Def();
            effect->owner = placed[i].owner;
            effect->boltAndSortOrder.setSortOrder(placed[i].sortOrder);
            effect->frameNow.origin[0] = placed[i].x;
            system_.allEffectHandles[(firstPos + i) % FX_EFFECT_LIMIT] = FX_EffectToHandle(&system_, effect);
        }
    }

    // The placed effects' indices in ring order.
    std::vector<int> Order()
    {
        std::vector<int> order;
        for (int pos = system_.firstActiveEffect; pos < system_.firstNewEffect; ++pos)
        {
            const uint16_t handle = system_.allEffectHandles[pos % FX_EFFECT_LIMIT];
            order.push_back((handle / FX_EFFECT_HANDLE_SCALE - 1) / 3);
        }
        return order;
    }

    FxSystem system_;
    static FxSystemBuffers buffers_;
    TestEffectDef sprites_{"test/sprites"}; // sort orders 3 and 6 and a runner's 200: its children take 4
    TestEffectDef runners_{"test/runners"}; // runners only: 0
};
FxSystemBuffers FxSortTest::buffers_;
} // namespace

TEST_F(FxSortTest, EffectsGoFarthestFirstAndTiesGoBySortOrderWithinOneOwner)
{
    constexpr uint32_t unset = 255;
    struct Case
    {
        const char* name;
        std::vector<Placed> placed; // in ring order
        std::vector<int> order;     // after the sort
    };
    const FxEffectDef* runners = runners_.Def();
    const std::vector<Case> cases = {
        {"farthest first", {{10, 1, 0}, {30, 1, 0}, {20, 1, 0}, {5, 1, 0}}, {1, 2, 0, 3}},
        {"already in order", {{30, 1, 0}, {20, 2, 0}, {10, 3, 0}}, {0, 1, 2}},
        {"same owner: the smaller sort order first", {{50, 7, 5}, {50, 7, 2}}, {1, 0}},
        {"other owners keep ring order", {{50, 7, 5}, {50, 8, 2}}, {0, 1}},
        {"equal sort orders keep ring order", {{50, 7, 3}, {50, 7, 3}}, {0, 1}},
        {"a part in ten thousand is a tie", {{100.0f, 7, 0}, {100.004f, 8, 0}}, {0, 1}},
        {"beyond it distance decides", {{100.0f, 7, 0}, {100.02f, 8, 0}}, {1, 0}},
        {"a runner's child takes its parent's average", {{50, 7, 5}, {50, 7, unset}}, {1, 0}},
        {"runners alone give 0", {{50, 7, 1}, {50, 7, unset, runners}}, {1, 0}},
        {"two unset orders are no tie-break", {{50, 7, unset}, {50, 7, unset}}, {0, 1}},
    };
    for (const Case& c : cases)
    {
        ClearSystem();
        Place(c.placed);
        FX_SortEffects(&system_);
        EXPECT_EQ(Order(), c.order) << c.name;
    }

    // The comparison keeps the order it worked out in the effect itself.
    ClearSystem();
    Place({{50, 7, 5}, {50, 7, unset}, {50, 7, unset, runners}});
    FX_SortEffects(&system_);
    EXPECT_EQ(buffers_.effects[4].boltAndSortOrder.sortOrder(), 4u);
    EXPECT_EQ(buffers_.effects[7].boltAndSortOrder.sortOrder(), 0u);
}

TEST_F(FxSortTest, TheSortWorksAcrossTheRingsWrapAndLeavesNewEffectsAlone)
{
    Place({{10, 1, 0}, {40, 1, 0}, {30, 1, 0}, {20, 1, 0}, {50, 1, 0}}, FX_EFFECT_LIMIT - 2);
    system_.firstNewEffect -= 1; // the last is spawned and not yet updated
    FX_SortEffects(&system_);
    EXPECT_EQ(Order(), (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(system_.allEffectHandles[2], FX_EffectToHandle(&system_, &buffers_.effects[13]));
}

TEST_F(FxSortTest, ARunnersParentOrderIsTheAverageOfItsOtherElementsBelow255)
{
    struct Case
    {
        std::vector<std::pair<int, int>> elems; // type, sort order
        int order;
    };
    const std::vector<Case> cases = {
        {{{FX_ELEM_TYPE_SPRITE_BILLBOARD, 3}, {FX_ELEM_TYPE_MODEL, 6}, {FX_ELEM_TYPE_RUNNER, 200}}, 4},
        {{{FX_ELEM_TYPE_RUNNER, 9}}, 0},
        {{}, 0},
        {{{FX_ELEM_TYPE_TAIL, 255}, {FX_ELEM_TYPE_LINE, 255}}, 254},
        {{{FX_ELEM_TYPE_CLOUD, 1}, {FX_ELEM_TYPE_CLOUD, 2}}, 1},
    };
    for (const Case& c : cases)
    {
        // One element in each group, and the rest looping: the average takes all three.
        TestEffectDef def;
        for (size_t i = 0; i < c.elems.size(); ++i)
        {
            FxElemDef& e = i == 1   ? def.AddOneShot(c.elems[i].first)
                           : i == 2 ? def.AddEmission(c.elems[i].first)
                                    : def.AddLooping(c.elems[i].first);
            e.sortOrder = (uint8_t)c.elems[i].second;
        }
        FxEffect effect;
        memset(&effect, 0, sizeof(effect));
        effect.def = def.Def();
        EXPECT_EQ(FX_CalcRunnerParentSortOrder(&effect), c.order);
    }
}

namespace
{
// One effect whose list 0 is built by hand; elements live in world space, so an element's distance is its
// origin's from the previous camera, at the origin.
class FxElemSortTest : public FxSortTest
{
  protected:
    enum Def
    {
        kOrder1,
        kOrder2,
        kNoVisuals, // sprite-like, but nothing to draw
        kModel,     // not sprite-like
    };

    void SetUp() override
    {
        FxSortTest::SetUp();
        const int orders[] = {1, 2, 0, 0};
        for (int i = 0; i < 4; ++i)
        {
            FxElemDef& e =
                elemDefs_.AddOneShot(i == kModel ? FX_ELEM_TYPE_MODEL : FX_ELEM_TYPE_SPRITE_BILLBOARD);
            e.sortOrder = (uint8_t)orders[i];
            e.visualCount = i == kNoVisuals ? 0 : 1;
        }
        effect_ = &buffers_.effects[0];
        memset(effect_, 0, sizeof(*effect_));
        effect_->def = elemDefs_.Def();
        effect_->frameAtSpawn.quat[3] = 1.0f;
        effect_->frameNow.quat[3] = 1.0f;
        effect_->firstElemHandle[0] = FX_HANDLE_NONE;
        effect_->firstSortedElemHandle = FX_HANDLE_NONE;
        nextElem_ = 0;
    }

    // A new element at the head of list 0, as spawning puts it; elements are numbered in spawn order.
    uint16_t Spawn(Def def, float x, float y = 0.0f)
    {
        FxElem* elem = &buffers_.elems[nextElem_].item;
        const uint16_t handle = (uint16_t)(nextElem_++ * FX_ELEM_HANDLE_SCALE);
        elem->defIndex = (uint8_t)def;
        elem->origin[0] = x;
        elem->origin[1] = y;
        elem->prevElemHandleInEffect = FX_HANDLE_NONE;
        elem->nextElemHandleInEffect = effect_->firstElemHandle[0];
        if (elem->nextElemHandleInEffect != FX_HANDLE_NONE)
            FX_ElemFromHandle(&system_, elem->nextElemHandleInEffect)->prevElemHandleInEffect = handle;
        effect_->firstElemHandle[0] = handle;
        return handle;
    }

    // List 0's elements by their spawn numbers, checking the links both ways.
    std::vector<int> List()
    {
        std::vector<int> xs;
        uint16_t prev = FX_HANDLE_NONE;
        for (uint16_t h = effect_->firstElemHandle[0]; h != FX_HANDLE_NONE;)
        {
            const FxElem* elem = FX_ElemFromHandle(&system_, h);
            EXPECT_EQ(elem->prevElemHandleInEffect, prev);
            xs.push_back(h / FX_ELEM_HANDLE_SCALE);
            prev = h;
            h = elem->nextElemHandleInEffect;
            if (xs.size() > 16)
                break;
        }
        return xs;
    }

    TestEffectDef elemDefs_{"test/elems"};
    FxEffect* effect_ = nullptr;
    int nextElem_ = 0;
};
} // namespace

TEST_F(FxElemSortTest, NewElementsGoInRisingSortOrderThenFarToNearPastWhatDrawsNoSprite)
{
    // Sorted last frame (each spawn goes to the head): a sprite without visuals, order 1 at 100, order 2
    // at 50.
    Spawn(kOrder2, 50.0f);   // 0
    Spawn(kOrder1, 100.0f);  // 1
    Spawn(kNoVisuals, 7.0f); // 2
    effect_->firstSortedElemHandle = effect_->firstElemHandle[0];
    // New this frame, taken in list order: the last spawned first.
    Spawn(kModel, 3.0f);       // 3: order 0 goes before the first sprite that counts
    Spawn(kOrder1, 0, 100.0f); // 4: as far as element 1: before it
    Spawn(kOrder1, 10.0f);     // 5: nearer than element 1: after it
    Spawn(kOrder2, 80.0f);     // 6: farther than element 0: before it
    FX_SortNewElemsInEffect(&system_, effect_);
    EXPECT_EQ(List(), (std::vector<int>{2, 3, 4, 1, 5, 6, 0}));
    EXPECT_EQ(effect_->firstSortedElemHandle, effect_->firstElemHandle[0]);

    // Nothing new: nothing moves.
    FX_SortNewElemsInEffect(&system_, effect_);
    EXPECT_EQ(List(), (std::vector<int>{2, 3, 4, 1, 5, 6, 0}));
}

TEST_F(FxElemSortTest, AnEmptySortedListTakesTheNewElementsAmongThemselves)
{
    Spawn(kOrder1, 10.0f);
    Spawn(kOrder2, 5.0f);
    Spawn(kOrder1, 20.0f);
    FX_SortNewElemsInEffect(&system_, effect_);
    EXPECT_EQ(List(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(effect_->firstSortedElemHandle, 2 * FX_ELEM_HANDLE_SCALE);
}

TEST_F(FxElemSortTest, TheSortRecordCarriesTheElementsWorldDistanceFromThePreviousCamera)
{
    effect_->def->elemDefs[kOrder2].flags = FX_ELEM_RUN_RELATIVE_TO_EFFECT;
    effect_->frameNow.origin[1] = 4.0f;
    system_.cameraPrev.origin[2] = -12.0f;
    system_.camera.origin[2] = 1000.0f; // not this frame's camera
    const uint16_t handle = Spawn(kOrder2, 3.0f);
    FX_ElemFromHandle(&system_, handle)->msecBegin = 1234;
    FxInsertSortElem sortElem;
    FX_GetInsertSortElem(&system_, effect_, FX_ElemFromHandle(&system_, handle), &sortElem);
    EXPECT_FLOAT_EQ(sortElem.distToCamSq, 3.0f * 3.0f + 4.0f * 4.0f + 12.0f * 12.0f);
    EXPECT_EQ(sortElem.defSortOrder, 2);
    EXPECT_EQ(sortElem.defIndex, kOrder2);
    EXPECT_EQ(sortElem.msecBegin, 1234);
    EXPECT_EQ(sortElem.elemType, FX_ELEM_TYPE_SPRITE_BILLBOARD);
}

// ---- the random table -------------------------------------------------------------------------------

namespace
{
// Pearson's statistic of values 0..15 against an even spread.
double ChiSquare16(const std::vector<int>& values)
{
    int counts[16] = {};
    for (int v : values)
        ++counts[v];
    const double expected = (double)values.size() / 16.0;
    double chi = 0.0;
    for (int c : counts)
        chi += (c - expected) * (c - expected) / expected;
    return chi;
}
} // namespace

TEST(FxRandomTableTest, TheTableIsFixedUniformDataWhoseLowBitsAreEvenlySpreadToo)
{
    const float first[] = {0.430051f, 0.585866f, 0.140157f, 0.363889f, 0.877671f};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(fx_randomTable[i], first[i]) << i;

    std::vector<int> byValue, byIntDraw, byLowBits;
    for (int i = 0; i < FX_RANDOM_TABLE_SIZE; ++i)
    {
        ASSERT_GE(fx_randomTable[i], 0.0f) << i;
        ASSERT_LT(fx_randomTable[i], 1.0f) << i;
        byValue.push_back((int)(16.0f * fx_randomTable[i]));
        byIntDraw.push_back(FX_IntRangeAt({0, 15}, i));
        byLowBits.push_back((int)(FX_RandomLow16(i) & 15));
    }
    // 15 degrees of freedom: 32 is passed by chance once in some 160 tables.
    EXPECT_LT(ChiSquare16(byValue), 32.0);
    EXPECT_LT(ChiSquare16(byIntDraw), 32.0);
    EXPECT_LT(ChiSquare16(byLowBits), 32.0);
}

TEST(FxRandomTableTest, DrawsStayInTheirRangeUpToTheLastEntryThatSeed478Reads)
{
    const int lastSeed = 478;
    EXPECT_EQ(lastSeed + 28, FX_RANDOM_TABLE_SIZE - 1);
    const FxIntRange intRanges[] = {{0, 0}, {5, 1}, {-3, 9}, {100, 1000}, {0, 0x7FFFFFFE}};
    for (int index = lastSeed; index <= lastSeed + 28; ++index)
    {
        for (const FxIntRange& range : intRanges)
        {
            const int value = FX_IntRangeAt(range, index);
            EXPECT_GE(value, range.base);
            EXPECT_LE((int64_t)value, (int64_t)range.base + range.amplitude);
        }
        EXPECT_EQ(FX_FloatRangeAt({2.0f, 4.0f}, index), 2.0f + 4.0f * fx_randomTable[index]);
    }
    // The integer draw below n takes the low 16 bits' share of n.
    EXPECT_EQ(FX_IntRangeAt({10, 99}, 506), 10 + (int)((100u * FX_RandomLow16(506)) >> 16));

    for (int seed = 0; seed <= lastSeed; ++seed)
    {
        float dir[3];
        FX_RandomDir(seed, dir);
        EXPECT_NEAR(std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]), 1.0, 1e-5) << seed;
        EXPECT_FLOAT_EQ(dir[2], 2.0f * fx_randomTable[seed + 10] - 1.0f) << seed;
    }
}

// ---- console variables ------------------------------------------------------------------------------

namespace
{
class FxDvarsTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        savedLocalClients_ = cl_maxLocalClients;
        cl_maxLocalClients = 1;
    }
    void TearDown() override
    {
        cl_maxLocalClients = savedLocalClients_;
        DvarTest::TearDown();
    }
    int savedLocalClients_ = 0;
};

// clang-format off
const char* const kFxDvars[] = {
    "fx_enable|bool|1|-|0x80|Toggles all effects processing",
    "fx_draw|bool|1|-|0x80|Toggles drawing of effects after processing",
    "fx_cull_elem_spawn|bool|1|-|0x0|Culls effect elems for spawning",
    "fx_cull_elem_draw|bool|1|-|0x0|Culls effect elems for drawing",
    "fx_cull_effect_spawn|bool|0|-|0x0|Culls entire effects for spawning",
    "fx_marks|bool|1|-|0x0|Toggles whether bullet hits leave marks",
    "fx_marks_smodels|bool|1|-|0x0|Toggles whether bullet hits leave marks on static models",
    "fx_marks_ents|bool|1|-|0x0|Toggles whether bullet hits leave marks on entities",
    "fx_freeze|bool|0|-|0x80|Freeze effects",
    "fx_debugBolt|float|0|0..100|0x80|Debug effects bolt",
    "fx_count|bool|0|-|0x80|Debug effects count",
    "fx_visMinTraceDist|float|80|0..1000|0x80|Minimum visibility trace size",
    "fx_profile|int|0|0..1|0x80|Turn on FX profiling (specify which local client, with '1' being the first.)",
    "fx_mark_profile|int|0|0..1|0x80|Turn on FX profiling for marks (specify which local client, with '1' being the first.)",
    "fx_drawClouds|bool|1|-|0x80|Toggles the drawing of particle clouds",
    "fx_priority_debug|int|0|0..1|0x80|Turn on priority debug (specify which local client, with '1' being the first.)",
    "fx_priority_enable|bool|1|-|0x80|Turn on priority",
    "fx_draw_weapon_tags|bool|0|-|0x80|Render weapon tag axis",
};
// clang-format on
} // namespace

TEST_F(FxDvarsTest, TheEffectsVariablesMatchTheGoldenTableAndMarksAreSwitchedOff)
{
    // The menus register "fx_marks" first; the effects' registration takes the same record, and again
    // when the system starts a second time.
    const dvar_s* uiMarks = Dvar_RegisterBool("fx_marks", true, 0, nullptr);
    for (int start = 0; start < 2; ++start)
    {
        FX_RegisterDvars();
        for (const char* line : kFxDvars)
        {
            const std::string name(line, std::strchr(line, '|'));
            const dvar_s* dvar = Dvar_FindVar(name.c_str());
            ASSERT_NE(dvar, nullptr) << name;
            EXPECT_EQ(DvarGoldenRow(dvar), line);
        }
        EXPECT_EQ(fx_marks, uiMarks);
        for (const dvar_s* marks : {fx_marks, fx_marks_smodels, fx_marks_ents})
            EXPECT_FALSE(marks->current.enabled) << marks->name;
        EXPECT_TRUE(fx_enable->current.enabled);
        EXPECT_EQ(fx_visMinTraceDist->current.value, 80.0f);
    }
}
