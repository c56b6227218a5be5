// The per-frame advance: ends of non-looping animations, wraps of looping ones with their notetracks,
// repeated steps, fading nodes that report nothing, freeing, and the client notify list's order.
#include "anim/anim.h"
#include "anim/xanim_goal.h"
#include "anim/xanim_time.h"

#include "core/threads.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "support/test_support.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Steps a small anim tree through time and checks positions, loop counts and the notetracks that
// are reported. The root blends leaf 1, which runs once, and leaf 2, which loops; a leaf has no
// node until XAnimSetGoalWeight starts it. Client steps go through Step and leave notifies in a
// list, while server steps reach the script system, whose calls are captured. A server frame
// begins with DObjInitServerTime, and updates after it are measured from that start, so their
// times don't add up.
std::vector<void*> g_blocks;
// The blocks come zeroed and are remembered, since the anim set and the tree live in them until
// TearDown.
void* TestAlloc(int size)
{
    g_blocks.push_back(std::calloc(1, size));
    return g_blocks.back();
}

class XAnimTimeTest : public EngineTest
{
  protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        SL_Init(SCRIPTINSTANCE_SERVER);
        XAnimInit();
        // Starts the record of script calls from empty, so the tests can check exact counts.
        Scr_CaptureReset();
        bone_ = (uint16_t)SL_GetString("j_hip", 0, SCRIPTINSTANCE_SERVER);
        for (XAnimParts* p : {&once_, &loop_})
        {
            p->numframes = 30;
            // One cycle a second, so at rate 1 a step of 0.25 seconds moves the position by 0.25.
            p->frequency = 1.0f;
            p->names = &bone_;
        }
        once_.name = "stand";
        loop_.name = "run";
        loop_.bLoop = true;
        // Notetrack times are fractions of a cycle. One lies near the start and one near the end,
        // so a step across the wrap can pass both.
        notify_[0] = {(uint16_t)SL_GetString("footstep_left", 0, SCRIPTINSTANCE_SERVER), 0.1f};
        notify_[1] = {(uint16_t)SL_GetString("footstep_right", 0, SCRIPTINSTANCE_SERVER), 0.95f};
        loop_.notify = notify_;
        loop_.notifyCount = 2;
        model_ = XModel{};
        model_.name = "dog";
        model_.numBones = 1;
        model_.numRootBones = 1;
        model_.boneNames = &bone_;
        models_[0] = &model_;
        obj_.models = models_;
        obj_.numModels = 1;
        obj_.numBones = 1;
        obj_.entnum = 5;
        XAnim_s* anims = XAnimCreateAnims("time", 3, TestAlloc);
        anims->entries[1].parts = &once_;
        anims->entries[2].parts = &loop_;
        XAnimBlend(anims, 0, "root", 1, 2, 0);
        obj_.tree = XAnimCreateTree(anims, TestAlloc);
    }
    void TearDown() override
    {
        Scr_CaptureStop();
        // The tree lies in one of the blocks freed below, so it has to be cleared first.
        XAnimClearTree(obj_.tree);
        for (void* p : g_blocks)
            std::free(p);
        g_blocks.clear();
        EngineTest::TearDown();
    }
    // Refers straight into the node, which must exist: index 0 means the entry has none. The
    // lookup is made on each call, so tests needn't hold a reference across a step that may free
    // the node.
    XAnimState& State(unsigned animIndex)
    {
        return GetAnimInfo((int)XAnimGetInfoIndex(obj_.tree, animIndex))->state;
    }
    void Step(float dtime, int flags = 0) { DObjUpdateClientInfo(&obj_, dtime, flags); }

    uint16_t bone_ = 0;
    XAnimParts once_{}, loop_{};
    XAnimNotifyInfo notify_[2]{};
    XModel model_{};
    XModel* models_[2]{};
    DObj_s obj_{};
};

TEST_F(XAnimTimeTest, ANonLoopingAnimationStopsJustShortOfItsEndThenFinishes)
{
    XAnimSetGoalWeight(&obj_, 1, 1, 0, 1, 0, 0, false);
    // The fourth step would reach 1.2 but is held just under 1. Only the fifth lands on 1 and
    // counts as finished.
    const float want[] = {0.3f, 0.6f, 0.9f, 0.99999988f, 1.0f};
    for (float w : want)
    {
        EXPECT_FALSE(XAnimHasFinished(obj_.tree, 1));
        Step(0.3f);
        EXPECT_FLOAT_EQ(State(1).currentAnimTime, w);
    }
    // EXPECT_FLOAT_EQ allows four units in the last place, and 0.99999988 is within that of 1, so
    // the end is checked exactly here.
    EXPECT_EQ(State(1).currentAnimTime, 1.0f);
    EXPECT_TRUE(XAnimHasFinished(obj_.tree, 1));
}

