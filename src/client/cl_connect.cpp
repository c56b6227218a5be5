// The client's connection to the server: the handshake and its resends, the out-of-band commands it
// accepts, the entry for every received packet, time-outs, disconnection and the reliable-command queue.
#include "client/cl_main.h"

#include "core/cmd.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/info_string.h"
#include "core/localization.h"
#include "core/q_shared.h"
#include "database/database.h"
#include "effects/fx_dynent.h"
#include "platform/gpad.h"
#include "server/msg.h"
#include "server/msg_delta.h"
#include "sound/sound.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Drives the client's side of a server connection through the state in clientUIActives[0].
// CL_CheckForResend sends the request that fits the state, and CL_DispatchConnectionlessPacket
// moves the state on when the answer comes from the expected server. CL_PacketEvent splits
// incoming packets: those led by -1 are text commands, the others pass through the net channel to
// CL_ParseServerMessage. Commands to the server wait in a ring between reliableAcknowledge and
// reliableSequence. CL_CheckTimeout ends a silent connection with an error, while CL_Disconnect
// tells the server and clears the record.
constexpr int OOB_LINE_CHARS = 1024;
constexpr int PRINT_BUFFER_CHARS = 2048;
constexpr int CONNECT_TIME_NOW = -99999; // the connect request leaves on the next frame
constexpr int FORWARD_TEXT_CHARS = 1024;

// Needs clientConnections to be set. Code that can run before that, such as CL_PacketEvent, tests
// the pointer first.
clientConnection_t& Connection()
{
    return clientConnections[0];
}

connstate_t State()
{
    return clientUIActives[0].connectionState;
}

void SetState(connstate_t state)
{
    clientUIActives[0].connectionState = state;
}

bool FromServer(netadr_t from)
{
    return NET_CompareBaseAdr(from, Connection().serverAddress);
}

bool BothPaused()
{
    return cl_paused && cl_paused->current.integer && Dvar_GetInt("sv_paused");
}
} // namespace

// ---- the handshake ----------------------------------------------------------------------------------

void CL_CheckForResend(int localClientNum)
{
    const connstate_t state = State();
    if (state != CA_CONNECTING && state != CA_CHALLENGING)
        return;
    clientConnection_t& clc = Connection();
    // One timer serves both requests, getchallenge and connect.
    if (cls.realtime - clc.connectTime < CL_RESEND_MSEC)
        return;
    clc.connectTime = cls.realtime;
    // Requests sent while assets still load do not count towards the attempt limit.
    if (DB_GetLoadedFraction() == 1.0f)
        ++clc.connectPacketCount;
    if (state == CA_CONNECTING)
    {
        NET_OutOfBandPrint(NS_CLIENT1, clc.serverAddress, "getchallenge");
        return;
    }
    char info[MAX_INFO_STRING];
    I_strncpyz(info, Dvar_InfoString(localClientNum, 0x2), sizeof(info));
    Info_SetValueForKey(info, "protocol", va("%i", CL_PROTOCOL_VERSION));
    Info_SetValueForKey(info, "challenge", va("%i", clc.challenge));
    // The text around the info string takes 10 characters, so the 16 spare bytes also hold the
    // terminator. Nothing is cut, and length is the size really written.
    char data[MAX_INFO_STRING + 16];
    const int length = snprintf(data, sizeof(data), "connect \"%s\"", info);
    // While an error is already being handled, a failed send is ignored instead of raising another
    // one.
    if (!NET_OutOfBandData(NS_CLIENT1, clc.serverAddress, reinterpret_cast<const unsigned char*>(data),
                           length) &&
        !com_errorEntered)
        Com_Error(ERR_DROP, "EXE_DISCONNECTED");
    // The request has just carried these values. With the bit left set, CL_CheckUserinfo would
    // queue a userinfo command to send them again.
    dvar_modifiedFlags &= ~0x2;
}

// ---- received packets -------------------------------------------------------------------------------

