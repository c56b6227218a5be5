// The client's server-message reader: game states and their constant config strings, the system
// information, snapshots with their delta bases, ring and store positions, server commands and the
// predicted origins.
#include "cl_parse_fixture.h"

#include "core/const_config_strings.h"

#include <map>
#include <utility>

namespace
{
using Entries = std::vector<std::pair<int, std::string>>;

// Writes a game state message in reading order: the command sequence 42, the config strings, the
// client number, the checksum feed 77, and then the prop and destructible sections, which carry
// only their end values. Entries go out in the order given, unsorted, so a test can send indices
// that run backwards or past the table.
void WriteGameState(ClientMessageTest* test, std::vector<unsigned char>& out, msg_t& msg,
                    const Entries& entries, int clientNum = 0)
{
    MSG_WriteByte(&msg, svc_gamestate);
    MSG_WriteLong(&msg, 42);
    MSG_WriteByte(&msg, svc_configstring);
    MSG_WriteShort(&msg, static_cast<int>(entries.size()));
    // Starting at -1 lets index 0 count as the successor of "the one before" and take the short
    // form.
    int prev = -1;
    for (const auto& [index, text] : entries)
    {
        // One set bit means "the index after the last one"; otherwise a clear bit and the full
        // index follow. Entries 2000, 2001, 2002 thus send 2000 in full and one bit for each of
        // the others, while a 5 after a higher index is written in full.
        if (index == prev + 1)
        {
            MSG_WriteBit1(&msg);
        }
        else
        {
            MSG_WriteBit0(&msg);
            MSG_WriteBits(&msg, index, MAX_CONFIGSTRING_BITS);
        }
        MSG_WriteBigString(&msg, text.c_str());
        prev = index;
    }
    // This end marker closes only the config string section; the client number and checksum follow
    // it. The one at the end of the function closes the message.
    MSG_WriteByte(&msg, svc_EOF);
    MSG_WriteLong(&msg, clientNum);
    MSG_WriteLong(&msg, 77);
    MSG_WriteByte(&msg, svc_dynentstate);
    MSG_WriteShort(&msg, -1); // no prop has moved
    MSG_WriteByte(&msg, svc_destructiblestate);
    MSG_WriteShort(&msg, 1023); // no destructible is damaged
    MSG_WriteByte(&msg, svc_EOF);
}

// Every config string as the store gives it, checked against the store's packing: offsets in index
// order, each text ended, dataCount just past the last, nothing written beyond.
std::map<int, std::string> StoreContents(const gameState_t& gs)
{
    std::map<int, std::string> texts;
    // Byte 0 holds the empty string that offset 0 stands for, so an empty store already counts one
    // byte.
    int end = 1;
    EXPECT_EQ(gs.stringData[0], 0);
    for (int i = 0; i < MAX_CONFIGSTRINGS; ++i)
    {
        const int offset = gs.stringOffsets[i];
        EXPECT_GE(offset, 0);
        EXPECT_LT(offset, MAX_GAMESTATE_CHARS);
        // Offset 0 means the index has no text, so it is left out of the map instead of being
        // entered as an empty string.
        if (!offset)
            continue;
        texts[i] = gs.stringData + offset;
        // A text ends after its terminator: "two" at offset 1 gives 1 + 3 + 1 = 5, the offset at
        // which another text could start.
        end = std::max(end, offset + static_cast<int>(texts[i].size()) + 1);
    }
    EXPECT_EQ(gs.dataCount, end);
    return texts;
}
} // namespace

class ClientParseTest : public ClientMessageTest
{
  protected:
    // Returns what Parse returns: false when the message was taken, true when it was discarded.
    // That is why callers assert false for success.
    bool ParseGameState(const Entries& entries)
    {
        // The store is under test, not the client game: it counts as started, so a game state ends with
        // the store filled instead of starting it.
        clientUIActives[0].cgameInitialized = true;
        Ops ops;
        WriteGameState(this, ops.data, ops.msg, entries);
        return Parse(ops);
    }
};

