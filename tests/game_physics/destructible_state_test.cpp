// Piece health across the two boundaries: the hit state's stage bits and what a client decodes from them,
// the game state block (its golden bytes, its limit of 32, a joining client's stages), both save tables
// (a record's golden bytes, the round trip, what the client clears) and the refusals of every reader.
#include "game_physics/destructible.h"

#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "bgame/bg_public.h"
#include "cgame/cg_local.h"
#include "core/memfile.h"
#include "game/g_local.h"
#include "server/msg.h"
#include "support/cg_arrays.h"
#include "support/test_support.h"
#include "tests/game_physics/destructible_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Appends the low `bytes` bytes of value, highest first; bits above them are dropped. PutBe(b,
// 1023, 2) gives 03 FF, and a negative number is cast first, so uint32_t(-7) over 4 bytes gives FF
// FF FF F9.
void PutBe(Bytes& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Thirty-two pieces of full health 100 with stages at 0.75, 0.5 and 0.25 and then none: stage 0 down to
// 75, stage 1 down to 50, stage 2 down to 25, below that no stage.
class DestructibleStateTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Destructible_ResetTables();
        for (int i = 0; i < DESTRUCTIBLE_MAX_PIECES; ++i)
        {
            DestructiblePiece& p = pieces_[i];
            // A default piece has no model and threshold 0 in the stages after the third, which is
            // what gives a health below 25 no stage.
            p = DestructiblePiece{};
            p.health = 100;
            const float thresholds[] = {0.75f, 0.5f, 0.25f};
            for (int j = 0; j < 3; ++j)
            {
                p.dmodels[j].model = &model_;
                p.dmodels[j].breakHealth = thresholds[j];
            }
        }
        def_.name = "car";
        // Tests that check exact block sizes lower this count, since a game state entry carries
        // one health per piece of the definition.
        def_.numPieces = DESTRUCTIBLE_MAX_PIECES;
        def_.pieces = pieces_;
        MSG_Init(&msg_, buffer_, sizeof(buffer_));
    }
    void TearDown() override
    {
        // The tables outlive the fixture while their records point at its def_, so they are
        // emptied before the fixture goes. This also clears any label a test disabled.
        Destructible_ResetTables();
        EngineTest::TearDown();
    }

    // A server record of entity entNum, every piece at full health but those given.
    Destructible* Server(int entNum, std::vector<std::pair<int, int>> health = {})
    {
        Destructible* d = Destructible_GetFreeDestructible();
        // Destructible_ResetTables frees the records whose entNum is not the free number, so a
        // record without this line would not be handed back by the reset.
        d->entNum = entNum;
        d->ddef = &def_;
        for (int i = 0; i < DESTRUCTIBLE_MAX_PIECES; ++i)
            d->pieceHealth[i] = 100;
        // Comes after the fill with 100 so that the given values win. The pair {1, -1} makes piece
        // 1 a destroyed one.
        for (const auto& [piece, h] : health)
            d->pieceHealth[piece] = int16_t(h);
        d->flags = DESTRUCTIBLE_INITIALISED;
        return d;
    }
    // Rewinds the read position and leaves cursize and the bytes alone, so a block just written
    // can be read back, and read again for a second local client.
    void StartReading()
    {
        msg_.readcount = 0;
        msg_.bit = 0;
    }
    Bytes Written() const { return Bytes(msg_.data, msg_.data + msg_.cursize); }
    // Replaces the message with raw bytes, for blocks the writer would not produce. MSG_Init has
    // to come first because cursize is then set by hand: the reader must meet the end of the
    // message right after the last byte given. The bytes must fit buffer_, which is not checked
    // here.
    void Feed(const Bytes& bytes)
    {
        MSG_Init(&msg_, buffer_, sizeof(buffer_));
        std::memcpy(buffer_, bytes.data(), bytes.size());
        msg_.cursize = int(bytes.size());
    }

    XModel model_{};
    DestructiblePiece pieces_[DESTRUCTIBLE_MAX_PIECES]{};
    DestructibleDef def_{};
    uint8_t buffer_[8192] = {};
    msg_t msg_{};
};