bool CL_PacketEvent(int localClientNum, netadr_t from, msg_t* msg, int time)
{
    // Without the connection record (no level spawned yet) nothing is expected.
    if (!clientConnections)
        return false;
    // Tested before the state, because the handshake's answers arrive while there is no channel
    // yet. The size test comes first so that four bytes are there to read.
    if (msg->cursize >= 4 && *reinterpret_cast<const int*>(msg->data) == -1)
        return CL_ConnectionlessPacket(localClientNum, from, msg, time);
    if (State() < CA_CONNECTED)
    {
        unsigned int first = 0;
        // Puts the leading bytes together, first byte highest, for the message only: 0, 0, 1, 2
        // prints as 258. A shorter packet uses the bytes it has.
        for (int i = 0; i < 4 && i < msg->cursize; ++i)
            first = first << 8 | msg->data[i];
        Com_DPrintf(CON_CHANNEL_CLIENT,
                    "%s: Got msg sequence %i from %i but connstate (%i) is < CA_CONNECTED\n",
                    NET_AdrToString(from), static_cast<int>(first), localClientNum, State());
        return false;
    }
    if (msg->cursize < 4)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "%s: Runt packet\n", NET_AdrToString(from));
        return true;
    }
    clientConnection_t& clc = Connection();
    // Set before the channel judges the packet, so one it rejects still holds off the time-out.
    clc.lastPacketTime = cls.realtime;
    if (!Netchan_Process(&clc.netchan, msg))
        return false;
    // Kept so that a message refused further down can be undone as if it had not arrived.
    const int oldMessageSequence = clc.serverMessageSequence;
    const int oldReliableAcknowledge = clc.reliableAcknowledge;
    clc.serverMessageSequence = clc.netchan.incomingSequence;
    // Must be read before the parse, which goes on from here. Accepted values run from a full ring
    // behind up to the newest command: with a ring of 128 and reliableSequence 200, that would be
    // 72 to 200.
    clc.reliableAcknowledge = MSG_ReadLong(msg);
    // An acknowledgement more than a ring behind would release commands that were overwritten: the packet
    // is dropped and the commands stay pending.
    if (clc.reliableAcknowledge < clc.reliableSequence - CL_MAX_RELIABLE_COMMANDS ||
        clc.reliableAcknowledge > clc.reliableSequence)
    {
        clc.serverMessageSequence = oldMessageSequence;
        clc.reliableAcknowledge = oldReliableAcknowledge;
        return false;
    }
    CL_ParseServerMessage(localClientNum, msg);
    // Running past the end shows only after the parse. Restoring the acknowledgement keeps the
    // commands it released pending.
    if (msg->overflowed)
    {
        Com_DPrintf(CON_CHANNEL_CLIENT, "ignoring illegible message\n");
        clc.serverMessageSequence = oldMessageSequence;
        clc.reliableAcknowledge = oldReliableAcknowledge;
        return false;
    }
    return true;
}

bool CL_ConnectionlessPacket(int localClientNum, netadr_t from, msg_t* msg, int time)
{
    MSG_BeginReading(msg);
    // Steps over the -1 marker so that the command line comes next.
    MSG_ReadLong(msg);
    CL_Netchan_AddOOBProfilePacket(localClientNum, msg->cursize);
    char line[OOB_LINE_CHARS];
    // Only the first line is taken here. What follows stays in msg for the commands that read
    // more: print, error and loadingnewmap.
    MSG_ReadStringLine(msg, line, sizeof(line));
    if (Dvar_GetInt("showpackets"))
        Com_Printf(CON_CHANNEL_SYSTEM, "recv: %s->'%s'\n", NET_AdrToString(from), line);
    Cmd_TokenizeString(line);
    // The arguments are taken apart again before an error from the dispatch leaves.
    struct TokenizeGuard
    {
        ~TokenizeGuard() { Cmd_EndTokenizedString(); }
    } guard;
    return CL_DispatchConnectionlessPacket(localClientNum, from, msg, time);
}

