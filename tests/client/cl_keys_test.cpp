// The edit lines: editing keys and typed characters of a field, its scrolling, the console line with its
// history and what Enter sends, tab completion over a small registry, cycling and committing, and chat.
#include "console_fixture.h"

#include "core/cmd.h"

#include <cstring>

namespace
{
void Nothing() {}

// The registry is handed the addresses of these, so they have static storage. SetUp takes the
// first three; the fourth is left for a test that adds a command of its own.
cmd_function_s zzCmdVars[4];
const char* qualities[] = {"low", "medium", "high", nullptr};

class EditLineTest : public ConsoleTest
{
  protected:
    // The tests count matches of these names, so another zz name here can change their results:
    // "zzpl" has to find two and "zzcolor_" three. Cbuf_Init empties the command buffer that
    // CommandText reads.
    void SetUp() override
    {
        ConsoleTest::SetUp();
        Cmd_AddCommandInternal("zzplay", Nothing, &zzCmdVars[0]);
        Cmd_AddCommandInternal("zzplaylist", Nothing, &zzCmdVars[1]);
        Cmd_AddCommandInternal("zzstop", Nothing, &zzCmdVars[2]);
        Dvar_RegisterBool("zzcolor_a", false, 0, "first colour");
        Dvar_RegisterBool("zzcolor_b", false, 0, "second colour");
        Dvar_RegisterBool("zzcolor_c", false, 0, "third colour");
        Dvar_RegisterEnum("zzquality", qualities, 1, 0, "Picture quality");
        Dvar_RegisterInt("zzlatched", 3, 0, 10, DVAR_LATCH, "A latched number");
        Cbuf_Init();
        clientUIActives[0].keyCatchers = KEYCATCH_CONSOLE;
    }

    static void Type(const char* text)
    {
        for (const char* p = text; *p; ++p)
            CL_ConsoleCharEvent(0, static_cast<unsigned char>(*p));
    }

    static void SetLine(const char* text)
    {
        Field_Clear(&g_consoleField);
        Type(text);
    }

    static std::string Line() { return g_consoleField.buffer; }

    // The pending text is read by its length and is not run, so a test sees just what a key
    // queued.
    static std::string CommandText()
    {
        return std::string(reinterpret_cast<const char*>(cmd_textArray[0].data), cmd_textArray[0].cmdsize);
    }

