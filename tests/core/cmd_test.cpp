// The command buffer: appending and inserting text, cutting lines, tokenizing, dispatch and the
// buffer's own commands.
#include "core/dvar_fixture.h"
#include "core/files.h"
#include "core/hunk.h"
#include "support/disc_flash.h"

#include <cstring>

#include <string>
#include <vector>

namespace
{
// Each entry is one command run, its arguments joined by "|", so `echoargs "b;c" d` is kept as
// "echoargs|b;c|d". That shows where arguments were split as well as their text. The list outlives
// a test, so SetUp empties it.
std::vector<std::string> g_calls;

// Command function that reads the arguments of the innermost tokenized line, so it records what
// the dispatcher parsed and not the raw text.
void RecordArgs()
{
    std::string line;
    for (int i = 0; i < Cmd_Argc(); ++i)
        line += (i ? "|" : "") + std::string(Cmd_Argv(i));
    g_calls.push_back(line);
}

// The same record taken through the SV_Cmd_ calls. The server has its own argument state, and
// reading it with Cmd_Argv would give the client's line.
void RecordServerArgs()
{
    std::string line;
    for (int i = 0; i < SV_Cmd_Argc(); ++i)
        line += (i ? "|" : "") + std::string(SV_Cmd_Argv(i));
    g_calls.push_back(line);
}

class CmdTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        g_calls.clear();
        // The two commands go through separate registration calls, one for the client and one for
        // the server, so a test can tell by name which side ran a line.
        Cmd_AddCommandInternal("echoargs", RecordArgs, &echoCmd_);
        Cmd_AddServerCommandInternal("svargs", RecordServerArgs, &serverCmd_);
    }

    // Runs one complete tokenize and end pair, leaving the nesting level and the pools as they
    // were, so it can be called repeatedly within a test.
    static std::vector<std::string> Tokenize(const char* text)
    {
        Cmd_TokenizeString(text);
        std::vector<std::string> tokens;
        // The arguments are copied into strings before the level ends, because ending it gives
        // their pool space back to the next line.
        for (int i = 0; i < Cmd_Argc(); ++i)
            tokens.emplace_back(Cmd_Argv(i));
        Cmd_EndTokenizedString();
        return tokens;
    }

    // Cmd_FindCommand returns the address of this very object, so the caller owns the storage and
    // it has to stay alive while the command is registered.
    cmd_function_s echoCmd_{};
    cmd_function_s serverCmd_{};
};

using TokenList = std::vector<std::string>;

