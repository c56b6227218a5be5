// Runs streams of arbitrary user commands (times, buttons, angles, sticks) through the player move on
// either side, across the movement level, from a player state whose place, movement type, flags and
// weapon state come from the input.
#include "bgame/bg_local.h"
#include "bgame/bg_public.h"
#include "bgame/bg_vec.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "fuzz/fuzz_engine.h"
#include "tools/pm_analytic_world.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// The bytes a stream uses: the start state, then each command. An input that stops early reads as if
// padded with zeros, and a command is run only when at least one of its bytes is there.
constexpr size_t kStateBytes = 21;
constexpr size_t kCommandBytes = 15;

// Each slice of a move costs as much as the fuzzer's own bookkeeping of a run, and every extra command
// multiplies the hit counts the fuzzer tells apart, so a stream is a command and its follow-up; the start
// state already comes from the input.
constexpr int kMaxCommands = 2;

// Mostly a frame (a step back in time is a stale command, skipped), at times two slices; one value is a
// long catch-up, taken once per stream: it slices a whole second, and repeated it made most of the work.
int TakeStep(int8_t step, bool& caughtUp)
{
    const bool catchUp = step == -128;
    const int longStep = caughtUp ? 0 : 5000;
    caughtUp |= catchUp;
    return catchUp ? longStep : int{step};
}

// A command time as the clock can hold it: the step is added in 64 bits and clamped to the int range.
int ClampToInt(long long time)
{
    const long long below = -static_cast<long long>(time < INT_MIN);
    const long long above = -static_cast<long long>(time > INT_MAX);
    time = (INT_MIN & below) | (time & ~below);
    return static_cast<int>((INT_MAX & above) | (time & ~above));
}

// Fields are read at fixed places from one zero-padded copy, so that the harness's own length checks
// add neither branches to what the fuzzer counts nor a copy per field.
struct Fields
{
    const uint8_t* at;
    template <class T> T Take()
    {
        T value;
        memcpy(&value, at, sizeof(T));
        at += sizeof(T);
        return value;
    }
};

pmove_t g_pm; // kept across runs as callers keep theirs, proximity cache included
playerState_s g_ps;

// The movement level's analytic twin answers the traces and the water queries (no clip map: the
// proximity cache is off); it is set up once for the whole process.
NO_FUZZ_COVERAGE void LoadLevelOnce()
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
    uint8_t bytes[kStateBytes + kMaxCommands * kCommandBytes] = {};
    std::copy_n(data, size < sizeof(bytes) ? size : sizeof(bytes), bytes); // data may be null when empty
    Fields in{bytes};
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
        bool caughtUp = false;
        for (int commands = 0;
             size > kStateBytes + size_t(commands) * kCommandBytes && commands < kMaxCommands; ++commands)
        {
            usercmd_s& cmd = g_pm.cmd;
            long long time = static_cast<long long>(g_ps.commandTime) + TakeStep(in.Take<int8_t>(), caughtUp);
            cmd.serverTime = ClampToInt(time);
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
            if (g_ps.commandTime != std::max(target, before))
                abort();
        }
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
