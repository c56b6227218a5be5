// The client-to-server packet: its pacing, and its writing (header, unacknowledged reliable commands,
// the newest user commands coded against each other, the predicted origin).
#include "client/cl_main.h"

#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "platform/net_startup.h"
#include "server/msg.h"
#include "server/sv_local.h" // clc_ operation codes

#include <cstring>

namespace
{
constexpr int PACKET_BODY_LIMIT = CL_PACKET_BUFFER_SIZE - CL_PACKET_HEADER_BYTES; // compressed area
constexpr int CONNECTING_PACKET_MSEC = 1000;
constexpr int KEY_HASH_CHARS = 32;

int FloatBits(float f)
{
    int bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}
} // namespace

void CL_SendCmd(int localClientNum)
{
    if (CL_ReadyToSendPacket(localClientNum))
        CL_WritePacket(localClientNum);
}

bool CL_ReadyToSendPacket(int localClientNum)
{
    const connstate_t state = clientUIActives[0].connectionState;
    if (state == CA_CINEMATIC || state == CA_LOGO)
        return false;
    const clientConnection_t& clc = clientConnections[0];
    if (state != CA_ACTIVE && state != CA_PRIMED &&
        cls.realtime - clc.lastPacketSentTime < CONNECTING_PACKET_MSEC)
        return false;
    if (clc.serverAddress.type == NA_LOOPBACK || Sys_IsLANAddress(clc.serverAddress))
        return true;
    const outPacket_t& last = clients[0].outPackets[(clc.netchan.outgoingSequence - 1) & CL_PACKET_MASK];
    return cls.realtime - last.p_realtime >= 1000 / cl_maxpackets->current.integer;
}

namespace
{
// What one packet's message holds beside its reliable commands: the newest user commands and what follows
// them, worked out once for every writing of the message.
struct PacketMoves
{
    int count = 0; // user commands sent, the newest ones
    bool delta = false;
    int key = 0;
    usercmd_s nullcmd;
};

// Writes the whole message with the waiting reliable commands up to `lastCommand`; returns the server
// time of the newest user command sent, 0 when none went.
int CL_WritePacketMessage(msg_t* buf, const PacketMoves& moves, int lastCommand)
{
    const clientActive_t& cl = clients[0];
    const clientConnection_t& clc = clientConnections[0];
    MSG_WriteByte(buf, cl.serverId);
    MSG_WriteLong(buf, clc.serverMessageSequence);
    MSG_WriteLong(buf, static_cast<int>(static_cast<unsigned int>(clc.serverCommandSequence) |
                                        static_cast<unsigned int>(clientUIActives[0].connectionState) << 28));

    for (int i = clc.reliableAcknowledge + 1; i <= lastCommand; ++i)
    {
        MSG_WriteBits(buf, clc_clientCommand, 3);
        MSG_WriteLong(buf, i);
        MSG_WriteString(buf, clc.reliableCommands[i & (CL_MAX_RELIABLE_COMMANDS - 1)]);
    }

    int lastServerTime = 0;
    if (moves.count >= 1)
    {
        MSG_WriteBits(buf, moves.delta ? clc_move : clc_moveNoDelta, 3);
        MSG_WriteByte(buf, moves.count);
        const usercmd_s* oldcmd = &moves.nullcmd;
        for (int i = 0; i < moves.count; ++i)
        {
            const int j = (cl.cmdNumber - moves.count + i + 1) & CL_CMD_MASK;
            const usercmd_s* cmd = &cl.cmds[j];
            MSG_WriteDeltaUsercmdKey(buf, moves.key, oldcmd, cmd);
            oldcmd = cmd;
        }
        lastServerTime = oldcmd->serverTime;
        for (float coordinate : cl.cgameOrigin)
            MSG_WriteLong(buf, FloatBits(coordinate));
        MSG_WriteLong(buf, cl.cgamePredictedDataServerTime);
    }
    MSG_WriteBits(buf, clc_EOF, 3);
    return lastServerTime;
}

// The bytes a reliable command's number and text take at the least (its operation's bits may share a
// byte with what is before).
int CL_CommandBytes(const clientConnection_t& clc, int command)
{
    return 4 + static_cast<int>(strlen(clc.reliableCommands[command & (CL_MAX_RELIABLE_COMMANDS - 1)])) + 1;
}

// The packet the channel is handed: the header, the method byte, the stored rest.
int CL_PacketLength(const msg_t& buf)
{
    return buf.cursize + 1;
}
} // namespace

