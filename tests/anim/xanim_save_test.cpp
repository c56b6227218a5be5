// Anim-tree save records byte for byte, and loaded back into the same structure; bad records refused.
#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xanim_goal.h"
#include "anim/xanim_save.h"

#include "core/memfile.h"
#include "script/scr_stringlist.h"
#include "support/static_pools.h"
#include "support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

std::vector<void*> g_blocks;
void* TestAlloc(int size)
{
    g_blocks.push_back(std::calloc(1, size));
    return g_blocks.back();
}

class XAnimSaveTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        StaticPools_ResetPhysicalMemory();
        ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
        file_ = std::make_unique<MemoryFile>();
        file_->filename = "save.svg";
        SL_Init(SCRIPTINSTANCE_SERVER);
        XAnimInit();
        bone_ = (uint16_t)SL_GetString("j_hip", 0, SCRIPTINSTANCE_SERVER);
        parts_.name = "run";
        parts_.names = &bone_;
        model_ = XModel{};
        model_.name = "dog";
        model_.numBones = 1;
        model_.numRootBones = 1;
        model_.boneNames = &bone_;
        models_[0] = &model_;
        obj_.models = models_;
        obj_.numModels = 1;
        obj_.numBones = 1;
        // 0: blend of 1 (leaf) and 2 (blend of 3, leaf).
        anims_ = XAnimCreateAnims("save", 4, TestAlloc);
        anims_->entries[1].parts = &parts_;
        anims_->entries[3].parts = &parts_;
        XAnimBlend(anims_, 0, "root", 1, 2, 0);
        XAnimBlend(anims_, 2, "inner", 3, 1, 0);
        obj_.tree = XAnimCreateTree(anims_, TestAlloc);
    }
    void TearDown() override
    {
        XAnimClearTree(obj_.tree);
        for (void* p : g_blocks)
            std::free(p);
        g_blocks.clear();
        MemFile_FreeSaveBuffer();
        StaticPools_ResetPhysicalMemory();
        EngineTest::TearDown();
    }

    // The logical bytes of a save of the tree (read back through the memory file).
    Bytes Save(int expected)
    {
        MemFile_InitForWriting(file_.get(), false, true, false);
        XAnimSaveAnimTree(&obj_, file_.get());
        MemFile_StartSegment(file_.get(), -1);
        MemFile_InitForReading(file_.get(), false, false);
        Bytes out((size_t)expected);
        if (expected)
            MemFile_ReadData(file_.get(), expected, out.data());
        return out;
    }

    void LoadFrom(const Bytes& bytes)
    {
        MemFile_InitForWriting(file_.get(), false, true, false);
        MemFile_WriteData(file_.get(), (int)bytes.size(), bytes.data());
        MemFile_StartSegment(file_.get(), -1);
        MemFile_InitForReading(file_.get(), false, false);
        XAnimLoadAnimTree(&obj_, file_.get());
    }

    std::unique_ptr<MemoryFile> file_;
    uint16_t bone_ = 0;
    XAnimParts parts_{};
    XModel model_{};
    XModel* models_[2]{};
    DObj_s obj_{};
    XAnim_s* anims_ = nullptr;
};

TEST_F(XAnimSaveTest, ARootOnlyTreeIsItsRecordAndTheEndMark)
{
    XAnimSetGoalWeight(&obj_, 0, 1, 0, 1, 0, 0, false);
    const Bytes want = {
        0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, // entry, index, child, type, flag
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0,
        0,    0,    0,    0,                                              // times, cycles, goal time
        0x3F, 0x80, 0,    0,    0x3F, 0x80, 0,    0,    0x3F, 0x80, 0, 0, // goal weight, weight, rate
        1,    0,    0,    0,    0xFF, 0xFF};
    EXPECT_EQ(Save((int)want.size()), want);
}

