// Arbitrary bytes as the props' block of a game state, read into a small hand-built level for local
// client 0: records naming no prop, cut records and any float bits are dropped or read whole, never
// followed outside the level's arrays. Every run starts from the level as placed.
#include "fuzz/fuzz_engine.h"

#include "core/com_print.h"
#include "database/db_local.h"
#include "server/msg.h"
#include "tests/effects/dynent_level.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
unsigned char s_message[MAX_MSGLEN];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        Dvar_Init();
        com_printsDroppedForTest = true;
        started = true;
    }
    if (size > sizeof(s_message))
        return 0;
    // The physics start registers its dvars and names its sounds in the server's strings: fresh ones a run.
    Fuzz_ResetRegistry(nullptr);
    DB_ResetRegistryForTest(); // and looks its sounds up, leaving a default entry for each it lacks
    DynEntTestLevel level(3, 2);
    std::memcpy(s_message, data, size);
    msg_t msg;
    MSG_Init(&msg, s_message, sizeof(s_message));
    msg.cursize = static_cast<int>(size);
    try
    {
        ComErrorSite site;
        DynEnt_ReadGameState(msg, 0);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
