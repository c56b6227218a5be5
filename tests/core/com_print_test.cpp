// Print channels and errors: the prefixes, the history ring, every error level's way out and the
// burst rule of the clean-up.
#include "core/com_print.h"

#include "client/client.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "platform/sys_services.h"
#include "server/server.h"
#include "support/test_support.h"
#include "ui/ui.h"
#include "ui/ui_assets.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Checks what a print leaves in the history ring, the console records and standard output, and how
// each error level leaves Com_Error. Some levels return to the caller, others throw to be caught
// and tidied up by Com_ErrorCleanup, and a fatal one ends in a host stop during that clean-up. The
// entered mark, the error message and the burst counter are globals that carry state from the
// error to the clean-up. A second fixture brings up the dvar registry for prints and errors that
// depend on settings.
class ComPrintTest : public EngineTest
{
  protected:
    // The history line written n lines ago (1 = the newest).
    static std::string History(int back)
    {
        // Adding the ring's size before the remainder keeps the index from going negative: with
        // the current line at 0, one back is (0 - 1 + 100) % 100 = 99. It holds for 1 to 100 lines
        // back.
        return com_consoleBuffer[(com_consoleBufferCurLine - back + CONSOLE_BUFFER_LINES) %
                                 CONSOLE_BUFFER_LINES];
    }
};

TEST_F(ComPrintTest, ErrorPrefixIsNotDoubledWhenTheFormatSaysError)
{
    // The count is compared with its value at the start, since it is a running total.
    int before = com_errorPrintsCount;
    // A format that begins with "Error" gets just the colour code; the next one, "bad %d", gets
    // "^1Error: " in front.
    Com_PrintError(CON_CHANNEL_SYSTEM, "Error loading %s\n", "x");
    EXPECT_EQ(History(1), "^1Error loading x\n");
    Com_PrintError(CON_CHANNEL_SYSTEM, "bad %d\n", 3);
    EXPECT_EQ(History(1), "^1Error: bad 3\n");
    EXPECT_EQ(com_errorPrintsCount, before + 2);
    Com_PrintWarning(CON_CHANNEL_FILES, "careful\n");
    EXPECT_EQ(History(1), "^3careful\n");
}

TEST_F(ComPrintTest, HistoryKeeps100LinesCutTo255Characters)
{
    std::string longLine(300, 'x');
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", longLine.c_str());
    EXPECT_EQ(History(1), std::string(255, 'x'));
    // One hundred prints go exactly once round the ring, so the write position returns here and
    // the long line from before is overwritten.
    int start = com_consoleBufferCurLine;
    for (int i = 0; i < CONSOLE_BUFFER_LINES; ++i)
        Com_Printf(CON_CHANNEL_DONT_FILTER, "line %d\n", i);
    EXPECT_EQ(com_consoleBufferCurLine, start);
    EXPECT_EQ(History(1), "line 99\n");
    EXPECT_EQ(History(100), "line 0\n");
}

TEST_F(ComPrintTest, PrintsLongerThanTheBufferAreCut)
{
    std::string huge(5000, 'y');
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", huge.c_str());
    EXPECT_EQ(History(1), std::string(255, 'y'));
}

