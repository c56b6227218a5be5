// The local client's side of a connection to the server over the loopback.
#include "support/sv_test_client.h"

#include "core/const_config_strings.h"
#include "core/info_string.h"
#include "core/q_shared.h"
#include "effects/fx_dynent.h"
#include "game_physics/destructible.h"
#include "server/msg.h"
#include "server/msg_delta.h"
#include "server/net_loopback.h"
#include "server/sv_local.h"
#include "support/sv_test_snapshot.h"

#include <cstdlib>
#include <cstring>

namespace
{
// One byte and two longs, 1 + 4 + 4 = 9. They travel uncompressed; SendPacket compresses only what
// follows them.
constexpr int PACKET_HEADER_BYTES = 9; // serverId, message acknowledge, state and command acknowledge
constexpr int COMPRESSED_AREA_BYTES = SvTestClient::MAX_PACKET_BYTES - PACKET_HEADER_BYTES;
constexpr int MAX_SERVER_COMMAND_CHARS = 1024;

netadr_t SvTestClient_ServerAddress()
{
    netadr_t adr{};
    adr.type = NA_LOOPBACK;
    return adr;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // compare takes at most the prefix's length from the text, so a text shorter than the prefix
    // is simply unequal and needs no length check.
    return text.compare(0, strlen(prefix), prefix) == 0;
}
} // namespace

SvTestClient::SvTestClient()
{
    Reset();
}

// The snapshots pointer is not touched: a store the test attached stays attached, and
// ParseGamestate resets it when the next game state arrives.
void SvTestClient::Reset()
{
    userinfo = "\\name\\player";
    protocol = PROTOCOL_VERSION;
    state = CA_DISCONNECTED;
    challenge = 0;
    lastConnectionless.clear();
    loadingMap.clear();
    errorText.clear();
    disconnectReason.clear();
    parseError.clear();
    writeError.clear();
    netchan = {};
    serverMessageSequence = 0;
    serverCommandSequence = 0;
    for (std::string& command : serverCommands)
        command.clear();
    serverTime = 0;
    snapshotsRead = 0;
    snapshotsDropped = 0;
    gameStateParsed = false;
    // Zero is a valid client number, so -1 stands for none until a game state brings one.
    clientNum = -1;
    checksumFeed = 0;
    serverId = 0;
    for (std::string& text : configStrings)
        text.clear();
    ps = {};
    memset(predictedOrigin, 0, sizeof(predictedOrigin));
    reliableSequence = 0;
    reliableAcknowledge = 0;
    memset(reliableCommands, 0, sizeof(reliableCommands));
    hasSnapshot = false;
    message = {};
    snapshotMessage = {};
}

// ---- connecting -------------------------------------------------------------------------------------

void SvTestClient::SendGetChallenge()
{
    state = CA_CHALLENGING;
    NET_OutOfBandPrint(NS_CLIENT1, SvTestClient_ServerAddress(), "getchallenge");
}

void SvTestClient::SendConnect()
{
    char info[MAX_INFO_STRING];
    // The keys are set in a copy, so userinfo stays as the test wrote it and a later connect adds
    // the then current protocol and challenge afresh.
    I_strncpyz(info, userinfo.c_str(), sizeof(info));
    Info_SetValueForKey(info, "protocol", va("%i", protocol));
    Info_SetValueForKey(info, "challenge", va("%i", challenge));
    // The state is only ever raised here: a test may connect without asking for a challenge, and a
    // client that is already connected does not fall back.
    if (state < CA_CHALLENGING)
        state = CA_CHALLENGING;
    NET_OutOfBandPrint(NS_CLIENT1, SvTestClient_ServerAddress(), va("connect \"%s\"", info));
}

