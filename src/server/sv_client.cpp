// A client's life on the server: connection challenges, the connect request and its slot, the game
// state it loads the level from, entering the world, its client commands and user commands, its user
// info, and its drop.
#include "server/sv_local.h"

#include "bgame/bg_weapons.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/const_config_strings.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/info_string.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "effects/effects.h"
#include "game/g_server.h"
#include "game_physics/game_physics.h"
#include "platform/net_startup.h"
#include "platform/sys_services.h"
#include "script/scr_stringlist.h"
#include "script/scr_variable.h"
#include "server/sv_world_data.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <type_traits>

// Takes a client from its first challenge to its drop, with header.state as the record of how far
// it has come: free, connected, loading, active, zombie. A connect request claims a free slot, and
// the client's messages then drive the rest: one with an outdated level id can trigger the game
// state, and the first move after it brings the client into the world. Later messages carry
// numbered text commands and batches of user commands, which are filtered for repeats before the
// game sees them. A drop releases the game's hold on the slot and leaves it a zombie. The slots,
// the challenges and the server time are shared through svs, the level through sv.
static_assert(std::is_trivially_copyable_v<client_t>, "a slot is cleared as a whole");

namespace
{
constexpr int FLOOD_PROTECT_MSEC = 800;
constexpr int MAX_USERCMD_LEAD_MSEC = 20000; // a command further ahead of the server time is refused
constexpr int DEFAULT_RATE = 5000;
constexpr int MIN_RATE = 1000;
constexpr int MAX_RATE = 90000;
constexpr int LAN_RATE = 99999;
// From this number on the game state compares a config string with its constant text without case.
constexpr int FIRST_CASELESS_CONST_CONFIGSTRING = 1395;

// Only the server thread parses client packets; one at a time.
unsigned char s_clientMessageBuf[MSG_DECOMPRESS_BUFFER_SIZE];

int SV_ClientNum(const client_t* cl)
{
    // The number is the position in the array, so the pointer must be an element of svs.clients
    // and not a copy of a slot.
    return static_cast<int>(cl - svs.clients);
}

gentity_s* SV_GentityNum(int num)
{
    // Steps by sv.gentitySize rather than by the size of gentity_s, and multiplies in size_t so
    // that the offset is not limited to an int.
    return reinterpret_cast<gentity_s*>(sv.gentities + static_cast<size_t>(num) * sv.gentitySize);
}

// Differences of times and counters wrap, as on the console, instead of overflowing.
int SV_WrappedDifference(int a, int b)
{
    // Unsigned subtraction wraps by definition: INT_MIN minus INT_MAX comes out as 1, the true
    // distance of a counter that has just passed its top.
    return static_cast<int>(static_cast<unsigned int>(a) - static_cast<unsigned int>(b));
}

int SV_CountConnectedClients()
{
    int count = 0;
    for (int i = 0; i < sv_maxclients->current.integer; ++i)
    {
        // The comparison leans on the order of the state values; a state added to the enum before
        // or after CS_CONNECTED changes who is counted.
        if (svs.clients[i].header.state >= CS_CONNECTED)
            ++count;
    }
    return count;
}

// A server-side tokenizing, ended however the scope is left.
struct SV_TokenizedCommand
{
    explicit SV_TokenizedCommand(const char* text) { SV_Cmd_TokenizeString(text); }
    ~SV_TokenizedCommand() { SV_Cmd_EndTokenizedString(); }
    // A copy would end the tokenizing a second time when destroyed.
    SV_TokenizedCommand(const SV_TokenizedCommand&) = delete;
    SV_TokenizedCommand& operator=(const SV_TokenizedCommand&) = delete;
};

// ---- client commands ----------------------------------------------------------------------------------

void SV_UpdateUserinfo_f(client_t* cl)
{
    I_strncpyz(cl->userinfo, SV_Cmd_Argv(1), sizeof(cl->userinfo));
    // The slot's own name and rate are refreshed from the new userinfo before the game is told of
    // the change.
    SV_UserinfoChanged(cl);
    ClientUserinfoChanged(SV_ClientNum(cl));
}

void SV_Disconnect_f(client_t* cl)
{
    SV_DropClient(cl, "EXE_DISCONNECTED", true);
    // Slot 0 is treated as the local player, and its leaving ends the server. The slot's position
    // is unaffected by the drop, so the number can still be taken from the pointer.
    if (SV_ClientNum(cl) == 0)
        SV_KillLocalServer();
}

struct ucmd_t
{
    const char* name;
    void (*func)(client_t* cl);
};

// The entry with the null name ends the search in SV_ExecuteClientCommand and has to stay last.
// Commands found here run even when flood protection holds back the game's commands.
const ucmd_t ucmds[] = {
    {"userinfo", SV_UpdateUserinfo_f},
    {"disconnect", SV_Disconnect_f},
    {nullptr, nullptr},
};
static_assert(std::size(ucmds) == 3);

bool SV_IsFloodExempt(const char* s)
{
    // The blank is part of each prefix, so "team red" is exempt while "teams" and a bare "team"
    // are not.
    return !strncmp(s, "team ", 5) || !strncmp(s, "score ", 6) || !strncmp(s, "mr ", 3);
}

// ---- the game state -----------------------------------------------------------------------------------

enum ConfigstringSend
{
    CONFIGSTRING_KEEP,    // the client knows it already
    CONFIGSTRING_SEND,    // sent, numbered by the consecutive flag where it can be
    CONFIGSTRING_EMPTIED, // a constant config string emptied: sent empty with its number
};

// Walks the config-string numbers alongside the table of constant config strings, which is sorted by
// number and ended by an entry numbered 0.
struct ConstConfigstringWalk
{
    const constantConfigString* entry = constantConfigStrings;

