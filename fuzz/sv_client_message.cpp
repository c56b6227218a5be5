// Reads arbitrary bytes as the body of a sequenced packet from the connected local client, behind the
// header the packet handler has read: the server unwraps it and runs its client commands and user
// commands. The same body goes to a client whose game state is loading and then, as its next packet, to
// the client in whatever state the first left it (in the world, or dropped).
#include "fuzz/fuzz_engine.h"

#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/hunk.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_main.h"
#include "game/g_server.h"
#include "script/scr_variable.h"
#include "server/msg.h"
#include "server/net_loopback.h"
#include "server/sv_local.h"
#include "tools/cm_builder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr int FUZZ_LEVEL_ID = 0x31;

client_t s_slots[MAX_CLIENTS];
unsigned char s_packet[MAX_MSGLEN];
unsigned char s_drain[MAX_MSGLEN];
unsigned int s_scriptId; // the slot's script object, kept while no run frees it

void SvClientFuzz_Start()
{
    Fuzz_StartEngineOnce();
    com_printsDroppedForTest = true;
    Com_InitHunkMemory();
    Fuzz_ResetRegistry(SV_RegisterDvars);
    Netchan_Init(0);
    Scr_InitVariables(SCRIPTINSTANCE_SERVER);
    // The game's tables and variables as a level start leaves them, on a floor for the player's moves
    // and without the level's scripts.
    G_RegisterDvars();
    level = {};
    G_InitGameRecords();
    static std::unique_ptr<CMB_Map> world;
    CMB_Description d;
    d.materials.push_back({"metal", 13 << 20, CONTENTS_SOLID});
    const float mins[3] = {-2048, -2048, -16};
    const float maxs[3] = {2048, 2048, 0};
    CMB_AddBox(&d, mins, maxs, CONTENTS_SOLID, 0);
    world = CMB_Build(d);
    CMB_Install(world.get());
    CM_InitAllThreadData();
    cm.isInUse = 1;
    CM_ClearWorld();
    svs.clients = s_slots;
    sv.checksumFeed = 0x2468ACE;
    Dvar_SetInt(sv_serverid, FUZZ_LEVEL_ID);
}

client_t* SvClientFuzz_Slot()
{
    client_t* cl = &s_slots[0];
    memset(cl, 0, sizeof(*cl));
    netadr_t adr{};
    adr.type = NA_LOOPBACK;
    Netchan_Setup(NS_SERVER, &cl->header.netchan, adr, 0, reinterpret_cast<char*>(cl->netchanOutgoingBuffer),
                  sizeof(cl->netchanOutgoingBuffer), reinterpret_cast<char*>(cl->netchanIncomingBuffer),
                  sizeof(cl->netchanIncomingBuffer));
    cl->header.state = CS_CLIENTLOADING;
    cl->serverId = FUZZ_LEVEL_ID;
    cl->gentity = reinterpret_cast<gentity_s*>(sv.gentities);
    cl->rate = 5000;
    cl->snapshotMsec = 50;
    I_strncpyz(cl->name, "player", sizeof(cl->name));
    I_strncpyz(cl->userinfo, "\\name\\player", sizeof(cl->userinfo));
    // Two server commands, the first acknowledged: its text is part of the key of the moves.
    cl->reliableSequence = 2;
    cl->reliableAcknowledge = 1;
    I_strncpyz(cl->reliableCommandInfo[1].cmd, "print \"one\"", MAX_RELIABLE_COMMAND_CHARS);
    I_strncpyz(cl->reliableCommandInfo[2].cmd, "print \"two\"", MAX_RELIABLE_COMMAND_CHARS);
    cl->messageAcknowledge = 2;
    cl->gamestateMessageNum = 1;
    if (!s_scriptId)
        s_scriptId = Scr_AllocArray(SCRIPTINSTANCE_SERVER);
    cl->scriptId = static_cast<uint16_t>(s_scriptId);
    return cl;
}

void SvClientFuzz_DrainClientSide()
{
    msg_t msg;
    MSG_Init(&msg, s_drain, sizeof(s_drain));
    netadr_t from;
    while (NET_GetLoopPacket(NS_CLIENT1, &from, &msg))
    {
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started;
    if (!started)
    {
        SvClientFuzz_Start();
        started = true;
    }
    if (size > sizeof(s_packet))
        return 0;
    memcpy(s_packet, data, size);
    svs.time = 10000;
    Com_ClearCallTrace();
    client_t* cl = SvClientFuzz_Slot();
    try
    {
        for (int pass = 0; pass < 2; ++pass)
        {
            msg_t msg;
            MSG_Init(&msg, s_packet, sizeof(s_packet));
            msg.cursize = static_cast<int>(size);
            SV_ExecuteClientMessage(cl, &msg);
        }
    }
    catch (const ComErrorUnwind&)
    {
        com_errorEntered = 0;
    }
    Cmd_ComErrorCleanup();
    s_scriptId = cl->scriptId;
    SvClientFuzz_DrainClientSide();
    return 0;
}
