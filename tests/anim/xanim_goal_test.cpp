// Goal weights: the blend-time rules, the root's fixed weight, knob fading of siblings, complete
// setters raising ancestors, knob-all paths, clearing, and restarts with a cross-fade copy.
#include "anim/anim.h"
#include "anim/dobj.h"
#include "anim/xanim_goal.h"

#include "script/scr_stringlist.h"
#include "support/test_support.h"

#include <cstdlib>
#include <vector>

namespace
{
std::vector<void*> g_blocks;
void* TestAlloc(int size)
{
    g_blocks.push_back(std::calloc(1, size));
    return g_blocks.back();
}

class XAnimGoalTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        SL_Init(SCRIPTINSTANCE_SERVER);
        XAnimInit();
        parts_.name = "run";
        parts_.numframes = 10;
        parts_.names = &boneName_;
        // The parts already hold a pointer to this field, so they see the id written here, and the
        // model shares it.
        boneName_ = (uint16_t)SL_GetString("j_hip", 0, SCRIPTINSTANCE_SERVER);
        model_.name = "dog";
        model_.numBones = 1;
        model_.numRootBones = 1;
        model_.boneNames = &boneName_;
        models_[0] = &model_;
        obj_.models = models_;
        obj_.numModels = 1;
        obj_.numBones = 1;
        // 0: blend of 1, 2 (leaves) and 3 (blend of 4, 5, leaves).
        XAnim_s* anims = XAnimCreateAnims("goal", 6, TestAlloc);
        // The four leaves share one animation, so they differ only in their place in the set and
        // the state of their nodes.
        for (unsigned i : {1u, 2u, 4u, 5u})
            anims->entries[i].parts = &parts_;
        XAnimBlend(anims, 0, "root", 1, 3, 0);
        XAnimBlend(anims, 3, "inner", 4, 2, 0);
        anims_ = anims;
        obj_.tree = XAnimCreateTree(anims, TestAlloc);
    }
    void TearDown() override
    {
        // Comes first because the tree struct is in one of the blocks freed below.
        XAnimClearTree(obj_.tree);
        for (void* p : g_blocks)
            std::free(p);
        g_blocks.clear();
        EngineTest::TearDown();
    }
    // The entry must have a node, as index 0 is not checked for. The reference belongs to the node
    // found now, so look it up again after a restart, which can put another node in its place.
    XAnimState& State(unsigned animIndex)
    {
        return GetAnimInfo((int)XAnimGetInfoIndex(obj_.tree, animIndex))->state;
    }

    XAnimParts parts_{};
    uint16_t boneName_ = 0;
    XModel model_{};
    XModel* models_[2]{};
    DObj_s obj_{};
    XAnim_s* anims_ = nullptr;
};

struct BlendCase
{
    const char* what;
    float weight, goalWeight, goalTime; // the node before
    float newGoal, newTime;
    float wantWeight, wantGoalTime;
};

TEST_F(XAnimGoalTest, BlendTimesFollowTheRules)
{
    const BlendCase cases[] = {
        {"from zero", 0, 0, 0, 1, 0.5f, 0.001f, 0.5f},
        {"lowering keeps the full time", 1, 1, 0, 0.5f, 1, 1, 1},
        {"a shorter time left is kept", 0.8f, 1, 0.2f, 0.9f, 1, 0.8f, 0.2f},
        {"the same goal again keeps the shorter time", 0.9f, 1, 0.05f, 1, 0.2f, 0.9f, 0.05f},
        {"at least the share still to cover", 0.5f, 1, 0.1f, 1, 2, 0.5f, 1.0f},
        {"past the goal on the old side takes the new time", 0.5f, 0.2f, 0.1f, 1, 2, 0.5f, 2.0f},
        {"instant", 0.3f, 1, 0.4f, 0.6f, 0, 0.6f, 0},
    };
    // Makes the node that State needs. Its own values do not matter, since each case overwrites
    // them.
    XAnimSetGoalWeight(&obj_, 1, 1, 0, 1, 0, 0, false);
    // When the weight already moves towards the new goal, the time is the larger of the time left
    // and the new time's share: 0.5 to 1 in 2 gives max(0.1, 0.5 * 2) = 1. Otherwise the full new
    // time counts. A weight of 0 starts from 0.001.
    for (const BlendCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        XAnimState& s = State(1);
        s.weight = c.weight;
        s.goalWeight = c.goalWeight;
        s.goalTime = c.goalTime;
        // An instant change leaves this flag set, as the call before the loop did, so it is
        // cleared for each case.
        s.instantWeightChange = false;
        EXPECT_EQ(XAnimSetGoalWeight(&obj_, 1, c.newGoal, c.newTime, 2, 0, 0, false), 0);
        EXPECT_FLOAT_EQ(s.weight, c.wantWeight);
        EXPECT_FLOAT_EQ(s.goalTime, c.wantGoalTime);
        EXPECT_EQ(s.goalWeight, c.newGoal);
        EXPECT_EQ(s.rate, 2.0f);
        EXPECT_EQ(s.instantWeightChange, c.newTime == 0);
    }
    // The tree's root always sits at weight 1.
    XAnimState& root = GetAnimInfo(obj_.tree->children)->state;
    EXPECT_EQ(root.weight, 1.0f);
    // None of the passed goal, time or rate is taken over by the root.
    XAnimSetGoalWeightNode(obj_.tree, obj_.tree->children, 0.2f, 3, 5, 0, 0);
    EXPECT_EQ(root.goalWeight, 1.0f);
    EXPECT_EQ(root.goalTime, 0.0f);
    EXPECT_EQ(root.rate, 1.0f);
}