    // The walk only moves forward, so the numbers asked for must rise, and each pass over the
    // config strings needs a new walk. With entries 5 and 9, asking for 7 stops at 9 and gives
    // null, and asking for 9 then gives its text.
    const char* TextFor(int num)
    {
        while (entry->configStringNum && entry->configStringNum < num)
            ++entry;
        return entry->configStringNum && entry->configStringNum == num ? entry->configString : nullptr;
    }
};

ConfigstringSend SV_ConfigstringSend(ConstConfigstringWalk* walk, int num)
{
    const char* constText = walk->TextFor(num);
    // With no constant text the client has an empty string by default, so any other string is
    // sent. Comparing the string handles is enough; no text is looked up.
    if (!constText)
        return sv.configstrings[num] != sv.emptyConfigString ? CONFIGSTRING_SEND : CONFIGSTRING_KEEP;
    const char* text = SL_ConvertToString(sv.configstrings[num], SCRIPTINSTANCE_SERVER);
    if (!text)
        text = "";
    bool same =
        num >= FIRST_CASELESS_CONST_CONFIGSTRING ? !I_stricmp(text, constText) : !strcmp(text, constText);
    if (same)
        return CONFIGSTRING_KEEP;
    // An empty text must still be sent here, or the client would go on using its constant text.
    return text[0] ? CONFIGSTRING_SEND : CONFIGSTRING_EMPTIED;
}

// Writes the number of entries and then the entries. The count stands in front, so a first pass
// only counts. Both passes use SV_ConfigstringSend with a fresh walk, which keeps the count equal
// to the entries that follow.
void SV_WriteGameStateConfigstrings(msg_t* msg)
{
    int count = 0;
    ConstConfigstringWalk countWalk;
    for (int num = 0; num < MAX_CONFIGSTRINGS; ++num)
    {
        if (SV_ConfigstringSend(&countWalk, num) != CONFIGSTRING_KEEP)
            ++count;
    }
    MSG_WriteByte(msg, svc_configstring);
    MSG_WriteShort(msg, count);

    ConstConfigstringWalk walk;
    // Starting at -1 lets config string 0 pass as consecutive. If 0, 1 and 5 are sent, the first
    // two cost one bit each and 5 is written with its number. An emptied string carries its number
    // even when it follows directly.
    int previous = -1;
    for (int num = 0; num < MAX_CONFIGSTRINGS; ++num)
    {
        ConfigstringSend send = SV_ConfigstringSend(&walk, num);
        if (send == CONFIGSTRING_KEEP)
            continue;
        if (send == CONFIGSTRING_SEND && num == previous + 1)
        {
            MSG_WriteBit1(msg);
        }
        else
        {
            MSG_WriteBit0(msg);
            MSG_WriteBits(msg, num, MAX_CONFIGSTRING_BITS);
        }
        const char* text = SL_ConvertToString(sv.configstrings[num], SCRIPTINSTANCE_SERVER);
        MSG_WriteBigString(msg, text ? text : "");
        previous = num;
    }
}

} // namespace

