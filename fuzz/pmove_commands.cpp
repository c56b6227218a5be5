// Runs streams of arbitrary user commands (times, buttons, angles, sticks) through the player move on
// either side, across the movement level's clip map, from a player state whose place, movement type,
// flags and weapon state come from the input. Each command is handed over as the game hands one over:
// the request cleared up to the proximity cache, the previous command as the old one.
#include "bgame/bg_public.h"
#include "collision/collision.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "fuzz/fuzz_engine.h"
#include "game/g_local.h"
#include "server/sv_world_data.h"
#include "support/cg_arrays.h"
#include "tools/cm_builder.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// A client sends a few commands a frame.
constexpr int kMaxCommands = 4;
// A step of this value is a long catch-up: the move takes at most its last second of it.
constexpr int8_t kCatchUpStep = -128;
constexpr int kCatchUpMsec = 5000;

// An input that stops early reads as if padded with zeros.
struct Reader
{
    const uint8_t* data;
    size_t size;

    template <class T> T Take()
    {
        T value{};
        size_t n = size < sizeof(T) ? size : sizeof(T);
        if (n)
            memcpy(&value, data, n);
        data += n;
        size -= n;
        return value;
    }
};

pmove_t g_pm; // kept across runs as callers keep theirs, proximity cache included
playerState_s g_ps;

// The level stays loaded for the whole process; a run only moves a player through it.
void LoadLevelOnce()
{
    static std::unique_ptr<CMB_Map> map;
    // The client game's records that the client's moves read (the entities' kinds under the player, the
    // predicted player whose turret or vehicle seat gives the weapon).
    static CgArrays cgArrays;
    if (map)
        return;
    cgArray = cgArrays.cg.get();
    Fuzz_StartEngineOnce();
    Com_InitHunkMemory();
    Cmd_Init();
    Dvar_Init();
    BG_RegisterDvars();
    map = CMB_Build(CMB_MovementDescription());
    CMB_Install(map.get());
    CM_ValidateMap();
    CM_InitAllThreadData();
    cm.isInUse = 1;
    // The server's traces read the pass entity's owner from the game's entity table: an empty one.
    std::memset(static_cast<void*>(g_entities), 0, sizeof(g_entities));
    SV_LocateGameData(g_entities, MAX_GENTITIES, sizeof(gentity_s), nullptr, 0, nullptr, 0);
    SV_LocateGameEntityParts(offsetof(gentity_s, s), offsetof(gentity_s, r));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LoadLevelOnce();
    Reader in{data, size};
    g_ps = playerState_s{};
    g_ps.gravity = 800;
    g_ps.speed = 190;
    g_ps.moveSpeedScaleMultiplier = 1.0f;
    g_ps.groundEntityNum = 1023;
    uint8_t setup = in.Take<uint8_t>();
    const uint8_t handler = setup & 1;
    g_ps.pm_type = (setup >> 1) % 10;
    g_ps.pm_flags = in.Take<int>();
    g_ps.eFlags = in.Take<int>();
    g_ps.weaponstate = in.Take<uint8_t>() % 32;
    g_ps.viewHeightTarget = in.Take<uint8_t>();
    g_ps.weapon = in.Take<uint8_t>();
    g_ps.commandTime = in.Take<int>();
    g_ps.origin[0] = static_cast<float>(in.Take<int16_t>() % 1000);
    g_ps.origin[1] = static_cast<float>(in.Take<int16_t>() % 1000);
    g_ps.origin[2] = static_cast<float>(in.Take<uint8_t>());
    // One error site for the whole stream: a script ban of every stance drops the player and ends it.
    try
    {
        ComErrorSite site;
        usercmd_s previous{};
        for (int commands = 0; in.size > 0 && commands < kMaxCommands; ++commands)
        {
            usercmd_s cmd{};
            // Mostly a frame or two (a step back in time is a stale command, skipped), at times a long
            // catch-up.
            int8_t step = in.Take<int8_t>();
            long long time =
                static_cast<long long>(g_ps.commandTime) + (step == kCatchUpStep ? kCatchUpMsec : step);
            cmd.serverTime = static_cast<int>(time < INT_MIN ? INT_MIN : time > INT_MAX ? INT_MAX : time);
            cmd.buttons = in.Take<int>();
            for (int& angle : cmd.angles)
                angle = in.Take<int16_t>();
            cmd.forwardmove = in.Take<int8_t>();
            cmd.rightmove = in.Take<int8_t>();
            cmd.upmove = in.Take<int8_t>();
            cmd.weapon = in.Take<uint8_t>();

            PM_ClearMoveRequest(&g_pm);
            g_pm.ps = &g_ps;
            g_pm.cmd = cmd;
            g_pm.oldcmd = previous;
            g_pm.handler = handler;
            g_pm.localClientNum = handler ? -1 : 0;
            g_pm.tracemask = MASK_PLAYERSOLID_CLIENT;
            int before = g_ps.commandTime;
            int target = cmd.serverTime;
            Pmove(&g_pm);
            if (g_ps.commandTime != (target < before ? before : target))
                abort();
            previous = cmd;
        }
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
