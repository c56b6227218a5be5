// The reliable command ring of a client: which queued commands a new one replaces, the culling of
// droppable ones, the overflow that ends the connection; broadcasts, the printable form of a command and
// the reported-state notices.
#include "core/dvar_fixture.h"
#include "sv_fixture.h"

#include <string>
#include <vector>

namespace
{
using Commands = std::vector<std::string>;

class ServerCommandTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        server.SetUp();
        server.Connect(0, CS_ACTIVE);
        MarkConsole();
    }
    void TearDown() override
    {
        server.TearDown();
        DvarTest::TearDown();
    }
    client_t& cl() { return server.Client(); }
    Commands Queued() { return SvTest_Commands(cl()); }
    void Queue(const Commands& commands, svscmd_type type = SV_CMD_RELIABLE)
    {
        for (const std::string& c : commands)
            SV_AddServerCommand(&cl(), type, c.c_str());
    }
    ServerRecords server;
};

TEST_F(ServerCommandTest, ANewCommandReplacesTheUnsentOneItSupersedes)
{
    struct Case
    {
        const char* what;
        Commands queued;
        const char* added;
        Commands after;
    };
    const Case cases[] = {
        {"d with the same first entry", {"d 5 3 abc", "e hi"}, "d 5 1 x", {"e hi", "d 5 1 x"}},
        {"d with another first entry", {"d 5 3 abc"}, "d 6 1 x", {"d 5 3 abc", "d 6 1 x"}},
        {"a longer first entry is another", {"d 5 3 abc"}, "d 50 1 x", {"d 5 3 abc", "d 50 1 x"}},
        {"v with the same first token", {"v 1 a", "w x"}, "v 1 b", {"w x", "v 1 b"}},
        {"C by its letter alone", {"C one", "D two"}, "C three", {"D two", "C three"}},
        {"t by its letter alone", {"t 1", "e z"}, "t 2", {"e z", "t 2"}},
        {"an identical other command", {"e hello", "h x"}, "e hello", {"h x", "e hello"}},
        {"another command of another kind", {"e hello"}, "e bye", {"e hello", "e bye"}},
        {"a part of a long config string never",
         {"x 5 600 aaa"},
         "x 5 600 aaa",
         {"x 5 600 aaa", "x 5 600 aaa"}},
        {"a middle part never", {"y aaa"}, "y aaa", {"y aaa", "y aaa"}},
        {"the last part never", {"z aaa"}, "z aaa", {"z aaa", "z aaa"}},
    };
    for (const Case& c : cases)
    {
        cl().reliableSequence = cl().reliableAcknowledge = cl().reliableSent = 10;
        Queue(c.queued);
        SV_AddServerCommand(&cl(), SV_CMD_RELIABLE, c.added);
        EXPECT_EQ(Queued(), c.after) << c.what;
    }
    for (char letter : std::string("(CDabopqrt"))
    {
        cl().reliableSequence = cl().reliableAcknowledge = cl().reliableSent = 0;
        const std::string first = std::string(1, letter) + " first",
                          second = std::string(1, letter) + " second";
        Queue({first, "e between", second});
        EXPECT_EQ(Queued(), (Commands{"e between", second})) << letter;
    }
}

TEST_F(ServerCommandTest, SentAndDroppableCommandsAreNotReplaced)
{
    Queue({"d 5 3 abc", "d 7 1 q"});
    cl().reliableSent = 1; // the first went out in a message
    Queue({"d 5 3 new", "d 7 1 r"});
    EXPECT_EQ(Queued(), (Commands{"d 5 3 abc", "d 5 3 new", "d 7 1 r"}));

    cl().reliableSequence = cl().reliableAcknowledge = cl().reliableSent = 0;
    Queue({"C droppable"}, SV_CMD_CAN_IGNORE);
    Queue({"C reliable"});
    EXPECT_EQ(Queued(), (Commands{"C droppable", "C reliable"}));
    // The replacing command keeps its own type and time.
    svs.time = 2000;
    Queue({"C again"}, SV_CMD_RELIABLE);
    EXPECT_EQ(Queued(), (Commands{"C droppable", "C again"}));
    EXPECT_EQ(cl().reliableCommandInfo[2].time, 2000);
    EXPECT_EQ(cl().reliableCommandInfo[1].type, SV_CMD_CAN_IGNORE);
}

