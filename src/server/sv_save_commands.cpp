// The server's reliable commands still owed to a client, carried in a save and appended to the ring
// again when the save is loaded.
#include "server/sv_local.h"

#include "game/g_save_fields.h"
#include "game/g_save_memory.h"

#include <cstring>

void SV_SaveServerCommands(int clientNum, SaveGame* save)
{
    const client_t* cl = &svs.clients[clientNum];
    int start = cl->reliableAcknowledge + 1;
    // A command beginning with '5' makes the client's state that the save restores anyway: what it
    // was owed before the first of them is not carried over.
    for (int i = start; i <= cl->reliableSequence; ++i)
    {
        if (cl->reliableCommandInfo[i & (MAX_RELIABLE_COMMANDS - 1)].cmd[0] == '5')
        {
            start = i + 1;
            break;
        }
    }
    G_SaveWriteInt(cl->reliableSequence - start + 1, save);
    for (int i = start; i <= cl->reliableSequence; ++i)
    {
        const svscmd_info_t& info = cl->reliableCommandInfo[i & (MAX_RELIABLE_COMMANDS - 1)];
        SaveMemory_SaveWrite(info.cmd, sizeof(info.cmd), save, true);
        G_SaveWriteInt(info.time, save);
        G_SaveWriteInt(info.type, save);
    }
}

void SV_LoadServerCommands(int clientNum, SaveGame* save)
{
    client_t* cl = &svs.clients[clientNum];
    const int count = G_SaveReadInt(save);
    if (count < 0 || count > MAX_RELIABLE_COMMANDS)
        G_SaveBad();
    for (int i = 1; i <= count; ++i)
    {
        svscmd_info_t& info =
            cl->reliableCommandInfo[(cl->reliableSequence + i) & (MAX_RELIABLE_COMMANDS - 1)];
        SaveMemory_LoadRead(info.cmd, sizeof(info.cmd), save, true);
        info.cmd[sizeof(info.cmd) - 1] = 0;
        info.time = G_SaveReadInt(save);
        const int type = G_SaveReadInt(save);
        if (type != SV_CMD_CAN_IGNORE && type != SV_CMD_RELIABLE)
            G_SaveBad();
        info.type = svscmd_type(type);
    }
    cl->reliableSequence += count;
}
