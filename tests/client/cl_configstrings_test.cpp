// The client's config-string store and the server commands it handles itself: changes, ranges cleared,
// the big config string in pieces, the system information merged with its names, and the commands'
// numbers.
#include "cl_parse_fixture.h"

#include <map>

namespace
{
// The store's texts, checked against its packing: each text once, in index order from byte 1, empty
// texts taking no bytes, and nothing beyond dataCount.
std::map<int, std::string> Contents(const gameState_t& gs)
{
    std::map<int, std::string> texts;
    // Byte 0 is the empty text that offset 0 refers to, so real texts start at byte 1.
    int at = 1;
    EXPECT_EQ(gs.stringData[0], 0);
    for (int i = 0; i < MAX_CONFIGSTRINGS; ++i)
    {
        if (!gs.stringOffsets[i])
            continue;
        // Demands exact packing, with no gaps and no reordering. For 7 "seven" and 20 "twenty" the
        // offsets are 1 and 1 + 5 + 1 = 7, and dataCount is 7 + 6 + 1 = 14.
        EXPECT_EQ(gs.stringOffsets[i], at) << i;
        texts[i] = gs.stringData + gs.stringOffsets[i];
        EXPECT_FALSE(texts[i].empty()) << i;
        at += static_cast<int>(texts[i].size()) + 1;
    }
    EXPECT_EQ(gs.dataCount, at);
    for (int i = at; i < MAX_GAMESTATE_CHARS; ++i)
        if (gs.stringData[i])
        {
            // Bytes after the last text must be zero, because the tests compare whole stores with
            // memcmp and leftovers would count as differences. The first stray byte is reported
            // and the rest skipped.
            ADD_FAILURE() << "byte " << i << " written past dataCount";
            break;
        }
    return texts;
}
} // namespace

// Starts each test with two known strings and an empty big-string buffer. The tests then change
// the store directly or through server commands, and Contents() checks both the texts and their
// packing.
class ClientConfigStringTest : public ClientMessageTest
{
  protected:
    void SetUp() override
    {
        ClientMessageTest::SetUp();
        // Index 20 is stored before 7, so the packing has to follow the index and not the order of
        // arrival. The last argument is the length without the terminator.
        CL_ConfigstringModifiedInternal(0, 20, "twenty", 6);
        CL_ConfigstringModifiedInternal(0, 7, "seven", 5);
        // The buffer is global, so pieces left by one test would otherwise be joined to the next
        // one's.
        bigConfigString[0] = 0;
    }
};

TEST_F(ClientConfigStringTest, ChangesRebuildThePackedStore)
{
    EXPECT_EQ(Contents(cl->gameState), (std::map<int, std::string>{{7, "seven"}, {20, "twenty"}}));

    auto before = std::make_unique<gameState_t>(cl->gameState);
    // The length 6 covers just "twenty", so the rest of the text must be ignored. Comparing by
    // terminator instead would see a change here.
    CL_ConfigstringModifiedInternal(0, 20, "twenty and more", 6);
    EXPECT_EQ(memcmp(before.get(), &cl->gameState, sizeof(gameState_t)), 0)
        << "the same text changes nothing";

    CL_ConfigstringModifiedInternal(0, 7, "", 0);
    // Removing "seven" frees its 5 characters and the terminator, 14 - 6 = 8, and "twenty" moves
    // down to byte 1.
    EXPECT_EQ(cl->gameState.dataCount, before->dataCount - 6);
    EXPECT_EQ(cl->gameState.stringOffsets[7], 0);
    // An index without a text reads as an empty string, not as null.
    EXPECT_STREQ(CL_GetConfigString(0, 7), "");
    EXPECT_EQ(Contents(cl->gameState), (std::map<int, std::string>{{20, "twenty"}}));
}

