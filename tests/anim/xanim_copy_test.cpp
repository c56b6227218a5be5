// Clones keep a tree's nodes, order, values, notify names and bone maps; transfers make a client tree
// follow a server tree; the display prints each live node in the tree's format.
#include "anim/anim.h"
#include "anim/xanim_copy.h"
#include "anim/xanim_goal.h"
#include "anim/xanim_time.h"

#include "script/scr_stringlist.h"
#include "support/test_support.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Holds the blocks of one test. The anim set and both trees live in it, so it is freed after the
// trees are cleared.
std::vector<void*> g_blocks;
void* TestAlloc(int size)
{
    // calloc gives zeroed memory, so fields that nobody sets start at 0 or null.
    g_blocks.push_back(std::calloc(1, size));
    return g_blocks.back();
}

// One set: 0 root over 1 stand (once), 2 run (loop), 3 walk (loop); a server and a client object.
class XAnimCopyTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        SL_Init(SCRIPTINSTANCE_SERVER);
        XAnimInit();
        // The parts and the model point at this one id, so the animation's only bone has the same
        // name as the model's only bone.
        bone_ = (uint16_t)SL_GetString("j_hip", 0, SCRIPTINSTANCE_SERVER);
        const char* names[3] = {"stand", "run", "walk"};
        for (int i = 0; i < 3; ++i)
        {
            parts_[i].name = names[i];
            parts_[i].numframes = 30;
            // With frequency 1 and rate 1, a step of 0.25 seconds moves the time by 0.25: the
            // display test goes from 0.90 to 1.15, which wraps to 0.15.
            parts_[i].frequency = 1.0f;
            parts_[i].names = &bone_;
            parts_[i].bLoop = i > 0;
        }
        model_.name = "dog";
        model_.numBones = 1;
        model_.numRootBones = 1;
        model_.boneNames = &bone_;
        models_[0] = &model_;
        anims_ = XAnimCreateAnims("copy", 4, TestAlloc);
        for (int i = 0; i < 3; ++i)
            anims_->entries[1 + i].parts = &parts_[i];
        XAnimBlend(anims_, 0, "root", 1, 3, 0);
        for (DObj_s* obj : {&server_, &client_})
        {
            obj->models = models_;
            obj->numModels = 1;
            obj->numBones = 1;
            obj->entnum = 3;
            obj->tree = XAnimCreateTree(anims_, TestAlloc);
        }
    }
    void TearDown() override
    {
        // The tree structs sit in g_blocks, so clearing them after the loop below would read freed
        // memory.
        XAnimClearTree(server_.tree);
        XAnimClearTree(client_.tree);
        for (void* p : g_blocks)
            std::free(p);
        g_blocks.clear();
        EngineTest::TearDown();
    }
    // Index 0 means that the entry has no node, which comes back as nullptr; tests that expect a
    // node check for that first or rely on having made it.
    static XAnimInfo* Node(const DObj_s& obj, unsigned int animIndex)
    {
        unsigned int index = XAnimGetInfoIndex(obj.tree, animIndex);
        return index ? GetAnimInfo((int)index) : nullptr;
    }

    uint16_t bone_ = 0;
    XAnimParts parts_[3]{};
    XModel model_{};
    alignas(8) XModel* models_[2]{};
    XAnim_s* anims_ = nullptr;
    DObj_s server_{}, client_{};
};

TEST_F(XAnimCopyTest, AClonedTreeHasTheSourceNodesInOrderWithTheirOwnNotifyReferences)
{
    unsigned int name = SL_GetString("runanim", 0, SCRIPTINSTANCE_SERVER);
    // Run gets its node before stand, yet the clone is expected to list 1 before 2.
    XAnimSetGoalWeight(&server_, 2, 0.5f, 0.2f, 1.5f, name, 2, false);
    XAnimSetGoalWeight(&server_, 1, 1.0f, 0.0f, 1.0f, 0, 0, false);
    XAnimSetTime(server_.tree, 2, 0.25f);
    // Walk plays only on the client, so the clone has to remove a node as well as add some.
    XAnimSetGoalWeight(&client_, 3, 1.0f, 0.0f, 1.0f, 0, 0, false);

    XAnimCloneAnimTree(server_.tree, client_.tree);
    EXPECT_EQ(Node(client_, 3), nullptr);
    // The tree's children field is the root node; its own children field starts the sibling list,
    // linked by next and ended by 0.
    const XAnimInfo* root = GetAnimInfo(client_.tree->children);
    ASSERT_NE(root->children, 0);
    const XAnimInfo* first = GetAnimInfo(root->children);
    ASSERT_NE(first->next, 0);
    EXPECT_EQ(first->animIndex, 1);
    EXPECT_EQ(GetAnimInfo(first->next)->animIndex, 2);
    const XAnimInfo* from = Node(server_, 2);
    const XAnimInfo* to = Node(client_, 2);
    EXPECT_EQ(to->state.goalWeight, 0.5f);
    EXPECT_EQ(to->state.rate, 1.5f);
    EXPECT_EQ(to->state.currentAnimTime, 0.25f);
    EXPECT_EQ(to->notifyType, 2);
    EXPECT_EQ(to->animToModel, from->animToModel); // the bone map is shared
    // With the source's nodes gone, the name in the clone has to stand on its own. The pointer
    // from is not read after this.
    XAnimClearTree(server_.tree);
    ASSERT_EQ(to->notifyName, name);
    EXPECT_STREQ(SL_ConvertToString(to->notifyName, SCRIPTINSTANCE_SERVER), "runanim");
}

