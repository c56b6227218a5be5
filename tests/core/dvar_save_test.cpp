// The save-game dvar block: its exact bytes, its limits and what a loaded block may change.
#include "core/dvar_fixture.h"
#include "core/memfile.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Checks the dvar block of a saved game byte by byte, first through a plain byte vector and then
// through a memory file. A record is a name length, the name, a value length and the value, and a
// name length of -1 ends the block. The save and load functions reach the bytes through the two
// callbacks of ByteStream, while PutRecord and PutLength build expected or damaged blocks by hand.
// To load into an empty registry, a test calls Dvar_Shutdown and Dvar_Init between saving and
// loading.
struct ByteStream
{
    std::vector<unsigned char> bytes;
    size_t readPos = 0;
    // The callbacks get this object back through the context pointer. A ByteStream must therefore
    // not be copied or moved, since the copy's stream would still read and write the first object.
    DvarBlockStream stream{this, Write, Read};

    static void Write(void* context, int size, const void* data)
    {
        auto* self = static_cast<ByteStream*>(context);
        const auto* in = static_cast<const unsigned char*>(data);
        self->bytes.insert(self->bytes.end(), in, in + size);
    }

    // A read is all or nothing: with fewer bytes left than asked for it returns false and leaves
    // readPos where it was. readPos never passes the end, so the unsigned subtraction cannot wrap.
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

// The highest byte goes first. The cast to unsigned keeps the shifts well defined for -1, which
// becomes FF FF FF FF.
void PutLength(std::vector<unsigned char>& out, int32_t length)
{
    auto word = static_cast<uint32_t>(length);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(word >> shift));
}

// Neither text gets a NUL, since its length stands before it: sv_level with 12 takes 4 + 8 + 4 + 2
// = 18 bytes.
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

// Repeats the registry's name hash, so the two have to change together. For x0: 120 * 119 + 48 *
// 120 = 20,040, and the low 8 bits give 72.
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
    // Tries x1, x2 and so on until one shares bucket 72; x884 is the first, with 34,120 & 255 =
    // 72.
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
    // Reading to the last byte shows that the stored length was cut together with the name;
    // otherwise the load would lose its place in the block.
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

// A loaded value goes straight into current, past DVAR_ROM and without latching, but the domain
// still holds: 9 is outside 0 to 5, is refused with a message, and loading goes on with the next
// record.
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
    EXPECT_EQ(ConsoleText(),
              "'9' is not a valid value for dvar 'sv_narrow'\n  Domain is any integer from 0 to 5\n");

    const dvar_s* unknown = Dvar_FindVar("sv_unknown");
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->flags, DVAR_EXTERNAL);
    EXPECT_STREQ(unknown->description, "External Dvar");
    // The text 7 had no range until now. Registration brings it to the nearest bound, 5, whereas
    // the registered sv_narrow kept its old value.
    EXPECT_EQ(Dvar_RegisterInt("sv_unknown", 1, 0, 5, DVAR_SAVED, "")->current.integer, 5);
}

TEST_F(DvarSaveTest, ABlockCannotReachDvarsThatAreNotSaved)
{
    // Cheats are switched off first so that the 1 in the block would show. Neither dvar carries
    // DVAR_SAVED, and that is what keeps the block from setting it.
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
    // The resize takes off the zero value length, and -1 takes its place. As a name length -1
    // would end the block; as a value length it is an error.
    std::vector<unsigned char> negativeValue;
    PutRecord(negativeValue, "a", "");
    negativeValue.resize(negativeValue.size() - 4);
    PutLength(negativeValue, -1);
    // The length promises 5 bytes and one follows. The empty case further down lacks even an end
    // marker.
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
    // Fills the registry to its limit with external dvars. The first number is the count already
    // there, so fill_10 exists only while at most ten dvars come before the loop.
    for (int i = Dvar_GetCount(); i < DVAR_COUNT_MAX; ++i)
    {
        snprintf(name, sizeof(name), "fill_%d", i);
        Dvar_SetIntByName(name, i);
    }
    std::vector<unsigned char> block;
    // The known name needs no new slot and is set first; the error at the second record does not
    // take that value back.
    PutRecord(block, "fill_10", "known");
    PutRecord(block, "brand_new", "1");
    PutLength(block, -1);
    ByteStream in{block};
    EXPECT_COM_ERROR(ERR_DROP, "Can't create dvar 'brand_new' from save game: 2560 dvars already exist",
                     Dvar_LoadDvarsFromStream(&in.stream));
    EXPECT_STREQ(Dvar_GetString("fill_10"), "known"); // an external dvar still takes its value
}

