// Localization: lookups by reference, composite messages with argument slots, and multi-byte letters.
#include "core/localization.h"

#include "core/dvar_fixture.h"
#include "support/fastfile_support.h"

#include <string>
#include <vector>

namespace
{
// Loads a small zone of localize entries into the asset database, then checks how messages and
// single references turn into text. In a message, \x14 starts a part that is looked up as a
// reference and \x15 starts plain text, and the parts after the first fill the &&n slots or are
// appended. Failures show up as a null result, a console line or a raised error, depending on the
// error type and the warning settings. Language tests change loc_language, make the latched value
// current and then call SEH_UpdateCurrentLanguage, in that order.
class LocalizationTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        // The language update writes cg_subtitles and language, so both are registered before the
        // language code starts.
        Dvar_RegisterBool("cg_subtitles", true, 0, "");
        Dvar_RegisterString("language", "", 0, "");
        SEH_InitLanguage();
        // The displayed text comes first and the reference second. The zone below holds pointers
        // to these entries, so they must outlive the FF_WriteZone call.
        static LocalizeEntry entries[] = {
            {"Hello", "MENU_HELLO"},
            {"&&1 killed &&2", "MP_KILLED"},
            {"&&2 was killed by &&1", "MP_KILLED_BY"},
            {"Press &&1", "MENU_PRESS"},
            {"the button", "MENU_BUTTON"},
            {"&&1 and &&3", "MENU_GAP"},
            {"&&0 bad &&1", "MENU_ZERO"},
        };
        FFZone z;
        for (LocalizeEntry& e : entries)
            z.assets.push_back({ASSET_TYPE_LOCALIZE_ENTRY, {.localize = &e}});
        FF_LoadZoneBytes(FF_WriteZone(z), "localized");
        MarkConsole();
    }

    static void Set(const char* name, bool on) { Dvar_SetBoolByName(name, on); }
    // A null result becomes "<null>", since building a std::string from a null pointer is
    // undefined, and failed messages can then be compared like the others.
    static std::string Message(const std::string& text, msgLocErrType_t errType = LOCMSG_SAFE)
    {
        const char* result = SEH_LocalizeTextMessage(text.c_str(), "test message", errType);
        return result ? result : "<null>";
    }
};

TEST_F(LocalizationTest, MessagesTranslateAndFillTheirSlots)
{
    struct Case
    {
        std::string message;
        std::string result;
    };
    // Literals are split after \x15 where the next letter is a hex digit: "\x15Alice" would take
    // the A into the escape. In the \x16 row the first & of the marker turns into %, so no later
    // argument can fill it.
    const Case cases[] = {
        {"MENU_HELLO", "Hello"},
        {"MP_KILLED\x15"
         "Alice\x15"
         "Bob",
         "Alice killed Bob"},
        {"MP_KILLED_BY\x15"
         "Alice\x15"
         "Bob",
         "Bob was killed by Alice"}, // slot 1 takes the first argument wherever it stands
        {"MENU_PRESS\x14MENU_BUTTON", "Press the button"}, // a translated argument
        {"\x15plain &&1 text", "plain &&1 text"},          // plain throughout: no lookup
        {"MENU_HELLO\x15\x16 &&1", "Hello %&1"},           // a protected slot marker
        {"\x15"
         "a\x14MENU_HELLO",
         "aHello"},
        {"MENU_GAP\x15x\x15y", "x and &&3y"}, // slot 2 is missing, so the second argument is appended
    };
    for (const Case& c : cases)
        EXPECT_EQ(Message(c.message), c.result) << c.message;
    EXPECT_EQ(ConsoleText(), "");
    // Slot 0 is not valid: &&0 stays in the text and is reported, while &&1 is still filled with
    // x.
    EXPECT_EQ(Message("MENU_ZERO\x15x"), "&&0 bad x");
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM),
              "test message cannot have &&0 as conversion format: \"MENU_ZERO\x15x\"\n");
}

TEST_F(LocalizationTest, MissingReferencesFollowTheWarningSettings)
{
    // Warnings off: the reference stands for itself, but a LOCMSG_NOERR message fails.
    EXPECT_EQ(Message("MENU_NONE"), "MENU_NONE");
    EXPECT_EQ(Message("MENU_NONE", LOCMSG_NOERR), "<null>");
    EXPECT_STREQ(SEH_SafeTranslateString("MENU_NONE"), "MENU_NONE");
    EXPECT_STREQ(SEH_SafeTranslateString("MENU_HELLO"), "Hello");
    EXPECT_EQ(ConsoleText(), "");

    // With warnings on, the result itself is marked and a console line names the source: the
    // caller's "test message" for messages, "exe string" for single references.
    Set("loc_warnings", true);
    EXPECT_EQ(Message("MENU_NONE"), "^1UNLOCALIZED(^7MENU_NONE^1)^7");
    EXPECT_STREQ(SEH_SafeTranslateString("MENU_NONE"), "^1UNLOCALIZED(^7MENU_NONE^1)^7");
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM),
              "^3WARNING: Could not translate part of test message: \"MENU_NONE\"\n"
              "^3WARNING: Could not translate exe string \"MENU_NONE\"\n");

    Set("loc_warningsAsErrors", true);
    // LOCMSG_NOERR still gives null here and raises nothing, even with warnings treated as errors.
    EXPECT_EQ(Message("MENU_NONE", LOCMSG_NOERR), "<null>");
    EXPECT_COM_ERROR(ERR_DROP, "Could not translate part of test message: \"MENU_NONE\"",
                     Message("MENU_NONE"));
    EXPECT_COM_ERROR(ERR_DROP, "Could not translate exe string \"MENU_NONE\"",
                     SEH_SafeTranslateString("MENU_NONE"));
}

