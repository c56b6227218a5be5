// Planes on curves think by think: the distance flown per think however the curve's time is spread, the
// lead-in along the heading, the one "curve_end" and the straight flight after it, the barrel roll and
// its refusals, and a search that covers no distance.
#include "veh_move_fixture.h"

#include "core/curve_manager.h"
#include "core/q_angles.h"
#include "support/heap_count.h"

#include <array>
#include <cmath>
#include <vector>

namespace
{

using V3 = std::array<float, 3>;
constexpr float kStep = 0.066f;

float Distance(const float* a, const float* b)
{
    const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

class VehiclePlaneTest : public VehicleMoveTest
{
  protected:
    void SetUp() override
    {
        VehicleMoveTest::SetUp();
        cCurveManager::Reset();
    }

    void TearDown() override
    {
        VehicleMoveTest::TearDown();
        cCurveManager::Reset();
    }

    // A plane in the air at the pose, flying at the speed along its heading.
    gentity_s* Plane(V3 origin, float yaw, float speed)
    {
        gentity_s* e = Spawned("plane", "vehicle_plane", origin, yaw);
        float forward[3];
        AngleVectors(e->scr_vehicle->phys.angles, forward, nullptr, nullptr);
        Moving(e, {forward[0] * speed, forward[1] * speed, forward[2] * speed});
        return e;
    }

    // What "setplanegoalpos" leaves: a curve through the goals flown toward the speed given.
    static void FlyTo(gentity_s* e, const std::vector<V3>& goals, float speed)
    {
        scr_vehicle_s* veh = e->scr_vehicle;
        float g[10][3];
        for (size_t i = 0; i < goals.size(); ++i)
        {
            for (int k = 0; k < 3; ++k)
                g[i][k] = goals[i][k];
        }
        for (int k = 0; k < 3; ++k)
            veh->goalPosition[k] = goals.back()[k];
        veh->hasGoalYaw = 0;
        veh->manualSpeed = speed;
        const float zero[3] = {0, 0, 0};
        VEH_GenerateCurveForPlane(e, g, static_cast<int>(goals.size()), zero);
        veh->manualMode = 1;
        const float change = veh->manualSpeed - veh->speed;
        const float travel = veh->phys.curveLength / ((veh->manualSpeed + veh->speed) * 0.5f);
        if (change >= 0)
            veh->manualAccel = change / travel;
        else
            veh->manualDecel = change / travel;
        veh->phys.timeStep = 40.0f / veh->phys.curveLength;
        veh->flags |= VEH_FLAG_GOAL_MOVE;
        veh->moveState = VEH_MOVESTATE_PLANE_ONCURVE;
        veh->stopping = 0;
    }

    static void Roll(gentity_s* e, float goalRoll, float time)
    {
        scr_vehicle_s* veh = e->scr_vehicle;
        veh->numRolls = static_cast<int>(std::fabs(goalRoll) / 360);
        veh->hasGoalRoll = 1;
        veh->goalRoll = goalRoll;
        veh->goalRollTime = time;
        veh->currentRollTime = 0;
    }
};

TEST_F(VehiclePlaneTest, APlaneFliesItsSpeedEveryThinkHoweverTheCurvesTimeIsSpread)
{
    struct Case
    {
        std::vector<V3> goals;
        float perThink; // the share of a think's distance it may be off by
    };
    const Case cases[] = {
        {{{2000, 600, 500}, {4000, 0, 700}, {6000, 600, 500}}, 0.01f},
        // The slow lead-in next to a first goal close by: a think whose search runs from the one pace into
        // the other is scaled back by the average pace and falls short.
        {{{300, 100, 500}, {5000, -800, 900}, {5400, -400, 900}}, 0.15f},
    };
    const float speed = 1056;
    const float perThink = kStep * speed;
    for (const Case& c : cases)
    {
        gentity_s* e = Plane({0, 0, 500}, 0, speed);
        FlyTo(e, c.goals, speed);
        const vehicle_physic_t& phys = e->scr_vehicle->phys;
        int thinks = 0;
        float flown = 0;
        for (; thinks < 400; ++thinks)
        {
            const V3 before = {phys.origin[0], phys.origin[1], phys.origin[2]};
            if (Count(Step(e), "curve_end"))
                break; // the last think closes on the curve's end
            const float d = Distance(before.data(), phys.origin);
            EXPECT_NEAR(d, perThink, c.perThink * perThink) << c.goals[0][0] << " think " << thinks;
            EXPECT_FLOAT_EQ(e->scr_vehicle->speed, speed);
            flown += d;
        }
        EXPECT_GT(thinks, 60);
        EXPECT_LT(thinks, 400);
        EXPECT_NEAR(flown, thinks * perThink, 0.005f * thinks * perThink) << c.goals[0][0];
        G_FreeEntity(e);
    }
}

TEST_F(VehiclePlaneTest, TheCurveLeavesStraightAlongThePlanesHeading)
{
    struct Case
    {
        float yaw;
        V3 goal;
    };
    // Goals well off the heading, to either side, above and below.
    const Case cases[] = {{0, {2000, 2000, 500}}, {90, {1500, 0, 1500}}, {-135, {0, 3000, -200}}};
    for (const Case& c : cases)
    {
        gentity_s* e = Plane({0, 0, 500}, c.yaw, 880);
        FlyTo(e, {c.goal}, 880);
        const vehicle_physic_t& phys = e->scr_vehicle->phys;
        const float origin[3] = {0, 0, 500};
        const float d = Distance(origin, c.goal.data());
        float forward[3];
        AngleVectors(phys.angles, forward, nullptr, nullptr);
        int samples = 0;
        for (float t = 0.0f; t < 1.0f; t += 0.0005f)
        {
            float p[3];
            cCurveManager::GetPos(phys.curveID, t, p);
            const float along[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
            const float ahead = along[0] * forward[0] + along[1] * forward[1] + along[2] * forward[2];
            if (ahead > 0.1f * d)
                break;
            const float off[3] = {along[0] - ahead * forward[0], along[1] - ahead * forward[1],
                                  along[2] - ahead * forward[2]};
            EXPECT_LT(std::sqrt(off[0] * off[0] + off[1] * off[1] + off[2] * off[2]), 0.002f * d)
                << c.yaw << " t " << t;
            EXPECT_GE(ahead, -0.001f * d);
            ++samples;
        }
        EXPECT_GT(samples, 10);
        G_FreeEntity(e);
    }
}

TEST_F(VehiclePlaneTest, ACurveEndsOnceAndThePlaneFliesOnWithItsHeadingBankAndSpeed)
{
    gentity_s* e = Plane({0, 0, 500}, 0, 704);
    scr_vehicle_s* veh = e->scr_vehicle;
    vehicle_physic_t& phys = veh->phys;
    FlyTo(e, {{1500, 1200, 600}, {2500, 2500, 600}}, 1056);
    const int curve = phys.curveID;
    int ends = 0;
    for (int think = 0; think < 200 && !ends; ++think)
    {
        // It ends in the think that starts less than a search step from the end, not before.
        EXPECT_LE(phys.curveTime + phys.timeStep, 1.0f) << think;
        ends += Count(Step(e), "curve_end");
    }
    ASSERT_EQ(ends, 1);
    EXPECT_EQ(veh->moveState, VEH_MOVESTATE_PLANE_FREE);
    EXPECT_EQ(phys.curveID, -1);
    EXPECT_FALSE(cCurveManager::IsCurveActive(curve));
    EXPECT_LE(phys.angles[ROLL], -1.0f); // banked into the left turn
    const V3 angles = {phys.angles[0], phys.angles[1], phys.angles[2]};
    const float speed = veh->speed;
    float dir[3];
    Vec3NormalizeTo(phys.vel, dir);
    for (int think = 0; think < 30; ++think)
    {
        const V3 before = {phys.origin[0], phys.origin[1], phys.origin[2]};
        EXPECT_TRUE(Step(e).empty());
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(phys.origin[i], before[i] + kStep * speed * dir[i], 0.01f) << i;
            EXPECT_EQ(phys.angles[i], angles[i]) << i;
        }
        EXPECT_EQ(veh->speed, speed);
    }
}

TEST_F(VehiclePlaneTest, ABarrelRollOfTwoTurnsInTwoSecondsEndsInItsThirtyFirstThinkNearlyLevel)
{
    struct Case
    {
        VehicleMoveState state;
        float goalRoll;
        float endRoll;
    };
    // Rolled through 719.5 degrees either way: 0.47 short of level.
    const Case cases[] = {
        {VEH_MOVESTATE_PLANE_ONCURVE, 720, 359.53f},
        {VEH_MOVESTATE_PLANE_ONCURVE, -720, 0.47f},
        {VEH_MOVESTATE_PLANE_FREE, 720, 359.53f},
    };
    for (const Case& c : cases)
    {
        gentity_s* e = Plane({0, 0, 500}, 0, 1056);
        FlyTo(e, {{8000, 3000, 500}}, 1056);
        scr_vehicle_s* veh = e->scr_vehicle;
        if (c.state == VEH_MOVESTATE_PLANE_FREE)
        {
            while (veh->moveState == VEH_MOVESTATE_PLANE_ONCURVE)
                Step(e);
        }
        Roll(e, c.goalRoll, 2);
        int thinks = 0;
        while (veh->hasGoalRoll != 0.0f && thinks < 40)
        {
            Step(e);
            ++thinks;
        }
        EXPECT_EQ(thinks, 31) << c.state << " " << c.goalRoll;
        EXPECT_NEAR(veh->phys.angles[ROLL], c.endRoll, 0.01f) << c.state << " " << c.goalRoll;
        EXPECT_EQ(veh->moveState, c.state);
        G_FreeEntity(e);
    }
}

TEST_F(VehiclePlaneTest, ARollNeedsAPlaneFlyingAGoal)
{
    struct Case
    {
        const char* type;
        const char* model;
        int flags;
        VehicleMoveState state;
        const char* error;
    };
    const char* notMoving = PLAIN_TEXT "Can not set roll on non moving plane. \n";
    const Case cases[] = {
        {"plane", "vehicle_plane", 0, VEH_MOVESTATE_PLANE_FREE, notMoving},
        {"plane", "vehicle_plane", VEH_FLAG_GOAL_MOVE, VEH_MOVESTATE_MOVE, notMoving},
        {"plane", "vehicle_plane", VEH_FLAG_GOAL_MOVE, VEH_MOVESTATE_HOVER, notMoving},
        {"truck", "vehicle_truck", VEH_FLAG_GOAL_MOVE, VEH_MOVESTATE_PLANE_FREE,
         PLAIN_TEXT "Vehicle type has to be plane to set Roll. \n"},
    };
    for (const Case& c : cases)
    {
        gentity_s* e = Spawned(c.type, c.model, {0, 0, 500});
        e->scr_vehicle->flags = c.flags;
        e->scr_vehicle->moveState = c.state;
        Roll(e, 360, 1);
        EXPECT_COM_ERROR(ERR_DROP, c.error, VEH_UpdatePlaneRoll(e));
        G_FreeEntity(e);
    }
}

TEST_F(VehiclePlaneTest, ASearchThatCoversNoDistanceLeavesThePlaneWhereItIs)
{
    // A curve without length, flown at speed: it ends at once, and the plane flies on along its heading.
    gentity_s* e = Plane({100, 200, 500}, 45, 1056);
    FlyTo(e, {{100, 200, 500}}, 1056);
    scr_vehicle_s* veh = e->scr_vehicle;
    const vehicle_physic_t& phys = veh->phys;
    EXPECT_LT(phys.curveLength, 0.01f);
    EXPECT_EQ(Step(e), std::vector<std::string>{"curve_end"});
    EXPECT_EQ(phys.origin[0], 100.0f);
    EXPECT_EQ(phys.origin[1], 200.0f);
    EXPECT_EQ(phys.origin[2], 500.0f);
    EXPECT_NEAR(phys.angles[YAW], 45.0f, 1e-4f);
    EXPECT_EQ(veh->moveState, VEH_MOVESTATE_PLANE_FREE);
    EXPECT_TRUE(Step(e).empty());
    EXPECT_NEAR(phys.origin[0], 100.0f + kStep * 1056 * std::sqrt(0.5f), 0.01f);
    EXPECT_NEAR(phys.origin[1], 200.0f + kStep * 1056 * std::sqrt(0.5f), 0.01f);
    G_FreeEntity(e);

    // A plane at rest told to stay at rest: it waits on its curve.
    e = Plane({0, 0, 500}, 0, 0);
    FlyTo(e, {{3000, 1000, 500}}, 0);
    for (int think = 0; think < 5; ++think)
    {
        EXPECT_TRUE(Step(e).empty());
        EXPECT_EQ(e->scr_vehicle->phys.origin[0], 0.0f);
        EXPECT_EQ(e->scr_vehicle->phys.origin[1], 0.0f);
        EXPECT_EQ(e->scr_vehicle->phys.origin[2], 500.0f);
        EXPECT_EQ(e->scr_vehicle->moveState, VEH_MOVESTATE_PLANE_ONCURVE);
        EXPECT_EQ(e->scr_vehicle->phys.curveTime, 0.0f);
    }
    // Given a speed, it sets off along the curve from its start.
    e->scr_vehicle->manualSpeed = 1056;
    e->scr_vehicle->manualAccel = 1056;
    for (int think = 0; think < 5; ++think)
        EXPECT_TRUE(Step(e).empty());
    EXPECT_GT(e->scr_vehicle->phys.origin[0], 50.0f);
    EXPECT_EQ(e->scr_vehicle->moveState, VEH_MOVESTATE_PLANE_ONCURVE);
}

} // namespace

namespace
{

TEST_F(VehiclePlaneTest, SixtyFourVehiclesMovingByScriptThinkWithoutAllocating)
{
    std::vector<gentity_s*> vehicles;
    for (int i = 0; i < MAX_VEHICLES; ++i)
    {
        const float x = static_cast<float>((i % 8) * 600);
        const float y = static_cast<float>((i / 8) * 600);
        gentity_s* e = nullptr;
        switch (i % 4)
        {
        case 0: // a plane on its curve
            e = Plane({x, y, 800}, 0, 1056);
            FlyTo(e, {{x + 3000, y + 1000, 900}, {x + 6000, y, 800}}, 1056);
            break;
        case 1: // a tank to a goal
            e = Spawned("tank", "vehicle_tank", {x, y, 0});
            Goal(e, {x + 400, y + 300, 0}, true, 352, 176, 88);
            break;
        case 2: // a truck passing through a goal
            e = Spawned("truck", "vehicle_truck", {x, y, 0});
            Goal(e, {x - 300, y + 200, 0}, false, 352, 176, 88);
            break;
        default: // a truck hovering about one
            e = Spawned("truck", "vehicle_truck", {x, y, 0});
            Goal(e, {x + 100, y, 0}, true, 352, 176, 88);
            e->scr_vehicle->moveState = VEH_MOVESTATE_HOVER;
            break;
        }
        vehicles.push_back(e);
    }
    for (gentity_s* e : vehicles)
        Step(e);
    HeapCount_Start();
    for (int frame = 0; frame < 3; ++frame)
    {
        level.time += VEH_THINK_MSEC;
        for (gentity_s* e : vehicles)
            Think(e);
    }
    EXPECT_EQ(HeapCount_Stop(), 0);
}

} // namespace
