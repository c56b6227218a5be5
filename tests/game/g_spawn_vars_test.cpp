// The map entity string read into spawn variables: each limit and error of the parser, the shared parse
// point and the memory bracket around it, key lookups with their defaults, escapes and the vector text.
#include "game/g_spawn_vars.h"

#include "collision/cm_types.h"
#include "core/dvar_fixture.h"
#include "core/pmem.h"
#include "database/xasset.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// Expected messages are compared with this character in front. Kept as its own string, the hex
// escape ends here; written inside a longer literal it would also take in a following letter from
// a to f.
const std::string kPlain = "\x15";

// The fixture lends the collision model a private MapEnts whose text lives in text_. Attach fills
// it and resets the parse point, and each G_ParseSpawnVars call then advances that shared pointer
// and refills the record. The globals cm, level and g_entityBeginParsePoint outlive a test, so
// SetUp and TearDown bracket them.
class SpawnVarsTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        savedMapEnts_ = cm.mapEnts;
        cm.mapEnts = &mapEnts_;
        level.spawnVar = {};
    }

    void TearDown() override
    {
        // The parse point points into text_, which is destroyed with the fixture, so it must not
        // outlive the test.
        g_entityBeginParsePoint = nullptr;
        // mapEnts_ is a member too, so the global has to let go of it before the fixture ends.
        cm.mapEnts = savedMapEnts_;
        DvarTest::TearDown();
    }

    // Gives the collision model this entity text and points the parse point at its start.
    void Attach(const std::string& text)
    {
        // The assignment may move the vector's storage, so the old text pointer and parse point
        // are stale until the lines below renew them.
        text_.assign(text.begin(), text.end());
        // The terminator is part of numEntityChars: "{ }" is attached with a count of 4.
        text_.push_back('\0');
        mapEnts_.entityString = text_.data();
        mapEnts_.numEntityChars = static_cast<int>(text_.size());
        // This has to follow the change of entityString, because the parse point is taken from the
        // attached text.
        G_ResetEntityParsePoint();
    }

    // Parses every block; the count of blocks read before the end or an error.
    int ParseAll(CaughtComError* caught)
    {
        // Declared outside the lambda, so the count survives when an error abandons the loop. The
        // block that raises the error is not counted, since the increment runs only after a
        // successful return.
        int blocks = 0;
        *caught = CatchComError(
            [&]
            {
                while (G_ParseSpawnVars(&spawnVar_))
                    ++blocks;
            });
        return blocks;
    }

    // Index 0 of a pair is the key, 1 the value. i must be below numSpawnVars: in a cleared record
    // the pointers are null, and a std::string cannot be built from null.
    std::string Key(int i) const { return spawnVar_.spawnVars[i][0]; }
    std::string Value(int i) const { return spawnVar_.spawnVars[i][1]; }

    SpawnVar spawnVar_ = {};

  private:
    MapEnts mapEnts_ = {};
    MapEnts* savedMapEnts_ = nullptr;
    std::vector<char> text_;
};

// n pairs "kI" "vI".
std::string Pairs(int n)
{
    // Pairs(64) takes 10 * 6 + 54 * 8 = 492 characters with terminators, far below 2,048, so it
    // reaches the pair limit without touching the character limit.
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "\"k" + std::to_string(i) + "\" \"v" + std::to_string(i) + "\"\n";
    return text;
}

// Pairs whose key and value texts with their terminators take exactly `chars` characters (4 or more):
// values of 1,000 characters while the rest leaves room for a last pair.
std::string PairsFilling(int chars)
{
    std::string text;
    // For 2,048 the values are 1,000, 1,000 and 36 characters long: 1,004 + 1,004 + 40. For 2,049
    // the last value has 37. No value reaches the 1,023 characters at which a token is cut.
    for (int key = 0; chars > 0; ++key)
    {
        // The key "kN" takes 3 characters with its terminator, an empty value 1.
        int value = chars - 4;
        // A further pair needs at least 4 characters, so 8 are held back. With 1,005 left the
        // value is 997, which leaves exactly 4 for a pair with an empty value; a value of 1,000
        // would leave 1, which no pair can fill.
        if (value > 1000)
            value = std::min(1000, chars - 8);
        // The remainder keeps the key at two characters, so the count of 3 with its terminator
        // holds for any number of pairs. Keys repeat after ten pairs, which the parser accepts.
        text += "\"k" + std::to_string(key % 10) + "\" \"" + std::string(static_cast<size_t>(value), 'x') +
                "\"\n";
        chars -= 4 + value;
    }
    return text;
}

struct ParseCase
{
    const char* what;
    std::string text;
    int blocks;        // read before the end or the error
    // Written without the leading kPlain character, which the test adds.
    const char* error; // null: the text ends cleanly
};

