// The movement level of the sample disc, loaded from its built zone like a level's clip map, and a
// scripted walk across it: run, strafe, jump, crouch and prone (held, the stances follow once they are
// built), climb the ladder and push off it, then run up the ramp onto the ledge.
#include "core/dvar_fixture.h"
#include "core/hunk.h"
#include "database/database.h"
#include "support/fastfile_support.h"
#include "support/static_pools.h"
#include "tests/bgame/pm_world.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
class SampleLevelTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        BG_RegisterDvars();
    }
    void TearDown() override
    {
        CM_Shutdown();
        DvarTestOn<DatabaseTest>::TearDown();
        Hunk_ResetForTest();
        StaticPools_ResetPhysicalMemory();
    }

    struct Step
    {
        int count; // commands of 50 ms
        float yaw;
        int forward;
        int right;
        int buttons;
    };

    void Walk(const std::vector<Step>& script)
    {
        usercmd_s last{};
        for (const Step& step : script)
            for (int i = 0; i < step.count; ++i)
            {
                usercmd_s cmd{};
                cmd.serverTime = ps_.commandTime + 50;
                cmd.angles[1] = static_cast<int>(step.yaw * 65536.0f / 360.0f) & 0xFFFF;
                cmd.forwardmove = static_cast<int8_t>(step.forward);
                cmd.rightmove = static_cast<int8_t>(step.right);
                cmd.buttons = step.buttons;
                PmWorld_InitRequest(pm_.get(), &ps_, PMOVE_HANDLER_SERVER);
                pm_->cmd = cmd;
                pm_->oldcmd = last;
                Pmove(pm_.get());
                last = cmd;
                topZ_ = fmaxf(topZ_, ps_.origin[2]);
                climbed_ |= (ps_.pm_flags & PMF_LADDER) != 0;
            }
    }

    playerState_s ps_{};
    std::unique_ptr<pmove_t> pm_ = std::make_unique<pmove_t>();
    float topZ_ = 0.0f;
    bool climbed_ = false;
};

TEST_F(SampleLevelTest, AScriptedWalkAcrossTheDiscsMovementLevelEndsOnTheLedge)
{
    std::ifstream in(BRANDVELL_BUILT_DISC "/movement.ff", std::ios::binary);
    ASSERT_TRUE(in) << "the sample disc's movement zone is built with the disc";
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FF_LoadZoneBytes(bytes, "movement");
    int checksum = 0;
    CM_LoadMap("maps/movement.d3dbsp", &checksum);
    ASSERT_GT(cm.numBrushes, 10);

    PmWorld_InitPlayer(&ps_, -100.0f, 0.0f, 0.0f);
    Walk({
        {2, 180, 0, 0, 0},                // land
        {20, 180, 127, 0, 0},             // run to the ladder wall and catch it
        {20, 180, 127, 0, 0},             // climb
        {2, 180, 0, 0, 0},                // hang on
        {1, 180, 0, 0, BUTTON_JUMP},      // push off, away from the ladder
        {30, 90, 0, 0, 0},                // fall and land, turning
        {10, 90, 0, -127, BUTTON_CROUCH}, // strafe left (toward +x) with crouch held
        {10, 90, 0, 0, BUTTON_PRONE},     // prone held
        {12, 90, 0, 0, 0},                // stand up before turning (a prone body holds the view near it)
        {10, -90, 127, 0, 0},             // run toward the ramp's lane
        {1, -90, 127, 0, BUTTON_JUMP},    // jump while running
        {25, -90, 127, 0, 0},             // run on
        {12, 0, 0, 0, 0},                 // stop
        {60, 0, 127, 0, 0},               // up the ramp onto the ledge
    });
    EXPECT_TRUE(climbed_);
    EXPECT_GT(topZ_, 60.0f); // the climb went well up the wall
    EXPECT_EQ(ps_.groundEntityNum, ENTITYNUM_WORLD);
    // On the ledge (x 173..400 in the ramp's lane, 100 high), where this exact script always ends.
    EXPECT_NEAR(ps_.origin[0], 340.77f, 0.5f);
    EXPECT_NEAR(ps_.origin[1], -352.14f, 0.5f);
    EXPECT_NEAR(ps_.origin[2], 100.125f, 0.01f);
}
} // namespace