TEST_F(DestructibleStateTest, TheHitStateSetsOnePieceBitInTheWordOfItsStage)
{
    const uint16_t doorLabel = 77;
    pieces_[5].enableLabel = doorLabel;
    // Stage 0 begins at 75, so 60 falls to stage 1 and 40 to stage 2. Piece 5 stays at full health
    // here so that its bit can be seen to go once its label is disabled.
    Destructible* d = Server(9, {{0, 40}, {1, 60}, {2, 10}, {5, 100}, {31, 30}});
    gentity_s ent{};
    ent.destructible = d;
    LerpEntityStateDestructibleHit state;
    // Every word starts non-zero, so the zero checks on words 3 and 4 fail if the function leaves
    // a word unwritten or merely ORs its bits in.
    std::memset(&state, 0xAB, sizeof(state));
    DestructibleEventSetPieceState(&ent, state);
    // Piece 0 at 40 is in stage 2, piece 1 in stage 1, piece 2 at 10 has no stage (it is not piece 0),
    // piece 31 at 30 is in stage 2 in the highest bit.
    const uint32_t untouched = ~((1u << 0) | (1u << 1) | (1u << 2) | (1u << 31));
    // Twenty-eight pieces are still at 100, so this word is 0x7FFFFFF8: all bits but 0, 1, 2 and
    // 31.
    EXPECT_EQ(state.modelState0, untouched);
    EXPECT_EQ(state.modelState1, 1u << 1);
    EXPECT_EQ(state.modelState2, (1u << 0) | (1u << 31));
    EXPECT_EQ(state.modelState3, 0u);
    EXPECT_EQ(state.modelState4, 0u);

    // The piece is disabled through its label; its health stays at 100. Losing the bit therefore
    // comes from the label list and not from damage.
    DisableDestructiblePiece(doorLabel);
    DestructibleEventSetPieceState(&ent, state);
    EXPECT_EQ(state.modelState0, untouched & ~(1u << 5)); // a disabled piece has no stage at all

    // The state still holds the bits of the call before, so returning early without writing would
    // fail the check. The OR of the three words is zero just when each of them is.
    ent.destructible = nullptr;
    DestructibleEventSetPieceState(&ent, state);
    EXPECT_EQ(state.modelState0 | state.modelState1 | state.modelState2, 0u);
}

TEST_F(DestructibleStateTest, AClientDecodesAHealthInsideTheStageTheBitsName)
{
    struct Case
    {
        const char* what;
        int word;     // -1: no bit
        unsigned bit; // the piece
        int health;
    };
    // The bits carry a stage and no health, so the decoder picks the highest health inside it:
    // 0.75 of 100 less one is 74, 0.5 gives 49 and 0.25 gives 24. Stage 3 has no model in this
    // definition and its bit still decodes.
    const Case cases[] = {
        {"stage 0 is full health", 0, 0, 100},
        {"stage 1 is one below stage 0's threshold", 1, 0, 74},
        {"stage 2 is one below stage 1's half", 2, 0, 49},
        {"stage 2 of the highest piece", 2, 31, 49},
        {"no bit is destroyed or disabled", -1, 0, -1},
        {"stage 3 is one below stage 2's quarter", 3, 7, 24},
    };
    for (const Case& c : cases)
    {
        LerpEntityStateDestructibleHit state{};
        // Lets the case name its stage by number; word -1 skips the write below, so the tested
        // piece has no bit in any word.
        unsigned int* words[] = {&state.modelState0, &state.modelState1, &state.modelState2,
                                 &state.modelState3, &state.modelState4};
        if (c.word >= 0)
            *words[c.word] = 1u << c.bit;
        // Another piece's bits never count.
        state.modelState0 |= 1u << ((c.bit + 1) % 32);
        EXPECT_EQ(GetHealthFromState(state, &def_, static_cast<unsigned char>(c.bit)), c.health) << c.what;
    }
    LerpEntityStateDestructibleHit both{};
    both.modelState1 = 1u << 4;
    both.modelState2 = 1u << 4;
    // With the piece's bit in two words the lower stage wins: 74 from stage 1 and not 49 from
    // stage 2.
    EXPECT_EQ(GetHealthFromState(both, &def_, 4), 74);

    // A piece number from the wire that the state or the definition cannot hold.
    LerpEntityStateDestructibleHit all{~0u, ~0u, ~0u, ~0u, ~0u};
    // Every bit of every word is set, so -1 can come from nothing but the range check. Piece 40 is
    // past the 32 bits of a word, where a shift is undefined.
    EXPECT_EQ(GetHealthFromState(all, &def_, 40), -1);
    def_.numPieces = 3;
    // The definition now ends at piece 2, which makes 3 the first number out of range although the
    // state has a bit for it.
    EXPECT_EQ(GetHealthFromState(all, &def_, 3), -1);
    EXPECT_EQ(GetHealthFromState(all, &def_, 2), 100);
}

