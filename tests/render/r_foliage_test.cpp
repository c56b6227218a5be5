// The foliage's forces over their lives, the frame records they go into, and the squash of static models
// by fire and grenades, on a small world of its own.
#include "anim/xmodel.h"
#include "core/com_print.h"
#include "core/pmem.h"
#include "database/xasset.h"
#include "render/r_backend_data.h"
#include "render/r_foliage.h"
#include "render/r_warning.h"
#include "render/r_world.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
const float IDENTITY[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
std::vector<GfxWarningType> s_warnings;

// Static models on a line along x, model i a 10-unit box centred on (100 i, 0, 0), all in one leaf of the
// one cell's tree; models listed in foliage_ carry a grass technique.
class FoliageTest : public ::testing::Test
{
  protected:
    static constexpr int MODELS = 6;

    void SetUp() override
    {
        savedWorld_ = rgp.world;
        ResetFoliage();
        r_warningHook = [](GfxWarningType type) { s_warnings.push_back(type); };
        s_warnings.clear();

        grass_.flags = 0x20;
        plain_.flags = 0x04;
        grassSet_.techniques[50] = &grass_; // the last slot is looked at too
        grassSet_.techniques[0] = &plain_;
        plainSet_.techniques[0] = &plain_;
        grassMaterial_.techniqueSet = &grassSet_;
        plainMaterial_.techniqueSet = &plainSet_;
        bareMaterial_.techniqueSet = nullptr;
        // The grass model's grass material is its second surface, after one without a technique set.
        grassSkins_[0] = &bareMaterial_;
        grassSkins_[1] = &grassMaterial_;
        grassModel_.materialHandles = grassSkins_;
        grassModel_.surfs = surfs_;
        grassModel_.lodInfo[0].numsurfs = 2;
        plainSkins_[0] = &plainMaterial_;
        plainModel_.materialHandles = plainSkins_;
        plainModel_.surfs = surfs_;
        plainModel_.lodInfo[0].numsurfs = 1;
        // Only level 0 counts: the plain model's level 1 would be grass.
        plainSkins_[1] = &grassMaterial_;
        plainModel_.lodInfo[1].numsurfs = 1;
        plainModel_.lodInfo[1].surfIndex = 1;

        for (int i = 0; i < MODELS; ++i)
        {
            const float x = 100.0f * static_cast<float>(i);
            insts_[i] = {{x - 5.0f, -5.0f, -5.0f}, {x + 5.0f, 5.0f, 5.0f}};
            draws_[i].model = (i == 1 || i == 3) ? &grassModel_ : &plainModel_;
            leafModels_[i] = static_cast<uint16_t>(i);
        }
        draws_[5].model = nullptr; // a missing model is no foliage
        tree_ = {{-1000, -1000, -1000}, {1000, 1000, 1000}, 0, 0, 0, MODELS, leafModels_, 0, nullptr, 0};
        cell_.aabbTree = &tree_;
        cell_.aabbTreeCount = 1;
        world_.cells = &cell_;
        world_.dpvsPlanes.cellCount = 1;
        world_.dpvs.smodelCount = MODELS;
        world_.dpvs.smodelInsts = insts_;
        world_.dpvs.smodelDrawInsts = draws_;
        rgp.world = &world_;
    }
    void TearDown() override
    {
        ResetFoliage();
        r_warningHook = nullptr;
        rgp.world = savedWorld_;
    }
    static void ResetFoliage()
    {
        g_foliageInfo = {};
        g_mainThreadFoliageInfo = 0;
        R_FoliageShutdown();
        R_FoliageSetInitialBurnState();
        for (ActiveModel& entry : g_activeModelInfos)
            entry = {-1, 0.0f};
        g_activeModelInfoIndex = 0;
        std::memset(g_isFoliageModel, 0, sizeof(g_isFoliageModel));
    }
    static void PlayerAt(float x, float y = 0.0f, float z = 0.0f)
    {
        const float origin[3] = {x, y, z};
        R_FoliageNotifyPlayerPosition(0, origin, IDENTITY);
    }
    static const PerFrameFoliageInfo& Current() { return g_foliageInfo.perFrame[g_mainThreadFoliageInfo]; }
    static uint8_t Squash(int model) { return g_modelInfos[model].squashAmountCur; }
    static int RingEntries()
    {
        int n = 0;
        for (const ActiveModel& entry : g_activeModelInfos)
            n += entry.modelIndex != -1;
        return n;
    }
    static void Fire(unsigned int id, float x, bool flame = false)
    {
        const float origin[3] = {x, 0.0f, 0.0f};
        R_FoliageNofityWeaponFiring(id, origin, IDENTITY, flame);
    }

    GfxWorld* savedWorld_ = nullptr;
    GfxWorld world_{};
    GfxCell cell_{};
    GfxAabbTree tree_{};
    uint16_t leafModels_[MODELS] = {};
    GfxStaticModelInst insts_[MODELS] = {};
    GfxStaticModelDrawInst draws_[MODELS] = {};
    XModel grassModel_{};
    XModel plainModel_{};
    XSurface surfs_[2] = {};
    Material* grassSkins_[2] = {};
    Material* plainSkins_[2] = {};
    Material grassMaterial_{};
    Material plainMaterial_{};
    Material bareMaterial_{};
    MaterialTechniqueSet grassSet_{};
    MaterialTechniqueSet plainSet_{};
    MaterialTechnique grass_{};
    MaterialTechnique plain_{};
};

// The squash bytes are taken at static start-up from the high end of the first bank, not from the
// program's own statics.
TEST(FoliageMemoryTest, TheSquashTableIsTakenFromTheFirstBanksHighEnd)
{
    const auto* at = reinterpret_cast<const uint8_t*>(g_modelInfos);
    EXPECT_GE(at, g_mem.buf + g_mem.prim[PHYS_ALLOC_HIGH].pos);
    EXPECT_LE(at + FOLIAGE_MODELS_MAX * sizeof(FoliageModelInfo), g_mem.buf + g_mem.size);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % 32, 0u);
}

