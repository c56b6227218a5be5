// The movement level of the sample disc, loaded from its built zone like a level's clip map, and a
// scripted walk across it: run, strafe, jump, crouch and prone (held, the stances follow once they are
// built), climb the ladder and push off it, run up the ramp onto the ledge and climb over the wall on it.
#include "core/dvar_fixture.h"
#include "core/hunk.h"
#include "database/database.h"
#include "support/fastfile_support.h"
#include "support/static_pools.h"
#include "tests/bgame/pm_world.h"

#include <algorithm>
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
        Mantle_ShutdownAnims();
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
                mantled_ |= (ps_.pm_flags & PMF_MANTLE) != 0;
                if (ps_.mantleState.flags & 0x80)
                    std::copy(ps_.origin, ps_.origin + 3, mantleEnd_);
            }
    }

    playerState_s ps_{};
    std::unique_ptr<pmove_t> pm_ = std::make_unique<pmove_t>();
    float topZ_ = 0.0f;
    bool climbed_ = false;
    bool mantled_ = false;
    float mantleEnd_[3] = {0, 0, 0};
};

TEST_F(SampleLevelTest, AScriptedWalkAcrossTheDiscsMovementLevelEndsPastTheLedge)
{
    std::ifstream in(BRANDVELL_BUILT_DISC "/movement.ff", std::ios::binary);
    ASSERT_TRUE(in) << "the sample disc's movement zone is built with the disc";
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FF_LoadZoneBytes(bytes, "movement");
    int checksum = 0;
    CM_LoadMap("maps/movement.d3dbsp", &checksum);
    ASSERT_GT(cm.numBrushes, 10);
    Mantle_CreateAnims([](int size) { return Hunk_AllocInternal(size); });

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
        {6, 0, 127, 0, 0},                // on to the wall on it
        {1, 0, 127, 0, BUTTON_JUMP},      // climb over the wall
        {40, 0, 0, 0, 0},                 // the climb, and the drop past the ledge's end to the floor
    });
    EXPECT_TRUE(climbed_);
    EXPECT_GT(topZ_, 60.0f); // the climb went well up the wall
    // The climb over the wall (x 372..388, 45 high on the 100-high ledge) ends 31 past its near edge
    // and 18 below its top.
    EXPECT_TRUE(mantled_);
    EXPECT_NEAR(mantleEnd_[0], 403.875f, 0.01f);
    EXPECT_NEAR(mantleEnd_[2], 127.125f, 0.01f);
    EXPECT_EQ(ps_.groundEntityNum, ENTITYNUM_WORLD);
    // On the floor past the ledge's end (x 400), where this exact script always ends.
    EXPECT_NEAR(ps_.origin[0], 458.14f, 0.5f);
    EXPECT_NEAR(ps_.origin[1], -352.14f, 0.5f);
    EXPECT_NEAR(ps_.origin[2], 0.125f, 0.01f);
}
} // namespace