TEST_F(ComPrintTest, APrintOfATextMadeAlreadyIsThatText)
{
    // A format without arguments, one with just an escaped percent sign and a bare "%s" must all
    // give what the formatter would: "100%% sure" still becomes "100% sure".
    Com_Printf(CON_CHANNEL_DONT_FILTER, "no conversion\n");
    EXPECT_EQ(History(1), "no conversion\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "100%% sure\n");
    EXPECT_EQ(History(1), "100% sure\n");
    Com_Printf(CON_CHANNEL_DONT_FILTER, "%s", "made\n");
    EXPECT_EQ(History(1), "made\n");
}

TEST(ComJoinTextTest, PiecesAreCutAsFormattingTheirTextsCutsThem)
{
    // The lengths 0 to 4, 8, 9, 15, 16 and 17 sit on both sides of 8 and 16, where copying in
    // blocks would go wrong first.
    const std::string pieces[] = {"",
                                  "a",
                                  "bc",
                                  "def",
                                  "ghij",
                                  "klmnopqr",
                                  "stuvwxyzA",
                                  "BCDEFGHIJKLMNOP",
                                  "QRSTUVWXYZabcdef",
                                  "ghijklmnopqrstuvw"};
    // 100 pairs in 40 sizes. The longest result is 17 + 1 + 17 = 35 characters, so the larger
    // sizes hold every text whole while the small ones cut in each of the three pieces.
    for (const std::string& first : pieces)
        for (const std::string& second : pieces)
            for (size_t size = 1; size <= 40; ++size)
            {
                char joined[40];
                char formatted[40];
                char* end = Com_JoinText(joined, size, {first, "\"", second});
                snprintf(formatted, size, "%s\"%s", first.c_str(), second.c_str());
                EXPECT_STREQ(joined, formatted) << first << " " << second << " in " << size;
                // The returned pointer stands on the terminator, also after a cut: "a", the quote
                // and "bc" in size 3 give two characters and an end at joined + 2.
                EXPECT_EQ(end, joined + strlen(formatted)) << first << " " << second << " in " << size;
            }
}

TEST_F(ComPrintTest, DropUnwindsWithTheExactMessageAndBanner)
{
    EXPECT_COM_ERROR(ERR_DROP, "bad thing 7", Com_Error(ERR_DROP, "bad thing %d", 7));
    // The banner is printed in several pieces, so its opening rule is three entries back and the
    // message two.
    EXPECT_EQ(History(3), "\n====================================================\n");
    EXPECT_EQ(History(2), "Com_ERROR: bad thing 7");
}

// The message is the formatter's text for every format: the ones made without it (texts, whole numbers,
// percent signs) and the ones left to it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
TEST_F(ComPrintTest, TheErrorMessageIsTheFormattedText)
{
    std::string huge(5000, 'z');
    const char* nothing = nullptr;
    char expected[MAXPRINTMSG];
    // Hands the same arguments to snprintf and to Com_Error, so the expected text comes from the
    // formatter itself and is cut at the same message size.
    auto check = [&](auto... args)
    {
        snprintf(expected, sizeof(expected), args...);
        CaughtComError caught = CatchComError([&] { Com_Error(ERR_DROP, args...); });
        EXPECT_TRUE(caught.raised);
        EXPECT_EQ(caught.message, expected);
    };
    check(PLAIN_TEXT "Checked file %s is corrupt", "NAND:/a.cfg");
    check("%s script compile error\n%s\n%s\n(see console for details)\n", "game", "bad token", "line 3");
    // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
    // It has no positive counterpart, so code that negates before printing digits would fail on
    // it.
    check("%d of %i, %d%%", -7, 2147483647, -2147483647 - 1);
    check("%s", huge.c_str());
    check("%s and %d", huge.c_str(), 5);
    check("no conversion");
    check("%s%s", "", "");
    // Widths, hexadecimal, floating point, long and character conversions: none of these is a
    // plain text or whole number, so they cover the formats left to the formatter.
    check("%5s|%-3d|%x|%.2f|%ld|%c", "ab", 4, 255, 1.5, 6L, 'q');
    check("%s", nothing);
}
#pragma GCC diagnostic pop

TEST_F(ComPrintTest, ScriptErrorIsANoticeOnceTheMenusAreUp)
{
    cls.uiStarted = 1;
    // Called without a catch around it, since at this point the error is expected to return. It
    // leaves a notice and a fixed console position, and the entered mark is clear.
    Com_Error(ERR_SCRIPT, "script broke");
    EXPECT_EQ(com_errorEntered, 0);
    EXPECT_EQ(cls.scriptError, 1);
    EXPECT_EQ(com_fixedConsolePosition, 1);
    EXPECT_EQ(cl_consoleFixCount, 1);
    EXPECT_STREQ(com_errorMessage, "script broke");
}

TEST_F(ComPrintTest, ScriptErrorBeforeTheMenusEndsTheGameAsADrop)
{
    cls.uiStarted = 0;
    // The level asked for is ERR_SCRIPT but the one raised is ERR_DROP, so the handler sees an
    // ordinary drop.
    EXPECT_COM_ERROR(ERR_DROP, "script broke", Com_Error(ERR_SCRIPT, "script broke"));
    EXPECT_EQ(com_fixedConsolePosition, 1);
}

TEST_F(ComPrintTest, MapLoadSummaryOnTheMainThreadOpensThePregameMenu)
{
    // The pregame screens read the menus' settings, which the menus' start registers.
    UI_RegisterDvars();
    cls.uiStarted = 1;
    // Empties the trace so that the menu call found below can only come from this error.
    Com_ClearCallTrace();
    Com_Error(ERR_MAPLOADERRORSUMMARY, "3 errors");
    EXPECT_EQ(com_errorEntered, 0);
    EXPECT_EQ(TracedCallArgs("UI_SetActiveMenu"), std::vector<std::string>{"3"}); // the pregame screens
    // Without the menus the same error unwinds, and it keeps its own level where a script error
    // turns into a drop.
    cls.uiStarted = 0;
    EXPECT_COM_ERROR(ERR_MAPLOADERRORSUMMARY, "3 errors", Com_Error(ERR_MAPLOADERRORSUMMARY, "3 errors"));
}

TEST_F(ComPrintTest, SecondErrorDuringOneIsRecursive)
{
    CaughtHostStop stop = CatchHostStop(
        []
        {
            try
            {
                Com_Error(ERR_DROP, "first");
            }
            catch (const ComErrorUnwind&)
            {
                // Raised while the first error is still marked as entered, because no clean-up has
                // run. It ends in a fatal stop whose text names the first message and not this
                // one.
                Com_Error(ERR_DROP, "second");
            }
        });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.stop, OS_HOST_STOP_FATAL);
    EXPECT_EQ(stop.text, "recursive error after: first");
}