TEST_F(ClientConfigStringTest, DRecordsInOneCommandAndTheirBounds)
{
    // Records follow each other with no separator, so the length alone tells where the next
    // begins: 3 characters "abc", then "bef" is the next index. Numbers are hexadecimal, hence
    // 0xBEF.
    EXPECT_TRUE(RunServerCommand("d 7 3 abcbef 2 xy"));
    EXPECT_EQ(Contents(cl->gameState),
              (std::map<int, std::string>{{7, "abc"}, {20, "twenty"}, {0xBEF, "xy"}}));

    // 0xBF0 is one past the highest index accepted above. The last two rows promise more text than
    // the command holds, one with some text and one with none.
    const struct
    {
        const char* command;
        const char* error;
    } drops[] = {
        {"d BF0 1 x", PLAIN_TEXT "configstring > MAX_CONFIGSTRINGS"},
        {"d -1 1 x", PLAIN_TEXT "configstring > MAX_CONFIGSTRINGS"},
        {"d 7 9 abc", PLAIN_TEXT "CL_ConfigstringModified: config string 7 is longer than its command"},
        {"d 7 5", PLAIN_TEXT "CL_ConfigstringModified: config string 7 is longer than its command"},
    };
    auto kept = std::make_unique<gameState_t>(cl->gameState);
    for (const auto& d : drops)
    {
        EXPECT_COM_ERROR(ERR_DROP, d.error, RunServerCommand(d.command));
        // The raised error leaves the command before it ends its own tokenized text, so the test
        // ends it to keep the tokenizer balanced.
        Cmd_EndTokenizedString();
        EXPECT_EQ(memcmp(kept.get(), &cl->gameState, sizeof(gameState_t)), 0) << d.command;
    }
}

TEST_F(ClientConfigStringTest, BigConfigStringInPiecesIsOneDRecord)
{
    // x carries index and length, y appends, and z appends and finishes. The pieces return false
    // because the client game has nothing to act on until the record is whole.
    EXPECT_FALSE(RunServerCommand("x 1e 10 abc"));
    EXPECT_FALSE(RunServerCommand("y defgh"));
    EXPECT_FALSE(RunServerCommand("y ijklmno"));
    // The final piece is put into the ring by hand, in slot seq & 127 of 128, so that its
    // arguments can still be inspected after the call.
    const int seq = ++clc->serverCommandSequence;
    strcpy(clc->serverCommands[seq & 127], "z p");
    ASSERT_TRUE(CL_CGameNeedsServerCommand(0, seq));
    EXPECT_STREQ(Cmd_Argv(0), "d") << "the client game sees the joined record";
    Cmd_EndTokenizedString();
    // The length 10 is hexadecimal, 16 characters: 3 + 5 + 7 from the first pieces and 1 from z.
    EXPECT_STREQ(CL_GetConfigString(0, 0x1e), "abcdefghijklmnop");
    EXPECT_STREQ(bigConfigString, "");
    // The result is dropped; the call is made for the packing checks inside it.
    Contents(cl->gameState);

    // Server commands hold 511 characters: the pieces add up until the buffer's end.
    EXPECT_FALSE(RunServerCommand(("x 1e 2000 " + std::string(480, 'a')).c_str()));
    const std::string piece = "y " + std::string(500, 'b');
    for (int i = 0; i < 15; ++i)
        EXPECT_FALSE(RunServerCommand(piece.c_str()));
    // 2 for "d ", 8 for "1e 2000 ", then 480 and 15 * 500 characters make 7990.
    ASSERT_EQ(strlen(bigConfigString), 2 + 8 + 480 + 15 * 500u);
    // Adds 8191 - 1 - 7990 = 200 characters, which brings the buffer to 8190. That is still
    // accepted; the single character after it raises the error.
    EXPECT_FALSE(RunServerCommand(("y " + std::string(8191 - 1 - strlen(bigConfigString), 'c')).c_str()));
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "bcs exceeded BIG_INFO_STRING", RunServerCommand("y c"));
    Cmd_EndTokenizedString();
}