// A reliable fragmented message still in progress would be resent until its fragments are
// acknowledged, which cannot happen while the server waits here: after one pass over its fragments it
// is given up, and the channel moves on to a new sequence.
void SV_FlushUnsentFragments(client_t* client)
{
    netchan_t* chan = &client->header.netchan;
    int pass = chan->lowest_send_count;
    while (client->header.state != CS_FREE && chan->unsentFragments)
    {
        if (chan->reliable_fragments && chan->lowest_send_count != pass)
        {
            chan->unsentFragments = 0;
            chan->reliable_fragments = 0;
            // The abandoned message's sequence number is used up. The server's own bookkeeping is
            // told after the increment, so it sees the channel with the new number.
            chan->outgoingSequence++;
            SV_Netchan_OutgoingSequenceIncremented(client, chan);
            break;
        }
        SV_Netchan_TransmitNextFragment(client, chan);
    }
}

// ---- connection ---------------------------------------------------------------------------------------

void SV_GetChallenge(netadr_t from)
{
    challenge_t* found = nullptr;
    challenge_t* oldest = &svs.challenges[0];
    for (challenge_t& c : svs.challenges)
    {
        if (!c.connected && NET_CompareAdr(from, c.adr))
        {
            found = &c;
            break;
        }
        if (c.time < oldest->time)
            oldest = &c;
    }
    int time = svs.time;
    if (!found)
    {
        found = oldest;
        int low = Q_rand();
        int high = Q_rand();
        found->challenge = low ^ (high << 16) ^ time;
        found->adr = from;
        found->firstTime = time;
        found->time = time;
        found->firstPing = 0;
        found->connected = 0;
    }
    // Updated for a repeated request too, while the entry's time is not. Asking again therefore
    // does not make an entry younger when the oldest is sought.
    found->pingTime = time;
    NET_OutOfBandPrint(NS_SERVER, from, va("challengeResponse %i", found->challenge));
}

