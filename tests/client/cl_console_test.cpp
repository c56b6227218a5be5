// The console buffer and the message windows: line assembly, wrapping with the colour carried on, the
// channels each window shows, typewriter timing, eviction, fades, time changes and scrolling.
#include "console_fixture.h"

#include "cgame/cg_local.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/kx_glue.h"
#include "core/localization.h"
#include "host/os/os.h"

#include <cstring>
#include <memory>
#include <sstream>

namespace
{
// The typing tests pass both bits as the print's flags; the pulse test pairs the typewriter bit
// with the pulse bit instead.
constexpr int OBJECTIVE_UPDATE = MESSAGE_LINE_TYPEWRITER | MESSAGE_LINE_OBJECTIVE_UPDATED;

// Adds to the base fixture a view of the engine's call trace, so that a test can tell which sounds
// were requested and how often. The trace, the console and the windows are globals, and tests that
// measure twice clear them in between.
class ConsolePrintTest : public ConsoleTest
{
  protected:
    void SetUp() override
    {
        // The base fixture starts first and the trace is cleared after it, so calls made during
        // the set-up are not counted as sounds of the test.
        ConsoleTest::SetUp();
        Com_ClearCallTrace();
    }

    // The local sounds asked for since the trace was cleared, by alias name: the play request's traced
    // arguments are "localClientNum alias system".
    static std::vector<std::string> LocalSounds()
    {
        // Reading does not clear the trace: a second call returns the earlier sounds again,
        // followed by the new ones.
        std::vector<std::string> sounds;
        for (int i = 0; i < com_callTraceCount; ++i)
        {
            // strcmp gives non-zero for a different name, so this skips the calls that are not
            // sound requests.
            if (std::strcmp(com_callTrace[i], "SND_PlayLocalSoundAliasByName"))
                continue;
            std::istringstream args(com_callTraceArgs[i]);
            // An empty argument string leaves -1 here, which then fails the check for client 0.
            int localClientNum = -1;
            std::string alias;
            args >> localClientNum >> alias;
            EXPECT_EQ(localClientNum, 0) << com_callTraceArgs[i];
            sounds.push_back(alias);
        }
        return sounds;
    }