TEST_F(CmdTest, TokenizingQuotesCommentsAndSeparators)
{
    struct Case
    {
        const char* text;
        TokenList tokens;
    };
    // Cases worth noting: a closing quote ends a token even with no space after it, so `"x""y"z`
    // gives three. A block comment separates words, while a single slash belongs to its word.
    // Inside quotes `\"` becomes a quote, but any other backslash is kept, also at the end of the
    // text. An unclosed quote or comment runs to the end of the text.
    const Case cases[] = {
        {"bind x \"say hi; go\"", {"bind", "x", "say hi; go"}},
        {"  a\tb  ", {"a", "b"}},
        {"// nothing here", {}},
        {"a // comment", {"a"}},
        {"a/*mid*/b", {"a", "b"}},
        {"a /* never closed", {"a"}},
        {"a//b", {"a"}},
        {"\"x\"\"y\"z", {"x", "y", "z"}},
        {"say \"he said \\\"no\\\"\"", {"say", "he said \"no\""}},
        {"\"back\\slash\\\" end\\", {"back\\slash\" end\\"}},
        {"a/b/c a/", {"a/b/c", "a/"}},
        {"\"unterminated quote", {"unterminated quote"}},
        {"\x15plain \x14ref", {"\x15plain", "\x14ref"}},
        {"caf\xC3\xA9 ok", {"caf\xC3\xA9", "ok"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tokenize(c.text), c.tokens) << c.text;
}

// Control bytes separate words, except the text markers and the gamepad buttons' glyph codes.
TEST_F(CmdTest, GamepadGlyphCodesAreWordCharacters)
{
    // Code 1 between two letters gives the single token a, 1, b, while code 9 (a tab) gives "a"
    // and "b". The loop stops at 0x20, the space, which must separate.
    for (int c = 1; c <= 0x20; ++c)
    {
        bool glyph = (c >= 1 && c <= 6) || (c >= 14 && c <= 23) || (c >= 28 && c <= 31);
        bool marker = c == 0x14 || c == 0x15 || c == 0x16;
        const char text[] = {'a', char(c), 'b', 0};
        TokenList expected = glyph || marker ? TokenList{text} : TokenList{"a", "b"};
        EXPECT_EQ(Tokenize(text), expected) << "code " << c;
    }
    // The glyph codes go on above the space, from 33 to 42, so 42 and 43 test the upper edge. The
    // cast of 0x80 is negative where char is signed, and must still be refused.
    for (int c : {33, 42, 43, 7, 13, 24, 27, 0x80})
        EXPECT_EQ(Key_IsValidGamePadChar(char(c)) != 0, c >= 33 && c <= 42) << "code " << c;
}

TEST_F(CmdTest, TheLastAllowedTokenTakesTheRestOfTheLine)
{
    // With a limit of 2 the second token is the raw remainder: its quotes and the "//" stay in the
    // text, and only the spaces before it are skipped. An index past the last argument reads as an
    // empty string.
    Cmd_TokenizeStringWithLimit("say  hello \"there\" // you", 2);
    ASSERT_EQ(Cmd_Argc(), 2);
    EXPECT_STREQ(Cmd_Argv(0), "say");
    EXPECT_STREQ(Cmd_Argv(1), "hello \"there\" // you");
    EXPECT_STREQ(Cmd_Argv(2), "");
    Cmd_EndTokenizedString();
}

// Each tokenize call opens a level that hides the one below, and ending it brings the outer
// arguments back unchanged. This lets a command tokenize text of its own while its caller still
// needs its arguments.
TEST_F(CmdTest, NestedLevelsShareThePoolsLastInFirstOut)
{
    Cmd_TokenizeString("outer one");
    Cmd_TokenizeString("inner two three");
    EXPECT_EQ(Cmd_Argc(), 3);
    EXPECT_STREQ(Cmd_Argv(2), "three");
    Cmd_EndTokenizedString();
    EXPECT_EQ(Cmd_Argc(), 2);
    EXPECT_STREQ(Cmd_Argv(1), "one");
    Cmd_EndTokenizedString();
    EXPECT_EQ(Cmd_Argc(), 0);
}

TEST_F(CmdTest, TheArgumentPoolLimitsALine)
{
    std::string line;
    for (int i = 0; i < 600; ++i)
        line += "w ";
    Cmd_TokenizeString(line.c_str());
    EXPECT_EQ(Cmd_Argc(), CMD_ARGV_POOL_SIZE); // the last token takes the rest of the line
    // With no argument slots left the line gets zero arguments, but it still opens a level. It
    // therefore needs its own end call, which is why two follow.
    Cmd_TokenizeString("no room left");
    EXPECT_EQ(Cmd_Argc(), 0);
    Cmd_EndTokenizedString();
    Cmd_EndTokenizedString();
    EXPECT_EQ(Tokenize("room again"), (TokenList{"room", "again"}));
}

TEST_F(CmdTest, AFullTextPoolDamagesOnlyTheLastArgument)
{
    std::string big(5000, 'a');
    Cmd_TokenizeString(big.c_str());
    Cmd_TokenizeString((std::string(5000, 'b') + " tail").c_str());
    ASSERT_EQ(Cmd_Argc(), 2);
    // The first line holds 5000 characters and a terminator, 5001 bytes of the pool. The second
    // line's first word gets what is left, less one byte for its own terminator. The outer
    // argument must come through whole, as checked after the inner level ends.
    EXPECT_EQ(strlen(Cmd_Argv(0)), static_cast<size_t>(CMD_TEXT_POOL_SIZE - 5001 - 1));
    Cmd_EndTokenizedString();
    EXPECT_EQ(std::string(Cmd_Argv(0)), big);
    Cmd_EndTokenizedString();
}

TEST_F(CmdTest, AFullTextPoolDamagesTheLastArgumentWhereverItFills)
{
    // Words are copied eight bytes at a time while the pool has room for eight: the pool fills at each
    // place of a block.
    for (int room = 1; room <= 20; ++room)
    {
        SCOPED_TRACE(room);
        // This word and its terminator leave exactly `room` bytes. The next word keeps room - 1
        // characters: none when room is 1, and 19 when it is 20. The word after it still counts as
        // an argument, but is empty.
        Cmd_TokenizeString(std::string(CMD_TEXT_POOL_SIZE - room - 1, 'a').c_str());
        Cmd_TokenizeString("abcdefghijklmnopqrstuvwxyz0123456789 tail");
        ASSERT_EQ(Cmd_Argc(), 2);
        EXPECT_EQ(std::string(Cmd_Argv(0)),
                  std::string("abcdefghijklmnopqrstuvwxyz0123456789").substr(0, room - 1));
        EXPECT_EQ(std::string(Cmd_Argv(1)), "");
        Cmd_EndTokenizedString();
        Cmd_EndTokenizedString();
    }
}

TEST_F(CmdTest, ARunEndsAtItsStopWhereverTheStopFalls)
{
    // Lines and tokens are read eight bytes at a time: a stop, or the text's end, at each place of a
    // block, cut from the buffer and from a text run directly.
    for (size_t length = 1; length <= 24; ++length)
    {
        SCOPED_TRACE(length);
        const std::string w(length, 'w');
        // The value expected after unescaping: the case below writes the inner quote as `\"`, and
        // the argument holds a bare quote.
        const std::string q = w + "\"" + w;
        const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
            {"echoargs " + w + ";echoargs z", {"echoargs|" + w, "echoargs|z"}},
            {"echoargs " + w + "\rechoargs z", {"echoargs|" + w, "echoargs|z"}},
            {"echoargs \"" + w + ";" + w + "\";echoargs z", {"echoargs|" + w + ";" + w, "echoargs|z"}},
            {"echoargs " + w + "\t" + w + "\x01" + w, {"echoargs|" + w + "|" + w + "\x01" + w}},
            {"echoargs " + w + "/x/" + w + "//c", {"echoargs|" + w + "/x/" + w}},
            {"echoargs " + w + "/*c*/" + w, {"echoargs|" + w + "|" + w}},
            {"echoargs \"" + w + "\\\"" + w + "\\x\" " + w, {"echoargs|" + q + "\\x|" + w}},
            {"echoargs " + w, {"echoargs|" + w}},
        };
        for (const auto& [text, calls] : cases)
        {
            SCOPED_TRACE(text);
            g_calls.clear();
            // The text is run directly first, with no line break at its end, then through the
            // buffer with one. Both ways must give the same calls, so a change to one reader that
            // the other lacks shows up here.
            Cbuf_ExecuteBuffer(0, 0, text.c_str());
            EXPECT_EQ(g_calls, calls);
            g_calls.clear();
            Cbuf_AddText(0, (text + "\n").c_str());
            Cbuf_Execute(0, 0);
            EXPECT_EQ(g_calls, calls);
        }
    }
}

TEST_F(CmdTest, NestingDeeperThanEightLevelsIsAnError)
{
    // These levels are left open on purpose. The line after them is the ninth, and
    // Cmd_ComErrorCleanup must then drop all the open levels at once, as an error skips the end
    // calls that would have closed them.
    for (int i = 0; i < CMD_MAX_NESTING; ++i)
        Cmd_TokenizeString("level");
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "Cmd_TokenizeString: more than 8 nested command lines",
                     Cmd_TokenizeString("one too deep"));
    Cmd_ComErrorCleanup();
    EXPECT_EQ(Cmd_Argc(), 0);
}