TEST_F(XAnimTimeTest, ALoopWrapsOnceAndReportsBothNotetracksInOrder)
{
    ASSERT_TRUE(Sys_IsMainThread());
    XAnimSetGoalWeight(&obj_, 2, 1, 0, 1, 0, 4, false);
    XAnimSetTime(obj_.tree, 2, 0.9f);
    Step(0.25f, XANIM_NOTIFY_CLIENT);
    // 0.9 + 0.25 = 1.15, which is one wrap and 0.15 into the next cycle.
    EXPECT_NEAR(State(2).currentAnimTime, 0.15f, 1e-6);
    EXPECT_EQ(State(2).cycleCount, 1);
    XAnimNotify_s* list;
    ASSERT_EQ(DObjGetClientNotifyList(&list), 2);
    EXPECT_STREQ(list[0].name, "footstep_right");
    EXPECT_STREQ(list[1].name, "footstep_left");
    // The fraction is the share of the step gone by at the notetrack: 0.95 comes after 0.05 of
    // 0.25, which is 0.2, and 0.1 of the next cycle after 0.2 of 0.25, which is 0.8.
    EXPECT_NEAR(list[0].timeFrac, 0.2f, 1e-5);
    EXPECT_NEAR(list[1].timeFrac, 0.8f, 1e-5);
    EXPECT_EQ(list[0].type, 4u);
}

TEST_F(XAnimTimeTest, ServerNotetracksGoToTheEntityUnderTheNotifyName)
{
    unsigned int name = SL_GetString("runanim", 0, SCRIPTINSTANCE_SERVER);
    XAnimSetGoalWeight(&obj_, 2, 1, 0, 1, name, 0, false);
    DObjInitServerTime(&obj_, 0.0f);
    XAnimUpdateTimeAndNotetrack(&obj_, obj_.tree->children, 0.1f, XANIM_NOTIFY_SERVER);
    // The notetrack at 0.1 equals the new position. A step leaves out its own end, so that the
    // following one reports the notetrack once.
    EXPECT_EQ(Scr_CaptureCallCount(), 0) << "a notetrack exactly at the new position waits";
    XAnimUpdateTimeAndNotetrack(&obj_, obj_.tree->children, 0.2f, XANIM_NOTIFY_SERVER);
    ASSERT_EQ(Scr_CaptureCallCount(), 1);
    const ScrCaptureCall* call = Scr_CaptureCall(0);
    // The object's entnum is 5 and the script call gets 4, so the object's number is one higher
    // than the entity's.
    EXPECT_EQ(call->entnum, 4);
    EXPECT_EQ(call->nameOrHandle, (int)name);
    ASSERT_EQ(call->paramCount, 1);
    EXPECT_STREQ(SL_ConvertToString(call->params[0].value, SCRIPTINSTANCE_SERVER), "footstep_left");
    // The repeat started from the step's start: the position moved once, by the longer time.
    EXPECT_NEAR(State(2).currentAnimTime, 0.2f, 1e-6);
}