TEST_F(DestructibleStateTest, TheGameStateBlockHasItsGoldenBytesAndReadsBack)
{
    // Two pieces keep each entry at 7 bytes: 2 for the entity, 1 for the piece count and 2 for
    // each health.
    def_.numPieces = 2;
    Server(300);                       // untouched: not sent
    Server(5, {{0, 40}, {1, -1}});     // damaged, the second piece gone
    Server(1021, {{0, 100}, {1, 74}}); // piece 1 in stage 1
    Server(12, {{0, 76}});             // a hit that left its stage: not sent
    // A health of exactly 75 still reaches stage 0's threshold, so a hit alone does not make a
    // record worth sending; leaving stage 0 does. This record also sits in the table while the
    // block is written.
    EXPECT_FALSE(Destructible_NeedsGameStateUpdate(*Server(40, {{1, 75}})));
    Destructible_WriteGameState(msg_);
    // Entries follow one another without a leading count. The end marker 1023 stands where the
    // next entity number would, so the reader has to test for it before it reads a piece count.
    // The whole block is 7 + 7 + 2 = 16 bytes.
    const Bytes golden = {0x00, 0x05, 0x02, 0x00, 0x28, 0xFF, 0xFF, // entity 5: 2 pieces, 40 and -1
                          0x03, 0xFD, 0x02, 0x00, 0x64, 0x00, 0x4A, // entity 1021: 100 and 74
                          0x03, 0xFF};                              // the end marker
    EXPECT_EQ(Written(), golden);

    StartReading();
    Destructible_ReadGameState(msg_, 0);
    // The reader must use up the end marker too, or whatever follows in the message would be read
    // from the wrong place.
    EXPECT_EQ(msg_.readcount, msg_.cursize);
    ASSERT_EQ(Destructible_GameStateCount(0), 2);
    const destructible_gamestate* five = Destructible_FindGameState(0, 5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->numPieces, 2);
    EXPECT_EQ(five->health[0], 40);
    EXPECT_EQ(five->health[1], -1);
    const destructible_gamestate* last = Destructible_FindGameState(0, 1021);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->health[1], 74);
    EXPECT_EQ(Destructible_FindGameState(0, 300), nullptr);

    // Removing an entry moves the last into its place.
    Destructible_RemoveGameState(0, Destructible_FindGameState(0, 5));
    EXPECT_EQ(Destructible_GameStateCount(0), 1);
    // Found anew on purpose: `last` points at the place this entry held before the removal moved
    // it.
    EXPECT_EQ(Destructible_FindGameState(0, 1021)->health[1], 74);

    // Another local client reads the block through and keeps nothing; client 0's entries stay.
    StartReading();
    Destructible_ReadGameState(msg_, 1);
    EXPECT_EQ(msg_.readcount, msg_.cursize);
    // Keeping what was read for client 1 in client 0's entries would bring the count back to 2.
    EXPECT_EQ(Destructible_GameStateCount(0), 1);
}

