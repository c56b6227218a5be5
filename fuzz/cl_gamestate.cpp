// Reads arbitrary bytes as a server message as the local client reads it behind the channel's
// sequence: the reliable acknowledge, then the client's own reader over the wrapped rest (server
// commands, game states with their config strings and blocks, snapshots).
#include "fuzz/fuzz_engine.h"

#include "client/cl_parse.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "server/msg.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
unsigned char s_message[MAX_MSGLEN];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<clientActive_t> cl;
    static std::unique_ptr<clientConnection_t> clc;
    if (!cl)
    {
        Fuzz_StartEngineOnce();
        com_printsDroppedForTest = true;
        com_sv_running = Dvar_RegisterBool("sv_running", false, DVAR_ROM, "");
        cl.reset(new clientActive_t{});
        clc.reset(new clientConnection_t{});
        clients = cl.get();
        clientConnections = clc.get();
    }
    if (size > sizeof(s_message))
        return 0;
    memcpy(s_message, data, size);
    memset(static_cast<void*>(cl.get()), 0, sizeof(*cl));
    memset(static_cast<void*>(clc.get()), 0, sizeof(*clc));
    cl->gameState.dataCount = 1;
    clc->serverMessageSequence = 10;
    msg_t msg;
    MSG_Init(&msg, s_message, sizeof(s_message));
    msg.cursize = static_cast<int>(size);
    try
    {
        ComErrorSite site;
        MSG_ReadLong(&msg);
        if (!msg.overflowed)
            CL_ParseServerMessage(0, &msg);
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    return 0;
}