bool CL_DispatchConnectionlessPacket(int localClientNum, netadr_t from, msg_t* msg, int time)
{
    const char* c = Cmd_Argv(0);
    // Taken once, so the tests below see the state as it was when the packet came.
    const connstate_t state = State();
    clientConnection_t& clc = Connection();

    if (!I_stricmp(c, "v"))
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Received voice packet, but voice communication is disabled\n");
        return true;
    }
    if (!I_stricmp(c, "vt") || !I_stricmp(c, "relay"))
        return true;
    if (!I_stricmp(c, "challengeResponse"))
    {
        // Only the server being connected to may answer.
        if (state != CA_CONNECTING || !FromServer(from))
        {
            Com_Printf(CON_CHANNEL_CLIENT, "Unwanted challenge response received.  Ignored.\n");
            return false;
        }
        clc.challenge = atoi(Cmd_Argv(1));
        SetState(CA_CHALLENGING);
        clc.connectPacketCount = 0;
        // Lets the connect request go out at the next CL_CheckForResend instead of waiting out
        // CL_RESEND_MSEC.
        clc.connectTime = CONNECT_TIME_NOW;
        // Later FromServer tests compare against this address.
        clc.serverAddress = from;
        Com_DPrintf(CON_CHANNEL_CLIENT, "challenge: %d\n", clc.challenge);
        return true;
    }
    if (!I_stricmp(c, "connectResponse"))
    {
        // Requests are resent, so a second answer is to be expected. Setting the channel up again
        // would disturb the one in use.
        if (state >= CA_CONNECTED)
        {
            Com_Printf(CON_CHANNEL_CLIENT, "Dup connect received.  Ignored.\n");
            return false;
        }
        if (state != CA_CHALLENGING || !FromServer(from))
        {
            Com_Printf(CON_CHANNEL_CLIENT, "connectResponse packet while not connecting.  Ignored.\n");
            return false;
        }
        // The channel's buffers lie inside the connection record, so clearing the record in
        // CL_Disconnect clears them too.
        Netchan_Setup(NS_CLIENT1, &clc.netchan, from, 0, reinterpret_cast<char*>(clc.netchanOutgoingBuffer),
                      sizeof(clc.netchanOutgoingBuffer), reinterpret_cast<char*>(clc.netchanIncomingBuffer),
                      sizeof(clc.netchanIncomingBuffer));
        SetState(CA_CONNECTED);
        // The time-out counts from here until the first packet comes in on the channel.
        clc.lastPacketTime = cls.realtime;
        clc.lastPacketSentTime = -9999;
        return true;
    }
    if (!I_stricmp(c, "infoResponse") || !I_stricmp(c, "statusResponse"))
        return true;
    if (!I_stricmp(c, "disconnect"))
    {
        CL_DisconnectPacket(localClientNum, from, Cmd_Argc() > 1 ? Cmd_Argv(1) : nullptr);
        return true;
    }
    if (!I_stricmp(c, "echo"))
    {
        if (FromServer(from))
            NET_OutOfBandPrint(NS_CLIENT1, from, Cmd_Argv(1));
        return true;
    }
    if (!I_stricmp(c, "print"))
    {
        if (!FromServer(from))
            return true;
        const char* text = MSG_ReadBigString(msg);
        I_strncpyz(clc.serverMessage, text, sizeof(clc.serverMessage));
        char buffer[PRINT_BUFFER_CHARS];
        I_strncpyz(buffer, text, sizeof(buffer));
        // Printed through "%s", so percent signs in the server's text are not taken as
        // conversions.
        Com_Printf(CON_CHANNEL_CLIENT, "%s", buffer);
        return true;
    }
    if (!I_stricmp(c, "error"))
    {
        if (state != CA_DISCONNECTED && FromServer(from))
            Com_Error(ERR_DROP, "%s", MSG_ReadBigString(msg));
        return false;
    }
    if (!I_stricmp(c, "loadingnewmap"))
    {
        if (!FromServer(from))
            return true;
        char mapname[64];
        char gametype[64];
        // The map name and the game type are two successive lines and must be read in this order.
        MSG_ReadStringLine(msg, mapname, sizeof(mapname));
        SetState(CA_CONNECTED);
        MSG_ReadStringLine(msg, gametype, sizeof(gametype));
        CL_SetupForNewServerMap(mapname, gametype);
        return true;
    }
    if (!I_stricmp(c, "fastrestart"))
    {
        clc.isServerRestarting = state == CA_ACTIVE && FromServer(from);
        return true;
    }
    return false;
}

// ---- time-outs --------------------------------------------------------------------------------------

void CL_CheckTimeout(int localClientNum)
{
    const connstate_t state = State();
    // May still be null below CA_CONNECTING; the later states use it without a test.
    clientActive_t* cl = clients;
    if (state < CA_CONNECTING)
    {
        if (cl)
            cl->timeoutcount = 0;
        return;
    }
    const clientConnection_t& clc = Connection();
    const float elapsed = static_cast<float>(cls.realtime - clc.lastPacketTime);
    // The dvar is in seconds and the clock in milliseconds: a value of 40 allows 40000. A
    // lastPacketTime of 0 means no packet yet, and the wait is not counted while both sides are
    // paused.
    if (!BothPaused() && (state == CA_ACTIVE || state == CA_MAP_RESTART) && clc.lastPacketTime > 0 &&
        elapsed > 1000.0f * cl_timeout->current.value)
    {
        // More than CL_TIMEOUT_FRAMES late checks in a row are needed. A check that finds the
        // connection on time resets the count below, so one long frame does not end the game.
        if (++cl->timeoutcount > CL_TIMEOUT_FRAMES)
            CL_ServerTimedOut(localClientNum);
        return;
    }
    // The stages between challenge and play have their own limit, cl_connectTimeout.
    if (state >= CA_CHALLENGING && state <= CA_PRIMED && clc.lastPacketTime > 0 &&
        elapsed > 1000.0f * cl_connectTimeout->current.value)
    {
        if (++cl->timeoutcount > CL_TIMEOUT_FRAMES)
            CL_ServerTimedOut(localClientNum);
        return;
    }
    // With no packet received there is no time to measure from, so the requests sent are counted
    // instead.
    if (state == CA_CONNECTING && !clc.lastPacketTime &&
        clc.connectPacketCount > cl_connectionAttempts->current.integer)
    {
        CL_ServerTimedOut(localClientNum);
    }
    cl->timeoutcount = 0;
}