// Expects the connect packet to be tokenized, with the userinfo as argument 1. Protocol,
// challenge, reconnect delay and free slot are checked in that order, and no slot is written until
// all of them have passed. The game has the last word through ClientConnect.
void SV_DirectConnect(netadr_t from)
{
    Com_DPrintf(CON_CHANNEL_SERVER, "SV_DirectConnect()\n");
    char userinfo[MAX_INFO_STRING];
    I_strncpyz(userinfo, SV_Cmd_Argv(1), sizeof(userinfo));

    int version = atoi(Info_ValueForKey(userinfo, "protocol"));
    if (version != PROTOCOL_VERSION)
    {
        NET_OutOfBandPrint(NS_SERVER, from,
                           va("error\nEXE_SERVER_IS_DIFFERENT_VER" PLAIN_TEXT "%s\n", getBuildName()));
        Com_DPrintf(CON_CHANNEL_SERVER, "    rejected connect from protocol version %i (should be %i)\n",
                    version, PROTOCOL_VERSION);
        return;
    }

    int challenge = atoi(Info_ValueForKey(userinfo, "challenge"));
    if (!NET_IsLocalAddress(from))
    {
        challenge_t* issued = nullptr;
        for (challenge_t& c : svs.challenges)
        {
            // Address and number must both match, and a challenge already used for a connection
            // does not count. A request without a match is dropped without an answer.
            if (!c.connected && NET_CompareAdr(from, c.adr) && c.challenge == challenge)
            {
                issued = &c;
                break;
            }
        }
        if (!issued)
            return;
        issued->connected = 1;
    }

    int time = svs.time;
    for (int i = 0; i < sv_maxclients->current.integer; ++i)
    {
        const client_t* cl = &svs.clients[i];
        const netadr_t& adr = cl->header.netchan.remoteAddress;
        if (!NET_CompareBaseAdr(from, adr) || from.port != adr.port)
            continue;
        // The limit is in seconds. With a limit of 3 and a last connect at 10000, a request at
        // 12500 is refused and one at 13000 goes on. The slot's state is not looked at, so a
        // player who has just left is held back as well.
        if (SV_WrappedDifference(time, cl->lastConnectTime) < sv_reconnectlimit->current.integer * 1000)
        {
            Com_DPrintf(CON_CHANNEL_SERVER, "%s:reconnect rejected : too soon\n", NET_AdrToString(from));
            return;
        }
        break;
    }

    client_t* newcl = nullptr;
    for (int i = 0; i < sv_maxclients->current.integer; ++i)
    {
        if (svs.clients[i].header.state == CS_FREE)
        {
            newcl = &svs.clients[i];
            break;
        }
    }
    if (!newcl)
    {
        NET_OutOfBandPrint(NS_SERVER, from, "error\nEXE_SERVERISFULL");
        Com_DPrintf(CON_CHANNEL_SERVER, "Rejected a connection.\n");
        return;
    }

    int clientNum = SV_ClientNum(newcl);
    // Clears everything left by the slot's previous user, so each value the new client needs must
    // be set below this line.
    memset(newcl, 0, sizeof(*newcl));
    newcl->gentity = SV_GentityNum(clientNum);
    newcl->scriptId = static_cast<uint16_t>(Scr_AllocArray(SCRIPTINSTANCE_SERVER));
    newcl->challenge = challenge;
    newcl->guid = 0;
    Netchan_Setup(NS_SERVER, &newcl->header.netchan, from, 0,
                  reinterpret_cast<char*>(newcl->netchanOutgoingBuffer), sizeof(newcl->netchanOutgoingBuffer),
                  reinterpret_cast<char*>(newcl->netchanIncomingBuffer),
                  sizeof(newcl->netchanIncomingBuffer));
    I_strncpyz(newcl->userinfo, userinfo, sizeof(newcl->userinfo));

    // A returned text is the reason for a refusal, null means accepted. The state is raised only
    // after this call, so a refused slot needs nothing undone but the script array allocated
    // above.
    if (const char* denied = ClientConnect(clientNum, newcl->scriptId))
    {
        NET_OutOfBandPrint(NS_SERVER, from, va("error\n%s", denied));
        Com_DPrintf(CON_CHANNEL_SERVER, "Game rejected a connection: %s.\n", denied);
        SV_FreeClientScriptId(newcl);
        return;
    }

    Com_Printf(CON_CHANNEL_SERVER, "Going from CS_FREE to CS_CONNECTED for %s (num %i guid %i)\n",
               newcl->name, clientNum, newcl->guid);
    newcl->header.state = CS_CONNECTED;
    newcl->nextSnapshotTime = time;
    newcl->lastPacketTime = time;
    newcl->lastConnectTime = time;
    // Needs the channel set up before it, because the rate depends on the remote address.
    SV_UserinfoChanged(newcl);
    NET_OutOfBandPrint(NS_SERVER, from, "connectResponse");
    // An acknowledged message number of 0 is already above -1. With the level id still 0 in the
    // cleared slot, SV_ExecuteClientMessage thus sends the first game state by the same path that
    // resends a lost one, if the level's id has other high bits.
    newcl->gamestateMessageNum = -1;

    int count = SV_CountConnectedClients();
    // The first player and the one who fills the server change what it has to announce, so the
    // heartbeat is made due at once.
    if (count == 1 || count == sv_maxclients->current.integer)
        SV_Heartbeat_f();
}

#ifdef BRANDVELL_TEST_HOOKS
void (*sv_gameStateBuiltHook)(const client_t* client) = nullptr;
#endif

// Puts the client into CS_CLIENTLOADING and sends it the whole level state in one message. The
// writes below are the message's layout, so their order cannot change without the reader's.
// Calling it again for a client that lost the message is expected.
void SV_SendClientGameState(client_t* client)
{
    SV_FlushUnsentFragments(client);
    SV_SetServerStaticHeader();
    Com_DPrintf(CON_CHANNEL_SERVER, "SV_SendClientGameState() for %s\n", client->name);
    Com_DPrintf(CON_CHANNEL_SERVER, "Going from CS_CONNECTED to CS_CLIENTLOADING for %s\n", client->name);
    client->header.state = CS_CLIENTLOADING;
    client->pureAuthentic = 0;
    // Taken after the flush above, which can raise the sequence. If the client later acknowledges
    // a higher number but still reports an old level id, this message was lost and is built again.
    client->gamestateMessageNum = client->header.netchan.outgoingSequence;

    LargeLocal buffer(MAX_MSGLEN);
    msg_t msg;
    MSG_Init(&msg, static_cast<unsigned char*>(buffer.GetBuf()), MAX_MSGLEN);
    MSG_ClearLastReferencedEntity(&msg);
    MSG_WriteLong(&msg, client->lastClientCommand);
    SV_UpdateServerCommandsToClient(client, &msg);
    MSG_WriteByte(&msg, svc_gamestate);
    MSG_WriteLong(&msg, client->reliableSequence);
    SV_WriteGameStateConfigstrings(&msg);
    MSG_WriteByte(&msg, svc_EOF);
    MSG_WriteLong(&msg, SV_ClientNum(client));
    MSG_WriteLong(&msg, sv.checksumFeed);
    MSG_WriteByte(&msg, svc_dynentstate);
    DynEnt_WriteGameState(msg);
    MSG_WriteByte(&msg, svc_destructiblestate);
    Destructible_WriteGameState(msg);
    MSG_WriteByte(&msg, svc_EOF);
    // A cut game state would leave the client without the level: the level cannot be played.
    if (msg.overflowed)
        Com_Error(ERR_DROP, PLAIN_TEXT "SV_SendClientGameState: game state of %s does not fit a message",
                  client->name);

#ifdef BRANDVELL_TEST_HOOKS
    if (sv_gameStateBuiltHook)
        sv_gameStateBuiltHook(client);
#endif
    Com_DPrintf(CON_CHANNEL_SERVER, "Sending %i bytes in gamestate to client: %i\n", msg.cursize,
                SV_ClientNum(client));
    SV_SendMessageToClient(&msg, client, true);
}

