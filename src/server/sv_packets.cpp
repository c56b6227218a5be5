// Every packet the server's packet pass delivers: sequenced packets matched to their client, checked
// and handed to the client-message reader; connectionless ones read as a text command and answered
// (status and info queries) or passed to the connection code or the client side.
#include "server/sv_game.h"

#include "core/cmd.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "game/g_server.h"
#include "game_script/scr_const.h"
#include "game_script/scr_data.h"
#include "script/scr_vm.h"
#include "server/net_loopback.h"

#include <cstring>

namespace
{
constexpr int TEMP_SERVER_MSG_BUF_SIZE = 32768;
constexpr int CONNECTIONLESS_LINE_CHARS = 1024;
constexpr int STATUS_LINE_CHARS = 1024;
constexpr int STATUS_REPLY_CHARS = 8192;
constexpr int INFO_REPLY_CHARS = 1536;
constexpr const char* SERVER_PROTOCOL = "53";

// The player list of a status reply ("tempServerMsgBuf").
alignas(32) char tempServerMsgBuf[TEMP_SERVER_MSG_BUF_SIZE];

// Returns 0 until both the client array and sv_maxclients exist, so a query that arrives early
// loops over no slots instead of following a null pointer.
int SV_ClientSlotCount()
{
    return svs.clients && sv_maxclients ? sv_maxclients->current.integer : 0;
}

// Ends the tokenized packet text however its command leaves.
struct SvTokenizedString
{
    // Construction tokenizes and destruction ends it, so one pair runs per object; copying is
    // deleted because a second destructor would end the same tokenized text twice.
    explicit SvTokenizedString(const char* text) { SV_Cmd_TokenizeString(text); }
    ~SvTokenizedString() { SV_Cmd_EndTokenizedString(); }
    SvTokenizedString(const SvTokenizedString&) = delete;
    SvTokenizedString& operator=(const SvTokenizedString&) = delete;
};

// Builds the reply in two parts, the info string and then one line per client from CS_CONNECTED
// up, and sends them as a single out-of-band print. The arguments come from the tokenized command,
// so the caller must still hold its SvTokenizedString.
void SVC_Status(netadr_t from)
{
    char infostring[MAX_INFO_STRING];
    I_strncpyz(infostring, Dvar_InfoString(0, DVAR_SERVERINFO | DVAR_SCRIPTINFO), sizeof(infostring));
    // The asker's own challenge goes back in the reply, so it can match the answer to its query.
    Info_SetValueForKey(infostring, "challenge", SV_Cmd_Argv(1));

    int statusLength = 0;
    // The buffer is static and still holds the previous reply's list; with no connected client
    // this terminator is what makes the list empty.
    tempServerMsgBuf[0] = 0;
    const int slots = SV_ClientSlotCount();
    for (int i = 0; i < slots; ++i)
    {
        const client_t* cl = &svs.clients[i];
        if (cl->header.state < CS_CONNECTED)
            continue;
        char player[STATUS_LINE_CHARS];
        // Scores belong to the game module, so a client listed before the module is initialized
        // shows 0.
        const int score = gameInitialized ? G_GetClientScore(i) : 0;
        Com_sprintf(player, sizeof(player), "%i %i \"%s\"\n", score, cl->ping, cl->name);
        const int playerLength = static_cast<int>(strlen(player));
        // Equality also stops the list, because the terminator needs a byte: at length 32760 a
        // line of 7 characters ends at 32767 and fits, while one of 8 would reach 32768 and is
        // left out with every line after it.
        if (statusLength + playerLength >= TEMP_SERVER_MSG_BUF_SIZE)
            break;
        // The extra byte copies the terminator, which the next line then overwrites, so the list
        // is a valid string after each step.
        memcpy(tempServerMsgBuf + statusLength, player, static_cast<size_t>(playerLength) + 1);
        statusLength += playerLength;
    }
    char reply[STATUS_REPLY_CHARS];
    Com_sprintf(reply, sizeof(reply), "statusResponse\n%s\n%s", infostring, tempServerMsgBuf);
    NET_OutOfBandPrint(NS_SERVER, from, reply);
}

void SVC_Info(netadr_t from, const char* challenge, const char* hostName, const char* mapName,
              const char* gameType, int privateClientsConnected, int clientsConnected, int privateSlots,
              int publicSlots)
{
    (void)privateClientsConnected;
    char infostring[MAX_INFO_STRING];
    // Info_SetValueForKey edits the string it is given, so the string has to be a valid empty one
    // before the first key.
    infostring[0] = 0;
    Info_SetValueForKey(infostring, "challenge", challenge);
    Info_SetValueForKey(infostring, "protocol", SERVER_PROTOCOL);
    Info_SetValueForKey(infostring, "hostname", hostName);
    Info_SetValueForKey(infostring, "mapname", mapName);
    // Keys whose value is zero are left out from here on, so a reader has to take a missing
    // clients, sv_maxclients, minPing, maxPing, ff or kc as 0.
    if (clientsConnected > 0)
        Info_SetValueForKey(infostring, "clients", va("%i", clientsConnected));
    if (privateSlots + publicSlots > 0)
        Info_SetValueForKey(infostring, "sv_maxclients", va("%i", privateSlots + publicSlots));
    Info_SetValueForKey(infostring, "gametype", gameType);
    if (sv_minPing->current.integer)
        Info_SetValueForKey(infostring, "minPing", va("%i", sv_minPing->current.integer));
    if (sv_maxPing->current.integer)
        Info_SetValueForKey(infostring, "maxPing", va("%i", sv_maxPing->current.integer));
    const char* game = Dvar_GetString("fs_game");
    if (game[0])
        Info_SetValueForKey(infostring, "game", game);
    if (Dvar_GetInt("scr_friendlyfire"))
        Info_SetValueForKey(infostring, "ff", va("%i", Dvar_GetInt("scr_friendlyfire")));
    if (Dvar_GetInt("scr_killcam"))
        Info_SetValueForKey(infostring, "kc", va("%i", Dvar_GetInt("scr_killcam")));
    Info_SetValueForKey(infostring, "hw", Dvar_IntValue(com_dedicated) ? "6" : "11");

    char reply[INFO_REPLY_CHARS];
    Com_sprintf(reply, sizeof(reply), "infoResponse\n%s", infostring);
    NET_OutOfBandPrint(NS_SERVER, from, reply);
}

// Counts the clients and passes the totals to the overload above. Private slots are the lowest
// indexes: with sv_maxclients 4, one private slot and clients in slots 0 and 2, the count is 2,
// the private count 1, and the slots are passed as 1 and 3.
void SVC_Info(netadr_t from)
{
    if (!Dvar_GetBool("onlinegame"))
        return;
    const int slots = SV_ClientSlotCount();
    const int privateSlots = sv_privateClients->current.integer;
    int privateCount = 0;
    int count = 0;
    for (int i = 0; i < slots; ++i)
    {
        if (svs.clients[i].header.state < CS_CONNECTED)
            continue;
        ++count;
        if (i < privateSlots)
            ++privateCount;
    }
    SVC_Info(from, SV_Cmd_Argv(1), sv_hostname->current.string, sv_mapname->current.string,
             sv_gametype->current.string, privateCount, count, privateSlots,
             sv_maxclients->current.integer - privateSlots);
}

// The level's scripts hear that a client acknowledged a snapshot.
void SV_NotifyLevelSnapAcknowledged()
{
    if (!g_scr_data.levelnotify)
        return;
    // The argument is pushed before the thread starts, and the 1 passed to Scr_ExecThread must
    // match the number pushed.
    Scr_AddConstString(scr_const.snapacknowledged, SCRIPTINSTANCE_SERVER);
    const unsigned short thread = Scr_ExecThread(SCRIPTINSTANCE_SERVER, g_scr_data.levelnotify, 1);
    Scr_FreeThread(thread, SCRIPTINSTANCE_SERVER);
}
} // namespace