TEST_F(DestructibleStateTest, OnlyTheFirstThirtyTwoDamagedGoInSlotOrder)
{
    def_.numPieces = 1;
    // Entities 100 to 139 take slots 0 to 39, so the 32nd sent is 131 and the first left out is
    // 132.
    for (int i = 0; i < 40; ++i)
        Server(100 + i, {{0, 10}});
    Destructible_WriteGameState(msg_);
    // One piece makes an entry of 2 + 1 + 2 = 5 bytes, so the full block is 162 with its end
    // marker.
    EXPECT_EQ(msg_.cursize, 32 * 5 + 2);
    StartReading();
    Destructible_ReadGameState(msg_, 0);
    EXPECT_EQ(Destructible_GameStateCount(0), 32);
    EXPECT_NE(Destructible_FindGameState(0, 131), nullptr);
    EXPECT_EQ(Destructible_FindGameState(0, 132), nullptr);

    // Without damage the block is the end marker alone, and a read of it empties the entries.
    Destructible_ResetTables();
    // Writing adds to the end of the message, so without a fresh start the old 162 bytes would
    // come before the new block.
    MSG_Init(&msg_, buffer_, sizeof(buffer_));
    Server(7);
    Destructible_WriteGameState(msg_);
    EXPECT_EQ(Written(), (Bytes{0x03, 0xFF}));
    StartReading();
    Destructible_ReadGameState(msg_, 0);
    // The 32 entries of the read before must be gone, or a client would apply damage from an older
    // game state.
    EXPECT_EQ(Destructible_GameStateCount(0), 0);
}