// The command becomes the last one the client ran, so in SV_UserMove it serves as the starting
// time and is not executed itself. cmd may point at client->lastUsercmd, as it does after a
// restart.
void SV_ClientEnterWorld(client_t* client, usercmd_s* cmd)
{
    Com_DPrintf(CON_CHANNEL_SERVER, "Going from CS_CLIENTLOADING to CS_ACTIVE for %s\n", client->name);
    client->header.state = CS_ACTIVE;
    int clientNum = SV_ClientNum(client);
    gentity_s* ent = SV_GentityNum(clientNum);
    SV_GEntityState(ent)->number = clientNum;
    client->gentity = ent;
    // No earlier snapshot can serve as a base for a difference yet, and the next one is made due
    // immediately. Both are set before ClientBegin lets the game act on the client.
    client->header.deltaMessage = -1;
    client->nextSnapshotTime = svs.time;
    client->lastUsercmd = *cmd;
    ClientBegin(clientNum, true);
}

// ---- client messages ----------------------------------------------------------------------------------

void SV_ExecuteClientMessage(client_t* cl, msg_t* msg)
{
    int compressedSize = msg->cursize - msg->readcount;
    msg_t decompressed;
    MSG_Init(&decompressed, s_clientMessageBuf, sizeof(s_clientMessageBuf));
    if (compressedSize > 0)
        decompressed.cursize = MSG_ReadBitsCompress(msg->data + msg->readcount, compressedSize,
                                                    s_clientMessageBuf, sizeof(s_clientMessageBuf));

    int serverId = sv_serverid->current.integer;
    if (cl->serverId != serverId && !cl->downloadName[0])
    {
        // The same level after a restart keeps the high four bits of its id.
        if ((cl->serverId & 0xF0) == (serverId & 0xF0))
        {
            if (cl->header.state == CS_CLIENTLOADING)
                SV_ClientEnterWorld(cl, &cl->lastUsercmd);
        }
        else if (cl->messageAcknowledge > cl->gamestateMessageNum)
        {
            Com_DPrintf(CON_CHANNEL_SERVER, "%s : dropped gamestate, resending\n", cl->name);
            SV_SendClientGameState(cl);
        }
        return;
    }

    for (;;)
    {
        int c = MSG_ReadBits(&decompressed, 3);
        switch (c)
        {
        case clc_clientCommand:
            // SV_ClientCommand returns true for a "disconnect" that has just dropped the client,
            // so the state is checked as well; otherwise the rest of the message would run for a
            // zombie.
            if (!SV_ClientCommand(cl, &decompressed) || cl->header.state == CS_ZOMBIE)
                return;
            break;
        case clc_move:
            // A move ends the message: nothing after it is read, so text commands have to stand in
            // front of it.
            SV_UserMove(cl, &decompressed, 1);
            return;
        case clc_moveNoDelta:
            SV_UserMove(cl, &decompressed, 0);
            return;
        case clc_EOF:
            return;
        default:
            Com_PrintWarning(CON_CHANNEL_SERVER, "WARNING: bad command byte %i for client %i\n", c,
                             SV_ClientNum(cl));
            return;
        }
    }
}

