// The local client's side of a connection to the server over the loopback, spoken as the real client
// speaks it: "getchallenge" and "connect", its own channel, the server messages it parses (server
// commands, the game state with its config strings and blocks) and the packets it writes (reliable
// client commands and keyed user commands behind an unwrapped 9-byte header). Snapshots are a snapshot
// reader's: the parse stops at one and hands the message over, unless the client is given the
// snapshots to read them into.
//
// The server's tests drive the real client (sv_real_client.h); this speaker of its protocol is kept for
// what the real client cannot do: a connection without the engine started, a protocol it never speaks,
// and the messages the server still sends after the client's records are gone.
#pragma once

#include "bgame/bg_public.h"
#include "client/client.h"
#include "server/net_chan.h"
#include "server/server.h"

#include <string>

struct TestClSnapshots;

struct SvTestClient
{
    static constexpr int SERVER_COMMAND_SLOTS = 128;
    static constexpr int RELIABLE_COMMAND_SLOTS = 128;
    static constexpr int RELIABLE_COMMAND_CHARS = 512;
    static constexpr int MAX_PACKET_BYTES = 2048;

    SvTestClient();
    SvTestClient(const SvTestClient&) = delete;
    SvTestClient& operator=(const SvTestClient&) = delete;

    // A fresh, disconnected client with the default user info; the loopback queues are left alone.
    void Reset();

    // ---- connecting ---------------------------------------------------------------------------------

    // The info string sent with "connect"; its "protocol" and "challenge" keys are set when it is sent.
    std::string userinfo;
    int protocol = 0; // sent as "protocol"; the server's own after a reset
    void SendGetChallenge();
    void SendConnect();

    // ---- receiving ----------------------------------------------------------------------------------

    // Takes the client's packets until one whole server message has been parsed (true) or the queue is
    // empty (false). Connectionless packets on the way are handled.
    bool ReceiveMessage();
    // Takes packets until the queue is empty; the number of server messages parsed.
    int ReceiveAll();
    // Parses one server message whose read position is behind the channel's sequence: the reliable
    // acknowledge, then the unwrapped rest. False, with parseError set, when the message is malformed.
    bool ParseServerMessage(msg_t* msg);
    // The message of the last parse, positioned at its svc_snapshot byte (the reader reads that byte);
    // null when the last message held no snapshot or the client read it into its snapshots.
    msg_t* SnapshotMessage() { return hasSnapshot ? &snapshotMessage : nullptr; }

    // When set, the parse reads every snapshot into these as the client does (TestCl_ParseSnapshot) and
    // goes on to the end of the message; a valid one gives the player state and the server time of the
    // next moves. Counts of the snapshots kept and of those dropped (their base not kept).
    TestClSnapshots* snapshots = nullptr;
    int snapshotsRead = 0;
    int snapshotsDropped = 0;

    // ---- sending ------------------------------------------------------------------------------------

    // Queues a reliable client command; false when 128 are already unacknowledged.
    bool AddReliableCommand(const char* text);
    bool AddUserinfoCommand(const char* info);
    // Writes and sends one packet: the header, every unacknowledged reliable command, and with a count
    // above 0 a move of the commands (the first coded from the default command of ps, each later one
    // from the one before) with the predicted origin and serverTime; then clc_EOF. The move asks for a
    // delta snapshot when delta is set and, for a client reading snapshots, its latest snapshot came
    // with the last message. False, with writeError set, when the packet would not fit.
    bool SendPacket(const usercmd_s* cmds = nullptr, int count = 0, bool delta = true);
    // Sends "disconnect" and forgets the connection.
    void Disconnect();

    // ---- what the client knows ----------------------------------------------------------------------

    connstate_t state = CA_DISCONNECTED; // also reported in every packet's header
    int challenge = 0;
    std::string lastConnectionless; // the text of the last connectionless packet received
    std::string loadingMap;         // of the last "loadingnewmap": the connection waits for its game state
    std::string errorText;          // of the last "error\n..." reply
    std::string disconnectReason;   // of "disconnect ..." or the server command 'w'
    std::string parseError;         // of the last malformed server message
    std::string writeError;

    netchan_t netchan{};
    int serverMessageSequence = 0; // of the last whole server message; acknowledged in every packet
    int serverCommandSequence = 0; // the newest server command received; acknowledged in every packet
    std::string serverCommands[SERVER_COMMAND_SLOTS]; // by number mod 128
    int serverTime = 0; // of the last snapshot, set by a snapshot reader; carried as the predicted time

    // The game state.
    bool gameStateParsed = false;
    int clientNum = -1;
    int checksumFeed = 0;
    int serverId = 0; // "sv_serverid" of config string 1; the level id every packet carries
    std::string configStrings[MAX_CONFIGSTRINGS];

    // The player state the default command of each move is made from; a snapshot reader keeps it.
    playerState_s ps{};
    float predictedOrigin[3] = {};

    // Reliable client commands: the newest queued and the newest the server has acknowledged.
    int reliableSequence = 0;
    int reliableAcknowledge = 0;
    char reliableCommands[RELIABLE_COMMAND_SLOTS][RELIABLE_COMMAND_CHARS] = {};

  private:
    void Connectionless(netadr_t from, msg_t* msg);
    void ParseCommandString(msg_t* msg);
    bool ParseGamestate(msg_t* msg);
    bool Fail(const std::string& why);

    bool hasSnapshot = false;
    msg_t message{};         // over messageBuffer: the unwrapped server message
    msg_t snapshotMessage{}; // the same, positioned at its snapshot
    unsigned char packetBuffer[MAX_MSGLEN];
    unsigned char messageBuffer[MAX_MSGLEN];
    unsigned char netchanOutgoing[MAX_PACKET_BYTES];
    unsigned char netchanIncoming[MAX_MSGLEN];
};