TEST_F(SpawnVarsTest, TheParserMeetsEachLimitAndError)
{
    // Braces are recognised by a token's first character, quoted or not, so "}y" closes a block
    // and "}" in quotes cannot be a value. The cases with one block before the error show that
    // earlier blocks are still delivered.
    const ParseCase cases[] = {
        {"empty text", "", 0, nullptr},
        {"only blanks and comments", "  // a line\n /* a block */ \n\t", 0, nullptr},
        {"braces only", "{ }", 1, nullptr},
        {"two blocks", "{ \"classname\" \"worldspawn\" }\n{ \"classname\" \"info_player_start\" }", 2,
         nullptr},
        {"a token that begins with a brace is that brace", "{x k v }y", 1, nullptr},
        {"64 pairs", "{\n" + Pairs(64) + "}", 1, nullptr},
        {"2,048 characters", "{\n" + PairsFilling(2048) + "}", 1, nullptr},
        {"a word before the block", "classname { }", 0, "G_ParseSpawnVars: found classname when expecting {"},
        {"a closing brace first", "{ } } { }", 1, "G_ParseSpawnVars: found } when expecting {"},
        {"no key and no closing brace", "{ ", 0, "G_ParseSpawnVars: EOF without closing brace"},
        {"a key without a value", "{ \"origin\" ", 0, "G_ParseSpawnVars: EOF without closing brace"},
        {"a value that is a closing brace", "{ \"model\" }", 0,
         "G_ParseSpawnVars: closing brace without data"},
        {"a quoted closing brace as a value", "{ \"model\" \"}\" }", 0,
         "G_ParseSpawnVars: closing brace without data"},
        {"a 65th pair", "{ }\n{\n" + Pairs(65) + "}", 1, "G_ParseSpawnVars: MAX_SPAWN_VARS"},
        {"2,049 characters", "{ }\n{\n" + PairsFilling(2049) + "}", 1, "G_AddSpawnVarToken: MAX_SPAWN_VARS"},
    };
    for (const ParseCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Attach(c.text);
        CaughtComError caught;
        // The same record serves all cases and is not cleared between them, so the 2,048 character
        // case passes only if a parse starts its counts from zero.
        EXPECT_EQ(ParseAll(&caught), c.blocks);
        EXPECT_EQ(caught.raised, c.error != nullptr);
        if (c.error)
        {
            EXPECT_EQ(caught.code, ERR_DROP);
            EXPECT_EQ(caught.message, kPlain + c.error);
        }
    }
}

TEST_F(SpawnVarsTest, ABlockFillsTheRecordInReadingOrder)
{
    // The second block mixes quoted texts, bare words and an empty quoted key. An empty key is a
    // token like any other and does not end the text.
    Attach("{ \"classname\" \"worldspawn\" }\n{\n \"origin\" \"1 2 3\"\n angles \"0 90 0\" \"\" empty }");
    ASSERT_EQ(G_ParseSpawnVars(&spawnVar_), 1);
    ASSERT_EQ(G_ParseSpawnVars(&spawnVar_), 1);
    EXPECT_TRUE(spawnVar_.spawnVarsValid);
    // A fatal check, because the lines below index pairs 0 to 2.
    ASSERT_EQ(spawnVar_.numSpawnVars, 3);
    EXPECT_EQ(Key(0), "origin");
    EXPECT_EQ(Value(0), "1 2 3");
    EXPECT_EQ(Key(1), "angles");
    EXPECT_EQ(Value(1), "0 90 0");
    EXPECT_EQ(Key(2), "");
    EXPECT_EQ(Value(2), "empty");
    // Each text follows the one before it, terminators included.
    EXPECT_EQ(spawnVar_.spawnVars[0][0], spawnVar_.spawnVarChars);
    EXPECT_EQ(spawnVar_.spawnVars[0][1], spawnVar_.spawnVarChars + 7);
    // The offsets add up text by text: "origin" 7, "1 2 3" 6, "angles" 7, "0 90 0" 7 and the empty
    // key 1, so "empty" starts at 28 and the total is 34.
    EXPECT_EQ(spawnVar_.spawnVars[2][1], spawnVar_.spawnVarChars + 7 + 6 + 7 + 7 + 1);
    EXPECT_EQ(spawnVar_.numSpawnVarChars, 7 + 6 + 7 + 7 + 1 + 6);
    // The end of the text leaves the record empty and not valid.
    EXPECT_EQ(G_ParseSpawnVars(&spawnVar_), 0);
    EXPECT_FALSE(spawnVar_.spawnVarsValid);
    EXPECT_EQ(spawnVar_.numSpawnVars, 0);
    EXPECT_EQ(spawnVar_.numSpawnVarChars, 0);
    // A null parse point marks the text as used up; it stays so until a reset.
    EXPECT_EQ(g_entityBeginParsePoint, nullptr);

    // Resetting the parse point reads the text again from its first block.
    G_ResetEntityParsePoint();
    ASSERT_EQ(G_ParseSpawnVars(&spawnVar_), 1);
    EXPECT_EQ(Value(0), "worldspawn");
}

