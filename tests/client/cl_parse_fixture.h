// The client's records for one local client over a zeroed server slot, and the server messages the
// tests send it: operations wrapped as the channel hands them over, behind the reliable acknowledge.
#pragma once

#include "client/cl_main.h"
#include "client/cl_parse.h"
#include "client/client.h"
#include "core/cmd.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/dvar_fixture.h"
#include "platform/wii_errors.h"
#include "server/msg.h"
#include "server/msg_delta.h"
#include "server/net_chan.h"
#include "server/sv_local.h"
#include "support/test_support.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

class ClientMessageTest : public DvarTestOn<>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<>::SetUp();
        com_sv_running = Dvar_RegisterBool("sv_running", false, DVAR_ROM, "");
        cl_paused = Dvar_RegisterInt("cl_paused", 0, 0, 2, 0, "");
        if (!msgInit)
            MSG_InitHuffman();
        Netchan_Init(0);
        cl.reset(new clientActive_t{});
        clc.reset(new clientConnection_t{});
        server.reset(new client_t{});
        clients = cl.get();
        clientConnections = clc.get();
        cl_maxLocalClients = 1;
        svs.clients = server.get();
        svs.nextSnapshotEntities[0] = svs.nextSnapshotClients[0] = svs.nextSnapshotActors[0] = 0;
        cls = {};
        clientUIActives[0] = {};
        // The level is in memory already: a game state loads no zone here.
        clientUIActives[0].mapPreloaded = true;
        cl->gameState.dataCount = 1;
        com_timescaleValue = 1.0f;
        // The server's level start suspends the home-button menu that a finished game state resumes.
        HomeButtonMenu::suspended = 1;
        // A finished game state sends the client's first packets.
        cl_packetdup = Dvar_RegisterInt("cl_packetdup", 2, 0, 5, 0, "");
        cl_nodelta = Dvar_RegisterBool("cl_nodelta", false, 0, "");
        cl_showSend = Dvar_RegisterBool("cl_showSend", false, 0, "");
        cl_maxpackets = Dvar_RegisterInt("cl_maxpackets", 30, 15, 100, 0, "");
    }

    void TearDown() override
    {
        clients = nullptr;
        clientConnections = nullptr;
        cl_maxLocalClients = 0;
        svs.clients = nullptr;
        com_sv_running = nullptr;
        cl_paused = nullptr;
        HomeButtonMenu::suspended = 0;
        cl_packetdup = cl_nodelta = cl_showSend = cl_maxpackets = nullptr;
        DvarTestOn<>::TearDown();
    }

    // Whether the console text since the last look holds the text.
    bool Printed(const std::string& text) { return ConsoleText().find(text) != std::string::npos; }

    // The operations of one server message, written by the test.
    struct Ops
    {
        Ops() { MSG_Init(&msg, data.data(), static_cast<int>(data.size())); }
        std::vector<unsigned char> data = std::vector<unsigned char>(MSG_DECOMPRESS_BUFFER_SIZE);
        msg_t msg;
    };

    // Hands the operations to the reader as the channel does; true when the message was discarded.
    bool Parse(Ops& ops)
    {
        packet.assign(ops.msg.cursize + 1, 0);
        MSG_WriteBitsCompress(false, ops.data.data(), ops.msg.cursize, packet.data(),
                              static_cast<int>(packet.size()));
        msg_t msg;
        MSG_Init(&msg, packet.data(), static_cast<int>(packet.size()));
        msg.cursize = static_cast<int>(packet.size());
        CL_ParseServerMessage(0, &msg);
        return msg.overflowed;
    }

    // Records the server's frame of message messageNum, as the server does when it sends it.
    void ServerFrame(int messageNum, int firstEntity, int numEntities, int firstClient = 0,
                     int numClients = 0, int firstActor = 0, int numActors = 0)
    {
        clientSnapshot_t& frame = server->frames[messageNum & PACKET_MASK];
        frame.first_entity = firstEntity;
        frame.num_entities = numEntities;
        frame.first_client = firstClient;
        frame.num_clients = numClients;
        frame.first_actor = firstActor;
        frame.num_actors = numActors;
        server->header.netchan.outgoingSequence = messageNum + 1;
        svs.nextSnapshotEntities[0] = std::max(svs.nextSnapshotEntities[0], firstEntity + numEntities);
        svs.nextSnapshotClients[0] = std::max(svs.nextSnapshotClients[0], firstClient + numClients);
        svs.nextSnapshotActors[0] = std::max(svs.nextSnapshotActors[0], firstActor + numActors);
    }

    // One snapshot operation: the player state to (its command time `commandTime`) against from.
    static void WriteSnapshot(Ops& ops, int serverTime, int deltaBack, int flags, int commandTime,
                              const playerState_s* from, int entitySlot = 0, int numEntities = 0,
                              int clientSlot = 0, int numClients = 0, int actorSlot = 0, int numActors = 0)
    {
        auto to = std::make_unique<playerState_s>();
        if (from)
            *to = *from;
        to->commandTime = commandTime;
        SnapshotInfo_s snapInfo{};
        MSG_WriteByte(&ops.msg, svc_snapshot);
        MSG_WriteLong(&ops.msg, serverTime);
        MSG_WriteByte(&ops.msg, deltaBack);
        MSG_WriteByte(&ops.msg, flags);
        MSG_WriteDeltaPlayerstate(&snapInfo, &ops.msg, serverTime, from, to.get());
        MSG_WriteLong(&ops.msg, entitySlot);
        MSG_WriteShort(&ops.msg, numEntities);
        MSG_WriteLong(&ops.msg, clientSlot);
        MSG_WriteShort(&ops.msg, numClients);
        MSG_WriteLong(&ops.msg, actorSlot);
        MSG_WriteShort(&ops.msg, numActors);
    }

    // A whole message of one snapshot carried by message messageNum; true when it was discarded.
    bool SendSnapshot(int messageNum, int serverTime, int deltaBack, int flags = 0, int commandTime = 0)
    {
        clc->serverMessageSequence = messageNum;
        const playerState_s* from = deltaBack ? &cl->snapshots[(messageNum - deltaBack) & 3].ps : nullptr;
        Ops ops;
        WriteSnapshot(ops, serverTime, deltaBack, flags, commandTime, from);
        MSG_WriteByte(&ops.msg, svc_EOF);
        return Parse(ops);
    }

    // Runs a server command the way the client game asks for it: queued as the next command.
    bool RunServerCommand(const char* text)
    {
        const int seq = ++clc->serverCommandSequence;
        I_strncpyz(clc->serverCommands[seq & 127], text, CL_RELIABLE_COMMAND_CHARS);
        bool passed = CL_CGameNeedsServerCommand(0, seq);
        if (passed)
            Cmd_EndTokenizedString();
        return passed;
    }

    std::unique_ptr<clientActive_t> cl;
    std::unique_ptr<clientConnection_t> clc;
    std::unique_ptr<client_t> server;
    std::vector<unsigned char> packet;
};
