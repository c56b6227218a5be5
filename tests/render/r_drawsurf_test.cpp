// Draw-surface keys and their lists: every field packed and read back, the sort against std::sort, the
// world's key table and caster bits, the effects' stage allocation, the primitive buffer's chains and
// chunks, and the merge of stage lists into the frame's array with its cuts.
#include "render/r_backend_data.h"
#include "render/r_drawsurf.h"
#include "render/r_scene.h"
#include "render/r_warning.h"
#include "render/r_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Holds warnings in the order they were raised. SetUp empties it, so a test can compare the whole
// vector and catch an extra warning as well as a missing one.
std::vector<GfxWarningType> s_warnings;

void RecordWarning(GfxWarningType type)
{
    s_warnings.push_back(type);
}

// Every other field stays zero, so these keys order by sort key first and object id second: (5, 1)
// becomes 5 << 57 | 1. The fields are 7 and 16 bits wide, and wider arguments lose their high
// bits.
GfxDrawSurf KeyWithSortKey(uint32_t sortKey, uint32_t objectId)
{
    return R_DrawSurfSet(R_DrawSurfSet(0, DRAWSURF_PRIMARY_SORT_KEY, sortKey), DRAWSURF_OBJECT_ID, objectId);
}

class DrawSurfTest : public ::testing::Test
{
  protected:
    // The globals are saved here and not in SetUp because some tests call SetUp again for each
    // case. A second save there would record the test's own pointers, and TearDown would then
    // restore them.
    DrawSurfTest() : savedData_(frontEndDataOut), savedScene_(scene), savedWorld_(rgp.world) {}

    // Also run again inside a table's loop: each case starts from an empty frame and scene.
    void SetUp() override
    {
        // On a repeated run these assignments free the previous frame and scene, so the globals
        // dangle until the next lines repoint them. Any pointer a test kept into the old objects
        // is dead after this.
        data_ = std::make_unique<GfxBackEndData>();
        scene_ = std::make_unique<GfxScene>();
        frontEndDataOut = data_.get();
        scene = scene_.get();
        R_InitScene();
        // On a repeated run the hook is still installed while R_InitScene works, so the list is
        // emptied after that call and not before it.
        s_warnings.clear();
        r_warningHook = RecordWarning;
    }
    void TearDown() override
    {
        // The fixture's frame and scene are destroyed after TearDown, so the globals must stop
        // pointing at them here. The world goes back too, since one test points it at a local
        // variable.
        r_warningHook = nullptr;
        frontEndDataOut = savedData_;
        scene = savedScene_;
        rgp.world = savedWorld_;
    }

    // Reads from slot 0, so a test that starts the count above zero also gets the slots it skipped
    // and must drop them itself.
    std::vector<GfxDrawSurf> FrameKeys() const
    {
        return std::vector<GfxDrawSurf>(data_->drawSurfs, data_->drawSurfs + data_->drawSurfCount);
    }

    // Writes the list and its count directly, past the stage allocators. Nothing checks the
    // capacity, so callers must pass no more keys than the stage holds.
    void FillStage(unsigned int stage, const std::vector<GfxDrawSurf>& keys)
    {
        std::copy(keys.begin(), keys.end(), scene->drawSurfs[stage]);
        scene->drawSurfCount[stage] = (int)keys.size();
    }

    GfxBackEndData* savedData_;
    GfxScene* savedScene_;
    GfxWorld* savedWorld_;
    std::unique_ptr<GfxBackEndData> data_;
    std::unique_ptr<GfxScene> scene_;
};

// ---- the key
// ---------------------------------------------------------------------------------------------------