// ---- through a save's memory file ------------------------------------------------------------------

class DvarMemFileTest : public DvarTest
{
  protected:
    void SetUp() override
    {
        DvarTest::SetUp();
        ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
        file = std::make_unique<MemoryFile>();
        file->filename = "save.svg";
    }
    void TearDown() override
    {
        file.reset();
        MemFile_FreeSaveBuffer();
        DvarTest::TearDown();
    }

    std::unique_ptr<MemoryFile> file;
};

constexpr uint32_t FRAME_MARK = 0x5A17C0DE;

TEST_F(DvarMemFileTest, ABlockRoundTripsWithTheStreamBytesAndItsEnd)
{
    const char* modes[] = {"off", "low", "high", nullptr};
    Dvar_RegisterInt("sv_level", 12, 0, 100, DVAR_SAVED | DVAR_ROM, "");
    Dvar_RegisterEnum("sv_mode", modes, 2, DVAR_SAVED, "");
    Dvar_RegisterBool("sv_unsaved", true, 0, "");
    // Enough long texts to pass the memory file's staging cache several times over.
    // A registered name is the caller's text, so the names must outlive the registry.
    static std::vector<std::string> names;
    for (int i = (int)names.size(); i < 80; ++i)
        names.push_back("sv_text" + std::to_string(i));
    for (int i = 0; i < 80; ++i)
        Dvar_RegisterString(names[i].c_str(), std::string(1000, static_cast<char>('a' + i % 26)).c_str(),
                            DVAR_SAVED, "");
    ByteStream expected;
    Dvar_SaveDvarsToStream(&expected.stream, DVAR_SAVED);
    ASSERT_GT(expected.bytes.size(), 2u * MEMFILE_CACHE_SIZE);

    MemFile_InitForWriting(file.get(), false, true, false);
    // A mark on each side of the block shows a writer or reader that moves a byte too few or too
    // many.
    uint32_t mark = FRAME_MARK;
    MemFile_WriteData(file.get(), 4, &mark);
    Dvar_SaveDvars(file.get(), DVAR_SAVED);
    MemFile_WriteData(file.get(), 4, &mark);
    MemFile_StartSegment(file.get(), -1);
    ASSERT_FALSE(file->memoryOverflow);

    // The stream holds exactly the block's bytes between the two marks.
    MemFile_InitForReading(file.get(), false, false);
    uint32_t before = 0;
    MemFile_ReadData(file.get(), 4, &before);
    std::vector<unsigned char> block(expected.bytes.size());
    MemFile_ReadData(file.get(), static_cast<int>(block.size()), block.data());
    uint32_t after = 0;
    MemFile_ReadData(file.get(), 4, &after);
    EXPECT_EQ(before, FRAME_MARK);
    EXPECT_EQ(block, expected.bytes);
    EXPECT_EQ(after, FRAME_MARK);

    // Loading into a fresh registry restores the values and stops right after the end marker.
    Dvar_Shutdown();
    Dvar_Init();
    // sv_level is registered before the load and takes its saved 12 despite DVAR_ROM; the other
    // saved dvars are still unknown and come back as external text.
    Dvar_RegisterInt("sv_level", 1, 0, 100, DVAR_SAVED | DVAR_ROM, "");
    MemFile_InitForReading(file.get(), false, false);
    MemFile_ReadData(file.get(), 4, &before);
    Dvar_LoadDvars(file.get());
    after = 0;
    MemFile_ReadData(file.get(), 4, &after);
    EXPECT_EQ(after, FRAME_MARK);
    EXPECT_EQ(Dvar_GetInt("sv_level"), 12);
    EXPECT_STREQ(Dvar_GetString("sv_mode"), "high"); // not yet registered: an external string
    EXPECT_EQ(Dvar_FindVar("sv_unsaved"), nullptr);
    EXPECT_STREQ(Dvar_GetString("sv_text79"), std::string(1000, 'b').c_str());
}

TEST_F(DvarMemFileTest, AStreamEndingInsideTheBlockIsAnError)
{
    // The record is 18 bytes and loses one, so the value length says 2 but a single character is
    // left.
    std::vector<unsigned char> cut;
    PutRecord(cut, "sv_level", "12");
    cut.resize(cut.size() - 1);
    MemFile_InitForWriting(file.get(), false, true, false);
    MemFile_WriteData(file.get(), static_cast<int>(cut.size()), cut.data());
    MemFile_StartSegment(file.get(), -1);
    MemFile_InitForReading(file.get(), false, false);
    EXPECT_COM_ERROR(ERR_DROP, "Trying to read corrupted file", Dvar_LoadDvars(file.get()));
}
} // namespace
