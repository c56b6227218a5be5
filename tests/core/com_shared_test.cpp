// Shared helpers: the listing filter, the message hash and the memory fill.
#include "core/q_shared.h"

#include "support/test_support.h"

#include <cstring>

namespace
{
TEST(ComFilter, MatchesAsListingsExpect)
{
    // A filter that runs out before the name does still matches, as "ab" against "abc" shows, but
    // a name that runs out first does not, as "abc" against "ab" shows.
    struct Case
    {
        const char* filter;
        const char* name;
        int caseSensitive;
        bool match;
    };
    // Ranges follow caseSensitive too: "[a-c]x" refuses "Bx" at 1 and takes it at 0.
    const Case cases[] = {
        {"*map*", "sv_mapRotation", 1, true},
        {"*map*", "cg_draw", 1, false},
        {"ab", "abc", 1, true}, // no anchor at the end
        {"[a-c]x", "bx", 1, true},
        {"[a-c]x", "dx", 1, false},
        {"[a-c]x", "Bx", 1, false},
        {"[a-c]x", "Bx", 0, true},
        {"a?c", "abc", 1, true},
        {"[[x]", "[", 1, false},
        {"[xyz]1", "y1", 1, true},
        {"r_*fog", "r_drawFog", 0, true},
        {"r_*fog", "r_drawFog", 1, false},
        {"abc", "ab", 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Com_Filter(c.filter, c.name, c.caseSensitive) != 0, c.match)
            << c.filter << " vs " << c.name << " case " << c.caseSensitive;
}

TEST(ComHashKey, StopsAtTheTextsEnd)
{
    // "config" has six characters, so a limit of 64 stops at the terminator and hashes the same
    // six; a limit of 3 hashes only "con".
    EXPECT_EQ(Com_HashKey("config", 6), Com_HashKey("config", 64));
    EXPECT_NE(Com_HashKey("config", 6), Com_HashKey("config", 3));
    // h = 'a'*119 + 'b'*120 = 11543 + 11760 = 23303; 23303 ^ (23303 >> 10) ^ (23303 >> 20)
    EXPECT_EQ(Com_HashKey("ab", 10), 23303 ^ (23303 >> 10));
}

TEST(ComMemset, ZeroesWholeLinesOnlyWhereTheyFit)
{
    // The alignment makes offsets in buf equal to offsets from a 32-byte line.
    alignas(32) static uint8_t buf[256];
    memset(buf, 0xAB, sizeof(buf));
    // Bytes 8 to 47 cover no whole line, since the one starting at 32 runs to 63.
    Com_Memset(buf + 8, 0, 40);
    EXPECT_EQ(com_memsetLineZeroBytes, 0);
    memset(buf, 0xAB, sizeof(buf));
    // Bytes 8 to 107 hold the whole lines at 32 and 64, hence 64 bytes; the ragged ends are filled
    // another way.
    Com_Memset(buf + 8, 0, 100);
    EXPECT_EQ(com_memsetLineZeroBytes, 64);
    EXPECT_EQ(buf[7], 0xAB);
    for (int i = 8; i < 108; ++i)
        ASSERT_EQ(buf[i], 0) << i;
    EXPECT_EQ(buf[108], 0xAB);
    // Four whole lines fit here, but the value is not zero, so none counts. The counter also drops
    // from 64 to 0, so it describes the latest call only.
    Com_Memset(buf, 1, 128);
    EXPECT_EQ(com_memsetLineZeroBytes, 0);
    EXPECT_EQ(buf[127], 1);
}

TEST(ComRealTime, FillsTheCalendarFields)
{
    qtime_s t = {};
    int seconds = Com_RealTime(&t);
    EXPECT_GT(seconds, 0);
    EXPECT_GE(t.tm_year, 100);
    EXPECT_GE(t.tm_mday, 1);
}
} // namespace
