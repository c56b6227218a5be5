// The body movement of script vehicles on the yard's clip map: the driver's box physics, the step and the
// slide's planes, the ground plant's wheels and tilt, the jolt, and the pushes of touching entities.
#include "veh_fixture.h"

#include "ai/actor_local.h"
#include "ai/ai_state.h"
#include "anim/xmodel.h"
#include "bgame/bg_weapons_def.h"
#include "collision/sv_world.h"
#include "core/com_dobj.h"
#include "game/g_scr_entry.h"
#include "server/sv_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The vehicle's collision map, after the yard's own inline models: its index once the map is built.
int s_collmapModel = 0;
// The cases below are worked out from these bounds: sides 80 ahead and behind, 50 to the left and
// right, and a roof at 100. Changing them shifts the expected numbers of the push, clamp, touch,
// collision and put-back tests.
constexpr float kCollmapMins[3] = {-80, -50, 0};
constexpr float kCollmapMaxs[3] = {80, 50, 100};
constexpr int kConcrete = 5; // the yard floor's surface type

// The yard with a few shapes of its own in its open south-west: two ledges (16 and 24 high) to step onto
// and a block 250 high to tilt a body against; and the vehicle's collision map as an inline model.
class VehicleBodyTest : public VehicleTest
{
  protected:
    // Loads "maps/test" holding the script's waiter; the waiter's handle.
    int LoadWaiter(const char* script)
    {
        // The file has to be registered before Load looks for it. Load, the handle lookup and
        // EndLoad run inside the catcher, so a script error turns into a test failure carrying its
        // message.
        AddFiles({{"maps/test.gsc", script}});
        int waiter = 0;
        const CaughtComError error = CatchComError(
            [&]
            {
                Load({"maps/test"});
                waiter = Scr_GetFunctionHandle(SV, "maps/test", "waiter");
                EndLoad();
            });
        // EXPECT lets the function run on, so after an error a handle of 0 can still be returned.
        // Callers therefore assert that there is no failure before they start a thread on it.
        EXPECT_FALSE(error.raised) << error.message;
        return waiter;
    }