TEST_F(ClientParseTest, GameStateHoldsTheConstantsBelowBetweenAndAboveTheSentEntries)
{
    // The indices come from the constant table itself, so the cases still hit a constant, or land
    // just after one, if the table's numbers change.
    const int firstConstant = constantConfigStrings[0].configStringNum;
    const int laterConstant = constantConfigStrings[5].configStringNum;
    // The first case sends a single low index. The second replaces a constant, adds an entry right
    // behind another and uses 3055, the last index accepted. The third sends a lower index after a
    // higher one.
    const Entries cases[] = {
        {{2, "two"}},
        {{firstConstant, "sent wins"}, {laterConstant + 1, "after"}, {3055, "last"}},
        {{laterConstant + 2, "explicit"}, {5, "backwards"}},
    };
    for (const Entries& entries : cases)
    {
        ASSERT_FALSE(ParseGameState(entries));
        std::map<int, std::string> expected;
        // The table ends at an entry numbered 0. The constants go into the map first and the sent
        // entries after them, so a sent text replaces the constant of the same index, as the store
        // is expected to do.
        for (const constantConfigString* c = constantConfigStrings; c->configStringNum; ++c)
            expected[c->configStringNum] = c->configString;
        for (const auto& [index, text] : entries)
            expected[index] = text;
        std::map<int, std::string> stored = StoreContents(cl->gameState);
        EXPECT_EQ(stored, expected) << "first entry " << entries[0].first;
        // Nothing but the texts themselves: a constant the sent text replaced takes no bytes.
        int bytes = 1;
        for (const auto& [index, text] : expected)
            bytes += static_cast<int>(text.size()) + 1;
        EXPECT_EQ(cl->gameState.dataCount, bytes);
        EXPECT_EQ(clc->clientNum, 0);
        EXPECT_EQ(clc->checksumFeed, 77);
        EXPECT_EQ(clc->serverCommandSequence, 42);
    }
}

TEST_F(ClientParseTest, GameStateOutOfBoundsDropsTheLevelAndLeavesNoHalfBuiltStore)
{
    // With its terminator each such text takes 8001 bytes, so four of them take 32004. In the last
    // case three of them and the 8190 characters at index 5 take 24003 + 8191 = 32194.
    const std::string big(8000, 'a');
    struct Case
    {
        Entries entries;
        const char* error;
    } cases[] = {
        {{{2, "two"}, {3056, "past the table"}}, PLAIN_TEXT "configstring > MAX_CONFIGSTRINGS"},
        {{{2000, big}, {2001, big}, {2002, big}, {2003, big}}, PLAIN_TEXT "MAX_GAMESTATE_CHARS exceeded"},
        // The sent texts fit; the constants above them do not.
        {{{1, ""}, {2, big}, {3, big}, {4, big}, {5, std::string(8191 - 1, 'b')}},
         PLAIN_TEXT "MAX_GAMESTATE_CHARS exceeded"},
    };
    for (const Case& c : cases)
    {
        EXPECT_COM_ERROR(ERR_DROP, c.error, ParseGameState(c.entries));
        EXPECT_EQ(cl->gameState.dataCount, 0) << "the cleared store stays as it was";
        // Index 2 is sent ahead of the failing entry in the first and last cases, so an offset
        // left here would show a partly filled store.
        EXPECT_EQ(cl->gameState.stringOffsets[2], 0);
    }
}

// Config string 1 carries the system information as key and value pairs. Every key is counted and
// listed by name, plainvar included, but a dvar takes the sent value only if it has the
// DVAR_SYSTEMINFO flag.
TEST_F(ClientParseTest, SystemInformationNamesAndOnlySystemInfoDvarsAreSet)
{
    Dvar_RegisterString("sysvar", "old", DVAR_SYSTEMINFO, "");
    Dvar_RegisterString("plainvar", "old", 0, "");
    ASSERT_FALSE(ParseGameState({{1, "\\sv_serverid\\7\\sv_cheats\\1\\sysvar\\abc\\plainvar\\def"}}));
    EXPECT_EQ(cl->serverId, 7);
    EXPECT_EQ(cl->gameState.numDvarNames, 4);
    EXPECT_STREQ(cl->gameState.sysInfoDvarNames, "\\sv_serverid\\sv_cheats\\sysvar\\plainvar");
    EXPECT_STREQ(Dvar_FindVar("sysvar")->current.string, "abc");
    EXPECT_STREQ(Dvar_FindVar("plainvar")->current.string, "old");
}