TEST(DrawSurfKey, EachFieldIsPackedAtItsBitsAndReadBackWithoutTouchingTheOthers)
{
    struct Case
    {
        GfxDrawSurfField field;
        uint64_t value;
        uint64_t packed; // the key holding only this value
        // Null for the two pad fields, which have no named reader in this table; the loop then
        // checks them through R_DrawSurfGet alone.
        uint32_t (*read)(GfxDrawSurf);
    };
    // The packed values are spelled out as literal shifts, so a field moved in the header fails
    // here instead of moving the expectation with it.
    const Case cases[] = {
        {DRAWSURF_PRIMARY_SORT_KEY, 0x55, 0x55ull << 57, R_DrawSurfPrimarySortKey},
        {DRAWSURF_SURF_TYPE, SF_PARTICLE_CLOUD, 10ull << 53, R_DrawSurfSurfType},
        {DRAWSURF_MATERIAL_SORTED_INDEX, 0x5A5, 0x5A5ull << 42, R_DrawSurfMaterialSortedIndex},
        {DRAWSURF_DLIGHTS, 0x9, 0x9ull << 32, R_DrawSurfDlights},
        {DRAWSURF_RECEIVE_SHADOW, 1, 1ull << 29, R_DrawSurfReceiveShadow},
        {DRAWSURF_CUSTOM_INDEX, 0x15, 0x15ull << 24, R_DrawSurfCustomIndex},
        {DRAWSURF_FADE, 0xA7, 0xA7ull << 16, R_DrawSurfFade},
        {DRAWSURF_OBJECT_ID, 0xBEEF, 0xBEEF, R_DrawSurfObjectId},
        {DRAWSURF_PAD0, 0x3F, 0x3Full << 36, nullptr},
        {DRAWSURF_PAD1, 0x3, 0x3ull << 30, nullptr},
    };
    // Gathers the masks of the fields seen so far. Each new mask must share no bit with it, and at
    // the end it must be all ones. Together these show that the ten fields split the 64 bits with
    // no overlap and no gap.
    uint64_t covered = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field.shift);
        EXPECT_EQ(R_DrawSurfSet(0, c.field, c.value), c.packed);
        EXPECT_EQ(R_DrawSurfGet(c.packed, c.field), c.value);
        if (c.read)
        {
            EXPECT_EQ(c.read(c.packed), c.value);
        }
        // A value too wide for the field loses its high bits only.
        EXPECT_EQ(R_DrawSurfSet(0, c.field, c.value | 1ull << c.field.width), c.packed);
        // Replacing the field in a key of all ones keeps every other bit.
        const GfxDrawSurf ones = ~0ull;
        EXPECT_EQ(R_DrawSurfSet(ones, c.field, 0), ones & ~R_DrawSurfFieldMask(c.field));
        // Writing over all ones shows that the old bits are cleared before the new ones go in.
        // With a plain OR the primary sort key would read back as 0x7F instead of 0x55.
        EXPECT_EQ(R_DrawSurfGet(R_DrawSurfSet(ones, c.field, c.value), c.field), c.value);
        EXPECT_EQ(covered & R_DrawSurfFieldMask(c.field), 0u) << "fields overlap";
        covered |= R_DrawSurfFieldMask(c.field);
    }
    EXPECT_EQ(covered, ~0ull) << "the fields fill the key";
}

TEST(DrawSurfKey, TheTwoWordsJoinHighFirstAndTheTemplateKeyHoldsItsThreeFields)
{
    const GfxDrawSurf key = R_DrawSurfFromWords(0x89ABCDEF, 0x01234567);
    EXPECT_EQ(key, 0x89ABCDEF01234567ull);
    EXPECT_EQ(R_DrawSurfHighWord(key), 0x89ABCDEFu);
    EXPECT_EQ(R_DrawSurfLowWord(key), 0x01234567u);

    struct Case
    {
        uint8_t sortKey;
        unsigned int index;
        uint8_t gameFlags;
        GfxDrawSurf expected;
    };
    // The sort key keeps its low 7 bits, so 200 becomes 72, and the index its low 11, so 2048
    // becomes 0. Of the game flags only 0x40 counts and gives custom index 1: 0xBF has every other
    // bit set and gives 0.
    const Case cases[] = {
        {0, 0, 0, 0},
        {200, 2047, 0x40, 72ull << 57 | 2047ull << 42 | 1ull << 24},
        {43, 5, 0xBF, 43ull << 57 | 5ull << 42},
        {127, 2048, 0xFF, 127ull << 57 | 1ull << 24},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(R_MaterialTemplateKey(c.sortKey, c.index, c.gameFlags), c.expected);
        EXPECT_EQ(R_DrawSurfSurfType(c.expected), (uint32_t)SF_TRIANGLES);
    }
    // The two fields disagree on purpose. The top 7 bits of this packed key are 0, so the 17 can
    // only come from info.sortKey and not from unpacking the key.
    Material m = {};
    m.info.sortKey = 17;
    m.info.drawSurf = 0x0102030405060708ull;
    EXPECT_EQ(R_GetMaterialSortKey(&m), 17);
    EXPECT_EQ(R_GetMaterialInfoPacked(&m), 0x0102030405060708ull);
}

// ---- the sort
// --------------------------------------------------------------------------------------------------

std::vector<GfxDrawSurf> RandomKeys(size_t n, uint32_t seed, uint64_t mask = ~0ull)
{
    // A fixed seed makes a failing list come back the same on every run. The mask sets how many
    // distinct keys can appear: one that leaves 8 bits allows 256, so 4096 keys must hold
    // duplicates.
    std::mt19937_64 gen(seed);
    std::vector<GfxDrawSurf> keys(n);
    for (GfxDrawSurf& k : keys)
        k = gen() & mask;
    return keys;
}

