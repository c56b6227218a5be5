// Breakable pieces: refused models, the push's direction, the table's limit and its emptying with the
// level.
#include "tests/effects/dynent_fixture.h"

#include "core/q_math.h"

#include <gtest/gtest.h>

namespace
{
// Fixture for spawning pieces straight from a model, without a prop that breaks. Tests judge a
// spawn by its return value, by the number of bodies in the entities' physics world and by the
// text left in the console buffer.
class DynEntPiecesTest : public DynEntTest
{
  protected:
    // Everything but the model is fixed: an unturned axis, a hit at the origin and a push along x.
    // Whether a spawn succeeds therefore depends on the model and on the room left in the table.
    bool Spawn(const XModel* model)
    {
        static const float offset[3] = {1.0f, 2.0f, 3.0f};
        static const float origin[3] = {0.0f, 0.0f, 200.0f};
        static const float axis[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        static const float hitPos[3] = {0.0f, 0.0f, 200.0f};
        static const float hitDir[3] = {1.0f, 0.0f, 0.0f};
        return DynEntPieces_SpawnPhysicsModel(0, model, offset, origin, axis, hitPos, hitDir);
    }
    // Counts all bodies of the entities' world. The number equals that of the pieces only while a
    // test creates no other bodies there.
    int Bodies() const { return physGlob->objects_by_world[PHYS_WORLD_ENTITIES].m_count; }
};

TEST_F(DynEntPiecesTest, AFlatModelOrOneWithoutPresetIsRefusedWithItsWarning)
{
    // Both bad models are copies of the good one with a single property spoiled, so each can be
    // refused for one reason only.
    XModel flat = model_;
    flat.name = "plank";
    // Equal mins and maxs on one axis are enough to count as no bounds, even with the other two
    // axes intact.
    flat.maxs[1] = flat.mins[1];
    XModel bare = model_;
    bare.name = "loose";
    bare.physPreset = nullptr;
    const struct
    {
        const XModel* model;
        const char* warning;
    } cases[] = {
        {&flat, "Failed to spawn pieces model 'plank'.  No bounds.\n"},
        {&bare, "Failed to spawn pieces model 'loose'.  It is missing physics preset.\n"},
    };
    for (const auto& c : cases)
    {
        // Cleared for each row, so a warning that is found must come from this spawn.
        std::memset(com_consoleBuffer, 0, sizeof(com_consoleBuffer));
        EXPECT_FALSE(Spawn(c.model));
        EXPECT_TRUE(ConsoleHolds(c.warning)) << c.warning;
        EXPECT_EQ(Bodies(), 0);
    }
}

TEST_F(DynEntPiecesTest, SpreadZeroPushesAlongTheHitAndSpreadOneAnywhereInTheCube)
{
    const float hitDir[3] = {0.6f, -0.8f, 0.0f};
    // The spread is random, so one draw proves little. At spread 0 the result must equal the hit
    // direction exactly, with no tolerance.
    for (int i = 0; i < 200; ++i)
    {
        float along[3];
        DynEntPieces_CalcForceDir(hitDir, 0.0f, along);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(along[k], hitDir[k]);
        float spread[3];
        DynEntPieces_CalcForceDir(hitDir, 1.0f, spread);
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_GE(spread[k], -1.0f);
            EXPECT_LE(spread[k], 1.0f);
        }
    }
}

TEST_F(DynEntPiecesTest, TheForceDirectionFollowsTheConsolesGenerator)
{
    // A zero hit direction leaves only the random part in the result.
    const float hitDir[3] = {0.0f, 0.0f, 0.0f};
    Q_srand(7);
    float got[3];
    DynEntPieces_CalcForceDir(hitDir, 1.0f, got);
    // The same seed replays the same numbers, one per axis in x, y, z order. The formula maps 0 to
    // -1 and 32767 to 1, so an extra or reordered draw would show here.
    Q_srand(7);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(got[k], 2.0f * static_cast<float>(Q_rand()) / 32767.0f - 1.0f) << k;
}

TEST_F(DynEntPiecesTest, TheHundredAndFirstPieceIsNotSpawned)
{
    for (int i = 0; i < DYNENT_MAX_PIECES; ++i)
        ASSERT_TRUE(Spawn(&model_)) << i;
    EXPECT_EQ(Bodies(), DYNENT_MAX_PIECES);
    // Cleared after the table is filled, so the check for silence covers the refused spawn alone.
    std::memset(com_consoleBuffer, 0, sizeof(com_consoleBuffer));
    EXPECT_FALSE(Spawn(&model_));
    EXPECT_EQ(Bodies(), DYNENT_MAX_PIECES);
    EXPECT_FALSE(ConsoleHolds("Failed")) << "a full table fails silently";
}

TEST_F(DynEntPiecesTest, TheTableAndItsBodiesAreEmptiedWhenTheLevelStarts)
{
    for (int i = 0; i < DYNENT_MAX_PIECES; ++i)
        ASSERT_TRUE(Spawn(&model_)) << i;
    // The table is full at this point, so the spawn that succeeds afterwards proves that its
    // entries were given back along with the bodies.
    DynEntCl_InitEntities(0);
    EXPECT_EQ(Bodies(), 0) << "the physics world outlives the level: the pieces' bodies go with them";
    EXPECT_TRUE(Spawn(&model_));
}

TEST_F(DynEntPiecesTest, APieceStartsWithItsPresetsUpwardVelocityAndTheOffsetTurnedByTheAxis)
{
    preset_.piecesUpwardVelocity = 50.0f;
    // Without an impact force the only velocity left is the preset's upward 50. The value is set
    // to 1000 again straight after the spawn.
    Dvar_SetFloatByName("dynEntPieces_impactForce", 0.0f);
    const float offset[3] = {10.0f, 0.0f, 0.0f};
    const float origin[3] = {100.0f, 0.0f, 200.0f};
    // Turned a quarter about z: the offset's x lies along world y.
    const float axis[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    const float hitDir[3] = {1.0f, 0.0f, 0.0f};
    ASSERT_TRUE(DynEntPieces_SpawnPhysicsModel(0, &model_, offset, origin, axis, origin, hitDir));
    Dvar_SetFloatByName("dynEntPieces_impactForce", 1000.0f);
    // This test spawns a single piece, so the first object in the list is that piece.
    const int handle = Phys_GetHandle(physGlob->objects_by_world[PHYS_WORLD_ENTITIES].m_first);
    float pos[3];
    float rot[3][3];
    Phys_ObjGetPosition(handle, pos, rot);
    EXPECT_NEAR(pos[0], 100.0f, 1e-4f);
    // The offset (10, 0, 0) times the axis rows gives (0, 10, 0); added to the origin that is
    // (100, 10, 200).
    EXPECT_NEAR(pos[1], 10.0f, 1e-4f);
    EXPECT_NEAR(pos[2], 200.0f, 1e-4f);
    float linear[3];
    float angular[3];
    Phys_ObjGetVelocities(handle, linear, angular);
    EXPECT_NEAR(linear[0], 0.0f, 1e-4f);
    EXPECT_NEAR(linear[1], 0.0f, 1e-4f);
    EXPECT_NEAR(linear[2], 50.0f, 1e-4f);
}
} // namespace
