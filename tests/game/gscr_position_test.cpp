// Entity position, eye and stance queries run from script text; the tag queries on animated models are
// with the attachment tests.
#include "gscr_entity_fixture.h"

#include "ai/ai_sentient.h"
#include "bgame/bg_public.h"
#include "ai/sentient_local.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Runs position, eye and stance queries on a script model, a brush model and a player, and
// compares the logged values or the error text. Box supplies entities whose bounds lie off their
// origin, so origin and centroid can't be confused, and GiveSentient adds what the eye queries
// require. Sentients are released before the base teardown, while their entities still point to
// them.
class GScrPositionTest : public GScrEntityTest
{
  protected:
    void TearDown() override
    {
        // Covers each entity, since a test may attach a sentient to any of them. Clearing the
        // pointer after the free keeps the base teardown from meeting a released sentient.
        for (gentity_s& e : g_entities)
            if (e.sentient)
            {
                Sentient_Free(e.sentient);
                e.sentient = nullptr;
            }
        GScrEntityTest::TearDown();
    }

    // Links the two objects in both directions. A failed ASSERT returns from this helper only; the
    // calling test goes on.
    static void GiveSentient(gentity_s* ent)
    {
        ent->sentient = Sentient_Alloc();
        ASSERT_NE(ent->sentient, nullptr);
        ent->sentient->ent = ent;
    }

    // A script model at (1, 2, 3) turned a quarter to the left, with bounds whose middle is (10, 0, 5).
    static gentity_s* Box(const char* classname = "script_model")
    {
        gentity_s* ent = Spawn(classname);
        G_SetOrigin(ent, (const float[3]){1, 2, 3});
        // The second angle is the yaw, so 90 maps local x onto world y.
        G_SetAngle(ent, (const float[3]){0, 90, 0});
        const float mins[3] = {0, -4, 0}, maxs[3] = {20, 4, 10};
        for (int i = 0; i < 3; ++i)
        {
            ent->r.mins[i] = mins[i];
            ent->r.maxs[i] = maxs[i];
        }
        return ent;
    }
};

TEST_F(GScrPositionTest, OriginCentroidAndShootAtPosition)
{
    gentity_s* box = Box();
    gentity_s* brush = Box("script_brushmodel");
    brush->r.bmodel = 1;
    gentity_s* player = Player();
    // The entity's origin and the player state's origin are separate fields. The origin query
    // reads the first and the eye the second, so both are set to the same point.
    G_SetOrigin(player, (const float[3]){5, 6, 7});
    // A player's eye is his view origin: his state's origin raised by the view height.
    client_.ps.origin[0] = 5;
    client_.ps.origin[1] = 6;
    client_.ps.origin[2] = 7;
    client_.ps.viewHeightCurrent = 60;
    GiveSentient(player);
    const std::vector<int> f =
        LoadStatements({"record(self getorigin(), self getcentroid(), self getshootatpos())"});
    struct Case
    {
        gentity_s* self;
        const char* logged;
    };
    // The box's world centroid is (1, 2, 3) + (0, 10, 5) = (1, 12, 8), and without a sentient that
    // is also the point to shoot at. With bmodel set, the origin query gives the centroid too. The
    // player's shoot position is his eye, 7 + 60 = 67 high.
    const Case cases[] = {
        // the centroid turns with the entity: (10, 0, 5) becomes (0, 10, 5) around the origin
        {box, "(1, 2, 3) (1, 12, 8) (1, 12, 8)"},
        {brush, "(1, 12, 8) (1, 12, 8) (1, 12, 8)"},
        {player, "(5, 6, 7) (5, 6, 7) (5, 6, 67)"},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(Run(c.self, f[0]).empty()) << PrintHistory();
        EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{c.logged});
    }
}

TEST_F(GScrPositionTest, EyesOnlyOfSentients)
{
    gentity_s* box = Box();
    gentity_s* player = Player();
    G_SetOrigin(player, (const float[3]){5, 6, 7});
    client_.ps.origin[0] = 5;
    client_.ps.origin[1] = 6;
    client_.ps.origin[2] = 7;
    client_.ps.viewHeightCurrent = 40;
    GiveSentient(player);
    // The third body sits in a developer block, which is compiled only with this switch on. It is
    // needed just for loading and goes off before the bodies run.
    gScrVarPub[SV].developer_script = true;
    const std::vector<int> f = LoadStatements(
        {"record(self geteye())", "record(self geteyeapprox())", "/# record(self getdebugeye()); #/"});
    gScrVarPub[SV].developer_script = false;
    for (int fn : f)
    {
        EXPECT_TRUE(Run(player, fn).empty()) << PrintHistory();
        // All three queries agree on the eye: the origin's 7 plus the view height of 40.
        EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"(5, 6, 47)"});
    }
    // The approximate query reports its error under the name getEye, so the first two texts are
    // equal. The order follows that of the loaded bodies.
    const std::vector<std::string> expected = {
        "getEye must be called on an AI or player, not on a 'script_model'",
        "getEye must be called on an AI or player, not on a 'script_model'",
        "getDebugEye must be called on an AI or player, not on a 'script_model'",
    };
    for (size_t i = 0; i < f.size(); ++i)
        EXPECT_EQ(Run(box, f[i]), std::vector<std::string>{expected[i]});
}