TEST(DrawSurfSort, ListsComeOutAsStdSortLeavesThemAndNothingAroundThemIsTouched)
{
    std::vector<GfxDrawSurf> ascending(300), descending(300), organ(301), sawtooth(1000);
    for (size_t i = 0; i < ascending.size(); ++i)
    {
        // Three neighbours share each sort key, from 0 up to 99, which still fits in 7 bits. The
        // rising object id breaks the ties, so the list is strictly ascending and its mirror
        // strictly descending.
        ascending[i] = KeyWithSortKey((uint32_t)(i / 3), (uint32_t)i);
        descending[ascending.size() - 1 - i] = ascending[i];
    }
    // Rises from 0 to 149, then falls from 151 to 1, so most values occur once on each slope.
    for (size_t i = 0; i < organ.size(); ++i)
        organ[i] = i < organ.size() / 2 ? i : organ.size() - i;
    // At most 80 distinct keys among the 1000. The low part takes five values and the top four
    // bits sixteen, since 16 << 60 wraps to 0 in 64 bits.
    for (size_t i = 0; i < sawtooth.size(); ++i)
        sawtooth[i] = (i % 17) << 60 | i % 5;
    // Keys that differ in objectId only, and a fading world surface among lower and higher sort keys.
    std::vector<GfxDrawSurf> objectIds = {KeyWithSortKey(9, 40000), KeyWithSortKey(9, 3),
                                          KeyWithSortKey(9, 65535), KeyWithSortKey(9, 0),
                                          KeyWithSortKey(9, 17)};
    std::vector<GfxDrawSurf> fading = {KeyWithSortKey(44, 1),
                                       R_DrawSurfSet(KeyWithSortKey(43, 1), DRAWSURF_FADE, 128),
                                       KeyWithSortKey(42, 9), KeyWithSortKey(0, 5), KeyWithSortKey(127, 0)};
    struct Case
    {
        const char* name;
        std::vector<GfxDrawSurf> keys;
    };
    // The sizes 8 and 9 sit on both sides of the point where the sort starts to partition. The
    // pair with the top bit set catches a signed comparison, which would put 0x8000000000000000
    // before 1.
    const Case cases[] = {
        {"empty", {}},
        {"one", {0xFFFFFFFFFFFFFFFFull}},
        {"two reversed", {0x8000000000000000ull, 1}},
        {"eight (selection only)", RandomKeys(8, 1)},
        {"nine (one partition first)", RandomKeys(9, 2)},
        {"all equal", std::vector<GfxDrawSurf>(1000, 0x123456789ull)},
        {"sorted", ascending},
        {"reversed", descending},
        {"organ pipe", organ},
        {"few distinct", sawtooth},
        {"object ids", objectIds},
        {"fading surface", fading},
        {"random 5000", RandomKeys(5000, 3)},
        {"random with duplicates", RandomKeys(4096, 4, 0xF00000000000000Full)},
        {"top bit set and clear", RandomKeys(777, 5, 0x8000000000000001ull)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Equal keys are identical integers, so it does not matter whether either sort is stable:
        // there is just one correct result to compare with.
        std::vector<GfxDrawSurf> expected = c.keys;
        std::sort(expected.begin(), expected.end());
        // Sentinels on either side catch a write outside the list.
        std::vector<GfxDrawSurf> padded(c.keys.size() + 2, 0x5E5E5E5E5E5E5E5Eull);
        // The two extra slots also give the empty list a valid address to pass, between the
        // sentinels.
        std::copy(c.keys.begin(), c.keys.end(), padded.begin() + 1);
        R_SortDrawSurfs(padded.data() + 1, (int)c.keys.size());
        EXPECT_EQ(padded.front(), 0x5E5E5E5E5E5E5E5Eull);
        EXPECT_EQ(padded.back(), 0x5E5E5E5E5E5E5E5Eull);
        EXPECT_EQ(std::vector<GfxDrawSurf>(padded.begin() + 1, padded.end() - 1), expected);
    }
    // The fading surface (sort key 43) lands after every key below 43.
    R_SortDrawSurfs(fading.data(), (int)fading.size());
    // The sorted sort keys are 0, 42, 43, 44 and 127, so index 2 is the faded key. Its fade value
    // lies in bits 16 to 23, far below the sort key, and cannot move it past a neighbour with
    // another sort key.
    EXPECT_EQ(R_DrawSurfPrimarySortKey(fading[2]), 43u);
    EXPECT_EQ(R_DrawSurfPrimarySortKey(fading[1]), 42u);
}

TEST(DrawSurfSort, ANegativeCountLeavesTheListAlone)
{
    // The keys start out of order, so any sorting at all would show.
    GfxDrawSurf keys[2] = {5, 1};
    R_SortDrawSurfs(keys, -3);
    EXPECT_EQ(keys[0], 5u);
    EXPECT_EQ(keys[1], 1u);
}

// ---- the scene's stages
// ------------------------------------------------------------------------------------------

TEST_F(DrawSurfTest, EachStageListLiesInsideTheSceneWithItsCapacityAndNoTwoOverlap)
{
    const auto* begin = reinterpret_cast<const uint8_t*>(scene);
    const auto* end = begin + sizeof(GfxScene);
    int total = 0;
    for (unsigned int a = 0; a < DRAWSURF_STAGE_COUNT; ++a)
    {
        SCOPED_TRACE(a);
        EXPECT_EQ(scene->maxDrawSurfCount[a], g_drawSurfStageCapacity[a]);
        const auto* lo = reinterpret_cast<const uint8_t*>(scene->drawSurfs[a]);
        const auto* hi = reinterpret_cast<const uint8_t*>(scene->drawSurfs[a] + scene->maxDrawSurfCount[a]);
        EXPECT_GE(lo, begin);
        EXPECT_LE(hi, end);
        // Comparing with the earlier stages only still covers each pair once.
        for (unsigned int b = 0; b < a; ++b)
        {
            const GfxDrawSurf* other = scene->drawSurfs[b];
            // Both ranges exclude their end, so lists that touch are allowed: one may start right
            // where the other stops.
            EXPECT_TRUE(scene->drawSurfs[a] + scene->maxDrawSurfCount[a] <= other ||
                        other + scene->maxDrawSurfCount[b] <= scene->drawSurfs[a])
                << "overlaps stage " << b;
        }
        total += g_drawSurfStageCapacity[a];
    }
    // The capacities named by their stages.
    EXPECT_EQ(scene->drawSurfs[DRAWSURF_STAGE_FX_LIGHT], scene->fxDrawSurfsLight);
    EXPECT_EQ(scene->drawSurfs[DRAWSURF_STAGE_SMODEL_LIGHT], scene->smodelDrawSurfsLight);
    EXPECT_EQ(scene->drawSurfs[DRAWSURF_STAGE_SHADOW], scene->shadowDrawSurfs);
    EXPECT_EQ(g_drawSurfStageCapacity[DRAWSURF_STAGE_SUN_SHADOW_0 + 3], 16);
    EXPECT_EQ(g_drawSurfStageCapacity[DRAWSURF_STAGE_SPOT_SHADOW_0 + 11], 64);
    // Pins the sum at 9184 keys. Changing a single capacity fails here even if that stage has no
    // check of its own above.
    EXPECT_EQ((size_t)total * sizeof(GfxDrawSurf),
              sizeof(GfxDrawSurf) * (1024 + 2048 + 1024 + 3 * 128 + 12 * 256 + 2 * (3 * 128 + 16) + 13 * 64));
}

TEST_F(DrawSurfTest, The257thEffectsKeyOfAStageIsRefusedAndTheCountStays256)
{
    for (unsigned int stage : {DRAWSURF_STAGE_FX_LIGHT, DRAWSURF_STAGE_FX_EMISSIVE_DECAL})
    {
        SCOPED_TRACE(stage);
        // Slots are handed out in list order, one after another. The assertion stops the test at
        // the first wrong pointer instead of repeating the failure up to 256 times.
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(R_AllocFxDrawSurf(stage), scene->drawSurfs[stage] + i);
        EXPECT_TRUE(s_warnings.empty());
        // A refused call returns null and must leave the count alone. A count that went on to 257
        // would make later readers of the stage run past its list.
        EXPECT_EQ(R_AllocFxDrawSurf(stage), nullptr);
        EXPECT_EQ(scene->drawSurfCount[stage], 256);
        EXPECT_EQ(s_warnings, std::vector<GfxWarningType>{R_WARN_FX_DRAW_SURF_STAGE_FULL});
        s_warnings.clear();
    }
    // Clearing resets the counts, so the stage that was just full gives out its first slot again.
    R_ClearDrawSurfStages();
    EXPECT_EQ(R_AllocFxDrawSurf(DRAWSURF_STAGE_FX_LIGHT), scene->fxDrawSurfsLight);
}

// ---- the world's key table
// ---------------------------------------------------------------------------------------

TEST_F(DrawSurfTest, TheWorldKeyTableTakesEachSurfacesTemplateKeyAndItsCasterBitByTheRule)
{
    // Materials: a caster (custom index 1) and a plain one.
    Material caster = {}, plain = {};
    // The flag 0x40 becomes custom index 1 in the template key, which is what marks this material
    // as a caster; the plain one gets 0.
    caster.info.drawSurf = R_MaterialTemplateKey(7, 3, 0x40);
    plain.info.drawSurf = R_MaterialTemplateKey(7, 4, 0);
    struct Case
    {
        unsigned int count;
        // Caster bits are cleared by whole 32-bit words, the count rounded up: 32 surfaces take
        // one word, 33 take two, and none take none.
        unsigned int clearedWords;
    };
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{32, 1}, Case{33, 2}})
    {
        SCOPED_TRACE(c.count);
        std::vector<GfxSurface> surfaces(c.count + 1);
        for (unsigned int i = 0; i < c.count; ++i)
        {
            // Every fourth surface has the caster's material; its own flag bit 0 is set on every eighth
            // and on the odd ones (whose material is plain).
            surfaces[i].material = i % 4 == 0 ? &caster : &plain;
            // Covers all four combinations: surface 0 has the caster material and the flag, 4 only
            // the material, 1 only the flag, 2 neither. Only the first kind may cast. Bit 1 is set
            // everywhere and must have no effect.
            surfaces[i].flags = (uint8_t)(i % 8 == 0 || i % 2 == 1 ? 0x3 : 0x2);
        }
        std::vector<GfxDrawSurf> keys(c.count + 1, 0xAAAAAAAAAAAAAAAAull);
        // Starting from all ones shows both that bits are cleared for surfaces that do not cast
        // and that words past the last surface are left alone.
        std::vector<uint32_t> bits(4, 0xFFFFFFFFu);
        GfxBrushModel models[1] = {};
        // The surface count is given through the first brush model and nowhere else in this world.
        models[0].surfaceCount = c.count;
        GfxWorld world = {};
        world.models = models;
        world.dpvs.surfaces = surfaces.data();
        world.dpvs.surfaceMaterials = keys.data();
        world.dpvs.surfaceCastsSunShadow = bits.data();
        // Points at a local of this loop pass, so it is valid only until the pass ends; TearDown
        // puts the old world back.
        rgp.world = &world;
        R_SortWorldSurfaces();
        for (unsigned int i = 0; i < c.count; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(keys[i], surfaces[i].material->info.drawSurf);
            const bool expected = i % 8 == 0;
            EXPECT_EQ((bits[i / 32] >> (i % 32)) & 1, expected ? 1u : 0u);
        }
        // Nothing past the surfaces is written.
        EXPECT_EQ(keys[c.count], 0xAAAAAAAAAAAAAAAAull);
        for (unsigned int w = c.clearedWords; w < bits.size(); ++w)
        {
            EXPECT_EQ(bits[w], 0xFFFFFFFFu) << w;
        }
        if (c.count == 33)
        {
            // Surface 32 (caster material, flag set) is bit 0 of the second word.
            EXPECT_EQ(bits[1], 0x1u);
        }
    }
}