TEST_F(FoliageTest, TheWorldLoadClearsTheRingAndSquashAndMarksModelsWithAGrassTechnique)
{
    g_modelInfos[2].squashAmountCur = 40;
    g_modelInfos[FOLIAGE_MODELS_MAX - 1].squashAmountCur = 9;
    g_activeModelInfos[7] = {2, 0.2f};
    g_activeModelInfoIndex = 8;
    g_isFoliageModel[100] = 0xFFFFFFFFu;
    const int start = com_consoleBufferCurLine;
    R_FoliageInitModels(&world_);
    std::string printed;
    for (int line = start; line != com_consoleBufferCurLine; line = (line + 1) % CONSOLE_BUFFER_LINES)
        printed += com_consoleBuffer[line];
    EXPECT_NE(printed.find("Foliage: --------------------------\n"
                           "Foliage: smodelCount = 6\n"
                           "Foliage: foliage model count = 6 (max=16384)\n"
                           "Foliage: sizeof(g_modelInfos) = 16384, element size = 1\n"
                           "Foliage: --------------------------\n"),
              std::string::npos)
        << printed;
    EXPECT_EQ(g_modelInfoCount, static_cast<uint32_t>(MODELS));
    EXPECT_EQ(RingEntries(), 0);
    EXPECT_EQ(g_activeModelInfoIndex, 8); // the ring's write position is kept
    EXPECT_EQ(Squash(2), 0);
    EXPECT_EQ(Squash(FOLIAGE_MODELS_MAX - 1), 0);
    EXPECT_EQ(g_isFoliageModel[0], (1u << 1) | (1u << 3));
    EXPECT_EQ(g_isFoliageModel[100], 0u);
    EXPECT_EQ(SQUASH_AMOUNT_TARGET, 127);
}

TEST_F(FoliageTest, TheTablesCoverAtMost16384ModelsAndNoneAfterShutdown)
{
    std::vector<GfxStaticModelDrawInst> draws(FOLIAGE_MODELS_MAX + 1);
    std::vector<GfxStaticModelInst> insts(FOLIAGE_MODELS_MAX + 1);
    for (GfxStaticModelInst& inst : insts)
        inst = {{-5, -5, -5}, {5, 5, 5}};
    draws[FOLIAGE_MODELS_MAX].model = &grassModel_;
    world_.dpvs.smodelCount = FOLIAGE_MODELS_MAX + 1;
    world_.dpvs.smodelDrawInsts = draws.data();
    world_.dpvs.smodelInsts = insts.data();
    R_FoliageInitModels(&world_);
    EXPECT_EQ(g_modelInfoCount, static_cast<uint32_t>(FOLIAGE_MODELS_MAX));
    for (uint32_t word : g_isFoliageModel)
        EXPECT_EQ(word, 0u);

    // Index 16,384 is skipped with the foliage warning; 16,383 beside it burns.
    const int models[] = {FOLIAGE_MODELS_MAX, FOLIAGE_MODELS_MAX - 1, FOLIAGE_MODELS_MAX + 1, -1};
    const float at[3] = {0, 0, 0};
    R_FoliageNotifyBurn(at, 10.0f, models, 4, true);
    EXPECT_EQ(s_warnings, std::vector<GfxWarningType>{R_WARN_FOLIAGE_MODEL_RANGE});
    EXPECT_EQ(Squash(FOLIAGE_MODELS_MAX - 1), SQUASH_AMOUNT_TARGET);

    R_FoliageShutdown();
    EXPECT_EQ(g_modelInfoCount, 0u);
    const int first[] = {0};
    R_FoliageNotifyBurn(at, 10.0f, first, 1, true);
    R_FoliageNotifyBurn(at, 10.0f, nullptr, 0, true);
    EXPECT_EQ(Squash(0), 0);
}