// The name a finished animation notifies is made when it is first sent and held until the animation
// system shuts down, which gives its reference back once.
TEST_F(XAnimTimeTest, TheEndNameIsHeldUntilShutdown)
{
    // Taking a reference first makes sure the string exists, so its count can be read before the
    // animation system adds its own.
    const unsigned int end = SL_GetString("end", 0, SCRIPTINSTANCE_SERVER);
    const unsigned int held = RefString_RefCount(GetRefString(SCRIPTINSTANCE_SERVER, end));
    unsigned int name = SL_GetString("standanim", 0, SCRIPTINSTANCE_SERVER);
    XAnimSetGoalWeight(&obj_, 1, 1, 0, 1, name, 0, false);
    // The first frame stops just short of the end; the next one finishes.
    for (int frame = 0; frame < 2; ++frame)
    {
        // Starts a new frame. Without it the second update would repeat the first from the same
        // position and never reach the end.
        DObjInitServerTime(&obj_, 0.0f);
        XAnimUpdateTimeAndNotetrack(&obj_, obj_.tree->children, 40.0f, XANIM_NOTIFY_SERVER);
    }
    ASSERT_GE(Scr_CaptureCallCount(), 1);
    const ScrCaptureCall* call = Scr_CaptureCall(Scr_CaptureCallCount() - 1);
    ASSERT_EQ(call->paramCount, 1);
    EXPECT_EQ(static_cast<unsigned int>(call->params[0].value), end);
    EXPECT_EQ(RefString_RefCount(GetRefString(SCRIPTINSTANCE_SERVER, end)), held + 1);
    XAnimShutdown();
    EXPECT_EQ(RefString_RefCount(GetRefString(SCRIPTINSTANCE_SERVER, end)), held);
    // A second shutdown must find nothing left to release, or the count would drop below the
    // references the test holds.
    XAnimShutdown();
    EXPECT_EQ(RefString_RefCount(GetRefString(SCRIPTINSTANCE_SERVER, end)), held);
    SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, end);
    SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, name);
}

TEST_F(XAnimTimeTest, FadingNodesReportNothingAndFadedOnesAreFreed)
{
    XAnimSetGoalWeight(&obj_, 2, 1, 0, 1, 0, 0, false);
    XAnimSetGoalWeight(&obj_, 1, 1, 0, 1, 0, 0, false);
    // Fades entry 2 out over one second, so during the next step it still has weight but is on its
    // way to zero.
    XAnimClearTreeGoalWeights(obj_.tree, 2, 1.0f);
    XAnimSetTime(obj_.tree, 2, 0.9f);
    Step(0.25f, XANIM_NOTIFY_CLIENT);
    XAnimNotify_s* list;
    // The step from 0.9 passes both notetracks, so only the fade keeps the list empty.
    EXPECT_EQ(DObjGetClientNotifyList(&list), 0);
    EXPECT_NEAR(State(2).currentAnimTime, 0.15f, 1e-6) << "a fading node still advances";

    // With a fade time of 0 the weight is gone at the next step, which then frees the node. Entry
    // 1 must keep its own.
    XAnimClearTreeGoalWeights(obj_.tree, 2, 0.0f);
    Step(0.1f);
    EXPECT_EQ(XAnimGetInfoIndex(obj_.tree, 2), 0u);
    EXPECT_NE(XAnimGetInfoIndex(obj_.tree, 1), 0u);
}

TEST_F(XAnimTimeTest, ClientNotifiesOfEqualFractionsKeepTheirOrder)
{
    Step(0.0f);
    unsigned int a = SL_GetString("a", 0, SCRIPTINSTANCE_SERVER),
                 b = SL_GetString("b", 0, SCRIPTINSTANCE_SERVER);
    XAnimAddClientNotify(a, 0.5f, 0);
    XAnimAddClientNotify(b, 0.5f, 0);
    // Added last but with the smallest fraction, so it has to come out first, while the two at 0.5
    // stay in the order they were added.
    XAnimAddClientNotify(b, 0.25f, 1);
    XAnimNotify_s* list;
    ASSERT_EQ(DObjGetClientNotifyList(&list), 3);
    EXPECT_EQ(list[0].type, 1u);
    EXPECT_STREQ(list[1].name, "a");
    EXPECT_STREQ(list[2].name, "b");
}