// ---- the primitive buffer's chains
// -------------------------------------------------------------------------------

class PrimDrawSurfTest : public DrawSurfTest
{
  protected:
    // The base must run first, because the list points into the scene it has just created. The
    // command buffer is set up again as well, so a repeated run does not carry on in a chunk of
    // the old frame.
    void SetUp() override
    {
        DrawSurfTest::SetUp();
        R_InitDelayedCmdBuf(&buf_);
        list_.current = scene->bspDrawSurfs;
        list_.end = scene->bspDrawSurfs + 1024;
    }

    // A record of the given words, each word its position's own marker.
    bool Record(GfxDrawSurf key, unsigned int words)
    {
        // Allocation only reserves the words; the caller must then write exactly that many. The
        // markers restart at 0x1000 for each record, which makes record starts visible in the
        // buffer. A refused record writes nothing.
        if (!R_AllocDrawSurf(&buf_, key, &list_, words))
            return false;
        for (unsigned int w = 0; w < words; ++w)
            R_WritePrimDrawSurfWord(&buf_, 0x1000u + w);
        return true;
    }

    // The list's current pointer is one past the last key added, so it serves as the end of the
    // range.
    std::vector<GfxDrawSurf> Keys() const
    {
        return std::vector<GfxDrawSurf>(scene->bspDrawSurfs, list_.current);
    }