TEST_F(ServerCommandTest, DroppableCommandsAreCulledWhenTheClientLagsOrIsNotInTheGame)
{
    // A client not in the game loses its unsent droppable commands and gets no new ones.
    Queue({"e keep"});
    Queue({"h drop1", "h drop2"}, SV_CMD_CAN_IGNORE);
    cl().header.state = CS_CLIENTLOADING;
    Queue({"h refused"}, SV_CMD_CAN_IGNORE);
    EXPECT_EQ(Queued(), (Commands{"e keep"}));
    Queue({"e reliable"});
    EXPECT_EQ(Queued(), (Commands{"e keep", "e reliable"}));

    // An active client keeps droppable commands below 64 outstanding; from 64 on they are culled, but
    // never those already sent.
    cl().header.state = CS_ACTIVE;
    cl().reliableSequence = cl().reliableAcknowledge = cl().reliableSent = 0;
    Queue({"h sent"}, SV_CMD_CAN_IGNORE);
    cl().reliableSent = 1;
    for (int i = 0; i < 62; ++i)
        Queue({"e r" + std::to_string(i)});
    Queue({"h kept"}, SV_CMD_CAN_IGNORE);
    EXPECT_EQ(cl().reliableSequence, 64);
    Queue({"h culled"}, SV_CMD_CAN_IGNORE);
    const Commands queued = Queued();
    ASSERT_EQ(queued.size(), 63u);
    EXPECT_EQ(queued.front(), "h sent");
    EXPECT_EQ(queued.back(), "e r61");

    // A test client gets nothing at all.
    cl().bIsTestClient = 1;
    const int sequence = cl().reliableSequence;
    Queue({"e ignored"});
    EXPECT_EQ(cl().reliableSequence, sequence);
}

TEST_F(ServerCommandTest, OneCommandTooManyDisconnectsTheClient)
{
    cl().reliableSequence = cl().reliableAcknowledge = cl().reliableSent = 100;
    for (int i = 0; i < MAX_RELIABLE_COMMANDS; ++i)
        Queue({"e cmd" + std::to_string(i)});
    EXPECT_EQ(cl().reliableSequence, 228);
    EXPECT_TRUE(SvTest_TakeClientPackets().empty());
    const int mark = cl_consoleRecordCount;
    svs.time = 5000;
    Queue({"e one more"});

    // The heading, a line for each of the 129 outstanding commands as the slots hold them (the newest
    // slot is the oldest's), one for the command that did not fit, and the error: more lines than the
    // console keeps, so its last ones are read.
    ASSERT_EQ(cl_consoleRecordCount - mark, 132);
    auto line = [](int back)
    { return std::string(cl_consoleRecords[(cl_consoleRecordCount - back) % CL_CONSOLE_RECORD_COUNT].text); };
    EXPECT_EQ(line(4), "cmd   228:     1000: e cmd127\n");
    EXPECT_EQ(line(3), "cmd   229:     1000: e cmd0\n");
    EXPECT_EQ(line(2), "cmd   230:     5000: e one more\n");
    EXPECT_EQ(line(1), "ERROR: ran out of reliable commands\n");
    EXPECT_EQ(SvTest_TakeClientPackets(), (Commands{"disconnect"}));
    // The newest command tells the client why.
    EXPECT_EQ(cl().reliableSequence, 229);
    EXPECT_STREQ(cl().reliableCommandInfo[229 % MAX_RELIABLE_COMMANDS].cmd,
                 "w \"EXE_SERVERCOMMANDOVERFLOW\"");
    EXPECT_EQ(cl().reliableCommandInfo[229 % MAX_RELIABLE_COMMANDS].type, SV_CMD_RELIABLE);

    // The client is dropped once its next message, which carries the commands, has gone out.
    EXPECT_EQ(cl().header.state, CS_ACTIVE);
    static unsigned char buf[MAX_MSGLEN];
    msg_t msg;
    MSG_Init(&msg, buf, sizeof(buf));
    MSG_WriteLong(&msg, cl().lastClientCommand);
    SV_UpdateServerCommandsToClient(&cl(), &msg);
    MSG_WriteByte(&msg, svc_EOF);
    SV_SendMessageToClient(&msg, &cl(), false);
    EXPECT_EQ(cl().header.state, CS_ZOMBIE);
    EXPECT_EQ(cl().dropReason, nullptr);
    EXPECT_EQ(line(1), "0:player EXE_SERVERCOMMANDOVERFLOW\n");
    EXPECT_FALSE(SvTest_TakeClientPackets().empty()) << "the message still went out";
}