    static std::vector<std::string> ConsoleLines() { return Lines(con.consoleWindow); }
};

using Texts = std::vector<std::string>;

TEST_F(ConsolePrintTest, PrintsJoinIntoLinesAndAnotherChannelEndsThePendingOne)
{
    Print(CON_CHANNEL_GFX, "first ");
    Print(CON_CHANNEL_GFX, "half\n");
    Print(CON_CHANNEL_GFX, "pending");
    // "pending" has no line break of its own; the change of channel ends it, so "other" starts on
    // a fresh line.
    Print(CON_CHANNEL_SOUND, "other\n");
    // Nothing is pending on this channel any more, so the lone break makes the empty fourth line
    // instead of ending "pending".
    Print(CON_CHANNEL_GFX, "\n");
    Print(CON_CHANNEL_GFX, "last\n");
    EXPECT_EQ(ConsoleLines(), (Texts{"first half", "pending", "other", "", "last"}));
    // The last print ended its line, so no partly assembled text is left.
    EXPECT_EQ(con.lineOffset, 0u);
}

// Colour codes take no width. "aaaa bbbbbb" is 11 letters or 88 pixels, so it breaks at its blank.
// Of the three blanks after the b's all fit, the break takes the third, and the two before it
// stay.
TEST_F(ConsolePrintTest, AWrappedLineCarriesItsColourAndDropsTheBlanksItBrokeAt)
{
    // 10 letters of 8 pixels fit in 80.
    CL_ConsolePrint(0, CON_CHANNEL_GFX, "^1aaaa bbbbbb   cccccc dd\n", 0, 80, 0);
    // The line breaks at the last blank that fits: the blanks before it stay on the line.
    EXPECT_EQ(ConsoleLines(), (Texts{"^1aaaa", "^1bbbbbb  ", "^1cccccc dd"}));
    // A white text carries nothing, and a colour changed midway is the one carried.
    CL_ConsolePrint(0, CON_CHANNEL_GFX, "aaaa ^3bbbbbb\n", 0, 80, 0);
    // Twenty letters need 160 pixels, twice the width, and there is no blank to break at.
    CL_ConsolePrint(0, CON_CHANNEL_GFX, "xxxxxxxxxxxxxxxxxxxx\n", 0, 80, 0);
    Texts lines = ConsoleLines();
    // Three lines from the first print, two from the second and one from the third. The count is
    // asserted because the lines are indexed next.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], "aaaa");
    EXPECT_EQ(lines[4], "^3bbbbbb");
    EXPECT_EQ(lines[5], "xxxxxxxxxxxxxxxxxxxx") << "a word wider than the line is not broken";
}

TEST_F(ConsolePrintTest, GameMessagesEndTheirLineAndShowInTheirWindowsOnly)
{
    SetTime(1000);
    Print(CON_CHANNEL_GAMENOTIFY, "notice");
    Print(CON_CHANNEL_BOLDGAME, "bold");
    // This message brings its own line break and still makes one line, with no empty one behind
    // it.
    Print(CON_CHANNEL_OBITUARY, "obit\n");
    EXPECT_EQ(Lines(GameWindow(0)), (Texts{"notice", "obit"}));
    EXPECT_EQ(Lines(GameWindow(1)), (Texts{"bold"}));
    EXPECT_TRUE(Lines(GameWindow(2)).empty());
    EXPECT_EQ(Lines(MiniConsole()), (Texts{"obit"})) << "the mini console never shows game messages";
    EXPECT_EQ(ConsoleLines(), (Texts{"notice", "bold", "obit"}));
    // Each print is a message of its window's default time.
    const MessageWindow& w = GameWindow(0);
    // A line does not hold its times itself: it names its message by index, and the message holds
    // the start and the end.
    const Message& first = w.messages[w.lines[w.firstLineIndex].messageIndex];
    EXPECT_EQ(first.startTime, 1000);
    // The default time of this window is 5000 ms: 1000 + 5000.
    EXPECT_EQ(first.endTime, 6000);
}

TEST_F(ConsolePrintTest, TheLogFileOnlyChannelReachesNoWindowAndNoRemoteConsoleWhateverTheFilters)
{
    // The filters are opened first, so that an empty window below is due to the channel itself and
    // not to a filter that hides it.
    Run("con_showchannel *");
    Con_FilterShowChannel(CON_DEST_GAME1, "*", true);
    Con_FilterShowChannel(CON_DEST_ERROR, "*", true);
    Dvar_SetIntByName("developer", 1);
    // Clearing removes what the commands above may have printed, so the emptiness and zero checks
    // speak of the one print below.
    Con_Clear_f();
    Con_InitMessageBuffer();
    const int printed = cl_consoleRecordCount;
    Print(CON_CHANNEL_LOGFILEONLY, "secret\n", 3 << PRINT_KIND_SHIFT);
    // The print did arrive and was recorded, which rules out that the windows are empty because
    // nothing was printed.
    EXPECT_EQ(cl_consoleRecordCount, printed + 1);
    EXPECT_TRUE(ConsoleLines().empty());
    EXPECT_TRUE(Lines(MiniConsole()).empty());
    EXPECT_TRUE(Lines(GameWindow(0)).empty());
    EXPECT_TRUE(Lines(ErrorWindow()).empty());
    EXPECT_EQ(con.lineOffset, 0u);
    EXPECT_EQ(GameWindow(0).messageIndex, 0) << "no message was started either";
}

TEST_F(ConsolePrintTest, NothingIsKeptBeforeTheClientsNoPrintVariableExistsOrWhileItIsSet)
{
    Dvar_SetBoolByName("cl_noprint", true);
    Print(CON_CHANNEL_GFX, "quiet\n");
    EXPECT_TRUE(ConsoleLines().empty());
    // Text printed while the variable was set is dropped, not held back: after the reset only
    // "loud" appears.
    Dvar_SetBoolByName("cl_noprint", false);
    Print(CON_CHANNEL_GFX, "loud\n");
    EXPECT_EQ(ConsoleLines(), (Texts{"loud"}));
}

TEST_F(ConsolePrintTest, ErrorsReachTheErrorWindowOnlyInDeveloperMode)
{
    // This error comes before developer mode is on and does not turn up later, as the final check
    // finds "shown" alone.
    Print(CON_CHANNEL_GFX, "hidden\n", 3 << PRINT_KIND_SHIFT);
    EXPECT_TRUE(Lines(ErrorWindow()).empty());
    Dvar_RegisterInt("developer", 0, 0, 2, 0, "");
    Dvar_SetIntByName("developer", 1);
    // The handle is a global, so it is saved here and put back before the check; otherwise it
    // would go on naming this test's variable after the test.
    const dvar_s* previous = com_developer;
    com_developer = Dvar_FindVar("developer");
    Print(CON_CHANNEL_GFX, "shown\n", 3 << PRINT_KIND_SHIFT);
    // An ordinary print in developer mode, to show that the window picks by the kind of print and
    // not by the mode alone.
    Print(CON_CHANNEL_GFX, "normal\n");
    com_developer = previous;
    EXPECT_EQ(Lines(ErrorWindow()), (Texts{"shown"}));
}

TEST_F(ConsolePrintTest, InlineImagesAndDoubleByteLettersCopyOnlyTheBytesThereAre)
{
    // An image code cut off by the end of the text: the buffer holds exactly what is printed.
    const char cut[] = {'x', '^', 1, 'a', 'b', '\0'};
    // A heap block of exactly the text's six bytes: a read past the terminator leaves the
    // allocation, where a memory checker can notice it, instead of landing in neighbouring stack
    // data.
    auto heap = std::make_unique<char[]>(sizeof(cut));
    memcpy(heap.get(), cut, sizeof(cut));
    Print(CON_CHANNEL_GFX, heap.get());
    Print(CON_CHANNEL_GFX, "\n");
    const char whole[] = {'^', 2, 'w', 'h', 'o', 'l', 'e', '!', 'y', '\n', 0};
    Print(CON_CHANNEL_GFX, whole);
    Texts lines = ConsoleLines();
    ASSERT_EQ(lines.size(), 2u);
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // "ab" would become part of the \x01 escape.
    EXPECT_EQ(lines[0], std::string("x^\x01"
                                    "ab"));
    EXPECT_EQ(lines[1], std::string("^\x02whole!y"));

    SEH_InitLanguage();
    Dvar_SetIntByName("loc_language", 11); // Japanese
    // The language variable is latched: setting it only stores a pending value. It must be made
    // current before the localization code is told to read it again, or the text would still be
    // treated as single-byte.
    Dvar_MakeLatchedValueCurrent(Dvar_FindVar("loc_language"));
    SEH_UpdateCurrentLanguage();
    ASSERT_TRUE(Language_IsAsian());
    // A lead byte with a valid second byte is one letter; with an invalid one, or none, one replacement.
    Print(CON_CHANNEL_GFX, "\x82\xA0|\x82\x01|\n");
    // Three bytes: the letter, a lead byte and the terminator, so the lead byte has no second byte
    // to pair with.
    auto end = std::make_unique<char[]>(3);
    memcpy(end.get(), "a\x82", 3);
    Print(CON_CHANNEL_GFX, end.get());
    Print(CON_CHANNEL_GFX, "\n");
    // The language is global state, so it goes back before the assertions, one of which can leave
    // the test early.
    Dvar_SetIntByName("loc_language", 0);
    Dvar_MakeLatchedValueCurrent(Dvar_FindVar("loc_language"));
    SEH_UpdateCurrentLanguage();
    lines = ConsoleLines();
    ASSERT_EQ(lines.size(), 4u);
    // Only the lead byte is replaced: the invalid second byte \x01 stays in the text as a letter
    // of its own.
    EXPECT_EQ(lines[2], std::string("\x82\xA0|?\x01|"));
    EXPECT_EQ(lines[3], "a?");
}

TEST_F(ConsolePrintTest, TheViewFollowsNewOutputOnlyFromTheNewestLine)
{
    for (int i = 0; i < 5; ++i)
        Print(CON_CHANNEL_GFX, "line\n");
    // The offset counts lines up to the end of the view, so with five lines printed 5 is the
    // newest position.
    EXPECT_EQ(con.displayLineOffset, 5);
    con.visibleLineCount = 2;
    // A page is the number of visible lines: 5 - 2 = 3.
    Con_PageUp();
    EXPECT_EQ(con.displayLineOffset, 3);
    Print(CON_CHANNEL_GFX, "more\n");
    EXPECT_EQ(con.displayLineOffset, 3) << "a scrolled-up view stays";
    // A full page would give 3 - 2 = 1, but the view stops where the first two lines fill it:
    // min(6, 2) = 2.
    Con_PageUp();
    EXPECT_EQ(con.displayLineOffset, 2) << "paging up near the top stops at min(active, visible)";
    Con_PageDown();
    Con_PageDown();
    // Two pages go from 2 to 4 to 6, the newest line; this third one has nowhere to go and stays
    // at 6.
    Con_PageDown();
    EXPECT_EQ(con.displayLineOffset, 6);
    Print(CON_CHANNEL_GFX, "follow\n");
    // The view stood at the newest line, so it moves along with the new one.
    EXPECT_EQ(con.displayLineOffset, 7);
    Con_Top();
    // The top is the same limit that paging up meets: min(7, 2) = 2.
    EXPECT_EQ(con.displayLineOffset, 2);
    Con_Bottom();
    EXPECT_EQ(con.displayLineOffset, 7);
    Run("clear");
    EXPECT_EQ(con.consoleWindow.activeLineCount, 0);
    EXPECT_EQ(con.displayLineOffset, 0);
}

TEST_F(ConsolePrintTest, FixingThePositionEndsTheOutputAndShowsItsEnd)
{
    Print(CON_CHANNEL_GFX, "a\nb\npending");
    CL_ConsoleFixPosition();
    // The pending line ends as its own, and the line break on channel 0 adds an empty one.
    EXPECT_EQ(ConsoleLines(), (Texts{"a", "b", "pending", ""}));
    // With four lines in the window the offset is 3, one short of the count.
    EXPECT_EQ(con.displayLineOffset, 3);
}

TEST_F(ConsolePrintTest, ASubtitleIsPrintedOnItsChannelUnlessTheLanguageDubsTheGame)
{
    SEH_InitLanguage();
    Dvar_RegisterBool("cg_subtitles", true, 0, "");
    Dvar_RegisterString("language", "english", 0, "");
    CL_SubtitlePrint(0, "SUBTITLE_KEY", 0, 0);
    EXPECT_EQ(Lines(GameWindow(2)), (Texts{"SUBTITLE_KEY"})) << "without warnings the key itself shows";
    // With warnings on, a missing translation does two things: a warning goes to the client
    // channel, and the subtitle still shows, wrapped in the unlocalized marker.
    Dvar_SetBoolByName("loc_warnings", true);
    CL_SubtitlePrint(0, "OTHER_KEY", 0, 0);
    EXPECT_EQ(ConsoleText(CON_CHANNEL_CLIENT),
              "^3WARNING: Could not translate subtitle text: \"OTHER_KEY\"\n");
    EXPECT_EQ(LineText(GameWindow(2), 1), "^1UNLOCALIZED(^7OTHER_KEY^1)^7");
    Dvar_SetBoolByName("loc_warningsAsErrors", true);
    // Before the menus start, a localization error drops.
    EXPECT_COM_ERROR(ERR_DROP, "Could not translate subtitle text: \"THIRD\"",
                     CL_SubtitlePrint(0, "THIRD", 0, 0));

    Dvar_SetIntByName("loc_language", 1); // French
    Dvar_MakeLatchedValueCurrent(Dvar_FindVar("loc_language"));
    // Subtitles are switched on explicitly, so the missing line below is due to the language and
    // not to this variable.
    Dvar_SetBoolByName("cg_subtitles", true);
    // The window still holds the earlier subtitles, so the check compares counts instead of
    // expecting it to be empty.
    const int lines = GameWindow(2).activeLineCount;
    CL_SubtitlePrint(0, "SUBTITLE_KEY", 0, 0);
    EXPECT_EQ(GameWindow(2).activeLineCount, lines);
    Dvar_SetIntByName("loc_language", 0);
    Dvar_MakeLatchedValueCurrent(Dvar_FindVar("loc_language"));
}

// ---- windows ---------------------------------------------------------------------------------------------

TEST_F(ConsolePrintTest, AFullGameWindowHoldsItsPaddingAndFadesOutTheLineThatEntersIt)
{
    SetTime(10000);
    MessageWindow& w = GameWindow(0);
    // Nine lines less three of padding leave six outside it, so the six prints below fill the
    // window and the seventh pushes the oldest line into the padding.
    ASSERT_EQ(w.lineCount, 9);
    ASSERT_EQ(w.padding, 3);
    for (int i = 0; i < 6; ++i)
        Print(CON_CHANNEL_GAMENOTIFY, ("n" + std::to_string(i)).c_str());
    // A reference into the window's message ring: after the next print it shows the changed end
    // time, as long as the slot is not reused.
    const Message& oldest = w.messages[w.lines[w.firstLineIndex].messageIndex];
    EXPECT_EQ(oldest.endTime, 15000);
    SetTime(10100);
    Print(CON_CHANNEL_GAMENOTIFY, "n6");
    EXPECT_EQ(w.activeLineCount, 7);
    // The end is brought forward from 15000, so the line leaves early instead of living out its
    // 5000 ms.
    EXPECT_EQ(oldest.endTime, 10100 + w.fadeOut) << "the line in the padding fades out";
    for (int i = 7; i < 10; ++i)
        Print(CON_CHANNEL_GAMENOTIFY, ("n" + std::to_string(i)).c_str());
    // Ten lines, n0 to n9, went into a ring of nine, so n0 is gone.
    EXPECT_EQ(w.activeLineCount, 9);
    EXPECT_EQ(LineText(w, 0), "n1") << "a full ring drops its oldest line";
}

TEST_F(ConsolePrintTest, ALongLineInAFullTextRingPushesOutTheLinesItsTextOverlaps)
{
    MessageWindow& w = GameWindow(0);
    const std::string line(500, 'x');
    // Each line is a digit and 500 letters, and the huge width keeps it from wrapping. Four of
    // them take 2004 characters of the window's text ring.
    for (int i = 0; i < 4; ++i)
        CL_ConsolePrint(0, CON_CHANNEL_GAMENOTIFY, (std::to_string(i) + line).c_str(), 0, 100000, 0);
    ASSERT_EQ(w.activeLineCount, 4);
    CL_ConsolePrint(0, CON_CHANNEL_GAMENOTIFY, ("4" + line).c_str(), 0, 100000, 0);
    ASSERT_EQ(w.activeLineCount, 4);
    EXPECT_EQ(LineText(w, 0)[0], '1');
    EXPECT_EQ(LineText(w, 3)[0], '4');
    // The new line is stored whole, its digit and all 500 letters, even where it replaces old
    // text.
    EXPECT_EQ(LineText(w, 3).size(), 501u);
}

TEST_F(ConsolePrintTest, TypewriterLinesTypeOneAfterAnotherAndEndAfterTheirDecay)
{
    SetTime(1000);
    MessageWindow& w = GameWindow(0);
    Print(CON_CHANNEL_GAMENOTIFY, "0123456789", OBJECTIVE_UPDATE);
    Print(CON_CHANNEL_GAMENOTIFY, "second", OBJECTIVE_UPDATE);
    const MessageLine& first = w.lines[w.firstLineIndex];
    // Lines live in a ring, so the next index is taken modulo the line count; without that it
    // could run past the last slot.
    const MessageLine& second = w.lines[(w.firstLineIndex + 1) % w.lineCount];
    EXPECT_EQ(first.typingStartTime, 1250) << "at least 250 ms after the print";
    // Ten letters at 40 ms take 400 ms, less than the 4000 ms decay start, so the message ends at
    // 1250 + 4000 + 1000 = 6250.
    EXPECT_EQ(w.messages[first.messageIndex].endTime, 1250 + 5000) << "max(400, 4000) + 1000";
    EXPECT_EQ(second.typingStartTime, 1250 + 400 + 150) << "150 ms after the first finished typing";

    // With a short decay start the letters decide the end.
    Dvar_SetIntByName("con_typewriterDecayStartTime", 0);
    SetTime(20000);
    // The window is emptied so that the new line is the first one and has no earlier typing to
    // wait for.
    Con_ClearNotify(0);
    Print(CON_CHANNEL_GAMENOTIFY, "^10123456789", OBJECTIVE_UPDATE);
    const MessageLine& third = w.lines[w.firstLineIndex];
    EXPECT_EQ(third.typingStartTime, 20250);
    // Ten digits and the colour code make 11 letters, or 440 ms, which now exceeds the decay start
    // of 0: the end is 21690.
    EXPECT_EQ(w.messages[third.messageIndex].endTime, 20250 + 11 * 40 + 1000)
        << "a colour code counts as a letter";
}

TEST_F(ConsolePrintTest, TypewriterSoundsPlayOncePerLetterAndNotAtNoSpeed)
{
    Dvar_SetBoolByName("con_typewriterEnabledSounds", true);
    Dvar_SetStringByName("con_gameMsgWindow0Filter", "gamenotify");
    SetTime(1000);
    Print(CON_CHANNEL_GAMENOTIFY, "abc", OBJECTIVE_UPDATE);
    const float white[4] = {1, 1, 1, 1};
    // Typing starts at 1250 with 40 ms a letter, so these 10 ms steps draw each letter in several
    // frames. Sounds are requested while drawing, and a repeated frame must not repeat them.
    for (int t = 1200; t < 1370; t += 10)
    {
        SetTime(t);
        Con_DrawGameMessageWindow(0, 0, 0, 0, 1, 1, cls.consoleFont, 0.25f, white, 0, 0,
                                  MWM_BOTTOMUP_ALIGN_TOP);
    }
    EXPECT_EQ(LocalSounds(), (Texts{"typewriter", "typewriter", "typewriter"})) << "three letters";

    Com_ClearCallTrace();
    Dvar_SetIntByName("con_typewriterPrintSpeed", 0);
    // The old message is removed so that the new one does not queue behind it and starts typing at
    // 2250, the first time drawn below.
    Con_ClearNotify(0);
    SetTime(2000);
    Print(CON_CHANNEL_GAMENOTIFY, "abc", OBJECTIVE_UPDATE);
    // The log is cleared so that the searches below see only the frames drawn at speed 0.
    R_ClearDrawLog();
    for (int t = 2250; t <= 2400; t += 10)
    {
        SetTime(t);
        Con_DrawGameMessageWindow(0, 0, 0, 0, 1, 1, cls.consoleFont, 0.25f, white, 0, 0,
                                  MWM_BOTTOMUP_ALIGN_TOP);
    }
    EXPECT_TRUE(LocalSounds().empty());
    EXPECT_NE(R_DrawLog().find("contypewriter \"abc\""), std::string::npos);
    EXPECT_NE(R_DrawLog().find("letter=0"), std::string::npos) << "typed at no speed: whole at once";
}

// A typewriter line with the pulse effect is drawn with the client game's two text-decode materials.
TEST_F(ConsolePrintTest, PulseLinesDrawWithTheClientGamesDecodeMaterials)
{
    Material plain{};
    plain.info.name = "decode_characters";
    Material glow{};
    glow.info.name = "decode_characters_glow";
    // The globals point at locals of this test, so they must be cleared before it returns.
    cgMedia.textDecodeCharacters = &plain;
    cgMedia.textDecodeCharactersGlow = &glow;
    Dvar_SetStringByName("con_gameMsgWindow0Filter", "gamenotify");
    SetTime(1000);
    Print(CON_CHANNEL_GAMENOTIFY, "abc", MESSAGE_LINE_TYPEWRITER | MESSAGE_LINE_PULSE);
    R_ClearDrawLog();
    // Typing started at 1250, so the line is 50 ms into its effect and gets drawn.
    SetTime(1300);
    const float white[4] = {1, 1, 1, 1};
    Con_DrawGameMessageWindow(0, 0, 0, 0, 1, 1, cls.consoleFont, 0.25f, white, 0, 0, MWM_BOTTOMUP_ALIGN_TOP);
    // Reset ahead of the assertion, since a failed ASSERT returns at once and would leave the
    // globals pointing at dead stack objects.
    cgMedia.textDecodeCharacters = nullptr;
    cgMedia.textDecodeCharactersGlow = nullptr;
    const std::string log = R_DrawLog();
    const size_t line = log.find("conpulse \"abc\"");
    ASSERT_NE(line, std::string::npos) << log;
    // Cut at the line's end, so that a material logged for another draw cannot satisfy the check.
    const std::string drawn = log.substr(line, log.find('\n', line) - line);
    EXPECT_NE(drawn.find("material=decode_characters material=decode_characters_glow"), std::string::npos)
        << drawn;
}

TEST_F(ConsolePrintTest, PulseTextSoundsTypeEachLetterAndDeleteOnceAfterTheDecay)
{
    // The keeper carries between calls what has already sounded: twenty calls, 10 ms apart, give
    // just four typing sounds.
    int keeper = 0;
    for (int t = 1000; t < 1200; t += 10)
        CL_PlayTextFXPulseSounds(0, t, 4, 1000, 50, 100, &keeper);
    EXPECT_EQ(LocalSounds(), (Texts{"ui_pulse_text_type", "ui_pulse_text_type", "ui_pulse_text_type",
                                    "ui_pulse_text_type"}));
    for (int t = 1210; t < 1300; t += 10)
        CL_PlayTextFXPulseSounds(0, t, 4, 1000, 50, 100, &keeper);
    const Texts sounds = LocalSounds();
    // The trace was not cleared, so the four typing sounds are still in it and the nine later
    // calls added a single sound.
    ASSERT_EQ(sounds.size(), 5u);
    EXPECT_EQ(sounds.back(), "ui_pulse_text_delete");
    Com_ClearCallTrace();
    // A fresh keeper, so that the silence comes from the speed of 0 and not from remembered
    // sounds.
    keeper = 0;
    CL_PlayTextFXPulseSounds(0, 1010, 4, 1000, 0, 100, &keeper);
    EXPECT_TRUE(LocalSounds().empty()) << "letters at no speed make no typing sound";
}

TEST_F(ConsolePrintTest, MessagesFadeInOverTheScrollAndOutOverTheirLastMilliseconds)
{
    MessageWindow w{};
    w.scrollTime = 250;
    w.fadeIn = 250;
    w.fadeOut = 500;
    const Message m = {1000, 6000};
    EXPECT_FLOAT_EQ(Con_GetMessageAlpha(&m, &w, 1000, true), 0.0f);
    EXPECT_FLOAT_EQ(Con_GetMessageAlpha(&m, &w, 1125, true), 0.5f);
    EXPECT_FLOAT_EQ(Con_GetMessageAlpha(&m, &w, 1250, true), 1.0f);
    // 250 of the last 500 ms remain, so half the alpha is left.
    EXPECT_FLOAT_EQ(Con_GetMessageAlpha(&m, &w, 5750, true), 0.5f);
    w.fadeIn = 100;
    EXPECT_FLOAT_EQ(Con_GetMessageAlpha(&m, &w, 1100, true), 0.0f) << "hidden until scroll - fade-in";
    // The fade-in starts at 1000 + 250 - 100 = 1150, and 50 of its 100 ms have passed.
    EXPECT_FLOAT_EQ(Con_GetMessageAlpha(&m, &w, 1200, true), 0.5f);
    EXPECT_FLOAT_EQ(Con_GetMessageAlpha(&m, &w, 1050, false), 0.5f) << "no scroll: plain fade-in";
}

TEST_F(ConsolePrintTest, NudgedTimesMoveEveryMessageButNeverStartAfterNow)
{
    MessageWindow& w = GameWindow(0);
    SetTime(1000);
    Print(CON_CHANNEL_GAMENOTIFY, "early");
    SetTime(1980);
    Print(CON_CHANNEL_GAMENOTIFY, "late");
    SetTime(2000);
    Con_TimeNudged(0, 50);
    const Message& early = w.messages[w.lines[w.firstLineIndex].messageIndex];
    const Message& late = w.messages[w.lines[(w.firstLineIndex + 1) % w.lineCount].messageIndex];
    EXPECT_EQ(early.startTime, 1050);
    EXPECT_EQ(early.endTime, 6050);
    // 1980 + 50 would be 2030, past the current time of 2000, so this message moves by 20 ms only.
    // Its end follows the start, which keeps the length at 5000 ms.
    EXPECT_EQ(late.startTime, 2000) << "kept at the current time";
    EXPECT_EQ(late.endTime, 7000);
    Con_TimeNudged(0, -5000);
    EXPECT_EQ(early.startTime, 0) << "never before time 0";
    // The end is set from the clamped start; moved by the full -5000 it would be 1050 and the
    // message would lose most of its time.
    EXPECT_EQ(early.endTime, 5000);

    Con_TimeJumped(0, 300);
    EXPECT_EQ(early.startTime, 300);
    EXPECT_EQ(early.endTime, 5300);
}

TEST_F(ConsolePrintTest, AMiniConsoleOfNoLinesKeepsAndShowsNothing)
{
    Dvar_SetIntByName("con_miniconlines", 0);
    // The variable is taken up when the mini console is drawn, so without this call the window
    // would keep its old line count.
    Con_DrawMiniConsole(0, 0, 0, 1.0f);
    EXPECT_EQ(MiniConsole().lineCount, 0);
    SetTime(500);
    Print(CON_CHANNEL_GFX, "text\n");
    // Left without a line break on purpose: the text is still pending when the window gets its
    // lines back.
    Print(CON_CHANNEL_GFX, "more");
    R_ClearDrawLog();
    Con_DrawMiniConsole(0, 0, 0, 1.0f);
    EXPECT_TRUE(R_DrawLog().empty());
    EXPECT_EQ(ConsoleLines(), (Texts{"text"}));
    Dvar_SetIntByName("con_miniconlines", 3);
    Con_DrawMiniConsole(0, 0, 0, 1.0f);
    // The first break ends "more" only now, when the window has three lines, so it is kept there.
    // "text" ended while there were none and does not come back.
    Print(CON_CHANNEL_GFX, "\nback\n");
    EXPECT_EQ(Lines(MiniConsole()), (Texts{"more", "back"}));
}

TEST_F(ConsolePrintTest, FinishedLinesAreCulledWhenTheWindowIsDrawn)
{
    SetTime(0);
    // The last argument is the message's duration in ms: printed at 0, this one ends at 100.
    Print(CON_CHANNEL_GAMENOTIFY, "short", 0, 100);
    Print(CON_CHANNEL_GAMENOTIFY, "long", 0, 1000);
    const float white[4] = {1, 1, 1, 1};
    SetTime(100);
    // Drawing is what removes finished lines. The time equals the first message's end, and that
    // already counts as finished.
    Con_DrawGameMessageWindow(0, 0, 0, 0, 1, 1, cls.consoleFont, 0.25f, white, 0, 0, MWM_BOTTOMUP_ALIGN_TOP);
    EXPECT_EQ(Lines(GameWindow(0)), (Texts{"long"}));
    EXPECT_TRUE(Con_IsGameMessageWindowActive(0, 0));
    EXPECT_FALSE(Con_IsGameMessageWindowActive(0, 1));
    // Window numbers are checked at both ends, so neither a negative one nor 4 is accepted.
    EXPECT_FALSE(Con_IsValidGameMessageWindow(4));
    EXPECT_FALSE(Con_IsValidGameMessageWindow(-1));
}

TEST_F(ConsolePrintTest, NoGameWindowDrawsWhileTheGameIsPausedWhateverDrawPausedSays)
{
    struct Case
    {
        bool registered; // whether the client game's pause variable exists yet
        int paused;
        bool drawPaused;
        bool draws;
    };
    // The case without the pause variable must come first: once registered, the variable stays for
    // the remaining cases. The last row shows that drawing while paused cannot be asked for, and
    // the one before it that a pause of 2 hides the window too.
    const Case cases[] = {
        {false, 0, false, true}, {true, 0, false, true}, {true, 0, true, true},
        {true, 1, false, false}, {true, 2, false, false}, {true, 1, true, false},
    };
    const dvar_s* drawPaused = Dvar_RegisterBool("cg_drawpaused", true, 0, "");
    SetTime(0);
    // The long duration and the fixed time keep the message alive through the loop, so a missing
    // "notice" is due to the pause.
    Print(CON_CHANNEL_GAMENOTIFY, "notice", 0, 100000);
    const float white[4] = {1, 1, 1, 1};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "paused " << c.paused << " drawpaused " << c.drawPaused);
        if (c.registered && !Dvar_FindVar("cl_paused"))
            Dvar_RegisterInt("cl_paused", 0, 0, 2, 0, "Pause the game");
        if (c.registered)
            Dvar_SetIntByName("cl_paused", c.paused);
        Dvar_SetBool(drawPaused, c.drawPaused);
        R_ClearDrawLog();
        Con_DrawGameMessageWindow(0, 0, 0, 0, 1, 1, cls.consoleFont, 0.25f, white, 0, 0,
                                  MWM_BOTTOMUP_ALIGN_TOP);
        EXPECT_EQ(R_DrawLog().find("notice") != std::string::npos, c.draws) << R_DrawLog();
    }
}