TEST_F(ComPrintTest, FatalEndsInSysErrorAfterTheCleanup)
{
    CaughtHostStop stop = CatchHostStop(
        []
        {
            try
            {
                // Even a fatal error first unwinds as an exception; the host stop comes from the
                // clean-up called in the handler.
                Com_Error(ERR_FATAL, "it is over");
            }
            catch (const ComErrorUnwind&)
            {
                Com_ErrorCleanup();
            }
        });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.text, "it is over");
}

TEST_F(ComPrintTest, DropCleanupPrintsTheBannerAndClearsTheMark)
{
    CatchComError([] { Com_Error(ERR_DROP, "lost"); });
    com_errorEntered = 1; // as the unwind left it
    Com_ErrorCleanup();
    EXPECT_EQ(com_errorEntered, 0);
    EXPECT_EQ(History(1), "^1********************\nERROR: lost\n********************\n");
}

TEST_F(ComPrintTest, FifthCleanupOfABurstIsFatal)
{
    // The burst rule depends on the milliseconds between clean-ups, so the test drives the clock
    // itself and the result does not depend on the machine's speed.
    OSHostSetVirtualClock(true);
    Sys_Milliseconds();
    // A whole second passes first, so the first clean-up stands apart from anything earlier and
    // does not count as part of a burst.
    OSHostAdvanceClock(OSMillisecondsToTicks(1000));
    auto dropAndClean = []
    {
        CatchComError([] { Com_Error(ERR_DROP, "again"); });
        com_errorEntered = 1;
        Com_ErrorCleanup();
    };
    for (int i = 0; i < 4; ++i)
    {
        dropAndClean();
        // 99 milliseconds is just short of the gap that ends a burst, so each clean-up counts with
        // the one before it.
        OSHostAdvanceClock(OSMillisecondsToTicks(99));
    }
    // The first clean-up leaves the counter at 0 and the next three raise it to 3. The fifth goes
    // over the limit and ends in a host stop with the error's own text.
    EXPECT_EQ(errorCount, 3);
    CaughtHostStop stop = CatchHostStop(dropAndClean);
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.text, "again");
}