// Returns false only when the client was dropped for a gap in its commands; an ignored or repeated
// command still gives true, so that reading goes on.
bool SV_ClientCommand(client_t* cl, msg_t* msg)
{
    int seq = MSG_ReadLong(msg);
    char s[MAX_CLIENT_COMMAND_CHARS];
    MSG_ReadString(msg, s, sizeof(s));
    // Repeats are skipped, as a client may send a command again until it is acknowledged. If 7 was
    // the last one, 7 is skipped, 8 is run, and 10 means that 8 and 9 are lost: 10 - 7 - 1 = 2.
    // The text is read before this test, so the message stands at the next command either way.
    if (cl->lastClientCommand >= seq)
        return true;
    if (sv_showCommands->current.enabled)
        Com_Printf(CON_CHANNEL_SERVER, "clientCommand: %i : %s\n", seq, s);
    // lastClientCommand is below seq here, so one more does not overflow.
    if (seq > cl->lastClientCommand + 1)
    {
        Com_Printf(CON_CHANNEL_SERVER, "Client %s lost %i clientCommands\n", cl->name,
                   seq - cl->lastClientCommand - 1);
        SV_DropClient(cl, "EXE_LOSTRELIABLECOMMANDS", true);
        return false;
    }

    bool exempt = SV_IsFloodExempt(s);
    bool clientOk = true;
    int time = svs.time;
    if (cl->header.state == CS_ACTIVE && cl->header.netchan.remoteAddress.type != NA_LOOPBACK &&
        sv_floodProtect->current.enabled && time < cl->nextReliableTime && !exempt)
    {
        clientOk = false;
        Com_DPrintf(CON_CHANNEL_SERVER, "client text ignored for %s: %s\n", cl->name, s);
    }
    // An ignored command restarts the wait too: after one at 1000 the next is allowed from 1800,
    // but another at 1500 is ignored and moves that to 2300.
    if (!exempt)
        cl->nextReliableTime = time + FLOOD_PROTECT_MSEC;
    // Called for an ignored command as well, with clientOk false: the server's own commands still
    // run, and only the game does not see the text. The sequence then advances in both cases, or
    // the next command would look like a gap.
    SV_ExecuteClientCommand(cl, s, clientOk);
    cl->lastClientCommand = seq;
    I_strncpyz(cl->lastClientCommandString, s, sizeof(cl->lastClientCommandString));
    return true;
}

void SV_ExecuteClientCommand(client_t* cl, const char* s, int clientOK)
{
    SV_TokenizedCommand tokenized(s);
    const char* name = SV_Cmd_Argv(0);
    for (const ucmd_t* u = ucmds; u->name; ++u)
    {
        if (!strcmp(name, u->name))
        {
            u->func(cl);
            return;
        }
    }
    if (clientOK && SV_Loaded())
        ClientCommand(SV_ClientNum(cl));
}

