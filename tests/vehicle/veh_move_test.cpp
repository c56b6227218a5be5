// Scripted vehicle movement think by think: goals straight above, the start-move angle, stopping and
// hovering at a goal, the arrival heading and its notify, tanks against leaning types, the lean term,
// braking for the goal, and path following at the vehicle's own speed.
#include "veh_move_fixture.h"

#include "core/q_angles.h"
#include "vehicle/veh_level.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace
{

// Seconds of movement one think covers. Expected distances and speed gains below are multiples of
// it, so they hold only while the movement code steps by the same amount.
constexpr float kStep = 0.066f;

// The goal shares the vehicle's x and y, so the direction to it along the ground has no length and
// gives no heading. The test expects such a goal to end in a standstill, whether or not the
// vehicle is meant to stop there.
TEST_F(VehicleMoveTest, AGoalStraightAboveStopsTheVehicleAndNotifiesNothing)
{
    for (const bool stopAtGoal : {false, true})
    {
        gentity_s* e = Spawned("truck", "vehicle_truck", {100, 50, 0});
        Goal(e, {100, 50, 400}, stopAtGoal, 440, 176, 88);
        // The goal is 0 away along the ground but 400 away in height, so a near-goal check by
        // ground distance alone would fire here.
        e->scr_vehicle->nearGoalNotifyDist = 100;
        // The body starts out moving, so the zero velocity below shows that the think cleared it.
        Moving(e, {100, 0, 0});
        const vehicle_physic_t& phys = e->scr_vehicle->phys;
        EXPECT_TRUE(Step(e).empty()) << stopAtGoal;
        EXPECT_EQ(phys.vel[0], 0.0f);
        EXPECT_EQ(phys.vel[1], 0.0f);
        EXPECT_EQ(phys.vel[2], 0.0f);
        // Exact, because one step at the old velocity would already have shifted the body by 100 *
        // 0.066 = 6.6.
        EXPECT_EQ(phys.origin[0], 100.0f);
        EXPECT_EQ(phys.origin[1], 50.0f);
        // Standing still under the goal does not count as arriving, which would have left the
        // hover state.
        EXPECT_EQ(e->scr_vehicle->moveState, VEH_MOVESTATE_MOVE);
        G_FreeEntity(e);
    }
}

// The expected share of the acceleration is 1 - |error| / 30, held at zero from 30 degrees on: an
// error of 24 leaves 1 - 0.8 = 0.2. The pair at 15 and -15 shows that the side of the error makes
// no difference.
TEST_F(VehicleMoveTest, TheSpeedGainedFallsWithTheHeadingsErrorToNothingAtThirtyDegrees)
{
    struct Case
    {
        float yaw; // the goal lies along yaw 0
        float scale;
    };
    const Case cases[] = {{0, 1}, {15, 0.5f}, {-15, 0.5f}, {24, 0.2f}, {30, 0}, {90, 0}, {180, 0}};
    for (const Case& c : cases)
    {
        gentity_s* e = Spawned("truck", "vehicle_truck", {0, 0, 0}, c.yaw);
        Goal(e, {3000, 0, 0}, false, 440, 176, 88);
        e->scr_vehicle->phys.maxAngleVel[YAW] = 0.0f; // holds its heading
        Step(e);
        // From rest, one think at the full share gives 176 * 0.066 = 11.616; at 15 degrees off it
        // gives half of that, 5.808.
        EXPECT_NEAR(e->scr_vehicle->speed, c.scale * 176 * kStep, 1e-3f) << c.yaw;
        G_FreeEntity(e);
    }
    // Moving already, a vehicle facing away from its goal keeps its velocity.
    gentity_s* e = Spawned("truck", "vehicle_truck", {0, 0, 0}, 90);
    Goal(e, {3000, 0, 0}, false, 440, 176, 88);
    e->scr_vehicle->phys.maxAngleVel[YAW] = 0.0f;
    Moving(e, {300, 0, 0});
    Step(e);
    // The speed asked for is 440, so there is room to accelerate. An unchanged 300 means the gain
    // was nothing, and also that the velocity was not turned towards the body's heading.
    EXPECT_EQ(e->scr_vehicle->phys.vel[0], 300.0f);
    EXPECT_EQ(e->scr_vehicle->phys.vel[1], 0.0f);
    EXPECT_EQ(e->scr_vehicle->speed, 300.0f);
}

// Both cases drive the same 600 units and wait for the one "goal", then let the vehicle hover and
// expect silence.
TEST_F(VehicleMoveTest, AStopAtGoalArrivesOnceAndThenHoversWithoutNotifying)
{
    struct Case
    {
        float hoverRadius;
        float arrivedWithin; // of the goal, when "goal" comes
    };
    // Without a hover radius the vehicle has to come to rest almost on the goal; with a radius of
    // 30 it has arrived as soon as it is inside that circle and slow enough.
    const Case cases[] = {{0, 2}, {30, 30}};
    const float goal[3] = {600, 0, 0};
    for (const Case& c : cases)
    {
        gentity_s* e = Spawned("truck", "vehicle_truck");
        scr_vehicle_s* veh = e->scr_vehicle;
        veh->hover.hoverRadius = c.hoverRadius;
        // At constant rates, reaching 352 takes 352 * 352 / (2 * 176) = 352 units and braking from
        // it takes 704. In 600 units the vehicle therefore has to start braking before it reaches
        // the speed it was given.
        Goal(e, {goal[0], goal[1], goal[2]}, true, 352, 176, 88);
        int arrival = -1;
        bool wasAtRest = false; // since it set off
        // The limit ends the loop when no "goal" comes; arrival then stays -1 and the assertion
        // after the loop reports it.
        for (int think = 0; think < 400 && arrival < 0; ++think)
        {
            const std::vector<std::string> heard = Step(e);
            if (Count(heard, "goal"))
            {
                arrival = think;
                break;
            }
            // Think 0 is left out because the vehicle sets off from rest. The arrival think has
            // already left the loop, so true means the vehicle stood still before it was told it
            // had arrived.
            wasAtRest = wasAtRest || (think > 0 && veh->speed == 0.0f);
        }
        ASSERT_GE(arrival, 0) << c.hoverRadius;
        const float d = Dist2(veh->phys.origin, goal);
        EXPECT_LE(d, c.arrivedWithin) << c.hoverRadius;
        if (c.hoverRadius == 0.0f)
        {
            // Only at rest, and the first time it is.
            EXPECT_EQ(veh->speed, 0.0f);
            EXPECT_FALSE(wasAtRest);
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_EQ(veh->phys.vel[i], 0.0f);
                EXPECT_EQ(veh->phys.accel[i], 0.0f);
            }
        }
        else
        {
            // A tenth of the speed asked for: inside the radius the vehicle may still be rolling,
            // but only slowly.
            EXPECT_LT(veh->speed, 35.2f);
        }
        EXPECT_EQ(veh->moveState, VEH_MOVESTATE_HOVER);
        // Raised only after the arrival. The vehicle is now well inside 1000, so a hovering
        // vehicle that still checked its distance would be heard in the thinks that follow.
        veh->nearGoalNotifyDist = 1000;
        for (int think = 0; think < 60; ++think)
            EXPECT_TRUE(Step(e).empty()) << c.hoverRadius << " think " << think;
        G_FreeEntity(e);
    }
}

