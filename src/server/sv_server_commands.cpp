// Reliable server commands: formatting and broadcasting, the 128-slot ring of each client with the
// replacement of superseded commands and the culling of droppable ones, and the overflow that ends a
// client's connection; the lookup of a client by its address.
#include "server/sv_local.h"

#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "server/msg_delta.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
// Formats server commands and puts them into each client's ring, where a number masked to the
// ring's size picks the slot. SV_SendServerCommand formats the text once and hands it to
// SV_AddServerCommand for one client or for all that are far enough connected. There, commands may
// be culled or replaced before the new one is stored under reliableSequence. Three counters divide
// the ring: up to reliableAcknowledge commands are done with, up to reliableSent they have gone
// out and keep their numbers, and only those after that may be moved or removed.
constexpr int TEMP_SERVER_COMMAND_BUF_SIZE = 32768;
// From this many outstanding commands on, droppable ones are culled and new droppable ones refused.
constexpr int RELIABLE_CULL_THRESHOLD = 64;
// One more than the ring holds: the command that does not fit.
constexpr int RELIABLE_OVERFLOW = MAX_RELIABLE_COMMANDS + 1;
constexpr int EXPAND_NEWLINES_CHARS = 1024;

// The text of a server command being formatted ("tempServerCommandBuf").
alignas(32) char tempServerCommandBuf[TEMP_SERVER_COMMAND_BUF_SIZE];

svscmd_info_t& SV_ReliableSlot(client_t* cl, int number)
{
    // With 128 slots, command 130 lies in slot 2, where command 2 was. The mask works only for a
    // power of two, which the assertion below ensures.
    return cl->reliableCommandInfo[number & (MAX_RELIABLE_COMMANDS - 1)];
}
static_assert((MAX_RELIABLE_COMMANDS & (MAX_RELIABLE_COMMANDS - 1)) == 0);

int SV_ClientSlotCount()
{
    // Gives 0 before the clients or the dvar exist, so loops over the slots do nothing then.
    return svs.clients && sv_maxclients ? sv_maxclients->current.integer : 0;
}

// The text after a command's kind letter and its blank.
const char* SV_CommandBody(const char* cmd)
{
    // "d 5 x" gives "5 x"; a lone letter gives an empty text instead of a pointer past its
    // terminator.
    return cmd[0] && cmd[1] ? cmd + 2 : "";
}

// Finds the first unsent reliable command that the new one makes needless and returns its number,
// or -1. Text that is wholly equal is enough for any kind; otherwise the kind letter decides
// below.
int SV_CanReplaceServerCommand(client_t* cl, const char* cmd)
{
    const char kind = cmd[0];
    // The parts of a long config string must arrive in order, each one.
    if (!kind || kind == 'x' || kind == 'y' || kind == 'z')
        return -1;
    for (int n = cl->reliableSent + 1; n <= cl->reliableSequence; ++n)
    {
        const svscmd_info_t& queued = SV_ReliableSlot(cl, n);
        if (queued.type == SV_CMD_CAN_IGNORE || queued.cmd[0] != kind)
            continue;
        if (!strcmp(queued.cmd + 1, cmd + 1))
            return n;
        switch (kind)
        {
        case 'd':
        case 'v':
            // These kinds are replaced only for the same first token: "d 5 new" takes the place of
            // "d 5 old" but leaves "d 6 old" queued.
            if (SV_IsFirstTokenEqual(SV_CommandBody(queued.cmd), SV_CommandBody(cmd)))
                return n;
            break;
        case '(':
        case 'C':
        case 'D':
        case 'a':
        case 'b':
        case 'o':
        case 'p':
        case 'q':
        case 'r':
        case 't':
            // For these kinds the letter alone is enough: a newer command replaces the queued one
            // whatever its text.
            return n;
        default:
            break;
        }
    }
    return -1;
}

void SV_PrintReliableCommand(int number, int time, const char* text)
{
    Com_Printf(CON_CHANNEL_SERVER, "cmd %5d: %8d: %s\n", number, time, text);
}
} // namespace

bool SV_IsFirstTokenEqual(const char* a, const char* b)
{
    for (; *a && *b && *a != ' ' && *b != ' '; ++a, ++b)
    {
        if (*a != *b)
            return false;
    }
    // The loop stops when either token ends, so both must have ended here. "12 a" and "123 b"
    // agree for two characters but are not equal; two empty texts are.
    return (!*a || *a == ' ') && (!*b || *b == ' ');
}

// Moves the unsent reliable commands together over the droppable ones, keeping their order. With
// 10 sent, 11 and 13 droppable and 12 reliable, 12 moves to 11 and reliableSequence becomes 11.
void SV_CullIgnorableServerCommands(client_t* cl)
{
    int to = cl->reliableSent + 1;
    for (int from = to; from <= cl->reliableSequence; ++from)
    {
        const svscmd_info_t& command = SV_ReliableSlot(cl, from);
        if (command.type != SV_CMD_RELIABLE)
            continue;
        if ((from & (MAX_RELIABLE_COMMANDS - 1)) != (to & (MAX_RELIABLE_COMMANDS - 1)))
            SV_ReliableSlot(cl, to) = command;
        ++to;
    }
    cl->reliableSequence = to - 1;
}