void SvTestClient::Connectionless(netadr_t from, msg_t* msg)
{
    // The caller has read the leading -1, so the text starts at the command word. It is kept for
    // packets that no branch below handles too.
    lastConnectionless.assign(reinterpret_cast<const char*>(msg->data + msg->readcount),
                              static_cast<size_t>(msg->cursize - msg->readcount));
    const std::string& text = lastConnectionless;
    if (StartsWith(text, "challengeResponse"))
    {
        // atoi skips the blank and stops at the first character that is no digit:
        // "challengeResponse 123" gives 123.
        challenge = atoi(text.c_str() + strlen("challengeResponse"));
    }
    else if (StartsWith(text, "connectResponse"))
    {
        // A repeated response must not set the channel up again, which would restart its sequence
        // numbers in the middle of a connection.
        if (state >= CA_CONNECTED)
            return;
        Netchan_Setup(NS_CLIENT1, &netchan, from, 0, reinterpret_cast<char*>(netchanOutgoing),
                      sizeof(netchanOutgoing), reinterpret_cast<char*>(netchanIncoming),
                      sizeof(netchanIncoming));
        state = CA_CONNECTED;
    }
    else if (StartsWith(text, "disconnect"))
    {
        // substr throws when its start lies past the end, so the bare word "disconnect" is caught
        // by the size test and gives an empty reason; "disconnect full" gives "full".
        disconnectReason = text.size() > strlen("disconnect ") ? text.substr(strlen("disconnect ")) : "";
        state = CA_DISCONNECTED;
    }
    else if (StartsWith(text, "error\n"))
    {
        errorText = text.substr(strlen("error\n"));
    }
    else if (StartsWith(text, "loadingnewmap\n"))
    {
        // The server changes levels: the connection stays and waits for the new game state.
        const size_t end = text.find('\n', strlen("loadingnewmap\n"));
        // The prefix has 14 characters. In "loadingnewmap\nabc\n" the second newline is at 17, so
        // 17 - 14 = 3 characters are taken, "abc". Without a second newline, npos as the length
        // takes the rest.
        loadingMap = text.substr(strlen("loadingnewmap\n"),
                                 end == std::string::npos ? end : end - strlen("loadingnewmap\n"));
        // The client drops back from any later state until ParseGamestate raises it to CA_PRIMED
        // again; one not yet connected stays where it is.
        if (state >= CA_CONNECTED)
            state = CA_CONNECTED;
    }
}

// ---- receiving --------------------------------------------------------------------------------------

bool SvTestClient::ReceiveMessage()
{
    msg_t packet;
    MSG_Init(&packet, packetBuffer, sizeof(packetBuffer));
    netadr_t from;
    while (NET_GetLoopPacket(NS_CLIENT1, &from, &packet))
    {
        MSG_BeginReading(&packet);
        // The size is tested before the read, so a packet under four bytes is not read past its
        // end.
        if (packet.cursize >= 4 && MSG_ReadLong(&packet) == -1)
        {
            Connectionless(from, &packet);
            continue;
        }
        // The state comes first because the channel is set up only by a connectResponse.
        // Netchan_Process turns down old or repeated packets and fragments that do not yet
        // complete a message; the next packet is then tried.
        if (state < CA_CONNECTED || !Netchan_Process(&netchan, &packet))
            continue;
        serverMessageSequence = netchan.incomingSequence;
        ParseServerMessage(&packet);
        // True means that a message was delivered, not that it parsed: the parse result is in
        // parseError.
        return true;
    }
    return false;
}

int SvTestClient::ReceiveAll()
{
    int count = 0;
    while (ReceiveMessage())
        ++count;
    return count;
}

// Returns false so that a parser can record the reason and leave in one statement.
bool SvTestClient::Fail(const std::string& why)
{
    parseError = why;
    return false;
}

