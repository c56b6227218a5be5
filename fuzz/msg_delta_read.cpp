// Reads arbitrary bytes as a received payload: unwrapped by its method byte, then the delta reads of a
// message: a player state against none and against the first, a HUD list, and a chain of user commands.
#include "fuzz/fuzz_engine.h"

#include "bgame/bg_public.h"
#include "core/com_print.h"
#include "server/msg_delta.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr int MAX_FUZZ_USERCMDS = 32;
constexpr int FUZZ_COMMAND_KEY = 0x2F5A1C3B;

unsigned char g_unwrapped[MSG_DECOMPRESS_BUFFER_SIZE];
playerState_s g_first;
playerState_s g_second;
hudelem_s g_hud[MAX_HUDELEMS_TOTAL];
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        com_printsDroppedForTest = true;
        started = true;
    }
    if (size > static_cast<size_t>(MSG_DECOMPRESS_BUFFER_SIZE))
        return 0;
    int length = MSG_ReadBitsCompress(data, static_cast<int>(size), g_unwrapped, sizeof(g_unwrapped));
    msg_t msg;
    MSG_Init(&msg, g_unwrapped, sizeof(g_unwrapped));
    msg.cursize = length;

    const int time = 100000;
    MSG_ReadDeltaPlayerstate(0, &msg, time, nullptr, &g_first, true);
    MSG_ReadDeltaPlayerstate(0, &msg, time + 50, &g_first, &g_second, true);
    MSG_ReadDeltaHudElems(&msg, time, g_second.hud, g_hud, MAX_HUDELEMS_TOTAL);

    usercmd_s from;
    MSG_SetDefaultUserCmd(&g_second, &from);
    for (int i = 0; i < MAX_FUZZ_USERCMDS && !msg.overflowed; ++i)
    {
        usercmd_s to;
        MSG_ReadDeltaUsercmdKey(&msg, FUZZ_COMMAND_KEY, &from, &to);
        from = to;
    }
    return 0;
}