TEST_F(CmdTest, LinesEndAtLineBreaksAndUnquotedSemicolons)
{
    // The first text ends in "echo" and the second starts with "args d": added text is joined as
    // it stands, with no line break put between the two. A line break ends a line even inside
    // quotes, so the last line gives "e", and `f"` is left as a line of its own that records
    // nothing.
    Cbuf_AddText(0, "echoargs a;echoargs \"b;c\"\necho");
    Cbuf_AddText(0, "args d\rechoargs \"e\nf\"\n");
    Cbuf_Execute(0, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"echoargs|a", "echoargs|b;c", "echoargs|d", "echoargs|e"}));
    EXPECT_EQ(cmd_textArray[0].cmdsize, 0);
}

TEST_F(CmdTest, AnOverlongLineIsCutAndItsRestRunsNext)
{
    // "echoargs " is 9 characters, so the x's fill the line to CMD_MAX_LINE - 1. The character at
    // the cut, here Y, is consumed in the place of a line end, so the next line starts cleanly at
    // "echoargs tail".
    std::string text = "echoargs " + std::string(CMD_MAX_LINE - 1 - 9, 'x') + "Yechoargs tail\n";
    Cbuf_ExecuteBuffer(0, 0, text.c_str());
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0], "echoargs|" + std::string(CMD_MAX_LINE - 1 - 9, 'x'));
    EXPECT_EQ(g_calls[1], "echoargs|tail");
}

TEST_F(CmdTest, InsertedTextRunsFirstAndOverflowsAreDropped)
{
    Cbuf_AddText(0, "echoargs second\n");
    // The inserted text has no line break of its own; the insert adds one, otherwise it would run
    // together with "echoargs second".
    Cbuf_InsertText(0, "echoargs first");
    Cbuf_Execute(0, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"echoargs|first", "echoargs|second"}));

    // Ten bytes are free. Adding ten characters would fill the buffer exactly, and appending
    // refuses that. Inserting the same text needs eleven with its line break. A refused text is
    // dropped whole, so cmdsize stays as it was.
    std::string big(CMD_TEXT_BUFFER_SIZE - 10, 'x');
    Cbuf_AddText(0, big.c_str());
    Cbuf_AddText(0, "0123456789");
    EXPECT_EQ(ConsoleText(), "Cbuf_AddText: overflow\n");
    Cbuf_InsertText(0, "0123456789");
    EXPECT_EQ(ConsoleText(), "^1Error: Cbuf_InsertText overflowed\n");
    EXPECT_EQ(cmd_textArray[0].cmdsize, CMD_TEXT_BUFFER_SIZE - 10);
    Cbuf_Init();
    EXPECT_EQ(cmd_textArray[0].cmdsize, 0);
}

