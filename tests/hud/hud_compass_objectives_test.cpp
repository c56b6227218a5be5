// The current objectives on the compass: pointer placement, alpha and rings, entity-following positions,
// the tickertape's window and icon positions with their distance labels and the near text, and the goal
// distance readout.
#include "hud_compass_fixture.h"

#include "hud/cg_compass_objectives.h"

namespace
{
constexpr float RIM = 43.75f;

class CompassObjectivesTest : public HudCompassTest
{
  protected:
    std::vector<std::string> Pointers() { return Layer(CG_PLAYER_COMPASS_POINTERS); }
    // The tape in a 100 x 20 item at (200, 200).
    std::vector<std::string> Tape(bool objectives = true)
    {
        return Draw(objectives ? CG_PLAYER_COMPASS_TICKERTAPE : CG_PLAYER_COMPASS_TICKERTAPE_NO_OBJECTIVES,
                    200.0f, 200.0f, 100.0f, 20.0f, item_);
    }
    std::vector<std::string> Goal()
    {
        return Draw(CG_PLAYER_COMPASS_GOAL_DISTANCE, 200.0f, 300.0f, 100.0f, 20.0f);
    }
};
} // namespace

TEST_F(CompassObjectivesTest, PointersSitAtTheirBearingFadeBeyondTheObjectiveRangeAndFollowEntities)
{
    Dvar_SetFloatByName("compassObjectiveMinAlpha", 0.25f);
    CurrentAt(0, 1750.0f, 0.0f); // ahead, halfway out
    CurrentAt(1, 0.0f, 3000.0f); // left, beyond the objective range: the least alpha
    cg().objectives[2] = cg().objectives[0];
    cg().objectives[2].state = OBJST_ACTIVE; // only current objectives point
    objectiveInfo_t& follower = CurrentAt(3, 0.0f, 0.0f);
    follower.centNum[0] = 50;
    follower.centNum[1] = 51;
    Ent(50).nextValid = 1;
    Ent(50).pose.origin[1] = -7000.0f; // right, clamped to the rim
    Ent(51).nextValid = 0;             // not in this frame: no pointer
    Ent(51).pose.origin[0] = -1000.0f;
    const auto pics = PicsOf(Pointers(), "objective");
    ASSERT_EQ(pics.size(), 3u);
    const float expected[3][3] = {{250.0f, 250.0f - 0.5f * RIM, 1.0f},
                                  {250.0f - RIM * 3000.0f / 3500.0f, 250.0f, 0.25f},
                                  {250.0f + RIM, 250.0f, 0.25f}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(pics[i].CentreX(), expected[i][0], 0.05f) << i;
        EXPECT_NEAR(pics[i].CentreY(), expected[i][1], 0.05f) << i;
        EXPECT_FLOAT_EQ(pics[i].Width(), 16.0f);
        EXPECT_COLOR_BYTE(pics[i].rgba[3], expected[i][2]) << i;
    }
    // Equal objective and compass ranges make every pointer transparent.
    Dvar_SetFloatByName("compassObjectiveMaxRange", 3500.0f);
    for (const LoggedPic& pic : PicsOf(Pointers(), "objective"))
        EXPECT_COLOR_BYTE(pic.rgba[3], 0.0f);
    // A bigger compass grows up and right from the item's lower-left corner.
    Dvar_SetFloatByName("compassSize", 2.0f);
    const auto big = PicsOf(Pointers(), "objective");
    EXPECT_NEAR(big[0].CentreX(), 300.0f, 0.05f);
    EXPECT_NEAR(big[0].CentreY(), 200.0f - RIM, 0.05f);
    EXPECT_FLOAT_EQ(big[0].Width(), 32.0f);
}