TEST_F(SpawnVarsTest, AFullRecordRefusesThe65thKeyAndThe2049thCharacterBeforeStoringThem)
{
    Attach("{\n" + Pairs(64) + "\"k64\" \"v64\" }");
    CaughtComError caught;
    ParseAll(&caught);
    EXPECT_EQ(caught.message, kPlain + "G_ParseSpawnVars: MAX_SPAWN_VARS");
    // The 65th key raises the error while the 64 pairs already read stay intact.
    EXPECT_EQ(spawnVar_.numSpawnVars, 64);
    EXPECT_EQ(Value(63), "v63");
    const int charsOf64 = spawnVar_.numSpawnVarChars;
    // The character before the count is a terminator, so the stored texts end properly even after
    // the error.
    EXPECT_EQ(spawnVar_.spawnVarChars[charsOf64 - 1], '\0');
    // A record abandoned halfway is not marked valid, which tells it apart from a block read to
    // its closing brace.
    EXPECT_FALSE(spawnVar_.spawnVarsValid);

    Attach("{\n" + PairsFilling(2048) + "}");
    ASSERT_EQ(G_ParseSpawnVars(&spawnVar_), 1);
    // The limit is inclusive: a block may use the very last character.
    EXPECT_EQ(spawnVar_.numSpawnVarChars, MAX_SPAWN_VARS_CHARS);
    Attach("{\n" + PairsFilling(2049) + "}");
    ParseAll(&caught);
    EXPECT_EQ(caught.message, kPlain + "G_AddSpawnVarToken: MAX_SPAWN_VARS");
    // The token that does not fit is the third value, 38 characters with its terminator after
    // 2,011 already used; the count must not run past the array.
    EXPECT_LE(spawnVar_.numSpawnVarChars, MAX_SPAWN_VARS_CHARS);
}

TEST_F(SpawnVarsTest, ATokenIsCutTo1023CharactersAndToTheCallersBuffer)
{
    // The rest of a long token is dropped and not handed out as the next one: otherwise the key's
    // remaining 477 characters would be read as the value. The cut pair takes 1,024 + 1,024
    // characters and so exactly fills the record.
    Attach("{ " + std::string(1500, 'k') + " \"" + std::string(1200, 'v') + "\" }");
    ASSERT_EQ(G_ParseSpawnVars(&spawnVar_), 1);
    EXPECT_EQ(Key(0), std::string(1023, 'k'));
    EXPECT_EQ(Value(0), std::string(1023, 'v'));

    // Tokens can be read without any block around them. Four bytes hold "abc" and the terminator;
    // "def" is lost, so the next call finds the end and gives an empty string.
    Attach("abcdef");
    char small[4];
    EXPECT_EQ(G_GetEntityToken(small, sizeof(small)), 1);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(G_GetEntityToken(small, sizeof(small)), 0);
    EXPECT_STREQ(small, "");
}

TEST_F(SpawnVarsTest, LookupsFindTheFirstKeyIgnoringCaseOrGiveTheDefault)
{
    Attach("{ \"Origin\" \"1 2 3\" \"count\" \"7\" \"origin\" \"4 5 6\" \"speed\" \"2.5\" }");
    // Parsed into level.spawnVar, because G_LevelSpawnString, G_SpawnInt and G_SpawnFloat take no
    // record and read that one.
    ASSERT_EQ(G_ParseSpawnVars(&level.spawnVar), 1);
    const char* value = nullptr;
    EXPECT_EQ(G_SpawnString(&level.spawnVar, "ORIGIN", "def", &value), 1);
    EXPECT_STREQ(value, "1 2 3");
    EXPECT_EQ(G_SpawnString(&level.spawnVar, "target", "def", &value), 0);
    EXPECT_STREQ(value, "def");
    // A null default is passed through, so a caller that gives one must be ready for a null value
    // even though the call itself succeeds.
    EXPECT_EQ(G_LevelSpawnString("target", nullptr, &value), 0);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(G_LevelSpawnString("Count", nullptr, &value), 1);
    EXPECT_STREQ(value, "7");

    // The starting -1 matches no expected result, so a lookup that left the output untouched would
    // show.
    int count = -1;
    EXPECT_EQ(G_SpawnInt("count", "3", &count), 1);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(G_SpawnInt("health", "3", &count), 0);
    EXPECT_EQ(count, 3);
    // For numbers a null default yields 0, unlike the string lookup, which returns the null
    // itself.
    EXPECT_EQ(G_SpawnInt("health", nullptr, &count), 0);
    EXPECT_EQ(count, 0);
    float speed = -1.0f;
    EXPECT_EQ(G_SpawnFloat("SPEED", "1", &speed), 1);
    EXPECT_EQ(speed, 2.5f);
    EXPECT_EQ(G_SpawnFloat("radius", "0.25", &speed), 0);
    EXPECT_EQ(speed, 0.25f);

    // An empty record answers every key with the default.
    level.spawnVar = {};
    EXPECT_EQ(G_LevelSpawnString("origin", "0 0 0", &value), 0);
    EXPECT_STREQ(value, "0 0 0");
}

