// A local client with its records and console variables, over the loopback to a server end that the
// test plays by hand: a channel of its own, connectionless texts sent as a server would send them, and
// packets from the client read back with the server's readers.
#pragma once

#include "client/cl_main.h"
#include "core/common.h"
#include "core/dvar_fixture.h"
#include "server/msg.h"
#include "server/net_loopback.h"
#include "server/sv_local.h"
#include "support/gfx_defaults.h"
#include "support/static_pools.h"
#include "support/sv_test_loopback.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

class ClientTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        GfxDefaults_Load();
        StaticPools_Init();
        Netchan_Init(0);
        TestLoop_DrainAll();
        cl_paused = Dvar_RegisterInt("cl_paused", 0, 0, 1, 0, "Pause the client");
        Dvar_RegisterInt("sv_paused", 0, 0, 2, 0, "Pause the server");
        com_sv_running = Dvar_RegisterBool("sv_running", true, 0, "Server is running");
        cls = {};
        clientUIActives[0] = {};
        active_ = std::make_unique<clientActive_t>();
        connection_ = std::make_unique<clientConnection_t>();
        clients = active_.get();
        clientConnections = connection_.get();
        cl_maxLocalClients = 1;
        CL_InitOnceForAllClients();
        CL_Init(0);
        MarkConsole();
    }

    void TearDown() override
    {
        GfxDefaults_Unload();
        TestLoop_DrainAll();
        clients = nullptr;
        clientConnections = nullptr;
        cl_maxLocalClients = 0;
        clientUIActives[0] = {};
        cls = {};
        cl_paused = nullptr;
        com_sv_running = nullptr;
        DvarTest::TearDown();
    }

    static netadr_t ServerAdr()
    {
        netadr_t adr{};
        adr.type = NA_LOOPBACK;
        return adr;
    }

    // An address that is not the server's.
    static netadr_t ForeignAdr()
    {
        netadr_t adr{};
        adr.type = NA_IP;
        adr.ip[0] = 10;
        adr.port = 1234;
        adr.addrHandleIndex = 7;
        return adr;
    }

    // A connectionless packet as the server sends it, handed to the client from `from`.
    bool Oob(const std::string& text, netadr_t from = ServerAdr())
    {
        std::vector<unsigned char> data(4, 0xFF);
        data.insert(data.end(), text.begin(), text.end());
        data.push_back(0);
        return Packet(data, from);
    }

    bool Packet(std::vector<unsigned char> data, netadr_t from = ServerAdr())
    {
        packet_ = data;
        packet_.resize(MAX_MSGLEN);
        msg_t msg;
        MSG_Init(&msg, packet_.data(), static_cast<int>(packet_.size()));
        msg.cursize = static_cast<int>(data.size());
        return CL_PacketEvent(0, from, &msg, 0);
    }

    // The client challenging the server, as map loading leaves it.
    void Challenging(int challenge = 77)
    {
        clientUIActives[0].connectionState = CA_CHALLENGING;
        clientConnections[0].serverAddress = ServerAdr();
        clientConnections[0].challenge = challenge;
    }

    // The client connected over its channel, and the server's end of the channel.
    void Connected()
    {
        Challenging();
        ASSERT_TRUE(Oob("connectResponse"));
        ASSERT_EQ(clientUIActives[0].connectionState, CA_CONNECTED);
        Netchan_Setup(NS_SERVER, &serverChan_, ServerAdr(), 0, reinterpret_cast<char*>(serverOut_),
                      sizeof(serverOut_), reinterpret_cast<char*>(serverIn_), sizeof(serverIn_));
        TestLoop_DrainAll();
    }

    // One sequenced packet from the server's channel: the reliable acknowledge and a body.
    bool ServerMessage(int reliableAcknowledge)
    {
        unsigned char body[64];
        msg_t msg;
        MSG_Init(&msg, body, sizeof(body));
        MSG_WriteLong(&msg, reliableAcknowledge);
        MSG_WriteByte(&msg, 0); // stored
        MSG_WriteByte(&msg, svc_EOF);
        Netchan_Transmit(&serverChan_, msg.cursize, body, false);
        netadr_t from;
        msg_t in;
        MSG_Init(&in, packetIn_, sizeof(packetIn_));
        if (!NET_GetLoopPacket(NS_CLIENT1, &from, &in))
            return false;
        return CL_PacketEvent(0, from, &in, 0);
    }

    // The packets the client sent, each as the server's channel accepts it: the bytes behind the
    // channel's sequence.
    std::vector<std::vector<unsigned char>> ServerReceives()
    {
        std::vector<std::vector<unsigned char>> packets;
        netadr_t from;
        msg_t in;
        MSG_Init(&in, packetIn_, sizeof(packetIn_));
        while (NET_GetLoopPacket(NS_SERVER, &from, &in))
        {
            MSG_BeginReading(&in);
            if (in.cursize >= 4 && !memcmp(in.data, "\xFF\xFF\xFF\xFF", 4))
                continue;
            if (Netchan_Process(&serverChan_, &in))
                packets.emplace_back(in.data + in.readcount, in.data + in.cursize);
        }
        return packets;
    }

    // Every connectionless text the client sent to the server.
    static std::vector<std::string> ServerTexts()
    {
        static unsigned char buf[MAX_MSGLEN];
        std::vector<std::string> texts;
        msg_t msg;
        MSG_Init(&msg, buf, sizeof(buf));
        netadr_t from;
        while (NET_GetLoopPacket(NS_SERVER, &from, &msg))
            if (msg.cursize >= 4 && !memcmp(buf, "\xFF\xFF\xFF\xFF", 4))
                texts.emplace_back(reinterpret_cast<const char*>(buf) + 4,
                                   static_cast<size_t>(msg.cursize - 4));
        return texts;
    }

    std::unique_ptr<clientActive_t> active_;
    std::unique_ptr<clientConnection_t> connection_;
    std::vector<unsigned char> packet_;
    netchan_t serverChan_{};
    unsigned char serverOut_[2048];
    unsigned char serverIn_[MAX_MSGLEN];
    unsigned char packetIn_[MAX_MSGLEN];
};