    // Runs the base set-up first, then builds a second map from the same yard description plus the
    // extra shapes and installs it in place of the first. This has to be finished before a test
    // links an entity.
    void SetUp() override
    {
        VehicleTest::SetUp();
        CMB_Description d = CMB_YardLevelDescription();
        int concrete = 0;
        // The boxes refer to their material by index, so the index is looked up by name. If no
        // material has that name, index 0 is used.
        for (size_t i = 0; i < d.materials.size(); ++i)
        {
            if (d.materials[i].name == "concrete")
                concrete = static_cast<int>(i);
        }
        auto box = [&](float x0, float y0, float z0, float x1, float y1, float z1)
        {
            const float mins[3] = {x0, y0, z0};
            const float maxs[3] = {x1, y1, z1};
            CMB_AddBox(&d, mins, maxs, CONTENTS_SOLID, concrete);
        };
        // The two ledges share their front edge at x = -217 and are 180 wide, centred on y = -650
        // and y = -850. A body approaching along +x at one of these y values meets that ledge
        // alone.
        box(-217, -740, 0, 0, -560, 16);
        box(-217, -940, 0, 0, -760, 24);
        // The block's top is at z = 250 and its left edge at x = -100. The tilt test sets its
        // bodies across that edge, and the collision test runs a body into the face below it.
        box(-100, -450, 0, 100, -250, 250);
        CMB_Brush collmap = {};
        for (int i = 0; i < 3; ++i)
        {
            collmap.mins[i] = kCollmapMins[i];
            collmap.maxs[i] = kCollmapMaxs[i];
        }
        collmap.contents = CONTENTS_SOLID;
        collmap.material = concrete;
        // The brush goes in as a model of its own instead of being added to the yard's boxes, so
        // it does not stand in the yard as an obstacle. The index is the list's size after the
        // push: with two models already there, the new one is number 3.
        d.models.push_back({collmap});
        s_collmapModel = static_cast<int>(d.models.size());

        // The entity data belongs to the state the base set-up left in cm. It is kept aside over
        // the installation and put back afterwards, so the new map runs with the same mapEnts as
        // before.
        const auto savedEnts = cm.mapEnts;
        std::unique_ptr<CMB_Map> map = CMB_Build(d);
        CMB_Install(map.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
        cm.mapEnts = savedEnts;
        // CMB_Install was given a bare pointer, so the map has to outlive this function. Moving
        // the unique_ptr hands over ownership without moving the map itself, and the installed
        // pointer stays good for the length of the test.
        yardMap_ = std::move(map);
        CM_ClearWorld();
    }

    // The jeep's collision map, as a map's "script_vehicle_collmap" names it.
    void AddCollmap()
    {
        // The target name is the model name that Jeep() gives its vehicles, which is how a jeep
        // finds this collision map. The names and the model index have to be set before the spawn
        // function is called, since it receives nothing but the entity.
        gentity_s* c = G_Spawn();
        Scr_SetString(&c->classname, scr_const.script_vehicle_collmap, SV);
        Scr_SetString(&c->targetname, SL_GetString("vehicle_jeep", 0, SV), SV);
        c->s.index.brushmodel = s_collmapModel;
        SP_script_vehicle_collmap(c);
    }

    // A jeep after its first think, its model's bounds those of the collision map.
    gentity_s* Jeep(std::array<float, 3> origin, float yaw = 0.0f, bool collmap = true)
    {
        // The collision map entity is added once per test, before the first jeep that needs it is
        // spawned. Later jeeps in the same test share it.
        if (collmap && !collmapAdded_)
        {
            AddCollmap();
            collmapAdded_ = true;
        }
        // "defaultvehicle" has the same wheels but no collision map names it.
        gentity_s* e = VehicleEntity(collmap ? "vehicle_jeep" : "defaultvehicle", origin, yaw);
        G_SpawnVehicle(e, "jeep", 0);
        // The bounds are written into the model the server object points to, not into a copy in
        // the entity. It is done before Think so that the first think already works with them.
        XModel* model = DObjGetModel(Com_GetServerDObj(e->s.number), 0);
        for (int i = 0; i < 3; ++i)
        {
            model->mins[i] = kCollmapMins[i];
            model->maxs[i] = kCollmapMaxs[i];
        }
        Think(e);
        return e;
    }

    // Unlike Jeep(), this adds no collision map and leaves the model's bounds as they are, so the
    // numbers of kCollmapMins and kCollmapMaxs do not apply to a tank.
    gentity_s* Tank(std::array<float, 3> origin)
    {
        gentity_s* e = Vehicle("tank", "vehicle_tank", origin);
        Think(e);
        return e;
    }

    // The player standing at the point, linked, with the player's box.
    gentity_s* Player(std::array<float, 3> origin)
    {
        // The player is entity 0 each time, so a second call moves the same player instead of
        // adding another. Script threads started on it carry over from one case to the next.
        gentity_s* p = &g_entities[0];
        p->client = &client_;
        p->r.inuse = 1;
        p->s.eType = ET_PLAYER;
        p->takedamage = 1;
        p->r.contents = CONTENTS_BODY;
        const float mins[3] = {-15, -15, 0};
        const float maxs[3] = {15, 15, 70};
        std::memcpy(p->r.mins, mins, sizeof(mins));
        std::memcpy(p->r.maxs, maxs, sizeof(maxs));
        const float o[3] = {origin[0], origin[1], origin[2]};
        // The origin and box are set before linking, because the link places the entity in the
        // world by them. Linking first would leave it to be found at its old place.
        G_SetOrigin(p, o);
        SV_LinkEntity(p);
        return p;
    }

    void TearDown() override
    {
        // The entity array outlives the fixture, so what a test hung on entity 0 is taken off
        // again. The client and the tag may be objects of the test, and pointers to them would
        // dangle in the next one.
        gentity_s& p = g_entities[0];
        if (p.r.linked)
            SV_UnlinkEntity(&p);
        p.client = nullptr;
        p.takedamage = 0;
        p.tagInfo = nullptr;
        p.s.groundEntityNum = ENTITYNUM_NONE;
        VehicleTest::TearDown();
    }

    // Starts as false in each test, since googletest builds a new fixture object for each TEST_F.
    bool collmapAdded_ = false;
    std::unique_ptr<CMB_Map> yardMap_;
};

TEST_F(VehicleBodyTest, AVehicleAtRestIsNotProbedButStillPlanted)
{
    // High over the floor: a probe would have the body fall, the plant has the wheels fall.
    gentity_s* e = Jeep({-300, -650, 300});
    vehicle_physic_t& phys = e->scr_vehicle->phys;
    const float x = phys.origin[0];
    for (int i = 0; i < 3; ++i)
    {
        // The clock moves 50 ms a think, but the expected values in these tests are worked out
        // from a physics step of 0.066 s.
        level.time += 50;
        Think(e);
        EXPECT_EQ(phys.vel[0], 0.0f);
        EXPECT_EQ(phys.vel[1], 0.0f);
        EXPECT_EQ(phys.vel[2], 0.0f);
    }
    EXPECT_EQ(phys.origin[0], x);
    // A wheel moving downward shows that the plant did run. Without this check the test would also
    // pass if Think did nothing at all.
    EXPECT_LT(phys.wheelZVel[0], 0.0f);
}

TEST_F(VehicleBodyTest, AGroundMoveWithoutHorizontalSpeedStaysPut)
{
    struct Case
    {
        float vel[3];
        bool moves;
    };
    // The first two cases fall straight down, quickly and slowly, and must not move at all. The
    // last two show that horizontal speed on either axis is enough to let the move go ahead, with
    // or without a descent.
    const Case cases[] = {
        {{0, 0, -50}, false},
        {{0, 0, -0.5f}, false},
        {{50, 0, -50}, true},
        {{0, -30, 0}, true},
    };
    gentity_s* e = Jeep({-300, -300, 0});
    vehicle_physic_t& phys = e->scr_vehicle->phys;
    for (const Case& c : cases)
    {
        // One jeep serves all the cases, so its position and velocity are put back before each of
        // them.
        const float start[3] = {-300, -300, 0};
        std::memcpy(phys.origin, start, sizeof(start));
        std::memcpy(phys.vel, c.vel, sizeof(c.vel));
        // The order matters: the clear drops what the previous case left in the local physics, the
        // ground trace fills in the floor, and the move then works from that.
        VEH_ClearLocalPhysics();
        VEH_GroundTrace(e);
        VEH_GroundMove(e);
        const bool moved =
            phys.origin[0] != start[0] || phys.origin[1] != start[1] || phys.origin[2] != start[2];
        EXPECT_EQ(moved, c.moves) << c.vel[0] << " " << c.vel[1] << " " << c.vel[2];
    }
}

TEST_F(VehicleBodyTest, HittingTheGroundPlaneAgainNudgesOffItInsteadOfClipping)
{
    gentity_s* e = Jeep({-300, -300, 0});
    vehicle_physic_t& phys = e->scr_vehicle->phys;
    // The body starts 0.2 above the floor with a slight descent, so the trace finds ground while
    // the slide below still has a gap to cross before it meets the floor.
    const float start[3] = {-300, -300, 0.2f};
    std::memcpy(phys.origin, start, sizeof(start));
    phys.vel[0] = 0.0f;
    phys.vel[1] = 0.0f;
    phys.vel[2] = -1.0f;
    VEH_ClearLocalPhysics();
    VEH_GroundTrace(e); // the floor becomes the first plane
    // The speed is raised after the trace, so the recorded plane comes from the slow approach. A
    // descent of 100 covers 6.6 units in one step, far more than the 0.2 gap, so the slide is sure
    // to hit the floor.
    phys.vel[0] = 100.0f;
    phys.vel[2] = -100.0f;
    EXPECT_EQ(VEH_SlideMove(e, 0), 1);
    // Each bump that meets the floor again adds its normal once; a clip would have cancelled the descent.
    EXPECT_FLOAT_EQ(phys.vel[0], 100.0f);
    // The range allows one to four bumps: one adds 1 to the descent and gives -99, four give -96.
    // A clip against the floor would have brought the value close to 0.
    EXPECT_LE(phys.vel[2], -96.0f);
    EXPECT_GE(phys.vel[2], -99.0f);
}

TEST_F(VehicleBodyTest, TheBodyStepsOntoLedgesUpToEighteenUnits)
{
    struct Case
    {
        float y;
        float height;
        bool climbs;
    };
    // The two heights lie on either side of the limit of eighteen: 16 is climbed, 24 stops the
    // body.
    const Case cases[] = {{-650, 16, true}, {-850, 24, false}};
    for (const Case& c : cases)
    {
        gentity_s* e = Jeep({-400, c.y, 0});
        vehicle_physic_t& phys = e->scr_vehicle->phys;
        // The body's front is 10 units short of the ledge; one step covers 39.6.
        const float startX = -217.0f - 10.0f - phys.maxs[0];
        const float start[3] = {startX, c.y, 0};
        std::memcpy(phys.origin, start, sizeof(start));
        // 600 units a second over 0.066 s is 39.6 units, enough to cross the 10 unit gap and carry
        // the body's front well onto the ledge.
        phys.vel[0] = 600.0f;
        phys.vel[1] = 0.0f;
        phys.vel[2] = 0.0f;
        VEH_ClearLocalPhysics();
        VEH_GroundTrace(e);
        VEH_GroundMove(e);
        if (c.climbs)
        {
            EXPECT_NEAR(phys.origin[2], c.height, 0.2f) << c.height;
            // A body held up by the ledge would gain about 10 units, so a gain of more than 30
            // shows that it went over the edge and did not merely rise in front of it.
            EXPECT_GT(phys.origin[0], startX + 30.0f) << c.height;
        }
        else
        {
            EXPECT_NEAR(phys.origin[2], 0.0f, 0.2f) << c.height;
            // The body may close the 10 unit gap but no more; the extra half unit is tolerance.
            EXPECT_LT(phys.origin[0], startX + 10.5f) << c.height;
        }
        // Freed before the next case, so that one case's body is not left standing in the world
        // for the next.
        G_FreeEntity(e);
    }
}

TEST_F(VehicleBodyTest, AWheelOverNothingFallsAtGravityEachStep)
{
    struct Case
    {
        float z;
        int surfType;
        bool falls;
    };
    const Case cases[] = {{600, 0, true}, {0, kConcrete, false}};
    for (const Case& c : cases)
    {
        gentity_s* e = Jeep({-300, -650, c.z});
        vehicle_physic_t& phys = e->scr_vehicle->phys;
        for (int w = 0; w < 4; ++w)
        {
            // Jeep() has already run a think, in which the wheels may have begun to fall. They are
            // set back to the body's height and to rest, so the values below are those of a single
            // step.
            phys.wheelZPos[w] = c.z;
            phys.wheelZVel[w] = 0.0f;
        }
        VEH_BackupPosition(e);
        VEH_GroundPlant(e, &phys, 1);
        for (int w = 0; w < 4; ++w)
        {
            EXPECT_EQ(phys.wheelSurfType[w], c.surfType) << c.z;
            if (c.falls)
            {
                // 52.8 is what a gravity of 800 adds in a step of 0.066 s. The wheel moves by its
                // new velocity, not the old one, so it drops 3.48 units in the very first step,
                // from 600 to about 596.5.
                EXPECT_FLOAT_EQ(phys.wheelZVel[w], -52.8f);
                EXPECT_FLOAT_EQ(phys.wheelZPos[w], c.z - 0.066f * 52.8f);
            }
            else
            {
                EXPECT_EQ(phys.wheelZVel[w], 0.0f);
                EXPECT_NEAR(phys.wheelZPos[w], 0.0f, 0.2f);
            }
        }
        if (c.falls)
        {
            // A second step doubles the speed to 105.6, which shows that the fall adds up from
            // step to step instead of being set afresh.
            VEH_GroundPlant(e, &phys, 1);
            EXPECT_FLOAT_EQ(phys.wheelZVel[0], -105.6f);
        }
        G_FreeEntity(e);
    }
}

TEST_F(VehicleBodyTest, FourWheelVehiclesPlantOnFourWheelsAndTanksOnSix)
{
    struct Case
    {
        bool tank;
        bool middlePlanted;
    };
    for (const Case c : {Case{false, false}, Case{true, true}})
    {
        gentity_s* e = c.tank ? Tank({-150, -100, 0}) : Jeep({-150, -100, 0});
        vehicle_physic_t& phys = e->scr_vehicle->phys;
        for (int w = 0; w < VEH_WHEEL_COUNT; ++w)
        {
            // Neither value can come out of planting on this floor, so a wheel that still holds
            // them was not touched. The first four wheels have to change on both vehicles, the
            // remaining ones on the tank alone.
            phys.wheelZPos[w] = 12345.0f;
            phys.wheelSurfType[w] = -1;
        }
        VEH_GroundPlant(e, &phys, 0);
        for (int w = 0; w < VEH_WHEEL_COUNT; ++w)
        {
            const bool planted = w < 4 || c.middlePlanted;
            EXPECT_EQ(phys.wheelSurfType[w], planted ? kConcrete : -1) << c.tank << " wheel " << w;
            // The sentinel is compared exactly, and the test is on whether it survived rather than
            // on a height. The surface type above already tells that the wheel found the floor.
            EXPECT_EQ(phys.wheelZPos[w] == 12345.0f, !planted) << c.tank << " wheel " << w;
        }
        G_FreeEntity(e);
    }
}

TEST_F(VehicleBodyTest, PitchAndRollTrackTheWheelsButNeverPassSixtyDegrees)
{
    // Against the 250-high block: the front wheels on it (pitch), or the right wheels on it (roll).
    struct Case
    {
        std::array<float, 3> origin;
        float yaw;
        int tilted;
        int level;
    };
    // The block's edge is at x = -100. In the first case the origin is 10 short of it facing +x,
    // so the front wheels rest on top. In the second the origin is on the edge facing +y, which
    // puts the right wheels, on the +x side, on top and leaves the left ones over the drop.
    const Case cases[] = {
        {{-110, -350, 250}, 0.0f, PITCH, ROLL},
        {{-100, -350, 250}, 90.0f, ROLL, PITCH},
    };
    for (const Case& c : cases)
    {
        gentity_s* e = Jeep(c.origin, c.yaw);
        vehicle_physic_t& phys = e->scr_vehicle->phys;
        float largest = 0.0f;
        // The unsupported wheels fall further with each step, so the tilt builds up gradually.
        // Forty steps are enough for it to reach the limit and be held there.
        for (int step = 0; step < 40; ++step)
        {
            const float o[3] = {c.origin[0], c.origin[1], c.origin[2]};
            VEH_BackupPosition(e);
            VEH_GroundPlant(e, &phys, 0);
            // The plant may move the body, so its origin is put back after each step. Otherwise
            // the body could leave the edge and the same two wheels would no longer be the
            // supported ones.
            std::memcpy(phys.origin, o, sizeof(o));
            largest = std::fmax(largest, std::fabs(phys.angles[c.tilted]));
            ASSERT_LE(std::fabs(phys.angles[c.tilted]), 60.0f) << "step " << step;
            EXPECT_NEAR(phys.angles[c.level], 0.0f, 0.01f);
        }
        // The assertion in the loop shows that the limit is not passed, and this shows that it is
        // reached. Without it a body that hardly tilted would pass too.
        EXPECT_FLOAT_EQ(largest, 60.0f) << c.yaw;
        G_FreeEntity(e);
    }
}

TEST_F(VehicleBodyTest, AJoltRocksTheBodyAlongItsDirectionForTwentyThinks)
{
    struct Case
    {
        float dir[3];
        bool pitches; // else rolls
    };
    const Case cases[] = {{{1, 0, 0}, true}, {{0, 1, 0}, false}};
    for (const Case& c : cases)
    {
        gentity_s* e = Jeep({-300, -650, 0});
        vehicle_info_t* info = VEH_GetVehicleInfo(e->scr_vehicle->infoIdx);
        // The limits differ, 10 for pitch and 5 for roll, so that a mix-up of the two would show
        // in the peak. They are set in the vehicle's type data, which is looked up by index, and
        // not in the entity.
        info->maxBodyPitch = 10.0f;
        info->maxBodyRoll = 5.0f;
        VEH_JoltBody(e, c.dir, 2.0f, 0.5f, 7.0f); // the intensity caps at 1
        const LerpEntityStateVehicle& net = e->s.lerp.u.vehicle;
        const scr_vehicle_s* veh = e->scr_vehicle;
        EXPECT_FLOAT_EQ(veh->joltTime, 1.3f);
        EXPECT_FLOAT_EQ(veh->joltDecel, 7.0f);
        int steps = 0;
        float peak = 0.0f;
        // The count of 100 ends the loop if the jolt time does not run down, so a mistake gives a
        // failed check on the steps instead of a hang.
        while (veh->joltTime > 0.0f && steps < 100)
        {
            VEH_UpdateBody(e);
            ++steps;
            const float shown = VEH_FixedToDegrees(c.pitches ? net.bodyPitch : net.bodyRoll);
            const float other = VEH_FixedToDegrees(c.pitches ? net.bodyRoll : net.bodyPitch);
            peak = std::fmax(peak, std::fabs(shown));
            // The tilt across the jolt's direction must be exactly zero, not just small, in each
            // step.
            EXPECT_EQ(other, 0.0f);
        }
        // 1.3 s at 0.066 s a step: after 19 steps 1.254 s have passed and a little time is left,
        // and the 20th uses it up.
        EXPECT_EQ(steps, 20);
        // The peak has to pass half the limit, so the rocking is plainly visible, but may not
        // exceed the limit itself.
        EXPECT_GT(peak, 0.5f * (c.pitches ? 10.0f : 5.0f));
        EXPECT_LE(peak, c.pitches ? 10.0f : 5.0f);
        // Once over, the shown tilt is left where the last step put it.
        const FixedFloat pitch = net.bodyPitch;
        const FixedFloat roll = net.bodyRoll;
        VEH_UpdateBody(e);
        EXPECT_EQ(net.bodyPitch, pitch);
        EXPECT_EQ(net.bodyRoll, roll);
        G_FreeEntity(e);
    }
}

// Where the player ends up after the vehicle's contact pass, in the vehicle's frame (yaw 0 at the origin
// given), for the cases of pushing.
class VehiclePushTest : public VehicleBodyTest
{
  protected:
    // The vehicle's origin in the push tests. The cases give the player's place as an offset from
    // it, and the expected values are differences, so they do not depend on where in the yard this
    // is, as long as the space around is open.
    static constexpr float kX = -50.0f;
    static constexpr float kY = 50.0f;
};

TEST_F(VehiclePushTest, StoppedAndMovingVehiclesPushThePlayerOutOfTheirWay)
{
    struct Case
    {
        const char* what;
        float local[3]; // the player's feet relative to the vehicle
        // Moving is shown to the contact pass through the previous origin, not through a velocity;
        // onVehicle sets the player's ground entity to the vehicle; linked gives the player a tag.
        bool moving;
        bool onVehicle;
        bool linked;
        bool collmap;
        float dx;
        float dy;
    };
    // With the side at 80, the inside case is 10 units from it yet moves by 1, and the one at 85
    // is 5 outside, which leaves 15 of the 20 unit margin. At 101 the player is 21 outside, past
    // that margin; at 94 it is 14 outside, within the 15 of its own half width.
    const Case cases[] = {
        // Inside the footprint of a stopped vehicle: one unit a think toward the nearest side (+x).
        {"inside", {70, 0, 0}, false, false, false, true, 1.0f, 0.0f},
        // Five units outside a moving vehicle: 20 - 5 outward and as far again to the side.
        {"squeeze", {85, 0, 0}, true, false, false, true, 15.0f, -15.0f},
        {"beyond the push radius", {101, 0, 0}, true, false, false, true, 0.0f, 0.0f},
        // A stopped vehicle reaches half the player's size beyond its sides, and no further.
        {"just inside a stopped vehicle's reach", {94, 0, 0}, false, false, false, true, 1.0f, 0.0f},
        {"outside a stopped vehicle's reach", {101, 0, 0}, false, false, false, true, 0.0f, 0.0f},
        {"on the roof", {0, 0, 100}, false, true, false, true, 0.0f, 0.0f},
        {"linked to a tag", {70, 0, 0}, true, false, true, true, 0.0f, 0.0f},
        {"no collision map", {70, 0, 0}, false, false, false, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        gentity_s* e = Jeep({kX, kY, 0}, 0.0f, c.collmap);
        // Checks that the collision map was found or left out as the case wants. Otherwise a
        // missing one would make the cases that expect no push pass for the wrong reason.
        EXPECT_EQ(e->r.bmodel != 0, c.collmap) << c.what;
        vehicle_physic_t& phys = e->scr_vehicle->phys;
        VEH_BackupPosition(e);
        // The backup above made the previous origin equal to the present one. Moving it back by 5
        // makes the vehicle appear to have come 5 units along +x since the last think.
        if (c.moving)
            phys.prevOrigin[0] -= 5.0f;
        gentity_s* p = Player({kX + c.local[0], kY + c.local[1], c.local[2]});
        tagInfo_s tag = {};
        p->tagInfo = c.linked ? &tag : nullptr;
        p->s.groundEntityNum = static_cast<uint16_t>(c.onVehicle ? e->s.number : ENTITYNUM_NONE);
        VEH_TouchEntities(e);
        EXPECT_NEAR(p->r.currentOrigin[0] - (kX + c.local[0]), c.dx, 0.01f) << c.what;
        EXPECT_NEAR(p->r.currentOrigin[1] - (kY + c.local[1]), c.dy, 0.01f) << c.what;
        EXPECT_NEAR(p->r.currentOrigin[2], c.local[2], 0.2f) << c.what;
        if (c.dx != 0.0f)
        {
            // A push has to move both the entity and the player state. If the two origins came
            // apart, the player's own movement would go on from the old place.
            EXPECT_EQ(client_.ps.origin[0], p->r.currentOrigin[0]) << c.what;
        }
        // The tag is a local of this pass through the loop, so the pointer to it has to go before
        // the pass ends.
        p->tagInfo = nullptr;
        SV_UnlinkEntity(p);
        G_FreeEntity(e);
        // Cleared so that an origin left by one push cannot satisfy the comparison in a later
        // case.
        for (int i = 0; i < 3; ++i)
            client_.ps.origin[i] = 0.0f;
    }
}

TEST_F(VehiclePushTest, ALivingActorIsPushedButNeverInAScriptedState)
{
    struct Case
    {
        ai_state_t state;
        float dx;
    };
    static actor_s actor;
    // The states share the place of the squeeze case above, 5 units outside a moving vehicle,
    // where a push moves 15 outward. The scripted state must suppress that entirely.
    for (const Case c : {Case{AIS_SCRIPTEDANIM, 0.0f}, Case{AIS_EXPOSED, 15.0f}})
    {
        gentity_s* e = Jeep({kX, kY, 0});
        VEH_BackupPosition(e);
        e->scr_vehicle->phys.prevOrigin[0] -= 5.0f;
        gentity_s* a = Ent(ET_ACTOR, nullptr, {kX + 85, kY, 0});
        // The actor is static and used by both cases, so it is wiped first. The state goes into
        // entry 0, the one that level 0 selects.
        std::memset(static_cast<void*>(&actor), 0, sizeof(actor));
        actor.simulatedStateLevel = 0;
        actor.eSimulatedState[0] = c.state;
        actor.Physics.bIsAlive = 1;
        a->actor = &actor;
        a->takedamage = 1;
        // A living actor's own contents: the push's first trace must not stop at the actor it moves.
        a->r.contents = CONTENTS_ACTOR;
        const float mins[3] = {-15, -15, 0};
        const float maxs[3] = {15, 15, 70};
        std::memcpy(a->r.mins, mins, sizeof(mins));
        std::memcpy(a->r.maxs, maxs, sizeof(maxs));
        SV_LinkEntity(a);
        VEH_TouchEntities(e);
        EXPECT_NEAR(a->r.currentOrigin[0] - (kX + 85), c.dx, 0.01f) << c.state;
        // The actor is the test's own object, so it is detached before the entity is freed.
        a->actor = nullptr;
        G_FreeEntity(a);
        G_FreeEntity(e);
    }
}

} // namespace

namespace
{

TEST_F(VehicleBodyTest, OnlyAGoalMoveIntoTheWorldNotifiesACollision)
{
    const int waiter = LoadWaiter("waiter()\n{\n    for (;;)\n    {\n        self waittill("
                                  "\"script_vehicle_collision\", n);\n        print(n);\n    }\n}\n");
    // LoadWaiter reports an error without ending the test, so it is ended here, before the handle
    // is used.
    ASSERT_FALSE(HasFailure());

    struct Case
    {
        const char* what;
        std::array<float, 3> from; // the body moves 40 along +x from here
        bool blocker;              // a solid entity 30 units ahead of the body's front
        bool notifies;
    };
    // The first body's front is at -120 and the block's face at -100, so a move of 40 runs into it
    // after 20 units. All the bodies are lifted 1 unit, which keeps the floor out of the trace.
    const Case cases[] = {
        {"into the block", {-200, -350, 1}, false, true},
        {"into an entity", {-50, 50, 1}, true, false},
        {"in the open", {-50, 50, 1}, false, false},
    };
    for (const Case& c : cases)
    {
        gentity_s* e = Jeep(c.from);
        // The thread has to be waiting on the vehicle before the move is traced, or the notify
        // would find no listener.
        Scr_FreeThread(Scr_ExecEntThread(e, waiter, 0), SV);
        gentity_s* blocker = nullptr;
        if (c.blocker)
        {
            // The blocker's near face is 30 ahead of the body's front and the move is 40, so the
            // two would overlap by 10. The case shows that an obstacle which is an entity gives no
            // notify.
            blocker = Ent(ET_GENERAL, nullptr, {c.from[0] + kCollmapMaxs[0] + 30, c.from[1], 0});
            blocker->r.contents = CONTENTS_SOLID;
            const float mins[3] = {0, -100, 0};
            const float maxs[3] = {50, 100, 200};
            std::memcpy(blocker->r.mins, mins, sizeof(mins));
            std::memcpy(blocker->r.maxs, maxs, sizeof(maxs));
            SV_LinkEntity(blocker);
        }
        vehicle_physic_t& phys = e->scr_vehicle->phys;
        const float from[3] = {c.from[0], c.from[1], c.from[2]};
        // The traced move runs from the previous origin to the present one. Both are written here,
        // because the think in Jeep() may have settled the body elsewhere.
        std::memcpy(phys.prevOrigin, from, sizeof(from));
        std::memcpy(phys.origin, from, sizeof(from));
        phys.origin[0] += 40.0f;
        Scr_TestLog().clear();
        VEH_MoveTrace(e);
        // Lets the notified thread run, so that its print is in the log before the log is read.
        Scr_IncTime(SV);
        EXPECT_EQ(Scr_TestLog().size(), c.notifies ? 1u : 0u) << c.what;
        if (c.notifies && !Scr_TestLog().empty())
        {
            // The value passed along is the normal of the face that was hit: the block's -x face,
            // pointing back at the body.
            EXPECT_EQ(Scr_TestLog()[0], "(-1, 0, 0)") << c.what;
        }
        if (blocker)
            G_FreeEntity(blocker);
        G_FreeEntity(e);
    }
}

} // namespace

namespace
{

TEST_F(VehicleBodyTest, ABodyStuckInSolidMovesToTheFirstFreeNeighbouringPoint)
{
    struct Case
    {
        const char* what;
        std::array<float, 3> origin;
        float lowest; // where the body ends, in z
        float highest;
        bool moves;
    };
    const Case cases[] = {
        // Half a unit into the floor: one unit up is free, then it settles down onto the floor.
        {"sunk into the floor", {-300, -300, -0.5f}, 0.0f, 0.2f, true},
        // Deep inside the block nothing near is free: it stays where it is.
        {"inside the block", {0, -350, 60}, 60.0f, 60.0f, false},
    };
    for (const Case& c : cases)
    {
        // The jeep is spawned on open floor and put into the solid afterwards, so its first think
        // has no chance to correct the position.
        gentity_s* e = Jeep({-300, -300, 0});
        vehicle_physic_t& phys = e->scr_vehicle->phys;
        // A body small enough to fit inside the block.
        for (int i = 0; i < 3; ++i)
        {
            // The body becomes 40 by 40 and 20 high. At z = 60 it lies wholly within the block,
            // which is 200 wide and 250 high, with at least 60 units of solid on each side.
            phys.mins[i] = i == 2 ? 0.0f : -20.0f;
            phys.maxs[i] = 20.0f;
        }
        const float o[3] = {c.origin[0], c.origin[1], c.origin[2]};
        std::memcpy(phys.origin, o, sizeof(o));
        phys.vel[0] = phys.vel[1] = phys.vel[2] = 0.0f;
        VEH_ClearLocalPhysics();
        VEH_GroundTrace(e);
        EXPECT_GE(phys.origin[2], c.lowest) << c.what;
        EXPECT_LE(phys.origin[2], c.highest) << c.what;
        // The sunken body has to come free straight upward. Its x and y are compared exactly, so
        // even a small step sideways fails.
        EXPECT_EQ(phys.origin[0], o[0]) << c.what;
        EXPECT_EQ(phys.origin[1], o[1]) << c.what;
        EXPECT_EQ(phys.origin[2] != o[2], c.moves) << c.what;
        G_FreeEntity(e);
    }
}

TEST_F(VehicleBodyTest, TheShownSteeringFollowsTheTurnBackwardsInReverse)
{
    struct Case
    {
        int steerWheels;
        float prevYaw;
        float yaw;
        float velX; // along the body's heading at yaw 0
        float shown;
    };
    // The shown angle is ten times the turn, held to 45: 2 degrees give 20, and 10 would give 100
    // but are cut. The last case goes over the wrap from 179 to -179, which counts as 2 degrees
    // and not as -358. A velocity of 0 counts as forward.
    const Case cases[] = {
        {0, 0, 2, 100, 0},   {1, 0, 2, 100, 20},    {1, 0, 2, -100, -20},    {1, 0, 2, 0, 20},
        {1, 0, 10, 100, 45}, {1, 0, -10, 100, -45}, {1, 179, -179, 100, 20},
    };
    gentity_s* e = Jeep({-300, -300, 0});
    vehicle_info_t* info = VEH_GetVehicleInfo(e->scr_vehicle->infoIdx);
    vehicle_physic_t& phys = e->scr_vehicle->phys;
    for (const Case& c : cases)
    {
        info->steerWheels = c.steerWheels;
        phys.prevAngles[1] = c.prevYaw;
        phys.angles[1] = c.yaw;
        // Reverse is judged against the heading, which the turn hardly moves.
        float forward[3];
        AngleVectors(phys.angles, forward, nullptr, nullptr);
        // The velocity is laid along the new heading, so the sign of velX alone decides between
        // forward and reverse.
        for (int i = 0; i < 3; ++i)
            phys.vel[i] = c.velX * forward[i];
        VEH_UpdateSteering(e);
        // The angle is read back from the fixed-point form in the entity state, so it is compared
        // with a small tolerance.
        EXPECT_NEAR(VEH_FixedToDegrees(e->s.lerp.u.vehicle.steerYaw), c.shown, 1.0f / 32.0f)
            << c.prevYaw << " to " << c.yaw << " at " << c.velX;
    }
}

TEST_F(VehicleBodyTest, APointIsClampedToTheCollisionBoxOrMovedToItsNearestSide)
{
    struct Case
    {
        float yaw;
        float local[3];
        float expected[3];
        bool outside;
    };
    // The result is true when the point lies beyond a side in x or y, and it is then clamped.
    // Within the sides the point is pushed out to the nearest one: from {70, 0, 50} the x face is
    // 10 away and the y faces 50, so x becomes 80. Height has no say in the result, as the case
    // with z = 150 shows.
    const Case cases[] = {
        {0, {100, 0, 50}, {80, 0, 50}, true},
        {0, {-90, 60, 150}, {-80, 50, 100}, true},
        {0, {70, 0, 50}, {80, 0, 50}, false},
        {0, {0, 45, 50}, {0, 50, 50}, false},
        // Equally near both y faces and farther from x: the min y face; z is clamped either way.
        {0, {0, 0, 150}, {0, -50, 100}, false},
        // x and y equally near: x wins.
        {0, {50, 20, 20}, {80, 20, 20}, false},
        {90, {100, 0, 50}, {80, 0, 50}, true},
        {90, {0, 45, 50}, {0, 50, 50}, false},
    };
    for (const Case& c : cases)
    {
        gentity_s* e = Jeep({-300, -300, 0}, c.yaw);
        float axis[3][3];
        AnglesToAxis(e->r.currentAngles, axis);
        float point[3];
        float expected[3];
        for (int i = 0; i < 3; ++i)
        {
            // Each point is built from its box coordinates along the entity's own axes, so the
            // cases at yaw 90 use the same local numbers and test the rotation.
            point[i] = e->r.currentOrigin[i];
            expected[i] = e->r.currentOrigin[i];
            for (int k = 0; k < 3; ++k)
            {
                point[i] += c.local[k] * axis[k][i];
                expected[i] += c.expected[k] * axis[k][i];
            }
        }
        float out[3];
        EXPECT_EQ(VEH_ClampPointToBoundingBox(e, point, out), c.outside) << c.local[0] << " " << c.local[1];
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], expected[i], 0.01f) << c.local[0] << " " << c.local[1] << " axis " << i;
        G_FreeEntity(e);
    }
}

