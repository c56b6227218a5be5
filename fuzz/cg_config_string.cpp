// Reads arbitrary bytes as changes of config strings as the local client receives them: each record is
// a two-byte big-endian index (taken modulo the config-string count, so every index is reached) and a
// text up to the next zero byte. The client stores each text in its config-string store and the client
// game's dispatch hands it to the consumer of its index (models, effects, shell shocks, objectives,
// vision sets, fog, vehicles...). Every run starts from cleared client-game records, an empty store and
// a fresh variable registry holding the client game's variables.
#include "fuzz/fuzz_engine.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_servercmds.h"
#include "client/cl_local.h"
#include "client/cl_parse.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "server/server.h"
#include "support/cg_arrays.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr int MAX_RECORDS = 64;
constexpr size_t INDEX_BYTES = 2;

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
    Com_ClearCallTrace();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Records* r = Start();
    Reset(r);
    try
    {
        ComErrorSite site;
        size_t at = 0;
        for (int record = 0; record < MAX_RECORDS && at + INDEX_BYTES <= size; ++record)
        {
            const int index = ((data[at] << 8) | data[at + 1]) % MAX_CONFIGSTRINGS;
            at += INDEX_BYTES;
            const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + at, 0, size - at));
            const size_t length = (end ? static_cast<size_t>(end - data) : size) - at;
            CL_ConfigstringModifiedInternal(0, index, reinterpret_cast<const char*>(data + at),
                                            static_cast<int>(length));
            CG_ConfigStringModifiedInternal(0, index);
            at += length + 1;
        }
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