TEST_F(XAnimCopyTest, ATransferCreatesWhatTheServerPlaysAndClearsTheRestAtOnce)
{
    // The two trees cover the three outcomes: 1 is only on the server, 2 is on both and 3 is only
    // on the client.
    XAnimSetGoalWeight(&server_, 1, 1.0f, 0.5f, 2.0f, 0, 0, false);
    XAnimSetGoalWeight(&server_, 2, 0.5f, 0.0f, 1.0f, 0, 0, false);
    XAnimSetGoalWeight(&client_, 2, 1.0f, 0.0f, 1.0f, 0, 0, false);
    XAnimSetGoalWeight(&client_, 3, 1.0f, 0.0f, 1.0f, 0, 0, false);
    DObjInitServerTime(&server_, 0.1f);
    XAnimUpdateTimeAndNotetrack(&server_, server_.tree->children, 0.1f, 0);
    // Taken before the transfer, to compare with the index found after it.
    unsigned int clientRun = XAnimGetInfoIndex(client_.tree, 2);

    DObjTransfer(server_.tree, &client_, 0.1f);
    const XAnimInfo* stand = Node(client_, 1);
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(stand->state.goalWeight, 1.0f);
    EXPECT_EQ(stand->state.rate, 2.0f);
    // The new client node starts at the server node's oldTime, the time before the step, and not
    // at its currentAnimTime.
    EXPECT_EQ(stand->state.currentAnimTime, Node(server_, 1)->state.oldTime);
    EXPECT_EQ(XAnimGetInfoIndex(client_.tree, 2), clientRun); // kept, with the server's goal
    EXPECT_EQ(Node(client_, 2)->state.goalWeight, 0.5f);
    const XAnimInfo* walk = Node(client_, 3);
    ASSERT_NE(walk, nullptr); // cleared, not freed
    EXPECT_EQ(walk->state.weight, 0.0f);
    EXPECT_EQ(walk->state.goalWeight, 0.0f);

    // An empty source leaves the client's nodes allocated but weightless. Even the root, which a
    // goal setter holds at 1, gets goal 0 here.
    XAnimClearTree(server_.tree);
    XAnimTransfer(server_.tree, client_.tree);
    ASSERT_NE(Node(client_, 1), nullptr);
    EXPECT_EQ(Node(client_, 1)->state.weight, 0.0f);
    EXPECT_EQ(GetAnimInfo(client_.tree->children)->state.goalWeight, 0.0f);
}

TEST_F(XAnimCopyTest, TheDisplayShowsEachNodeInColourWithItsPositions)
{
    char buffer[2048];
    // An object with no tree and one whose tree has no nodes give different messages.
    DObj_s bare{};
    DObjDisplayAnimToBuffer(&bare, "H:", buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "H:NO TREE\n");
    DObjDisplayAnimToBuffer(&client_, "H:", buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "H:NO TREE CHILDREN\n");

    unsigned int name = SL_GetString("runanim", 0, SCRIPTINSTANCE_SERVER);
    XAnimSetGoalWeight(&client_, 2, 1.0f, 0.0f, 1.0f, name, 0, false);
    XAnimSetTime(client_.tree, 2, 0.9f);
    DObjUpdateClientInfo(&client_, 0.25f, 0);
    // Walk is made after the step, so both its times and its delta print as 0.
    XAnimSetGoalWeight(&client_, 3, 1.0f, 0.5f, 1.0f, 0, 0, false);
    XAnimClearTreeGoalWeights(client_.tree, 3, 0.0f); // weightless until the next step frees it
    // The root line shows weights only. Run prints without a colour code, while the weightless
    // walk gets ^0, and the quoted name appears just for the node that has one. Run's delta is
    // 0.15 - 0.90 + 1 = 0.25.
    DObjDisplayAnimToBuffer(&client_, "H:", buffer, sizeof(buffer));
    // The run wrapped in its step: its real-time delta is still positive.
    EXPECT_EQ(std::string(buffer),
              "H:0: (weight) 1.00 -> 1.00\n"
              " run: (weight) 1.00 -> 1.00, (rate) 1.00, (time) 0.90 -> 0.15, (realtimedelta) 0.25, "
              "'runanim'\n"
              " ^0walk: (weight) 0.00 -> 0.00, (rate) 1.00, (time) 0.00 -> 0.00, (realtimedelta) 0.00\n"
              "\n");
}
} // namespace
