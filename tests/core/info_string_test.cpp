// Info strings: lookups, setting and removing pairs within their limits, and filling records from them.
#include "core/info_string.h"

#include "core/dvar_fixture.h"
#include "render/render.h"
#include "support/fastfile_support.h"
#include "support/gfx_defaults.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <string>

namespace
{
// Material fields register their names: the graphics defaults hold the default material they fall back to.
class InfoStringTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        GfxDefaults_Load();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, while the base fixture is still in place.
        GfxDefaults_Unload();
        DvarTest::TearDown();
    }
};

TEST_F(InfoStringTest, ValueForKeyFindsTheFirstPairWhateverTheCase)
{
    struct Case
    {
        const char* info;
        const char* key;
        const char* value;
    };
    // When a key occurs twice the first value wins, here 1 and not 2. In the row after it two
    // backslashes in a row make an empty value, and b is still read as the next key, not as the
    // value of a.
    const Case cases[] = {
        {"\\name\\player\\rate\\25000", "RATE", "25000"},
        {"name\\player\\rate\\25000", "name", "player"}, // the leading backslash is optional
        {"\\a\\1\\a\\2", "a", "1"},
        {"\\a\\\\b\\2", "a", ""},
        {"\\a\\1\\b", "b", ""}, // a key without its value
        {"\\a\\1", "missing", ""},
        {"", "a", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Info_ValueForKey(c.info, c.key), c.value) << c.info << " " << c.key;
    // A null text or key gives an empty string, never null, so the result can be compared
    // directly.
    EXPECT_STREQ(Info_ValueForKey(nullptr, "a"), "");
    EXPECT_STREQ(Info_ValueForKey("\\a\\1", nullptr), "");

    // The two buffers of the thread alternate: the value before last is still there.
    const char* first = Info_ValueForKey("\\a\\one", "a");
    // With one buffer this call would overwrite the text that first points to. A result has to be
    // copied before two more lookups on the thread.
    const char* second = Info_ValueForKey("\\a\\two", "a");
    EXPECT_STREQ(first, "one");
    EXPECT_STREQ(second, "two");
}

TEST_F(InfoStringTest, AnOversizeKeyOrValueIsADropError)
{
    // The message gives the length of the piece that is too long.
    std::string longValue = "\\k\\" + std::string(BIG_INFO_KEY, 'v');
    // The key asked for is not in the text: the lengths are checked while the pairs are walked, so
    // an oversize piece raises the error even when it is not the one wanted.
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "Info_ValueForKey: oversize key 8192",
                     Info_ValueForKey(longValue.c_str(), "x"));
    // The message shows BIG_INFO_KEY to be 8192, so this key has 8192 + 100 = 8292 characters.
    std::string longKey = "\\" + std::string(BIG_INFO_KEY + 100, 'k') + "\\v";
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "Info_ValueForKey: oversize key 8292",
                     Info_ValueForKey(longKey.c_str(), "x"));
    // The longest piece allowed is 8191 characters, which leaves room for the terminator.
    std::string fits = "\\k\\" + std::string(BIG_INFO_KEY - 1, 'v');
    EXPECT_EQ(strlen(Info_ValueForKey(fits.c_str(), "k")), (size_t)BIG_INFO_KEY - 1);
}