TEST_F(ClientParseTest, MapCentreComesFromConfigString12)
{
    ASSERT_FALSE(ParseGameState({{12, "1.5 -2 300"}}));
    EXPECT_FLOAT_EQ(cls.mapCenter[0], 1.5f);
    EXPECT_FLOAT_EQ(cls.mapCenter[1], -2.0f);
    EXPECT_FLOAT_EQ(cls.mapCenter[2], 300.0f);
    // Only the first number can be read here. A y of 0 instead of the earlier -2 shows that the
    // centre does not carry over from one game state to the next.
    ASSERT_FALSE(ParseGameState({{12, "4 x"}}));
    EXPECT_FLOAT_EQ(cls.mapCenter[0], 4.0f);
    EXPECT_FLOAT_EQ(cls.mapCenter[1], 0.0f) << "zeroed by the game state, not parsed";
}

TEST_F(ClientParseTest, ServerCommandsAtOrBelowTheSequenceAreIgnored)
{
    Ops ops;
    // Command 5 is taken, then 3 and the second 5 are skipped because neither is above 5. Command
    // 133 is newer and lands in slot 133 & 127 = 5, over the text "five".
    for (auto [seq, text] : {std::pair{5, "five"}, {3, "three"}, {5, "again"}, {133, "wraps"}})
    {
        MSG_WriteByte(&ops.msg, svc_serverCommand);
        MSG_WriteLong(&ops.msg, seq);
        MSG_WriteString(&ops.msg, text);
    }
    MSG_WriteByte(&ops.msg, svc_EOF);
    ASSERT_FALSE(Parse(ops));
    EXPECT_EQ(clc->serverCommandSequence, 133);
    EXPECT_STREQ(clc->serverCommands[5], "wraps");
    EXPECT_STREQ(clc->serverCommands[3], "");
}

TEST_F(ClientParseTest, IllegibleOperationsAndCutMessagesAreDiscarded)
{
    Ops bad;
    MSG_WriteByte(&bad.msg, 3); // a baseline: never sent to this client
    EXPECT_TRUE(Parse(bad));
    EXPECT_TRUE(Printed("CL_ParseServerMessage: Illegible server message 3\n"));

    Ops cut;
    MSG_WriteByte(&cut.msg, svc_serverCommand);
    // Two bytes stand where the reader expects the four of a sequence number, so the message ends
    // in the middle of the command.
    MSG_WriteShort(&cut.msg, 1);
    EXPECT_TRUE(Parse(cut));
    EXPECT_EQ(clc->serverCommandSequence, 0);
}

TEST_F(ClientParseTest, DeltaBasesTooOldOrInvalidDropTheMessage)
{
    ASSERT_FALSE(SendSnapshot(5, 1000, 0));
    ASSERT_FALSE(SendSnapshot(9, 1200, 0)); // slot 1 now holds message 9
    // The last argument is the distance back to the base, 0 for none. Here the base is 10 - 5 = 5,
    // whose slot 5 & 3 = 1 was taken over by message 9, so the snapshot is refused and 9 stays
    // current.
    EXPECT_TRUE(SendSnapshot(10, 1250, 5));
    EXPECT_EQ(cl->snap.messageNum, 9);
    EXPECT_FALSE(SendSnapshot(11, 1300, 0)) << "the next snapshot without a base is taken";
    EXPECT_EQ(cl->snap.messageNum, 11);

    // Message 12 with distance 2 names message 10 as its base, and this makes sure that slot is
    // marked invalid.
    cl->snapshots[10 & 3].valid = 0;
    EXPECT_TRUE(SendSnapshot(12, 1350, 2));
    EXPECT_TRUE(Printed("Delta from invalid frame (not supposed to happen!).\n"));
    EXPECT_EQ(cl->snap.messageNum, 11);

    EXPECT_FALSE(SendSnapshot(13, 1400, 2));
    // The snapshot keeps the base's message number, 13 - 2 = 11, not the distance that was sent.
    EXPECT_EQ(cl->snap.deltaNum, 11);
    EXPECT_TRUE(cl->snap.valid);
}

