// Parser sessions: tokens, lines, comments, quotes, push-back, marks, nesting and their errors.
#include "core/com_parse.h"
#include "core/dvar_fixture.h"
#include "core/threads.h"

#include <string>
#include <vector>

namespace
{
// Drives the text parser through its public calls, where the caller's text pointer moves forward
// with each token while line count, push-back and last position live in the current session. Tests
// without a session of their own work on the base level that exists after initialisation. Token
// tests compare whole lists, while the others step through a short text and check the state after
// each step. Tear-down drops sessions that a test left open and resets the thread records, since
// both outlive a single test.
class ParseTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        Com_InitParse();
    }
    void TearDown() override
    {
        Com_ResetParseSessions();
        // A test's server thread ends, but its slot would tell later suites that a server thread runs.
        OSHostResetForTest();
        Sys_ResetThreadsForTest();
        DvarTest::TearDown();
    }
};

// Collects tokens until the first empty one. It then expects a null text pointer, which is how the
// parser reports that the text is used up.
std::vector<std::string> AllTokens(const char* text)
{
    std::vector<std::string> tokens;
    for (;;)
    {
        const char* token = Com_Parse(&text);
        if (!token[0])
            break;
        tokens.emplace_back(token);
    }
    EXPECT_EQ(text, nullptr);
    return tokens;
}

TEST_F(ParseTest, SplitsTextIntoTokens)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"", {}},
        {"  \t\n ", {}},
        {"alpha beta\ngamma", {"alpha", "beta", "gamma"}},
        {"a // comment b\nc", {"a", "c"}},
        {"a /* b\n c */ d", {"a", "d"}},
        {"a /* never closed", {"a"}},
        {"x//y", {"x//y"}}, // a comment starts only where a token would
        {"\"two words\" next", {"two words", "next"}},
        {"\"say \\\"hi\\\" \\\\ \\n\"", {"say \"hi\" \\ \\n"}},
        {"\"open to the end", {"open to the end"}},
        {"left\xA0right", {"left", "right"}},
        {"caf\xC3\xA9 ok", {"caf", "ok"}},
        {"-1 2.5 {}", {"-1", "2.5", "{}"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(AllTokens(c.text), c.tokens) << c.text;
    }
}

TEST_F(ParseTest, CountsLinesAcrossBlanksCommentsAndQuotes)
{
    Com_BeginParseSession("lines.txt");
    const char* text = "\n// comment\nalpha /* one\ntwo */ beta \"q\nx\" gamma";
    EXPECT_STREQ(Com_Parse(&text), "alpha");
    EXPECT_EQ(Com_GetCurrentParseLine(), 3);
    EXPECT_STREQ(Com_Parse(&text), "beta");
    EXPECT_EQ(Com_GetCurrentParseLine(), 4);
    EXPECT_STREQ(Com_Parse(&text), "q\nx");
    EXPECT_STREQ(Com_Parse(&text), "gamma");
    EXPECT_EQ(Com_GetCurrentParseLine(), 5);
    Com_EndParseSession();
}

TEST_F(ParseTest, ParseOnLineStopsAtTheLineBreak)
{
    const char* text = "key value\nnext";
    EXPECT_STREQ(Com_ParseOnLine(&text), "key");
    EXPECT_STREQ(Com_ParseOnLine(&text), "value");
    // An empty result at a line break must consume nothing. Pointer and line count stay as they
    // are until Com_SkipRestOfLine steps over the break and raises the count to 2.
    const char* before = text;
    EXPECT_STREQ(Com_ParseOnLine(&text), "");
    EXPECT_EQ(text, before);
    EXPECT_EQ(Com_GetCurrentParseLine(), 1);
    Com_SkipRestOfLine(&text);
    EXPECT_EQ(Com_GetCurrentParseLine(), 2);
    EXPECT_STREQ(Com_ParseOnLine(&text), "next");
    Com_SkipRestOfLine(&text);
    EXPECT_STREQ(text, "");
    // A null pointer is what the parser leaves at the end of a text, so further calls have to
    // accept it.
    const char* none = nullptr;
    Com_SkipRestOfLine(&none);
    EXPECT_EQ(none, nullptr);
    EXPECT_STREQ(Com_Parse(&none), "");
}

TEST_F(ParseTest, APushedBackTokenIsReadAgain)
{
    Com_BeginParseSession("unget.txt");
    const char* text = "one\ntwo three";
    EXPECT_STREQ(Com_Parse(&text), "one");
    EXPECT_STREQ(Com_Parse(&text), "two");
    const char* twoPos = Com_GetLastTokenPos();
    EXPECT_EQ(Com_GetCurrentParseLine(), 2);
    Com_UngetToken();
    EXPECT_STREQ(Com_GetLastTokenPos(), "one\ntwo three");
    EXPECT_STREQ(Com_Parse(&text), "two");
    EXPECT_EQ(Com_GetLastTokenPos(), twoPos);
    EXPECT_EQ(Com_GetCurrentParseLine(), 2);

    // Pushed back across a line break, the token is not on the line for Com_ParseOnLine.
    text = "a\nb";
    EXPECT_STREQ(Com_Parse(&text), "a");
    EXPECT_STREQ(Com_Parse(&text), "b");
    Com_UngetToken();
    EXPECT_STREQ(Com_ParseOnLine(&text), "");
    Com_EndParseSession();
}