TEST_F(VehicleMoveTest, AHoveringVehicleWandersAboutItsGoalAndNeverNotifiesArriving)
{
    gentity_s* e = Spawned("truck", "vehicle_truck", {-200, 0, 0});
    scr_vehicle_s* veh = e->scr_vehicle;
    // With the goal at the world's origin, a hover point reads the same as an offset from the goal
    // and as a position, so the bound below can be checked on each component directly.
    Goal(e, {0, 0, 0}, true, 352, 176, 88);
    // Has to follow Goal, which sets the moving state.
    veh->moveState = VEH_MOVESTATE_HOVER;
    veh->nearGoalNotifyDist = 10000;
    veh->hover.hoverRadius = 80;
    veh->hover.hoverSpeed = 120;
    veh->hover.hoverAccel = 60;
    const float goal[3] = {0, 0, 0};
    int newPoints = 0;
    float offset[3] = {0, 0, 0};
    for (int think = 0; think < 300; ++think)
    {
        EXPECT_TRUE(Step(e).empty()) << think;
        // The last point seen starts as zeros, so a hover point still at zero is not counted; a
        // change in any component counts as one new point.
        if (std::memcmp(offset, veh->hover.hoverGoalPos, sizeof(offset)))
        {
            ++newPoints;
            // Each new point lies within twice the radius of the goal.
            for (int i = 0; i < 3; ++i)
                EXPECT_LE(std::fabs(veh->hover.hoverGoalPos[i]), 2 * veh->hover.hoverRadius);
            std::memcpy(offset, veh->hover.hoverGoalPos, sizeof(offset));
        }
    }
    EXPECT_GE(newPoints, 2);
    // The vehicle started exactly 200 from the goal, so it must have ended nearer than it began.
    EXPECT_LT(Dist2(veh->phys.origin, goal), 200.0f);
    EXPECT_EQ(veh->moveState, VEH_MOVESTATE_HOVER);
}

