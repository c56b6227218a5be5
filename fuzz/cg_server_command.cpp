// Reads arbitrary bytes as reliable commands from the server as the local client keeps them: up to
// sixteen texts, split at zero bytes, are queued in the client's command ring and executed as a frame
// executes them, through the client's own handling (config strings, restarts, disconnects) and the
// client game's interpreter of the server's letters. Every run starts from cleared client-game records,
// an empty config-string store, a fresh variable registry holding the client game's variables and the
// sound mix as start-up leaves it (so the sound letters reach the bus-volume and room stacks), so what
// one input set (a dvar the "v" command made, a weapon chosen, a room set) does not reach the next.
#include "fuzz/fuzz_cgame.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_servercmds.h"
#include "client/cl_local.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "support/cg_arrays.h"
#include "support/sound_mix.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr int MAX_COMMANDS = 16; // well inside the ring of 128

void Reset(FuzzCgRecords* r)
{
    FuzzCg_Reset(r);
    cg_waitingScriptMenu = {};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzCgRecords* r = FuzzCg_Start();
    Reset(r);
    const SoundMixScope mix({"effects", "voice", "music"}, {"stone", "UNDERWATER"});
    clientConnection_t* clc = r->connection.get();
    int count = 0;
    for (size_t at = 0; at < size && count < MAX_COMMANDS; ++count)
    {
        const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + at, 0, size - at));
        const size_t length = (end ? static_cast<size_t>(end - data) : size) - at;
        char* slot = clc->serverCommands[(count + 1) & (CL_MAX_RELIABLE_COMMANDS - 1)];
        const size_t kept = length < CL_RELIABLE_COMMAND_CHARS - 1 ? length : CL_RELIABLE_COMMAND_CHARS - 1;
        std::memcpy(slot, data + at, kept);
        slot[kept] = 0;
        at += length + 1;
    }
    clc->serverCommandSequence = count;
    try
    {
        ComErrorSite site;
        CG_ExecuteNewServerCommands(0, count);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