// Text inserted by a line the buffer runs goes before the rest, whether or not it fits in the room the
// lines already run left, and the rest keeps its end.
TEST_F(CmdTest, TextInsertedWhileTheBufferRunsGoesBeforeTheRest)
{
    Dvar_RegisterString("cmd_short", "echoargs mid", 0, "");
    Dvar_RegisterString("cmd_long", "echoargs a_text_longer_than_all_the_lines_before_it_together", 0, "");
    // The first two lines take 35 bytes, so the 12 characters of cmd_short fit in the room they
    // leave. The first three take 49, less than the 60 characters of cmd_long, so the rest of the
    // buffer has to move to make room.
    Cbuf_AddText(0, "echoargs first_line\nvstr cmd_short\nvstr cmd_long\nechoargs last");
    Cbuf_Execute(0, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{
                           "echoargs|first_line", "echoargs|mid",
                           "echoargs|a_text_longer_than_all_the_lines_before_it_together", "echoargs|last"}));
    EXPECT_EQ(cmd_textArray[0].cmdsize, 0);
}

// Inserted text may fill the buffer to its last byte, leaving the pending text with no terminator: its
// last line ends where the buffer does.
TEST_F(CmdTest, AFullBufferIsCutUpToItsLastByte)
{
    // The inserted line is 10 characters and its line break makes 11, so the two texts together
    // fill the buffer with no byte spare.
    const int rest = CMD_TEXT_BUFFER_SIZE - 11;
    Cbuf_AddText(0, ("echoargs " + std::string(rest - 9, 'x')).c_str());
    Cbuf_InsertText(0, "echoargs y");
    ASSERT_EQ(cmd_textArray[0].cmdsize, CMD_TEXT_BUFFER_SIZE);
    Cbuf_Execute(0, 0);
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"echoargs|y", "echoargs|" + std::string(CMD_MAX_LINE - 1 - 9, 'x')}));
    // The rest is cut into lines of the longest length (three, the last 4,085 characters up to the end).
    std::string console = ConsoleText();
    int unknown = 0;
    for (size_t at = console.find("Unknown command"); at != std::string::npos;
         at = console.find("Unknown command", at + 1))
        ++unknown;
    EXPECT_EQ(unknown, 3);
    EXPECT_EQ(cmd_textArray[0].cmdsize, 0);
}

TEST_F(CmdTest, ALocalClientPrefixIsDropped)
{
    // The "p0" and the spaces after it are removed before the line is looked up; if they stayed,
    // "p0" would be taken as the command name.
    Cbuf_AddText(0, "p0   echoargs x\n");
    Cbuf_Execute(0, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"echoargs|x"}));
}

TEST_F(CmdTest, WaitDelaysTheClientBufferOnly)
{
    Cbuf_AddText(0, "wait 3\nechoargs late\n");
    // The server adds its text straight into its buffer.
    const char serverLine[] = "svargs now\n";
    // The copy includes the terminator but cmdsize does not count it, which is how the length of
    // pending text is kept.
    memcpy(sv_cmd_text.data, serverLine, sizeof(serverLine));
    sv_cmd_text.cmdsize = sizeof(serverLine) - 1;

    // The call that runs "wait 3" stops there. The next two calls only count down, and the fourth
    // runs the late line. The server's buffer is run in the first call, as the wait does not hold
    // it.
    Cbuf_Execute(0, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"svargs|now"}));
    Cbuf_Execute(0, 0);
    Cbuf_Execute(0, 0);
    EXPECT_EQ(g_calls.size(), 1u);
    Cbuf_Execute(0, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"svargs|now", "echoargs|late"}));

    // The text of a config runs at once, whatever it waits for.
    Cbuf_ExecuteBuffer(0, 0, "wait 5;echoargs now");
    EXPECT_EQ(g_calls.back(), "echoargs|now");
}

// Text left waiting after some lines ran still has the whole buffer to grow into, and text inserted
// then runs before it.
TEST_F(CmdTest, TextLeftAfterAWaitKeepsTheWholeBuffer)
{
    Cbuf_AddText(0, "echoargs a\nwait\nechoargs b\n");
    Cbuf_Execute(0, 0);
    // The 11 bytes left are "echoargs b" and its line break; the lines already run no longer
    // count.
    EXPECT_EQ(cmd_textArray[0].cmdsize, 11);
    // The added text is CMD_TEXT_BUFFER_SIZE - 12 bytes, which with the 11 pending comes to one
    // less than the buffer, the most that appending accepts. The semicolons are empty lines and
    // run nothing.
    std::string rest = std::string(CMD_TEXT_BUFFER_SIZE - 12 - 11, ';') + "echoargs d\n";
    Cbuf_AddText(0, rest.c_str());
    EXPECT_EQ(ConsoleText(), "");
    EXPECT_EQ(cmd_textArray[0].cmdsize, CMD_TEXT_BUFFER_SIZE - 1);
    Cbuf_InsertText(0, "echoargs c");
    EXPECT_EQ(ConsoleText(), "^1Error: Cbuf_InsertText overflowed\n");
    Cbuf_Execute(0, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"echoargs|a", "echoargs|b", "echoargs|d"}));

    Cbuf_AddText(0, "echoargs e\nwait\nechoargs g\n");
    Cbuf_Execute(0, 0);
    Cbuf_InsertText(0, "echoargs f");
    Cbuf_Execute(0, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"echoargs|a", "echoargs|b", "echoargs|d", "echoargs|e",
                                                 "echoargs|f", "echoargs|g"}));
    EXPECT_EQ(cmd_textArray[0].cmdsize, 0);
}