TEST_F(DestructibleStateTest, ABlockTheClientCannotHoldDropsTheLevel)
{
    // Writes one entry in the form the reader expects, so each block below is well formed except
    // for the one thing its case is about.
    const auto entry = [](Bytes& b, int entNum, int pieces)
    {
        PutBe(b, uint32_t(entNum), 2);
        PutBe(b, uint32_t(pieces), 1);
        for (int i = 0; i < pieces; ++i)
            PutBe(b, 50, 2);
    };
    Bytes tooMany;
    for (int i = 0; i < 33; ++i)
        entry(tooMany, i, 1);
    PutBe(tooMany, 1023, 2);
    Bytes tooManyPieces;
    entry(tooManyPieces, 4, 33);
    PutBe(tooManyPieces, 1023, 2);
    // One whole entry and then nothing: the number in the expected message is 1 here, and 0 for
    // the blocks cut inside their first entry.
    Bytes noEnd;
    entry(noEnd, 4, 2);
    Bytes cutInHealth;
    entry(cutInHealth, 4, 3);
    // Takes away the low byte of the third health, so the block stops halfway through a value.
    cutInHealth.resize(cutInHealth.size() - 1);
    Bytes cutInCount = {0x00, 0x04};
    Bytes farEntity;
    entry(farEntity, 2000, 1);
    PutBe(farEntity, 1023, 2);
    Bytes negativeEntity;
    // The reader takes the entity as a signed 16-bit number, so 0xFFFE arrives as -2 and has to be
    // caught by a lower bound as well as an upper one.
    entry(negativeEntity, 0xFFFE, 1);
    PutBe(negativeEntity, 1023, 2);
    // The literal is split because a hex escape takes in every hex digit that follows: joined, the
    // D of the function's name would become part of the escape.
    const std::string head = "\x15"
                             "Destructible_ReadGameState: ";
    const struct
    {
        const char* what;
        const Bytes& bytes;
        std::string message;
    } cases[] = {
        {"33 entries", tooMany, head + "more destructibles than the block holds (33)"},
        {"33 pieces", tooManyPieces, head + "piece count out of range (33)"},
        {"no end marker", noEnd, head + "the block ends before its end marker (1)"},
        {"cut in the health", cutInHealth, head + "the block ends before its end marker (0)"},
        {"cut before the count", cutInCount, head + "the block ends before its end marker (0)"},
        {"an entity beyond the network's", farEntity, head + "entity number out of range (2000)"},
        {"a negative entity", negativeEntity, head + "entity number out of range (-2)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Feed(c.bytes);
        EXPECT_COM_ERROR(ERR_DROP, c.message, Destructible_ReadGameState(msg_, 0));
        // Just the limit is checked after a refusal; how many entries a refused block leaves
        // behind is not fixed by this test.
        EXPECT_LE(Destructible_GameStateCount(0), 32);
    }
}

// A client that connects after the damage builds its record from the block: the same stages as the
// server's, the entry used once.
TEST_F(DestructibleStateTest, AJoiningClientShowsTheServersStagesFromTheGameState)
{
    CgArrays arrays;
    std::unique_ptr<cg_s> cg = std::make_unique<cg_s>();
    cg_s* savedCg = cgArray;
    // cgArray is global and this cg_s dies with the test, so the saved pointer has to be put back
    // at the end.
    cgArray = cg.get();
    const int entNum = 33;
    // These healths cover each outcome: stage 2 for 40 and for 25, which sits exactly on its
    // threshold, stage 1 for 60, stage 0 for 100, and none for 10 and -1.
    Destructible* server = Server(entNum, {{0, 40}, {1, 60}, {2, 10}, {3, 100}, {4, 25}, {5, -1}});
    Destructible_WriteGameState(msg_);
    StartReading();
    Destructible_ReadGameState(msg_, 0);

    centity_s& cent = cg_entitiesArray[0][entNum];
    cent.nextState.number = entNum;
    cent.nextState.eType = ET_SCRIPTMOVER;
    cent.nextState.lerp.eFlags = EF_DESTRUCTIBLE_ENTITY;
    Destructible* client = CG_GetFreeDestructible(0, entNum);
    client->entNum = entNum;
    client->ddef = &def_;
    cent.destructible = client;
    DObjModel_s models[DOBJ_MAX_MODELS]{};
    CG_DestructibleUpdate(&cent, models, 1, 0);
    // Stages are compared and not healths, because a client may hold another number inside the
    // same stage, such as the 74 that a hit state decodes to.
    for (int i = 0; i < DESTRUCTIBLE_MAX_PIECES; ++i)
        EXPECT_EQ(Destructible_GetStage(&def_, i, client->pieceHealth[i]),
                  Destructible_GetStage(&def_, i, server->pieceHealth[i]))
            << "piece " << i;
    EXPECT_EQ(Destructible_FindGameState(0, entNum), nullptr);
    cent.destructible = nullptr;
    cgArray = savedCg;
}

// Adds a memory file to the fixture: Save turns what a writer puts out into plain bytes, and Load
// feeds bytes, good or altered, to a reader and returns the error it raised.
class DestructibleSaveTest : public DestructibleStateTest
{
  protected:
    void SetUp() override
    {
        DestructibleStateTest::SetUp();
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs without its
        // buffer.
        ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
        file_.filename = "save.svg";
    }
    void TearDown() override
    {
        MemFile_FreeSaveBuffer();
        DestructibleStateTest::TearDown();
    }

    template <typename Fn> Bytes Save(Fn&& write)
    {
        MemFile_InitForWriting(&file_, false, true, false);
        write();
        // Save and Load both make this call after the last write and before the file is opened for
        // reading; keep that order.
        MemFile_StartSegment(&file_, -1);
        MemFile_InitForReading(&file_, false, false);
        Bytes out;
        uint8_t byte;
        // The length is not known beforehand, so bytes are read one at a time until a read raises
        // an error. The bound stops a file that never ends; a full table of 256 records takes
        // about 150 KB, well below it.
        for (int i = 0; i < 1 << 20; ++i)
        {
            if (CatchComError([&] { MemFile_ReadData(&file_, 1, &byte); }).raised)
                break;
            out.push_back(byte);
        }
        return out;
    }
    template <typename Fn> CaughtComError Load(const Bytes& bytes, Fn&& read)
    {
        MemFile_InitForWriting(&file_, false, true, false);
        // An empty input leaves a file with no data in it, so any read at all raises an error.
        // That is how a test shows that a loader reads nothing.
        if (!bytes.empty())
            MemFile_WriteData(&file_, int(bytes.size()), bytes.data());
        MemFile_StartSegment(&file_, -1);
        MemFile_InitForReading(&file_, false, false);
        return CatchComError([&] { read(); });
    }
    // Copies the raw memory of the whole table, pointers and padding included, so that a change in
    // any member of any slot shows in a comparison.
    static Bytes Table(const Destructible* table)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(table);
        return Bytes(p, p + sizeof(Destructible) * DESTRUCTIBLE_TABLE_SIZE);
    }

    // A record with a distinct value in every member.
    static void Fill(Destructible& d, int entNum)
    {
        d.entNum = entNum;
        for (int i = 0; i < DESTRUCTIBLE_MAX_PIECES; ++i)
        {
            // A different number per piece shows a swapped or shifted element, and the -1 shows
            // whether the sign survives 16 bits.
            d.pieceHealth[i] = int16_t(i == 3 ? -1 : 1000 + i);
            d.burnData[i] = {i == 2 ? 4500 : 0, i == 2 ? 0x80000001u : 0u, i == 2 ? -7 : 0};
        }
        d.oldestBurnTime = 4400;
        d.flags = DESTRUCTIBLE_INITIALISED | DESTRUCTIBLE_PIECE_MODELS;
    }

    MemoryFile file_{};
};

