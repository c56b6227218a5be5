// Reads arbitrary bytes as reliable commands from the server as the local client keeps them: up to
// sixteen texts, split at zero bytes, are queued in the client's command ring and executed as a frame
// executes them, through the client's own handling (config strings, restarts, disconnects) and the
// client game's interpreter of the server's letters. Every run starts from cleared client-game records,
// an empty config-string store and a fresh variable registry holding the client game's variables, so
// what one input set (a dvar the "v" command made, a weapon chosen) does not reach the next.
#include "fuzz/fuzz_engine.h"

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

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr int MAX_COMMANDS = 16; // well inside the ring of 128

void RegisterDvars()
{
    com_sv_running = Dvar_RegisterBool("sv_running", false, DVAR_ROM, "");
    CG_RegisterDvars();
}

struct Records
{
    CgArrays arrays;
    std::unique_ptr<clientActive_t> client = std::make_unique<clientActive_t>();
    std::unique_ptr<clientConnection_t> connection = std::make_unique<clientConnection_t>();
};

Records* Start()
{
    static Records* records;
    if (records)
        return records;
    Fuzz_StartEngineOnce();
    com_printsDroppedForTest = true;
    records = new Records;
    cgArray = records->arrays.cg.get();
    clients = records->client.get();
    clientConnections = records->connection.get();
    return records;
}

void Reset(Records* r)
{
    Fuzz_ResetRegistry(RegisterDvars);
    std::memset(static_cast<void*>(r->arrays.cg.get()), 0, sizeof(cg_s));
    std::memset(static_cast<void*>(r->arrays.cgs.get()), 0, sizeof(cgs_t));
    std::memset(static_cast<void*>(r->arrays.entities.get()), 0, sizeof(centity_s) * CG_MAX_ENTITIES);
    std::memset(static_cast<void*>(r->arrays.weapons.get()), 0, sizeof(weaponInfo_s) * CG_MAX_WEAPON_INFOS);
    std::memset(static_cast<void*>(r->client.get()), 0, sizeof(clientActive_t));
    std::memset(static_cast<void*>(r->connection.get()), 0, sizeof(clientConnection_t));
    r->client->gameState.dataCount = 1;
    clientUIActives[0] = {};
    clientUIActives[0].active = true;
    clientUIActives[0].isRunning = true;
    clientUIActives[0].connectionState = CA_ACTIVE;
    cg_waitingScriptMenu = {};
    Com_ClearCallTrace();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Records* r = Start();
    Reset(r);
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