// Box assigns no model, so both queries stop at that check and the tag name plays no part. The
// message gives the classname and the origin.
TEST_F(GScrPositionTest, TagQueriesNeedAModel)
{
    gentity_s* box = Box();
    const std::vector<int> f =
        LoadStatements({"record(self gettagorigin(\"tag_eye\"))", "record(self gettagangles(\"tag_eye\"))"});
    for (int fn : f)
        EXPECT_EQ(Run(box, fn),
                  std::vector<std::string>{"entity has no model defined (classname 'script_model') "
                                           "(1 2 3)"});
}

TEST_F(GScrPositionTest, StanceIsReadAndForcedOnPlayersOnly)
{
    gentity_s* player = Player();
    gentity_s* box = Box();
    const std::vector<int> f =
        LoadStatements({"record(self getstance())", "self setstance(\"stand\")", "self setstance(\"crouch\")",
                        "self setstance(\"prone\")", "self setstance(\"run\")"});
    playerState_s& ps = client_.ps;
    struct Case
    {
        int function;
        int flagsBefore;
        float yaw; // the view's yaw at the call
        int flagsAfter;
        int viewHeight;  // 0: unchanged
        int event;       // 0: none
        float proneYaw;  // the prone direction after the call
        const char* got; // the logged stance of getstance
    };
    // A forced stance replaces the prone and ducked bits but keeps others, as PMF_WALKING shows.
    // Entering prone copies the view yaw, 35, into the prone direction. An unknown stance such as
    // "run" changes nothing and raises no error.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, "stand"},
        {0, PMF_DUCKED, 0, PMF_DUCKED, 0, 0, 0, "crouch"},
        {0, PMF_PRONE | PMF_DUCKED, 0, PMF_PRONE | PMF_DUCKED, 0, 0, 0, "prone"},
        {1, PMF_PRONE | PMF_DUCKED | PMF_WALKING, 0, PMF_WALKING, 60, EV_STANCE_FORCE_STAND, 0, nullptr},
        {2, PMF_PRONE, 0, PMF_DUCKED, 40, EV_STANCE_FORCE_CROUCH, 0, nullptr},
        {3, PMF_DUCKED, 35, PMF_PRONE, 11, EV_STANCE_FORCE_PRONE, 35, nullptr},
        // already prone: the direction stays
        {3, PMF_PRONE, 80, PMF_PRONE, 11, EV_STANCE_FORCE_PRONE, 0, nullptr},
        {4, PMF_DUCKED, 0, PMF_DUCKED, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        // The fields are reset for each case, so a zero in the table means that the call left the
        // field alone.
        ps.pm_flags = c.flagsBefore;
        ps.viewangles[1] = c.yaw;
        ps.viewHeightTarget = 0;
        ps.proneDirection = 0;
        const int sequence = ps.eventSequence;
        EXPECT_TRUE(Run(player, f[c.function]).empty()) << PrintHistory();
        EXPECT_EQ(ps.pm_flags, c.flagsAfter) << c.function;
        EXPECT_EQ(ps.viewHeightTarget, c.viewHeight) << c.function;
        EXPECT_EQ(ps.proneDirection, c.proneYaw) << c.function;
        if (c.event)
        {
            // The sequence is kept to eight bits, so 255 is followed by 0. The assertion stops the
            // test before a slot that was never written is read.
            ASSERT_EQ(ps.eventSequence, (sequence + 1) & 0xFF) << c.function;
            // The event lands in the slot of the sequence number before the increment. Masking
            // picks that slot only because MAX_PS_EVENTS is a power of two.
            EXPECT_EQ(ps.events[sequence & (MAX_PS_EVENTS - 1)], c.event);
        }
        else
            EXPECT_EQ(ps.eventSequence, sequence) << c.function;
        EXPECT_EQ(Scr_TestLog(), c.got ? std::vector<std::string>{c.got} : std::vector<std::string>{});
    }
    EXPECT_EQ(Run(box, f[0]), std::vector<std::string>{"GetStance is only defined for players."});
    EXPECT_EQ(Run(box, f[1]), std::vector<std::string>{"SetStance is only defined for players."});
}
} // namespace