// Reads a batch of user commands, brings a loading client into the world and runs the commands
// that are new. delta tells whether the client can take its next snapshot as a difference from the
// one it acknowledged; -1 asks for one without a base.
void SV_UserMove(client_t* cl, msg_t* msg, int delta)
{
    cl->header.deltaMessage = delta ? cl->messageAcknowledge : -1;
    // The reliable commands live in a ring of MAX_RELIABLE_COMMANDS. With that many
    // unacknowledged, the slot of the acknowledged one has been reused, and its text could no
    // longer give the key needed below.
    if (cl->reliableSequence - cl->reliableAcknowledge >= MAX_RELIABLE_COMMANDS)
        return;

    int cmdCount = MSG_ReadByte(msg);
    if (cmdCount < 1)
    {
        Com_Printf(CON_CHANNEL_SERVER, "cmdCount < 1\n");
        return;
    }
    // cmds below has exactly MAX_PACKET_USERCMDS entries, so a larger count must be refused before
    // the loop fills it.
    if (cmdCount > MAX_PACKET_USERCMDS)
    {
        Com_Printf(CON_CHANNEL_SERVER, "cmdCount > MAX_PACKET_USERCMDS\n");
        return;
    }

    // The key is what both ends know of the last exchange: the level's feed, the server message the
    // client acknowledged and the first characters of the last server command it acknowledged.
    const char* lastCommand =
        cl->reliableCommandInfo[cl->reliableAcknowledge & (MAX_RELIABLE_COMMANDS - 1)].cmd;
    int key = sv.checksumFeed ^ cl->messageAcknowledge ^ Com_HashKey(lastCommand, 32);

    int clientNum = SV_ClientNum(cl);
    playerState_s* ps = SV_GameClientNum(clientNum);
    usercmd_s nullcmd;
    MSG_SetDefaultUserCmd(ps, &nullcmd);
    usercmd_s cmds[MAX_PACKET_USERCMDS];
    // The first command is coded against the default command and each later one against its
    // predecessor, so none can be skipped while reading.
    const usercmd_s* oldcmd = &nullcmd;
    for (int i = 0; i < cmdCount; ++i)
    {
        usercmd_s* cmd = &cmds[i];
        MSG_ReadDeltaUsercmdKey(msg, key, oldcmd, cmd);
        // A weapon the player cannot use is replaced by the one held, before the command becomes
        // the base for the next one and before the game sees it.
        if (!BG_IsWeaponValid(ps, cmd->weapon))
            cmd->weapon = static_cast<uint8_t>(ps->weapon);
        if (!BG_IsWeaponValid(ps, cmd->offHandIndex))
            cmd->offHandIndex = static_cast<uint8_t>(ps->offHandIndex);
        oldcmd = cmd;
    }

    for (float& coordinate : cl->header.predictedOrigin)
    {
        // The coordinates travel as the raw bits of a float. Copying the bytes keeps them, where
        // assigning the int would convert its value.
        int bits = MSG_ReadLong(msg);
        memcpy(&coordinate, &bits, sizeof(coordinate));
    }
    cl->header.predictedOriginServerTime = MSG_ReadLong(msg);

    // Notes the real time of the first acknowledgement of this snapshot; later packets that
    // acknowledge the same one leave it unchanged. The frames form a ring, indexed by the low bits
    // of the message number.
    clientSnapshot_t* frame = &cl->frames[cl->messageAcknowledge & PACKET_MASK];
    if (frame->messageAcked <= 0)
        frame->messageAcked = Sys_Milliseconds();

    if (cl->header.state == CS_CLIENTLOADING)
        SV_ClientEnterWorld(cl, &cmds[0]);
    if (cl->header.state != CS_ACTIVE)
    {
        cl->header.deltaMessage = -1;
        return;
    }

    // Commands run in an earlier packet are repeated for a lost packet's sake and skipped here.
    int lastTime = cmds[cmdCount - 1].serverTime;
    for (int i = 0; i < cmdCount; ++i)
    {
        // With 1000 as the last time run, a packet of 950, 1000, 1050 and 1100 runs the last two.
        // A command timed after the packet's final one is out of order and is skipped.
        // SV_ClientThink moves lastUsercmd on, so repeats within the packet fall out too.
        if (cmds[i].serverTime > lastTime || cmds[i].serverTime <= cl->lastUsercmd.serverTime)
            continue;
        SV_ClientThink(cl, &cmds[i]);
    }
}

void SV_ClientThink(client_t* cl, usercmd_s* cmd)
{
    int time = svs.time;
    // At server time 50000 a command for 70000 is accepted and one for 70001 refused. The return
    // comes before lastUsercmd is stored; a time that far ahead would make the client's following
    // commands look already run.
    if (SV_WrappedDifference(cmd->serverTime, time) > MAX_USERCMD_LEAD_MSEC)
    {
        Com_PrintError(CON_CHANNEL_SERVER,
                       "Invalid command time %i from client %s, current server time is %i", cmd->serverTime,
                       cl->name, time);
        return;
    }
    cl->lastUsercmd = *cmd;
    if (cl->header.state != CS_ACTIVE)
        return;
    int clientNum = SV_ClientNum(cl);
    G_SetLastServerTime(clientNum, cmd->serverTime);
    ClientThink(clientNum);
}

// Derives the slot's name, clan tag, rate and snapshot interval from its userinfo, and has to be
// called after each change to it. The remote address must be set already, since a LAN client gets
// a fixed rate unless com_dedicated is 2.
void SV_UserinfoChanged(client_t* cl)
{
    I_strncpyz(cl->name, Info_ValueForKey(cl->userinfo, "name"), sizeof(cl->name));
    I_strncpyz(cl->clanAbbrev, Info_ValueForKey(cl->userinfo, "clanAbbrev"), sizeof(cl->clanAbbrev));
    if (Sys_IsLANAddress(cl->header.netchan.remoteAddress) && Dvar_IntValue(com_dedicated) != 2)
    {
        cl->rate = LAN_RATE;
    }
    else
    {
        const char* val = Info_ValueForKey(cl->userinfo, "rate");
        if (!val[0])
        {
            cl->rate = DEFAULT_RATE;
        }
        else
        {
            int rate = atoi(val);
            // Holds the rate between the two limits: 500 becomes 1000 and 100000 becomes 90000. A
            // text that is no number reads as 0 and ends at the minimum, while a missing one gets
            // the default above.
            cl->rate = rate < MIN_RATE ? MIN_RATE : rate > MAX_RATE ? MAX_RATE : rate;
        }
    }
    // One snapshot each 100 ms online, 10 a second, and each 50 ms otherwise, 20 a second.
    cl->snapshotMsec = Dvar_GetBool("onlinegame") ? 100 : 50;
}

