// The movement suites' fixture.
#include "tests/bgame/pm_world.h"

#include "core/hunk.h"
#include "game/g_local.h"
#include "server/sv_world_data.h"
#include "support/static_pools.h"

#include <cstddef>
#include <cstring>

// Clears the table, then tells the server its stride and where s and r sit in each entity. No
// client data is given.
void PmWorld_LocateEmptyGameEntities()
{
    std::memset(static_cast<void*>(g_entities), 0, sizeof(g_entities));
    SV_LocateGameData(g_entities, MAX_GENTITIES, sizeof(gentity_s), nullptr, 0, nullptr, 0);
    SV_LocateGameEntityParts(offsetof(gentity_s, s), offsetof(gentity_s, r));
}

// The caller owns the returned map, while the collision code is handed only a raw pointer, so keep
// the result alive until CM_Shutdown.
std::unique_ptr<CMB_Map> PmWorld_Load()
{
    std::unique_ptr<CMB_Map> map = CMB_Build(CMB_MovementDescription());
    CMB_Install(map.get());
    CM_ValidateMap();
    CM_InitAllThreadData();
    cm.isInUse = 1;
    PmWorld_LocateEmptyGameEntities();
    return map;
}

void PmWorld_InitPlayer(playerState_s* ps, float x, float y, float z)
{
    *ps = playerState_s{};
    ps->origin[0] = x;
    ps->origin[1] = y;
    ps->origin[2] = z;
    ps->gravity = 800;
    ps->speed = 190;
    ps->moveSpeedScaleMultiplier = 1.0f;
    ps->viewHeightTarget = PM_VIEWHEIGHT_STAND;
    ps->viewHeightCurrent = PM_VIEWHEIGHT_STAND;
    ps->groundEntityNum = ENTITYNUM_NONE;
    ps->clientNum = 0;
    ps->commandTime = 1000;
    // Eleven seconds before commandTime, so the player does not count as having just jumped.
    ps->jumpTime = -10000;
}

void PmWorld_InitRequest(pmove_t* pm, playerState_s* ps, int handler)
{
    PM_ClearMoveRequest(pm);
    pm->ps = ps;
    pm->handler = static_cast<uint8_t>(handler);
    // The server has no local client, hence -1; other handlers use client 0.
    pm->localClientNum = handler == PMOVE_HANDLER_SERVER ? -1 : 0;
    pm->tracemask = MASK_PLAYERSOLID_CLIENT;
    pm->mins[0] = pm->mins[1] = -15.0f;
    pm->maxs[0] = pm->maxs[1] = 15.0f;
    pm->maxs[2] = 70.0f;
}

void PmWorldTest::SetUp()
{
    DvarTest::SetUp();
    StaticPools_ResetPhysicalMemory();
    Hunk_ResetForTest();
    Com_InitHunkMemory();
    BG_RegisterDvars();
    map_ = PmWorld_Load();
    ps_ = std::make_unique<playerState_s>();
    pm_ = std::make_unique<pmove_t>();
}

void PmWorldTest::TearDown()
{
    // Shut down before the hunk is reset; map_ is freed later, with the fixture.
    CM_Shutdown();
    Hunk_ResetForTest();
    StaticPools_ResetPhysicalMemory();
    DvarTest::TearDown();
}

void PmWorldTest::Spawn(float x, float y, float z, float yaw)
{
    PmWorld_InitPlayer(ps_.get(), x, y, z);
    PmWorld_InitRequest(pm_.get(), ps_.get(), PMOVE_HANDLER_SERVER);
    // Forgets the last command, so a button held before the spawn does not count as still held.
    lastCmd_ = usercmd_s{};
    SetView(0.0f, yaw);
}

void PmWorldTest::SetView(float pitch, float yaw)
{
    // Turns degrees into 16-bit angles that wrap: 90 becomes 16384, and -90 becomes 49152 through
    // the mask.
    angles_[0] = static_cast<int>(pitch * 65536.0f / 360.0f) & 0xFFFF;
    angles_[1] = static_cast<int>(yaw * 65536.0f / 360.0f) & 0xFFFF;
}

void PmWorldTest::Run(int count, int forward, int right, int buttons, int msec)
{
    for (int i = 0; i < count; ++i)
    {
        usercmd_s cmd{};
        // Measured from the player's own commandTime, so each command covers msec whatever ran
        // before.
        cmd.serverTime = ps_->commandTime + msec;
        cmd.buttons = buttons;
        cmd.forwardmove = static_cast<int8_t>(forward);
        cmd.rightmove = static_cast<int8_t>(right);
        for (int k = 0; k < 3; ++k)
            cmd.angles[k] = angles_[k];
        pm_->cmd = cmd;
        pm_->oldcmd = lastCmd_;
        // Unlike the clip map, the request is reused between commands, so the touch list must be
        // emptied or entries would pile up.
        pm_->numtouch = 0;
        Pmove(pm_.get());
        lastCmd_ = cmd;
    }
}
