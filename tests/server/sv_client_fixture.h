// A server with one client slot over the loopback, set up by hand: fresh console variables, the game
// stand-in's tables, config strings holding their constant texts, and the body writer of a client
// packet as the client writes it.
#pragma once

#include "core/call_trace.h"
#include "core/const_config_strings.h"
#include "core/dvar_fixture.h"
#include "core/hunk.h"
#include "tests/collision/cm_fixture.h"

#include "ai/actor_local.h"
#include "game/g_dvars.h"
#include "game/g_main.h"
#include "game/g_server.h"
#include "game_script/scr_data.h"
#include "script/scr_stringlist.h"
#include "script/scr_variable.h"
#include "server/msg.h"
#include "server/net_loopback.h"
#include "server/sv_local.h"
#include "support/static_pools.h"
#include "support/sv_test_loopback.h"

#include <gmock/gmock.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

inline netadr_t SvTest_LoopbackAdr()
{
    netadr_t adr{};
    adr.type = NA_LOOPBACK;
    return adr;
}

// Every connectionless text waiting for the client; the sequenced packets among them are dropped.
inline std::vector<std::string> SvTest_TakeClientTexts()
{
    static unsigned char buf[MAX_MSGLEN];
    std::vector<std::string> texts;
    msg_t msg;
    MSG_Init(&msg, buf, sizeof(buf));
    netadr_t from;
    while (NET_GetLoopPacket(NS_CLIENT1, &from, &msg))
    {
        if (msg.cursize >= 4 && !memcmp(buf, "\xFF\xFF\xFF\xFF", 4))
            texts.emplace_back(reinterpret_cast<const char*>(buf) + 4, static_cast<size_t>(msg.cursize - 4));
    }
    return texts;
}

// The body of a client packet (behind its 9-byte header), as the client writes it.
struct SvTestBody
{
    unsigned char data[2048];
    msg_t msg;

    SvTestBody() { MSG_Init(&msg, data, sizeof(data)); }

    void Command(int seq, const char* text)
    {
        MSG_WriteBits(&msg, clc_clientCommand, 3);
        MSG_WriteLong(&msg, seq);
        MSG_WriteString(&msg, text);
    }
    // A move of count commands coded with key, the first from base; then the predicted origin and time.
    void Move(int key, const usercmd_s& base, const usercmd_s* cmds, int count, bool delta = true,
              int wireCount = -1)
    {
        MSG_WriteBits(&msg, delta ? clc_move : clc_moveNoDelta, 3);
        MSG_WriteByte(&msg, wireCount < 0 ? count : wireCount);
        const usercmd_s* from = &base;
        for (int i = 0; i < count; ++i)
        {
            MSG_WriteDeltaUsercmdKey(&msg, key, from, &cmds[i]);
            from = &cmds[i];
        }
        for (int i = 0; i < 3; ++i)
            MSG_WriteLong(&msg, 0x3F800000 + i); // 1.0f and its neighbours
        MSG_WriteLong(&msg, 4321);
    }
    void Eof() { MSG_WriteBits(&msg, clc_EOF, 3); }
};

class SvClientTest : public DvarTest
{
  protected:
    std::unique_ptr<CMB_Map> world_;
    static constexpr int LEVEL_ID = 0x31;
    static constexpr int CHECKSUM_FEED = 0x2468ACE;