TEST_F(VehicleBodyTest, APathVehicleRunningIntoAPlayerDrivenOneIsPutBack)
{
    struct Case
    {
        float gap; // between the origins
        bool putBack;
    };
    // The driven jeep's box reaches 73.1 + 64 from its origin; the path jeep's collision map 80.
    for (const Case c : {Case{200, true}, Case{250, false}})
    {
        gentity_s* driven = Jeep({-350, -650, 0});
        driven->scr_vehicle->flags |= VEH_FLAG_PLAYER_DRIVEN;
        gentity_s* e = Jeep({-350 + c.gap, -650, 0});
        scr_vehicle_s* veh = e->scr_vehicle;
        veh->flags |= VEH_FLAG_ON_PATH;
        veh->speed = 100.0f;
        // The backup is the place the vehicle is returned to, so it has to be taken before the
        // origin is changed.
        VEH_BackupPosition(e);
        const float before = veh->phys.origin[0];
        veh->phys.origin[0] -= 10.0f;
        // Carries the new position over to the entity before it is verified, so that the body and
        // the entity agree on where the vehicle is.
        VEH_SetPosition(e, veh->phys.origin, veh->phys.vel, veh->phys.angles);
        VEH_VerifyPosition(e);
        EXPECT_EQ(veh->phys.origin[0], c.putBack ? before : before - 10.0f) << c.gap;
        // The entity's origin is the body's with the fraction cut off, whether or not the vehicle
        // was put back, so the two cannot be compared directly.
        EXPECT_EQ(e->r.currentOrigin[0], std::trunc(veh->phys.origin[0])) << c.gap;
        // A vehicle that is put back also loses its speed; one that is not keeps its 100.
        EXPECT_EQ(veh->speed, c.putBack ? 0.0f : 100.0f) << c.gap;
        veh->flags = 0;
        driven->scr_vehicle->flags = 0;
        G_FreeEntity(e);
        G_FreeEntity(driven);
    }
}

} // namespace

