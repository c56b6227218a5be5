// Arbitrary bytes as the reliable commands a save owes the local client: the count, then each command's
// text, time and kind, appended to the client's ring. Commands that load are saved again.
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "fuzz/fuzz_engine.h"
#include "game/g_save_memory.h"
#include "server/sv_local.h"
#include "tests/support/save_stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    static client_t client;
    if (!started)
    {
        Fuzz_StartEngineOnce();
        Dvar_Init();
        Com_InitHunkMemory();
        MemFile_AllocSaveBuffer(true);
        started = true;
    }
    // A client that has acknowledged all it was sent, with the ring part-way round.
    std::memset(static_cast<void*>(&client), 0, sizeof(client));
    client.reliableSequence = MAX_RELIABLE_COMMANDS + 5;
    client.reliableAcknowledge = client.reliableSequence;
    svs.clients = &client;

    SaveGame* save = SaveStream_FeedCommittedSave(data, size);
    try
    {
        ComErrorSite site;
        SV_LoadServerCommands(0, save);
        MemFile_InitForWriting(&save->server_memFile, false, true, false);
        SV_SaveServerCommands(0, save);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    svs.clients = nullptr;
    return 0;
}