TEST_F(CmdTest, LookupIgnoresCaseWhileRegistrationDoesNot)
{
    // Cmd_FindCommand compares case, so both spellings can be registered side by side and the
    // all-capitals name finds neither. Running a line ignores case and takes the first match in
    // the list.
    cmd_function_s upper{};
    Cmd_AddCommandInternal("EchoArgs", RecordArgs, &upper);
    EXPECT_EQ(Cmd_FindCommand("EchoArgs"), &upper);
    EXPECT_EQ(Cmd_FindCommand("echoargs"), &echoCmd_);
    EXPECT_EQ(Cmd_FindCommand("ECHOARGS"), nullptr);

    cmd_function_s duplicate{};
    Cmd_AddCommandInternal("echoargs", RecordArgs, &duplicate);
    EXPECT_EQ(ConsoleText(), "Cmd_AddCommand: echoargs already defined\n");
    // Registering a taken name prints a message only when a function is given; with a null
    // function it is passed over silently. In both cases the first registration stays.
    Cmd_AddCommandInternal("echoargs", nullptr, &duplicate);
    EXPECT_EQ(ConsoleText(), "");
    EXPECT_EQ(Cmd_FindCommand("echoargs"), &echoCmd_);

    // Running either spelling runs whichever is first, and moves it to the front.
    Run("ECHOARGS run");
    EXPECT_EQ(g_calls.size(), 1u);
    Cmd_RemoveCommand("EchoArgs");
    EXPECT_EQ(Cmd_FindCommand("EchoArgs"), nullptr);
    Run("ECHOARGS again"); // the other spelling is still a command
    EXPECT_EQ(g_calls.size(), 2u);
    Cmd_SetAutoComplete("echoargs", "maps", "d3dbsp");
    EXPECT_STREQ(echoCmd_.autoCompleteExt, "d3dbsp");
}

// A command that runs moves to the front of the list, as a listing shows; removing one keeps the
// order of the rest, and a moved command can still be removed and moved.
TEST_F(CmdTest, ARunCommandMovesToTheFrontOfTheList)
{
    // Static, so that the lambda given to Cmd_ForEach can reach it without a capture.
    static std::vector<std::string> names;
    auto firstNames = []
    {
        names.clear();
        Cmd_ForEach([](const char* name) { names.push_back(name); });
        names.resize(4);
        return names;
    };
    cmd_function_s a{}, b{}, c{};
    Cmd_AddCommandInternal("order_a", RecordArgs, &a);
    Cmd_AddCommandInternal("order_b", RecordArgs, &b);
    Cmd_AddCommandInternal("order_c", RecordArgs, &c);
    // New commands go to the front, so the fourth entry is whichever command led the list before
    // these three. It is read from the list so the test does not depend on what else is
    // registered.
    const std::string fourth = firstNames()[3];
    EXPECT_EQ(firstNames(), (std::vector<std::string>{"order_c", "order_b", "order_a", fourth}));
    Run("order_a");
    EXPECT_EQ(firstNames(), (std::vector<std::string>{"order_a", "order_c", "order_b", fourth}));
    // The first spelling finds the command through the lookup that ignores case and moves it to
    // the front. The second runs it when it is already there, which must leave the list intact.
    Run("ORDER_B;order_b");
    EXPECT_EQ(firstNames(), (std::vector<std::string>{"order_b", "order_a", "order_c", fourth}));
    Run(fourth.c_str());
    EXPECT_EQ(firstNames(), (std::vector<std::string>{fourth, "order_b", "order_a", "order_c"}));
    Cmd_RemoveCommand("order_a");
    Run("order_c");
    EXPECT_EQ(firstNames()[0], "order_c");
    EXPECT_EQ(firstNames()[1], fourth);
    EXPECT_EQ(firstNames()[2], "order_b");
    Cmd_RemoveCommand("order_c");
    Run("order_b");
    EXPECT_EQ(firstNames()[0], "order_b");
    EXPECT_EQ(firstNames()[1], fourth);
    EXPECT_EQ(Cmd_FindCommand("order_a"), nullptr);
    EXPECT_EQ(Cmd_FindCommand("order_c"), nullptr);
}

