// Text utilities: bounded copies and appends at their boundary, the va ring, formatting truncation,
// comparisons and wildcards, colour codes, paths and byte order.
#include "core/q_shared.h"

#include "support/test_support.h"

#include <cstring>
#include <string>

namespace
{
class QSharedTest : public EngineTest
{
};

TEST_F(QSharedTest, StrncpyzAlwaysTerminatesAtTheLastByte)
{
    char buf[4];
    memset(buf, 'x', sizeof(buf));
    // A size of 1 has room for the terminator only, so the result is empty.
    I_strncpyz(buf, "abcdef", 1);
    EXPECT_STREQ(buf, "");
    I_strncpyz(buf, "abcdef", sizeof(buf));
    EXPECT_STREQ(buf, "abc");
    I_strncpyz(buf, "ab", sizeof(buf));
    EXPECT_STREQ(buf, "ab");
}

TEST_F(QSharedTest, StrncatFillsToTheBoundaryThenRefusesAsFatal)
{
    char buf[8] = "abc";
    // The buffer has room for four more characters beside the NUL, so "defg" is added and "hij" is
    // dropped without an error.
    I_strncat(buf, sizeof(buf), "defghij");
    EXPECT_STREQ(buf, "abcdefg"); // 7 characters: the buffer is full
    EXPECT_COM_ERROR(ERR_FATAL, "\x15I_strncat: already overflowed", I_strncat(buf, sizeof(buf), "x"));
}

TEST_F(QSharedTest, VaRotatesEightBuffersPerThread)
{
    // A returned pointer holds its text through the next seven calls. The eighth call after it
    // writes to the same buffer, so text needed for longer must be copied.
    char* first = va("%d", 0);
    for (int i = 1; i < 8; ++i)
        EXPECT_NE(va("%d", i), first);
    char* ninth = va("%s", "ninth");
    EXPECT_EQ(ninth, first);
    EXPECT_STREQ(first, "ninth");
}

TEST_F(QSharedTest, VaTakes1023CharactersAndDropsOn1024)
{
    std::string exact(1023, 'a');
    // The limit counts the terminator: 1023 characters and a NUL fill 1024 bytes. One more
    // character is an error and not a silent cut.
    EXPECT_EQ(std::string(va("%s", exact.c_str())), exact);
    std::string over(1024, 'a');
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "Attempted to overrun string in call to va()",
                     va("%s", over.c_str()));
}

TEST_F(QSharedTest, SprintfTruncatesSilentlyAndReportsTheFullLength)
{
    char buf[6];
    // The result is the length the whole text needs, 8, although only five characters and the NUL
    // are stored. A result not below the buffer size therefore means a cut.
    EXPECT_EQ(Com_sprintf(buf, sizeof(buf), "%s", "abcdefgh"), 8);
    EXPECT_STREQ(buf, "abcde");
}

TEST_F(QSharedTest, SprintfPosAppendsAndPinsAtTheEndWhenCut)
{
    char buf[8] = {};
    int pos = 0;
    EXPECT_EQ(Com_sprintfPos(buf, sizeof(buf), &pos, "%s", "abc"), 3);
    EXPECT_EQ(pos, 3);
    // Only four of the five characters fit after "abc". The position stops at 7, on the
    // terminator, and not at 8, so it still indexes the buffer.
    Com_sprintfPos(buf, sizeof(buf), &pos, "%s", "defgh");
    EXPECT_STREQ(buf, "abcdefg");
    EXPECT_EQ(pos, 7);
    // With the position already at the end nothing can be added. The call returns -1 and leaves
    // the text alone.
    EXPECT_EQ(Com_sprintfPos(buf, sizeof(buf), &pos, "%s", "x"), -1);
    EXPECT_STREQ(buf, "abcdefg");
}