TEST_F(DestructibleSaveTest, ARecordIsItsGoldenBytesAndReadsBackWithoutItsDefinition)
{
    Destructible* first = Server(1);
    Destructible* second = Server(700);
    Fill(*second, 700);
    // Freed after both were taken, so that the saved slot number 1 differs from the record's place
    // in the save, which is 0.
    Destructible_FreeDestructible(first); // slot 0 free: the record saved is the one in slot 1
    const Bytes bytes = Save([&] { Destructible_SaveDestructibles(&file_); });

    Bytes golden;
    PutBe(golden, 1, 4); // the count
    PutBe(golden, 1, 4); // the slot
    PutBe(golden, 700, 4);
    for (int i = 0; i < 32; ++i)
        PutBe(golden, i == 3 ? 0xFFFF : uint32_t(1000 + i), 2);
    // The body handles, one per piece; a server record holds none, and a non-zero one is refused
    // on loading.
    for (int i = 0; i < 32; ++i)
        PutBe(golden, 0, 4);
    for (int i = 0; i < 32; ++i)
    {
        PutBe(golden, i == 2 ? 4500 : 0, 4);
        PutBe(golden, i == 2 ? 0x80000001u : 0, 4);
        PutBe(golden, i == 2 ? uint32_t(-7) : 0, 4);
    }
    PutBe(golden, 4400, 4);
    golden.push_back(0); // client
    golden.push_back(0); // pose
    PutBe(golden, 0, 2); // padding
    // Zero even though the record's ddef points at def_, since an address means nothing to a later
    // run.
    PutBe(golden, 0, 4); // the definition
    PutBe(golden, 6, 4); // flags
    ASSERT_EQ(bytes.size(), size_t(8 + DESTRUCTIBLE_SAVED_RECORD_BYTES));
    EXPECT_EQ(bytes, golden);

    // Copied by value because `second` points into the table that the next line clears.
    Destructible saved = *second;
    Destructible_ResetTables();
    ASSERT_FALSE(Load(bytes, [&] { Destructible_LoadDestructibles(&file_); }).raised);
    const Destructible& loaded = Destructible_ServerTable()[1];
    EXPECT_EQ(Destructible_ServerCount(), 1);
    EXPECT_EQ(loaded.ddef, nullptr); // found again from the entity's config string
    EXPECT_EQ(loaded.entNum, saved.entNum);
    EXPECT_EQ(std::memcmp(loaded.pieceHealth, saved.pieceHealth, sizeof(saved.pieceHealth)), 0);
    EXPECT_EQ(std::memcmp(loaded.burnData, saved.burnData, sizeof(saved.burnData)), 0);
    EXPECT_EQ(loaded.oldestBurnTime, saved.oldestBurnTime);
    EXPECT_EQ(loaded.flags, saved.flags);
    // The record returns to the slot it was saved from and is not packed down to slot 0.
    EXPECT_EQ(Destructible_ServerTable()[0].entNum, DESTRUCTIBLE_FREE_ENTNUM);

    // Saving what was loaded gives the same bytes.
    EXPECT_EQ(Save([&] { Destructible_SaveDestructibles(&file_); }), golden);
}

