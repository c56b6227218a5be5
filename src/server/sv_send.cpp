// Finished messages to a client: the pending reliable server commands written into them, their
// compression and transmission, and the pacing of the next message by the client's rate.
#include "server/sv_local.h"

#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "game_script/game_script.h"
#include "platform/net_startup.h"
#include "platform/sys_services.h"

#include <cassert>
#include <cstring>

namespace
{
// Every message starts with the reliable acknowledge, sent as it is; the compression envelope wraps
// the rest.
constexpr int RELIABLE_ACK_BYTES = 4;
constexpr int MAX_RATE_MESSAGE_SIZE = 1500; // bytes a rate computation counts at most
constexpr int RATE_PACKET_OVERHEAD = 48;    // bytes of headers counted with every message
constexpr int LARGE_MESSAGE_WARNING_SIZE = 800;
constexpr int NOT_ACTIVE_MESSAGE_INTERVAL = 1000; // ms between messages to a client not yet active

// Only the server thread sends; one message at a time.
unsigned char s_compressedMsgBuf[MAX_MSGLEN];

int SV_ClientNum(const client_t* client)
{
    return static_cast<int>(client - svs.clients);
}

bool SV_DebugReliableCmds()
{
    return sv_debugReliableCmds && sv_debugReliableCmds->current.enabled;
}

void SV_PrintUnackedHeader(const client_t* client)
{
    if (SV_DebugReliableCmds() && client->reliableSequence - client->reliableAcknowledge > 1)
        Com_Printf(CON_CHANNEL_SERVER, "Client %s has the following un-ack'd reliable commands:\n",
                   client->name);
}

void SV_WriteServerCommand(const client_t* client, msg_t* msg, int i)
{
    const svscmd_info_t& command = client->reliableCommandInfo[i & (MAX_RELIABLE_COMMANDS - 1)];
    MSG_WriteByte(msg, svc_serverCommand);
    MSG_WriteLong(msg, i);
    MSG_WriteString(msg, command.cmd);
    if (SV_DebugReliableCmds())
        Com_Printf(CON_CHANNEL_SERVER, "Sending %s un-ack'd cmd %i: time: %i %s\n", client->name,
                   i - client->reliableAcknowledge - 1, command.time, command.cmd);
}
} // namespace

void SV_UpdateServerCommandsToClient(client_t* client, msg_t* msg)
{
    SV_PrintUnackedHeader(client);
    for (int i = client->reliableAcknowledge + 1; i <= client->reliableSequence; ++i)
        SV_WriteServerCommand(client, msg, i);
    client->reliableSent = client->reliableSequence;
}

void SV_UpdateServerCommandsToClient_PreventOverflow(client_t* client, msg_t* msg, int iMsgSize)
{
    SV_PrintUnackedHeader(client);
    for (int i = client->reliableAcknowledge + 1; i <= client->reliableSequence; ++i)
    {
        // The operation byte, the number and the terminator come with the text.
        const char* text = client->reliableCommandInfo[i & (MAX_RELIABLE_COMMANDS - 1)].cmd;
        if (msg->cursize + static_cast<int>(strlen(text)) + 6 >= iMsgSize)
            break;
        SV_WriteServerCommand(client, msg, i);
        if (i > client->reliableSent)
            client->reliableSent = i;
    }
}

void SV_PrintServerCommandsForClient(client_t* client)
{
    Com_Printf(CON_CHANNEL_SERVER, "-- Unacknowledged Server Commands for client %i:%s --\n",
               SV_ClientNum(client), client->name);
    for (int i = client->reliableAcknowledge + 1; i <= client->reliableSequence; ++i)
    {
        const svscmd_info_t& command = client->reliableCommandInfo[i & (MAX_RELIABLE_COMMANDS - 1)];
        Com_Printf(CON_CHANNEL_SERVER, "cmd %5d: %8d: %s\n", i, command.time, command.cmd);
    }
    Com_Printf(CON_CHANNEL_SERVER, "----------");
}

