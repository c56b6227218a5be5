// Destructible records: the damage-stage rule, the two tables and their numbers, and the disabled labels.
#include "game_physics/destructible.h"
#include "tests/game_physics/destructible_fixture.h"

#include "anim/xmodel.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Empties the tables and label lists before and after each test. They are shared by the whole
// process, and the tests rely on slot numbers and counts that start from nothing.
class DestructibleTablesTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Destructible_ResetTables();
    }
    void TearDown() override
    {
        Destructible_ResetTables();
        EngineTest::TearDown();
    }
};

// A piece whose stages have these thresholds; a threshold below 0 marks a stage without a model.
DestructiblePiece Piece(int health, std::vector<float> thresholds, std::vector<XModel*> models)
{
    DestructiblePiece p{};
    p.health = health;
    // The two lists run side by side, so models needs an entry for each threshold, nullptr
    // included. Stages not listed keep threshold 0 and no model.
    for (size_t j = 0; j < thresholds.size(); ++j)
    {
        p.dmodels[j].breakHealth = thresholds[j];
        p.dmodels[j].model = models[j];
    }
    return p;
}

TEST_F(DestructibleTablesTest, TheStageIsTheFirstWhoseThresholdTheHealthReaches)
{
    // The rule only asks whether a stage has a model.
    XModel model{};
    // One model serves every stage, since the pointer is just compared with null.
    XModel* m = &model;
    DestructiblePiece pieces[] = {
        Piece(100, {0.75f, 0.5f, 0.25f}, {m, m, m}),                 // 0: base with three stages, then none
        Piece(100, {0.75f, 0.5f, 0.25f}, {m, m, m}),                 // 1: the same shape off the base
        Piece(100, {0.8f, 0.6f, 0.4f, 0.2f, 0.1f}, {m, m, m, m, m}), // 2: all five stages
        Piece(100, {0.5f, 0.0f}, {m, nullptr}),                      // 3: a stage with a threshold, no model
        Piece(100, {0.9f}, {nullptr}),                               // 4: piece 0's rule only applies to 0
    };
    DestructibleDef def{};
    def.numPieces = static_cast<int>(std::size(pieces));
    def.pieces = pieces;
    struct Case
    {
        int piece;
        int health;
        int stage;
    };
    // The stage after the last model has threshold 0: only a destroyed base (-1) falls below it and keeps
    // its last model.
    const Case cases[] = {
        {0, 100, 0}, {0, 75, 0}, {0, 74, 1}, {0, 50, 1},  {0, 49, 2},  {0, 25, 2},   {0, 24, -1},
        {0, -1, 2},  {1, 75, 0}, {1, 25, 2}, {1, 24, -1}, {1, -1, -1}, {2, 80, 0},   {2, 20, 3},
        {2, 10, 4},  {2, 9, -1}, {3, 50, 0}, {3, 0, -1},  {3, -1, -1}, {4, 100, -1}, {4, 0, -1},
    };
    // Health is held against threshold times full health, in stage order. Piece 2 at 20 misses 80,
    // 60 and 40 and reaches 20, so stage 3. Piece 3 at 0 misses 50 and reaches the 0 of stage 1,
    // which has no model, so -1.
    for (const Case& c : cases)
        EXPECT_EQ(Destructible_GetStage(&def, c.piece, c.health), c.stage)
            << "piece " << c.piece << " at " << c.health;

    // Stages with a model are counted, not thresholds: piece 3 lists two thresholds and has one
    // model, piece 4 lists one and has none.
    const int models[] = {3, 3, 5, 1, 0};
    for (int i = 0; i < def.numPieces; ++i)
        EXPECT_EQ(Destructible_GetNumModelsForPiece(&def, i), models[i]) << "piece " << i;
}

TEST_F(DestructibleTablesTest, APieceZeroWithNoFirstModelHasNoStage)
{
    DestructiblePiece piece = Piece(100, {0.5f}, {nullptr});
    DestructibleDef def{};
    def.numPieces = 1;
    def.pieces = &piece;
    // At 100 the first stage is reached and has no model. At 10 the health drops to the empty
    // stage with threshold 0. Neither is below 0, so the rule for a destroyed base does not come
    // in.
    EXPECT_EQ(Destructible_GetStage(&def, 0, 100), -1);
    EXPECT_EQ(Destructible_GetStage(&def, 0, 10), -1);
}

TEST_F(DestructibleTablesTest, ServerRecordsAreTakenInOrderNumberedFromOneAndFreedWhole)
{
    Destructible* a = Destructible_GetFreeDestructible();
    a->entNum = 5;
    Destructible* b = Destructible_GetFreeDestructible();
    b->entNum = 6;
    // An index is the slot number plus one, which leaves 0 free to mean no record; the null case
    // below gives that 0.
    EXPECT_EQ(Destructible_GetDestructibleIndex(a), 1);
    EXPECT_EQ(Destructible_GetDestructibleIndex(b), 2);
    EXPECT_EQ(Destructible_GetDestructibleIndex(nullptr), 0);
    EXPECT_EQ(Destructible_GetDestructibleByIndex(2), b);
    EXPECT_EQ(Destructible_ServerCount(), 2);

    DestructibleDef def{};
    // Each member gets a value other than its cleared one, so the checks after the free prove that
    // it was reset.
    a->ddef = &def;
    a->flags = DESTRUCTIBLE_INITIALISED | DESTRUCTIBLE_XDOLL_ACTIVE;
    a->oldestBurnTime = 1234;
    Destructible_FreeDestructible(a);
    EXPECT_EQ(a->entNum, DESTRUCTIBLE_FREE_ENTNUM);
    EXPECT_EQ(a->ddef, nullptr);
    EXPECT_EQ(a->flags, 0u);
    EXPECT_EQ(a->oldestBurnTime, 0);
    EXPECT_EQ(Destructible_ServerCount(), 1);
    // The freed slot is the first free one again.
    a->oldestBurnTime = 99;
    EXPECT_EQ(Destructible_GetFreeDestructible(), a);
    EXPECT_EQ(a->oldestBurnTime, 0);
}

