/*
 * Loads the movement level from its built zone and drives a player over it. SetUp prepares memory
 * and variables, LoadLevel then brings in the zone, the clip map, the climb animations and the
 * player, and Run turns scripted steps into commands for Pmove. The player state persists across
 * Run calls, so LoadLevel must come first.
 */
#include "tests/bgame/movement_level.h"

#include "core/hunk.h"
#include "database/database.h"
#include "support/static_pools.h"

#include <fstream>
#include <iterator>

void MovementLevelTest::SetUp()
{
    DvarTestOn<DatabaseTest>::SetUp();
    StaticPools_ResetPhysicalMemory();
    Hunk_ResetForTest();
    Com_InitHunkMemory();
    BG_RegisterDvars();
}

void MovementLevelTest::TearDown()
{
    // The animations live in hunk memory, so they go before the hunk is reset.
    Mantle_ShutdownAnims();
    CM_Shutdown();
    DvarTestOn<DatabaseTest>::TearDown();
    Hunk_ResetForTest();
    StaticPools_ResetPhysicalMemory();
}

void MovementLevelTest::LoadLevel(float x, float y, float z)
{
    std::ifstream in(BRANDVELL_BUILT_DISC "/movement.ff", std::ios::binary);
    // A failed ASSERT leaves only this function; the calling test carries on without a level.
    ASSERT_TRUE(in) << "the sample disc's movement zone is built with the disc";
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FF_LoadZoneBytes(bytes, "movement");
    int checksum = 0;
    CM_LoadMap("maps/movement.d3dbsp", &checksum);
    PmWorld_LocateEmptyGameEntities();
    Mantle_CreateAnims([](int size) { return Hunk_AllocInternal(size); });
    PmWorld_InitPlayer(&ps_, x, y, z);
}

void MovementLevelTest::Run(const std::vector<Step>& script, const std::function<void()>& afterEach)
{
    usercmd_s last{};
    for (const Step& step : script)
        for (int i = 0; i < step.count; ++i)
        {
            usercmd_s cmd{};
            cmd.serverTime = ps_.commandTime + step.msec;
            const float yaw = step.yaw + step.yawPerCommand * static_cast<float>(i);
            cmd.angles[0] = static_cast<int>(step.pitch * 65536.0f / 360.0f) & 0xFFFF;
            cmd.angles[1] = static_cast<int>(yaw * 65536.0f / 360.0f) & 0xFFFF;
            cmd.forwardmove = static_cast<int8_t>(step.forward);
            cmd.rightmove = static_cast<int8_t>(step.right);
            cmd.buttons = step.buttons;
            // The request is rebuilt for each command, so cmd and oldcmd must be set after this
            // call.
            PmWorld_InitRequest(pm_.get(), &ps_, PMOVE_HANDLER_SERVER);
            pm_->cmd = cmd;
            pm_->oldcmd = last;
            Pmove(pm_.get());
            last = cmd;
            afterEach();
        }
}