TEST_F(ComPrintTest, AGapOf100MillisecondsEndsTheBurst)
{
    OSHostSetVirtualClock(true);
    Sys_Milliseconds();
    OSHostAdvanceClock(OSMillisecondsToTicks(1000));
    for (int i = 0; i < 3; ++i)
    {
        CatchComError([] { Com_Error(ERR_DROP, "again"); });
        com_errorEntered = 1;
        Com_ErrorCleanup();
        OSHostAdvanceClock(OSMillisecondsToTicks(50));
    }
    // Three clean-ups 50 milliseconds apart: the first starts the burst at 0, the other two count.
    EXPECT_EQ(errorCount, 2);
    // The last turn of the loop has already added 50, so 150 milliseconds separate the next
    // clean-up from the one before, and the counter starts again at 0.
    OSHostAdvanceClock(OSMillisecondsToTicks(100));
    CatchComError([] { Com_Error(ERR_DROP, "again"); });
    com_errorEntered = 1;
    Com_ErrorCleanup();
    EXPECT_EQ(errorCount, 0);
}

TEST_F(ComPrintTest, CheckErrorUnwindsOnlyWhileAnErrorIsEntered)
{
    // With no error entered the check simply returns; once the mark is set it throws, and the
    // thrown value is -1.
    CaughtComError none = CatchComError([] { Com_CheckError(); });
    EXPECT_FALSE(none.raised);
    com_errorEntered = 1;
    bool unwound = false;
    try
    {
        Com_CheckError();
    }
    catch (const ComErrorUnwind& e)
    {
        unwound = e.value == -1;
    }
    EXPECT_TRUE(unwound);
}

TEST_F(ComPrintTest, NoticeKeysAreRecognisedWithoutCase)
{
    EXPECT_TRUE(Com_ErrorIsNotice("exe_serverisfull"));
    EXPECT_TRUE(Com_ErrorIsNotice("MENU_RESETCUSTOMCLASSES"));
    // The whole key has to match: one extra letter or an empty text is not a notice.
    EXPECT_FALSE(Com_ErrorIsNotice("EXE_SERVERISFULLX"));
    EXPECT_FALSE(Com_ErrorIsNotice(""));
}

TEST_F(ComPrintTest, InfoPrintPadsKeysAndStopsAtAMissingValue)
{
    // Keys are padded to 20 columns, so "name" is followed by 16 blanks. The second key has 24
    // characters and runs straight into its value. The last has no value, which ends the listing.
    Info_Print("\\name\\player\\averyveryverylongkeyname\\v\\last");
    EXPECT_EQ(History(3), "name                player\n");
    EXPECT_EQ(History(2), "averyveryverylongkeynamev\n");
    EXPECT_EQ(History(1), "MISSING VALUE\n");
}

TEST_F(ComPrintTest, ErrorCommandWithoutArgumentsIsFatal)
{
    // No command line has been tokenized here, so the handler finds no argument and takes the
    // fatal branch.
    EXPECT_COM_ERROR(ERR_FATAL, "\x15Testing fatal error", Com_Error_f());
}
} // namespace

namespace
{
// With the registry up: the console sees prints only once "dedicated" says it is a listen server.
class ComPrintWithDvarsTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Shuts the registry down first, so that a "dedicated" or "developer" left by an earlier
        // test is not found and each test decides when these exist.
        Dvar_Shutdown();
        Dvar_Init();
    }
};