TEST_F(XAnimSaveTest, TreesRoundTripInPreOrderWithTheirNotifyNames)
{
    unsigned int name = SL_GetString("runanim", 0, SCRIPTINSTANCE_SERVER);
    XAnimSetGoalWeight(&obj_, 1, 0.25f, 0.5f, 2, name, 3, false);
    XAnimSetGoalWeight(&obj_, 3, 0.75f, 0, 1, 0, 0, false);
    XAnimSetTime(obj_.tree, 3, 0.5f);
    // Nodes in pre-order: 0, 1, 2, 3; each is 41 bytes with its entry, 8 more for the name "runanim".
    Bytes saved = Save(4 * 41 + 8 + 2);
    EXPECT_EQ(saved[41 + 1], 1u) << "the second node is entry 1";
    EXPECT_EQ(saved[41 + 8], 1u) << "with a notify name";
    EXPECT_EQ(std::string((const char*)&saved[41 + 9]), "runanim");
    EXPECT_EQ(Bytes(saved.end() - 2, saved.end()), Bytes({0xFF, 0xFF}));

    XAnimClearTree(obj_.tree);
    LoadFrom(saved);
    XAnimInfo* one = GetAnimInfo((int)XAnimGetInfoIndex(obj_.tree, 1));
    EXPECT_EQ(one->notifyName, name);
    EXPECT_EQ(one->notifyType, 3);
    EXPECT_FLOAT_EQ(one->state.weight, 0.00025f);
    EXPECT_EQ(one->state.goalWeight, 0.25f);
    EXPECT_EQ(one->state.rate, 2.0f);
    EXPECT_NE(one->animToModel, 0) << "leaves get a fresh bone map";
    XAnimInfo* three = GetAnimInfo((int)XAnimGetInfoIndex(obj_.tree, 3));
    EXPECT_EQ(three->state.currentAnimTime, 0.5f);
    EXPECT_EQ(GetAnimInfo(three->parent)->animIndex, 2);
    EXPECT_EQ(Save((int)saved.size()), saved) << "saving again gives the same bytes";
}

TEST_F(XAnimSaveTest, NoTreeWritesNothingAndBadRecordsAreRefused)
{
    obj_.tree = nullptr;
    EXPECT_EQ(Save(0), Bytes());
    obj_.tree = XAnimCreateTree(anims_, TestAlloc);

    Bytes record(2 + 41, 0);
    record[1] = 9; // entry 9 of a set of 4
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "anim tree save record names a bad entry 9",
                     LoadFrom(record));
    record[1] = 1;
    record[5] = 2; // the notetrack source is a blend entry
    EXPECT_COM_ERROR(ERR_DROP,
                     "\x15"
                     "anim tree save record has a bad notetrack source 2",
                     LoadFrom(record));
    XAnimClearTree(obj_.tree);
    EXPECT_COM_ERROR(ERR_DROP, "Trying to read corrupted file", LoadFrom(Bytes({0x00, 0x01, 0x00})));
    // A whole record without the end mark after it ends at the body's end, not in the node pool.
    XAnimClearTree(obj_.tree);
    Bytes unended(41, 0); // entry 1 and its record
    unended[1] = 1;
    EXPECT_COM_ERROR(ERR_DROP, "Trying to read corrupted file", LoadFrom(unended));
}
} // namespace

namespace
{
// Every notify field comes back as it was saved, the notetrack index included: the index names the next
// notetrack of the node's parts, and one past them is refused.
TEST_F(XAnimSaveTest, EveryNotifyFieldIsRestored)
{
    parts_.notifyCount = 3; // leaves 1 and 3 have three notetracks
    const unsigned int name = SL_GetString("rootnotify", 0, SCRIPTINSTANCE_SERVER);
    struct Case
    {
        unsigned int animIndex;
        int16_t notifyIndex;
        bool accepted;
    };
    const Case cases[] = {
        {0, 2, true},   // a root without a notetrack source keeps what it had
        {1, -1, true},  // not looked up yet
        {1, 0, true},   // the first notetrack of the leaf
        {1, 2, true},   // its last
        {1, 3, false},  // past its notetracks
        {1, -2, false}, // no index at all
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "entry " << c.animIndex << " index " << c.notifyIndex);
        XAnimClearTree(obj_.tree);
        XAnimSetGoalWeight(&obj_, 0, 1, 0, 1, name, 5, false);
        XAnimSetGoalWeight(&obj_, 1, 1, 0, 1, 0, 0, false);
        GetAnimInfo((int)XAnimGetInfoIndex(obj_.tree, c.animIndex))->notifyIndex = c.notifyIndex;
        const Bytes bytes = Save(2 * 41 + 11 + 2); // the root with "rootnotify", leaf 1, the end mark
        XAnimClearTree(obj_.tree);
        if (!c.accepted)
        {
            char want[80];
            std::snprintf(want, sizeof(want),
                          "\x15"
                          "anim tree save record has a bad notetrack index %d",
                          c.notifyIndex);
            EXPECT_COM_ERROR(ERR_DROP, want, LoadFrom(bytes));
            continue;
        }
        LoadFrom(bytes);
        const XAnimInfo* root = GetAnimInfo((int)XAnimGetInfoIndex(obj_.tree, 0));
        const XAnimInfo* leaf = GetAnimInfo((int)XAnimGetInfoIndex(obj_.tree, 1));
        EXPECT_EQ(root->notifyName, name);
        EXPECT_EQ(root->notifyType, 5);
        EXPECT_EQ(root->notifyIndex, c.animIndex == 0 ? c.notifyIndex : -1);
        EXPECT_EQ(leaf->notifyIndex, c.animIndex == 1 ? c.notifyIndex : -1);
        EXPECT_EQ(Save((int)bytes.size()), bytes) << "saving again gives the same bytes";
    }
}
} // namespace