TEST_F(ClientConfigStringTest, SystemInformationValuesAreMergedWithTheirNames)
{
    // The server sends values without names once the client knows the name list, so the list has
    // to be in place before the command.
    strcpy(cl->gameState.sysInfoDvarNames, "\\sv_x\\sv_y");
    cl->gameState.numDvarNames = 2;
    Dvar_RegisterString("sv_x", "", DVAR_SYSTEMINFO, "");
    EXPECT_TRUE(RunServerCommand("d 1 4 \\a\\b"));
    // Values pair with names by position: "\a\b" against sv_x and sv_y. sv_y needs no registered
    // dvar to appear in the merged text.
    EXPECT_STREQ(CL_GetConfigString(0, 1), "\\sv_x\\a\\sv_y\\b");
    EXPECT_STREQ(Dvar_FindVar("sv_x")->current.string, "a");
    Contents(cl->gameState);

    auto kept = std::make_unique<gameState_t>(cl->gameState);
    // The 512-character value alone reaches the limit, so the merged text with its names is over
    // it. The error must come before the store is touched.
    const std::string longValue = "\\" + std::string(512, 'v') + "\\b";
    EXPECT_COM_ERROR(
        ERR_DROP, PLAIN_TEXT "CL_ConfigstringModifiedInternal CS_SYSTEMINFO exceeded 512 bytes",
        CL_ConfigstringModifiedInternal(0, 1, longValue.c_str(), static_cast<int>(longValue.size())));
    EXPECT_EQ(memcmp(kept.get(), &cl->gameState, sizeof(gameState_t)), 0);
}

TEST_F(ClientConfigStringTest, RangesClearedAndLookups)
{
    // The arguments are a first index and a count; a count of 0 clears nothing.
    EXPECT_TRUE(RunServerCommand("3 5 0"));
    EXPECT_STREQ(CL_GetConfigString(0, 7), "seven");
    EXPECT_TRUE(RunServerCommand("d c 1 m"));
    // The result is relative to the start of the range, 12 - 10 = 2. The search is case-sensitive
    // and the end is exclusive, so 10 to 12 does not reach index 12.
    EXPECT_EQ(CL_FindConfigStringIndex(0, "m", 10, 20), 2);
    EXPECT_EQ(CL_FindConfigStringIndex(0, "M", 10, 20), -1);
    EXPECT_EQ(CL_FindConfigStringIndex(0, "m", 10, 12), -1);
    // Clears 6 and 7; index 6 was already empty, which is no error.
    EXPECT_TRUE(RunServerCommand("3 6 2"));
    EXPECT_EQ(Contents(cl->gameState), (std::map<int, std::string>{{12, "m"}, {20, "twenty"}}));
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "configstring > MAX_CONFIGSTRINGS", RunServerCommand("3 3000 100"));
    Cmd_EndTokenizedString();
}

TEST_F(ClientConfigStringTest, CommandNumbersOutsideTheRing)
{
    // With 300 as the newest command the ring of 128 holds 173 to 300. Command 172 shares slot 44
    // with 300 and is gone, while 301 has not arrived yet.
    clc->serverCommandSequence = 300;
    EXPECT_COM_ERROR(ERR_DROP,
                     PLAIN_TEXT "CL_CGameNeedsServerCommand: \x14"
                                "EXE_ERR_RELIABLE_CYCLED_OUT",
                     CL_CGameNeedsServerCommand(0, 300 - 128));
    EXPECT_COM_ERROR(ERR_DROP,
                     PLAIN_TEXT "CL_CGameNeedsServerCommand: \x14"
                                "EXE_ERR_NOT_RECEIVED",
                     CL_CGameNeedsServerCommand(0, 301));
    strcpy(clc->serverCommands[173 & 127], "print hello");
    // The oldest command still held is accepted, and its number becomes the last one executed.
    EXPECT_TRUE(CL_CGameNeedsServerCommand(0, 173));
    EXPECT_STREQ(Cmd_Argv(1), "hello");
    Cmd_EndTokenizedString();
    EXPECT_EQ(clc->lastExecutedServerCommand, 173);
}

TEST_F(ClientConfigStringTest, DisconnectAndMapRestart)
{
    const CaughtComError caught = CatchComError([&] { RunServerCommand("w \"PLATFORM_KICKED\""); });
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.code, ERR_SERVERDISCONNECT);
    Cmd_EndTokenizedString();
    // A marker in the stored user commands: the map restart has to wipe it, and the command is
    // still passed on to the client game.
    cl->cmds[5].serverTime = 99;
    EXPECT_TRUE(RunServerCommand("n 1"));
    EXPECT_EQ(cl->cmds[5].serverTime, 0);
}