void CL_WritePacket(int localClientNum)
{
    const connstate_t state = clientUIActives[0].connectionState;
    if (state == CA_CINEMATIC || state == CA_LOGO)
        return;
    clientActive_t& cl = clients[0];
    clientConnection_t& clc = clientConnections[0];

    PacketMoves moves;
    MSG_SetDefaultUserCmd(&cl.snap.ps, &moves.nullcmd);
    const int dupBack = clc.netchan.outgoingSequence - 1 - cl_packetdup->current.integer;
    moves.count = cl.cmdNumber - cl.outPackets[dupBack & CL_PACKET_MASK].p_cmdNumber;
    if (moves.count > CL_MAX_PACKET_USERCMDS)
    {
        moves.count = CL_MAX_PACKET_USERCMDS;
        Com_Printf(CON_CHANNEL_CLIENT, "MAX_PACKET_USERCMDS\n");
    }
    if (moves.count >= 1)
    {
        if (cl_showSend->current.enabled)
            Com_Printf(CON_CHANNEL_CLIENT, "(%i)", moves.count);
        moves.delta =
            !cl_nodelta->current.enabled && cl.snap.valid && clc.serverMessageSequence == cl.snap.messageNum;
        // The same key the server computes from the same values.
        moves.key =
            clc.checksumFeed ^ clc.serverMessageSequence ^
            Com_HashKey(clc.serverCommands[clc.serverCommandSequence & (CL_MAX_RELIABLE_COMMANDS - 1)],
                        KEY_HASH_CHARS);
    }

    // The channel carries fragmented messages one way at a time (its one set of fragment bits records
    // both the acknowledgements of what it sends and the arrivals of what it reassembles), and the server
    // sends its long messages in fragments: a client packet that went in fragments too would wipe, each
    // time it was sent, the server message being reassembled, so that no message reached the client, the
    // commands were never acknowledged and every packet went in fragments again. The waiting commands
    // therefore go oldest first, as many as keep the packet below one fragment; the rest wait for the
    // acknowledgement of those. The oldest goes whatever the user commands take (the most of both fit
    // the buffer), so the commands always move on.
    int lastCommand = clc.reliableAcknowledge;
    int textLength = CL_PACKET_HEADER_BYTES;
    while (lastCommand < clc.reliableSequence)
    {
        // Those whose numbers and texts alone would take the message past one fragment are not tried.
        textLength += CL_CommandBytes(clc, lastCommand + 1);
        if (lastCommand > clc.reliableAcknowledge && textLength >= FRAGMENT_SIZE)
            break;
        ++lastCommand;
    }
    unsigned char data[CL_PACKET_BUFFER_SIZE];
    msg_t buf;
    int lastServerTime;
    for (;;)
    {
        MSG_Init(&buf, data, sizeof(data));
        lastServerTime = CL_WritePacketMessage(&buf, moves, lastCommand);
        if (lastCommand <= clc.reliableAcknowledge + 1 ||
            (!buf.overflowed && CL_PacketLength(buf) < FRAGMENT_SIZE))
            break;
        --lastCommand;
    }
    if (moves.count >= 1)
        CL_SavePredictedOriginForServerTime(&cl, cl.cgamePredictedDataServerTime, cl.cgameOrigin,
                                            cl.cgameVelocity, cl.cgameBobCycle, cl.cgameMovementDir);

    // A message that overflowed its buffer lost its end: it is dropped like one too long to store.
    if (buf.overflowed || buf.cursize - CL_PACKET_HEADER_BYTES + 1 > PACKET_BODY_LIMIT)
        Com_Error(ERR_DROP, "Overflow compressed msg buf in CL_WritePacket()");
    unsigned char packet[CL_PACKET_BUFFER_SIZE];
    memcpy(packet, data, CL_PACKET_HEADER_BYTES);
    const int length =
        CL_PACKET_HEADER_BYTES + MSG_WriteBitsCompress(false, data + CL_PACKET_HEADER_BYTES,
                                                       buf.cursize - CL_PACKET_HEADER_BYTES,
                                                       packet + CL_PACKET_HEADER_BYTES, PACKET_BODY_LIMIT);

    outPacket_t& record = cl.outPackets[clc.netchan.outgoingSequence & CL_PACKET_MASK];
    record.p_realtime = cls.realtime;
    record.p_serverTime = lastServerTime;
    record.p_cmdNumber = cl.cmdNumber;
    clc.lastPacketSentTime = cls.realtime;
    if (cl_showSend->current.enabled)
        Com_Printf(CON_CHANNEL_CLIENT, "%i to %s\n", length, NET_AdrToString(clc.netchan.remoteAddress));

    CL_Netchan_Transmit(&clc.netchan, packet, length);
    while (clc.netchan.unsentFragments)
        CL_Netchan_TransmitNextFragment(&clc.netchan);
}