TEST_F(ComPrintWithDvarsTest, ConsoleGetsThePrintLevelAsFlagsOnceDedicatedExists)
{
    // "dedicated" is not registered yet, so this print must not reach the console; the count below
    // is still 0.
    Com_Printf(CON_CHANNEL_SYSTEM, "before\n");
    EXPECT_EQ(cl_consoleRecordCount, 0);
    Dvar_RegisterInt("dedicated", 0, 0, 2, 0, "test");
    Com_Printf(CON_CHANNEL_FILES, "plain\n");
    Com_PrintWarning(CON_CHANNEL_FILES, "warn\n");
    Com_PrintError(CON_CHANNEL_FILES, "bad\n");
    Com_Printf(CON_CHANNEL_LOGFILEONLY, "log only\n");
    // Four prints were made since the registration, but the one on the log file channel is not
    // passed on. The flags tell the rest apart: 0 for plain, 64 for a warning and 96 for an error.
    ASSERT_EQ(cl_consoleRecordCount, 3);
    EXPECT_EQ(cl_consoleRecords[0].flags, 0);
    EXPECT_EQ(cl_consoleRecords[1].flags, 64);
    EXPECT_STREQ(cl_consoleRecords[1].text, "^3warn\n");
    EXPECT_EQ(cl_consoleRecords[2].flags, 96);
    EXPECT_EQ(cl_consoleRecords[2].channel, CON_CHANNEL_FILES);
}

// Each kind of print gives the whole text, cut at a message's size, whatever its length: short texts and
// long ones are put together in buffers of their own.
TEST_F(ComPrintWithDvarsTest, EveryPrintGivesItsWholeTextCutAtAMessage)
{
    Dvar_RegisterInt("dedicated", 0, 0, 2, 0, "test");
    // The history keeps 255 characters of a print, so the full text can be checked only through
    // standard output. The switch is turned off again at the end of the test.
    cl_echoConsoleToStdout = true;
    // A print is expected to give prefix, text and suffix joined and then cut to one character
    // less than the cut, which leaves room for the terminator. The lambdas capture nothing, so
    // they convert to plain function pointers.
    struct Case
    {
        const char* what;
        std::string prefix;
        std::string suffix;
        size_t cut;
        void (*print)(const std::string& text);
    };
    const Case cases[] = {
        {"formatted", "", "!", MAXPRINTMSG,
         [](const std::string& t) { Com_Printf(CON_CHANNEL_FILES, "%s!", t.c_str()); }},
        {"warning", "^3", "", MAXPRINTMSG,
         [](const std::string& t) { Com_PrintWarning(CON_CHANNEL_FILES, "%s", t.c_str()); }},
        {"formatted warning", "^3", "1", MAXPRINTMSG,
         [](const std::string& t) { Com_PrintWarning(CON_CHANNEL_FILES, "%s%d", t.c_str(), 1); }},
        {"error", "^1Error: ", "", MAXPRINTMSG,
         [](const std::string& t) { Com_PrintError(CON_CHANNEL_FILES, "%s", t.c_str()); }},
        {"formatted error", "^1Error: ", "?", MAXPRINTMSG,
         [](const std::string& t) { Com_PrintError(CON_CHANNEL_FILES, "%s?", t.c_str()); }},
        {"joined", "", "ab", MAXPRINTMSG,
         [](const std::string& t) {
             Com_PrintJoined(CON_CHANNEL_FILES, {t, "a", "b"});
         }},
        {"joined warning", "^3", "c", MAXPRINTMSG,
         [](const std::string& t) {
             Com_PrintWarningJoined(CON_CHANNEL_FILES, {t, "c"});
         }},
        {"joined error", "^1Error: ", "d", MAXPRINTMSG,
         [](const std::string& t) {
             Com_PrintErrorJoined(CON_CHANNEL_FILES, {t, "d"});
         }},
        {"joined error title", "^1", "f", MAXPRINTMSG,
         [](const std::string& t) {
             // The title form adds the colour without the word "Error: ", unlike the other error
             // prints.
             Com_PrintErrorTitleJoined(CON_CHANNEL_FILES, {t, "f"});
         }},
        {"joined message", "", "e", 2048,
         [](const std::string& t) {
             // The size limit is an argument here, so this case is cut at 2048 and not at
             // MAXPRINTMSG. 2046 characters and the "e" just fit; with 2047 the "e" is lost.
             Com_PrintMessageJoined(CON_CHANNEL_FILES, 2048, {t, "e"});
         }},
        {"text", "", "", MAXPRINTMSG,
         [](const std::string& t) { Com_PrintText(CON_CHANNEL_FILES, t.c_str()); }},
        {"text of known length", "", "", MAXPRINTMSG,
         [](const std::string& t)
         {
             // This call takes the length from its caller, so the text is shortened beforehand to
             // what a message can hold.
             std::string whole = t.substr(0, MAXPRINTMSG - 1);
             Com_PrintTextOfLength(CON_CHANNEL_FILES, whole.c_str(), whole.size());
         }},
    };
    for (const Case& c : cases)
    {
        // The lengths gather around the places where a text stops fitting. The error prefix has 9
        // characters, for example, so 246 of text fill a history line's 255 exactly and 247 are
        // cut.
        for (size_t length :
             {0,   1,   2,   3,   4,    7,    8,    9,    240,  245,  246,  247,  248,  249, 250,
              253, 254, 255, 256, 2040, 2046, 2047, 2048, 4085, 4088, 4094, 4095, 4096, 5000})
        {
            std::string text(length, 'x');
            // A different letter at every seventh place makes a dropped, repeated or shifted
            // stretch show up, which a row of equal characters would hide.
            for (size_t i = 0; i < length; i += 7)
                text[i] = char('a' + i % 26);
            std::string expected = (c.prefix + text + c.suffix).substr(0, c.cut - 1);
            testing::internal::CaptureStdout();
            c.print(text);
            std::string out = testing::internal::GetCapturedStdout();
            // The channel label appears at the start of a line. An empty text echoes nothing, not
            // even the label, yet it still takes an empty line in the history.
            EXPECT_EQ(out, expected.empty() ? "" : "[files] " + expected) << c.what << " of " << length;
            // The history keeps a line's size of it.
            EXPECT_EQ(com_consoleBuffer[(com_consoleBufferCurLine + CONSOLE_BUFFER_LINES - 1) %
                                        CONSOLE_BUFFER_LINES],
                      expected.substr(0, CONSOLE_BUFFER_LINE_SIZE - 1))
                << c.what << " of " << length;
            if (!expected.empty())
                Com_Printf(CON_CHANNEL_FILES, "\n"); // the next print starts a line
        }
    }
    cl_echoConsoleToStdout = false;
}