TEST_F(ParseTest, PushingBackTwiceIsADropErrorNamingTheFileAndLine)
{
    Com_BeginParseSession("twice.txt");
    const char* text = "\n\nword";
    Com_Parse(&text);
    // The first push-back is allowed. A session holds one pushed-back token, so the second call
    // without a read in between is the error.
    Com_UngetToken();
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "File twice.txt, line 3: UngetToken called twice",
                     Com_UngetToken());
    // The error left the session open, and while it is open messages carry its file and line.
    Com_ResetParseSessions();
    // Without a session the message stands alone.
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "bad 7", Com_ScriptErrorDrop("bad %d", 7));
}

TEST_F(ParseTest, AMarkRestoresPositionLineAndPushBack)
{
    const char* text = "a b\nc d";
    Com_Parse(&text);
    com_parse_mark_t mark;
    Com_ParseSetMark(&text, &mark);
    EXPECT_STREQ(Com_Parse(&text), "b");
    EXPECT_STREQ(Com_Parse(&text), "c");
    Com_UngetToken();
    EXPECT_EQ(Com_GetCurrentParseLine(), 2);
    Com_ParseReturnToMark(&text, &mark);
    EXPECT_EQ(Com_GetCurrentParseLine(), 1);
    EXPECT_STREQ(Com_Parse(&text), "b");
    EXPECT_STREQ(Com_Parse(&text), "c");
}

TEST_F(ParseTest, LongTokensKeepTheirFirst1023Characters)
{
    std::string word(1500, 'w');
    // The word is 477 characters too long. They are skipped and not returned as a token of their
    // own, so the next read gives "after".
    std::string text = word + " after";
    const char* p = text.c_str();
    EXPECT_EQ(std::string(Com_Parse(&p)), word.substr(0, 1023));
    EXPECT_STREQ(Com_Parse(&p), "after");
    std::string quoted = "\"" + word + "\" after";
    p = quoted.c_str();
    EXPECT_EQ(std::string(Com_Parse(&p)), word.substr(0, 1023));
    EXPECT_STREQ(Com_Parse(&p), "after");
}

TEST_F(ParseTest, SessionsNestToFifteenThenOverflow)
{
    static const char* names[16] = {"f1", "f2",  "f3",  "f4",  "f5",  "f6",  "f7",  "f8",
                                    "f9", "f10", "f11", "f12", "f13", "f14", "f15", "f16"};
    // Opens f1 to f15 above the base level, which brings the depth to its limit.
    for (int i = 0; i < 15; ++i)
        Com_BeginParseSession(names[i]);
    EXPECT_EQ(Com_GetParseSessionDepth(), 15);
    // Each session counts its own lines.
    const char* text = "\nx";
    Com_Parse(&text);
    EXPECT_EQ(Com_GetCurrentParseLine(), 2);
    Com_EndParseSession();
    EXPECT_EQ(Com_GetCurrentParseLine(), 1);
    // Fills the place just vacated, so that the next begin is the one that overflows.
    Com_BeginParseSession(names[14]);
    MarkConsole();
    EXPECT_COM_ERROR(ERR_FATAL, PLAIN_TEXT "Com_BeginParseSession: session overflow trying to parse f16\n",
                     Com_BeginParseSession(names[15]));
    // Entry 0 has an empty name because no begin call opened that level.
    std::string expected = "Already parsing:\n0. \n";
    for (int i = 1; i < 15; ++i)
        expected += std::to_string(i) + ". f" + std::to_string(i) + "\n";
    EXPECT_EQ(ConsoleText(CON_CHANNEL_PARSERSCRIPT), expected);
    Com_ResetParseSessions();
    EXPECT_EQ(Com_GetParseSessionDepth(), 0);
    EXPECT_COM_ERROR(ERR_FATAL, PLAIN_TEXT "Com_EndParseSession: session underflow", Com_EndParseSession());
}

// The thread function returns nothing, so it leaves its readings here for the test to check.
int g_serverDepth;
int g_serverLine;

void ParseOnServer(unsigned int)
{
    Com_BeginParseSession("server.txt");
    const char* text = "\n\nx";
    Com_Parse(&text);
    g_serverDepth = Com_GetParseSessionDepth();
    g_serverLine = Com_GetCurrentParseLine();
    Com_EndParseSession();
}

TEST_F(ParseTest, EachParsingThreadHasItsOwnSessions)
{
    Com_BeginParseSession("main.txt");
    Com_BeginParseSession("nested.txt");
    Sys_CreateThread(ParseOnServer, THREAD_CONTEXT_SERVER);
    // Gives the server thread time to finish before its results are read.
    Sys_Sleep(1);
    // Two sessions are open on the main thread, yet the server thread sees a depth of 1. In return
    // its three lines do not move the main thread's count, which is still 1 below.
    EXPECT_EQ(g_serverDepth, 1);
    EXPECT_EQ(g_serverLine, 3);
    EXPECT_EQ(Com_GetParseSessionDepth(), 2);
    EXPECT_EQ(Com_GetCurrentParseLine(), 1);
}

TEST_F(ParseTest, SkipWhitespaceFindsTheFirstNonBlank)
{
    int newLines = 0;
    const char* text = " \t\x80\xFF\nword";
    EXPECT_STREQ(SkipWhitespace(text, &newLines), "word");
    EXPECT_EQ(newLines, 1);
    newLines = 0;
    // With nothing but blanks left the result is null and not a pointer to the terminator, so
    // callers must test it before reading.
    EXPECT_EQ(SkipWhitespace("  ", &newLines), nullptr);
    EXPECT_EQ(newLines, 0);
}
} // namespace