TEST_F(XAnimGoalTest, TinyGoalsAreZeroAndKnobsFadeTheSiblings)
{
    // A goal of 0.0005 is small enough to count as zero, and a plain setter makes no node just to
    // hold a zero goal.
    EXPECT_EQ(XAnimSetGoalWeight(&obj_, 2, 0.0005f, 1, 1, 0, 0, false), 0);
    EXPECT_EQ(XAnimGetInfoIndex(obj_.tree, 2), 0u);

    XAnimSetGoalWeight(&obj_, 1, 0.3f, 0, 1, 0, 0, false);
    XAnimSetGoalWeight(&obj_, 3, 0.6f, 0, 1, 0, 0, false);
    XAnimSetGoalWeight(&obj_, 2, 0.2f, 0, 1, 0, 0, false);
    // Entry 2 has 0.8 of its way to go, so it takes 0.8 of the time of 1. The siblings get the
    // same 0.8, so all of them finish together.
    XAnimSetGoalWeightKnob(&obj_, 2, 1, 1, 1, 0, 0, false);
    EXPECT_FLOAT_EQ(State(1).goalTime, 0.8f);
    EXPECT_FLOAT_EQ(State(3).goalTime, 0.8f);
    EXPECT_EQ(State(1).goalWeight, 0.0f);
    EXPECT_EQ(State(2).goalWeight, 1.0f);

    XAnimSetGoalWeightKnob(&obj_, 5, 0.0005f, 1, 1, 0, 0, false);
    EXPECT_NE(XAnimGetInfoIndex(obj_.tree, 5), 0u) << "a knob allocates even for a zero goal";
}

TEST_F(XAnimGoalTest, CompleteRaisesAncestorsAndKnobAllSelectsAPath)
{
    // Entry 3 has no node yet; as the parent of 4 it is expected to get one with goal 1 and the
    // same blend time.
    XAnimSetCompleteGoalWeight(&obj_, 4, 1, 0.5f, 1, 0, 0, false);
    EXPECT_EQ(State(3).goalWeight, 1.0f);
    EXPECT_EQ(State(3).goalTime, 0.5f);

    // Sets up the opposite of the wanted path: 1 is at full weight and 3 is at zero.
    XAnimSetGoalWeight(&obj_, 1, 1, 0, 1, 0, 0, false);
    XAnimSetGoalWeight(&obj_, 3, 0, 0, 1, 0, 0, false);
    // Selects the path from 0 through 3 to 5, which raises 3 and clears 1 and 4, the siblings
    // along the way. With time 0 the weights change at once and can be read without a step.
    EXPECT_EQ(XAnimSetGoalWeightKnobAll(&obj_, 5, 0, 1, 0, 1, 0, 0, false), 0);
    EXPECT_EQ(State(3).weight, 1.0f);
    EXPECT_EQ(State(1).weight, 0.0f);
    EXPECT_EQ(State(4).weight, 0.0f);
    EXPECT_EQ(XAnimSetGoalWeightKnobAll(&obj_, 5, 2, 1, 0, 1, 0, 0, false), 1) << "2 is not an ancestor";

    // The strict form clears what is below entry 3 but leaves entry 3 itself alone.
    XAnimClearTreeGoalWeightsStrict(obj_.tree, 3, 0);
    EXPECT_EQ(State(3).weight, 1.0f);
    EXPECT_EQ(State(5).weight, 0.0f);
}

