// A server in the game for one test: its console variables, its client slots (slot 0 the local player
// over loopback unless a test says otherwise), the config-string store in use and the loopback queues
// empty. What the server queued for a client, and what it sent out of band, is read back as text.
#pragma once

#include "core/common.h"
#include "core/dvar.h"
#include "game/g_local.h"
#include "game_script/scr_data.h"
#include "platform/nand_save.h"
#include "server/msg.h"
#include "server/net_chan.h"
#include "server/net_loopback.h"
#include "server/sv_local.h"
#include "support/server_support.h"
#include "support/static_pools.h"
#include "support/sv_test_loopback.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

inline client_t g_serverTestClients[MAX_CLIENTS];

// Every packet waiting for the local client, out-of-band ones without their four-byte mark.
inline std::vector<std::string> SvTest_TakeClientPackets()
{
    std::vector<std::string> packets;
    static unsigned char buf[MAX_MSGLEN];
    msg_t msg;
    MSG_Init(&msg, buf, sizeof(buf));
    netadr_t from;
    while (NET_GetLoopPacket(NS_CLIENT1, &from, &msg))
    {
        int skip = msg.cursize >= 4 && !memcmp(buf, "\xff\xff\xff\xff", 4) ? 4 : 0;
        packets.emplace_back(reinterpret_cast<char*>(buf) + skip, static_cast<size_t>(msg.cursize - skip));
    }
    return packets;
}

// Every connectionless packet the server handed on to the client side.
inline std::vector<std::string> SvTest_TakeDeferredPackets()
{
    std::vector<std::string> packets;
    static unsigned char buf[MAX_MSGLEN];
    msg_t msg;
    MSG_Init(&msg, buf, sizeof(buf));
    netadr_t from;
    while (NET_GetDeferredClientPacket(&from, &msg))
        packets.emplace_back(reinterpret_cast<char*>(buf), static_cast<size_t>(msg.cursize));
    return packets;
}

// The commands outstanding for a client (acknowledged + 1 to the newest), oldest first.
inline std::vector<std::string> SvTest_Commands(const client_t& cl)
{
    std::vector<std::string> commands;
    for (int n = cl.reliableAcknowledge + 1; n <= cl.reliableSequence; ++n)
        commands.emplace_back(cl.reliableCommandInfo[n % MAX_RELIABLE_COMMANDS].cmd);
    return commands;
}

// The records of a running server; SetUp after the dvar registry and the string table are fresh.
class ServerRecords
{
  public:
    // The game has no level but the one its fixture may set up after this is made: its entities, clients
    // and script callbacks are a new process's. Those a level of an earlier test left hold ids of a string
    // table since replaced and name a program since freed: a client's drop would free the player's entity
    // again, releasing its strings in this test's table, and run the level's disconnect callback, as a
    // snapshot's acknowledgement would run its notify callback.
    ServerRecords()
    {
        std::memset(static_cast<void*>(g_entities), 0, sizeof(g_entities));
        std::memset(static_cast<void*>(g_clients), 0, sizeof(g_clients));
        g_scr_data = scr_data_t{};
    }

    void SetUp()
    {
        StaticPools_Init();
        Netchan_Init(0);
        net_iProfilingOn = 0;
        SV_RegisterDvars();
        com_sv_running = Dvar_RegisterBool("sv_running", true, DVAR_ROM, "Server is running");
        // A record of an earlier registry is not read as the flash memory's state.
        wii_nandStatus = nullptr;
        TestLoop_DrainAll();
        for (client_t& cl : g_serverTestClients)
            memset(static_cast<void*>(&cl), 0, sizeof(cl));
        svs.clients = g_serverTestClients;
        svs.time = 1000;
        svs.nextHeartbeatTime = 0;
        memset(&svs.OOBProf, 0, sizeof(svs.OOBProf));
        memset(svs.mapCenter, 0, sizeof(svs.mapCenter));
        memset(svs.playerDeaths, 0, sizeof(svs.playerDeaths));
        memset(svs.playerScore, 0, sizeof(svs.playerScore));
        // A kick bans into the first free slot: an earlier test's bans would take the slots it reads.
        memset(svs.tempBans, 0, sizeof(svs.tempBans));
        store_.emplace();
        sv.state = SS_GAME;
    }

    void TearDown()
    {
        store_.reset();
        svs.clients = nullptr;
        TestLoop_DrainAll();
        com_sv_running = nullptr;
        wii_nandStatus = nullptr;
    }

    client_t& Client(int slot = 0) { return g_serverTestClients[slot]; }

    // A client slot in the given state, its channel to the server's side of the loopback.
    client_t& Connect(int slot, int state, netadrtype_t type = NA_LOOPBACK, const char* name = "player")
    {
        client_t& cl = Client(slot);
        cl.header.state = state;
        netadr_t adr{};
        adr.type = type;
        adr.port = static_cast<unsigned short>(slot);
        Netchan_Setup(NS_SERVER, &cl.header.netchan, adr, 0,
                      reinterpret_cast<char*>(cl.netchanOutgoingBuffer), sizeof(cl.netchanOutgoingBuffer),
                      reinterpret_cast<char*>(cl.netchanIncomingBuffer), sizeof(cl.netchanIncomingBuffer));
        strcpy(cl.name, name);
        return cl;
    }

  private:
    std::optional<ServerConfigstringsInUse> store_;
};