TEST_F(CompassObjectivesTest, RingsPulseOutOncePerRingAndTheLaterOnesAreHalfSize)
{
    objectiveInfo_t& objective = CurrentAt(0, 1750.0f, 0.0f);
    const int start = cg().time;
    objective.ringTime = start;
    const struct
    {
        int at;
        bool ring;
        float alpha;
        float side;
    } cases[] = {
        {250, true, 0.5f, 20.0f},  // a quarter into the first ring: half faded in, a quarter of 80
        {1250, true, 0.5f, 10.0f}, // the second ring, half the size at the same phase
        {1750, true, 0.5f, 30.0f}, // fading out again
        {-100, true, 0.0f, 0.0f},  // a start in the future: a zero-size transparent ring
        {10000, false, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        cg().time = start + c.at;
        const auto rings = PicsOf(Pointers(), "objective_ring");
        ASSERT_EQ(rings.size(), c.ring ? 1u : 0u) << c.at;
        if (!c.ring)
            continue;
        EXPECT_COLOR_BYTE_NEAR(rings[0].rgba[3], c.alpha, 1e-4f) << c.at;
        EXPECT_NEAR(rings[0].Width(), c.side, 1e-3f) << c.at;
        EXPECT_NEAR(rings[0].CentreY(), 250.0f - 0.5f * RIM, 0.05f) << c.at; // on the pointer
    }
    // Rings of a huge period do not overflow the time.
    Dvar_SetIntByName("compassObjectiveRingTime", 2147483647);
    cg().time = start + 100;
    EXPECT_EQ(PicsOf(Pointers(), "objective_ring").size(), 1u);
}

TEST_F(CompassObjectivesTest, TheTapeShowsItsWindowOfTheTurnAndSlidesObjectivesToTheirBearing)
{
    cg().refdefViewAngles[1] = 90.0f; // facing west of map north (+x), toward +y
    const auto tape = PicsOf(Tape(false), "item_material");
    ASSERT_EQ(tape.size(), 1u);
    EXPECT_NEAR(tape[0].numbers[4], -0.25f - 0.25f, 1e-5f); // s0, s1 around (north - view) / 360
    EXPECT_NEAR(tape[0].numbers[6], -0.25f + 0.25f, 1e-5f);
    EXPECT_TRUE(PicsOf(Tape(false), "objective").empty());

    CurrentAt(0, 0.0f, 1000.0f);    // straight ahead: the middle
    CurrentAt(1, 0.0f, -1000.0f);   // straight behind: the right end
    CurrentAt(2, 1000.0f, 1000.0f); // 45 degrees to the right: three quarters along
    CurrentAt(3, -1000.0f, 0.0f);   // 90 degrees to the left: the left end
    const std::vector<std::string> log = Tape();
    const auto icons = PicsOf(log, "objective");
    ASSERT_EQ(icons.size(), 4u);
    const float xs[4] = {250.0f, 300.0f, 275.0f, 200.0f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(icons[i].CentreX(), xs[i], 0.01f) << i;
        EXPECT_NEAR(icons[i].CentreY(), 210.0f, 0.01f) << i;
        EXPECT_FLOAT_EQ(icons[i].Width(), 20.0f);
    }
    const std::vector<std::string> texts = TextsOf(log);
    EXPECT_EQ(texts, (std::vector<std::string>{"25m", "25m", "35m", "25m"}));
    const LoggedText label = TextLineOf(log, "35m");
    EXPECT_FLOAT_EQ(label.y, 210.0f + 20.0f + 2.0f); // under the icon
    EXPECT_COLOR_BYTE(label.rgba[2], 0.1f);            // the objective text colour

    Dvar_SetIntByName("compassPartialType", 1);
    EXPECT_TRUE(Tape().empty());
}

TEST_F(CompassObjectivesTest, DistanceLabelsTruncateToOneDecimalBelowTheDetailDistance)
{
    const struct
    {
        float metres;
        const char* text;
    } cases[] = {{3.47f, "3.4m"}, {9.99f, "9.9m"}, {10.0f, "10m"}, {12.9f, "12m"}, {1e30f, "2147483647m"}};
    const rectDef_s rect = {0.0f, 0.0f, 100.0f, 20.0f, 1, 1};
    const float color[4] = {1.0f, 1.0f, 1.0f, 0.5f};
    for (const auto& c : cases)
    {
        R_ClearDrawLog();
        DrawIconDistanceText(0, c.metres, 50.0f, 10.0f, 20.0f, &rect, color, font_, 0.3f, 0);
        EXPECT_EQ(TextsOf(TakeDrawLog()), std::vector<std::string>{c.text}) << c.metres;
    }
    EXPECT_FLOAT_EQ(CutFloat(-3.47f), -3.4f);
}

TEST_F(CompassObjectivesTest, TheNearTextShowsAtTheNearbyDistanceAndTheReadoutsWordOnlyBelowIt)
{
    const float metres = 1000.0f * 0.0254f;
    Dvar_SetFloat(compassObjectiveNearbyDist, metres);
    CurrentAt(0, 1000.0f, 0.0f, -100.0f); // 100 below the player
    EXPECT_EQ(TextsOf(Tape()).back(), "CGAME_OBJECTIVE_BELOW");
    Dvar_SetFloat(compassObjectiveNearbyDist, DistanceToNearestGoal(&cg(), nullptr) * 0.0254f);
    EXPECT_EQ(TextsOf(Goal()), (std::vector<std::string>{"25", "m"}));
    Dvar_SetFloat(compassObjectiveNearbyDist, metres);
    cg().objectives[0].origin[0][0] = 999.0f;
    cg().objectives[0].origin[0][2] = 100.0f;
    EXPECT_EQ(TextsOf(Tape()).back(), "CGAME_OBJECTIVE_ABOVE");
    EXPECT_EQ(TextsOf(Goal()), std::vector<std::string>{"Above"});
    cg().objectives[0].origin[0][2] = -71.0f;
    EXPECT_EQ(TextsOf(Goal()), std::vector<std::string>{"Below"});
    cg().objectives[0].origin[0][2] = 70.0f;  // within the level's heights
    EXPECT_EQ(TextsOf(Tape()).back(), "25m"); // no near text
    EXPECT_EQ(TextsOf(Goal()), std::vector<std::string>{"Nearby"});
    // No current objective: no readout, and nothing stored.
    cg().objectives[0].state = OBJST_DONE;
    EXPECT_TRUE(Goal().empty());
    float height = 5.0f;
    EXPECT_FLOAT_EQ(DistanceToNearestGoal(&cg(), &height), -1.0f);
    EXPECT_FLOAT_EQ(height, 5.0f);
}

TEST_F(CompassObjectivesTest, TheTapeAndTheGoalDistanceTakeEveryHeldPositionOfTheCurrentObjectivesOnly)
{
    // Objective 0 holds points in its first and last slots, objective 1 only in its second; objective 2
    // has a nearer point but is done.
    objectiveInfo_t& first = CurrentAt(0, 0.0f, 3000.0f);
    first.origin[CG_MAX_OBJECTIVE_POSITIONS - 1][1] = 2000.0f;
    objectiveInfo_t& second = CurrentAt(1, 0.0f, 0.0f);
    second.origin[1][1] = 1500.0f;
    CurrentAt(2, 0.0f, 100.0f).state = OBJST_DONE;
    EXPECT_EQ(PicsOf(Tape(), "objective").size(), 3u);
    EXPECT_FLOAT_EQ(DistanceToNearestGoal(&cg(), nullptr), 1500.0f);
    second.state = OBJST_DONE;
    EXPECT_EQ(PicsOf(Tape(), "objective").size(), 2u);
    EXPECT_FLOAT_EQ(DistanceToNearestGoal(&cg(), nullptr), 2000.0f);
}

TEST_F(CompassObjectivesTest, TheNearTextPulsesTowardTheObjectiveColour)
{
    cg().time = 0;
    float color[4] = {1.0f, 1.0f, 1.0f, 0.3f};
    NearTargetTextColor(&cg(), color);
    EXPECT_FLOAT_EQ(color[0], 0.95f);
    EXPECT_FLOAT_EQ(color[1], 1.0f);
    EXPECT_FLOAT_EQ(color[2], 0.55f);
    EXPECT_FLOAT_EQ(color[3], 0.3f);
}

TEST_F(CompassObjectivesTest, ARingingObjectiveOnTheTapeKeepsTheCompassShown)
{
    objectiveInfo_t& objective = CurrentAt(0, 1000.0f, 0.0f);
    cg().compassFadeTime = cg().time - 1000;
    Tape();
    EXPECT_EQ(cg().compassFadeTime, cg().time - 1000);
    objective.ringTime = cg().time - 250;
    const auto rings = PicsOf(Tape(), "objective_ring");
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_NEAR(rings[0].CentreX(), 250.0f, 0.01f);
    EXPECT_COLOR_BYTE_NEAR(rings[0].rgba[3], 0.5f, 1e-4f);
    EXPECT_EQ(cg().compassFadeTime, cg().time);
}

TEST_F(CompassObjectivesTest, TheCompassLayersDrawNothingBeforeTheCompassWasEverShown)
{
    CurrentAt(0, 1000.0f, 0.0f);
    SeeActor(100, 0, TEAM_ALLIES, 0.0f, 500.0f);
    SeeVehicle(200, 4, 500.0f, 0.0f);
    cg().compassFadeTime = 0;
    for (int id : {CG_PLAYER_COMPASS_POINTERS, CG_PLAYER_COMPASS_TICKERTAPE, CG_PLAYER_COMPASS_GOAL_DISTANCE,
                   CG_PLAYER_COMPASS_ACTORS, CG_PLAYER_COMPASS_HELICOPTERS, CG_PLAYER_FULLMAP_POINTERS})
        EXPECT_TRUE(Layer(id).empty()) << id;
    // The full map never fades.
    EXPECT_FALSE(Layer(CG_PLAYER_FULLMAP_ACTORS).empty());
}