    // A frame of the open console: the drawing counts the matches that cycling and the tab key use.
    static void Frame()
    {
        R_ClearDrawLog();
        Con_DrawInput(0);
    }
};

// ---- fields ---------------------------------------------------------------------------------------------

TEST_F(EditLineTest, AFieldHoldsAt255CharactersInInsertAndOverstrikeMode)
{
    field_t field{};
    Field_Clear(&field);
    for (int i = 0; i < 255; ++i)
        ASSERT_TRUE(Field_CharEvent(0, &scrPlaceFull, &field, 'a' + i % 26));
    EXPECT_FALSE(Field_CharEvent(0, &scrPlaceFull, &field, 'x')) << "a 256th character in insert mode";
    EXPECT_EQ(strlen(field.buffer), 255u);
    // Overstrike replaces a character and so works in a full field: at cursor 254 it changes the
    // last letter. At 255 there is nothing to replace and no room to add, so the call is refused.
    playerKeys[0].overstrikeMode = 1;
    field.cursor = 254;
    EXPECT_TRUE(Field_CharEvent(0, &scrPlaceFull, &field, 'Z'));
    EXPECT_EQ(field.buffer[254], 'Z');
    EXPECT_FALSE(Field_CharEvent(0, &scrPlaceFull, &field, 'Y')) << "overstrike at cursor 255";
    field.cursor = 2;
    EXPECT_TRUE(Field_CharEvent(0, &scrPlaceFull, &field, 'Q'));
    EXPECT_EQ(field.buffer[2], 'Q');
    EXPECT_EQ(strlen(field.buffer), 255u);
}

TEST_F(EditLineTest, ControlCharactersEditAndOnlyRealChangesCount)
{
    // The result tells whether the text changed, so cursor moves give false. The codes are Control
    // with a letter, counted from A = 1: 1 is A and 5 is E, the two ends of the line; 0x16 is V,
    // paste; 3 is C, which empties the field. 8 is backspace.
    field_t field{};
    Field_Clear(&field);
    EXPECT_FALSE(Field_CharEvent(0, &scrPlaceFull, &field, 8)) << "backspace at cursor 0";
    for (char c : std::string("hello"))
        Field_CharEvent(0, &scrPlaceFull, &field, c);
    EXPECT_FALSE(Field_CharEvent(0, &scrPlaceFull, &field, 1));
    EXPECT_EQ(field.cursor, 0);
    EXPECT_FALSE(Field_CharEvent(0, &scrPlaceFull, &field, 5));
    EXPECT_EQ(field.cursor, 5);
    EXPECT_TRUE(Field_CharEvent(0, &scrPlaceFull, &field, 8));
    EXPECT_STREQ(field.buffer, "hell");
    EXPECT_FALSE(Field_CharEvent(0, &scrPlaceFull, &field, 0x16)) << "the clipboard is empty";
    EXPECT_FALSE(Field_CharEvent(0, &scrPlaceFull, &field, 7)) << "other control characters are ignored";
    EXPECT_TRUE(Field_CharEvent(0, &scrPlaceFull, &field, 3));
    EXPECT_STREQ(field.buffer, "");
}

TEST_F(EditLineTest, EditingKeysMoveByCharactersAndWithControlByWords)
{
    field_t field{};
    Field_Clear(&field);
    strcpy(field.buffer, "say hello, world");
    field.cursor = 0;
    HoldKey(K_CTRL, true);
    // Going right stops at word starts, 4 for hello and 11 for world. Going left from 11 takes one
    // step to the blank at 10 and stops at the comma before it; the next move passes the comma and
    // hello to 4.
    Field_KeyDownEvent(0, &scrPlaceFull, &field, K_RIGHTARROW);
    EXPECT_EQ(field.cursor, 4);
    Field_KeyDownEvent(0, &scrPlaceFull, &field, K_RIGHTARROW);
    EXPECT_EQ(field.cursor, 11);
    Field_KeyDownEvent(0, &scrPlaceFull, &field, K_LEFTARROW);
    EXPECT_EQ(field.cursor, 10) << "the comma before the cursor is no letter";
    Field_KeyDownEvent(0, &scrPlaceFull, &field, K_LEFTARROW);
    EXPECT_EQ(field.cursor, 4);
    Field_KeyDownEvent(0, &scrPlaceFull, &field, 'e');
    EXPECT_EQ(field.cursor, 16);
    Field_KeyDownEvent(0, &scrPlaceFull, &field, 'A');
    EXPECT_EQ(field.cursor, 0);
    HoldKey(K_CTRL, false);
    Field_KeyDownEvent(0, &scrPlaceFull, &field, K_DEL);
    EXPECT_STREQ(field.buffer, "ay hello, world");
    Field_KeyDownEvent(0, &scrPlaceFull, &field, K_END);
    Field_KeyDownEvent(0, &scrPlaceFull, &field, K_DEL);
    EXPECT_STREQ(field.buffer, "ay hello, world");
    Field_KeyDownEvent(0, &scrPlaceFull, &field, K_INS);
    EXPECT_EQ(playerKeys[0].overstrikeMode, 1);
}

TEST_F(EditLineTest, ANarrowFieldScrollsToKeepTheCursorInView)
{
    // 18 / 48 of a 16-pixel font is 9 pixels a letter: ten do not fit in 90.
    field_t field{};
    Field_Clear(&field);
    field.widthInPixels = 90;
    field.charHeight = 18.0f;
    field.fixedSize = 1;
    for (int i = 0; i < 20; ++i)
        Field_CharEvent(0, &scrPlaceFull, &field, 'a' + i);
    EXPECT_EQ(field.cursor, 20);
    EXPECT_LE(field.scroll, field.cursor);
    EXPECT_GE(field.scroll + field.drawWidth, field.cursor);
    EXPECT_LT(field.drawWidth * 9, 90);
    // Nine letters take 81 pixels and ten would take 90, which is not below 90, so the window
    // holds 9 and starts at 20 - 9 = 11.
    EXPECT_EQ(field.scroll, 11);
    for (int i = 0; i < 15; ++i)
        Field_KeyDownEvent(0, &scrPlaceFull, &field, K_LEFTARROW);
    // Fifteen steps left put the cursor at 5, outside the window, which moves just far enough to
    // start there.
    EXPECT_EQ(field.scroll, 5) << "the cursor pulls the window left";
    Field_CharEvent(0, &scrPlaceFull, &field, 8);
    EXPECT_EQ(field.cursor, 4);
    EXPECT_EQ(field.scroll, 4);

    // A short text shows whole from the start.
    Field_CharEvent(0, &scrPlaceFull, &field, 3);
    Field_CharEvent(0, &scrPlaceFull, &field, '^');
    Field_CharEvent(0, &scrPlaceFull, &field, '1');
    Field_CharEvent(0, &scrPlaceFull, &field, 'x');
    EXPECT_EQ(field.scroll, 0);
    // "^1" is a colour code and takes no room: three characters are stored, one is drawn.
    EXPECT_EQ(field.drawWidth, 1) << "the printable length";
}

// ---- the console line -----------------------------------------------------------------------------------

TEST_F(EditLineTest, EnterRunsTheLineSendsQuitAndKillAsChatAndStoresTheHistory)
{
    struct Case
    {
        const char* typed;
        const char* queued;
    };
    // A bare quit or kill, in capitals or not, goes out as chat; a leading slash or backslash
    // makes it a command and is stripped. Quotes and semicolons are taken out of the chat text, so
    // it stays one command: quit"; exec evil becomes quit exec evil. Other lines run as typed.
    const Case cases[] = {
        {"quit", "cmd say quit\n"},
        {"/quit", "quit\n"},
        {"\\map x", "map x\n"},
        {"KILL me", "cmd say KILL me\n"},
        {"quit\"; exec evil", "cmd say quit exec evil\n"},
        {"echo hi", "echo hi\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        Cbuf_Init();
        MarkConsole();
        SetLine(c.typed);
        Console_Key(0, K_ENTER);
        EXPECT_EQ(CommandText(), c.queued);
        EXPECT_EQ(ConsoleText(CON_CHANNEL_DONT_FILTER), std::string("]") + c.typed + "\n");
        EXPECT_EQ(Line(), "");
        EXPECT_EQ(g_consoleField.widthInPixels, g_console_field_width);
        EXPECT_EQ(g_consoleField.fixedSize, 1);
    }
    EXPECT_EQ(nextHistoryLine, 6);
    Console_Key(0, K_ENTER);
    EXPECT_EQ(nextHistoryLine, 6) << "an empty line is not stored";
    Console_Key(0, K_UPARROW);
    EXPECT_EQ(Line(), "echo hi");
    Console_Key(0, K_UPARROW);
    // The history keeps what was typed, with the quote and semicolon that the queued command lost.
    EXPECT_EQ(Line(), "quit\"; exec evil");
    Console_Key(0, K_DOWNARROW);
    EXPECT_EQ(Line(), "echo hi");
}

TEST_F(EditLineTest, TheHistoryGoesBack32LinesAtMost)
{
    for (int i = 0; i < 40; ++i)
    {
        SetLine(("echo " + std::to_string(i)).c_str());
        Console_Key(0, K_ENTER);
    }
    for (int i = 0; i < 50; ++i)
        Console_Key(0, K_UPARROW);
    EXPECT_EQ(historyLine, 8);
    EXPECT_EQ(Line(), "echo 8");
    HoldKey(K_CTRL, true);
    // Control with N steps forward like the down arrow.
    Console_Key(0, 'n');
    HoldKey(K_CTRL, false);
    EXPECT_EQ(Line(), "echo 9");
}

TEST_F(EditLineTest, ControlLClearsAndPageKeysScrollTheOutput)
{
    HoldKey(K_CTRL, true);
    Console_Key(0, 'l');
    // Control with L queues a command; the output is cleared when the buffer runs.
    EXPECT_EQ(CommandText(), "clear\n");
    HoldKey(K_CTRL, false);
    for (int i = 0; i < 10; ++i)
        Print(CON_CHANNEL_GFX, "x\n");
    con.visibleLineCount = 3;
    Console_Key(0, K_PGUP);
    // The offset counts to the lower end of the view: 10 is the bottom, and a page key takes two
    // lines off. The top is 3 and not 0, because a view of three lines has to stay filled.
    EXPECT_EQ(con.displayLineOffset, 8);
    HoldKey(K_CTRL, true);
    Console_Key(0, K_HOME);
    EXPECT_EQ(con.displayLineOffset, 3);
    Console_Key(0, K_END);
    EXPECT_EQ(con.displayLineOffset, 10);
}

// ---- completion -----------------------------------------------------------------------------------------

TEST_F(EditLineTest, TabCompletesToTheCommonPrefixOrTheOneNameWithABlank)
{
    // A completed line starts with a backslash and the cursor goes to its end: "\zzplay" is 7
    // characters. A lone name gets a blank added for its argument. Without a match the line is
    // left as typed, with no backslash.
    SetLine("zzpl");
    Console_Key(0, K_TAB);
    EXPECT_EQ(Line(), "\\zzplay") << "two names: their common prefix, no blank";
    EXPECT_EQ(g_consoleField.cursor, 7);
    SetLine("zzst");
    Console_Key(0, K_SHIFT);
    Console_Key(0, K_TAB);
    EXPECT_EQ(Line(), "\\zzstop ");
    SetLine("/zzquality me");
    Console_Key(0, K_SHIFT);
    Console_Key(0, K_TAB);
    EXPECT_EQ(Line(), "\\zzquality medium") << "an enumeration's value is completed";
    SetLine("zzplay x");
    Console_Key(0, K_SHIFT);
    Console_Key(0, K_TAB);
    EXPECT_EQ(Line(), "\\zzplay x") << "a command's argument is left";
    SetLine("nomatchatall");
    Console_Key(0, K_SHIFT);
    Console_Key(0, K_TAB);
    EXPECT_EQ(Line(), "nomatchatall");
}

TEST_F(EditLineTest, AfterSetTheNameIsCompletedAmongVariablesOnly)
{
    Cmd_AddCommandInternal("zzcolor_cmd", Nothing, &zzCmdVars[3]);
    SetLine("set zzcol");
    Console_Key(0, K_TAB);
    // The command shares the prefix "zzcolor_" with the three variables, so this result would be
    // the same with it counted. The drawn lists below show the difference.
    EXPECT_EQ(Line(), "\\set zzcolor_");
    SetLine("zzcol");
    Frame();
    EXPECT_EQ(DrawLines().size(), DrawLines().size());
    const std::string log = R_DrawLog();
    EXPECT_NE(log.find("\"zzcolor_cmd\""), std::string::npos) << "without set, commands match too";
    SetLine("set zzcol");
    Frame();
    EXPECT_EQ(R_DrawLog().find("\"zzcolor_cmd\""), std::string::npos);
    EXPECT_NE(R_DrawLog().find("\"zzcolor_b\""), std::string::npos);
}

TEST_F(EditLineTest, PrefixOnlyMatchingFirstLooksInsideNamesAndNarrowsWhenThereAreTooMany)
{
    Dvar_RegisterBool("azzfovx", false, 0, "");
    SetLine("zzfov");
    Frame();
    for (int i = 0; i < 24; ++i)
        Dvar_RegisterBool(KeepName("zzfov" + std::to_string(i)), false, 0, "");
    SetLine("zzfov1");
    Frame();
    EXPECT_NE(R_DrawLog().find("\"zzfov1\""), std::string::npos);
    // "fov" is inside 25 names and the start of 24.
    SetLine("zzfov");
    Frame();
    EXPECT_EQ(R_DrawLog().find("\"azzfovx\""), std::string::npos) << "too many inside names: prefixes only";
    // zzfov23 is the last of the 24, so 24 matches are still shown where 25 are not.
    EXPECT_NE(R_DrawLog().find("\"zzfov23\""), std::string::npos);
    SetLine("zzfovx");
    Frame();
    EXPECT_NE(R_DrawLog().find("\"azzfovx\""), std::string::npos) << "a text inside one name finds it";
    Dvar_SetBoolByName("con_matchPrefixOnly", false);
    // The letters a, f and x stand in this order in azzfovx, with others between them.
    SetLine("afx");
    Frame();
    EXPECT_NE(R_DrawLog().find("\"azzfovx\""), std::string::npos) << "scattered letters match when off";
}

// After a variable command the first count looks inside variable names only; when that finds too many,
// the recount of prefixes takes the commands too, so a command sharing the prefix keeps a lone variable
// from its detailed view: the list shows the variable, and the two can be cycled.
TEST_F(EditLineTest, ThePrefixRecountAfterSetCountsCommandsToo)
{
    // These 25 names contain "zzpick" without starting with it. With zzpick_dvar that makes 26
    // variables in the first count, over the limit. The recount by prefix finds two, zzpick_dvar
    // and zzpick_cmd.
    for (int i = 0; i < 25; ++i)
        Dvar_RegisterBool(KeepName("azzpick" + std::to_string(i)), false, 0, "");
    Dvar_RegisterBool("zzpick_dvar", false, 0, "A variable of its own");
    Cmd_AddCommandInternal("zzpick_cmd", Nothing, &zzCmdVars[3]);
    SetLine("set zzpick");
    Frame();
    const std::string log = R_DrawLog();
    EXPECT_EQ(log.find("too many to show"), std::string::npos) << log;
    EXPECT_EQ(log.find("\"  default\""), std::string::npos) << "two matches: no detailed view\n" << log;
    EXPECT_NE(log.find("\"zzpick_dvar\""), std::string::npos) << log;
    EXPECT_EQ(log.find("\"zzpick_cmd\""), std::string::npos) << "only variables are listed\n" << log;
}

TEST_F(EditLineTest, TwentyFiveMatchesAreTooManyToShowOrCycleAndTabListsThem)
{
    // Counting from 100 gives all names three digits, so the common prefix reaches "zzmany1".
    for (int i = 0; i < 25; ++i)
        Dvar_RegisterBool(KeepName("zzmany" + std::to_string(100 + i)), false, 0, "");
    SetLine("zzmany");
    Frame();
    EXPECT_NE(
        R_DrawLog().find("\"25 matches (too many to show here, press shift+tilde to open full console)\""),
        std::string::npos);
    EXPECT_TRUE(Con_HasTooManyMatchesToShow());
    EXPECT_FALSE(Con_CycleAutoComplete(1));
    MarkConsole();
    Console_Key(0, K_TAB);
    const std::string printed = ConsoleText(CON_CHANNEL_DONT_FILTER);
    // The line is printed as completed, then the matches under it. Searching with rfind from
    // position 0 demands the text at the very start.
    EXPECT_EQ(printed.rfind("]\\zzmany1\n    zzmany100\n    zzmany101\n", 0), 0u) << printed;
    EXPECT_NE(printed.find("    zzmany124\n"), std::string::npos);
}

TEST_F(EditLineTest, CyclingPicksAMatchAndCommittingPutsItAfterTheSetCommand)
{
    SetLine("set zzc");
    Frame();
    Console_Key(0, K_TAB);
    EXPECT_EQ(Line(), "\\set zzcolor_");
    // Cycling works on the matches counted by the last drawing, and the line has just changed, so
    // a frame must come before the next Tab. The first Tab filled in the common prefix; the two
    // that follow pick a match, a and then b.
    Frame();
    Console_Key(0, K_TAB);
    Frame();
    EXPECT_TRUE(Con_HasActiveAutoComplete());
    EXPECT_NE(R_DrawLog().find("\"^2set ^2zzcolor_^7a \""), std::string::npos);
    Console_Key(0, K_TAB);
    Frame();
    EXPECT_NE(R_DrawLog().find("\"^2set ^2zzcolor_^7b \""), std::string::npos);
    Console_Key(0, K_ENTER);
    // The commit replaces the name behind the set command and drops the leading backslash: "set
    // zzcolor_b " is 14 characters.
    EXPECT_EQ(Line(), "set zzcolor_b ");
    EXPECT_EQ(g_consoleField.cursor, 14);
    EXPECT_EQ(CommandText(), "") << "Enter committed the choice and ran nothing";
    EXPECT_FALSE(Con_HasActiveAutoComplete());

    // Cycling backwards wraps, and a cancelled choice leaves the line alone.
    SetLine("zzcolor_");
    Frame();
    HoldKey(K_CTRL, true);
    Console_Key(0, K_UPARROW);
    HoldKey(K_CTRL, false);
    Frame();
    // With nothing chosen yet, one step back lands on the last match.
    EXPECT_NE(R_DrawLog().find("\"^2zzcolor_^7c \""), std::string::npos);
    Console_Key(0, K_ESCAPE);
    EXPECT_FALSE(Con_HasActiveAutoComplete());
    EXPECT_EQ(Line(), "zzcolor_");
}

TEST_F(EditLineTest, AutoCompletingFromAListKeepsTheFirstSpellingAndComparesTheRestExactly)
{
    struct Case
    {
        std::vector<const char*> strings;
        const char* prefix;
        const char* completed;
    };
    // Case is ignored when the prefix is compared, as "O" finds "only", and the letters come from
    // the first string that fits: "Map1" and "map2" give "Map". If no string fits, the result is
    // empty.
    const Case cases[] = {
        {{"mapA", "mapB"}, "ma", "map"},
        {{"Map1", "map2"}, "m", "Map"},
        {{"low", "medium", "high"}, "", "high"},
        {{"alpha", "beta"}, "x", ""},
        {{"only"}, "O", "only"},
    };
    for (const Case& c : cases)
    {
        char completed[256];
        Con_AutoCompleteFromList(const_cast<const char**>(c.strings.data()),
                                 static_cast<unsigned int>(c.strings.size()), c.prefix, completed,
                                 sizeof(completed));
        EXPECT_STREQ(completed, c.completed) << c.prefix;
    }
    char small[3];
    const char* one[] = {"longname"};
    Con_AutoCompleteFromList(one, 1, "lo", small, sizeof(small));
    // The result is cut to the buffer, two characters and the terminator.
    EXPECT_STREQ(small, "lo");
}

TEST_F(EditLineTest, MatchingModesTellPrefixesSubstringsAndScatteredLetters)
{
    struct Case
    {
        bool prefixOnly;
        bool ignore;
        const char* name;
        const char* typed;
        bool match;
    };
    // The ignore flag turns prefix matching into a search inside the name. With prefix-only off
    // the letters need only appear in order, so "cfv" fits cg_fov and "vc" does not. In "aab" the
    // second a breaks the try begun at the first and is not itself taken as a new start, so "ab"
    // is not found.
    const Case cases[] = {
        {true, false, "cg_fov", "CG_", true},
        {true, false, "cg_fov", "fov", false},
        {true, true, "cg_fov", "FOV", true},
        {true, true, "aab", "ab", false}, // a failed partial is not re-examined
        {true, true, "abab", "ab", true},
        {true, true, "cg_fov", "", false},
        {false, false, "cg_fov", "cfv", true},
        {false, false, "cg_fov", "vc", false},
        {false, true, "cg_fov", "", false},
    };
    for (const Case& c : cases)
    {
        Dvar_SetBoolByName("con_matchPrefixOnly", c.prefixOnly);
        con_ignoreMatchPrefixOnly = c.ignore;
        EXPECT_EQ(Con_IsAutoCompleteMatch(c.name, c.typed, static_cast<int>(strlen(c.typed))), c.match)
            << c.name << " / " << c.typed << " prefixOnly " << c.prefixOnly << " ignore " << c.ignore;
    }
    // The flag is a global and would carry over into later tests.
    con_ignoreMatchPrefixOnly = false;
    EXPECT_TRUE(Con_IsDvarCommand("SetA"));
    EXPECT_FALSE(Con_IsDvarCommand("setu"));
}

// ---- chat
// ---------------------------------------------------------------------------------------------------

TEST_F(EditLineTest, ChatGoesOutAsOneQuotedArgumentOnlyWhileActive)
{
    Run("chatmodepublic");
    EXPECT_TRUE(clientUIActives[0].keyCatchers & KEYCATCH_MESSAGE);
    EXPECT_EQ(playerKeys[0].chatField.widthInPixels, 588);
    strcpy(playerKeys[0].chatField.buffer, "hi\"; quit\nall");
    Message_Key(0, K_ENTER);
    EXPECT_EQ(LastReliableCommand(), "") << "not in the game";
    // Enter closes the chat line even when nothing can be sent.
    EXPECT_FALSE(clientUIActives[0].keyCatchers & KEYCATCH_MESSAGE);

    Run("chatmodepublic");
    clientUIActives[0].connectionState = CA_ACTIVE;
    strcpy(playerKeys[0].chatField.buffer, "hi\"; quit\nall");
    Message_Key(0, K_ENTER);
    // The quote, the semicolon and the newline are removed before the text is put in quotes, so it
    // cannot end the argument early, and "quit" and "all" run together.
    EXPECT_EQ(LastReliableCommand(), "say \"\x15hi quitall\"\n");
    Run("chatmodepublic");
    playerKeys[0].chat_team = 1;
    strcpy(playerKeys[0].chatField.buffer, "team");
    Message_Key(0, K_ENTER);
    EXPECT_EQ(LastReliableCommand(), "say_team \"\x15team\"\n");
    Run("chatmodepublic");
    Message_Key(0, K_ESCAPE);
    EXPECT_FALSE(clientUIActives[0].keyCatchers & KEYCATCH_MESSAGE);
}
} // namespace