TEST_F(CmdTest, ServerTextCommandsRunAsServerCommands)
{
    cmd_function_s serverText{};
    // A client command with the server command's name passes its line on to the server. Its
    // function records nothing itself, so the entry in g_calls can only come from
    // RecordServerArgs.
    Cmd_AddCommandInternal("svargs", Cbuf_AddServerText_f, &serverText);
    Run("svargs one two");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"svargs|one|two"}));
    Cmd_ExecuteServerString("unknown server command");
    EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(CmdTest, DvarNamesAndUnknownCommands)
{
    Dvar_RegisterInt("cmd_value", 1, 0, 10, 0, "");
    Run("cmd_value 4");
    EXPECT_EQ(Dvar_GetInt("cmd_value"), 4);
    MarkConsole();
    Run("nosuchcommand arg");
    EXPECT_EQ(ConsoleText(), "Unknown command \"nosuchcommand\"\n");
    // With a local client of -1 an unknown command is passed over without a report.
    Cmd_ExecuteSingleCommand(-1, 0, "nosuchcommand arg");
    EXPECT_EQ(ConsoleText(), "");
}

// The report names the command by its first argument (a tab separates arguments too); a key's release
// ("-name") is not reported.
TEST_F(CmdTest, AnUnknownCommandIsReportedByItsFirstWord)
{
    const std::string name(230, 'q');
    Run((name + " arg").c_str());
    Run("-release arg");
    Run("unknown\targ more");
    EXPECT_EQ(ConsoleText(), "Unknown command \"" + name + "\"\nUnknown command \"unknown\"\n");
}

TEST_F(CmdTest, ArgumentsJoinedIntoABuffer)
{
    Cmd_TokenizeString("cmd alpha beta gamma");
    char buffer[64];
    Cmd_ArgsBuffer(1, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "alpha beta gamma");
    // Nine bytes hold eight characters and the terminator. With seven, "alpha" and a space would
    // leave room for the terminator alone, so the space is left out too and no trailing blank
    // remains.
    Cmd_ArgsBuffer(1, buffer, 9);
    EXPECT_STREQ(buffer, "alpha be");
    Cmd_ArgsBuffer(1, buffer, 7);
    EXPECT_STREQ(buffer, "alpha");
    Cmd_ArgsBuffer(4, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "");
    Cmd_EndTokenizedString();

    SV_Cmd_TokenizeString("sv longargument");
    SV_Cmd_ArgvBuffer(1, buffer, 5);
    EXPECT_STREQ(buffer, "long");
    SV_Cmd_ArgvBuffer(9, buffer, 5);
    EXPECT_STREQ(buffer, "");
    SV_Cmd_EndTokenizedString();
}

TEST_F(CmdTest, VstrRunsAStringDvarsTextNext)
{
    Dvar_RegisterString("cmd_script", "echoargs from_vstr", 0, "");
    // An enum dvar counts as string-based: vstr runs the name of its current value, here
    // "echoargs" with no arguments. An integer dvar is refused.
    const char* modes[] = {"echoargs", "other", nullptr};
    Dvar_RegisterEnum("cmd_mode", modes, 0, 0, "");
    Dvar_RegisterInt("cmd_number", 1, 0, 10, 0, "");
    Cbuf_AddText(0, "vstr cmd_script\nechoargs after\nvstr cmd_mode\n");
    Cbuf_Execute(0, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"echoargs|from_vstr", "echoargs|after", "echoargs"}));

    MarkConsole();
    Run("vstr");
    Run("vstr nothing_here");
    Run("vstr cmd_number");
    EXPECT_EQ(ConsoleText(), "vstr <variablename> : execute a variable command\n"
                             "nothing_here doesn't exist\n"
                             "cmd_number is not a string-based dvar\n");
}

TEST_F(CmdTest, ExecUsageAndMissingFiles)
{
    Run("exec");
    EXPECT_EQ(ConsoleText(), "exec <filename> : execute a script file\n");
    // The first message names the file with the added ".cfg", the second the name as it was typed.
    Run("exec missing");
    EXPECT_EQ(ConsoleText(), "failed to open missing.cfg for reading\n^1Error: couldn't exec missing\n");
}

// exec over the sample disc folder and flash memory.
class CmdExecTest : public CmdTest
{
  protected:
    void SetUp() override
    {
        CmdTest::SetUp();
        FS_ResetFiles();
        Cmd_AddCommandInternal("failnow", FailNow, &failCmd_);
    }
    void TearDown() override
    {
        // These checks follow every test of this fixture, including those that end a config by an
        // error, so a config that leaks its load stack entry or its pages fails the test that ran
        // it. They come before the reset, to see the state the test left.
        EXPECT_EQ(FS_LoadStack(), 0);
        EXPECT_EQ(g_numPagesFree, ZMEM_PAGE_COUNT) << "a config kept its pages";
        FS_ResetFiles();
        CmdTest::TearDown();
    }
    void WriteFlashConfig(const char* path, const char* text)
    {
        // The length leaves out the terminator. A failed ASSERT returns from this helper only, not
        // from the test that called it.
        ASSERT_TRUE(FS_WriteFile(path, text, int(strlen(text))));
        // Marked here so that the next console check sees just what exec prints.
        MarkConsole();
    }
    // Raises the error from inside a running line, to test what exec releases on the way out.
    static void FailNow() { Com_Error(ERR_DROP, PLAIN_TEXT "failnow"); }