TEST_F(ClientParseTest, AGapOfFiveMessagesInvalidatesTheThreeSlotsBelow)
{
    for (int m = 1; m <= 4; ++m)
        ASSERT_FALSE(SendSnapshot(m, 1000 + 50 * m, 0));
    // Going from 4 to 9 skips 5 to 8. Slots 2, 3 and 0, where 6, 7 and 8 would be, still hold old
    // snapshots and must not serve as delta bases.
    ASSERT_FALSE(SendSnapshot(9, 1500, 0));
    EXPECT_TRUE(cl->snapshots[9 & 3].valid);
    for (int m : {6, 7, 8})
        EXPECT_FALSE(cl->snapshots[m & 3].valid) << m;

    // A gap of two leaves the slot before it.
    ASSERT_FALSE(SendSnapshot(11, 1600, 0));
    EXPECT_FALSE(cl->snapshots[10 & 3].valid);
    EXPECT_TRUE(cl->snapshots[9 & 3].valid);
    EXPECT_EQ(cl->snap.messageNum, 11);
    EXPECT_EQ(cl->oldSnapServerTime, 1500);
    EXPECT_EQ(cl->newSnapshots, 1);
}

TEST_F(ClientParseTest, PingIsFromTheNewestPacketTheSnapshotAnswers)
{
    cls.realtime = 5000;
    clc->netchan.outgoingSequence = 8; // packets 7, 6, 5, 4 newest first
    const outPacket_t sent[4] = {{0, 400, 4100}, {0, 500, 4200}, {0, 600, 4300}, {0, 700, 4400}};
    // Packet 4 + i goes to slot (4 + i) & 3, so the entries run from packet 4, the oldest, to
    // packet 7.
    for (int i = 0; i < 4; ++i)
        cl->outPackets[(4 + i) & 3] = sent[i];
    const struct
    {
        // The ping is the real time 5000 less the send time of the newest packet whose command
        // time is not above this one. 650 falls back to the packet of 600, sent at 4300, and gives
        // 700. 399 is older than all four, which gives 999.
        int commandTime;
        int ping;
    } cases[] = {{700, 600}, {650, 700}, {400, 900}, {399, 999}};
    int m = 1;
    for (const auto& c : cases)
    {
        ASSERT_FALSE(SendSnapshot(m++, 1000, 0, 0, c.commandTime));
        EXPECT_EQ(cl->snap.ping, c.ping) << c.commandTime;
    }
}

TEST_F(ClientParseTest, ASnapshotWhoseStoreSlotsWereReusedNeverReachesTheClientGame)
{
    for (int i = 0; i < NUM_SNAPSHOT_ENTITIES; ++i)
        svs.snapshotEntities[0][i].number = i;
    // The position counts on without wrapping, while the message names the slot inside the ring: 3
    // * NUM_SNAPSHOT_ENTITIES + 100 is slot 100. Entity 2 of the snapshot is therefore number 102.
    svs.nextSnapshotEntities[0] = 3 * NUM_SNAPSHOT_ENTITIES + 100;
    ServerFrame(6, 3 * NUM_SNAPSHOT_ENTITIES + 100, 3);
    clc->serverMessageSequence = 6;
    Ops ops;
    WriteSnapshot(ops, 1000, 0, 0, 0, nullptr, 100, 3);
    MSG_WriteByte(&ops.msg, svc_EOF);
    ASSERT_FALSE(Parse(ops));

    snapshot_s snap;
    ASSERT_TRUE(CL_GetSnapshot(0, 6, &snap));
    ASSERT_NE(CL_GetSnapshotEntity(&snap, 2), nullptr);
    EXPECT_EQ(CL_GetSnapshotEntity(&snap, 2)->number, 102);
    EXPECT_EQ(CL_GetSnapshotEntity(&snap, 3), nullptr);

    // The server writes on until the ring comes round to the snapshot's first state.
    svs.nextSnapshotEntities[0] += NUM_SNAPSHOT_ENTITIES - 3;
    // The write position is now exactly one ring length past the snapshot's first state, so that
    // state is still whole. One more write reuses its slot, and the entire snapshot is refused,
    // not just that entity.
    EXPECT_TRUE(CL_GetSnapshot(0, 6, &snap));
    svs.nextSnapshotEntities[0] += 1;
    EXPECT_FALSE(CL_GetSnapshot(0, 6, &snap));
    EXPECT_EQ(CL_GetSnapshotEntity(&snap, 0), nullptr) << "a snapshot already handed out reads nothing";
}