TEST_F(FoliageTest, InstantAndShakeForcesWaitForTheFirstPlayerPositionButWindDoesNot)
{
    const float pos[3] = {0, 0, 0};
    R_FoliageNotifyAICharacterPosition(pos);
    R_FoliageNotifyVehiclePosition(pos);
    Fire(4, 0.0f);
    const float gust[2] = {5.0f, 6.0f};
    R_FoliageSetGrassWindForces(0, gust, 4.0f, 2.5f);
    EXPECT_EQ(Current().numGrassInstantForces, 0u);
    EXPECT_FALSE(g_foliageInfo.persistantForces[7].isActive);
    ASSERT_EQ(Current().numGrassWindForces, 1u);
    const GrassWindForce& w = Current().grassWindForces[0];
    EXPECT_EQ(w.worldPosition[0], 5.0f);
    EXPECT_EQ(w.worldPosition[1], 6.0f);
    EXPECT_EQ(w.inverseRadiusSquared, 1.0f / 16.0f);
    EXPECT_EQ(w.strength, 2.5f);

    // Another client's position adds its force but does not make the foliage's client active.
    const float far[3] = {0, 0, 0};
    R_FoliageNotifyPlayerPosition(1, far, IDENTITY);
    EXPECT_FALSE(g_foliageInfo.clientIsActive);
    EXPECT_EQ(Current().numGrassInstantForces, 0u);
}

TEST_F(FoliageTest, InstantForcesAreKeptWithinTheirReachAndTheSeventeenthIsDropped)
{
    const float axis[3][3] = {{0, 3, 4}, {0, 0, 1}, {1, 0, 0}};
    const float origin[3] = {10, 20, 30};
    R_FoliageNotifyPlayerPosition(0, origin, axis);
    EXPECT_TRUE(g_foliageInfo.clientIsActive);
    ASSERT_EQ(Current().numGrassInstantForces, 1u);
    const GrassForce& player = Current().grassInstantForces[0];
    EXPECT_EQ(player.worldPosition[0], 10.0f); // no probe distance ahead
    EXPECT_EQ(player.worldPosition[1], 20.0f);
    EXPECT_EQ(player.worldPosition[2], 30.0f);
    EXPECT_EQ(player.radius, 32.0f);
    EXPECT_EQ(player.strength, 20.0f);
    EXPECT_EQ(player.frequency, 0.0f);

    struct Case
    {
        float x; // along x from the player
        bool vehicle;
        bool kept;
    };
    const Case cases[] = {
        {282.0f, false, true}, // 250 + 32
        {282.5f, false, false},
        {350.0f, true, true}, // 250 + 100
        {350.5f, true, false},
    };
    for (const Case& c : cases)
    {
        const uint32_t before = Current().numGrassInstantForces;
        const float pos[3] = {origin[0] + c.x, origin[1], origin[2]};
        if (c.vehicle)
            R_FoliageNotifyVehiclePosition(pos);
        else
            R_FoliageNotifyAICharacterPosition(pos);
        EXPECT_EQ(Current().numGrassInstantForces, before + (c.kept ? 1u : 0u)) << c.x;
    }
    const GrassForce& vehicle = Current().grassInstantForces[2];
    EXPECT_EQ(vehicle.radius, 100.0f);
    EXPECT_EQ(vehicle.strength, 30.0f);

    while (Current().numGrassInstantForces < FOLIAGE_INSTANT_FORCES)
        R_FoliageNotifyAICharacterPosition(origin);
    const float last[3] = {1, 2, 3};
    R_FoliageNotifyAICharacterPosition(last);
    EXPECT_EQ(Current().numGrassInstantForces, 16u);
    EXPECT_NE(Current().grassInstantForces[15].worldPosition[0], 1.0f);

    const float gust[2] = {1e6f, 1e6f}; // no reach test
    for (int i = 0; i < 17; ++i)
        R_FoliageSetGrassWindForces(0, gust, 1.0f, static_cast<float>(i));
    EXPECT_EQ(Current().numGrassWindForces, 16u);
    EXPECT_EQ(Current().grassWindForces[15].strength, 15.0f);
}

