// Source positions turned into lines, the scanner's input, and the compile error reports.
#include "scr_vm_fixture.h"
#include "script/scr_parser.h"
#include "script/scr_parsetree.h"

#include <cstring>
#include <string>

namespace
{
using ScriptSourceTest = ScriptVmTest;

TEST_F(ScriptSourceTest, LineNumbersAndColumnsOfAKeptText)
{
    // 'a\r\nb\rc' as kept: the newline and the lone carriage return become byte 0.
    const char kept[] = {'a', '\r', 0, 'b', 0, 'c', '\t', 'd', 0};
    const char* start;
    int col;
    // Zero bytes at offsets 2 and 4 lie before offset 6, so the line is 2 counted from zero, it
    // starts at offset 5 and the column is 6 - 5 = 1.
    EXPECT_EQ(Scr_GetLineNumInternal(kept, 6, &start, &col), 2u);
    EXPECT_EQ(start, kept + 5);
    EXPECT_EQ(col, 1);

    char line[SCR_MAX_ERROR_TEXT];
    // Offset 7 is the 'd' after the tab: column 7 - 5 = 2. The tab is shown as one space, so
    // columns still match the shown text.
    EXPECT_EQ(Scr_GetLineInfo(kept, 7, &col, line), 2u);
    EXPECT_EQ(col, 2);
    EXPECT_STREQ(line, "c d");
    // The carriage return left before a newline is not shown.
    EXPECT_EQ(Scr_GetLineInfo(kept, 1, &col, line), 0u);
    EXPECT_STREQ(line, "a");

    // With no text, the offset of 50 is ignored: line and column are 0, and the buffer is emptied
    // instead of keeping the "a" from the call before.
    EXPECT_EQ(Scr_GetLineInfo(nullptr, 50, &col, line), 0u);
    EXPECT_EQ(col, 0);
    EXPECT_STREQ(line, "");

    const std::string longLine(3000, 'x');
    Scr_CopyFormattedLine(line, longLine.c_str());
    EXPECT_EQ(std::strlen(line), static_cast<size_t>(SCR_MAX_ERROR_TEXT - 1));
}

TEST_F(ScriptSourceTest, PrintsTheSourcePositionWithACaret)
{
    const char kept[] = {'f', '(', ')', 0, '{', ' ', 'x', 0};
    ClearPrintHistory();
    Scr_PrintSourcePos(SCRIPTINSTANCE_SERVER, 23, "maps/a.gsc", kept, 6);
    EXPECT_EQ(PrintHistory(), "(file 'maps/a.gsc', line 2)\n{ x\n  *\n");
}

TEST_F(ScriptSourceTest, WithoutTablesNoTextIsKept)
{
    char text[] = "main() {}\n";
    Scr_AddSourceBufferInternal(SCRIPTINSTANCE_SERVER, "a.gsc", nullptr, text, 10, true, true);
    EXPECT_EQ(gScrParserPub[SCRIPTINSTANCE_SERVER].sourceBuf, nullptr);
    EXPECT_EQ(gScrParserPub[SCRIPTINSTANCE_SERVER].sourceBufferLookup, nullptr);
    EXPECT_EQ(Scr_GetSourceBuffer(SCRIPTINSTANCE_SERVER, "x"), 0u);
    // Filled beforehand so that an empty result proves the call wrote a terminator rather than
    // leaving the buffer alone.
    char line[8] = "junk";
    Scr_GetTextSourcePos(SCRIPTINSTANCE_SERVER, nullptr, nullptr, line);
    EXPECT_STREQ(line, "");
}

TEST_F(ScriptSourceTest, WithAKeptTextAndDeveloperTheReportShowsFileAndLine)
{
    // Only a debug build keeps texts; the report's long form is checked with one set by hand.
    const char kept[] = {'a', '\r', 0, 'b', 0, 'c', 0};
    gScrParserPub[SCRIPTINSTANCE_SERVER].sourceBuf = kept;
    gScrParserPub[SCRIPTINSTANCE_SERVER].scriptfilename = "b.gsc";
    gScrVarPub[SCRIPTINSTANCE_SERVER].developer = true;
    ClearPrintHistory();
    EXPECT_COM_ERROR(ERR_DROP,
                     PLAIN_TEXT " Server script compile error\nbad syntax\nc\n(see console for details)\n",
                     CompileError(SCRIPTINSTANCE_SERVER, 5, "bad syntax"));
    EXPECT_NE(PrintHistory().find("bad syntax: (file 'b.gsc', line 3)\nc\n*\n"), std::string::npos)
        << PrintHistory();
    // Without developer the short form stays.
    gScrVarPub[SCRIPTINSTANCE_SERVER].developer = false;
    EXPECT_COM_ERROR(ERR_DROP,
                     PLAIN_TEXT " Server script compile error\nbad syntax\n\n(see console for details)\n",
                     CompileError(SCRIPTINSTANCE_SERVER, 5, "bad syntax"));
    // The array lives on this test's stack, so the global must not point to it once the test
    // returns.
    gScrParserPub[SCRIPTINSTANCE_SERVER].sourceBuf = nullptr;
}

TEST_F(ScriptSourceTest, CompileErrorBannersForBothInstances)
{
    struct Case
    {
        scriptInstance_t inst;
        const char* name;
    };
    for (const Case c : {Case{SCRIPTINSTANCE_SERVER, "Server"}, Case{SCRIPTINSTANCE_CLIENT, "Client"}})
    {
        // CompileError leaves by raising an error, so its caller gets no chance to end node
        // allocation; the null check below holds it to doing that itself.
        Scr_InitAllocNode(c.inst);
        ClearPrintHistory();
        // No text is kept here, so offset 3 yields an empty source line, seen as two newlines in a
        // row.
        EXPECT_COM_ERROR(ERR_DROP,
                         std::string(PLAIN_TEXT " ") + c.name +
                             " script compile error\nunknown function\n\n(see console for details)\n",
                         CompileError(c.inst, 3, "unknown %s", "function"));
        EXPECT_NE(PrintHistory().find(std::string("Error: \n^1******* ") + c.name +
                                      " script compile error *******\n^1Error: unknown function\n"
                                      "************************************\n"),
                  std::string::npos)
            << PrintHistory();
        EXPECT_EQ(g_allocNodeUser[c.inst], nullptr);

        // Link-time errors: no space after the marker, the code position instead of a line.
        ClearPrintHistory();
        EXPECT_COM_ERROR(ERR_DROP,
                         std::string(PLAIN_TEXT) + c.name +
                             " script compile error\nno such file\n\n(see console for details)\n",
                         CompileError2(c.inst, nullptr, "no such %s", "file"));
        EXPECT_NE(
            PrintHistory().find(std::string("Error: \n^1******* ") + c.name +
                                " script compile error *******\n^1Error: no such file: <frozen thread>\n"
                                "************************************\n"),
            std::string::npos)
            << PrintHistory();
    }
}

TEST_F(ScriptSourceTest, MessagesAreCutToTheirBuffer)
{
    const std::string huge(5000, 'm');
    const CaughtComError caught =
        CatchComError([&] { CompileError(SCRIPTINSTANCE_SERVER, 0, "%s", huge.c_str()); });
    EXPECT_TRUE(caught.raised);
    // The text is cut before the report is put together, so the two newlines that follow it
    // survive.
    EXPECT_NE(caught.message.find(std::string(SCR_MAX_ERROR_TEXT - 1, 'm') + "\n\n"), std::string::npos);
}

TEST_F(ScriptSourceTest, ScanFileHandsOverThePrefixThenALineAtATime)
{
    scrCompilePub_t& comp = gScrCompilePub[SCRIPTINSTANCE_SERVER];
    comp.in_ptr = "+";
    comp.parseBuf = "ab\ncdef\ng";
    char buf[16];
    std::string reads;
    for (int n; (n = Scr_ScanFile(SCRIPTINSTANCE_SERVER, buf, 3)) > 0;)
        reads += "[" + std::string(buf, static_cast<size_t>(n)) + "]";
    // A read ends at the limit of 3, after a newline or where its source ends: "+" comes alone
    // though two more bytes would fit, and the limit splits "cdef\n" into "cde" and "f\n".
    EXPECT_EQ(reads, "[+][ab\n][cde][f\n][g]");
    EXPECT_EQ(Scr_ScanFile(SCRIPTINSTANCE_SERVER, buf, 3), 0);
}

TEST_F(ScriptSourceTest, ImpureScriptFlag)
{
    Scr_SetLoadedImpureScript(true);
    EXPECT_TRUE(g_loadedImpureScript);
    Scr_SetLoadedImpureScript(false);
    EXPECT_FALSE(g_loadedImpureScript);
}
} // namespace