TEST_F(DestructibleSaveTest, ASaveWithoutRecordsIsTheCountZero)
{
    EXPECT_EQ(Save([&] { Destructible_SaveDestructibles(&file_); }), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(Save([&] { CG_SaveDestructibles(0, &file_); }), (Bytes{0, 0, 0, 0}));
    CG_GetFreeDestructible(0, 5)->entNum = 5;
    // Local client 1 writes not even a count, unlike the empty tables above, so its load must not
    // expect one.
    EXPECT_EQ(Save([&] { CG_SaveDestructibles(1, &file_); }), Bytes{});
}

TEST_F(DestructibleSaveTest, TheClientTableComesBackWithoutPosesOrBodiesAndKeepsAClientOnlyDefinition)
{
    Destructible* network = CG_GetFreeDestructible(0, 40);
    Fill(*network, 40);
    network->ddef = &def_;
    // Body and pose belong to the running level; they are set here to show that the load drops
    // them.
    network->flags |= DESTRUCTIBLE_XDOLL_ACTIVE;
    network->destructiblePoseID = 3;
    Destructible* clientOnly = CG_GetFreeDestructible(0, 1500);
    Fill(*clientOnly, 1500);
    clientOnly->ddef = &def_;
    const Bytes bytes = Save([&] { CG_SaveDestructibles(0, &file_); });
    // A count and two entries of slot plus record. Both halves of the table are saved: entity 40
    // is networked, 1500 is a client-only one.
    ASSERT_EQ(bytes.size(), size_t(4 + 2 * (4 + DESTRUCTIBLE_SAVED_RECORD_BYTES)));

    // The slots hold other records when the save is read: the client-only slot keeps its definition.
    DestructibleDef other{};
    // Differs from the definition held when saving, which tells a definition kept from the slot
    // apart from one restored out of the save.
    network->ddef = &other;
    clientOnly->ddef = &other;
    // With the slot's own pose cleared, a 3 after loading could come from nothing but the save.
    network->destructiblePoseID = 0;
    ASSERT_FALSE(Load(bytes, [&] { CG_LoadDestructibles(0, &file_); }).raised);
    EXPECT_EQ(CG_DestructibleClientCount(), 2);
    EXPECT_EQ(network->entNum, 40);
    EXPECT_EQ(network->ddef, nullptr);
    // The active-body flag is gone while the other two stay, in step with the handles all being 0.
    EXPECT_EQ(network->flags, DESTRUCTIBLE_INITIALISED | DESTRUCTIBLE_PIECE_MODELS);
    EXPECT_EQ(network->destructiblePoseID, 0);
    EXPECT_EQ(network->pieceHealth[3], -1);
    EXPECT_EQ(network->burnData[2].burnTime, 4500);
    EXPECT_EQ(network->oldestBurnTime, 4400);
    EXPECT_EQ(clientOnly->entNum, 1500);
    EXPECT_EQ(clientOnly->ddef, &other);
    for (int i = 0; i < DESTRUCTIBLE_MAX_PIECES; ++i)
        EXPECT_EQ(network->xdollHandles[i], 0);

    // Another local client neither writes nor reads.
    EXPECT_FALSE(Load(Bytes{}, [&] { CG_LoadDestructibles(1, &file_); }).raised);
}

TEST_F(DestructibleSaveTest, ATableTheLevelCannotHoldIsRefusedBeforeAnyRecordChanges)
{
    Destructible* d = Server(12);
    Fill(*d, 12);
    Destructible* client = CG_GetFreeDestructible(0, 12);
    Fill(*client, 12);
    const Bytes server = Save([&] { Destructible_SaveDestructibles(&file_); });
    const Bytes cl = Save([&] { CG_SaveDestructibles(0, &file_); });
    // Offsets into a table of one record: the count, the slot, then the record's members.
    constexpr size_t count = 0, slot = 4, entNum = 8, handles = 8 + 68, clientNum = 8 + 584, pose = 8 + 585,
                     flags = 8 + 592;
    struct Case
    {
        const char* what;
        bool client;
        size_t offset;
        int width;
        uint32_t value;
    };
    // Each case changes one field of a good save of one record, so that field alone causes the
    // refusal. Most values sit just past a limit, as 257 for a table of 256. The server and client
    // limits differ: entity 1024 is refused for the server, while the client goes up to 2047.
    const Case cases[] = {
        {"a count above the table", false, count, 4, 257},
        {"a negative count", true, count, 4, 0xFFFFFFFFu},
        {"a count above its entries", false, count, 4, 2},
        {"a slot beyond the table", true, slot, 4, 256},
        {"a negative slot", false, slot, 4, 0x80000000u},
        {"a free server record", false, entNum, 4, 1023},
        {"a server entity beyond the entities", false, entNum, 4, 1024},
        {"a negative server entity", false, entNum, 4, 0xFFFFFFFFu},
        {"a free client record", true, entNum, 4, 1023},
        {"a client-only entity beyond the client's", true, entNum, 4, 2048},
        {"a server record holding an articulated body", false, handles, 4, 3},
        {"a second local client", true, clientNum, 1, 1},
        {"a pose beyond the poses", true, pose, 1, 33},
        {"a server record holding a shared pose", false, pose, 1, 1},
        {"an unknown flag", true, flags, 4, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes bad = c.client ? cl : server;
        // Stores the value highest byte first, as the save does: 257 over 4 bytes becomes 00 00 01
        // 01.
        for (int i = 0; i < c.width; ++i)
            bad[c.offset + size_t(i)] = uint8_t(c.value >> (8 * (c.width - 1 - i)));
        const Bytes before = Table(c.client ? CG_DestructibleClientTable() : Destructible_ServerTable());
        const CaughtComError e = c.client ? Load(bad, [&] { CG_LoadDestructibles(0, &file_); })
                                          : Load(bad, [&] { Destructible_LoadDestructibles(&file_); });
        EXPECT_TRUE(e.raised);
        // A count of 2 fits the table, so it passes the range check and the load fails later, when
        // the file runs out of bytes. Hence the file's own error here.
        if (c.offset == count && c.value == 2)
            EXPECT_EQ(e.message, "Trying to read corrupted file");
        else
            EXPECT_EQ(e.message, "GAME_ERR_SAVEGAME_BAD");
        // The loader must check the whole save before it touches the table; one that filled slots
        // as it read would fail here.
        EXPECT_EQ(Table(c.client ? CG_DestructibleClientTable() : Destructible_ServerTable()), before);
    }

    // A slot named twice.
    Bytes twice = server;
    // Byte 3 is the low byte of the count. The entry is then added again from offset 4, past the
    // count, so both entries are valid alone and just the repeated slot is at fault.
    twice[3] = 2;
    twice.insert(twice.end(), server.begin() + 4, server.end());
    const Bytes before = Table(Destructible_ServerTable());
    EXPECT_EQ(Load(twice, [&] { Destructible_LoadDestructibles(&file_); }).message, "GAME_ERR_SAVEGAME_BAD");
    EXPECT_EQ(Table(Destructible_ServerTable()), before);
}
} // namespace