// A message is a plain long, the reliable acknowledge, followed by compressed operations. They are
// carried out in order up to svc_EOF, or up to the first snapshot when no store is attached; what
// was applied before a failure stays applied.
bool SvTestClient::ParseServerMessage(msg_t* msg)
{
    parseError.clear();
    hasSnapshot = false;
    int acknowledge = MSG_ReadLong(msg);
    if (msg->overflowed)
        return Fail("no reliable acknowledge");
    // An acknowledge of commands never sent, or of ones already overwritten, acknowledges them all.
    if (acknowledge > reliableSequence || acknowledge < reliableSequence - RELIABLE_COMMAND_SLOTS)
        acknowledge = reliableSequence;
    // Commands up to this number are no longer repeated by SendPacket, and their slots are free
    // for AddReliableCommand.
    reliableAcknowledge = acknowledge;

    MSG_Init(&message, messageBuffer, sizeof(messageBuffer));
    // With nothing after the acknowledge the message stays empty, and the first operation read
    // below overflows and fails the parse.
    int wrapped = msg->cursize - msg->readcount;
    if (wrapped > 0)
        message.cursize =
            MSG_ReadBitsCompress(msg->data + msg->readcount, wrapped, messageBuffer, sizeof(messageBuffer));
    for (;;)
    {
        // The place of the operation byte is remembered because a snapshot is handed on with that
        // byte still unread.
        int at = message.readcount;
        int op = MSG_ReadByte(&message);
        if (message.overflowed)
            return Fail("read past end of server message");
        switch (op)
        {
        case svc_nop:
            break;
        case svc_serverCommand:
            ParseCommandString(&message);
            if (message.overflowed)
                return Fail("read past end of server message");
            break;
        case svc_gamestate:
            if (!ParseGamestate(&message))
                return false;
            break;
        case svc_dynentstate:
            // The moved props' block, taken as a client that places none of them takes it.
            DynEnt_ReadGameState(message, 1);
            if (message.overflowed)
                return Fail("read past end of server message");
            break;
        case svc_destructiblestate:
            // The damaged destructibles' block, taken as a client other than the first takes it: read
            // through, kept nowhere.
            Destructible_ReadGameState(message, 1);
            if (message.overflowed)
                return Fail("read past end of server message");
            break;
        case svc_snapshot:
            // Only the first snapshot after a game state finds CA_PRIMED. The state moves before
            // the snapshot is read, so even one that is dropped makes the client active.
            if (state == CA_PRIMED)
                state = CA_ACTIVE;
            if (!snapshots)
            {
                // The copy still reads from messageBuffer, so the test must decode it before the
                // next message is received. Whatever follows the snapshot is left unparsed.
                snapshotMessage = message;
                snapshotMessage.readcount = at;
                hasSnapshot = true;
                return true;
            }
            message.readcount = at;
            // Failure has two kinds: an overflow means that the message is broken and ends the
            // parse, while a snapshot refused without one is counted as dropped and the next
            // operation is read.
            if (TestCl_ParseSnapshot(&message, serverMessageSequence, snapshots))
            {
                ++snapshotsRead;
                ps = snapshots->snap.ps;
                serverTime = snapshots->snap.serverTime;
            }
            else if (message.overflowed)
            {
                return Fail("bad snapshot");
            }
            else
            {
                ++snapshotsDropped;
            }
            break;
        case svc_EOF:
            return true;
        default:
            return Fail("Illegible server message " + std::to_string(op));
        }
    }
}

void SvTestClient::ParseCommandString(msg_t* msg)
{
    int seq = MSG_ReadLong(msg);
    char text[MAX_SERVER_COMMAND_CHARS];
    // The text is read before the sequence is judged, so that the cursor passes a repeated command
    // too.
    MSG_ReadString(msg, text, sizeof(text));
    // The server repeats commands until they are acknowledged. With serverCommandSequence at 5,
    // commands 4 and 5 are skipped and 6 is taken.
    if (msg->overflowed || serverCommandSequence >= seq)
        return;
    serverCommandSequence = seq;
    // SendPacket looks this text up again, as part of the key for its user commands.
    serverCommands[seq & (SERVER_COMMAND_SLOTS - 1)] = text;
    // 'w': the server disconnects the client with the quoted text.
    if (text[0] == 'w' && text[1] == ' ')
    {
        std::string reason = text + 2;
        // Quotes come off only as a pair, and the size test keeps a lone quote from counting as
        // both: w "bye" gives bye.
        if (reason.size() >= 2 && reason.front() == '"' && reason.back() == '"')
            reason = reason.substr(1, reason.size() - 2);
        disconnectReason = reason;
        state = CA_DISCONNECTED;
    }
}

