// The save-game dvar block: its exact bytes, its limits and what a loaded block may change.
#include "core/dvar_fixture.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace
{
struct ByteStream
{
    std::vector<unsigned char> bytes;
    size_t readPos = 0;
    DvarBlockStream stream{this, Write, Read};

    static void Write(void* context, int size, const void* data)
    {
        auto* self = static_cast<ByteStream*>(context);
        const auto* in = static_cast<const unsigned char*>(data);
        self->bytes.insert(self->bytes.end(), in, in + size);
    }

    static bool Read(void* context, int size, void* out)
    {
        auto* self = static_cast<ByteStream*>(context);
        if (self->bytes.size() - self->readPos < static_cast<size_t>(size))
            return false;
        memcpy(out, self->bytes.data() + self->readPos, static_cast<size_t>(size));
        self->readPos += static_cast<size_t>(size);
        return true;
    }
};

void PutLength(std::vector<unsigned char>& out, int32_t length)
{
    auto word = static_cast<uint32_t>(length);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(word >> shift));
}

void PutRecord(std::vector<unsigned char>& out, const std::string& name, const std::string& value)
{
    PutLength(out, static_cast<int32_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    PutLength(out, static_cast<int32_t>(value.size()));
    out.insert(out.end(), value.begin(), value.end());
}

using DvarSaveTest = DvarTest;

TEST_F(DvarSaveTest, ABlockWithoutMatchingDvarsIsTheEndMarkerAlone)
{
    ByteStream out;
    Dvar_SaveDvarsToStream(&out.stream, DVAR_SAVED);
    EXPECT_EQ(out.bytes, (std::vector<unsigned char>{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(DvarSaveTest, RecordsAreBigEndianLengthsAndTexts)
{
    Dvar_RegisterInt("sv_level", 12, 0, 100, DVAR_SAVED, "");
    ByteStream out;
    Dvar_SaveDvarsToStream(&out.stream, DVAR_SAVED);
    std::vector<unsigned char> expected;
    PutRecord(expected, "sv_level", "12");
    PutLength(expected, -1);
    EXPECT_EQ(out.bytes, expected);
}

int Bucket(const std::string& name)
{
    unsigned int hash = 0;
    for (size_t i = 0; i < name.size(); ++i)
        hash += static_cast<unsigned int>(tolower(name[i]) * static_cast<int>(i + 119));
    return static_cast<int>(hash & 255);
}

TEST_F(DvarSaveTest, RecordsFollowTheHashBucketsNewestFirst)
{
    // Two names of one bucket: the later registration comes first.
    std::string older = "x0";
    std::string newer;
    for (int i = 1; newer.empty(); ++i)
    {
        if (Bucket("x" + std::to_string(i)) == Bucket(older))
            newer = "x" + std::to_string(i);
    }
    Dvar_RegisterBool(older.c_str(), true, DVAR_SAVED, "");
    Dvar_RegisterBool(newer.c_str(), false, DVAR_SAVED, "");
    ByteStream out;
    Dvar_SaveDvarsToStream(&out.stream, DVAR_SAVED);
    std::vector<unsigned char> expected;
    PutRecord(expected, newer, "0");
    PutRecord(expected, older, "1");
    PutLength(expected, -1);
    EXPECT_EQ(out.bytes, expected);
}

TEST_F(DvarSaveTest, NamesAndValuesAtTheLimits)
{
    std::string name1023(1023, 'n');
    std::string name1024(1024, 'm');
    Dvar_RegisterString(name1023.c_str(), std::string(1023, 'v').c_str(), DVAR_SAVED, "");
    Dvar_RegisterString(name1024.c_str(), "x", DVAR_SAVED, "");
    ByteStream out;
    MarkConsole();
    Dvar_SaveDvarsToStream(&out.stream, DVAR_SAVED);
    // The console record keeps the first 255 characters of the message.
    EXPECT_EQ(ConsoleText(), ("^1ERROR: Truncating dvar name '" + name1024).substr(0, 255));

    // Both records: the 1,023-byte name whole, the 1,024-byte one cut to 1,023.
    ByteStream in{out.bytes};
    Dvar_Shutdown();
    Dvar_Init();
    Dvar_LoadDvarsFromStream(&in.stream);
    EXPECT_STREQ(Dvar_GetString(name1023.c_str()), std::string(1023, 'v').c_str());
    EXPECT_STREQ(Dvar_GetString(name1024.substr(0, 1023).c_str()), "x");
    EXPECT_EQ(in.readPos, in.bytes.size());
}

TEST_F(DvarSaveTest, AValueOfTheLimitIsCut)
{
    // A registration default is not cut the way a set is.
    Dvar_RegisterString("long_default", std::string(1500, 'd').c_str(), DVAR_SAVED, "");
    ByteStream out;
    Dvar_SaveDvarsToStream(&out.stream, DVAR_SAVED);
    ByteStream in{out.bytes};
    Dvar_Shutdown();
    Dvar_Init();
    Dvar_LoadDvarsFromStream(&in.stream);
    EXPECT_EQ(strlen(Dvar_GetString("long_default")), 1023u);
}

TEST_F(DvarSaveTest, LoadingSetsSavedDvarsPastTheirProtection)
{
    const dvar_s* level = Dvar_RegisterInt("sv_level", 1, 0, 100, DVAR_SAVED | DVAR_ROM | DVAR_LATCH, "");
    const dvar_s* narrow = Dvar_RegisterInt("sv_narrow", 1, 0, 5, DVAR_SAVED, "");
    std::vector<unsigned char> block;
    PutRecord(block, "sv_level", "42");
    PutRecord(block, "sv_narrow", "9");
    PutRecord(block, "sv_unknown", "7");
    PutLength(block, -1);
    ByteStream in{block};
    MarkConsole();
    Dvar_LoadDvarsFromStream(&in.stream);
    EXPECT_EQ(level->current.integer, 42);
    EXPECT_EQ(narrow->current.integer, 1);
    EXPECT_EQ(ConsoleText(), "'9' is not a valid value for dvar 'sv_narrow'\n  Domain is any integer from 0 to 5\n");

    const dvar_s* unknown = Dvar_FindVar("sv_unknown");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->flags, DVAR_EXTERNAL);
    EXPECT_STREQ(unknown->description, "External Dvar");
    EXPECT_EQ(Dvar_RegisterInt("sv_unknown", 1, 0, 5, DVAR_SAVED, "")->current.integer, 5);
}

TEST_F(DvarSaveTest, ABlockCannotReachDvarsThatAreNotSaved)
{
    Dvar_SetBool(dvar_cheats, false);
    const dvar_s* rom = Dvar_RegisterInt("r_locked", 1, 0, 9, DVAR_ROM, "");
    std::vector<unsigned char> block;
    PutRecord(block, "sv_cheats", "1");
    PutRecord(block, "r_locked", "5");
    PutLength(block, -1);
    ByteStream in{block};
    Dvar_LoadDvarsFromStream(&in.stream);
    EXPECT_FALSE(dvar_cheats->current.enabled);
    EXPECT_EQ(rom->current.integer, 1);
}

TEST_F(DvarSaveTest, DamagedBlocksAreDropErrors)
{
    struct Case
    {
        std::vector<unsigned char> bytes;
        const char* message;
    };
    std::vector<unsigned char> longName;
    PutLength(longName, 1024);
    std::vector<unsigned char> negativeValue;
    PutRecord(negativeValue, "a", "");
    negativeValue.resize(negativeValue.size() - 4);
    PutLength(negativeValue, -1);
    std::vector<unsigned char> truncated;
    PutLength(truncated, 5);
    truncated.push_back('a');
    const Case cases[] = {
        {longName, "SAVE_STRING_MAX_SIZE exceeded in save game"},
        {negativeValue, "SAVE_STRING_MAX_SIZE exceeded in save game"},
        {truncated, "Trying to read corrupted file"},
        {{}, "Trying to read corrupted file"},
    };
    for (const Case& c : cases)
    {
        ByteStream in{c.bytes};
        EXPECT_COM_ERROR(ERR_DROP, c.message, Dvar_LoadDvarsFromStream(&in.stream));
    }
}

TEST_F(DvarSaveTest, ABlockThatWouldExhaustThePoolIsRefused)
{
    char name[32];
    for (int i = Dvar_GetCount(); i < DVAR_COUNT_MAX; ++i)
    {
        snprintf(name, sizeof(name), "fill_%d", i);
        Dvar_SetIntByName(name, i);
    }
    std::vector<unsigned char> block;
    PutRecord(block, "fill_10", "known");
    PutRecord(block, "brand_new", "1");
    PutLength(block, -1);
    ByteStream in{block};
    EXPECT_COM_ERROR(ERR_DROP, "Can't create dvar 'brand_new' from save game: 2560 dvars already exist",
                     Dvar_LoadDvarsFromStream(&in.stream));
    EXPECT_STREQ(Dvar_GetString("fill_10"), "known"); // an external dvar still takes its value
}
} // namespace