TEST_F(InfoStringTest, SetMovesReplacesCleansAndRemoves)
{
    char info[MAX_INFO_STRING] = "\\a\\1\\b\\2";
    // The old pair is taken out and the new one is added at the end, so setting a key changes the
    // order: a moves behind b.
    Info_SetValueForKey(info, "a", "3");
    EXPECT_STREQ(info, "\\b\\2\\a\\3");
    // Semicolons, quotes and backslashes are dropped from the value, since they would break the
    // text; the rest is kept, giving xyzw.
    Info_SetValueForKey(info, "c", "x;y\"z\\w");
    EXPECT_STREQ(info, "\\b\\2\\a\\3\\c\\xyzw");
    // An empty value removes the pair instead of storing an empty one.
    Info_SetValueForKey(info, "b", "");
    EXPECT_STREQ(info, "\\a\\3\\c\\xyzw");
    // The value is empty only after cleaning, and that counts as a removal too.
    Info_SetValueForKey(info, "a", ";;");
    EXPECT_STREQ(info, "\\c\\xyzw");

    // Removing needs the exact case, while lookups ignore it.
    Info_RemoveKey(info, "C");
    EXPECT_STREQ(info, "\\c\\xyzw");
    EXPECT_STREQ(Info_ValueForKey(info, "C"), "xyzw");
    // A key with a backslash matches no pair, so nothing is cut out.
    Info_RemoveKey(info, "c\\");
    EXPECT_STREQ(info, "\\c\\xyzw");
    Info_RemoveKey(info, "c");
    EXPECT_STREQ(info, "");
}

TEST_F(InfoStringTest, KeysWithForbiddenCharactersChangeNothing)
{
    struct Case
    {
        const char* key;
        const char* message;
    };
    const Case cases[] = {
        {"a\\b", PLAIN_TEXT "Can't use keys with a \\\nkey: 'a\\b'\nvalue: 'v'"},
        {"a;b", PLAIN_TEXT "Can't use keys with a semicolon\nkey: 'a;b'\nvalue: 'v'"},
        {"a\"b", PLAIN_TEXT "Can't use keys with a \"\nkey: 'a\"b'\nvalue: 'v'"},
    };
    for (const Case& c : cases)
    {
        char info[MAX_INFO_STRING] = "\\k\\1";
        char big[BIG_INFO_STRING] = "\\k\\1";
        // Limits the console text read below to what this case prints.
        MarkConsole();
        Info_SetValueForKey(info, c.key, "v");
        Info_SetValueForKey_Big(big, c.key, "v");
        EXPECT_STREQ(info, "\\k\\1");
        EXPECT_STREQ(big, "\\k\\1");
        // The message appears twice because both the normal and the big variant print the same
        // one.
        EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM), std::string(c.message) + c.message);
    }
}

// Fills an info string of one kind with pairs "\kNNNN\v..." up to exactly `length` characters.
std::string FilledInfo(size_t length)
{
    std::string s;
    // A pair such as \k0000\vvvvv has 12 characters. For a length of 30 two pairs fit, 24
    // characters, and a third would leave no room for the last pair.
    for (int i = 0; s.size() + 12 + 4 <= length; ++i) // room for a last pair of at least 4
    {
        char pair[32];
        // The modulo holds the number to four digits, so that each pair stays 12 characters long.
        snprintf(pair, sizeof(pair), "\\k%04d\\vvvvv", i % 10000);
        s += pair;
    }
    s += "\\z\\" + std::string(length - s.size() - 3, 'z');
    EXPECT_EQ(s.size(), length);
    return s;
}