TEST_F(QSharedTest, CaseInsensitiveComparisonFoldsAsciiOnly)
{
    EXPECT_LT(I_stricmp("abc", "ABD"), 0);
    EXPECT_EQ(I_stricmp("ABC", "abc"), 0);
    // These two bytes are the upper and lower case of one letter in Latin-1, and they must stay
    // different.
    EXPECT_NE(I_stricmp("\xC0", "\xE0"), 0);
    EXPECT_EQ(I_strnicmp("abcX", "ABCy", 3), 0);
    EXPECT_EQ(I_strnicmp("a", "b", 0), 0);
    // The order is of the folded bytes as unsigned values, and the answer is -1, 0 or 1.
    EXPECT_EQ(I_stricmp("\x80", "a"), 1);
    EXPECT_EQ(I_stricmp("A", "\x80"), -1);
    // This fixes the direction of folding: '_' is 95 and 'a' is 97, so it sorts first. Folding to
    // upper case would compare it with 65 and reverse the answer.
    EXPECT_EQ(I_stricmp("_", "a"), -1); // '_' lies between the upper and the lower case letters
    // The first three characters match, and then the terminator sorts before 'd'.
    EXPECT_EQ(I_strnicmp("abc", "ABCD", 4), -1);
    EXPECT_EQ(I_strncmp("\x80", "a", 1), -1); // signed bytes: 0x80 is negative
    EXPECT_EQ(I_stristr("", "a"), nullptr);
    const char* hay = "Some Error here";
    EXPECT_EQ(I_stristr(hay, "error"), hay + 5);
}

TEST_F(QSharedTest, WildcardMatching)
{
    struct Case
    {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"r_*", "R_fullbright", true}, {"r_*", "cg_draw", false}, {"a?c", "abc", true},
        {"a?c", "ac", false},          {"*b*", "abc", true},      {"a*c", "abbbc", true},
        {"a*c", "abbbd", false},       {"*", "", true},           {"abc", "ABC", true},
    };
    // Zero means a match, as in an ordinary comparison. '?' needs exactly one character, so "a?c"
    // rejects "ac", while '*' also accepts none at all.
    for (const Case& c : cases)
        EXPECT_EQ(I_stricmpwild(c.pattern, c.text) == 0, c.match) << c.pattern << " vs " << c.text;
}

TEST_F(QSharedTest, ColourCodesAndCleaning)
{
    // A caret counts as a colour code only when a digit follows. The codes ^1 and ^2 have no
    // width, which leaves "red" and one plain caret.
    EXPECT_EQ(I_DrawStrlen("^1red^^2"), 4);
    char s[] = "^1ab\x01^^9c\x7f";
    // The codes ^1 and ^9 and the two control bytes vanish. The first of the doubled carets is
    // followed by another caret, not a digit, so it stays.
    EXPECT_STREQ(I_CleanStr(s), "ab^c");
    // 0x92 is the curly apostrophe in Windows-1252, which becomes a plain one.
    EXPECT_EQ(I_CleanChar(static_cast<char>(0x92)), '\'');
    EXPECT_EQ(ColorIndex('3'), 3);
    EXPECT_EQ(ColorIndex('x'), 7);
}

TEST_F(QSharedTest, PathHelpers)
{
    const char* p = "maps/a.b/c";
    // The dot belongs to a directory, so there is no extension and the result points at the end of
    // the string, not to null.
    EXPECT_EQ(Com_GetExtensionSubString(p), p + strlen(p));
    const char* q = "a.b.c";
    EXPECT_STREQ(Com_GetExtensionSubString(q), ".c");
    EXPECT_STREQ(Com_GetFilenameSubString("dir\\sub/file.txt"), "file.txt");
    char stripped[32];
    Com_StripExtension("dir/file.cfg", stripped);
    EXPECT_STREQ(stripped, "dir/file");

    char withExt[64] = "dir.x/file.cfg";
    Com_DefaultExtension(withExt, sizeof(withExt), ".dat");
    EXPECT_STREQ(withExt, "dir.x/file.cfg");
    char bare[64] = "dir.x/file";
    Com_DefaultExtension(bare, sizeof(bare), ".cfg");
    // The dot in "dir.x" does not count as an extension of the file, so the default is added.
    EXPECT_STREQ(bare, "dir.x/file.cfg");
    EXPECT_TRUE(Com_IsLegacyXModelName("XModel/foo"));
    // The prefix is matched without regard to case, but the slash must follow it directly.
    EXPECT_FALSE(Com_IsLegacyXModelName("xmodels/foo"));
}