namespace
{

TEST_F(VehicleBodyTest, TheDriversSticksAccelerateAndTurnTheBody)
{
    struct Case
    {
        const char* what;
        int forwardmove;
        int buttons;
        int pmFlags;
        float bodyVel; // forward, after one think
        float yaw;
        bool drivingFlag;
    };
    // Acceleration 200 over one step of 0.066 s; turning to the view at the 90 degrees a second limit.
    const Case cases[] = {
        {"forward", 127, 0, 0, 13.2f, 0.0f, true},
        {"back", -127, 0, 0, -13.2f, 0.0f, true},
        {"half forward", 64, 0, 0, 64.0f / 127.0f * 13.2f, 0.0f, true},
        {"input held off", 127, 0, 0x400, 0.0f, 0.0f, true},
        {"turning to the view", 0, 0x800, 0, 0.0f, 0.066f * 90.0f, false},
    };
    for (const Case& c : cases)
    {
        gentity_s* e = Jeep({-300, -300, 0});
        vehicle_info_t* info = VEH_GetVehicleInfo(e->scr_vehicle->infoIdx);
        info->accel = 200.0f;
        info->maxSpeed = 400.0f;
        info->rotRate = 90.0f;
        info->rotAccel = 1000.0f;
        gentity_s* p = Player({-300, -300, 50});
        // The player is entered both as the occupant of the driver's seat and as the vehicle's
        // owner. Both are taken back at the end of the case, since the player outlives the jeep.
        VEH_SetSeatOccupantEntNum(e->scr_vehicle, VEH_POS_DRIVER, p->s.number);
        e->r.ownerNum.setEnt(p);
        // Cleared before each think, so the bit checked below can come from this case alone.
        client_.ps.eFlags = 0;
        client_.ps.pm_flags = c.pmFlags;
        // The view is turned away in all the cases, which shows that the body follows it just when
        // the button asks for it.
        client_.ps.viewangles[1] = 30.0f;
        client_.sess.cmd.forwardmove = static_cast<int8_t>(c.forwardmove);
        client_.sess.cmd.rightmove = 0;
        client_.sess.cmd.buttons = c.buttons;
        level.time += 50;
        Think(e);
        const vehicle_physic_t& phys = e->scr_vehicle->phys;
        EXPECT_NEAR(phys.bodyVel[0], c.bodyVel, 0.01f) << c.what;
        // The vehicle's speed carries no sign: driving back at -13.2 gives 13.2.
        EXPECT_NEAR(e->scr_vehicle->speed, std::fabs(c.bodyVel), 0.01f) << c.what;
        EXPECT_NEAR(phys.angles[1], c.yaw, 0.01f) << c.what;
        EXPECT_EQ((client_.ps.eFlags & 0x80000) != 0, c.drivingFlag) << c.what;
        VEH_SetSeatOccupantEntNum(e->scr_vehicle, VEH_POS_DRIVER, ENTITYNUM_NONE);
        e->r.ownerNum.setEnt(nullptr);
        SV_UnlinkEntity(p);
        G_FreeEntity(e);
    }
    client_.sess.cmd = {};
    client_.ps.pm_flags = 0;
}

TEST_F(VehicleBodyTest, TurningToTheViewWithoutAnOwnerTurnsByTheSticksInstead)
{
    gentity_s* e = Jeep({-300, -300, 0});
    vehicle_info_t* info = VEH_GetVehicleInfo(e->scr_vehicle->infoIdx);
    info->rotRate = 90.0f;
    info->rotAccel = 1000.0f;
    e->r.ownerNum.setEnt(nullptr);
    // The body is already turning, so there is something to wind down while the steering input is
    // zero.
    e->scr_vehicle->phys.rotVel[1] = 33.0f;
    const signed char move[3] = {0, 0, 127};
    float accel[3];
    float rotAccel[3];
    VEH_CalcAccel(e, move, accel, rotAccel);
    // No stick: the turn winds down at the rotation acceleration.
    EXPECT_FLOAT_EQ(rotAccel[1], -500.0f);
}

} // namespace