TEST_F(InfoStringTest, EachKindKeepsItsLongestLength)
{
    struct Case
    {
        // The size counts the terminator, so the longest text is one character shorter.
        size_t size;
        void (*set)(char*, const char*, const char*);
        void (*remove)(char*, const char*);
        const char* exceeded;
        const char* oversizeRemove;
    };
    const Case cases[] = {
        {MAX_INFO_STRING, Info_SetValueForKey, Info_RemoveKey, PLAIN_TEXT "Info string length exceeded\n",
         PLAIN_TEXT "Info_RemoveKey: oversize infostring"},
        {BIG_INFO_STRING, Info_SetValueForKey_Big, Info_RemoveKey_Big,
         PLAIN_TEXT "Big info string length exceeded\n",
         PLAIN_TEXT "Info_RemoveKey_Big: oversize infostring"},
    };
    for (const Case& c : cases)
    {
        // Eight extra bytes of '#' behind the limit show any write past it.
        std::vector<char> buffer(c.size + 8, '#');
        std::string full = FilledInfo(c.size - 1);
        memcpy(buffer.data(), full.c_str(), full.size() + 1);
        MarkConsole();
        // The pair \new\1 needs 6 characters and the text is already full, so it must stay as it
        // was.
        c.set(buffer.data(), "new", "1");
        EXPECT_EQ(std::string(buffer.data()), full);
        EXPECT_EQ(buffer[c.size], '#');
        // Found at position 0: the console text starts with the message, whatever may follow it.
        EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM).rfind(c.exceeded, 0), 0u);

        // Replacing a key whose new pair no longer fits leaves it removed.
        c.set(buffer.data(), "z", std::string(c.size, 'y').c_str());
        // The old pair is removed before the length of the new one is checked, so a refused
        // replacement loses the key. What remains is the text up to its last pair.
        EXPECT_EQ(std::string(buffer.data()), full.substr(0, full.rfind("\\z\\")));

        // One pair short of the limit still takes a pair that ends exactly on it.
        std::string shorter = FilledInfo(c.size - 1 - 7);
        memcpy(buffer.data(), shorter.c_str(), shorter.size() + 1);
        // The pair \abc\12 has exactly the 7 characters left free above.
        c.set(buffer.data(), "abc", "12");
        EXPECT_EQ(strlen(buffer.data()), c.size - 1);

        // A text already past the limit is refused by both.
        std::string over(c.size, 'x');
        std::vector<char> overBuffer(over.begin(), over.end());
        overBuffer.push_back(0);
        MarkConsole();
        c.set(overBuffer.data(), "a", "b");
        // Setting only prints, with the same text for both kinds, while removing raises a drop
        // error that names its own function.
        EXPECT_EQ(ConsoleText(CON_CHANNEL_SYSTEM), PLAIN_TEXT "Info_SetValueForKey: oversize infostring");
        EXPECT_COM_ERROR(ERR_DROP, c.oversizeRemove, c.remove(overBuffer.data(), "a"));
    }
}

TEST_F(InfoStringTest, NextPairWalksEveryPair)
{
    const char* s = "\\a\\1\\bb\\\\c\\3";
    char key[BIG_INFO_KEY];
    char value[BIG_INFO_KEY];
    std::string walked;
    for (;;)
    {
        // Each call moves s past one pair. An empty key marks the end, whereas an empty value, as
        // for bb, does not.
        Info_NextPair(&s, key, value);
        if (!key[0])
            break;
        walked += std::string(key) + "=" + value + ";";
    }
    EXPECT_EQ(walked, "a=1;bb=;c=3;");
    EXPECT_EQ(*s, 0);
    EXPECT_TRUE(Info_Validate("\\a\\b"));
    // A semicolon or a quote anywhere makes the text invalid.
    EXPECT_FALSE(Info_Validate("\\a\\b;"));
    EXPECT_FALSE(Info_Validate("\\a\\\"b"));
}

// The target of the parses below, with a member for each field type under test. The parser writes
// through byte offsets, so each member must be as large as its type in the field table says.
struct Record
{
    char name[64];
    char path[256];
    char text[1024];
    int count;
    int enabled;
    float speed;
    int delay;
    XModel* model;
    Material* material;
    snd_alias_list_t* sound;
    char special[16];
    char custom[16];
};

// Handles the types beyond the built-in ones. It gets the start of the record and adds the offset
// itself; returning 0 makes the whole parse fail.
int SpecialField(unsigned char* record, const char* value, int type, int offset)
{
    if (!strcmp(value, "refuse"))
        return 0;
    // Writes the type number too, so the test can see which type was passed on. The limit of 16 is
    // the size of special.
    snprintf(reinterpret_cast<char*>(record + offset), 16, "%d:%s", type, value);
    return 1;
}

// Unlike SpecialField, this gets a pointer to the field itself and cannot refuse a value.
void CustomCopy(unsigned char* field, const char* value)
{
    snprintf(reinterpret_cast<char*>(field), 16, "<%s>", value);
}