void SV_Netchan_AddOOBProfilePacket(int iLength)
{
    if (!Dvar_IntValue(net_profile))
        return;
    NetProf_PrepProfiling(&svs.OOBProf);
    NetProf_AddPacket(&svs.OOBProf.send, iLength, 0);
}

void SV_ConnectionlessPacket(netadr_t from, msg_t* msg)
{
    // Reading restarts at the front and skips the -1 marker, which leaves the command text next.
    MSG_BeginReading(msg);
    MSG_ReadLong(msg);
    SV_Netchan_AddOOBProfilePacket(msg->cursize);

    char line[CONNECTIONLESS_LINE_CHARS];
    MSG_ReadStringLine(msg, line, sizeof(line));
    // Must live until the end of the function: the status and info handlers fetch their challenge
    // through SV_Cmd_Argv(1).
    SvTokenizedString tokens(line);
    const char* c = SV_Cmd_Argv(0);
    if (Dvar_BoolValue(sv_packet_info))
        Com_Printf(CON_CHANNEL_SERVER, "SV packet %s : %s\n", NET_AdrToString(from), c);

    if (!I_stricmp(c, "getstatus"))
    {
        SVC_Status(from);
    }
    else if (!I_stricmp(c, "v"))
    {
        Com_Printf(CON_CHANNEL_SERVER, "Received voice packet, but voice communication is disabled\n");
    }
    else if (!I_stricmp(c, "getinfo"))
    {
        // The answer goes out to every listener, as the query came.
        from.type = NA_BROADCAST;
        if (Dvar_GetBool("systemlink") && !Dvar_GetBool("splitscreen"))
            SVC_Info(from);
    }
    else if (!I_stricmp(c, "getchallenge"))
    {
        SV_GetChallenge(from);
    }
    else if (!I_stricmp(c, "connect"))
    {
        SV_DirectConnect(from);
    }
    else if (I_stricmp(c, "disconnect"))
    {
        // Reached by commands that match no name above, except "disconnect", which is dropped
        // without an answer.
        NET_DeferPacketToClient(&from, msg);
    }
}