TEST_F(FoliageTest, AGainingForceReachesExactlyOneAfterFourUpdatesAndHoldsAfterTheFifth)
{
    PlayerAt(0.0f);
    Fire(9, 100.0f, true);                                          // the flamethrower's shake: maxAge 2
    const GrassPersistForce& f = g_foliageInfo.persistantForces[7]; // the last free slot
    ASSERT_TRUE(f.isActive);
    EXPECT_EQ(f.id, 9u);
    EXPECT_EQ(f.forceType, NEAR_MUZZLE_SHAKE);
    EXPECT_EQ(f.worldPosition[0], 140.0f); // 40 ahead along the first axis
    EXPECT_EQ(f.radius, 125.0f);
    EXPECT_EQ(f.frequency, 10.0f);
    EXPECT_EQ(f.maxStrength, 25.0f);
    EXPECT_EQ(f.strength, 0.0f);

    struct Step
    {
        float percent;
        ShakeForceState state;
    };
    const Step steps[] = {
        {0.25f, GAINING}, {0.5f, GAINING}, {0.75f, GAINING}, {1.0f, GAINING}, {1.0f, MAINTAINING}};
    for (const Step& s : steps)
    {
        R_UpdateFoliageModels(0.1f);
        EXPECT_EQ(f.curForcePercent, s.percent);
        EXPECT_EQ(f.shakeForceState, s.state);
        EXPECT_EQ(f.strength, 25.0f * s.percent);
    }
    EXPECT_EQ(f.age, 0.0f);
}

TEST_F(FoliageTest, AForceRisesHoldsAndFadesOverItsLife)
{
    PlayerAt(0.0f);
    Fire(3, 0.0f); // an ordinary shot: maxAge 1.5, a gain of 0.3 s, a hold of 0.45 s, a fade of 0.75 s
    const GrassPersistForce& f = g_foliageInfo.persistantForces[7];
    EXPECT_EQ(f.worldPosition[0], 20.0f);
    int gaining = 0, maintaining = 0, decaying = 0;
    for (int frame = 0; frame < 200 && f.isActive; ++frame)
    {
        const ShakeForceState before = f.shakeForceState;
        R_UpdateFoliageModels(0.05f);
        gaining += before == GAINING;
        maintaining += before == MAINTAINING;
        decaying += before == DECAYING;
    }
    EXPECT_FALSE(f.isActive);
    EXPECT_EQ(f.curForcePercent, 0.0f);
    EXPECT_EQ(f.strength, 0.0f);
    EXPECT_EQ(gaining, 7);     // 0.3 s, and one more to go above 1
    EXPECT_EQ(maintaining, 9); // nine float steps of 0.05 sum to just above 0.3 x 1.5
    EXPECT_EQ(decaying, 16);   // below 0 after 0.75 s
}

TEST_F(FoliageTest, ARenewedForceHoldsItsStrengthOrRisesAgainFromWhereItWas)
{
    PlayerAt(0.0f);
    Fire(5, 0.0f);
    GrassPersistForce& f = g_foliageInfo.persistantForces[7];
    for (int i = 0; i < 7; ++i)
        R_UpdateFoliageModels(0.05f);
    ASSERT_EQ(f.shakeForceState, MAINTAINING);
    // Renewing every frame keeps it at full strength; the renewal moves it but keeps its parameters.
    for (int i = 0; i < 30; ++i)
    {
        Fire(5, 50.0f, true);
        R_UpdateFoliageModels(0.05f);
        EXPECT_EQ(f.shakeForceState, MAINTAINING);
        EXPECT_EQ(f.strength, 6.0f);
    }
    EXPECT_EQ(f.worldPosition[0], 90.0f); // placed by the renewing call, 40 ahead
    EXPECT_EQ(f.radius, 50.0f);           // while the shot's own parameters stay
    EXPECT_EQ(f.maxAge, 1.5f);
    for (int i = 0; i < 12; ++i)
        R_UpdateFoliageModels(0.05f);
    ASSERT_EQ(f.shakeForceState, DECAYING);
    const float from = f.curForcePercent;
    ASSERT_LT(from, 1.0f);
    Fire(5, 0.0f);
    EXPECT_EQ(f.shakeForceState, GAINING);
    EXPECT_EQ(f.curForcePercent, from);
    R_UpdateFoliageModels(0.05f);
    EXPECT_GT(f.curForcePercent, from);
    // Renewing a gaining force changes nothing but its place.
    const GrassPersistForce before = f;
    Fire(5, 0.0f);
    EXPECT_EQ(f.curForcePercent, before.curForcePercent);
    EXPECT_EQ(f.shakeForceState, GAINING);
}