void SV_AddServerCommand(client_t* cl, svscmd_type type, const char* cmd)
{
    if (cl->bIsTestClient)
        return;
    if (cl->reliableSequence - cl->reliableAcknowledge >= RELIABLE_CULL_THRESHOLD ||
        cl->header.state != CS_ACTIVE)
    {
        // Must come before the search for a command to replace, since culling changes the numbers
        // that search returns.
        SV_CullIgnorableServerCommands(cl);
        if (type == SV_CMD_CAN_IGNORE)
            return;
    }
    const int replaced = SV_CanReplaceServerCommand(cl, cmd);
    if (replaced >= 0)
    {
        // Closes the gap so that the new command comes last, under a number already in use. If 12
        // of 11 to 14 is replaced, 13 and 14 move down by one and the new command becomes 14;
        // reliableSequence does not grow.
        for (int n = replaced; n < cl->reliableSequence; ++n)
            SV_ReliableSlot(cl, n) = SV_ReliableSlot(cl, n + 1);
    }
    else
    {
        ++cl->reliableSequence;
    }

    static const char overflowCommand[] = "w \"EXE_SERVERCOMMANDOVERFLOW\"";
    if (cl->reliableSequence - cl->reliableAcknowledge == RELIABLE_OVERFLOW)
    {
        Com_Printf(CON_CHANNEL_SERVER, "===== pending server commands =====\n");
        int n = cl->reliableAcknowledge + 1;
        for (; n <= cl->reliableSequence; ++n)
        {
            const svscmd_info_t& queued = SV_ReliableSlot(cl, n);
            SV_PrintReliableCommand(n, queued.time, queued.cmd);
        }
        SV_PrintReliableCommand(n, svs.time, cmd);
        Com_Printf(CON_CHANNEL_SERVER, "ERROR: ran out of reliable commands\n");
        NET_OutOfBandPrint(NS_SERVER, cl->header.netchan.remoteAddress, "disconnect");
        SV_DelayDropClient(cl, "EXE_SERVERCOMMANDOVERFLOW");
        // The command that did not fit is given up and this one is stored in its place. It is made
        // reliable so that a later cull cannot remove it. Its slot is that of the oldest
        // unacknowledged command: with 10 acknowledged, 139 and 11 share slot 11.
        cmd = overflowCommand;
        type = SV_CMD_RELIABLE;
    }

    const int number = cl->reliableSequence;
    svscmd_info_t& slot = SV_ReliableSlot(cl, number);
    MSG_WriteReliableCommandToBuffer(cmd, slot.cmd, sizeof(slot.cmd));
    slot.time = svs.time;
    slot.type = type;
    if (Dvar_BoolValue(sv_debugReliableCmds))
    {
        Com_Printf(CON_CHANNEL_SERVER, "buffered str cmd# %5d for %s: svs.time %8d: %s\n",
                   number & (MAX_RELIABLE_COMMANDS - 1), cl->name, slot.time, slot.cmd);
    }
}

// A null client means a broadcast to every slot from CS_CLIENTLOADING on. The text is built in one
// shared buffer, so calls must not overlap and no argument may point into that buffer; longer text
// is cut to fit.
void SV_SendServerCommand(client_t* cl, svscmd_type type, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vsnprintf(tempServerCommandBuf, sizeof(tempServerCommandBuf), fmt, args);
    va_end(args);
    if (cl)
    {
        SV_AddServerCommand(cl, type, tempServerCommandBuf);
        return;
    }
    if (Dvar_IntValue(com_dedicated) && !strncmp(tempServerCommandBuf, "print", 5))
        Com_Printf(CON_CHANNEL_SERVER, "broadcast: %s\n", SV_ExpandNewlines(tempServerCommandBuf));
    const int slots = SV_ClientSlotCount();
    for (int i = 0; i < slots; ++i)
    {
        if (svs.clients[i].header.state >= CS_CLIENTLOADING)
            SV_AddServerCommand(&svs.clients[i], type, tempServerCommandBuf);
    }
}

const char* SV_ExpandNewlines(const char* in)
{
    // The result is overwritten by the next call, so it must be used or copied before then.
    static char string[EXPAND_NEWLINES_CHARS];
    int l = 0;
    // Leaves room for a two-character escape and the terminator: the last pass can start at 1020
    // and end at 1022, where the zero goes. Longer text is cut.
    for (; *in && l < EXPAND_NEWLINES_CHARS - 3; ++in)
    {
        if (*in == '\n')
        {
            string[l++] = '\\';
            string[l++] = 'n';
        }
        else if (*in != 0x14 && *in != 0x15)
        {
            string[l++] = *in;
        }
    }
    string[l] = 0;
    return string;
}

void SV_NotifyClientsOfNewReportedState(int clientNum, connstate_t state)
{
    const int slots = SV_ClientSlotCount();
    if (clientNum < 0 || clientNum >= slots)
    {
        Com_Printf(CON_CHANNEL_SERVER, "Unknown client %i\n", clientNum);
        return;
    }
    char text[64];
    Com_sprintf(text, sizeof(text), "newClientState %i %i", clientNum, static_cast<int>(state));
    for (int i = 0; i < slots; ++i)
    {
        // Every slot in use is told, including the client whose state changed. The message goes
        // out of band and so takes no place in the reliable rings.
        if (svs.clients[i].header.state != CS_FREE)
            NET_OutOfBandPrint(NS_SERVER, svs.clients[i].header.netchan.remoteAddress, text);
    }
}

client_t* SV_FindClientByAddress(netadr_t from, int qport)
{
    const int num = SV_FindClientNumByAddress(from, qport);
    return num < 0 ? nullptr : &svs.clients[num];
}

int SV_FindClientNumByAddress(netadr_t from, int qport)
{
    const int slots = SV_ClientSlotCount();
    for (int i = 0; i < slots; ++i)
    {
        const client_t* cl = &svs.clients[i];
        // Free slots are passed over, so an address left in one cannot match; the lowest matching
        // slot wins.
        if (cl->header.state != CS_FREE && NET_CompareBaseAdr(from, cl->header.netchan.remoteAddress))
            return i;
    }
    return -1;
}