TEST_F(LocalizationTest, TranslationOffUsesEveryReferenceAsItsText)
{
    Dvar_SetFromStringByNameFromSource("loc_translate", "0", DVAR_SOURCE_INTERNAL, 0);
    EXPECT_STREQ(SEH_StringEd_GetString("MENU_HELLO"), "MENU_HELLO");
    EXPECT_EQ(Message("MENU_HELLO", LOCMSG_NOERR), "MENU_HELLO");
    Dvar_SetFromStringByNameFromSource("loc_translate", "1", DVAR_SOURCE_INTERNAL, 0);
    EXPECT_STREQ(SEH_StringEd_GetString("MENU_HELLO"), "Hello");
    EXPECT_STREQ(SEH_StringEd_GetString("M"), "M"); // too short to be a reference
    // The raw lookup returns null for an unknown reference, where SEH_SafeTranslateString above
    // falls back to a text of its own.
    EXPECT_EQ(SE_GetString("MENU_NONE"), nullptr);
}

TEST_F(LocalizationTest, OverlongMessagesAreCut)
{
    std::string longText(1500, 'x');
    // A result holds 1023 letters: the 5 of "Hello" leave room for 1018 of the 1500.
    EXPECT_EQ(Message("MENU_HELLO\x15" + longText), "Hello" + std::string(1018, 'x'));
    // rfind with position 0 tests only whether the text starts this way, so the rest of the quoted
    // message does not matter.
    EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM).rfind("test message too long when translated: \"MENU_HELLO", 0),
              0u);
    Set("loc_warnings", true);
    Set("loc_warningsAsErrors", true);
    CaughtComError caught = CatchComError([&] { Message("MENU_HELLO\x15" + longText); });
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.message.rfind("test message too long when translated: \"MENU_HELLO", 0), 0u);
}

TEST_F(LocalizationTest, AMessageCutInManySegmentsIsReportedOnce)
{
    // The first segment alone overfills the result, so the ten that follow find no room either;
    // only one report may come out of all this.
    std::string message = "\x15" + std::string(1500, 'x');
    for (int i = 0; i < 10; ++i)
        message += "\x15yy";
    EXPECT_EQ(Message(message), std::string(1023, 'x'));
    std::string console = ConsoleText(CON_CHANNEL_SYSTEM);
    size_t reports = 0;
    for (size_t at = console.find("too long when translated"); at != std::string::npos;
         at = console.find("too long when translated", at + 1))
        ++reports;
    EXPECT_EQ(reports, 1u);
}

TEST_F(LocalizationTest, ResultsStayValidForNineMoreMessages)
{
    // The returned pointer refers to one of ten result slots used in turn. Nine more calls leave
    // it alone, and the tenth writes "other" over "Hello", so a caller must copy a text it wants
    // to keep longer.
    const char* first = SEH_LocalizeTextMessage("MENU_HELLO", "m", LOCMSG_SAFE);
    for (int i = 0; i < 9; ++i)
        SEH_LocalizeTextMessage("\x15other", "m", LOCMSG_SAFE);
    EXPECT_STREQ(first, "Hello");
    SEH_LocalizeTextMessage("\x15other", "m", LOCMSG_SAFE);
    EXPECT_STREQ(first, "other");
}

TEST_F(LocalizationTest, LanguagesSetTheAsianFlagAndSubtitles)
{
    struct Case
    {
        int language;
        bool asian;
        bool subtitles;
        const char* name;
    };
    // The order of the rows matters: German leaves the flag as it finds it, so its expected true
    // comes from the Korean row before it.
    const Case cases[] = {{0, false, true, "english"},
                          {9, true, true, "korean"},
                          {2, true, false, "german"},
                          {13, true, true, "thai"},
                          {15, false, true, "czech"}};
    for (const Case& c : cases)
    {
        // Switched on again for each row, so that a false afterwards can only come from this row's
        // language update.
        Dvar_SetBoolByName("cg_subtitles", true);
        Dvar_SetIntByName("loc_language", c.language);
        // A new loc_language is only latched until this call; updating the language before it
        // would still use the old value.
        Dvar_MakeLatchedValueCurrent(Dvar_FindVar("loc_language"));
        SEH_UpdateCurrentLanguage();
        // The dubbed languages keep the Asian flag as it was.
        EXPECT_EQ(Language_IsAsian(), c.asian) << c.language;
        EXPECT_EQ(Dvar_GetBool("cg_subtitles"), c.subtitles) << c.language;
        EXPECT_STREQ(Dvar_GetString("language"), c.name);
    }
    // With no entry marked present the answer falls back to 0. Once entry 3 is marked, the search
    // from 5 runs to the end, wraps and stops at 3.
    EXPECT_EQ(SEH_VerifyLanguageSelection(5), 0);
    g_languages[3].bPresent = 1;
    EXPECT_EQ(SEH_VerifyLanguageSelection(3), 3);
    EXPECT_EQ(SEH_VerifyLanguageSelection(5), 3); // wraps round the 16 entries
    // The table is global, so the mark is removed for the tests that follow.
    g_languages[3].bPresent = 0;
}