void CL_ServerTimedOut(int localClientNum)
{
    Com_Error(ERR_DROP, "EXE_ERR_SERVER_TIMEOUT");
}

// ---- disconnection ----------------------------------------------------------------------------------

void CL_Disconnect(int localClientNum)
{
    if (!clientUIActives[0].isRunning)
        return;
    // Read before the movie is stopped, which can itself set CA_DISCONNECTED. The tests below
    // depend on the state at entry.
    const connstate_t state = State();
    SCR_StopCinematic(localClientNum);
    // Without room in the ring, CL_AddReliableCommand would raise an error in the middle of the
    // disconnection.
    if (clientConnections && state >= CA_CONNECTED &&
        Connection().reliableSequence - Connection().reliableAcknowledge < CL_MAX_RELIABLE_COMMANDS)
    {
        CL_AddReliableCommand(localClientNum, "disconnect");
        // Written three times because the record is cleared below, and nothing is left to resend a
        // lost packet.
        CL_WritePacket(localClientNum);
        CL_WritePacket(localClientNum);
        CL_WritePacket(localClientNum);
    }
    if (localClientNum == 0)
        CL_ClearState(localClientNum);
    const int port = CL_ControllerIndexFromLocalClient(localClientNum);
    if (port != -1)
    {
        // The motors are set to zero so that the pad does not go on shaking after the game is
        // left.
        GPad_SetLowRumble(port, 0.0f);
        GPad_SetHighRumble(port, 0.0f);
    }
    // Comes after the last packets, which still need the channel. It also resets the ring and both
    // its sequence numbers.
    if (clientConnections && state >= CA_CONNECTED)
        memset(static_cast<void*>(clientConnections), 0, sizeof(clientConnection_t));
    SetState(CA_DISCONNECTED);
    CL_ResetLastGamePadEventTime();
    // Leaves only the console's hold on the keys.
    if (state >= CA_CONNECTING)
        clientUIActives[0].keyCatchers &= KEYCATCH_CONSOLE;
    // While the client is still active: the client game's own shutdown comes after it and finds none.
    DynEntCl_Shutdown(localClientNum);
    CL_SetLocalClientActive(localClientNum, false);
}

void CL_DisconnectLocalClient(int localClientNum)
{
    SCR_StopCinematic(localClientNum);
    // Read after the movie stop, which may change the state, and before CL_Disconnect, which
    // resets it.
    const connstate_t state = State();
    CL_Disconnect(localClientNum);
    // Raised last, when the client is already taken down.
    if (state >= CA_CONNECTING && CL_AllLocalClientsDisconnected())
        Com_Error(ERR_DISCONNECT, "PLATFORM_DISCONNECTED_FROM_SERVER");
}

void CL_Disconnect_f()
{
    // Only local client 0 has records.
    if (cl_maxLocalClients > 0 && State() != CA_DISCONNECTED)
        CL_DisconnectLocalClient(0);
}

void CL_DisconnectPacket(int localClientNum, netadr_t from, const char* reason)
{
    // Compared with the channel's own remote address, unlike the other commands, which go by
    // serverAddress.
    if (State() < CA_CONNECTING || !NET_CompareAdr(from, Connection().netchan.remoteAddress))
        return;
    if (reason)
        CL_DisconnectError(reason);
    // Reached for a packet that gives no reason.
    Com_Error(ERR_DROP, "EXE_SERVER_DISCONNECTED");
}

