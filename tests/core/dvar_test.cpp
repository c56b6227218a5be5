// The dvar registry: registration and reinterpretation, setting from each source, domains, text forms,
// the pool's limit and the reader/writer lock.
#include "core/com_print.h"
#include "core/dvar_fixture.h"
#include "script/scr_memorytree.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <limits>
#include <string>
#include <strings.h>
#include <vector>

namespace
{
// The null entry ends the list: the enum registrations pass no count, so a list without it would
// be read past its end. Index 0 is "low" and index 1 is "high". A DvarLimits filled by hand needs
// stringCount set to 2 as well, because the null is not one of the names.
const char* g_lowHigh[] = {"low", "high", nullptr};
// A list with no names at all, for the enum that has nothing to choose from. Its default index 0
// then names no entry, and its text has to come out empty instead of being read from the null.
const char* g_empty[] = {nullptr};

using DvarRegistryTest = DvarTest;

TEST_F(DvarRegistryTest, LookupIgnoresCaseAndRegistrationReturnsTheSameRecord)
{
    const dvar_s* dvar = Dvar_RegisterInt("r_Detail", 2, 0, 4, 0, "detail");
    EXPECT_EQ(Dvar_FindVar("R_DETAIL"), dvar);
    // The second registration differs in case, default, flags and description. The default 9 lies
    // outside the domain 0 to 4, but it is not taken up, so it neither replaces nor clamps the 2
    // already there. DVAR_ARCHIVE does reach the record, and the null description leaves the
    // earlier text in place.
    EXPECT_EQ(Dvar_RegisterInt("r_detail", 9, 0, 4, DVAR_ARCHIVE, nullptr), dvar);
    EXPECT_EQ(dvar->current.integer, 2); // a typed dvar keeps its value and default
    EXPECT_EQ(dvar->reset.integer, 2);
    EXPECT_EQ(dvar->flags, DVAR_ARCHIVE);
    EXPECT_STREQ(dvar->description, "detail");
    EXPECT_EQ(Dvar_FindVar("missing"), nullptr);
    // A name with no record is no error for the getters: they answer false, 0, 0.0 and an empty
    // text, so callers need not look the dvar up first. A null name is different and raises
    // ERR_DROP, even from the plain lookup.
    EXPECT_FALSE(Dvar_GetBool("missing"));
    EXPECT_EQ(Dvar_GetInt("missing"), 0);
    EXPECT_EQ(Dvar_GetFloat("missing"), 0.0f);
    EXPECT_STREQ(Dvar_GetString("missing"), "");
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "null name in generateHashValue", Dvar_FindVar(nullptr));
}

TEST_F(DvarRegistryTest, AKeptLookupFollowsRegistrationAndReset)
{
    // The lookup object outlives the registrations and the reset below, and spells the name in
    // another case than the registration does. The first expectations come in pairs so that a
    // repeated call is checked as well as a first one, and a miss must not stick once the name is
    // registered.
    DvarKeptLookup lookup{"k_Kept"};
    EXPECT_EQ(Dvar_FindVarKept(&lookup), nullptr);
    EXPECT_EQ(Dvar_FindVarKept(&lookup), nullptr);
    const dvar_s* dvar = Dvar_RegisterBool("k_kept", true, 0, "");
    EXPECT_EQ(Dvar_FindVarKept(&lookup), dvar);
    EXPECT_EQ(Dvar_FindVarKept(&lookup), dvar);

    // After a reset the name has no record until it is registered again, whatever now fills the slot
    // its record had.
    Dvar_ResetForTest();
    EXPECT_EQ(Dvar_FindVarKept(&lookup), nullptr);
    static char names[40][16]; // a registered name is kept, not copied
    // The answer is checked after every registration, not once at the end, so that a pointer kept
    // from before the reset would show up as soon as some other dvar took its slot.
    for (int i = 0; i < 40; ++i)
    {
        snprintf(names[i], sizeof(names[i]), "k_other%d", i);
        Dvar_RegisterInt(names[i], 1, 0, 2, 0, "");
        EXPECT_EQ(Dvar_FindVarKept(&lookup), nullptr);
    }
    const dvar_s* again = Dvar_RegisterBool("K_KEPT", false, 0, "");
    EXPECT_EQ(Dvar_FindVarKept(&lookup), again);
    EXPECT_EQ(Dvar_FindVarKept(&lookup), Dvar_FindVar("k_kept"));
}

TEST_F(DvarRegistryTest, GettersReadOtherTypesThroughTheirText)
{
    Dvar_RegisterFloat("g_speed", 2.5f, 0.0f, 10.0f, 0, "");
    Dvar_RegisterString("g_text", "7", 0, "");
    Dvar_RegisterEnum("g_mode", g_lowHigh, 1, 0, "");
    Dvar_RegisterColor("g_tint", 1.0f, 0.0f, 0.5f, 1.0f, 0, "");
    // Reading a float of 2.5 as an integer drops the fraction and gives 2. An enum read as an
    // integer gives its index, 1, while its string getter gives the name at that index, "high".
    EXPECT_EQ(Dvar_GetInt("g_speed"), 2);
    EXPECT_TRUE(Dvar_GetBool("g_text"));
    EXPECT_EQ(Dvar_GetFloat("g_text"), 7.0f);
    EXPECT_EQ(Dvar_GetInt("g_mode"), 1);
    EXPECT_STREQ(Dvar_GetString("g_mode"), "high");
    EXPECT_STREQ(Dvar_GetVariantString("g_speed"), "2.5");
    float color[4];
    Dvar_GetUnpackedColorByName("g_tint", color);
    // A colour is held as one byte per component, so 0.5 does not come back exactly: 0.5 * 255 =
    // 127.5 is rounded to 128, and 128 * 0.003921569 is about 0.502.
    EXPECT_FLOAT_EQ(color[2], 128 * 0.003921569f);
    Dvar_GetUnpackedColorByName("missing", color);
    EXPECT_EQ(color[0], 1.0f);
}

