// The real client, its records made by the engine's start-up, driven packet by packet against the
// server: the test says when it asks to connect, when it writes a packet and with which user commands,
// and when it reads what the server sent. Everything it sends and parses is the client's own code.
#pragma once

#include "bgame/bg_public.h"
#include "client/cl_local.h"
#include "client/client.h"

#include <string>

struct SvRealClient
{
    // The name and rate the client's user info carries (its dvars).
    static void SetUserinfo(const char* name, int rate);

    // ---- connecting ---------------------------------------------------------------------------------

    // Forgets the connection the client has, without telling the server, as a client that lost it does.
    static void Forget();

    // Asks the local server for a challenge, or, once it has one, for the connection.
    void SendGetChallenge();
    void SendConnect();

    // ---- receiving ----------------------------------------------------------------------------------

    // Takes the client's packets until one sequenced server message has been parsed (true) or the queue
    // is empty (false); connectionless packets on the way are handled. After a message the client sets
    // its clock as its frame does, which makes it active at its first snapshot.
    bool ReceiveMessage();
    int ReceiveAll();

    // ---- sending ------------------------------------------------------------------------------------

    // Puts the commands into the client's command ring, then writes its packet: the header, its pending
    // reliable commands and the commands it has not sent (with those of the packet before, as the
    // client repeats them).
    void SendPacket(const usercmd_s* cmds = nullptr, int count = 0);
    static void AddReliableCommand(const char* text);
    static void AddUserinfoCommand(const char* info);
    static void Disconnect();

    // ---- what the client knows ----------------------------------------------------------------------

    static connstate_t State() { return clientUIActives[0].connectionState; }
    static bool GameStateParsed() { return State() >= CA_LOADING; }
    static clientConnection_t& Connection() { return clientConnections[0]; }
    static clientActive_t& Active() { return clients[0]; }
    static std::string ConfigString(int index);
    static std::string ServerCommand(int sequence);

    // The newest snapshot as the client game is handed it; false when the client has none or the
    // server's store no longer holds its lists.
    static bool Snapshot(snapshot_s* snap);

    int snapshotsRead = 0; // snapshots parsed into the client's ring
};
