// Runs streams of arbitrary user commands (times, buttons, angles, sticks) through the player move on
// either side, from a player state whose movement type, flags and weapon state come from the input.
#include "bgame/bg_local.h"
#include "bgame/bg_public.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "fuzz/fuzz_engine.h"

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

// No clip map is loaded: every trace meets open space.
void OpenSpaceTrace(trace_t* results, const float*, const float*, const float*, const float*, int, int,
                    const col_prim_t*, int)
{
    *results = trace_t{};
    results->fraction = 1.0f;
}

void StartOnce()
{
    static bool started;
    if (started)
        return;
    Fuzz_StartEngineOnce();
    Cmd_Init();
    Dvar_Init();
    BG_RegisterDvars();
    pm_traceHook = OpenSpaceTrace;
    started = true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    Reader in{data, size};
    g_ps = playerState_s{};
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
    for (int commands = 0; in.size > 0 && commands < 16; ++commands) // a client sends a few per frame
    {
        usercmd_s& cmd = g_pm.cmd;
        long long time = static_cast<long long>(g_ps.commandTime) + in.Take<int16_t>();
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
    return 0;
}