    FileSystemMemory memory_;
    DiscFlashFolders folders_;
    cmd_function_s failCmd_{};
};

TEST_F(CmdExecTest, ADiscConfigRunsWithTheDefaultExtension)
{
    folders_.WriteDiscFile("configs/sample.cfg",
                           std::string("echoargs one\n// a comment\nechoargs two;echoargs \"a;b\" c\n"));
    folders_.WriteDiscFile("plain.txt", std::string("echoargs plain"));
    folders_.MountDisc();
    Run("exec configs/sample");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"echoargs|one", "echoargs|two", "echoargs|a;b|c"}));
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM), "execing configs/sample.cfg from disk\n");
    // A name with an extension keeps it.
    Run("exec plain.txt");
    EXPECT_EQ(g_calls.back(), "echoargs|plain");
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM), "execing plain.txt from disk\n");
}

TEST_F(CmdExecTest, AFlashConfigIsACheckedFileWhileFlashIsInUse)
{
    WriteFlashConfig("NAND:/saved.cfg", "setw fromflash yes\n");
    Run("exec NAND:/saved");
    EXPECT_STREQ(Dvar_GetString("fromflash"), "yes");
    EXPECT_EQ(ConsoleText(), "execing NAND:/saved.cfg from disk\n");

    // A flash file this program did not write is refused.
    std::string foreign = "setw foreign yes\n";
    // Written straight to the folder and not through FS_WriteFile, so the file lacks what the
    // check on loading expects. None of its lines may run before the refusal.
    folders_.WriteFlashFile("foreign.cfg", std::vector<uint8_t>(foreign.begin(), foreign.end()));
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "Checked file NAND:/foreign.cfg is corrupt",
                     Run("exec NAND:/foreign"));
    EXPECT_EQ(Dvar_FindVar("foreign"), nullptr);
    Cmd_ComErrorCleanup();

    // Flash memory given up: its files are not looked for.
    Dvar_SetStringByName("fromflash", "no");
    // The status -1 means flash memory is given up. Exec then does not try to open the file, so
    // the "failed to open" line of a missing file is absent and only the final error is printed.
    Dvar_RegisterInt("wii_nandStatus", -1, -1, 4, 0, "Status.");
    MarkConsole();
    Run("exec NAND:/saved");
    EXPECT_STREQ(Dvar_GetString("fromflash"), "no");
    EXPECT_EQ(ConsoleText(), "^1Error: couldn't exec NAND:/saved\n");
}

TEST_F(CmdExecTest, AProfilesConfigAlsoRunsItsCommonSettings)
{
    Dvar_RegisterInt("com_playerProfileSlot", 2, -1, 4, DVAR_ROM, "Player profile slot");
    WriteFlashConfig("NAND:/2/configsp.dat", "setw fromprofile yes\n");
    WriteFlashConfig("NAND:/2/common.dat", "setwc fromcommon yes\n");
    Run("exec NAND:/2/configsp.dat");
    EXPECT_STREQ(Dvar_GetString("fromprofile"), "yes");
    EXPECT_STREQ(Dvar_GetString("fromcommon"), "yes");
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM),
              "execing NAND:/2/configsp.dat from disk\nexecing NAND:/2/common.dat from disk\n");

    // Missing profile files are passed over without a word from exec.
    Dvar_SetStringByName("fromprofile", "no");
    Dvar_SetStringByName("fromcommon", "no");
    MarkConsole();
    // The path names folder 3 while the slot is still 2. The profile file is recognised whatever
    // its case and is missing, yet the common settings run again, as they are found by the slot
    // and not by the path.
    Run("exec NAND:/3/CONFIGSP.DAT");
    EXPECT_STREQ(Dvar_GetString("fromprofile"), "no");
    EXPECT_STREQ(Dvar_GetString("fromcommon"), "yes");
    EXPECT_EQ(ConsoleText(CON_CHANNEL_ERROR), "");
}

TEST_F(CmdExecTest, AProfilesConfigNeedsAProfileWhileFlashIsInUse)
{
    WriteFlashConfig("NAND:/1/configsp.dat", "setw fromprofile yes\n");
    EXPECT_COM_ERROR(ERR_DROP,
                     "Tried to use a player profile before it was set.  This is probably a menu bug.\n",
                     Run("exec NAND:/1/configsp.dat"));
    Cmd_ComErrorCleanup();
    // No slot dvar is registered here. The error comes when the common settings are wanted, after
    // the profile's own lines have run, so its value is already set.
    EXPECT_STREQ(Dvar_GetString("fromprofile"), "yes");
}