void SV_PacketEvent(netadr_t from, msg_t* msg)
{
    if (msg->cursize >= 4)
    {
        MSG_BeginReading(msg);
        // A leading -1 marks a connectionless packet. Packets under four bytes cannot carry it and
        // take the sequenced path.
        if (MSG_ReadLong(msg) == -1)
        {
            SV_ConnectionlessPacket(from, msg);
            return;
        }
    }
    SV_ResetSkeletonCache();
    // The marker test has already consumed the first four bytes, so the message is rewound before
    // it is read as a sequenced one.
    MSG_BeginReading(msg);
    MSG_ReadLong(msg);

    client_t* cl = SV_FindClientByAddress(from, 0);
    if (!cl)
    {
        Com_Printf(CON_CHANNEL_SERVER, "Disconnecting unknown client\n");
        NET_OutOfBandPrint(NS_SERVER, from, "disconnect");
        return;
    }
    if (!Netchan_Process(&cl->header.netchan, msg))
        return;

    // The header is read in wire order: a byte for the server id, a long for the message
    // acknowledged, then a long that packs two values. The reader called at the end continues from
    // here, so no read may be added or dropped.
    cl->serverId = MSG_ReadByte(msg);
    cl->messageAcknowledge = MSG_ReadLong(msg);
    if (cl->messageAcknowledge < 0)
    {
        Com_Printf(CON_CHANNEL_SERVER,
                   "Invalid reliableAcknowledge message from %s - reliableAcknowledge is %i\n", cl->name,
                   cl->reliableAcknowledge);
        return;
    }
    // The top 4 bits hold the client's state and the low 28 the acknowledged command: 0x50000007
    // gives state 5 and command 7. The word is unsigned so that the shift brings in zeros even
    // when the top bit is set.
    const unsigned int word = static_cast<unsigned int>(MSG_ReadLong(msg));
    const connstate_t previousState = cl->header.clientReportedState;
    cl->header.clientReportedState = static_cast<connstate_t>(word >> 28);
    cl->reliableAcknowledge = static_cast<int>(word & 0x0FFFFFFF);
    if (cl->header.clientReportedState != previousState)
        SV_NotifyClientsOfNewReportedState(SV_FindClientNumByAddress(from, 0),
                                           cl->header.clientReportedState);

    // Acknowledging more than the ring holds, or commands never sent, leaves nothing to resend.
    const int outstanding = cl->reliableSequence - cl->reliableAcknowledge;
    if (outstanding >= MAX_RELIABLE_COMMANDS || outstanding < 0)
    {
        Com_Printf(CON_CHANNEL_SERVER,
                   "Out of range reliableAcknowledge message from %s - cl->reliableSequence is %i, "
                   "reliableAcknowledge is %i\n",
                   cl->name, cl->reliableSequence, cl->reliableAcknowledge);
        // With 10 commands sent and 12 acknowledged, outstanding is -2 and the acknowledgement
        // becomes 10. The rest of the message is discarded and lastPacketTime stays as it was, but
        // the reported state set above is kept.
        cl->reliableAcknowledge = cl->reliableSequence;
        return;
    }
    SV_NotifyLevelSnapAcknowledged();
    // A zombie's acknowledgements are still taken in above, but its packets neither refresh
    // lastPacketTime nor have their contents executed.
    if (cl->header.state != CS_ZOMBIE)
    {
        cl->lastPacketTime = svs.time;
        SV_ExecuteClientMessage(cl, msg);
    }
}
