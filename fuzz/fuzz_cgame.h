// The records a client game works on in a target that does not start one: its per-local-client tables
// and the client's own records, made once for the process and cleared before each run with a fresh
// variable registry holding the client game's variables, so that what one input set (a dvar the "v"
// command made, a weapon chosen) does not reach the next. The client is active on the level.
#pragma once

#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "client/cl_local.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "fuzz/fuzz_engine.h"
#include "render/r_draw2d.h"
#include "render/r_dvars.h"
#include "support/cg_arrays.h"

#include <cstring>
#include <memory>

struct FuzzCgRecords
{
    CgArrays arrays;
    std::unique_ptr<clientActive_t> client = std::make_unique<clientActive_t>();
    std::unique_ptr<clientConnection_t> connection = std::make_unique<clientConnection_t>();
};

inline void FuzzCg_RegisterDvars()
{
    com_sv_running = Dvar_RegisterBool("sv_running", false, DVAR_ROM, "");
    CG_RegisterDvars();
    R_RegisterDvars();
}

// The process's records, made on the first call.
inline FuzzCgRecords* FuzzCg_Start()
{
    static FuzzCgRecords* records;
    if (records)
        return records;
    Fuzz_StartEngineOnce();
    // Commands the server's letters queue ("t" deploys) go to the command buffer the engine starts with.
    Cbuf_Init();
    com_printsDroppedForTest = true;
    records = new FuzzCgRecords;
    cgArray = records->arrays.cg.get();
    clients = records->client.get();
    clientConnections = records->connection.get();
    return records;
}

inline void FuzzCg_Reset(FuzzCgRecords* r)
{
    Fuzz_ResetRegistry(FuzzCg_RegisterDvars);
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
    // The frame the process opened at its start is emptied, so every run's draws find room in its list.
    R_ClearDrawLog();
    Com_ClearCallTrace();
}