void CL_DisconnectError(const char* reason)
{
    const char* format = SEH_SafeTranslateString("EXE_SERVERDISCONNECTREASON");
    const char* translated = SEH_SafeTranslateString(reason);
    // A reason without a translation is shown as it was sent.
    if (!translated)
        translated = reason;
    char text[1024];
    if (!format)
    {
        I_strncpyz(text, translated, sizeof(text));
    }
    else
    {
        // The conversion mark of the localized text takes the reason.
        const char* mark = strchr(format, '&');
        // The mark is "&&" and a digit, three characters in all: "Left: &&1." with the reason
        // "Kicked" gives "Left: Kicked." If the first '&' does not begin such a mark, the
        // localized text is shown without the reason.
        if (mark && mark[1] == '&' && mark[2] >= '1' && mark[2] <= '9')
            snprintf(text, sizeof(text), "%.*s%s%s", static_cast<int>(mark - format), format, translated,
                     mark + 3);
        else
            I_strncpyz(text, format, sizeof(text));
    }
    Com_Error(ERR_SERVERDISCONNECT, "%s", text);
}

void CL_Reconnect_f()
{
    // Queues the command rather than connecting here. An empty server name counts as local as
    // well.
    if (cls.servername[0] && I_stricmp(cls.servername, "localhost"))
        Cbuf_AddText(0, va("connect %s\n", cls.servername));
    else
        Com_Printf(CON_CHANNEL_CLIENT, "Can't reconnect to localhost.\n");
}

// ---- reliable commands ------------------------------------------------------------------------------

void CL_AddReliableCommand(int localClientNum, const char* text)
{
    clientConnection_t& clc = Connection();
    // A full ring would overwrite the oldest unacknowledged command.
    if (clc.reliableSequence - clc.reliableAcknowledge >= CL_MAX_RELIABLE_COMMANDS)
        Com_Error(ERR_DROP, "EXE_ERR_CLIENT_CMD_OVERFLOW");
    // Raised first, so a command's slot is its sequence number under the mask: with a ring of 128,
    // command 130 would lie in slot 2.
    ++clc.reliableSequence;
    MSG_WriteReliableCommandToBuffer(
        text, clc.reliableCommands[clc.reliableSequence & (CL_MAX_RELIABLE_COMMANDS - 1)],
        CL_RELIABLE_COMMAND_CHARS);
}

// A command the player typed is refused while the ring is full: the overflow the client's own commands
// raise there would end the level.
static bool CL_RoomForTypedCommand(const char* text)
{
    const clientConnection_t& clc = Connection();
    if (clc.reliableSequence - clc.reliableAcknowledge < CL_MAX_RELIABLE_COMMANDS)
        return true;
    Com_PrintWarning(CON_CHANNEL_CLIENT, "WARNING: %i commands wait for the server: \"%s\" refused\n",
                     CL_MAX_RELIABLE_COMMANDS, text);
    return false;
}

// The command executor has split text into the current arguments.
void CL_ForwardCommandToServer(int localClientNum, const char* text)
{
    const char* command = Cmd_Argv(0);
    // Button releases are never forwarded.
    if (command[0] == '-')
        return;
    // Button presses end here even when connected. The null test guards the ring, which lives in
    // the connection record.
    if (!clientConnections || State() < CA_CONNECTED || command[0] == '+')
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Unknown command \"%s\"\n", command);
        return;
    }
    // With arguments the whole text is sent, so that they reach the server as typed.
    const char* forwarded = Cmd_Argc() > 1 ? text : command;
    if (CL_RoomForTypedCommand(forwarded))
        CL_AddReliableCommand(localClientNum, forwarded);
}

void CL_ForwardToServer_f()
{
    // Stricter than CL_ForwardCommandToServer, which accepts commands from CA_CONNECTED on.
    if (State() != CA_ACTIVE)
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Not connected to a server.\n");
        return;
    }
    if (Cmd_Argc() > 1)
    {
        char text[FORWARD_TEXT_CHARS];
        // Starts at argument 1, leaving out the word that called this command.
        Cmd_ArgsBuffer(1, text, sizeof(text));
        if (CL_RoomForTypedCommand(text))
            CL_AddReliableCommand(0, text);
    }
}

void CL_CheckUserinfo(int localClientNum)
{
    // cl_paused can still be null. While the client is paused the changed bit stays set, so the
    // update is put off, not lost.
    if (State() < CA_CHALLENGING || (cl_paused && cl_paused->current.integer) || !(dvar_modifiedFlags & 0x2))
        return;
    // The quotes keep the info string one argument. There is no check for room first, so a full
    // ring raises the overflow error here.
    CL_AddReliableCommand(localClientNum, va("userinfo \"%s\"", Dvar_InfoString(localClientNum, 0x2)));
}