namespace
{

TEST_F(VehicleBodyTest, AMissileStuckToTheBodyTurnsAndMovesWithIt)
{
    gentity_s* e = Jeep({-300, -300, 0});
    gentity_s* m = Ent(ET_MISSILE, nullptr, {-200, -300, 50}, {0, 0, 0});
    // The missile counts as stuck by its ground entity, its type and its weapon's stickiness
    // together. The cases below break one of the three at a time.
    m->s.groundEntityNum = static_cast<uint16_t>(e->s.number);
    m->s.weapon = 0;
    // A weapon of its own in slot 0 for the missile.
    static WeaponDef def;
    // The weapon table is global, so the entry is saved and put back once the cases are done; the
    // later part of the test does not need it.
    WeaponDef* const savedDef = bg_weaponDefs[0];
    bg_weaponDefs[0] = &def;
    WeaponDef* weapDef = &def;

    struct Case
    {
        int eType;
        bool onVehicle;
        WeapStickinessType stickiness;
        bool stuck;
    };
    const Case cases[] = {
        {ET_MISSILE, true, WEAPSTICKINESS_ALL, true},
        {ET_MISSILE, false, WEAPSTICKINESS_ALL, false},
        {ET_MISSILE, true, WEAPSTICKINESS_NONE, false},
        {ET_GENERAL, true, WEAPSTICKINESS_ALL, false},
    };
    for (const Case& c : cases)
    {
        m->s.eType = c.eType;
        m->s.groundEntityNum = static_cast<uint16_t>(c.onVehicle ? e->s.number : ENTITYNUM_NONE);
        weapDef->stickiness = c.stickiness;
        EXPECT_EQ(AttachedStickyMissile(e, m), c.stuck)
            << c.eType << " " << c.onVehicle << " " << c.stickiness;
    }
    bg_weaponDefs[0] = savedDef;

    // The body turns a quarter to the left and moves 10 along x: the missile 100 ahead ends 100 to its
    // left, facing the body's new heading.
    vehicle_physic_t& phys = e->scr_vehicle->phys;
    // The previous and present placement agree with the deltas passed below: 10 along x and 90
    // degrees of yaw. They have to be changed together.
    const float prev[3] = {-300, -300, 0};
    std::memcpy(phys.prevOrigin, prev, sizeof(prev));
    phys.prevAngles[0] = phys.prevAngles[1] = phys.prevAngles[2] = 0.0f;
    phys.origin[0] = -290.0f;
    phys.origin[1] = -300.0f;
    phys.origin[2] = 0.0f;
    phys.angles[0] = phys.angles[2] = 0.0f;
    phys.angles[1] = 90.0f;
    float deltaOrigin[3] = {10, 0, 0};
    float deltaAngles[3] = {0, 90, 0};
    PushAttachedStickyMissile(e, m, deltaOrigin, deltaAngles);
    // The missile's offset {100, 0, 50} turns to {0, 100, 50}; added to the body's new origin
    // {-290, -300, 0} this gives {-290, -200, 50}.
    const float expected[3] = {-290, -200, 50};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(m->r.currentOrigin[i], expected[i], 0.01f) << i;
        // The trajectory's base has to move along with the present origin. If it stayed behind,
        // working out the position from the trajectory again would put the missile back where it
        // was.
        EXPECT_NEAR(m->s.lerp.pos.trBase[i], expected[i], 0.01f) << i;
    }
    EXPECT_NEAR(m->r.currentAngles[1], 90.0f, 0.01f);
    EXPECT_NEAR(m->s.lerp.apos.trBase[1], 90.0f, 0.01f);
    G_FreeEntity(m);
    G_FreeEntity(e);
}

} // namespace