TEST_F(DvarRegistryTest, EnumerationTextRules)
{
    DvarLimits domain{};
    domain.enumeration.stringCount = 2;
    domain.enumeration.strings = g_lowHigh;
    // A name has to match in full, ignoring case, so "hi" does not find "high". Text that is no
    // name is tried as an index, which must lie below stringCount: "1" is accepted and "5" is not.
    // The twenty-digit number fits no int and must not wrap round into a valid index. Empty text
    // gives index 0.
    EXPECT_EQ(Dvar_StringToEnum(&domain, "HIGH"), 1);
    EXPECT_EQ(Dvar_StringToEnum(&domain, "1"), 1);
    EXPECT_EQ(Dvar_StringToEnum(&domain, "hi"), DVAR_INVALID_ENUM_INDEX);
    EXPECT_EQ(Dvar_StringToEnum(&domain, "5"), DVAR_INVALID_ENUM_INDEX);
    EXPECT_EQ(Dvar_StringToEnum(&domain, ""), 0);
    EXPECT_EQ(Dvar_StringToEnum(&domain, "99999999999999999999"), DVAR_INVALID_ENUM_INDEX);
    const dvar_s* dvar = Dvar_RegisterEnum("e_mode", g_lowHigh, 0, 0, "");
    // This conversion accepts only an index in text form. "2" is one past the last name and "x" is
    // no number; both give an empty text, not a null pointer, so the result can be used as a
    // string without a check.
    EXPECT_STREQ(Dvar_IndexStringToEnumString(dvar, "1"), "high");
    EXPECT_STREQ(Dvar_IndexStringToEnumString(dvar, "2"), "");
    EXPECT_STREQ(Dvar_IndexStringToEnumString(dvar, "x"), "");
}