TEST_F(ClientParseTest, StoreListsAreResolvedOnlyFromTheServersRecordOfTheMessage)
{
    const struct
    {
        int outgoingAfter; // the server's next message number when the client parses
        int wireSlot;
        int wireCount;
        bool available;
    } cases[] = {
        {7, 100, 3, true},  {10, 100, 3, false}, // the server has started message 10: its record of 6 is gone
        {7, 101, 3, false},                      // the message names other slots than the server wrote
        {7, 100, 4, false}, {7, 100 + NUM_SNAPSHOT_ENTITIES, 3, false}, // outside the ring
    };
    for (const auto& c : cases)
    {
        svs.nextSnapshotEntities[0] = 0;
        ServerFrame(6, 100, 3);
        server->header.netchan.outgoingSequence = c.outgoingAfter;
        clc->serverMessageSequence = 6;
        // Puts the client back before message 6, so that each case parses the same message number
        // as a new one.
        cl->snap.messageNum = 5;
        Ops ops;
        WriteSnapshot(ops, 1000, 0, 0, 0, nullptr, c.wireSlot, c.wireCount);
        MSG_WriteByte(&ops.msg, svc_EOF);
        // The message itself is accepted in every case; lists that cannot be resolved show only
        // when the snapshot is asked for.
        ASSERT_FALSE(Parse(ops));
        snapshot_s snap;
        EXPECT_EQ(CL_GetSnapshot(0, 6, &snap), c.available) << c.outgoingAfter << " " << c.wireSlot;
    }
}

TEST_F(ClientParseTest, PredictedOriginsByServerTime)
{
    const float velocity[3] = {};
    for (int t : {100, 200, 200, 300})
    {
        const float origin[3] = {static_cast<float>(t), 0, 0};
        CL_SavePredictedOriginForServerTime(cl.get(), t, origin, velocity, t / 100, 0);
    }
    EXPECT_EQ(cl->clientArchiveIndex, 3) << "a repeated time is not saved again";

    float origin[3], vel[3];
    int bob = 0, dir = 0;
    ConsoleText();
    ASSERT_TRUE(CL_GetPredictedOriginForServerTime(cl.get(), 300, origin, vel, &bob, &dir));
    EXPECT_EQ(origin[0], 300.0f);
    EXPECT_FALSE(Printed("Couldn't find exact match"));
    // A time between two entries gives the older neighbour, 200 and not 300. The bob value 200 /
    // 100 = 2 shows that the other values come from that same entry.
    ASSERT_TRUE(CL_GetPredictedOriginForServerTime(cl.get(), 250, origin, vel, &bob, &dir));
    EXPECT_EQ(origin[0], 200.0f);
    EXPECT_EQ(bob, 2);
    EXPECT_TRUE(Printed("Couldn't find exact match for servertime 250, using servertime 200\n"));

    // The ring's unwritten entries are time 0: fill it so that every entry is newer than the request.
    for (int t = 1; t <= CL_CLIENT_ARCHIVE_SIZE; ++t)
        CL_SavePredictedOriginForServerTime(cl.get(), 1000 + t, origin, velocity, 0, 0);
    EXPECT_FALSE(CL_GetPredictedOriginForServerTime(cl.get(), 999, origin, vel, &bob, &dir));
}
