// Runs streams of arbitrary user commands (times, buttons, angles, sticks) through the player move on
// either side, across the movement level, from a player state whose place, movement type, flags and
// weapon state come from the input.
#include "bgame/bg_local.h"
#include "bgame/bg_public.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "fuzz/fuzz_engine.h"
#include "tools/pm_analytic_world.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
struct Reader
{
    const uint8_t* data;
    size_t size;

    template <class T> T Take()
    {
        T value{};
        size_t n = size < sizeof(T) ? size : sizeof(T);
        memcpy(&value, data, n);
        data += n;
        size -= n;
        return value;
    }
};

pmove_t g_pm; // kept across runs as callers keep theirs, proximity cache included
playerState_s g_ps;

// The movement level's analytic twin answers the traces and the water queries (no clip map: the
// proximity cache is off); it is set up once for the whole process.
void LoadLevelOnce()
{
    static bool loaded;
    if (loaded)
        return;
    Fuzz_StartEngineOnce();
    Cmd_Init();
    Dvar_Init();
    BG_RegisterDvars();
    PMW_SetWorld(PMW_MovementWorld());
    pm_traceHook = PMW_Trace;
    pm_waterHeightHook = PMW_WaterHeight;
    pm_proximityCacheOff = true;
    loaded = true;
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
    PM_ClearMoveRequest(&g_pm);
    g_pm.ps = &g_ps;
    uint8_t setup = in.Take<uint8_t>();
    g_pm.handler = setup & 1;
    g_pm.localClientNum = g_pm.handler ? -1 : 0;
    g_pm.tracemask = MASK_PLAYERSOLID_CLIENT;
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
        for (int commands = 0; in.size > 0 && commands < 4; ++commands) // a client sends a few per frame
        {
            usercmd_s& cmd = g_pm.cmd;
            // Mostly a frame or two, at times a long catch-up.
            int8_t step = in.Take<int8_t>();
            long long time = static_cast<long long>(g_ps.commandTime) + (step == -128 ? 5000 : step);
            cmd.serverTime = static_cast<int>(time < INT_MIN ? INT_MIN : time > INT_MAX ? INT_MAX : time);
            cmd.buttons = in.Take<int>();
            for (int& angle : cmd.angles)
                angle = in.Take<int16_t>();
            cmd.forwardmove = in.Take<int8_t>();
            cmd.rightmove = in.Take<int8_t>();
            cmd.upmove = in.Take<int8_t>();
            cmd.weapon = in.Take<uint8_t>();
            int before = g_ps.commandTime;
            int target = cmd.serverTime;
            Pmove(&g_pm);
            if (g_ps.commandTime != (target < before ? before : target))
                abort();
        }
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