// ---- leaving ------------------------------------------------------------------------------------------

void SV_DropClient(client_t* drop, const char* reason, bool tellThem)
{
    if (drop->header.state == CS_ZOMBIE)
        return;
    // State and name are copied before SV_FreeClient empties the userinfo and the state changes:
    // the announcement needs the name, and SV_SendDisconnect picks its way of sending by the old
    // state.
    int oldState = drop->header.state;
    drop->dropReason = nullptr;
    char name[sizeof(drop->name)];
    I_strncpyz(name, drop->name, sizeof(name));
    Com_DPrintf(CON_CHANNEL_SERVER, "Going to CS_ZOMBIE from %i for %s\n", oldState, name);
    SV_FreeClient(drop);
    drop->header.state = CS_ZOMBIE;

    if (!drop->gentity)
    {
        for (challenge_t& c : svs.challenges)
        {
            if (NET_CompareAdr(drop->header.netchan.remoteAddress, c.adr))
            {
                c.connected = 0;
                break;
            }
        }
    }

    const char* shown = !I_stricmp(reason, "EXE_DISCONNECTED") ? "EXE_LEFTGAME" : reason;
    SV_SendServerCommand(nullptr, SV_CMD_CAN_IGNORE, "%c \"" PLAIN_TEXT "%s^7 \x14\x14%s\"", 'e', name,
                         shown);
    Com_Printf(CON_CHANNEL_SERVER, "%i:%s %s\n", SV_ClientNum(drop), name, reason);
    if (tellThem)
        SV_SendDisconnect(drop, oldState, reason, true, name);
    // The client is a zombie by now and no longer counted, so this is true when the last player
    // has left.
    if (!SV_CountConnectedClients())
        SV_Heartbeat_f();
}

// Only records the wish to drop. The first reason stays and later ones are ignored. The pointer is
// stored, not the text, so the reason must outlive the call, as a string literal does.
void SV_DelayDropClient(client_t* cl, const char* reason)
{
    if (cl->header.state != CS_ZOMBIE && !cl->dropReason)
        cl->dropReason = reason;
}

void SV_SendDisconnect(client_t* client, int state, const char* reason, bool, const char*)
{
    // An active client gets the reason as a reliable server command. A client that is not yet in
    // the game is told by a connectionless packet instead.
    if (state == CS_ACTIVE)
        SV_SendServerCommand(client, SV_CMD_RELIABLE, "%c \"%s\"", 'w', reason);
    else
        NET_OutOfBandPrint(NS_SERVER, client->header.netchan.remoteAddress, va("disconnect %s", reason));
}

// Releases what the game and the scripts hold for the slot but leaves its state alone;
// SV_DropClient sets that itself. The game is told first, while the userinfo and the script array
// still exist.
void SV_FreeClient(client_t* cl)
{
    int clientNum = SV_ClientNum(cl);
    if (SV_Loaded())
        ClientDisconnect(clientNum);
    SV_SetUserinfo(clientNum, "");
    SV_FreeClientScriptId(cl);
}

void SV_FreeClients()
{
    if (!svs.clients)
        return;
    for (int i = 0; i < sv_maxclients->current.integer; ++i)
    {
        if (svs.clients[i].header.state >= CS_CONNECTED)
            SV_FreeClient(&svs.clients[i]);
    }
}

// Gives each connected client a new script array in place of its old one, so values kept there are
// lost while the client stays connected.
void SV_FreeClientScriptPers()
{
    for (int i = 0; i < sv_maxclients->current.integer; ++i)
    {
        client_t* cl = &svs.clients[i];
        if (cl->header.state < CS_CONNECTED)
            continue;
        SV_FreeClientScriptId(cl);
        cl->scriptId = static_cast<uint16_t>(Scr_AllocArray(SCRIPTINSTANCE_SERVER));
    }
}

// ---- services to the game -----------------------------------------------------------------------------

float SV_FX_GetVisibility(const float* start, const float* end)
{
    return FX_GetServerVisibility(start, end);
}