TEST_F(ComPrintWithDvarsTest, LogFileLinesAreTheHistoryLineCutToItsSize)
{
    for (size_t length : {0, 1, 7, 8, 9, 15, 16, 246, 247, 248, 254, 255, 256, 300})
    {
        std::string text(length, 'x');
        for (size_t i = 0; i < length; i += 5)
            text[i] = char('a' + i % 26);
        std::string expected = text.substr(0, CONSOLE_BUFFER_LINE_SIZE - 1);
        // The position is noted before the print, because the line is stored at the current index
        // and the index then moves on.
        int line = com_consoleBufferCurLine;
        Com_PrintLogFileOnly("%s", text.c_str());
        EXPECT_EQ(com_consoleBuffer[line], expected) << "formatted, " << length;
        line = com_consoleBufferCurLine;
        // The same text in two halves must give the same line: 300 characters arrive as 150 and
        // 150 and are cut at 255 across the join. The temporary strings live until the full call
        // has ended.
        Com_PrintLogFileOnlyJoined({text.substr(0, length / 2), text.substr(length / 2)});
        EXPECT_EQ(com_consoleBuffer[line], expected) << "joined, " << length;
    }
}

TEST_F(ComPrintWithDvarsTest, SoundAndEffectWarningsAreSuppressedOnRequest)
{
    Dvar_RegisterBool("com_suppressSoundErrors", true, 0, "test");
    int line = com_consoleBufferCurLine;
    Com_PrintWarning(CON_CHANNEL_SOUND, "noisy\n");
    Com_PrintWarning(CON_CHANNEL_FX, "noisy\n");
    Com_Printf(CON_CHANNEL_SOUND, "noisy\n");
    // An unchanged position shows that all three prints were dropped before reaching the history.
    // The one setting silences effect warnings as well as sound ones, and also a plain print on
    // the sound channel.
    EXPECT_EQ(com_consoleBufferCurLine, line);
    Com_PrintWarning(CON_CHANNEL_GFX, "kept\n");
    EXPECT_EQ(com_consoleBufferCurLine, (line + 1) % CONSOLE_BUFFER_LINES);
}