    GfxDelayedCmdBuf buf_{};
    GfxDrawSurfList list_{};
};

TEST_F(PrimDrawSurfTest, RecordsOfOneKeyChainBehindOneDrawSurfaceAndAnotherKeyClosesTheChain)
{
    // Position -1 with size 0 means that no chunk is held yet, so the first record has to claim
    // one.
    EXPECT_EQ(buf_.primDrawSurfPos, -1);
    EXPECT_EQ(buf_.primDrawSurfSize, 0u);
    EXPECT_EQ(buf_.drawSurfKey, DRAWSURF_NONE);
    // Both keys go in with object id 0. The allocator replaces it with the word where the chain
    // starts: a starts at word 0, and b at word 6, after a's five words and its closing zero.
    const GfxDrawSurf a = KeyWithSortKey(5, 0) | 7ull << 42, b = KeyWithSortKey(6, 0);
    ASSERT_TRUE(Record(a, 3));
    ASSERT_TRUE(Record(a, 2));
    ASSERT_TRUE(Record(b, 2));
    R_EndDrawSurfChain(&buf_);
    R_EndDrawSurfChain(&buf_); // nothing open: no second closing word
    // a's chain: 3 + 2 words, its closing 0; then b's chain from word 6 and its closing 0.
    EXPECT_EQ(Keys(), (std::vector<GfxDrawSurf>{a, R_DrawSurfSet(b, DRAWSURF_OBJECT_ID, 6)}));
    const uint32_t expected[] = {0x1000, 0x1001, 0x1002, 0x1000, 0x1001, 0, 0x1000, 0x1001, 0};
    for (int w = 0; w < 9; ++w)
    {
        EXPECT_EQ(data_->primDrawSurfsBuf[w], expected[w]) << w;
    }
    // Nine words are used, which leaves 503 in this chunk. The frame's own position already stands
    // at 512, because a chunk is claimed whole.
    EXPECT_EQ(buf_.primDrawSurfPos, 9);
    EXPECT_EQ(buf_.primDrawSurfSize, 512u - 9);
    EXPECT_EQ(data_->primDrawSurfPos, 512);
    EXPECT_EQ(buf_.drawSurfKey, DRAWSURF_NONE);
    EXPECT_TRUE(s_warnings.empty());
    EXPECT_EQ(R_PackPrimDrawSurfPair(0x1234, 0xABCD), 0x1234ABCDu);
}