TEST_F(FoliageTest, ANinthShakeSourceIsIgnoredAndFarShotsStartNothing)
{
    PlayerAt(0.0f);
    Fire(1, 400.0f); // 350 + 50 away: just in reach
    Fire(2, 400.5f);
    EXPECT_TRUE(g_foliageInfo.persistantForces[7].isActive);
    EXPECT_FALSE(g_foliageInfo.persistantForces[6].isActive);
    for (unsigned int id = 2; id <= 8; ++id)
        Fire(id, 0.0f);
    for (int slot = 0; slot < FOLIAGE_PERSIST_FORCES; ++slot)
        EXPECT_EQ(g_foliageInfo.persistantForces[slot].id, static_cast<unsigned int>(8 - slot));
    const ClientFoliageInfo before = g_foliageInfo;
    Fire(9, 0.0f);
    EXPECT_EQ(0, std::memcmp(&before.persistantForces, &g_foliageInfo.persistantForces,
                             sizeof(before.persistantForces)));
}

TEST_F(FoliageTest, TheFinishedFrameRecordStaysWholeWhileTheNextIsFilled)
{
    PlayerAt(0.0f);
    Fire(1, 0.0f);
    Fire(2, 10.0f);
    R_UpdateFoliageModels(0.1f);
    g_foliageInfo.persistantForces[6].isActive = false; // id 2's slot
    R_FoliageEndFrame();
    const PerFrameFoliageInfo& done = g_foliageInfo.perFrame[0];
    EXPECT_EQ(g_mainThreadFoliageInfo, 1);
    EXPECT_EQ(done.numGrassInstantForces, 1u);
    ASSERT_EQ(done.numGrassPersistantForces, 1u);
    EXPECT_EQ(done.grassPersistantForces[0].worldPosition[0], 20.0f);
    EXPECT_EQ(done.grassPersistantForces[0].strength, g_foliageInfo.persistantForces[7].strength);
    EXPECT_EQ(done.grassPersistantForces[0].frequency, 20.0f);

    const PerFrameFoliageInfo snapshot = done;
    R_FoliageBeginFrame();
    PlayerAt(5.0f);
    const float gust[2] = {0, 0};
    R_FoliageSetGrassWindForces(0, gust, 1.0f, 1.0f);
    EXPECT_EQ(0, std::memcmp(&snapshot, &done, sizeof(snapshot)));
    EXPECT_EQ(Current().numGrassInstantForces, 1u);
    EXPECT_EQ(Current().numGrassWindForces, 1u);
    R_FoliageEndFrame();
    EXPECT_EQ(g_mainThreadFoliageInfo, 0);
    R_FoliageBeginFrame();
    EXPECT_EQ(Current().numGrassInstantForces, 0u);
    EXPECT_EQ(Current().numGrassWindForces, 0u);
    EXPECT_EQ(Current().numGrassPersistantForces, 1u); // until the end of this frame
}