TEST_F(XAnimTimeTest, ServerUpdatesStopJustPastEachNotetrackMeasuredFromTheFrameStart)
{
    notify_[0].time = 0.2f;
    notify_[1].time = 0.5f;
    unsigned int name = SL_GetString("runanim", 0, SCRIPTINSTANCE_SERVER);
    XAnimSetGoalWeight(&obj_, 2, 1, 0, 1, name, 0, false);
    DObjInitServerTime(&obj_, 0.6f);
    // The result is a share of the frame, not a time: the notetrack at 0.2 lies a third of the way
    // through 0.6 seconds.
    EXPECT_NEAR(XAnimFindServerNoteTrack(&obj_, obj_.tree->children, 0.6f), 0.2f / 0.6f, 1e-6);
    // Returns 1 when the update stopped at a notetrack with part of the frame left, and 0 once the
    // frame is complete, so a caller repeats it until it gets 0.
    EXPECT_EQ(DObjUpdateServerInfo(&obj_, 0.6f, 1), 1);
    // The stop is 0.001 past the notetrack, because one lying exactly on the new position would
    // not be reported yet.
    EXPECT_NEAR(State(2).currentAnimTime, 0.201f, 1e-6);
    ASSERT_EQ(Scr_CaptureCallCount(), 1);
    EXPECT_STREQ(SL_ConvertToString(Scr_CaptureCall(0)->params[0].value, SCRIPTINSTANCE_SERVER),
                 "footstep_left");
    // Still counted from the frame's start, 0.5 / 0.6, although the position is already 0.201.
    EXPECT_NEAR(XAnimFindServerNoteTrack(&obj_, obj_.tree->children, 0.6f), 0.5f / 0.6f, 1e-6);
    EXPECT_EQ(DObjUpdateServerInfo(&obj_, 0.6f, 1), 1);
    EXPECT_NEAR(State(2).currentAnimTime, 0.501f, 1e-6);
    ASSERT_EQ(Scr_CaptureCallCount(), 2);
    EXPECT_STREQ(SL_ConvertToString(Scr_CaptureCall(1)->params[0].value, SCRIPTINSTANCE_SERVER),
                 "footstep_right");
    // No notetrack is left, so the position goes to the frame's full 0.6 and no further call is
    // made.
    EXPECT_EQ(DObjUpdateServerInfo(&obj_, 0.6f, 1), 0);
    EXPECT_NEAR(State(2).currentAnimTime, 0.6f, 1e-6);
    EXPECT_EQ(Scr_CaptureCallCount(), 2);
}

TEST_F(XAnimTimeTest, UnnotifiedFadingAndFinishedNodesNeverStopTheFrame)
{
    XAnimSetGoalWeight(&obj_, 2, 1, 0, 1, 0, 0, false); // no notify name
    DObjInitServerTime(&obj_, 0.3f);
    // 1 means that nothing stops the frame. The notetrack at 0.1 lies inside these 0.3 seconds but
    // has no name to be sent under.
    EXPECT_EQ(XAnimFindServerNoteTrack(&obj_, obj_.tree->children, 0.3f), 1.0f);
    EXPECT_EQ(DObjUpdateServerInfo(&obj_, 0.3f, 1), 0);
    EXPECT_NEAR(State(2).currentAnimTime, 0.3f, 1e-6);

    unsigned int name = SL_GetString("standanim", 0, SCRIPTINSTANCE_SERVER);
    XAnimSetGoalWeight(&obj_, 1, 1, 0, 1, name, 0, false);
    // Already at its end, so it has no end left to reach in this frame despite its notify name.
    XAnimSetTime(obj_.tree, 1, 1.0f);
    DObjInitServerTime(&obj_, 0.3f);
    EXPECT_EQ(XAnimFindServerNoteTrack(&obj_, XAnimGetInfoIndex(obj_.tree, 1), 0.3f), 1.0f);
    XAnimClearTreeGoalWeights(obj_.tree, 1, 1.0f);
    // Moves the node off its end again, so that fading is now what keeps it from stopping the
    // frame.
    XAnimSetTime(obj_.tree, 1, 0.0f);
    DObjInitServerTime(&obj_, 0.1f);
    EXPECT_EQ(XAnimFindServerNoteTrack(&obj_, obj_.tree->children, 0.3f), 1.0f);
}
} // namespace

namespace
{
TEST_F(XAnimTimeTest, AStepOfManyLoopsCountsThemAllAndAHugeOneEnds)
{
    XAnimSetGoalWeight(&obj_, 2, 1, 0, 1, 0, 0, false);
    // 140000.5 and half of it are both exact in a float, so the position can be compared with 0.25
    // without a tolerance.
    loop_.frequency = 140000.5f;
    Step(0.5f); // 70000.25 loops
    EXPECT_EQ(State(2).currentAnimTime, 0.25f);
    // The counter has 16 bits and wraps: 70000 - 65536 = 4464.
    EXPECT_EQ(State(2).cycleCount, (int16_t)70000);

    // A frequency no file should hold but the check lets through: the step still ends.
    loop_.frequency = 1e30f;
    // This is 5e29 loops. Taking 1 from a float that large leaves it unchanged, so counting the
    // loops off one at a time would never end. Only the range of the position is checked.
    Step(0.5f);
    EXPECT_GE(State(2).currentAnimTime, 0.0f);
    EXPECT_LT(State(2).currentAnimTime, 1.0f);
}
} // namespace
