// Localized texts: translation with its visible fallback, the numbered conversion markers and the blink
// of the stick-button glyphs.
#include "ui/ui_localize.h"

#include "core/dvar_fixture.h"
#include "core/localization.h"
#include "host/os/os.h"
#include "host/os/os_control.h"
#include "platform/sys_services.h"
#include "support/fastfile_support.h"

#include <string>
#include <vector>

namespace
{
class UiLocalizeTest : public DvarTestOn<DatabaseTest>
{
  protected:
    void SetUp() override
    {
        DvarTestOn<DatabaseTest>::SetUp();
        OSHostSetVirtualClock(true);
        Dvar_RegisterBool("cg_subtitles", true, 0, "");
        Dvar_RegisterString("language", "", 0, "");
        SEH_InitLanguage();
        static LocalizeEntry entries[] = {
            {"Hold &&1 to steady", "PLATFORM_HOLD_BREATH"},
        };
        FFZone z;
        for (LocalizeEntry& e : entries)
            z.assets.push_back({ASSET_TYPE_LOCALIZE_ENTRY, {.localize = &e}});
        FF_LoadZoneBytes(FF_WriteZone(z), "localized");
        MarkConsole();
    }

    // Moves the clock forward to the given millisecond of a second.
    static void ClockAt(int msOfSecond)
    {
        const int now = Sys_Milliseconds() % 1000;
        OSHostAdvanceClock(OSMillisecondsToTicks((msOfSecond - now + 1000) % 1000));
        ASSERT_EQ(Sys_Milliseconds() % 1000, msOfSecond);
    }

    static std::string Replace(const char* source, std::vector<const char*> args, int size = 1024)
    {
        ConversionArguments arguments{};
        arguments.argCount = static_cast<int>(args.size());
        for (size_t i = 0; i < args.size(); ++i)
            arguments.args[i] = args[i];
        std::vector<char> out(static_cast<size_t>(size) + 1, '#');
        UI_ReplaceConversions(source, &arguments, out.data(), size);
        EXPECT_EQ(out[static_cast<size_t>(size)], '#') << "wrote past the output";
        return out.data();
    }
};

TEST_F(UiLocalizeTest, MarkersTakeTheirArguments)
{
    ClockAt(0);
    struct Case
    {
        const char* source;
        std::vector<const char*> args;
        int size;
        std::string result;
    };
    const Case cases[] = {
        {"Press &&1 to &&2", {"A", "jump"}, 1024, "Press A to jump"},
        {"&&2 before &&1", {"A", "B"}, 1024, "B before A"},
        {"&&a and &&", {"A"}, 1024, "&&a and &&"}, // no digit: copied unchanged
        {"no markers & here", {"A"}, 1024, "no markers & here"},
        {"&&&1", {"A"}, 1024, "&A"},                    // the marker starts at the second '&'
        {"&&0 &&1 &&3", {"A", "B"}, 1024, "&&0 A &&3"}, // naming no supplied argument: copied
        {"&&9", {}, 1024, "&&9"},
        {"&&\xb9", {"A"}, 1024, "&&\xb9"}, // a byte above 127 is no digit
        {"ab&&1cd", {"LONG"}, 6, "abLON"}, // cut to size - 1
        {"abcdef", {}, 4, "abc"},
        {"&&1", {nullptr}, 1024, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Replace(c.source, c.args, c.size), c.result) << c.source;
    EXPECT_STREQ(UI_ReplaceConversionString("Hold &&1", "B"), "Hold B");
}

TEST_F(UiLocalizeTest, StickGlyphsBlinkInTheLastPartOfEverySecond)
{
    const char* hint = "Press \x10 or \x11 &&1";
    ClockAt(800);
    EXPECT_EQ(Replace(hint, {"now"}), "Press \x10 or \x11 now");
    ClockAt(801);
    EXPECT_EQ(Replace(hint, {"now"}), "Press \xbc or \xbd now");
    // Only a text whose markers were replaced is filtered.
    EXPECT_EQ(Replace("Press \x10", {"now"}), "Press \x10");
    ClockAt(999);
    char text[] = "\x10\x11\x10";
    UI_FilterStringForButtonAnimation(text, 2);
    EXPECT_STREQ(text, "\xbc\xbd\x10");
    // Korean texts keep their glyphs.
    Dvar_SetIntByName("loc_language", 9);
    EXPECT_EQ(Replace(hint, {"now"}), "Press \x10 or \x11 now");
}

TEST_F(UiLocalizeTest, MissingTranslationsFollowTheWarningSettings)
{
    EXPECT_STREQ(UI_SafeTranslateString("PLATFORM_HOLD_BREATH"), "Hold &&1 to steady");
    EXPECT_STREQ(UI_SafeTranslateString("PLATFORM_NONE"), "PLATFORM_NONE");
    // A text marked as plain is never looked up, even when an entry has its name.
    EXPECT_STREQ(UI_SafeTranslateString("\x15PLATFORM_HOLD_BREATH"), "PLATFORM_HOLD_BREATH");
    EXPECT_EQ(ConsoleText(), "");

    Dvar_SetBoolByName("loc_warnings", true);
    EXPECT_STREQ(UI_SafeTranslateString("PLATFORM_NONE"), "^1UNLOCALIZED(^7PLATFORM_NONE^1)^7");
    EXPECT_STREQ(UI_SafeTranslateString("\x15plain"), "^1UNLOCALIZED(^7plain^1)^7");
    EXPECT_STREQ(UI_SafeTranslateString("PLATFORM_HOLD_BREATH"), "Hold &&1 to steady");
    EXPECT_EQ(ConsoleText(CON_CHANNEL_UI), "^3WARNING: Could not translate string \"PLATFORM_NONE\"\n"
                                           "^3WARNING: Could not translate string \"plain\"\n");

    // Long sources are cut to the buffer.
    const std::string longText = "\x15" + std::string(2000, 'x');
    EXPECT_EQ(strlen(UI_SafeTranslateString(longText.c_str())), 1023u);
    Dvar_SetBoolByName("loc_warnings", false);
    EXPECT_EQ(UI_SafeTranslateString(longText.c_str()), std::string(1023, 'x'));
}

TEST_F(UiLocalizeTest, WarningsAsErrorsRaiseALocalizationError)
{
    Dvar_SetBoolByName("loc_warnings", true);
    Dvar_SetBoolByName("loc_warningsAsErrors", true);
    // Without the UI up the error ends the work.
    EXPECT_COM_ERROR(ERR_DROP, "Could not translate string \"PLATFORM_NONE\"",
                     UI_SafeTranslateString("PLATFORM_NONE"));
    // With the UI up it becomes a notice, and the text is still flagged.
    cls.uiStarted = 1;
    const char* text = nullptr;
    const CaughtComError caught = CatchComError([&] { text = UI_SafeTranslateString("PLATFORM_NONE"); });
    EXPECT_FALSE(caught.raised);
    EXPECT_STREQ(text, "^1UNLOCALIZED(^7PLATFORM_NONE^1)^7");
    EXPECT_STREQ(com_errorMessage, "Could not translate string \"PLATFORM_NONE\"");
    EXPECT_EQ(ConsoleText(CON_CHANNEL_UI), "");
}
} // namespace