// Runs the same quarter turn without and with an overshoot, and works out from the yaw before and
// after each think whether the notify was due in it.
TEST_F(VehicleMoveTest, GoalYawIsNotifiedInTheThinkTheYawCrossesOrReachesTheArrivalHeading)
{
    float furthest[2] = {};
    const float overShoots[2] = {0.0f, 0.5f};
    for (int k = 0; k < 2; ++k)
    {
        gentity_s* e = Spawned("truck", "vehicle_truck");
        scr_vehicle_s* veh = e->scr_vehicle;
        Goal(e, {500, 0, 0}, true, 352, 176, 88);
        veh->hover.hoverRadius = 0;
        veh->moveState = VEH_MOVESTATE_HOVER;
        veh->hasGoalYaw = 1;
        veh->goalYaw = 90;
        veh->yawOverShoot = overShoots[k];
        // The signed error to the arrival heading: -90 at the start, and positive once the turn
        // has gone past it.
        float before = AngleDelta(veh->phys.angles[YAW], 90);
        bool heardOnce = false;
        for (int think = 0; think < 200; ++think)
        {
            const bool heard = Count(Step(e), "goal_yaw") > 0;
            const float after = AngleDelta(veh->phys.angles[YAW], 90);
            furthest[k] = std::max(furthest[k], after);
            // Judged only up to the first notify; with an overshoot the yaw can swing back across
            // the heading, and what is heard then is left open.
            if (!heardOnce)
            {
                // Opposite signs mean the heading was crossed within this think: from -3 to 2 the
                // product is -6. The tolerance covers a turn that ends on the heading without
                // crossing it.
                const bool reached = after * before < 0 || std::fabs(after) < 0.001f;
                EXPECT_EQ(heard, reached) << overShoots[k] << " think " << think << " yaw " << after + 90;
            }
            heardOnce = heardOnce || heard;
            before = after;
        }
        EXPECT_TRUE(heardOnce) << overShoots[k];
        EXPECT_NEAR(veh->phys.angles[YAW], 90, 0.001f);
        G_FreeEntity(e);
    }
    // The overshoot lets the turn run further past before it comes back.
    EXPECT_GT(furthest[1], furthest[0] + 1.0f);
}

// Gives a tank and a truck the same turn, each with and without an overshoot, so the truck shows
// that the settings do have an effect where the tank shows none.
TEST_F(VehicleMoveTest, ATankNeitherLeansNorLetsItsTurnOvershootNorNotifiesTheHeading)
{
    struct Case
    {
        const char* type;
        const char* model;
        bool tank;
    };
    const Case cases[] = {{"tank", "vehicle_tank", true}, {"truck", "vehicle_truck", false}};
    for (const Case& c : cases)
    {
        float furthest[2] = {-180, -180};
        const float overShoots[2] = {0.0f, 0.5f};
        for (int k = 0; k < 2; ++k)
        {
            gentity_s* e = Spawned(c.type, c.model);
            scr_vehicle_s* veh = e->scr_vehicle;
            // The goal lies along yaw 90 and the body starts at yaw 0, so it has to turn a quarter
            // while it accelerates.
            Goal(e, {0, 3000, 0}, false, 352, 176, 88);
            veh->hasTargetYaw = 1;
            veh->targetYaw = 90;
            veh->hasGoalYaw = 1;
            veh->goalYaw = 90;
            veh->yawOverShoot = overShoots[k];
            float lean = 0;
            int goalYaws = 0;
            for (int think = 0; think < 150; ++think)
            {
                goalYaws += Count(Step(e), "goal_yaw");
                furthest[k] = std::max(furthest[k], veh->phys.angles[YAW]);
                // Keeps the largest pitch or roll of the whole run, so a lean in a single think is
                // enough to fail the tank.
                lean =
                    std::max({lean, std::fabs(veh->phys.angles[PITCH]), std::fabs(veh->phys.angles[ROLL])});
            }
            EXPECT_NEAR(veh->phys.angles[YAW], 90, 0.01f) << c.type;
            if (c.tank)
            {
                EXPECT_LT(lean, 0.001f);
                EXPECT_EQ(goalYaws, 0);
            }
            else
            {
                EXPECT_GT(lean, 0.5f);
                EXPECT_GE(goalYaws, 1);
            }
            G_FreeEntity(e);
        }
        // The tank's furthest yaw must match exactly between its two runs: the overshoot may not
        // enter its turn at all.
        if (c.tank)
            EXPECT_EQ(furthest[1], furthest[0]);
        else
            EXPECT_GT(furthest[1], furthest[0] + 1.0f);
    }
}