TEST_F(SpawnVarsTest, NewStringsReplaceEscapesAndRefuseTooLongTexts)
{
    struct EscapeCase
    {
        const char* text;
        const char* result;
    };
    // A backslash and n become a newline. A backslash before any other character becomes one
    // backslash and that character is lost, as the t in "tab\tdropped" is. A backslash at the very
    // end has nothing to consume and stays.
    const EscapeCase cases[] = {
        {"plain", "plain"},
        {"line\\nbreak", "line\nbreak"},
        {"tab\\tdropped", "tab\\dropped"},
        {"two\\\\", "two\\"},
        {"last\\", "last\\"},
        {"\\", "\\"},
        {"\\n\\n", "\n\n"},
        {"", ""},
    };
    for (const EscapeCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        const unsigned int s = G_NewString(c.text);
        EXPECT_STREQ(SL_ConvertToString(s, SCRIPTINSTANCE_SERVER), c.result);
    }
    // Equal results are one canonical string.
    EXPECT_EQ(G_NewString("a\\nb"), G_NewString("a\nb"));

    // The limit counts the terminator: 16,383 characters fit, while 16,384 are reported as a
    // length of 16385.
    const std::string longest(MAX_NEW_STRING_CHARS - 1, 'z');
    EXPECT_EQ(SL_ConvertToString(G_NewString(longest.c_str()), SCRIPTINSTANCE_SERVER), longest);
    const std::string tooLong(MAX_NEW_STRING_CHARS, 'z');
    EXPECT_COM_ERROR(ERR_DROP, kPlain + "G_NewString: len = 16385 > 16384\n", G_NewString(tooLong.c_str()));
}

TEST_F(SpawnVarsTest, VectorTextsTruncateAndTakeEightBuffersInTurn)
{
    // Truncation goes towards zero, so -2.9 becomes -2, not -3.
    const float v[3] = {1.9f, -2.9f, 3.0f};
    const char* first = vtos(v);
    EXPECT_STREQ(first, "(1 -2 3)");
    const float zero[3] = {0.0f, -0.5f, 0.5f};
    // These seven calls and the first use up the eight buffers; the ninth call writes over the
    // first. A returned text is therefore good only until eight more calls.
    for (int i = 0; i < 7; ++i)
        EXPECT_NE(vtos(zero), first);
    EXPECT_STREQ(first, "(1 -2 3)");
    const char* ninth = vtos(zero);
    EXPECT_EQ(ninth, first);
    EXPECT_STREQ(ninth, "(0 0 0)");

    // Components beyond the int range print as its ends; an undefined one as 0.
    const float wild[3] = {1e30f, -1e30f, std::nanf("")};
    EXPECT_STREQ(vtos(wild), "(2147483647 -2147483648 0)");
    // In full this text would take 37 characters; the result stops at 31, in the middle of the
    // last number.
    const float widest[3] = {-3e9f, -3e9f, -3e9f};
    EXPECT_STREQ(vtos(widest), "(-2147483648 -2147483648 -21474");
}

TEST_F(SpawnVarsTest, TheMapEntityMemoryIsOpenedAroundTheLevelStartAndFreedWithTheText)
{
    // The test needs the low side closed at the start, or the first free below would not be the
    // one with nothing open.
    ASSERT_EQ(PMem_GetAllocName(PHYS_ALLOC_LOW), nullptr);
    // Freeing with nothing open leaves the attached text alone.
    Attach("{ }");
    G_FreeMapEntity();
    EXPECT_NE(g_entityBeginParsePoint, nullptr);

    G_LoadMapEntity();
    EXPECT_STREQ(PMem_GetAllocName(PHYS_ALLOC_LOW), "MapEnt");
    Attach("{ }");
    G_FreeMapEntity();
    EXPECT_EQ(PMem_GetAllocName(PHYS_ALLOC_LOW), nullptr);
    EXPECT_EQ(g_entityBeginParsePoint, nullptr);
    // The text pointer and the parse point are cleared together, so a later parse reports the end
    // instead of reading released memory.
    EXPECT_EQ(cm.mapEnts->entityString, nullptr);
    EXPECT_EQ(G_ParseSpawnVars(&spawnVar_), 0);
}
} // namespace