TEST_F(PrimDrawSurfTest, ARecordLeavingNoWordForTheClosingZeroMovesToANewChunkUnderASecondDrawSurface)
{
    // A record stays if its words plus one closing zero fit in what is left. With 66 left, 65 + 1
    // fits exactly; with 65 left it does not, and the record moves.
    struct Case
    {
        unsigned int left; // words left in the chunk before the record
        unsigned int recordWords;
        bool moves;
    };
    for (Case c : {Case{66, 65, false}, Case{65, 65, true}, Case{2, 1, false}, Case{1, 1, true}})
    {
        SCOPED_TRACE(c.left);
        SetUp();
        const GfxDrawSurf key = KeyWithSortKey(9, 0);
        // Fill the chunk to the words left with records of the same key.
        ASSERT_TRUE(Record(key, 512 - c.left));
        ASSERT_EQ(buf_.primDrawSurfSize, c.left);
        ASSERT_TRUE(Record(key, c.recordWords));
        R_EndDrawSurfChain(&buf_);
        if (c.moves)
        {
            // The same key appears twice, the second time with object id 512, the first word of
            // the second chunk. One chain cannot run across two chunks.
            EXPECT_EQ(Keys(), (std::vector<GfxDrawSurf>{key, R_DrawSurfSet(key, DRAWSURF_OBJECT_ID, 512)}));
            EXPECT_EQ(data_->primDrawSurfsBuf[512 - c.left], 0u) << "the first chain's closing word";
            EXPECT_EQ(data_->primDrawSurfsBuf[512 + c.recordWords], 0u);
            EXPECT_EQ(data_->primDrawSurfPos, 1024);
        }
        else
        {
            EXPECT_EQ(Keys(), std::vector<GfxDrawSurf>{key});
            EXPECT_EQ(data_->primDrawSurfsBuf[511], 0u) << "the closing word takes the chunk's last";
            EXPECT_EQ(data_->primDrawSurfPos, 512);
        }
    }
}