// The order matters: fields are filled in table order, so custom comes after special and stays
// empty when special is refused. CSF_NUM_FIELD_TYPES is the first number past the built-in types,
// and special uses it to reach SpecialField.
const cspField_t g_recordFields[] = {
    {"name", offsetof(Record, name), CSF_STRING_64},
    {"path", offsetof(Record, path), CSF_STRING_256},
    {"text", offsetof(Record, text), CSF_STRING_1024},
    {"count", offsetof(Record, count), CSF_INT},
    {"enabled", offsetof(Record, enabled), CSF_BOOL},
    {"speed", offsetof(Record, speed), CSF_FLOAT},
    {"delay", offsetof(Record, delay), CSF_MILLISECONDS},
    {"special", offsetof(Record, special), CSF_NUM_FIELD_TYPES},
    {"custom", offsetof(Record, custom), CSF_CALLBACK_STRING},
};

TEST_F(InfoStringTest, RecordsFillByFieldType)
{
    Record r = {};
    // Not zero beforehand, so the check below shows that the parse overwrote it.
    r.count = 99;
    std::string info = "\\name\\" + std::string(100, 'n') +
                       "\\count\\-12x\\enabled\\7\\speed\\2.5\\delay\\1.2345"
                       "\\special\\on\\custom\\c\\path\\p";
    // The number after the text is the exclusive upper end of the types SpecialField may receive:
    // one past CSF_NUM_FIELD_TYPES lets exactly that one through.
    EXPECT_TRUE(ParseConfigStringToStruct(reinterpret_cast<unsigned char*>(&r), g_recordFields,
                                          (int)std::size(g_recordFields), info.c_str(),
                                          CSF_NUM_FIELD_TYPES + 1, SpecialField, CustomCopy));
    // Of 100 characters 63 are kept, the last byte of the field being the terminator.
    EXPECT_EQ(std::string(r.name), std::string(63, 'n'));
    EXPECT_STREQ(r.path, "p");
    EXPECT_STREQ(r.text, ""); // absent: unchanged
    // The number is read up to the first character that does not belong to it, so -12x gives -12.
    EXPECT_EQ(r.count, -12);
    // A bool field stores 1 for the 7, not the number itself.
    EXPECT_EQ(r.enabled, 1);
    EXPECT_EQ(r.speed, 2.5f);
    // The text is in seconds: 1.2345 makes 1234.5 ms, and the fraction is cut off.
    EXPECT_EQ(r.delay, 1234);
    EXPECT_STREQ(r.special, "12:on");
    EXPECT_STREQ(r.custom, "<c>");

    // Times beyond what an int of milliseconds holds stay at its ends; a time that is no number is none.
    const struct
    {
        const char* text;
        int ms;
    } times[] = {{"1e30", INT_MAX}, {"-1e30", INT_MIN}, {"3e6", INT_MAX}, {"nan", 0}, {"-0.0015", -1}};
    // 3e6 seconds would be 3000000000 ms, above the largest int of 2147483647, so it stays at
    // INT_MAX. -0.0015 makes -1.5 ms and is cut towards zero to -1.
    for (const auto& t : times)
    {
        Record timed = {};
        std::string text = std::string("\\delay\\") + t.text;
        EXPECT_TRUE(ParseConfigStringToStruct(reinterpret_cast<unsigned char*>(&timed), g_recordFields,
                                              (int)std::size(g_recordFields), text.c_str(),
                                              CSF_NUM_FIELD_TYPES + 1, SpecialField, CustomCopy));
        EXPECT_EQ(timed.delay, t.ms) << t.text;
    }

    Record refused = {};
    EXPECT_FALSE(ParseConfigStringToStruct(reinterpret_cast<unsigned char*>(&refused), g_recordFields,
                                           (int)std::size(g_recordFields), "\\special\\refuse\\custom\\c",
                                           CSF_NUM_FIELD_TYPES + 1, SpecialField, CustomCopy));
    EXPECT_STREQ(refused.custom, ""); // the parse stopped at the refused field
    // With an upper end of 0 no special type is allowed, so type 12 raises an error and
    // SpecialField gets no say.
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "Bad field type 12\n",
                     ParseConfigStringToStruct(reinterpret_cast<unsigned char*>(&refused), g_recordFields,
                                               (int)std::size(g_recordFields), "\\special\\x", 0,
                                               SpecialField, CustomCopy));
}