int SV_RateMsec(client_t* client, int messageSize)
{
    if (messageSize > MAX_RATE_MESSAGE_SIZE)
        messageSize = MAX_RATE_MESSAGE_SIZE;
    int rate = client->rate;
    if (sv_maxRate->current.integer)
    {
        if (sv_maxRate->current.integer < 1000)
            Dvar_SetInt(sv_maxRate, 1000);
        if (sv_maxRate->current.integer < rate)
            rate = sv_maxRate->current.integer;
    }
    // The connect sets the rate from the user info, never below 1,000; a slot that never connected (a
    // test client) has none and is paced as the slowest connect would be, not divided by zero.
    if (rate <= 0)
        rate = 1000;
    int rateMsec = (messageSize + RATE_PACKET_OVERHEAD) * 1000 / rate;
    if (sv_debugRate->current.enabled)
        Com_Printf(CON_CHANNEL_SERVER, "It would take %ims to send %i bytes to client %s (rate %i)\n",
                   rateMsec, messageSize, client->name, client->rate);
    return rateMsec;
}

void SV_SendMessageToClient(msg_t* msg, client_t* client, bool reliable)
{
    assert(msg->cursize >= RELIABLE_ACK_BYTES);
    // The envelope adds a byte: a message that fills the whole buffer cannot be wrapped.
    if (msg->cursize - RELIABLE_ACK_BYTES + 1 > MAX_MSGLEN - RELIABLE_ACK_BYTES)
        Com_Error(ERR_DROP, PLAIN_TEXT "SV_SendMessageToClient: message of %i bytes does not fit",
                  msg->cursize);
    memcpy(s_compressedMsgBuf, msg->data, RELIABLE_ACK_BYTES);
    int compressedSize =
        MSG_WriteBitsCompress(client->header.state == CS_ACTIVE, msg->data + RELIABLE_ACK_BYTES,
                              msg->cursize - RELIABLE_ACK_BYTES, s_compressedMsgBuf + RELIABLE_ACK_BYTES,
                              MAX_MSGLEN - RELIABLE_ACK_BYTES) +
        RELIABLE_ACK_BYTES;

    int clientNum = SV_ClientNum(client);
    if (clientNum == 0)
        Reset_MessageTracker();
    TrackMessage(static_cast<unsigned int>(compressedSize));
    if (compressedSize > LARGE_MESSAGE_WARNING_SIZE)
        StatMon_Warning(7, 1000, "code_warning_net");
    ReportSpawnBuffer(compressedSize);
    Reset_SpawnTrackBuffer();

    const netadr_t& peer = client->header.netchan.remoteAddress;
    bool loopback = peer.type == NA_LOOPBACK;
    if (!loopback)
        SV_TrackPacketCompression(clientNum, msg->cursize, compressedSize);

    // A delayed drop happens now; the message still goes out.
    if (client->dropReason)
        SV_DropClient(client, client->dropReason, true);

    clientSnapshot_t* frame = &client->frames[client->header.netchan.outgoingSequence & PACKET_MASK];
    frame->messageSize = compressedSize;
    frame->messageSent = Sys_Milliseconds();
    frame->messageAcked = -1;

    SV_Netchan_Transmit(client, s_compressedMsgBuf, compressedSize, reliable);

    int time = svs.time;
    if (loopback || Sys_IsLANAddress(peer))
    {
        client->nextSnapshotTime = time - 1;
        return;
    }
    int rateMsec = SV_RateMsec(client, compressedSize);
    if (rateMsec < client->snapshotMsec)
    {
        rateMsec = client->snapshotMsec;
        client->header.rateDelayed = 0;
    }
    else
    {
        client->header.rateDelayed = 1;
    }
    client->nextSnapshotTime = time + rateMsec;
    if (client->header.state != CS_ACTIVE && !client->downloadName[0] &&
        client->nextSnapshotTime < time + NOT_ACTIVE_MESSAGE_INTERVAL)
        client->nextSnapshotTime = time + NOT_ACTIVE_MESSAGE_INTERVAL;
    sv.bpsTotalBytes += compressedSize;
}