TEST_F(QSharedTest, ByteOrderTableOnThisHost)
{
    Swap_Init();
    // On a little-endian host the Big functions swap the bytes and the Little ones return their
    // input.
    EXPECT_EQ(BigShort(0x1234), 0x3412);
    EXPECT_EQ(BigShort(static_cast<int16_t>(0x0080)), static_cast<int16_t>(0x8000));
    EXPECT_EQ(BigLong(0x12345678), 0x78563412);
    EXPECT_EQ(LittleLong(0x12345678), 0x12345678);
    EXPECT_EQ(Long64Swap(0x0102030405060708ull), 0x0807060504030201ull);
    EXPECT_EQ(FloatReadSwap(FloatWriteSwap(1.5f)), 1.5f);
    EXPECT_EQ(FloatWriteNoSwap(1.0f), 0x3F800000);
    // 1.0f is 0x3F800000. The swapped form is handed over as an integer, so the reversed bytes
    // never pass through a float.
    EXPECT_EQ(FloatWriteSwap(1.0f), 0x0000803F);
}

TEST_F(QSharedTest, LeanFractionAndItsInverse)
{
    EXPECT_EQ(GetLeanFraction(0.0f), 0.0f);
    EXPECT_EQ(GetLeanFraction(1.0f), 1.0f);
    EXPECT_EQ(GetLeanFraction(-1.0f), -1.0f);
    EXPECT_EQ(UnGetLeanFraction(1.0f), 1.0f);
    // The curve is not checked for its shape, only that the inverse brings values between the
    // fixed ends back.
    for (float f : {0.1f, 0.25f, 0.5f, 0.9f})
        EXPECT_NEAR(UnGetLeanFraction(GetLeanFraction(f)), f, 1e-6f);
}

TEST_F(QSharedTest, LeanMovesAlongTheViewsRightVector)
{
    float pos[3] = {10, 20, 30};
    AddLeanToPosition(pos, 0.0f, 0.0f, 15.0f, 16.0f);
    // A lean of zero adds no offset, whatever the roll.
    EXPECT_EQ(pos[0], 10.0f);
    // Facing +x with no roll, right is -y: a full lean moves the whole distance that way.
    AddLeanToPosition(pos, 0.0f, 1.0f, 0.0f, 16.0f);
    EXPECT_NEAR(pos[0], 10.0f, 1e-4f);
    // The full distance of 16 is taken from y: 20 - 16 = 4.
    EXPECT_NEAR(pos[1], 4.0f, 1e-4f);
    EXPECT_NEAR(pos[2], 30.0f, 1e-4f);
}

TEST_F(QSharedTest, OrientationInverseUndoesThePlacement)
{
    // The rows of the axis are a quarter turn about z, so x maps to y and y to -x. A turn is
    // needed because with an identity axis a missing transpose in the inverse would go unnoticed.
    orientation_t o = {{1, 2, 3}, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
    orientation_t inv, both;
    OrientationInvert(&o, &inv);
    OrientationConcatenate(&o, &inv, &both);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(both.origin[i], 0.0f, 1e-6f);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(both.axis[i][j], i == j ? 1.0f : 0.0f, 1e-6f);
    }
    float in[3] = {1, 0, 0}, out[3];
    OrientationPosToWorldPos(&o, in, out);
    // The point (1, 0, 0) turns into (0, 1, 0), and adding the origin (1, 2, 3) gives (1, 3, 3).
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 3.0f);
    EXPECT_FLOAT_EQ(out[2], 3.0f);
}
} // namespace