TEST_F(InfoStringTest, AModelThatFailsStillFillsTheOtherFields)
{
    // The model comes first, so the fields after it show whether the parse went on. They are all
    // built-in types, which is why the call below can pass null for both callbacks.
    const cspField_t fields[] = {
        {"model", offsetof(Record, model), CSF_MODEL},
        {"material", offsetof(Record, material), CSF_MATERIAL},
        {"sound", offsetof(Record, sound), CSF_SOUND},
        {"count", offsetof(Record, count), CSF_INT},
    };
    Record r = {};
    // The renderer gives no model for the name.
    r_registerModelHook = [](const char*) -> XModel* { return nullptr; };
    // The result is false although count is filled: unlike a refused special field, a failed model
    // is remembered but does not end the parse.
    EXPECT_FALSE(
        ParseConfigStringToStruct(reinterpret_cast<unsigned char*>(&r), fields, (int)std::size(fields),
                                  "\\model\\tank\\material\\m\\sound\\s\\count\\4", 0, nullptr, nullptr));
    // The hook is global and has to be cleared for the tests that follow.
    r_registerModelHook = nullptr;
    EXPECT_EQ(r.model, nullptr);
    EXPECT_EQ(r.count, 4);
}

class InfoFileTest : public DatabaseTest
{
  protected:
    void LoadRawFiles(const std::vector<std::pair<const char*, const char*>>& files)
    {
        std::vector<RawFile> raws;
        // The vector is filled completely before the next loop takes addresses of its elements.
        // Adding to it later could move them and leave the zone's assets with dangling pointers.
        for (const auto& f : files)
            raws.push_back({f.first, (int)strlen(f.second), f.second});
        FFZone z;
        for (RawFile& raw : raws)
            z.assets.push_back({ASSET_TYPE_RAWFILE, {.rawfile = &raw}});
        FF_LoadZoneBytes(FF_WriteZone(z), "infofiles");
    }
};

TEST_F(InfoFileTest, IdentifiedFilesMustCarryTheirIdentifierAndValidText)
{
    LoadRawFiles({{"vehicles/jeep", "VEHICLEFILE\\type\\4wheel"},
                  {"vehicles/tank", "GRAPH_FLOAT_FILE\\type\\x"},
                  {"vehicles/quote", "VEHICLEFILE\\type\\\"x"}});
    // The identifier is only checked and then left out: the returned text starts at the first
    // pair.
    EXPECT_STREQ(Com_LoadInfoString("vehicles/jeep", "vehicle", "VEHICLEFILE", nullptr), "\\type\\4wheel");
    // The raw loader checks no identifier and returns the text whole. For a missing file it gives
    // null, where Com_LoadInfoString raises a drop error.
    EXPECT_STREQ(Com_LoadRawTextFile("vehicles/tank"), "GRAPH_FLOAT_FILE\\type\\x");
    EXPECT_EQ(Com_LoadRawTextFile("vehicles/none"), nullptr);
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "Could not load vehicle file [vehicles/none]\n",
                     Com_LoadInfoString("vehicles/none", "vehicle", "VEHICLEFILE", nullptr));
    // The file exists, but its text starts with another identifier.
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "File [vehicles/tank] is not a vehicle file\n",
                     Com_LoadInfoString("vehicles/tank", "vehicle", "VEHICLEFILE", nullptr));
    // The identifier matches here; the quote in the value is what makes the text invalid.
    EXPECT_COM_ERROR(ERR_DROP, PLAIN_TEXT "File [vehicles/quote] is not a valid vehicle\n",
                     Com_LoadInfoString("vehicles/quote", "vehicle", "VEHICLEFILE", nullptr));
}
} // namespace