TEST_F(ComPrintWithDvarsTest, DeveloperPrintsOnlyWithDeveloperOn)
{
    int line = com_consoleBufferCurLine;
    // "developer" does not exist yet, and a missing setting counts as off.
    Com_DPrintf(CON_CHANNEL_SYSTEM, "hidden\n");
    EXPECT_EQ(com_consoleBufferCurLine, line);
    Dvar_RegisterInt("developer", 1, 0, 2, 0, "test");
    Com_DPrintf(CON_CHANNEL_SYSTEM, "shown %d\n", 1);
    // The hidden print did not move the ring, so the first visible one lands on the line noted at
    // the start.
    EXPECT_STREQ(com_consoleBuffer[line], "shown 1\n");
}

TEST_F(ComPrintWithDvarsTest, ServerDisconnectEndsTheGameWithTheOwnServerMessage)
{
    CatchComError([] { Com_Error(ERR_SERVERDISCONNECT, "kicked"); });
    com_errorEntered = 1;
    Com_ErrorCleanup();
    // The shutdown message is a fixed key, a blank and the error's text, while the two dvars
    // receive the text alone.
    EXPECT_STREQ(sv_lastShutdownMessage, "EXE_DISCONNECTEDFROMOWNLISTENSERVER kicked");
    EXPECT_STREQ(Dvar_GetString("com_errorMessageRef"), "kicked");
    EXPECT_STREQ(Dvar_GetString("com_errorMessage"), "kicked");
    EXPECT_EQ(com_errorEntered, 0);

    // An empty message must leave the key without a trailing blank.
    CatchComError([] { Com_Error(ERR_SERVERDISCONNECT, "%s", ""); });
    com_errorEntered = 1;
    Com_ErrorCleanup();
    EXPECT_STREQ(sv_lastShutdownMessage, "EXE_DISCONNECTEDFROMOWNLISTENSERVER");
}

TEST_F(ComPrintWithDvarsTest, DisconnectEndsTheGameWithItsMessage)
{
    CatchComError([] { Com_Error(ERR_DISCONNECT, "bye"); });
    com_errorEntered = 1;
    Com_ErrorCleanup();
    // A plain disconnect passes its message on as it is, without the key that a server disconnect
    // puts in front.
    EXPECT_STREQ(sv_lastShutdownMessage, "bye");
    EXPECT_EQ(
        std::string(
            com_consoleBuffer[(com_consoleBufferCurLine + CONSOLE_BUFFER_LINES - 1) % CONSOLE_BUFFER_LINES]),
        "********************\nDisconnecting: bye\n********************\n");
}

TEST_F(ComPrintWithDvarsTest, ErrorCommandWithAnArgumentIsADrop)
{
    // Two words on the command line mean that an argument is present, which turns the fatal error
    // into a drop. The macro catches that error, so the matching end call below still runs.
    Cmd_TokenizeString("error now");
    EXPECT_COM_ERROR(ERR_DROP, "\x15Testing drop error", Com_Error_f());
    Cmd_EndTokenizedString();
    // The duration is missing, so the command prints its usage and returns at once.
    Cmd_TokenizeString("freeze");
    Com_Freeze_f();
    Cmd_EndTokenizedString();
    EXPECT_STREQ(
        com_consoleBuffer[(com_consoleBufferCurLine + CONSOLE_BUFFER_LINES - 1) % CONSOLE_BUFFER_LINES],
        "freeze <seconds>\n");
}
} // namespace