TEST_F(FoliageTest, ABurnRisesOverFiveSecondsAndLeavesSquashedModelsAlone)
{
    R_FoliageInitModels(&world_);
    const float at[3] = {200.0f, 0.0f, 0.0f};
    const int listed[] = {0, 1, 2, 3, 99};
    // The sphere of 96 around x = 200 touches the boxes of models 1 to 3 only; 99 is past the world.
    R_FoliageNotifyBurn(at, 96.0f, listed, 5, false);
    EXPECT_EQ(Squash(0), 0);
    for (int m : {1, 2, 3})
        EXPECT_EQ(Squash(m), 1) << m;
    EXPECT_EQ(RingEntries(), 3);
    EXPECT_EQ(g_activeModelInfos[0].curSquashValue, 1.0f / 255.0f);
    EXPECT_TRUE(s_warnings.empty());

    R_UpdateFoliageModels(1.0f);
    EXPECT_EQ(Squash(2), static_cast<uint8_t>(255.0f * (1.0f / 255.0f + 0.1f)));
    int seconds = 1;
    while (RingEntries() && seconds < 10)
    {
        R_UpdateFoliageModels(1.0f);
        ++seconds;
    }
    EXPECT_EQ(seconds, 5);
    for (int m : {1, 2, 3})
        EXPECT_EQ(Squash(m), SQUASH_AMOUNT_TARGET);

    // Burning a squashed model again leaves it at 127 and takes no ring entry.
    R_FoliageNotifyBurn(at, 96.0f, listed, 5, false);
    EXPECT_EQ(Squash(2), 127);
    EXPECT_EQ(RingEntries(), 0);

    // Without a list the models whose boxes touch the cube around the point burn, with no sphere test:
    // at x = 445 the cube of 45 reaches model 4's box (395 to 405) and not model 5's (from 495), the cube of
    // 55 both, though model 5's box lies outside the sphere of 55.
    const float corner[3] = {445.0f, 0.0f, 40.0f};
    R_FoliageNotifyBurn(corner, 45.0f, nullptr, 0, false);
    EXPECT_EQ(Squash(4), 1);
    R_FoliageNotifyBurn(corner, 45.0f, nullptr, 0, true);
    EXPECT_EQ(Squash(4), 127);
    EXPECT_EQ(Squash(5), 0);
    R_FoliageNotifyBurn(corner, 55.0f, nullptr, 0, true);
    EXPECT_EQ(Squash(5), 127);
    EXPECT_EQ(RingEntries(), 1); // model 4's entry, though its byte is already 127
}

TEST_F(FoliageTest, AnOverwrittenRingEntryLeavesItsModelPartlySquashed)
{
    R_FoliageInitModels(&world_);
    const float at[3] = {0, 0, 0};
    const int first[] = {0};
    R_FoliageNotifyBurn(at, 10.0f, first, 1, false);
    R_UpdateFoliageModels(1.0f);
    const uint8_t partial = Squash(0);
    g_activeModelInfoIndex = 0; // 256 more burns would bring the ring round to the same entry
    const int second[] = {1};
    const float at1[3] = {100, 0, 0};
    R_FoliageNotifyBurn(at1, 10.0f, second, 1, false);
    for (int i = 0; i < 6; ++i)
        R_UpdateFoliageModels(1.0f);
    EXPECT_EQ(Squash(0), partial);
    EXPECT_EQ(Squash(1), 127);
}

TEST_F(FoliageTest, AGrenadeFlattensOnlyFoliageNearItAndShakesAsSourceZero)
{
    // Model 3 is grass but beyond the grenade box; model 1 is grass inside it; 0 and 2 are not grass.
    insts_[0] = {{-300, -300, -300}, {300, 300, 300}};
    insts_[1] = {{-300, -5, -5}, {600, 5, 5}};     // centre 150 from the blast: within about 316
    insts_[3] = {{-10, -10, -10}, {1000, 10, 10}}; // touches the box, centre 495 away
    insts_[2] = {{-8, -8, -8}, {8, 8, 8}};
    R_FoliageInitModels(&world_);
    PlayerAt(0.0f);
    const float blast[3] = {0, 0, 0};
    R_FoliageNotifyGrenadeExplosion(0, blast);
    EXPECT_EQ(Squash(0), 0);
    EXPECT_EQ(Squash(1), 127);
    EXPECT_EQ(Squash(2), 0);
    EXPECT_EQ(Squash(3), 0);
    EXPECT_EQ(RingEntries(), 0);
    const GrassPersistForce& f = g_foliageInfo.persistantForces[7];
    EXPECT_TRUE(f.isActive);
    EXPECT_EQ(f.id, 0u);
    EXPECT_EQ(f.forceType, NEAR_MUZZLE_SHAKE);
    EXPECT_EQ(f.radius, 200.0f);
    EXPECT_EQ(f.maxAge, 3.0f);

    // A second grenade renews and moves the first one's force.
    const float second[3] = {300, 0, 0};
    R_FoliageNotifyGrenadeExplosion(0, second);
    EXPECT_FALSE(g_foliageInfo.persistantForces[6].isActive);
    EXPECT_EQ(f.worldPosition[0], 300.0f);
}
} // namespace