TEST_F(XAnimGoalTest, NotifyOnASyncNodeTakesTheHeaviestLeaf)
{
    anims_->entries[3].animParent.flags = XANIM_FLAG_LOOPSYNC;
    unsigned int name = SL_GetString("walkdone", 0, SCRIPTINSTANCE_SERVER);
    // A synced blend hands its notify to a leaf, and none is playing yet, so the call returns 2.
    EXPECT_EQ(XAnimSetGoalWeight(&obj_, 3, 1, 0, 1, name, 7, false), 2);
    XAnimSetGoalWeight(&obj_, 4, 0.4f, 0, 1, 0, 0, false);
    XAnimSetGoalWeight(&obj_, 5, 0.6f, 0, 1, 0, 0, false);
    EXPECT_EQ(XAnimSetGoalWeight(&obj_, 3, 1, 0, 1, name, 7, false), 0);
    XAnimInfo* node = GetAnimInfo((int)XAnimGetInfoIndex(obj_.tree, 3));
    // This is the index of the entry in the set, not of its node: 5 at 0.6 outweighs 4 at 0.4.
    EXPECT_EQ(node->notifyChild, 5);
    EXPECT_EQ(node->notifyName, name);
    EXPECT_EQ(node->notifyType, 7);
}

TEST_F(XAnimGoalTest, RestartCrossFadesOrResetsInPlace)
{
    XAnimSetGoalWeight(&obj_, 1, 1, 0, 1, 0, 0, false);
    unsigned old = XAnimGetInfoIndex(obj_.tree, 1);
    State(1).currentAnimTime = 0.5f;
    // Without a blend time there is nothing to fade, so the node keeps its index and just its time
    // goes back to 0.
    EXPECT_EQ(XAnimRestart(obj_.tree, old, 0), old) << "goal time 0 resets in place";
    EXPECT_EQ(State(1).currentAnimTime, 0.0f);

    State(1).currentAnimTime = 0.5f;
    // The last argument asks for a restart, and the time of 0.25 makes it a cross-fade: a copy
    // rises from 0.001 while the old node falls to 0.
    XAnimSetGoalWeight(&obj_, 1, 1, 0.25f, 1, 0, 0, true);
    // The lookup now finds the copy, so the old node is reached by the index saved above.
    unsigned fresh = XAnimGetInfoIndex(obj_.tree, 1);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(GetAnimInfo((int)fresh)->next, old) << "the copy goes before the old node";
    EXPECT_EQ(GetAnimInfo((int)fresh)->state.currentAnimTime, 0.0f);
    EXPECT_FLOAT_EQ(GetAnimInfo((int)fresh)->state.weight, 0.001f);
    EXPECT_EQ(GetAnimInfo((int)fresh)->animToModel, GetAnimInfo((int)old)->animToModel);
    EXPECT_EQ(GetAnimInfo((int)old)->state.goalWeight, 0.0f);
    EXPECT_EQ(GetAnimInfo((int)old)->state.goalTime, 0.25f);

    // Inside a sync group the whole group restarts from its sync root.
    anims_->entries[3].animParent.flags = XANIM_FLAG_LOOPSYNC | XANIM_FLAG_SYNC_ROOT;
    XAnimSetGoalWeight(&obj_, 4, 1, 0, 1, 0, 0, false);
    XAnimSetGoalWeight(&obj_, 3, 1, 0, 1, 0, 0, false);
    unsigned inner = XAnimGetInfoIndex(obj_.tree, 3);
    // The node has its own flags beside those of the entry, and both are given the same value.
    GetAnimInfo((int)inner)->animParent.flags = XANIM_FLAG_LOOPSYNC | XANIM_FLAG_SYNC_ROOT;
    GetAnimInfo((int)inner)->state.currentAnimTime = 0.4f;
    unsigned leaf = XAnimGetInfoIndex(obj_.tree, 4);
    // The restart is asked for on the leaf but also replaces entry 3 above it: the returned leaf
    // hangs under the new node of 3, not under inner.
    unsigned restarted = XAnimRestart(obj_.tree, leaf, 0.5f);
    EXPECT_NE(restarted, leaf);
    EXPECT_EQ(GetAnimInfo((int)restarted)->parent, XAnimGetInfoIndex(obj_.tree, 3));
    EXPECT_NE(XAnimGetInfoIndex(obj_.tree, 3), inner);
}
} // namespace