TEST_F(PrimDrawSurfTest, The33rdChunkOfAFrameIsRefusedAndAFullListRefusesANewKey)
{
    // Each record of 511 words and its zero fill one chunk, so the next must move on even though
    // the key is the same. That gives 32 draw surfaces and uses all 32 * 512 = 16384 words.
    for (int chunk = 0; chunk < 32; ++chunk)
    {
        ASSERT_TRUE(Record(KeyWithSortKey(1, 0), 511)) << chunk;
    }
    EXPECT_TRUE(s_warnings.empty());
    EXPECT_FALSE(R_AllocDrawSurf(&buf_, KeyWithSortKey(1, 0), &list_, 511));
    EXPECT_EQ(s_warnings, std::vector<GfxWarningType>{R_WARN_PRIM_DRAW_SURF_BUFFER_FULL});
    // After the refusal the buffer holds no chunk and no open key, so the next call has to ask for
    // a chunk again and fails too, instead of writing into the last one.
    EXPECT_EQ(buf_.primDrawSurfSize, 0u);
    EXPECT_EQ(buf_.drawSurfKey, DRAWSURF_NONE);
    EXPECT_EQ(data_->primDrawSurfsBuf[16383], 0u) << "the last chain was closed";
    EXPECT_EQ(Keys().size(), 32u);
    // Later records of the frame fail alike.
    EXPECT_FALSE(R_AllocDrawSurf(&buf_, KeyWithSortKey(2, 0), &list_, 1));

    SetUp();
    // Leaves room for a single key. Records of that key could still chain, but another key needs a
    // draw surface of its own and is refused. The chain that was open is closed all the same, with
    // its zero at word 2.
    list_.end = list_.current + 1;
    ASSERT_TRUE(Record(KeyWithSortKey(1, 0), 2));
    EXPECT_FALSE(R_AllocDrawSurf(&buf_, KeyWithSortKey(2, 0), &list_, 2));
    EXPECT_EQ(s_warnings, std::vector<GfxWarningType>{R_WARN_DRAW_SURF_STAGE_FULL});
    EXPECT_EQ(buf_.drawSurfKey, DRAWSURF_NONE);
    EXPECT_EQ(data_->primDrawSurfsBuf[2], 0u);
    EXPECT_EQ(Keys().size(), 1u);
}

// ---- the merge
// -------------------------------------------------------------------------------------------------