TEST_F(LocalizationTest, LettersDecodeByTheLanguageEncoding)
{
    struct Case
    {
        int language;
        // The two bytes offered to the decoder. The second is used only if both form one letter;
        // otherwise the first stands alone and one byte is consumed.
        unsigned first, second;
        unsigned letter;
        int bytes;
        int trailing;
    };
    // For language 9, 0xB0 0xA1 joins into 0xB0A1, while 0x41 cannot follow 0xB0 and leaves it
    // single. The last two rows show that the trailing flag describes the decoded letter and not
    // the byte after it: '?' sets it, 'a' before a comma does not.
    const Case cases[] = {
        {9, 0xB0, 0xA1, 0xB0A1, 2, 0},  {9, 0xB0, 0x41, 0xB0, 1, 0},    {10, 0xA1, 0x40, 0xA140, 2, 1},
        {10, 0xC7, 0x40, 0xC7, 1, 0},   {11, 0x81, 0x40, 0x8140, 2, 1}, {11, 0xE0, 0x80, 0xE080, 2, 0},
        {12, 0x81, 0x41, 0x8141, 2, 1}, {12, 0x81, 0x40, 0x81, 1, 0},   {13, 0xB0, 0xA1, 0xB0, 1, 0},
        {0, 0xB0, 0xA1, 0xB0, 1, 0},    {0, '?', 'x', '?', 1, 1},       {0, 'a', ',', 'a', 1, 0},
    };
    for (const Case& c : cases)
    {
        Dvar_SetIntByName("loc_language", c.language);
        Dvar_MakeLatchedValueCurrent(Dvar_FindVar("loc_language"));
        SEH_UpdateCurrentLanguage();
        int bytes = 0;
        // A value the decoder does not produce, so an output left unwritten fails the comparison.
        int trailing = -1;
        EXPECT_EQ(SEH_DecodeLetter(c.first, c.second, &bytes, &trailing), c.letter)
            << c.language << " " << c.first;
        EXPECT_EQ(bytes, c.bytes) << c.language << " " << c.first;
        EXPECT_EQ(trailing, c.trailing) << c.language << " " << c.first;
    }
    // A lead byte at the end of the text is a letter of its own.
    Dvar_SetIntByName("loc_language", 9);
    Dvar_MakeLatchedValueCurrent(Dvar_FindVar("loc_language"));
    SEH_UpdateCurrentLanguage();
    // The literal is split so that the letter a does not become part of the \xA1 escape.
    const char* text = "\xB0\xA1"
                       "a\xB0";
    int trailing;
    EXPECT_EQ(SEH_ReadCharFromString(&text, &trailing), 0xB0A1u);
    EXPECT_EQ(SEH_ReadCharFromString(&text, &trailing), (unsigned)'a');
    EXPECT_EQ(SEH_ReadCharFromString(&text, &trailing), 0xB0u);
    EXPECT_EQ(*text, 0);
    EXPECT_EQ(SEH_PrintStrlen("\xB0\xA1\xB0\xA1"), 2);
}

TEST(PrintStrlenTest, CountsPrintingLetters)
{
    EXPECT_EQ(SEH_PrintStrlen("^1Hi^^"), 4);
    // Only a and b count: line breaks and the colour code ^7 print nothing. In the line above, ^1
    // is skipped but both carets of ^^ count.
    EXPECT_EQ(SEH_PrintStrlen("a\nb\r^7"), 2);
    EXPECT_EQ(SEH_PrintStrlen(nullptr), 0);
}
} // namespace

// The settings outlive no shutdown of the dvar system: once it is shut down, lookups read the defaults
// rather than records another registration has since reused.
TEST_F(LocalizationTest, ShutDownSettingsReadAsTheirDefaults)
{
    // False is the opposite of the default, so a lookup that went on reading the old record would
    // return the reference instead of "Hello" at the end.
    Set("loc_translate", false);
    EXPECT_STREQ(SEH_StringEd_GetString("MENU_HELLO"), "MENU_HELLO");
    Dvar_ResetForTest();
    // The record loc_translate held is the first of the pool; a setting registered now takes it.
    Dvar_RegisterBool("zz_other", false, 0, "");
    EXPECT_STREQ(SEH_StringEd_GetString("MENU_HELLO"), "Hello");
    EXPECT_EQ(SEH_GetCurrentLanguage(), 0);
}