// Two engine threads print whole lines while switching between each other; every line arrives whole.
struct PrinterArgs
{
    const char* name;
    int count;
};

// Serves both as the thread's entry and as a plain call on the test's own thread. Each print is a
// complete line with its break, so a mixed line could only come from the two prints interfering.
void* PrintLines(void* arg)
{
    auto* args = static_cast<PrinterArgs*>(arg);
    for (int i = 0; i < args->count; ++i)
    {
        char line[64];
        snprintf(line, sizeof(line), "%s line %03d of the printer\n", args->name, i);
        CL_ConsolePrint(0, CON_CHANNEL_SERVER, line, 0, 100000, 0);
        // Yielding after each line makes the threads take turns instead of one finishing before
        // the other starts.
        OSYieldThread();
    }
    return nullptr;
}

TEST_F(ConsolePrintTest, PrintsFromTwoThreadsLandAsWholeLines)
{
    OSInit();
    // Static, so that the thread's record and its arguments outlive the test function if an
    // assertion leaves it early.
    static OSThread thread;
    static PrinterArgs server = {"server", 200};
    ASSERT_TRUE(OSCreateThread(&thread, PrintLines, &server, nullptr, 0x10000, 16, 0));
    // A created thread is suspended and runs only once it is resumed.
    OSResumeThread(&thread);
    PrinterArgs main = {"main", 200};
    PrintLines(&main);
    // The lines are read after the join, so the other thread can no longer be changing the buffer.
    OSJoinThread(&thread, nullptr);
    Texts lines = ConsoleLines();
    ASSERT_EQ(lines.size(), 400u);
    int servers = 0;
    for (const std::string& line : lines)
    {
        const bool isServer = line.rfind("server line ", 0) == 0;
        const bool isMain = line.rfind("main line ", 0) == 0;
        EXPECT_TRUE(isServer || isMain) << line;
        EXPECT_NE(line.find(" of the printer"), std::string::npos) << line;
        servers += isServer;
    }
    // With 400 lines, each from one of the two printers, 200 from the server leave 200 for the
    // main thread: none was lost or doubled.
    EXPECT_EQ(servers, 200);
}
// The console's settings that the key handler and the completion read before the console has started go
// with the registry: emptied, it leaves neither handle naming a record that the next registration hands
// another variable, and the console's start registers both anew.
TEST_F(ConsolePrintTest, TheSettingsReadBeforeTheConsoleStartsGoWithTheRegistry)
{
    ASSERT_EQ(con_restricted, Dvar_FindVar("monkeytoy"));
    ASSERT_EQ(con_matchPrefixOnly, Dvar_FindVar("con_matchPrefixOnly"));
    // Emptying the registry must also clear the two handles, or they would point at records that
    // no longer stand for these settings.
    Dvar_Shutdown();
    EXPECT_EQ(con_restricted, nullptr);
    EXPECT_EQ(con_matchPrefixOnly, nullptr);
    Dvar_Init();
    // The registry has to be running again before the console starts, since the console registers
    // its variables in it.
    Con_Init();
    EXPECT_EQ(con_restricted, Dvar_FindVar("monkeytoy"));
    EXPECT_EQ(con_matchPrefixOnly, Dvar_FindVar("con_matchPrefixOnly"));
}
} // namespace