TEST_F(DrawSurfTest, TheMergeEmitsEachSortKeyOfEveryStageInStageOrder)
{
    const GfxDrawSurf a5 = KeyWithSortKey(5, 1), a7 = KeyWithSortKey(7, 2);
    const GfxDrawSurf b3 = KeyWithSortKey(3, 3), b3m = KeyWithSortKey(3, 4) | 9ull << 42,
                      b5 = KeyWithSortKey(5, 5);
    const GfxDrawSurf c5 = KeyWithSortKey(5, 6) | 1ull << 42, c5b = KeyWithSortKey(5, 7);
    // Runs longer than the scan's steps of eight: 19 keys of sort key 5 then 9 of 7, and 17 of 6.
    std::vector<GfxDrawSurf> longA, longB, longExpected;
    // The lengths 19, 9 and 17 are no multiples of eight, so each run ends part way through a step
    // of the scan.
    for (uint32_t i = 0; i < 28; ++i)
        longA.push_back(KeyWithSortKey(i < 19 ? 5 : 7, i));
    for (uint32_t i = 0; i < 17; ++i)
        longB.push_back(KeyWithSortKey(6, 100 + i));
    longExpected.insert(longExpected.end(), longA.begin(), longA.begin() + 19);
    longExpected.insert(longExpected.end(), longB.begin(), longB.end());
    longExpected.insert(longExpected.end(), longA.begin() + 19, longA.end());
    const GfxDrawSurf x4 = KeyWithSortKey(4, 8), y6 = KeyWithSortKey(6, 9);
    struct Case
    {
        const char* name;
        std::vector<std::vector<GfxDrawSurf>> stages;
        std::vector<GfxDrawSurf> expected;
    };
    // At each step the smallest first key among the stages is chosen, and every stage that leads
    // with it gives its run. In the first case 3 gives b3 and b3m, then 5 gives a5, b5, c5 and
    // c5b, then 7 gives a7. In the stage out of order, b3 comes up only once a5 is gone, so it
    // follows x4 and a5.
    const Case cases[] = {
        {"first keys 5, 3 and 5", {{a5, a7}, {b3, b3m, b5}, {c5, c5b}}, {b3, b3m, a5, b5, c5, c5b, a7}},
        {"long runs", {longA, longB}, longExpected},
        // A stage out of sort-key order gives its leading keys of the smallest first key at each step.
        {"a stage out of order", {{a5, b3, c5}, {x4, y6}}, {x4, a5, b3, c5, y6}},
        {"all empty", {{}, {}, {}}, {}},
        {"one stage copied as it is", {{}, {a7, a5, b3}, {}}, {a7, a5, b3}},
        // Same sort key, other materials: each stage keeps its own order, nothing is re-sorted.
        {"same sort key", {{c5, a5}, {c5b}, {b5}}, {c5, a5, c5b, b5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh scene per case, or stages filled by an earlier case with more lists would keep
        // their keys.
        SetUp();
        for (size_t s = 0; s < c.stages.size(); ++s)
            FillStage(3 + (unsigned int)s, c.stages[s]);
        // A first stage of 3 and a frame that already holds ten keys show that the merge adds to
        // what is there and does not assume either starts at 0.
        data_->drawSurfCount = 10;
        GfxDrawSurfListInfo info = {};
        R_MergeAndEmitDrawSurfLists(3, (unsigned int)c.stages.size(), &info);
        std::vector<GfxDrawSurf> emitted = FrameKeys();
        emitted.erase(emitted.begin(), emitted.begin() + 10);
        EXPECT_EQ(emitted, c.expected);
        EXPECT_TRUE(s_warnings.empty());
    }
}

TEST_F(DrawSurfTest, AFullFrameArrayCutsTheLaterStagesAndDropsAWholeList)
{
    std::vector<GfxDrawSurf> six(6), eight(8);
    for (int i = 0; i < 8; ++i)
    {
        if (i < 6)
            six[i] = KeyWithSortKey(4, i);
        eight[i] = KeyWithSortKey(2, 100 + i);
    }
    // Stage 1 stays empty between the two, so the merge also has to step over a stage without
    // keys.
    FillStage(0, six);
    FillStage(2, eight);
    data_->drawSurfCount = 4990;
    GfxDrawSurfListInfo info = {};
    R_MergeAndEmitDrawSurfLists(0, 3, &info);
    EXPECT_EQ(data_->drawSurfCount, 5000);
    EXPECT_EQ(scene->drawSurfCount[0], 6);
    // Ten slots are free: stage 0 takes six and stage 2 the other four. Room is given by stage
    // order before the merge, so keys of sort key 2 are lost although they come out ahead of the
    // 4s. The cut is written back to the scene's count.
    EXPECT_EQ(scene->drawSurfCount[2], 4) << "the second stage is cut to what is free";
    EXPECT_EQ(s_warnings, std::vector<GfxWarningType>{R_WARN_DRAW_SURF_ARRAY_FULL});
    std::vector<GfxDrawSurf> expected(eight.begin(), eight.begin() + 4);
    expected.insert(expected.end(), six.begin(), six.end());
    EXPECT_EQ(std::vector<GfxDrawSurf>(data_->drawSurfs + 4990, data_->drawSurfs + 5000), expected);

    // A full array takes nothing more and says nothing.
    s_warnings.clear();
    R_MergeAndEmitDrawSurfLists(0, 3, &info);
    EXPECT_EQ(data_->drawSurfCount, 5000);
    EXPECT_TRUE(s_warnings.empty());

    // A single list that does not fit is dropped whole; one that fits exactly is taken.
    std::vector<GfxDrawSurf> eleven(11, KeyWithSortKey(1, 1));
    // Moving the count back opens ten slots again. Eleven keys are then refused as a whole, with
    // the count unchanged, unlike the merge, which cuts a stage to fit.
    data_->drawSurfCount = 4990;
    R_EmitDrawSurfList(eleven.data(), 11, &info);
    EXPECT_EQ(data_->drawSurfCount, 4990);
    EXPECT_EQ(s_warnings, std::vector<GfxWarningType>{R_WARN_DRAW_SURF_ARRAY_FULL});
    R_EmitDrawSurfList(eleven.data(), 10, &info);
    EXPECT_EQ(data_->drawSurfCount, 5000);
    EXPECT_EQ(data_->drawSurfs[4999], eleven[0]);
    // An empty list raises no warning even when the array is full; the one still recorded is from
    // the eleven keys.
    R_EmitDrawSurfList(eleven.data(), 0, &info);
    EXPECT_EQ(s_warnings.size(), 1u);
}

TEST_F(DrawSurfTest, TheKeyCountOfALeadingSortKeyStopsAtTheListsEndAndAnEmptyListHasNone)
{
    // The last 5 stands behind a 6 on purpose. Only the run at the front is counted, so asking for
    // 5 gives 2 and not 3, and asking for 6 gives 0 until the list starts at the 6.
    const GfxDrawSurf keys[] = {KeyWithSortKey(5, 0), KeyWithSortKey(5, 1), KeyWithSortKey(6, 0),
                                KeyWithSortKey(5, 2)};
    EXPECT_EQ(R_GetKeyCount(keys, 4, 5), 2u);
    EXPECT_EQ(R_GetKeyCount(keys, 1, 5), 1u);
    EXPECT_EQ(R_GetKeyCount(keys, 4, 6), 0u);
    EXPECT_EQ(R_GetKeyCount(keys + 2, 2, 6), 1u);
    // No key is read past the count, even the first.
    EXPECT_EQ(R_GetKeyCount(keys, 0, 5), 0u);

    GfxDrawSurfListInfo info;
    // Filled with junk first, so a field that the initialiser skipped would not pass as zero by
    // luck.
    memset(&info, 0xCD, sizeof(info));
    R_InitDrawSurfListInfo(&info);
    EXPECT_EQ(info.drawSurfs, nullptr);
    EXPECT_EQ(info.drawSurfCount, 0u);
    EXPECT_EQ(info.light, nullptr);
    EXPECT_EQ(info.cameraView, 0);
}
} // namespace