TEST_F(VehicleMoveTest, ADragSpeedOfZeroOrLessGivesNoLeanTerm)
{
    // Cruising at the speed it is told, the body's pitch after 20 thinks.
    auto cruise = [this](const char* type, const char* model, float maxDragSpeed)
    {
        gentity_s* e = Spawned(type, model);
        scr_vehicle_s* veh = e->scr_vehicle;
        // 20 thinks at 352 cover about 465 units, so the goal stays far ahead and braking for it
        // cannot disturb the pitch.
        Goal(e, {100000, 0, 0}, false, 352, 176, 88);
        // Starting at the speed asked for leaves nothing to accelerate, so the runs differ only in
        // what the drag speed adds.
        Moving(e, {352, 0, 0});
        veh->maxDragSpeed = maxDragSpeed;
        for (int think = 0; think < 20; ++think)
            Step(e);
        const float pitch = veh->phys.angles[PITCH];
        EXPECT_TRUE(std::isfinite(veh->phys.angles[ROLL])) << type << " " << maxDragSpeed;
        G_FreeEntity(e);
        return pitch;
    };
    // A drag speed far beyond any speed leaves no lean term at all.
    const float without = cruise("truck", "vehicle_truck", 1e30f);
    // Compared exactly: zero and negative drag speeds must leave the term out, where dividing by
    // them would give an infinite or reversed lean.
    EXPECT_EQ(cruise("truck", "vehicle_truck", 0), without);
    EXPECT_EQ(cruise("truck", "vehicle_truck", -10), without);
    // 1056 is three times the cruising speed, enough for the term to show.
    EXPECT_GT(std::fabs(cruise("truck", "vehicle_truck", 1056) - without), 0.5f);
    // A definition without an acceleration leans as fully as the lean allows, not by a quotient of 0 / 0.
    const float jeep = cruise("jeep", "vehicle_jeep", 1056);
    EXPECT_GT(std::fabs(jeep), 0.5f);
    EXPECT_LE(std::fabs(jeep), 25.0f);
}

// Stopping from 500 within 10 units asks for 500 * 500 / (2 * 10) = 12500 a second squared, or 825
// in one think. Taken off in full, that would leave -325 and send the vehicle backwards, so the
// braking has to end at zero.
TEST_F(VehicleMoveTest, BrakingForAGoalCloseAheadNeverTurnsTheVehicleRound)
{
    gentity_s* e = Spawned("truck", "vehicle_truck");
    scr_vehicle_s* veh = e->scr_vehicle;
    veh->hover.hoverRadius = 0;
    Goal(e, {10, 0, 0}, true, 500, 176, 88);
    Moving(e, {500, 0, 0});
    Step(e);
    EXPECT_GE(veh->phys.vel[0], 0.0f);
    EXPECT_LE(veh->speed, 500.0f);
}

} // namespace

namespace
{

// A straight path along +x of nodes "n0", "n1", ... spacing apart, each at the speed (mph) and looking a
// second ahead; the last ends the path.
class VehiclePathMoveTest : public VehicleMoveTest
{
  protected:
    // Writes one map block per node and loads them in the order the path code needs: empty table,
    // spawned nodes, then links. Coordinates start at 0, so node i stands at i * spacing.
    void Path(int nodes, float spacing, float mph)
    {
        std::string blocks;
        for (int i = 0; i < nodes; ++i)
        {
            blocks += "{ \"classname\" \"info_vehicle_node\" \"targetname\" \"n" + std::to_string(i) + "\"";
            // The last node gets no target, which is what ends the path.
            if (i + 1 < nodes)
                blocks += " \"target\" \"n" + std::to_string(i + 1) + "\"";
            blocks += " \"origin\" \"" + std::to_string(i * spacing) +
                      " 0 0\" \"lookahead\" \"1\" \"speed\" \"" + std::to_string(mph) + "\" }\n";
        }
        G_InitVehiclePaths();
        SpawnMap(blocks);
        G_SetupVehiclePaths();
        // A failed assertion here leaves only this helper; the test that called it goes on.
        ASSERT_EQ(VP_GetNodeCount(), nodes);
    }