bool SvTestClient::ParseGamestate(msg_t* msg)
{
    // Stays false until the last check has passed, so a game state that fails part way is not
    // taken for a parsed one.
    gameStateParsed = false;
    // Commands up to this number count as received, so ParseCommandString ignores them if they
    // come again.
    serverCommandSequence = MSG_ReadLong(msg);
    // The server leaves out every constant config string that still holds its text.
    for (std::string& text : configStrings)
        text.clear();
    // The table ends at an entry whose number is 0.
    for (const constantConfigString* c = constantConfigStrings; c->configStringNum; ++c)
        configStrings[c->configStringNum] = c->configString;

    for (;;)
    {
        int op = MSG_ReadByte(msg);
        if (msg->overflowed)
            return Fail("game state ended early");
        if (op == svc_EOF)
            break;
        if (op != svc_configstring)
            return Fail("bad command byte " + std::to_string(op) + " in the game state");
        int count = MSG_ReadShort(msg);
        if (msg->overflowed || count < 0 || count > MAX_CONFIGSTRINGS)
            return Fail("bad config string count " + std::to_string(count));
        // A set bit means the number after the last one, a clear bit is followed by the number
        // itself. Starting from -1, the bits 1, 0 with 20, and 1 give the numbers 0, 20 and 21.
        int num = -1;
        for (int i = 0; i < count; ++i)
        {
            if (MSG_ReadBit(msg) == 1)
                ++num;
            else
                num = MSG_ReadBits(msg, MAX_CONFIGSTRING_BITS);
            if (msg->overflowed)
                return Fail("game state ended early");
            // Tested before the store, since the step to the next number can run past the last
            // string as well.
            if (num < 0 || num >= MAX_CONFIGSTRINGS)
                return Fail("bad config string number " + std::to_string(num));
            configStrings[num] = MSG_ReadBigString(msg);
        }
    }

    clientNum = MSG_ReadLong(msg);
    checksumFeed = MSG_ReadLong(msg);
    if (msg->overflowed)
        return Fail("game state ended early");
    if (clientNum < 0 || clientNum >= MAX_CLIENTS)
        return Fail("bad client number " + std::to_string(clientNum));
    serverId = atoi(Info_ValueForKey(configStrings[1].c_str(), "sv_serverid"));
    // A new game state starts the level afresh: no snapshot of an earlier one is a base any more.
    if (snapshots)
        TestCl_ResetSnapshots(snapshots, clientNum);
    // Until a snapshot is read, SendPacket builds its default user command from this blank player
    // state.
    ps = {};
    gameStateParsed = true;
    state = CA_PRIMED;
    return true;
}

// ---- sending ----------------------------------------------------------------------------------------

bool SvTestClient::AddReliableCommand(const char* text)
{
    // When every slot holds an unacknowledged command, one more would overwrite the oldest, which
    // SendPacket still has to repeat.
    if (reliableSequence - reliableAcknowledge >= RELIABLE_COMMAND_SLOTS)
        return false;
    // Raised before the store, so the first command is number 1 and an acknowledge of 0 means none
    // received.
    ++reliableSequence;
    MSG_WriteReliableCommandToBuffer(text, reliableCommands[reliableSequence & (RELIABLE_COMMAND_SLOTS - 1)],
                                     RELIABLE_COMMAND_CHARS);
    return true;
}

bool SvTestClient::AddUserinfoCommand(const char* info)
{
    return AddReliableCommand(va("userinfo \"%s\"", info));
}