TEST_F(ServerCommandTest, BroadcastsReachTheClientsInTheGame)
{
    SV_SendServerCommand(nullptr, SV_CMD_RELIABLE, "%c \"%s %d\"", 'e', "count", 3);
    EXPECT_EQ(Queued(), (Commands{"e \"count 3\""}));
    cl().header.state = CS_CLIENTLOADING;
    SV_SendServerCommand(nullptr, SV_CMD_RELIABLE, "%s", "e loading");
    cl().header.state = CS_CONNECTED;
    SV_SendServerCommand(nullptr, SV_CMD_RELIABLE, "%s", "e connecting");
    EXPECT_EQ(Queued(), (Commands{"e \"count 3\"", "e loading"}));

    // A dedicated server logs the print broadcasts.
    cl().header.state = CS_ACTIVE;
    const dvar_s* saved = com_dedicated;
    com_dedicated = Dvar_RegisterInt("sv_test_dedicated", 1, 0, 2, 0, "");
    MarkConsole();
    SV_SendServerCommand(nullptr, SV_CMD_CAN_IGNORE, "print \"two\nlines\x15\"");
    SV_SendServerCommand(nullptr, SV_CMD_CAN_IGNORE, "e not logged");
    com_dedicated = saved;
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SERVER), "broadcast: print \"two\\nlines\"\n");

    // The debug switch lists each stored command.
    Dvar_SetBool(sv_debugReliableCmds, true);
    MarkConsole();
    cl().reliableSequence = 130;
    cl().reliableAcknowledge = cl().reliableSent = 129;
    SV_SendServerCommand(&cl(), SV_CMD_RELIABLE, "e %i%%", 50);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SERVER),
              "buffered str cmd#     3 for player: svs.time     1000: e 50.\n");
}

TEST_F(ServerCommandTest, ExpandNewlinesShowsLineFeedsAndDropsTheTextMarkers)
{
    EXPECT_STREQ(SV_ExpandNewlines("a\nb\x14\x15"
                                   "c"),
                 "a\\nbc");
    const std::string lines(2000, '\n');
    EXPECT_EQ(strlen(SV_ExpandNewlines(lines.c_str())), 1022u); // stops once 1,021 are written
}

TEST_F(ServerCommandTest, ReportedStatesAreToldToEveryConnectedSlot)
{
    SV_NotifyClientsOfNewReportedState(0, CA_ACTIVE);
    EXPECT_EQ(SvTest_TakeClientPackets(), (Commands{"newClientState 0 10"}));
    MarkConsole();
    SV_NotifyClientsOfNewReportedState(1, CA_ACTIVE);
    SV_NotifyClientsOfNewReportedState(-1, CA_ACTIVE);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SERVER), "Unknown client 1\nUnknown client -1\n");
    EXPECT_TRUE(SvTest_TakeClientPackets().empty());

    // Clients are found by their base address among the slots in use.
    netadr_t local{};
    local.type = NA_LOOPBACK;
    EXPECT_EQ(SV_FindClientByAddress(local, 0), &cl());
    EXPECT_EQ(SV_FindClientNumByAddress(local, 77), 0);
    local.port = 1;
    EXPECT_EQ(SV_FindClientByAddress(local, 0), nullptr);
    local.port = 0;
    cl().header.state = CS_FREE;
    EXPECT_EQ(SV_FindClientNumByAddress(local, 0), -1);
}
} // namespace