    void TearDown() override
    {
        G_FreeVehiclePaths();
        VehicleMoveTest::TearDown();
    }

    // A helicopter (no wheels to plant) put on the path's first node as "attachpath" puts it, and started.
    gentity_s* OnPath()
    {
        gentity_s* e = Spawned("heli", "vehicle_heli");
        scr_vehicle_s* veh = e->scr_vehicle;
        G_VehSetUpPathPos(&veh->pathPos, 0);
        for (int i = 0; i < 3; ++i)
        {
            // The previous origin and angles are set along with the current ones, so the first
            // think sees no jump from the spawn point to the path.
            veh->phys.origin[i] = veh->phys.prevOrigin[i] = veh->pathPos.origin[i];
            veh->phys.angles[i] = veh->phys.prevAngles[i] = veh->pathPos.angles[i];
        }
        veh->flags |= VEH_FLAG_ON_PATH;
        return e;
    }

    // Drives at the speed from the first think on.
    static void AtSpeed(gentity_s* e, float speed)
    {
        scr_vehicle_s* veh = e->scr_vehicle;
        veh->manualMode = 1;
        veh->manualSpeed = speed;
        // Large enough for any speed used here to be reached within one think: 1e6 * 0.066 is
        // 66000.
        veh->manualAccel = 1e6f;
        veh->speed = speed;
    }
};

// A path step is what G_VehUpdatePathPos advances. The test walks a second position by hand, by
// the number of steps each think should take, and compares the vehicle with it.
TEST_F(VehiclePathMoveTest, APathStepIsTakenAsOftenAsTheSpeedOverThePathsSpeedSays)
{
    struct Case
    {
        float ratio;
        int steps[4]; // the path steps each think takes
        // A negative value stands for the case that alternates between half-way and on the step.
        float placed; // where between its last step and the next the body stands, after each think
    };
    const Case cases[] = {
        {2.0f, {2, 2, 2, 2}, 0.0f}, {0.5f, {0, 1, 0, 1}, -1.0f}, {1.0f, {1, 1, 1, 1}, 0.0f}};
    // 20 mph is 352 inches a second, so a path step is 23.232 units. Even at double speed four
    // thinks cover under 186, well inside the first segment.
    Path(6, 1000, 20);
    for (const Case& c : cases)
    {
        gentity_s* e = OnPath();
        scr_vehicle_s* veh = e->scr_vehicle;
        const float pathSpeed = veh->pathPos.speed;
        ASSERT_FLOAT_EQ(pathSpeed, 352.0f);
        AtSpeed(e, c.ratio * pathSpeed);
        vehicle_pathpos_t ref;
        G_VehInitPathPos(&ref);
        G_VehSetUpPathPos(&ref, 0);
        for (int think = 0; think < 4; ++think)
        {
            Step(e);
            for (int s = 0; s < c.steps[think]; ++s)
                G_VehUpdatePathPos(&ref, -1);
            // A copy is moved one step on to find the far end of the step under way, while ref
            // stays at the last step taken.
            vehicle_pathpos_t next = ref;
            G_VehUpdatePathPos(&next, -1);
            // Half-way every second think at half the speed; on the step otherwise.
            const float frac = c.placed < 0 ? (think % 2 ? 0.0f : 0.5f) : c.placed;
            for (int i = 0; i < 3; ++i)
            {
                // Exact, as both positions come from the same calls; only the body in between is
                // interpolated.
                EXPECT_EQ(veh->pathPos.origin[i], ref.origin[i]) << c.ratio << " think " << think;
                EXPECT_NEAR(veh->phys.origin[i], ref.origin[i] + frac * (next.origin[i] - ref.origin[i]),
                            1e-3f)
                    << c.ratio << " think " << think;
            }
        }
        // Four thinks at the ratio's pace.
        EXPECT_NEAR(veh->phys.origin[0], 4 * c.ratio * kStep * pathSpeed, 0.01f) << c.ratio;
        G_VehFreePathPos(&ref);
        G_FreeEntity(e);
    }
}

TEST_F(VehiclePathMoveTest, APathSpeedOfZeroDropsTheStepUnderWayAndHoldsTheVehicle)
{
    Path(3, 1000, 20);
    gentity_s* e = OnPath();
    scr_vehicle_s* veh = e->scr_vehicle;
    AtSpeed(e, 352);
    // With no path speed there is no ratio of speeds to count steps by. The 0.7 of a step set next
    // must be dropped, not carried on.
    veh->pathPos.speed = 0.0f;
    veh->manualTime = 0.7f;
    const float x = veh->pathPos.origin[0];
    Step(e);
    EXPECT_EQ(veh->manualTime, 0.0f);
    EXPECT_EQ(veh->pathPos.origin[0], x);
    EXPECT_EQ(veh->phys.origin[0], x);
}

// The notify is due when the speeds before and after a think lie on either side of 100, or one of
// them is 100. Going up, 880 adds 58.08 a think, so the speed goes 0, 58.08, 116.16 and passes it
// in the second think.
TEST_F(VehiclePathMoveTest, AWaitSpeedIsNotifiedWhereTheSpeedPassesItEitherWayAndWhileItHoldsIt)
{
    struct Case
    {
        const char* what;
        float from;
        float to;
        float accel;
        int heard; // in 10 thinks
    };
    const Case cases[] = {
        {"up", 0, 352, 880, 1},
        {"down", 352, 0, 880, 1},
        {"held", 100, 100, 880, 10},
    };
    Path(10, 2000, 20);
    for (const Case& c : cases)
    {
        gentity_s* e = OnPath();
        scr_vehicle_s* veh = e->scr_vehicle;
        veh->manualMode = 1;
        veh->speed = c.from;
        veh->manualSpeed = c.to;
        veh->manualAccel = c.accel;
        veh->waitSpeed = 100;
        int heard = 0;
        for (int think = 0; think < 10; ++think)
        {
            const float before = veh->speed;
            const int n = Count(Step(e), "reached_wait_speed");
            heard += n;
            if (c.from != c.to)
            {
                // From 58.08 to 116.16 the product is -41.92 * 16.16, below zero, so one notify is
                // due; both speeds on the same side give a positive product and none.
                EXPECT_EQ(n, (before - 100) * (veh->speed - 100) <= 0 ? 1 : 0)
                    << c.what << " think " << think;
            }
        }
        EXPECT_EQ(heard, c.heard) << c.what;
        G_FreeEntity(e);
    }
}

TEST_F(VehiclePathMoveTest, TheWaitNodeIsNotifiedOnceAndTheEndOfThePathInEveryThinkThere)
{
    Path(3, 200, 20);
    gentity_s* e = OnPath();
    scr_vehicle_s* veh = e->scr_vehicle;
    // The middle node, which the vehicle drives through without stopping.
    veh->waitNode = 1;
    int waits = 0;
    int firstEnd = -1;
    int ends = 0;
    for (int think = 0; think < 60; ++think)
    {
        const std::vector<std::string> heard = Step(e);
        waits += Count(heard, "reached_wait_node");
        const int end = Count(heard, "reached_end_node");
        EXPECT_EQ(end, veh->pathPos.endOfPath ? 1 : 0) << think;
        if (end && firstEnd < 0)
            firstEnd = think;
        ends += end;
    }
    EXPECT_EQ(waits, 1);
    ASSERT_GE(firstEnd, 0);
    // From the first end on, each remaining think must have told it again.
    EXPECT_EQ(ends, 60 - firstEnd);
    EXPECT_EQ(veh->speed, 0.0f);
    EXPECT_NEAR(veh->phys.origin[0], 400.0f, kStep * 352); // within the last step of the last node
}

// A path's end is told in every think the vehicle stands there, but it was reached once; a vehicle put on
// the path again reaches it once more.
TEST_F(VehiclePathMoveTest, TheRunCountsAPathsEndOnceForEachTimeItIsReached)
{
    Path(3, 200, 20);
    // The counter is global and may already hold ends from elsewhere, so only the growth since
    // this copy is compared.
    const VehRunCounts before = veh_runCounts;
    for (int run = 1; run <= 2; ++run)
    {
        gentity_s* e = OnPath();
        int ends = 0;
        for (int think = 0; think < 60; ++think)
            ends += Count(Step(e), "reached_end_node");
        // More than one notify is needed for the check below to mean anything: a counter raised
        // with each notify would then be too high.
        ASSERT_GT(ends, 1) << "run " << run;
        EXPECT_EQ(veh_runCounts.pathEnds - before.pathEnds, run);
        G_FreeEntity(e);
    }
}

} // namespace