TEST_F(DvarRegistryTest, TextFormsOfEveryType)
{
    struct Case
    {
        const dvar_s* dvar;
        const char* text;
    };
    // The dvars are registered while the table is being filled, so the rows hold live records.
    // Whole numbers show no decimal point: 1.0f gives "1". The colour goes through its bytes and
    // back, and 255 * 0.003921569 is close enough to 1 to print as "1".
    const Case cases[] = {
        {Dvar_RegisterBool("t_bool", true, 0, ""), "1"},
        {Dvar_RegisterFloat("t_float", 0.125f, -FLT_MAX, FLT_MAX, 0, ""), "0.125"},
        {Dvar_RegisterVec2("t_vec2", 1.0f, 2.5f, -FLT_MAX, FLT_MAX, 0, ""), "1 2.5"},
        {Dvar_RegisterVec3("t_vec3", 1.0f, 2.0f, 3.0f, -FLT_MAX, FLT_MAX, 0, ""), "1 2 3"},
        {Dvar_RegisterVec4("t_vec4", 1.0f, 2.0f, 3.0f, 4.0f, -FLT_MAX, FLT_MAX, 0, ""), "1 2 3 4"},
        {Dvar_RegisterInt("t_int", -3, INT_MIN, INT_MAX, 0, ""), "-3"},
        {Dvar_RegisterEnum("t_enum", g_lowHigh, 1, 0, ""), "high"},
        {Dvar_RegisterEnum("t_empty", g_empty, 0, 0, ""), ""},
        {Dvar_RegisterString("t_string", "some text", 0, ""), "some text"},
        {Dvar_RegisterColor("t_color", 1.0f, 0.0f, 0.0f, 1.0f, 0, ""), "1 0 0 1"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Dvar_DisplayableValue(c.dvar), c.text) << c.dvar->name;
}

TEST_F(DvarRegistryTest, TextToValueOfVectorsAndColours)
{
    DvarLimits any{};
    // Brackets and commas around the components are only separators, so the two spellings must
    // give equal vectors. Text with too few numbers leaves the remaining components at zero, as "4
    // 5" does for the third one.
    DvarValue a = Dvar_StringToValue(DVAR_TYPE_FLOAT_3, any, "( 1.5, -2, 3 )");
    DvarValue b = Dvar_StringToValue(DVAR_TYPE_FLOAT_3, any, "1.5 -2 3");
    EXPECT_TRUE(Dvar_ValuesEqual(DVAR_TYPE_FLOAT_3, a, b));
    DvarValue c = Dvar_StringToValue(DVAR_TYPE_FLOAT_3, any, "4 5");
    EXPECT_EQ(c.vector[2], 0.0f);
    // Components are limited to 0 to 1 before they become bytes: 2 gives 255 and -1 gives 0, while
    // 0.5 * 255 = 127.5 rounds to 128. Without the limit, 2 * 255 = 510 would not fit a byte.
    DvarValue color = Dvar_StringToValue(DVAR_TYPE_COLOR, any, "2 -1 0.5 1");
    EXPECT_EQ(color.color[0], 255);
    EXPECT_EQ(color.color[1], 0);
    EXPECT_EQ(color.color[2], 128);
    EXPECT_EQ(color.color[3], 255);
    // A NaN compares false with both bounds, so a limit written as two plain comparisons can let
    // it through, and converting it to an integer is undefined in C++. The result is pinned to 0
    // here.
    DvarValue nan = Dvar_StringToValue(DVAR_TYPE_COLOR, any, "nan nan");
    EXPECT_EQ(nan.color[0], 0);
}

TEST_F(DvarRegistryTest, DomainTexts)
{
    struct Case
    {
        uint8_t type;
        DvarLimits domain;
        const char* text;
    };
    // The extreme values of the type stand for "no bound on this side". With INT_MIN to 5 the text
    // names just the upper bound, with -2 to INT_MAX just the lower one, and with both extremes
    // neither.
    auto ints = [](int min, int max)
    {
        DvarLimits d{};
        d.integer.min = min;
        d.integer.max = max;
        return d;
    };
    // For floats the open ends are -FLT_MAX and FLT_MAX. FLT_MIN would not do as a lower end,
    // because it is the smallest positive normal value. The vector types use the same pair as the
    // bounds of their components.
    auto floats = [](float min, float max)
    {
        DvarLimits d{};
        d.value.min = min;
        d.value.max = max;
        return d;
    };
    DvarLimits lowHigh{};
    lowHigh.enumeration.stringCount = 2;
    lowHigh.enumeration.strings = g_lowHigh;
    // The last row passes DVAR_TYPE_COUNT, which is no type of a dvar: the text must then be empty
    // and not left over from the row before. The printed form of that row is still a line, made of
    // the two-space indent and the newline alone.
    const Case cases[] = {
        {DVAR_TYPE_BOOL, {}, "Domain is 0 or 1"},
        {DVAR_TYPE_INT, ints(INT_MIN, INT_MAX), "Domain is any integer"},
        {DVAR_TYPE_INT, ints(INT_MIN, 5), "Domain is any integer 5 or smaller"},
        {DVAR_TYPE_INT, ints(-2, INT_MAX), "Domain is any integer -2 or bigger"},
        {DVAR_TYPE_INT, ints(0, 5), "Domain is any integer from 0 to 5"},
        {DVAR_TYPE_FLOAT, floats(-FLT_MAX, FLT_MAX), "Domain is any number"},
        {DVAR_TYPE_FLOAT, floats(-FLT_MAX, 1.5f), "Domain is any number 1.5 or smaller"},
        {DVAR_TYPE_FLOAT, floats(0.5f, FLT_MAX), "Domain is any number 0.5 or bigger"},
        {DVAR_TYPE_FLOAT, floats(0.0f, 1.0f), "Domain is any number from 0 to 1"},
        {DVAR_TYPE_FLOAT_3, floats(-FLT_MAX, FLT_MAX), "Domain is any 3D vector"},
        {DVAR_TYPE_FLOAT_2, floats(-FLT_MAX, 1.0f), "Domain is any 2D vector with components 1 or smaller"},
        {DVAR_TYPE_FLOAT_4, floats(-1.0f, FLT_MAX), "Domain is any 4D vector with components -1 or bigger"},
        {DVAR_TYPE_FLOAT_3, floats(0.0f, 1.0f), "Domain is any 3D vector with components from 0 to 1"},
        {DVAR_TYPE_STRING, {}, "Domain is any text"},
        {DVAR_TYPE_COLOR, {}, "Domain is any 4-component color, in RGBA format"},
        {DVAR_TYPE_ENUM, lowHigh, "Domain is one of the following:\n   0: low\n   1: high"},
        {DVAR_TYPE_COUNT, {}, ""},
    };
    for (const Case& c : cases)
    {
        char buffer[256];
        EXPECT_STREQ(Dvar_DomainToString(c.type, c.domain, buffer, sizeof(buffer)), c.text);
        // The printed domain line is the same text, however it is put together.
        MarkConsole();
        Dvar_PrintDomain(c.type, c.domain);
        EXPECT_EQ(ConsoleText(), std::string("  ") + c.text + "\n");
    }
    // The heading takes 31 characters and the line for "low", with its leading newline, 10 more,
    // which makes 41. The line for "high" needs another 11, and 52 characters plus the terminator
    // do not fit 48 bytes, so that line is left out whole. The heading is not counted, hence one
    // line.
    char small[48];
    int lines = -1;
    Dvar_DomainToString_GetLines(DVAR_TYPE_ENUM, lowHigh, small, sizeof(small), &lines);
    EXPECT_STREQ(small, "Domain is one of the following:\n   0: low");
    EXPECT_EQ(lines, 1);
}

// The expected text is built here with snprintf, independently of the registry, and compared for
// each pair of name count and buffer size. The 300-character name ends the text over a long run of
// sizes: the short names after it are not tried, even where they would fit.
TEST_F(DvarRegistryTest, AnEnumerationsDomainIsItsFormattedLinesCutToWholeLines)
{
    // Twelve names (two-digit indexes), one long and one missing, against every buffer size that cuts
    // the text somewhere: the heading, then "\n  %2i: %s" per name while the whole line fits.
    std::string longName(300, 'n');
    const char* names[] = {"a", "bb", nullptr, "dddd", longName.c_str(), "f", "g", "h", "i", "j", "kk", "l"};
    DvarLimits domain{};
    domain.enumeration.strings = names;
    for (int count : {0, 1, 12})
    {
        domain.enumeration.stringCount = count;
        for (int size = 1; size <= 420; ++size)
        {
            std::vector<char> expected(static_cast<size_t>(size));
            int expectedLines = 0;
            // snprintf returns the length the whole heading needs, 31, even when the buffer is
            // smaller. The loop's test of pos against size therefore also covers a heading that
            // was cut, and keeps room at 1 or more inside the loop.
            int pos = snprintf(expected.data(), size_t(size), "Domain is one of the following:");
            for (int i = 0; pos < size && i < count; ++i)
            {
                int room = size - pos;
                int written = snprintf(expected.data() + pos, size_t(room), "\n  %2i: %s", i, names[i]);
                // A result equal to room is already too long, because the terminator needs a byte.
                // With size 48, "a" takes 8 characters and moves pos from 31 to 39, leaving 9; the
                // line for "bb" is exactly 9 long, so it is dropped. Writing the zero at pos
                // removes the part snprintf had already put there.
                if (written >= room)
                {
                    expected[size_t(pos)] = 0;
                    break;
                }
                pos += written;
                ++expectedLines;
            }
            std::vector<char> text(static_cast<size_t>(size));
            // -1 can never be a real count, so a call that left the count unwritten would fail the
            // comparison, also where no line fits and 0 is expected.
            int lines = -1;
            Dvar_DomainToString_GetLines(DVAR_TYPE_ENUM, domain, text.data(), size, &lines);
            ASSERT_STREQ(text.data(), expected.data()) << count << " names, buffer " << size;
            ASSERT_EQ(lines, expectedLines) << count << " names, buffer " << size;
        }
    }
}

TEST_F(DvarRegistryTest, SettingOutsideTheDomainIsRefused)
{
    const dvar_s* dvar = Dvar_RegisterInt("s_range", 3, 0, 5, 0, "");
    // ConsoleText gives what was printed since the mark and moves the mark on, so the second
    // expectation in this test sees the enum's message alone, without another MarkConsole.
    MarkConsole();
    Dvar_SetInt(dvar, 9);
    EXPECT_EQ(dvar->current.integer, 3);
    EXPECT_EQ(ConsoleText(),
              "'9' is not a valid value for dvar 's_range'\n  Domain is any integer from 0 to 5\n");

    const dvar_s* mode = Dvar_RegisterEnum("s_mode", g_lowHigh, 1, 0, "");
    // The current value is moved away from the default first, so that the two possible outcomes
    // can be told apart: keeping it would leave 0, while falling back to the reset value gives 1.
    // A refused integer, as above, keeps its current value; unknown text for an enum goes to the
    // default.
    Dvar_SetInt(mode, 0);
    Dvar_SetFromString(mode, "bogus");
    EXPECT_EQ(mode->current.integer, 1); // the reset value
    EXPECT_EQ(ConsoleText(), "'bogus' is not a valid value for dvar 's_mode'\n"
                             "  Domain is one of the following:\n   0: low\n   1: high\n");
}

TEST_F(DvarRegistryTest, ProtectedDvarsRefuseConsoleAndScriptButNotCode)
{
    const dvar_s* rom = Dvar_RegisterInt("p_rom", 1, 0, 9, DVAR_ROM, "");
    const dvar_s* init = Dvar_RegisterInt("p_init", 1, 0, 9, DVAR_INIT, "");
    const dvar_s* cheat = Dvar_RegisterInt("p_cheat", 1, 0, 9, DVAR_CHEAT, "");
    // Cheat protection depends on this dvar, so it is switched off before the attempts; the
    // read-only and write-protected refusals are expected under the same setting. The three
    // refused sets use both the external and the script source.
    Dvar_SetBool(dvar_cheats, false);
    MarkConsole();
    Dvar_SetIntFromSource(rom, 2, DVAR_SOURCE_EXTERNAL);
    Dvar_SetIntFromSource(init, 2, DVAR_SOURCE_SCRIPT);
    Dvar_SetIntFromSource(cheat, 2, DVAR_SOURCE_EXTERNAL);
    EXPECT_EQ(ConsoleText(),
              "p_rom is read only.\np_init is write protected.\np_cheat is cheat protected.\n");
    Dvar_SetIntFromSource(cheat, 3, DVAR_SOURCE_SCRIPT); // scripts may set cheat dvars
    EXPECT_EQ(cheat->current.integer, 3);
    // Dvar_SetInt names no source and counts as a change made by code, so none of the three flags
    // holds it back. This also moves the cheat dvar to 7, which gives the cheat state call below
    // something to bring back to the default 1.
    for (const dvar_s* dvar : {rom, init, cheat})
    {
        Dvar_SetInt(dvar, 7);
        EXPECT_EQ(dvar->current.integer, 7) << dvar->name;
    }
    Dvar_SetCheatState();
    EXPECT_EQ(cheat->current.integer, 1);
}

TEST_F(DvarRegistryTest, LatchedValuesWaitForTheRestart)
{
    const dvar_s* dvar = Dvar_RegisterInt("l_size", 1, 0, 9, DVAR_LATCH, "");
    MarkConsole();
    // A set from outside to a latched dvar goes to the latched slot alone and is announced. The
    // value counts as waiting for as long as latched and current differ.
    Dvar_SetIntFromSource(dvar, 4, DVAR_SOURCE_EXTERNAL);
    EXPECT_EQ(dvar->current.integer, 1);
    EXPECT_EQ(dvar->latched.integer, 4);
    EXPECT_TRUE(Dvar_HasLatchedValue(dvar));
    EXPECT_TRUE(Dvar_AnyLatchedValues());
    EXPECT_EQ(ConsoleText(), "l_size will be changed upon restarting.\n");
    // Asking for the value that is already current withdraws the waiting 4: latched equals current
    // again, nothing is pending and nothing is printed.
    Dvar_SetIntFromSource(dvar, 1, DVAR_SOURCE_EXTERNAL);
    EXPECT_EQ(ConsoleText(), "");
    EXPECT_FALSE(Dvar_HasLatchedValue(dvar));

    Dvar_SetIntFromSource(dvar, 5, DVAR_SOURCE_EXTERNAL);
    // Registering the name again is the point at which a waiting value is taken over. The 5 moves
    // into current, and is not replaced by the default 1 passed here.
    Dvar_RegisterInt("l_size", 1, 0, 9, DVAR_LATCH, "");
    EXPECT_EQ(dvar->current.integer, 5);
    EXPECT_FALSE(Dvar_HasLatchedValue(dvar));
}

TEST_F(DvarRegistryTest, ModifiedMarksOnlyRealChanges)
{
    const dvar_s* dvar = Dvar_RegisterString("m_name", "player", DVAR_USERINFO, "");
    // The global gathers the flags of changed dvars, so it is emptied after the registration;
    // otherwise bits set earlier could hide whether the sets below add any. Setting the text
    // already held adds nothing, while a real change adds the dvar's own flags, here
    // DVAR_USERINFO.
    dvar_modifiedFlags = 0;
    Dvar_SetString(dvar, "player");
    EXPECT_FALSE(dvar->modified);
    EXPECT_EQ(dvar_modifiedFlags, 0);
    Dvar_SetString(dvar, "other");
    EXPECT_TRUE(dvar->modified);
    EXPECT_EQ(dvar_modifiedFlags, DVAR_USERINFO);
    Dvar_ClearModified(dvar);
    EXPECT_FALSE(dvar->modified);
}

// A change is logged to the log file only: the console history keeps its line, cut to a line's size,
// and the console itself is not told.
TEST_F(DvarRegistryTest, EachChangeLeavesALogLineInTheHistoryOnly)
{
    // com_consoleBufferCurLine is the line to be written next, so the newest one lies just before
    // it in the ring. The line count is added before subtracting 1 so that a current line of 0
    // leads to the last line and not to index -1.
    auto newestLine = []
    {
        return std::string(
            com_consoleBuffer[(com_consoleBufferCurLine + CONSOLE_BUFFER_LINES - 1) % CONSOLE_BUFFER_LINES]);
    };
    const dvar_s* value = Dvar_RegisterFloat("log_value", 0.5f, 0.0f, 1.0f, 0, "");
    MarkConsole();
    Dvar_SetFloat(value, 0.25f);
    EXPECT_EQ(newestLine(), "      dvar set log_value 0.25\n");
    Dvar_SetFloat(value, 1.0f / 3.0f);
    EXPECT_EQ(newestLine(), "      dvar set log_value 0.333333\n");
    Dvar_SetInt(Dvar_RegisterInt("log_count", 0, -5, 5, 0, ""), -4);
    EXPECT_EQ(newestLine(), "      dvar set log_count -4\n");
    Dvar_SetBool(Dvar_RegisterBool("log_flag", false, 0, ""), true);
    EXPECT_EQ(newestLine(), "      dvar set log_flag 1\n");
    const std::string text(400, 'v');
    const dvar_s* longText = Dvar_RegisterString("log_text", "", 0, "");
    Dvar_SetString(longText, text.c_str());
    // The text of 400 characters is longer than a history line, so the entry keeps
    // CONSOLE_BUFFER_LINE_SIZE - 1 characters, with the last byte left for the terminator. The
    // closing newline is among what is cut. The short set that follows shows that the next entry
    // is whole again.
    EXPECT_EQ(newestLine(), ("      dvar set log_text " + text).substr(0, CONSOLE_BUFFER_LINE_SIZE - 1));
    Dvar_SetString(longText, "short");
    EXPECT_EQ(newestLine(), "      dvar set log_text short\n");
    EXPECT_EQ(ConsoleText(), "");
}

TEST_F(DvarRegistryTest, StringSlotsShareCopiesAndReleaseThem)
{
    const dvar_s* dvar = Dvar_RegisterString("str_slots", "default", 0, "");
    // Pointers are compared on purpose, not texts. Equal texts in the slots of a dvar share one
    // stored copy, so going back to "default" must give the very pointer that reset holds.
    EXPECT_EQ(dvar->current.string, dvar->reset.string);
    Dvar_SetString(dvar, "changed");
    EXPECT_NE(dvar->current.string, dvar->reset.string);
    EXPECT_EQ(dvar->current.string, dvar->latched.string);
    Dvar_SetString(dvar, "default");
    EXPECT_EQ(dvar->current.string, dvar->reset.string);
    // An id of 0 means the string table holds no such text. "changed" was in both the current and
    // the latched slot, so both have to let go of it before it can disappear.
    EXPECT_EQ(SL_FindString("changed", SCRIPTINSTANCE_SERVER), 0u); // released

    // Text set on a string dvar is cut to 1023 characters, which with the terminator makes 1024
    // bytes. A caller that needs longer text cannot keep it in a dvar.
    std::string longText(2000, 'x');
    Dvar_SetString(dvar, longText.c_str());
    EXPECT_EQ(strlen(dvar->current.string), 1023u);

    // The shutdown also has to release the reset slot: "default" was still held there after the
    // current value had been replaced by the long text.
    Dvar_Shutdown();
    EXPECT_EQ(SL_FindString("default", SCRIPTINSTANCE_SERVER), 0u);
}

TEST_F(DvarRegistryTest, AnExternalDvarIsReinterpretedByItsCode)
{
    Dvar_SetCommand("ext_count", "7");
    const dvar_s* dvar = Dvar_FindVar("ext_count");
    ASSERT_NE(dvar, nullptr);
    EXPECT_EQ(dvar->flags, DVAR_EXTERNAL);
    EXPECT_EQ(dvar->type, DVAR_TYPE_STRING);
    EXPECT_STREQ(dvar->description, "External Dvar");

    // A named array gives an address to compare with: the record must end up pointing at the name
    // of the code that registers it, not at the one made for the console command. It is static
    // because the record keeps that pointer.
    static const char codeName[] = "ext_count";
    // The text "7" set from outside is read again as an integer and limited to the domain 0 to 5,
    // which gives 5. The default comes from the code, 2, and DVAR_EXTERNAL is gone from the flags
    // once code has claimed the dvar.
    EXPECT_EQ(Dvar_RegisterInt(codeName, 2, 0, 5, DVAR_ARCHIVE, "count"), dvar);
    EXPECT_EQ(dvar->type, DVAR_TYPE_INT);
    EXPECT_EQ(dvar->current.integer, 5); // clamped
    EXPECT_EQ(dvar->reset.integer, 2);
    EXPECT_EQ(dvar->flags, DVAR_ARCHIVE);
    EXPECT_EQ(dvar->name, codeName);
}

TEST_F(DvarRegistryTest, ReadOnlyAndCheatDvarsTakeTheirDefaultOnRegistration)
{
    Dvar_SetBool(dvar_cheats, false);
    Dvar_SetCommand("ro_value", "3");
    Dvar_SetCommand("cheat_value", "3");
    Dvar_SetCommand("free_value", "3");
    // All three names were given "3" before any code registered them. The read-only one, and the
    // cheat one while cheats are off, drop that for the default 1, so setting a name early is no
    // way round the protection. The plain one keeps 3.
    EXPECT_EQ(Dvar_RegisterInt("ro_value", 1, 0, 9, DVAR_ROM, "")->current.integer, 1);
    EXPECT_EQ(Dvar_RegisterInt("cheat_value", 1, 0, 9, DVAR_CHEAT, "")->current.integer, 1);
    EXPECT_EQ(Dvar_RegisterInt("free_value", 1, 0, 9, 0, "")->current.integer, 3);
}

TEST_F(DvarRegistryTest, TheAutoExecGivesSavedDvarsTheirDefault)
{
    // The mark is in force only while the command runs and is off again before the registration,
    // so the record itself must remember where its value came from. For a saved dvar that value,
    // 4, then becomes the default too, so a later reset returns to 4 and not to the code's 1.
    Dvar_SetInAutoExec(true);
    Dvar_SetCommand("ax_level", "4");
    Dvar_SetInAutoExec(false);
    const dvar_s* dvar = Dvar_RegisterInt("ax_level", 1, 0, 9, DVAR_SAVED, "");
    EXPECT_EQ(dvar->current.integer, 4);
    EXPECT_EQ(dvar->reset.integer, 4);
    EXPECT_TRUE(dvar->flags & DVAR_AUTOEXEC);
}

TEST_F(DvarRegistryTest, ByNameSettersCreateExternalStrings)
{
    // No code has registered these names, so each setter makes a string dvar flagged as external
    // and stores the value as text: true becomes "1" and 0.5 becomes "0.5". Setting an existing
    // name again changes its value.
    Dvar_SetIntByName("bn_int", 12);
    Dvar_SetBoolByName("bn_bool", true);
    Dvar_SetFloatByName("bn_float", 0.5f);
    Dvar_SetStringByName("bn_string", "hello");
    EXPECT_STREQ(Dvar_GetString("bn_int"), "12");
    EXPECT_STREQ(Dvar_GetString("bn_bool"), "1");
    EXPECT_STREQ(Dvar_GetString("bn_float"), "0.5");
    EXPECT_STREQ(Dvar_GetString("bn_string"), "hello");
    EXPECT_EQ(Dvar_FindVar("bn_int")->flags, DVAR_EXTERNAL);
    Dvar_SetIntByName("bn_int", 13);
    EXPECT_STREQ(Dvar_GetString("bn_int"), "13");
}

TEST_F(DvarRegistryTest, ResetsByFlagAndScriptInfo)
{
    const dvar_s* saved = Dvar_RegisterInt("rs_saved", 1, 0, 9, DVAR_SAVED, "");
    const dvar_s* other = Dvar_RegisterInt("rs_other", 1, 0, 9, DVAR_SCRIPTINFO, "");
    Dvar_SetInt(saved, 5);
    Dvar_SetInt(other, 5);
    // The first argument is a mask: a dvar with a matching flag returns to its default, and the
    // other one stays at 5. Dvar_ResetScriptInfo takes away the flag itself, which leaves no flags
    // on a dvar that had just that one.
    Dvar_ResetDvars(DVAR_SAVED, DVAR_SOURCE_INTERNAL);
    EXPECT_EQ(saved->current.integer, 1);
    EXPECT_EQ(other->current.integer, 5);
    Dvar_ResetScriptInfo();
    EXPECT_EQ(other->flags, 0);
}

// A reset of every dvar from the console's source (a profile change) resets what the console may set,
// latches what it latches, and passes over, without a word, what it may not set: the read-only, the
// write-protected and, while cheats are off, the cheat dvars.
TEST_F(DvarRegistryTest, AResetFromOutsidePassesOverWhatOutsideMayNotSet)
{
    const dvar_s* plain = Dvar_RegisterInt("ro_plain", 1, 0, 9, DVAR_ARCHIVE, "");
    const dvar_s* latched = Dvar_RegisterInt("ro_latched", 1, 0, 9, DVAR_LATCH, "");
    const dvar_s* rom = Dvar_RegisterInt("ro_rom", 1, 0, 9, DVAR_ROM, "");
    const dvar_s* init = Dvar_RegisterInt("ro_init", 1, 0, 9, DVAR_INIT, "");
    const dvar_s* cheat = Dvar_RegisterInt("ro_cheat", 1, 0, 9, DVAR_CHEAT, "");
    Dvar_SetBool(dvar_cheats, false);
    // These sets come from code, so they get past the protections and also past the latch: the
    // latched dvar has 5 as its current value at once. The outside reset then leaves that 5 in
    // place and puts the default 1 in the latched slot.
    for (const dvar_s* dvar : {plain, latched, rom, init, cheat})
        Dvar_SetInt(dvar, 5);
    MarkConsole();
    Dvar_ResetDvars(0xFFFF, DVAR_SOURCE_EXTERNAL);
    EXPECT_EQ(ConsoleText(), "ro_latched will be changed upon restarting.\n");
    EXPECT_EQ(plain->current.integer, 1);
    EXPECT_EQ(latched->current.integer, 5);
    EXPECT_EQ(latched->latched.integer, 1);
    for (const dvar_s* dvar : {rom, init, cheat})
        EXPECT_EQ(dvar->current.integer, 5) << dvar->name;

    // With cheats on the console may set cheat dvars, and so resets them.
    Dvar_SetBool(dvar_cheats, true);
    Dvar_ResetDvars(DVAR_CHEAT, DVAR_SOURCE_EXTERNAL);
    EXPECT_EQ(cheat->current.integer, 1);
    EXPECT_EQ(ConsoleText(), "");
}

// The globals a table fills, one per row, and a table with a row of each type.
const dvar_s* g_rowDvars[9];
// The rows store the addresses of the holders, not their contents, which is why the table can be
// constexpr although the pointers are filled at run time. The last row has no holder, so its dvar
// is registered but can be reached by name only.
constexpr DvarTableRow kRowOfEachType[] = {
    Dvar_BoolRow(&g_rowDvars[0], "r_bool", true, DVAR_ARCHIVE, "a flag"),
    Dvar_IntRow(&g_rowDvars[1], "r_int", -3, -7, 9, DVAR_CHEAT, "an integer"),
    Dvar_FloatRow(&g_rowDvars[2], "r_float", 0.25f, -1.5f, 2.0f, DVAR_SAVED, "a float"),
    Dvar_Vec2Row(&g_rowDvars[3], "r_vec2", 1.0f, 2.5f, -3.0f, 4.0f, 0, "two floats"),
    Dvar_Vec3Row(&g_rowDvars[4], "r_vec3", 1.0f, 2.0f, 3.0f, -5.0f, 6.0f, 0, "three floats"),
    Dvar_Vec4Row(&g_rowDvars[5], "r_vec4", 1.0f, 2.0f, 3.0f, 4.0f, -7.0f, 8.0f, 0, "four floats"),
    Dvar_StringRow(&g_rowDvars[6], "r_string", "some text", DVAR_ROM, "a text"),
    Dvar_EnumRow(&g_rowDvars[7], "r_enum", g_lowHigh, 1, DVAR_LATCH, "a choice"),
    Dvar_ColorRow(&g_rowDvars[8], "r_color", 1.0f, 0.5f, 0.25f, 0.0f, 0, "a colour"),
    Dvar_BoolRow(nullptr, "r_unkept", true, 0, "kept by no one"),
};

TEST_F(DvarRegistryTest, ATableRowRegistersWhatItsOwnCallWould)
{
    Dvar_RegisterTable(kRowOfEachType);
    // The order must follow the rows of the table, since entries are compared by index. The names
    // differ in their prefix, so that these are separate records and not the table's own found
    // again. The row without a holder has no counterpart here and is checked by name at the end.
    const dvar_s* direct[] = {
        Dvar_RegisterBool("d_bool", true, DVAR_ARCHIVE, "a flag"),
        Dvar_RegisterInt("d_int", -3, -7, 9, DVAR_CHEAT, "an integer"),
        Dvar_RegisterFloat("d_float", 0.25f, -1.5f, 2.0f, DVAR_SAVED, "a float"),
        Dvar_RegisterVec2("d_vec2", 1.0f, 2.5f, -3.0f, 4.0f, 0, "two floats"),
        Dvar_RegisterVec3("d_vec3", 1.0f, 2.0f, 3.0f, -5.0f, 6.0f, 0, "three floats"),
        Dvar_RegisterVec4("d_vec4", 1.0f, 2.0f, 3.0f, 4.0f, -7.0f, 8.0f, 0, "four floats"),
        Dvar_RegisterString("d_string", "some text", DVAR_ROM, "a text"),
        Dvar_RegisterEnum("d_enum", g_lowHigh, 1, DVAR_LATCH, "a choice"),
        Dvar_RegisterColor("d_color", 1.0f, 0.5f, 0.25f, 0.0f, 0, "a colour"),
    };
    static_assert(std::size(direct) == std::size(g_rowDvars));
    for (size_t i = 0; i < std::size(direct); ++i)
    {
        const dvar_s* dvar = g_rowDvars[i];
        ASSERT_EQ(dvar, Dvar_FindVar(kRowOfEachType[i].name));
        SCOPED_TRACE(dvar->name);
        EXPECT_EQ(dvar->type, direct[i]->type);
        EXPECT_EQ(dvar->flags, direct[i]->flags);
        EXPECT_STREQ(dvar->description, direct[i]->description);
        EXPECT_TRUE(Dvar_ValuesEqual(dvar->type, dvar->current, direct[i]->current));
        EXPECT_TRUE(Dvar_ValuesEqual(dvar->type, dvar->reset, direct[i]->reset));
        // Which limits mean anything depends on the type, so the domains are compared by their
        // texts. Each side has its own buffer: with a shared one the second call would overwrite
        // the first and the comparison would always succeed.
        char rowDomain[256];
        char directDomain[256];
        EXPECT_STREQ(
            Dvar_DomainToString(dvar->type, dvar->domain, rowDomain, sizeof(rowDomain)),
            Dvar_DomainToString(direct[i]->type, direct[i]->domain, directDomain, sizeof(directDomain)));
    }
    EXPECT_TRUE(Dvar_GetBool("r_unkept"));
}

TEST_F(DvarRegistryTest, EmptyingTheRegistryClearsWhatItsTablesFilled)
{
    Dvar_RegisterTable(kRowOfEachType);
    const dvar_s* other = Dvar_RegisterInt("r_own", 1, 0, 2, 0, "kept by its module");
    // The shutdown clears a holder only if it still points at the record its table gave it.
    // Clearing it regardless would wipe out a pointer that other code has put there since.
    g_rowDvars[1] = other; // a holder since given another record stays as it is
    Dvar_Shutdown();
    EXPECT_EQ(g_rowDvars[0], nullptr);
    EXPECT_EQ(g_rowDvars[1], other);
    for (size_t i = 2; i < std::size(g_rowDvars); ++i)
        EXPECT_EQ(g_rowDvars[i], nullptr) << i;
    Dvar_ResetForTest();
    // The next registration reuses the slots; the table's variables name the new records.
    Dvar_RegisterBool("r_first", false, 0, "takes the first slot");
    Dvar_RegisterTable(kRowOfEachType);
    ASSERT_NE(g_rowDvars[0], nullptr);
    EXPECT_STREQ(g_rowDvars[0]->name, "r_bool");
}

TEST_F(DvarRegistryTest, NamesAreVisitedInOrder)
{
    Dvar_RegisterBool("zeta", false, 0, "");
    Dvar_RegisterBool("Alpha", false, 0, "");
    Dvar_RegisterBool("mid", false, 0, "");
    // The callback captures nothing, so it gathers the names in a static string, which is cleared
    // first because it keeps its contents between runs. "dedicated" and "sv_cheats" in the
    // expected list are already registered when the test starts.
    static std::string names;
    names.clear();
    Dvar_ForEachName([](const char* name) { names += std::string(name) + ","; });
    EXPECT_EQ(names, "Alpha,dedicated,mid,sv_cheats,zeta,");
    EXPECT_TRUE(Dvar_IsValidName("ok_name9"));
    EXPECT_FALSE(Dvar_IsValidName("bad-name"));
    // The bytes C3 and A9 lie outside ASCII and are negative where char is signed. They must be
    // refused as any other sign that is not a letter, digit or underscore, whatever the locale
    // says about them.
    EXPECT_FALSE(Dvar_IsValidName("caf\xC3\xA9"));
    EXPECT_FALSE(Dvar_IsValidName(nullptr));
}

// A number's text is its "%g" (or "%i") text, for values seen before and new ones alike, and stays put in
// its formatting buffer as va's text would.
TEST_F(DvarRegistryTest, NumberTextsAreTheirFormattedTexts)
{
    const dvar_s* f = Dvar_RegisterFloat("nt_float", 0.0f, -std::numeric_limits<float>::max(),
                                         std::numeric_limits<float>::max(), 0, "");
    const dvar_s* v = Dvar_RegisterVec3("nt_vec", 0.0f, 0.0f, 0.0f, -1e30f, 1e30f, 0, "");
    const dvar_s* c = Dvar_RegisterColor("nt_color", 0.0f, 0.0f, 0.0f, 0.0f, 0, "");
    const dvar_s* n = Dvar_RegisterInt("nt_int", 0, INT_MIN, INT_MAX, 0, "");
    char expected[128];
    // The values repeat after 150 steps, so each comes up twice in a round and again in the second
    // round. Texts are thereby checked both when a number is new and when it has been seen before.
    for (int round = 0; round < 2; ++round)
    {
        for (int i = 0; i < 300; ++i)
        {
            float x = float(i % 150) * 0.37f - 20.0f;
            Dvar_SetFloat(f, x);
            snprintf(expected, sizeof(expected), "%g", x);
            EXPECT_STREQ(Dvar_DisplayableValue(f), expected);
            Dvar_SetVec3(v, x, -x, x * 1e7f);
            snprintf(expected, sizeof(expected), "%g %g %g", x, -x, x * 1e7f);
            // This pointer is kept on purpose while the colour and the integer are turned into
            // text, and is compared again at the end of the step.
            const char* held = Dvar_DisplayableValue(v);
            EXPECT_STREQ(held, expected);
            Dvar_SetColor(c, float(i % 7) / 6.0f, 0.5f, 1.0f, float(i % 3) / 2.0f);
            const dvar_s* colorDvar = c;
            // The expected text starts from the stored bytes, not from the floats that were set,
            // because storing rounds: 1/6 * 255 = 42.5 cannot be kept in a byte.
            snprintf(expected, sizeof(expected), "%g %g %g %g", colorDvar->current.color[0] * 0.003921569f,
                     colorDvar->current.color[1] * 0.003921569f, colorDvar->current.color[2] * 0.003921569f,
                     colorDvar->current.color[3] * 0.003921569f);
            EXPECT_STREQ(Dvar_DisplayableValue(c), expected);
            // The factor spreads the numbers over nearly the whole range of int without overflow:
            // the largest size is 150 * 14316557 = 2147483550, just under INT_MAX at 2147483647.
            int k = (i - 150) * 14316557;
            Dvar_SetInt(n, k);
            snprintf(expected, sizeof(expected), "%i", k);
            EXPECT_STREQ(Dvar_DisplayableValue(n), expected);
            snprintf(expected, sizeof(expected), "%g %g %g", x, -x, x * 1e7f);
            EXPECT_STREQ(held, expected) << "a text is not overwritten by the next few";
        }
    }
    Dvar_SetFloat(f, -std::numeric_limits<float>::max());
    EXPECT_STREQ(Dvar_DisplayableValue(f), "-3.40282e+38");
    // INT_MIN has no positive counterpart in int, so code that writes a minus sign and then
    // negates the number would overflow here. The list that follows covers the change of sign and
    // the steps from one digit count to the next.
    Dvar_SetInt(n, INT_MIN);
    EXPECT_STREQ(Dvar_DisplayableValue(n), "-2147483648");
    for (int k : {INT_MIN + 1, -10, -9, -1, 0, 1, 9, 10, 99, 100, 1000000000, INT_MAX})
    {
        Dvar_SetInt(n, k);
        snprintf(expected, sizeof(expected), "%i", k);
        EXPECT_STREQ(Dvar_DisplayableValue(n), expected);
    }
}

// The order is kept between listings: records added since (a few, or many at once) take their places.
TEST_F(DvarRegistryTest, NamesAddedBetweenListingsAreVisitedInOrder)
{
    static std::vector<std::string> visited;
    // The names come back in the registry's order and are compared with a copy sorted without
    // regard to case. The count is checked too, since a listing that skipped or repeated a name
    // could still be in order.
    auto visit = []
    {
        visited.clear();
        Dvar_ForEachName([](const char* name) { visited.emplace_back(name); });
        std::vector<std::string> sorted = visited;
        std::sort(sorted.begin(), sorted.end(),
                  [](const std::string& a, const std::string& b)
                  { return strcasecmp(a.c_str(), b.c_str()) < 0; });
        EXPECT_EQ(visited, sorted);
        EXPECT_EQ(int(visited.size()), Dvar_GetCount());
    };
    visit();
    // "Mid", "mie" and "MIC" differ in case and in their last letter, so a comparison by bytes
    // would put them wrongly: "MIC" would come before "aaa". "aaa" and "zzz" have to go to the two
    // ends of a list that already has entries.
    for (const char* name : {"Mid", "aaa", "zzz", "mie", "MIC"})
        Dvar_RegisterBool(name, false, 0, "");
    visit();
    EXPECT_EQ(visited.front(), "aaa");
    EXPECT_EQ(visited.back(), "zzz");
    char name[16];
    for (int i = 0; i < 40; ++i)
    {
        snprintf(name, sizeof(name), "n%02d_%c", (i * 17) % 40, 'a' + i % 26);
        Dvar_RegisterInt(name, i, 0, 100, 0, "");
        if (i == 3 || i == 30)
            visit();
    }
    visit();
    // A name registered again in another case keeps its place.
    Dvar_RegisterBool("mid", true, 0, "");
    visit();
}

TEST_F(DvarRegistryTest, OneDvarPastThePoolIsFatal)
{
    char name[32];
    // The count starts at what is already registered, so the loop fills exactly the rest of the
    // pool. The name buffer is reused on each pass, which works because a dvar set by name does
    // not depend on the caller's buffer; finding "pool_7" at the end relies on that.
    for (int i = Dvar_GetCount(); i < DVAR_COUNT_MAX; ++i)
    {
        snprintf(name, sizeof(name), "pool_%d", i);
        Dvar_SetIntByName(name, i);
    }
    EXPECT_EQ(Dvar_GetCount(), DVAR_COUNT_MAX);
    EXPECT_COM_ERROR(ERR_FATAL, "Can't create dvar 'pool_last': 2560 dvars already exist",
                     Dvar_RegisterBool("pool_last", true, 0, ""));
    EXPECT_EQ(Dvar_FindVar("pool_7")->current.string, std::string("7"));
}

TEST_F(DvarRegistryTest, TheLockCountsReadersAndOneWriter)
{
    Sys_LockRead(&g_dvarCritSect);
    Sys_LockRead(&g_dvarCritSect);
    EXPECT_EQ(g_dvarCritSect.readCount.load(), 2);
    // This lookup runs while two read locks are held, so it must not need the lock for itself
    // alone. Both are given back before the write lock is taken, since a writer has to wait until
    // no reader is left.
    EXPECT_NE(Dvar_FindVar("sv_cheats"), nullptr); // readers share the lock
    Sys_UnlockRead(&g_dvarCritSect);
    Sys_UnlockRead(&g_dvarCritSect);
    Sys_LockWrite(&g_dvarCritSect);
    EXPECT_EQ(g_dvarCritSect.writeCount.load(), 1);
    EXPECT_EQ(g_dvarCritSect.readCount.load(), 0);
    Sys_UnlockWrite(&g_dvarCritSect);
    EXPECT_EQ(g_dvarCritSect.writeCount.load(), 0);
}

// Gives the reference count of a text in the server's string table, or 0 when the text is not
// there; id 0 names no string and must not reach GetRefString. The lookup adds no reference of its
// own, so calling this does not change what it measures.
unsigned int ServerRefs(const char* text)
{
    unsigned int id = SL_FindString(text, SCRIPTINSTANCE_SERVER);
    return id ? RefString_RefCount(GetRefString(SCRIPTINSTANCE_SERVER, id)) : 0;
}

// Setting a slot to the text it holds already must not add a reference each time: the count is 16 bits.
TEST_F(DvarRegistryTest, SettingTheHeldTextAgainKeepsTheReferenceCount)
{
    const dvar_s* latched = Dvar_RegisterString("ref_latched", "first", DVAR_LATCH, "");
    Dvar_SetStringFromSource(latched, "second", DVAR_SOURCE_EXTERNAL);
    const dvar_s* plain = Dvar_RegisterString("ref_plain", "a", 0, "");
    Dvar_SetString(plain, "current");
    Dvar_RegisterString("ref_reset", "one", 0, "");
    Dvar_RegisterString("ref_reset", "default", 0, "");
    // The counts are read once the slots are settled and serve as the baseline. The test asks only
    // that they stay the same, so it does not depend on how many slots share a text.
    unsigned int second = ServerRefs("second"), current = ServerRefs("current"), def = ServerRefs("default");
    for (int i = 0; i < 10; ++i)
    {
        // New string objects give the same texts at addresses other than the stored copies, so the
        // registry has to recognise them by content. The three go in by different ways: a latched
        // set from outside, a plain set from code and a repeated registration.
        std::string again[3] = {"second", "current", "default"};
        Dvar_SetStringFromSource(latched, again[0].c_str(), DVAR_SOURCE_EXTERNAL);
        Dvar_SetString(plain, again[1].c_str());
        Dvar_RegisterString("ref_reset", again[2].c_str(), 0, "");
    }
    EXPECT_EQ(ServerRefs("second"), second);
    EXPECT_EQ(ServerRefs("current"), current);
    EXPECT_EQ(ServerRefs("default"), def);
    Dvar_Shutdown();
    EXPECT_EQ(ServerRefs("second"), 0u);
    EXPECT_EQ(ServerRefs("current"), 0u);
    EXPECT_EQ(ServerRefs("default"), 0u);
}

// Registering while the string memory runs out raises its error through the registry's lock; the error's
// own prints look dvars up, and afterwards the registry works on.
TEST_F(DvarRegistryTest, AnErrorWhileRegisteringGivesTheLockBack)
{
    std::string config;
    for (int line = 0; line < 600; ++line)
    {
        // The line number in front makes every value different; equal texts would share one copy
        // and the string memory would never fill. With at most 3 + 990 = 993 characters, the
        // values also stay below the 1023 at which a dvar's text is cut.
        config += "set big" + std::to_string(line) + " " + std::to_string(line);
        for (int i = 0; i < 990; ++i)
            config += char('a' + (i * 7) % 26);
        config += "\n";
    }
    CaughtComError caught = CatchComError([&] { Run(config.c_str()); });
    EXPECT_TRUE(caught.raised);
    EXPECT_EQ(caught.code, ERR_DROP);
    EXPECT_EQ(caught.message, PLAIN_TEXT "MT_AllocIndex: failed allocation of 998 bytes for script usage");
    // The error leaves the registering code halfway through, so both counts must be back at 0
    // here. A write lock still held would block the lookups that follow.
    EXPECT_EQ(g_dvarCritSect.writeCount.load(), 0);
    EXPECT_EQ(g_dvarCritSect.readCount.load(), 0);
    EXPECT_NE(Dvar_FindVar("big0"), nullptr);
    int named = 0;
    // A record whose creation was broken off must not appear in the listing, where its name could
    // be null. The count after it shows that some of the 600 names did not get in, while "big0",
    // set before the memory ran out, is still found.
    Dvar_ForEachName([](const char* name) { EXPECT_NE(name, nullptr); });
    for (int i = 0; i < 600; ++i)
        named += Dvar_FindVar(("big" + std::to_string(i)).c_str()) != nullptr;
    EXPECT_LT(named, 600);
    EXPECT_NE(Dvar_RegisterBool("after_error", true, 0, ""), nullptr);
}
} // namespace
