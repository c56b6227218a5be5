// The real client driven packet by packet against the server.
#include "support/sv_real_client.h"

#include "client/cl_main.h"
#include "client/cl_parse.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "server/net_loopback.h"
#include "server/sv_local.h"

#include <cstring>

namespace
{
// The client's clock moves on by one frame of the server's with each packet it sends, so that its
// resends and its packets' times move as in the program.
constexpr int FRAME_MSEC = 66;
} // namespace

void SvRealClient::SetUserinfo(const char* name, int rate)
{
    Dvar_SetStringByName("name", name);
    Dvar_SetIntByName("rate", rate);
}

void SvRealClient::Forget()
{
    // The connection state is lowered last; below CA_CONNECTING, the next SendGetChallenge fills
    // in the server address that the memset wiped.
    CL_ClearState(0);
    memset(static_cast<void*>(&Connection()), 0, sizeof(clientConnection_t));
    clientUIActives[0].connectionState = CA_DISCONNECTED;
}

void SvRealClient::SendGetChallenge()
{
    if (State() < CA_CONNECTING)
    {
        clientUIActives[0].connectionState = CA_CONNECTING;
        Connection().serverAddress = {};
        Connection().serverAddress.type = NA_LOOPBACK;
    }
    // A time 100 seconds back makes the resend overdue, so the request does not wait for the
    // client's retry interval.
    Connection().connectTime = cls.realtime - 100000;
    CL_CheckForResend(0);
}

// Makes the same call as SendGetChallenge: the connection state picks the request, so
// ReceiveMessage must have taken the challenge response first.
void SvRealClient::SendConnect()
{
    Connection().connectTime = cls.realtime - 100000;
    CL_CheckForResend(0);
}

bool SvRealClient::ReceiveMessage()
{
    static unsigned char buf[MAX_MSGLEN];
    msg_t msg;
    MSG_Init(&msg, buf, sizeof(buf));
    netadr_t from;
    while (NET_GetLoopPacket(NS_CLIENT1, &from, &msg))
    {
        // Four 0xFF bytes at the front, -1 as an int, mark a connectionless packet. This and the
        // two numbers below are taken before CL_PacketEvent, which changes what they are compared
        // with.
        const bool connectionless = msg.cursize >= 4 && *reinterpret_cast<const int*>(msg.data) == -1;
        const int sequence = Connection().serverMessageSequence;
        const int snapshot = Active().snap.valid ? Active().snap.messageNum : -1;
        CL_PacketEvent(0, from, &msg, cls.realtime);
        if (Active().snap.valid && Active().snap.messageNum != snapshot)
            ++snapshotsRead;
        // A sequenced packet that completes no message, such as one fragment of several, leaves
        // the sequence unchanged and the loop goes on.
        if (!connectionless && Connection().serverMessageSequence != sequence)
        {
            // What the client's frame does after its packets: the first snapshot makes it active.
            CL_SetCGameTime(0);
            return true;
        }
    }
    return false;
}

int SvRealClient::ReceiveAll()
{
    int count = 0;
    while (ReceiveMessage())
        ++count;
    return count;
}

void SvRealClient::SendPacket(const usercmd_s* cmds, int count)
{
    clientActive_t& cl = Active();
    for (int i = 0; i < count; ++i)
    {
        // The number goes up before the store, so cmdNumber names the newest command; the mask
        // wraps it into the ring.
        ++cl.cmdNumber;
        cl.cmds[cl.cmdNumber & CL_CMD_MASK] = cmds[i];
    }
    cls.realtime += FRAME_MSEC;
    CL_WritePacket(0);
}

void SvRealClient::AddReliableCommand(const char* text)
{
    CL_AddReliableCommand(0, text);
}

void SvRealClient::AddUserinfoCommand(const char* info)
{
    CL_AddReliableCommand(0, va("userinfo \"%s\"", info));
}

void SvRealClient::Disconnect()
{
    CL_Disconnect(0);
}

std::string SvRealClient::ConfigString(int index)
{
    const gameState_t& gs = Active().gameState;
    return gs.stringData + gs.stringOffsets[index];
}

std::string SvRealClient::ServerCommand(int sequence)
{
    // The ring keeps the last CL_MAX_RELIABLE_COMMANDS texts; an older sequence yields the text
    // that replaced it.
    return Connection().serverCommands[sequence & (CL_MAX_RELIABLE_COMMANDS - 1)];
}

bool SvRealClient::Snapshot(snapshot_s* snap)
{
    const clientActive_t& cl = Active();
    // The valid flag is tested first, so messageNum is used only when a snapshot set it.
    return cl.snap.valid && CL_GetSnapshot(0, cl.snap.messageNum, snap);
}