bool SvTestClient::SendPacket(const usercmd_s* cmds, int count, bool delta)
{
    writeError.clear();
    if (state < CA_CONNECTED)
    {
        writeError = "not connected";
        return false;
    }
    unsigned char data[MAX_PACKET_BYTES];
    msg_t msg;
    MSG_Init(&msg, data, sizeof(data));
    // Only the low byte of the server id fits here.
    MSG_WriteByte(&msg, serverId);
    MSG_WriteLong(&msg, serverMessageSequence);
    // The state takes the top four bits and the command acknowledge the low 28: state 3 with
    // sequence 5 gives 0x30000005. The shift is done unsigned so that a large state cannot
    // overflow a signed int.
    MSG_WriteLong(&msg, static_cast<int>(static_cast<unsigned int>(state) << 28 |
                                         (static_cast<unsigned int>(serverCommandSequence) & 0x0FFFFFFF)));

    // Unacknowledged commands go into each packet again, so a lost packet loses none: with 3
    // acknowledged and 5 the newest, 4 and 5 are written.
    for (int i = reliableAcknowledge + 1; i <= reliableSequence; ++i)
    {
        MSG_WriteBits(&msg, clc_clientCommand, 3);
        MSG_WriteLong(&msg, i);
        MSG_WriteString(&msg, reliableCommands[i & (RELIABLE_COMMAND_SLOTS - 1)]);
    }

    if (count > 0)
    {
        // A client reading snapshots asks for a delta only while it keeps the snapshot of the last
        // message it got: any other base would be one it cannot decode, and so would every snapshot
        // after it.
        if (snapshots && (!snapshots->snap.valid || snapshots->snap.messageNum != serverMessageSequence))
            delta = false;
        MSG_WriteBits(&msg, delta ? clc_move : clc_moveNoDelta, 3);
        MSG_WriteByte(&msg, count);
        const std::string& lastCommand = serverCommands[serverCommandSequence & (SERVER_COMMAND_SLOTS - 1)];
        // The server has to arrive at the same key to decode the commands, so the feed, the
        // message number and the stored command text must match what it sent.
        int key = checksumFeed ^ serverMessageSequence ^ Com_HashKey(lastCommand.c_str(), 32);
        usercmd_s base;
        MSG_SetDefaultUserCmd(&ps, &base);
        // The first command is written as a change from the default one and each later one as a
        // change from the command before it, so their order in cmds matters.
        const usercmd_s* from = &base;
        for (int i = 0; i < count; ++i)
        {
            MSG_WriteDeltaUsercmdKey(&msg, key, from, &cmds[i]);
            from = &cmds[i];
        }
        for (float coordinate : predictedOrigin)
        {
            int bits;
            // The float's bits are copied unchanged into an int, so the position goes out without
            // rounding.
            memcpy(&bits, &coordinate, sizeof(bits));
            MSG_WriteLong(&msg, bits);
        }
        MSG_WriteLong(&msg, serverTime);
    }
    MSG_WriteBits(&msg, clc_EOF, 3);

    // Checked before the compressor writes into the packet on the stack. A failure here sends
    // nothing, and the reliable commands stay queued for the next packet.
    if (msg.overflowed || msg.cursize - PACKET_HEADER_BYTES + 1 > COMPRESSED_AREA_BYTES)
    {
        writeError = "Overflow compressed msg buf in CL_WritePacket()";
        return false;
    }
    unsigned char packet[MAX_PACKET_BYTES];
    // The header is copied as it is; compression starts behind it, at byte 9.
    memcpy(packet, data, PACKET_HEADER_BYTES);
    int size = PACKET_HEADER_BYTES +
               MSG_WriteBitsCompress(false, data + PACKET_HEADER_BYTES, msg.cursize - PACKET_HEADER_BYTES,
                                     packet + PACKET_HEADER_BYTES, COMPRESSED_AREA_BYTES);
    // A packet of a fragment or more goes out whole at once, fragment after fragment.
    Netchan_Transmit(&netchan, size, packet, false);
    while (netchan.unsentFragments)
        Netchan_TransmitNextFragment(&netchan);
    return true;
}

void SvTestClient::Disconnect()
{
    // Only a connected client has a channel to send on. The state is lowered after the packet,
    // because SendPacket refuses to write below CA_CONNECTED.
    if (state >= CA_CONNECTED)
    {
        AddReliableCommand("disconnect");
        SendPacket();
    }
    state = CA_DISCONNECTED;
}