// A flash config is config text: its "setw" and "setwc" lines run, and every other line (a command
// that a damaged or planted file could hold, however it is hidden) is reported and not run.
TEST_F(CmdExecTest, AFlashConfigRunsOnlyConfigLines)
{
    // The file is cut into lines before they are judged: the semicolon inside quotes stays part of
    // the value, while the one after "setwc b 2" starts a line that is refused. The command word
    // is compared whole and without case, so "SETW" runs and "setwx" does not. Were "failnow" run,
    // the error would end the test.
    WriteFlashConfig("NAND:/mixed.cfg", "// Generated by Brandvell, do not modify\n"
                                        "setw a \"1;echoargs inside\"\n"
                                        "echoargs plain\n"
                                        "setwc b 2;echoargs after\n"
                                        "  SETW c 3\r\n"
                                        "\"echoargs\" quoted\n"
                                        "setwx d 4\n"
                                        "failnow\n");
    Run("exec NAND:/mixed");
    EXPECT_EQ(g_calls, std::vector<std::string>{});
    EXPECT_STREQ(Dvar_GetString("a"), "1;echoargs inside");
    EXPECT_STREQ(Dvar_GetString("b"), "2");
    EXPECT_STREQ(Dvar_GetString("c"), "3");
    EXPECT_EQ(Dvar_FindVar("d"), nullptr);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM),
              "execing NAND:/mixed.cfg from disk\n"
              "^3WARNING: NAND:/mixed.cfg: not a config line, ignored: echoargs plain\n"
              "^3WARNING: NAND:/mixed.cfg: not a config line, ignored: echoargs after\n"
              "^3WARNING: NAND:/mixed.cfg: not a config line, ignored: \"echoargs\" quoted\n"
              "^3WARNING: NAND:/mixed.cfg: not a config line, ignored: setwx d 4\n"
              "^3WARNING: NAND:/mixed.cfg: not a config line, ignored: failnow\n");
}

// A stored config cannot open the remote console's listener or stop the save code; the console (and the
// command line before it) still can.
TEST_F(CmdExecTest, AFlashConfigCannotSetTheListenerOrTheSaveState)
{
    Dvar_RegisterBool("rcons_enable", false, 0, "");
    Dvar_RegisterBool("wii_nandProcessing", false, 0, "");
    Dvar_RegisterInt("wii_nandStatus", 0, -1, 4, 0, "Status.");
    // The dvar's name is compared after tokenizing and without case, so quotes or capitals do not
    // get it past the check. A refused line does not stop the file: "setw kept 5" still runs.
    WriteFlashConfig("NAND:/planted.cfg", "setw rcons_enable 1\n"
                                          "setw \"wii_nandStatus\" -1\n"
                                          "setwc WII_NANDPROCESSING 1\n"
                                          "setw kept 5\n");
    Run("exec NAND:/planted");
    EXPECT_FALSE(Dvar_GetBool("rcons_enable"));
    EXPECT_EQ(Dvar_GetInt("wii_nandStatus"), 0);
    EXPECT_FALSE(Dvar_GetBool("wii_nandProcessing"));
    EXPECT_EQ(Dvar_GetInt("kept"), 5);
    EXPECT_EQ(
        ConsoleText(CON_CHANNEL_SYSTEM),
        "execing NAND:/planted.cfg from disk\n"
        "^3WARNING: NAND:/planted.cfg: not settable from a stored config, ignored: setw rcons_enable 1\n"
        "^3WARNING: NAND:/planted.cfg: not settable from a stored config, ignored: setw "
        "\"wii_nandStatus\" -1\n"
        "^3WARNING: NAND:/planted.cfg: not settable from a stored config, ignored: setwc "
        "WII_NANDPROCESSING 1\n");

    Run("set rcons_enable 1");
    EXPECT_TRUE(Dvar_GetBool("rcons_enable"));
}

TEST_F(CmdExecTest, AConfigThatRaisesAnErrorGivesItsPagesBack)
{
    folders_.WriteDiscFile("broken.cfg", std::string("echoargs before\nfailnow\nechoargs after\n"));
    folders_.MountDisc();
    // The error leaves exec halfway through the file, so the line after it must not run. That the
    // pages come back is checked in TearDown.
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "failnow", Run("exec broken"));
    Cmd_ComErrorCleanup();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"echoargs|before"}));
}

TEST_F(CmdTest, CmdlistFiltersAndCounts)
{
    Run("cmdlist echo*");
    // The count covers the commands that match the filter, not the whole list.
    EXPECT_EQ(ConsoleText(), "echoargs\n1 commands\n");
}
} // namespace