namespace
{

TEST_F(VehicleBodyTest, TouchingEntitiesAndTheVehicleNotifyEachOther)
{
    const int waiter = LoadWaiter("waiter()\n{\n    for (;;)\n    {\n        self waittill(\"touch\", other);\n"
                                  "        other mprint();\n    }\n}\n");
    ASSERT_FALSE(HasFailure());
    struct Case
    {
        const char* what;
        float x; // the player's feet ahead of the vehicle's origin
        bool collmap;
        int notifies;
    };
    // At 90 the player's box begins at 75, inside the front at 80. At 170 the wider reach of 74
    // begins at 96, clear of it. A touch gives two notifies, one on each side.
    const Case cases[] = {
        {"touching", 90, true, 2},
        // A player's absolute bounds reach the radius of its box (74) about its origin.
        {"apart", 170, true, 0},
        {"no collision map", 90, false, 0},
    };
    // The player is the same entity in all the cases, so one thread started here serves them all.
    // Each vehicle is new and gets its own thread inside the loop.
    Scr_FreeThread(Scr_ExecEntThread(Player({0, 0, 0}), waiter, 0), SV);
    for (const Case& c : cases)
    {
        gentity_s* e = Jeep({-50, 50, 0}, 0.0f, c.collmap);
        gentity_s* p = Player({-50 + c.x, 50, 0});
        Scr_FreeThread(Scr_ExecEntThread(e, waiter, 0), SV);
        VEH_BackupPosition(e);
        // Cleared right before the contact pass, so that output from spawning or from an earlier
        // case is not counted.
        Scr_TestLog().clear();
        VEH_TouchEntities(e);
        Scr_IncTime(SV);
        EXPECT_EQ(static_cast<int>(Scr_TestLog().size()), c.notifies) << c.what;
        if (c.notifies == 2 && Scr_TestLog().size() == 2)
        {
            // The player hears of the vehicle, the vehicle of the player.
            std::vector<std::string> heard = Scr_TestLog();
            // Which of the two threads prints first is not part of what is tested, so the lines
            // are sorted. The player, entity 0, then comes first.
            std::sort(heard.begin(), heard.end());
            EXPECT_EQ(heard,
                      (std::vector<std::string>{"ent 0 ", "ent " + std::to_string(e->s.number) + " "}));
        }
        SV_UnlinkEntity(p);
        G_FreeEntity(e);
    }
}

} // namespace