TEST_F(DestructibleTablesTest, The257thRecordDropsTheLevelOnEitherSide)
{
    struct Case
    {
        const char* side;
        // A plain function pointer, which the lambdas below convert to because they capture
        // nothing.
        Destructible* (*take)(int entNum);
        const char* message;
    };
    const Case cases[] = {
        {"server",
         [](int entNum)
         {
             Destructible* d = Destructible_GetFreeDestructible();
             d->entNum = entNum;
             return d;
         },
         "\x15Ran out of destructibles Max is 256"},
        {"client", [](int entNum) { return CG_GetFreeDestructible(0, entNum); },
         "\x15Ran out of cg destructibles"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.side);
        // The entity numbers must differ, because the client side hands back the same record for
        // an entity it already holds and the table would never fill.
        for (int i = 0; i < DESTRUCTIBLE_TABLE_SIZE; ++i)
            ASSERT_NE(c.take(i), nullptr);
        EXPECT_COM_ERROR(ERR_DROP, c.message, c.take(DESTRUCTIBLE_TABLE_SIZE));
    }
}

TEST_F(DestructibleTablesTest, AClientRecordIsReusedForTheSameLocalClientAndEntity)
{
    Destructible* a = CG_GetFreeDestructible(0, 40);
    a->entNum = 40;
    a->oldestBurnTime = 7;
    a->destructiblePoseID = 0;
    EXPECT_EQ(CG_DestructibleClientCount(), 1);
    // The match is on local client and entity, so the same slot comes back and the count stays at
    // 1. The record is still cleared: the 7 set above reads 0 afterwards.
    EXPECT_EQ(CG_GetFreeDestructible(0, 40), a);
    EXPECT_EQ(CG_DestructibleClientCount(), 1);
    EXPECT_EQ(a->oldestBurnTime, 0);
    // Entity 1027 lies beyond the 1024 that a server record may use; the client table takes it in
    // the next slot, which has index 2.
    Destructible* b = CG_GetFreeDestructible(0, 1024 + 3);
    EXPECT_NE(b, a);
    b->entNum = 1024 + 3;
    EXPECT_EQ(CG_DestructibleClientCount(), 2);
    EXPECT_EQ(CG_GetDestructibleIndex(b), 2);
    EXPECT_EQ(CG_GetDestructibleByIndex(2), b);

    // Set away from 0 so that the free can be seen to put it back.
    b->clientNum = 1;
    CG_FreeDestructible(b);
    EXPECT_EQ(b->entNum, DESTRUCTIBLE_FREE_ENTNUM);
    EXPECT_EQ(b->clientNum, 0);
    EXPECT_EQ(CG_DestructibleClientCount(), 1);
}

TEST_F(DestructibleTablesTest, LabelsAreListedOnceAndZeroIsNeverDisabled)
{
    // Server and client keep separate lists with the same rules, so one set of steps runs over
    // both.
    struct Side
    {
        const char* name;
        void (*disable)(int);
        void (*enableAll)();
        bool (*disabled)(int);
    };
    const Side sides[] = {
        {"server", DisableDestructiblePiece, EnableAllDestructiblePieces, IsDestructiblePieceDisabled},
        {"client", CG_DisableDestructiblePiece, CG_EnableAllDestructiblePieces,
         CG_IsDestructiblePieceDisabled},
    };
    for (const Side& s : sides)
    {
        SCOPED_TRACE(s.name);
        EXPECT_FALSE(s.disabled(0));
        // Label 0 is what an unlabelled piece carries, so listing it would disable all of those at
        // once.
        s.disable(0);
        EXPECT_FALSE(s.disabled(0));
        s.disable(77);
        s.disable(77);
        EXPECT_TRUE(s.disabled(77));
        // Ten labels fit in all: the one given twice took one entry, so nine more still fit.
        for (int label = 100; label < 109; ++label)
            s.disable(label);
        EXPECT_TRUE(s.disabled(108));
        // A full list drops the label without raising an error.
        s.disable(500);
        EXPECT_FALSE(s.disabled(500)) << "an eleventh label is not listed";
        // The list must be emptied before the next side runs and in time for later tests; the
        // first and the last label listed are both checked.
        s.enableAll();
        EXPECT_FALSE(s.disabled(77));
        EXPECT_FALSE(s.disabled(108));
    }
}

TEST_F(DestructibleTablesTest, APieceIsFoundByItsLabel)
{
    DestructiblePiece pieces[3]{};
    // Two pieces share label 12, so the result 1 shows that the search goes upwards and stops at
    // the first match.
    pieces[1].enableLabel = 12;
    pieces[2].enableLabel = 12;
    DestructibleDef def{};
    def.numPieces = 3;
    def.pieces = pieces;
    EXPECT_EQ(Destructible_GetPieceIndexForLabel(&def, 12), 1);
    // No match gives -1, since 0 is a valid piece index; hasLabel gives the same answer as true or
    // false.
    EXPECT_EQ(Destructible_GetPieceIndexForLabel(&def, 13), -1);
    EXPECT_EQ(Destructible_GetPieceIndexForLabel(&def, 0), 0) << "an unlabelled piece carries label 0";
    EXPECT_TRUE(hasLabel(&def, 12));
    EXPECT_FALSE(hasLabel(&def, 13));
}
} // namespace