    void SetUp() override
    {
        DvarTest::SetUp();
        StaticPools_Init();
        Scr_InitVariables(SCRIPTINSTANCE_SERVER);
        Netchan_Init(0);
        SV_RegisterDvars();
        TestLoop_DrainAll();

        // The config strings a level of an earlier test left name ids of the string table the registry's
        // start has replaced: forgotten, not released.
        memset(sv.configstrings, 0, sizeof(sv.configstrings));
        sv.emptyConfigString = 0;
        SV_ClearServer();
        memset(slots, 0, sizeof(slots));
        svs.clients = slots;
        svs.time = 10000;
        memset(svs.challenges, 0, sizeof(svs.challenges));
        memset(svs.tempBans, 0, sizeof(svs.tempBans));
        memset(svs.nextSnapshotEntities, 0, sizeof(svs.nextSnapshotEntities));
        memset(svs.nextSnapshotClients, 0, sizeof(svs.nextSnapshotClients));
        svs.nextHeartbeatTime = 0;
        // The game's tables and variables as a level start leaves them, without the level's world or
        // scripts.
        G_RegisterDvars();
        level = {};
        // Without the level's scripts no callback is set: those a level started by an earlier test kept
        // would run a program since freed when a client connects.
        g_scr_data = scr_data_t{};
        G_InitGameRecords();
        // The level's world: a floor the player's moves stand on, its trace data on the hunk.
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        world_ = CMB_Build(OneBox(-2048, -2048, -16, 2048, 2048, 0));
        CMB_Install(world_.get());
        CM_InitAllThreadData();
        cm.isInUse = 1;
        sv.checksumFeed = CHECKSUM_FEED;
        Dvar_SetInt(sv_serverid, LEVEL_ID);

        // Every constant config string holds its text, every other one is empty.
        // Each entry holds a reference of its own, as the spawn gives them, so that clearing the level lets
        // every one go.
        sv.emptyConfigString = static_cast<uint16_t>(SL_GetString("", 0, SCRIPTINSTANCE_SERVER));
        for (uint16_t& cs : sv.configstrings)
            cs = static_cast<uint16_t>(SL_GetString("", 0, SCRIPTINSTANCE_SERVER));
        for (const constantConfigString* c = constantConfigStrings; c->configStringNum; ++c)
            SetConfigstring(c->configStringNum, c->configString);
        Com_ClearCallTrace();
        MarkConsole();
    }

    void TearDown() override
    {
        TestLoop_DrainAll();
        // The level's config strings go back to the string store while it is still the one they came from;
        // the next test starts a fresh store.
        SV_ClearServer();
        svs.clients = nullptr;
        CM_Shutdown();
        world_.reset();
        Hunk_ResetForTest();
        DvarTest::TearDown();
    }

    void SetConfigstring(int num, const char* text)
    {
        const uint16_t old = sv.configstrings[num];
        sv.configstrings[num] = static_cast<uint16_t>(SL_GetString(text, 0, SCRIPTINSTANCE_SERVER));
        if (old)
            SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, old);
    }

    // Slot 0 in the given state, its channel set up to the local client.
    client_t* Slot(int state)
    {
        client_t* cl = &slots[0];
        memset(cl, 0, sizeof(*cl));
        Netchan_Setup(NS_SERVER, &cl->header.netchan, SvTest_LoopbackAdr(), 0,
                      reinterpret_cast<char*>(cl->netchanOutgoingBuffer), sizeof(cl->netchanOutgoingBuffer),
                      reinterpret_cast<char*>(cl->netchanIncomingBuffer), sizeof(cl->netchanIncomingBuffer));
        cl->header.state = state;
        cl->gentity = reinterpret_cast<gentity_s*>(sv.gentities);
        cl->serverId = LEVEL_ID;
        cl->rate = 5000;
        cl->snapshotMsec = 50;
        cl->gamestateMessageNum = -1;
        I_strncpyz(cl->name, "player", sizeof(cl->name));
        return cl;
    }

    // The key of a move in the client's next packet, from what the slot holds.
    static int MoveKey(const client_t* cl)
    {
        return sv.checksumFeed ^ cl->messageAcknowledge ^
               Com_HashKey(cl->reliableCommandInfo[cl->reliableAcknowledge & (MAX_RELIABLE_COMMANDS - 1)].cmd,
                           32);
    }

    static usercmd_s DefaultCmd(int clientNum = 0)
    {
        usercmd_s base;
        MSG_SetDefaultUserCmd(G_GetPlayerState(clientNum), &base);
        return base;
    }

    static usercmd_s Cmd(int serverTime)
    {
        usercmd_s cmd = DefaultCmd();
        cmd.serverTime = serverTime;
        return cmd;
    }

    // Hands the body to the slot as the packet handler would, behind the header it has read.
    void Execute(client_t* cl, SvTestBody& body)
    {
        packetBody[0] = 0; // stored, as the client sends it
        memcpy(packetBody + 1, body.data, static_cast<size_t>(body.msg.cursize));
        msg_t msg;
        MSG_Init(&msg, packetBody, sizeof(packetBody));
        msg.cursize = body.msg.cursize + 1;
        SV_ExecuteClientMessage(cl, &msg);
    }

    int TraceCount(const char* name) const
    {
        int count = 0;
        for (int i = 0; i < com_callTraceCount; ++i)
            count += !strcmp(com_callTrace[i], name);
        return count;
    }

    client_t slots[MAX_CLIENTS];
    unsigned char packetBody[2049];
};
