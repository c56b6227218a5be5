// The client script methods on entities, the bullet trace, the movers and rotations, the primary lights,
// and the rumble, earthquake and shellshock builtins, each run from a client script.
#include "cscr_methods_fixture.h"

#include "anim/xmodel.h"
#include "bgame/bg_public.h"
#include "cgame/cg_camera_shake.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_local.h"
#include "cgame/cg_world.h"
#include "cgame/cscr_entity_methods.h"
#include "collision/cm_types.h"
#include "core/com_config.h"
#include "game/g_configstring_index.h"
#include "game/g_local.h"
#include "game_script/scr_const.h"
#include "server/sv_local.h"
#include "support/cl_gamestate.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;

// Compares whole strings by content, so a name that merely begins with the given text is not
// counted.
int Count(const std::vector<std::string>& trace, const char* name)
{
    return static_cast<int>(std::count(trace.begin(), trace.end(), name));
}

// ---- entity methods, tags and bullet traces ----------------------------------------------------------

TEST_F(CScrMethodTest, ModelsAttachedModelsAndTheEntitysOwnValues)
{
    // The model table holds a pointer to this local, so the box has to live until the scripts have
    // run. Slot 5 is the number that the model and attachment checks below look for.
    XModel box{};
    box.name = "prop_box";
    cgsArray[0].gameModels[5] = &box;
    // Each SL_GetString takes a reference in the server's string table, which the end of the test
    // gives back. The ids are taken from that table because attachTagNames stores server string
    // ids.
    const unsigned int tagOrigin = SL_GetString("tag_origin", 0, SCRIPTINSTANCE_SERVER);
    const unsigned int tagTop = SL_GetString("tag_top", 0, SCRIPTINSTANCE_SERVER);
    // Script entity numbers from 1024 up are the client-only entities: testent(1024) is FakeEnt(0)
    // and testent(1025) is FakeEnt(1). Lower numbers such as 7 reach NetEnt(7).
    centity_s& mover = FakeEnt(0);
    mover.pose.origin[0] = 1.0f;
    mover.pose.origin[1] = -2.5f;
    centity_s& actor = NetEnt(7);
    // The entity types pick the branch of isalive: the actor gives 1, the vehicle corpse gives 0,
    // and the script mover raises the wrong-kind error.
    actor.nextState.eType = ET_ACTOR;
    NetEnt(8).nextState.eType = ET_VEHICLE_CORPSE;
    NetEnt(9).nextState.eType = ET_SCRIPTMOVER;
    centity_s& vehicle = NetEnt(10);
    vehicle.nextState.eType = ET_VEHICLE;
    // A velocity of (3, 4, 0) has length 5, which is what getspeed has to return.
    vehicle.nextState.lerp.pos.trDelta[0] = 3.0f;
    vehicle.nextState.lerp.pos.trDelta[1] = 4.0f;
    cgVehicle_s wheels{};
    // Index 5 is the sixth wheel name in the error text's list, middle_right. The slots left at
    // zero read as "none", which the front_left row checks.
    wheels.wheelSurfType[5] = 13; // metal
    vehicle.vehicleInfo = &wheels;
    // getplayerangles gives this view yaw back as (0, 45, 0), although the script calls it on
    // entity 3, whose own angles are not set here.
    cgArray[0].refdefViewAngles[1] = 45.0f;

    // With four sub models the valid names run from "*0" to "*3", so "*3" is the last one accepted
    // and "*4" the first one refused. The count is global and is put back after the scripts.
    const unsigned int savedNumSubModels = cm.numSubModels;
    cm.numSubModels = 4;
    // A row holds the script, the values it records, the expected error if there is one, and
    // optional steps to run before and after it. Rows share the entities and run in order:
    // attaching prop_box to tag_top fails in the later row because the row before it already made
    // that attachment.
    RunCases({
        {"e = testent(1024); e setmodel(\"*3\"); record(1);", "1"},
        {"e = testent(1025); e setmodel(\"*4\"); record(1);", "1", "brush model *4 does not exist"},
        {"e = testent(1025); e setmodel(\"*-1\"); record(1);", "1", "brush model *-1 does not exist"},
        {"e = testent(9); e setmodel(\"PROP_BOX\"); record(1);", "1"},
        {"e = testent(7); e setmodel(\"\"); record(1);", "1"},
        {"e = testent(1024); e attach(\"prop_box\"); e attach(\"prop_box\", \"TAG_TOP\"); record(1);", "1"},
        {"e = testent(1024); e attach(\"prop_box\", \"tag_top\"); record(2);", "2",
         "failed to attach model 'prop_box' to tag 'tag_top'"},
        // A model the client cannot find attaches nothing, silently.
        {"e = testent(9); e attach(\"no_such_model\"); record(3);", "3"},
        {"record(testent(1024) getorigin(), testent(7) getentitynumber(), testent(1024) getentitynumber());",
         "(1, -2.5, 0) 7 1024"},
        {"record(testent(7) isalive(), testent(8) isalive());", "1 0"},
        {"record(testent(9) isalive());", "undefined", "IsAlive called on the wrong kind of entity"},
        {"record(testent(10) getspeed(), testent(10) getwheelsurface(\"middle_right\"));", "5 \"metal\""},
        {"record(testent(10) getwheelsurface(\"front_left\"));", "\"none\""},
        {"record(testent(10) getwheelsurface(\"middle\"));", "undefined",
         "Bad wheel name. Valid wheel names are: [front_left, front_right, back_left, back_right, "
         "middle_left, "
         "middle_right]"},
        {"record(testent(7) getspeed());", "undefined", "getspeed not called on a vehicle."},
        {"record(testent(7) getwheelsurface(\"front_left\"));", "undefined",
         "GetWheelSurface not called on a vehicle."},
        {"record(testent(3) getplayerangles());", "(0, 45, 0)"},
    });
    cm.numSubModels = savedNumSubModels;
    // The number after the star in "*3" becomes the brush model index.
    EXPECT_EQ(mover.nextState.index.brushmodel, 3);
    EXPECT_FALSE(FakeEnt(1).nextValid) << "a refused brush model leaves the entity as it was";
    EXPECT_TRUE(mover.nextValid);
    // The script asked for "PROP_BOX" and the table holds "prop_box", so finding slot 5 shows that
    // the model lookup ignores case.
    EXPECT_EQ(NetEnt(9).nextState.index.xmodel, 5);
    EXPECT_TRUE(NetEnt(9).nextValid);
    // An empty model name gives index 0 and still leaves the entity valid, unlike the refused
    // brush model above.
    EXPECT_EQ(actor.nextState.index.brushmodel, 0);
    EXPECT_TRUE(actor.nextValid);
    // One argument attaches at "tag_origin"; the tag is looked up in lower case among the server's
    // strings.
    EXPECT_EQ(mover.attachModelNames[0], 5);
    EXPECT_EQ(mover.attachTagNames[0], tagOrigin);
    // The second attach goes into the next free slot, so one model can be attached twice as long
    // as the tags differ.
    EXPECT_EQ(mover.attachModelNames[1], 5);
    EXPECT_EQ(mover.attachTagNames[1], tagTop);
    EXPECT_EQ(NetEnt(9).attachModelNames[0], 0);
    // The count matches the two attaches that took hold, out of the four that the scripts tried.
    EXPECT_EQ(Count(Trace(), "CG_DestructibleUpdateDObj"), 2);
    SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, tagOrigin);
    SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, tagTop);
}

TEST_F(CScrMethodTest, TheEyeMethodsReadTheLatestSnapshot)
{
    auto snap = std::make_unique<snapshot_s>();
    snap->ps.origin[0] = 10.0f;
    snap->ps.origin[2] = 5.0f;
    // The eye is the player's origin raised by the view height: 5 + 60 = 65, hence (10, 0, 65)
    // below.
    snap->ps.viewHeightCurrent = 60.0f;
    // The first row has to run while nextSnap is still null; the second row's setup step installs
    // the snapshot. There the two methods are called on different entities and agree, because the
    // eye comes from the player state in the snapshot and not from the entity.
    RunCases({
        // Before the first snapshot neither method has an eye to give.
        {"record(testent(0) geteye(), testent(0) geteyeapprox());", "undefined undefined"},
        {"record(testent(0) geteye(), testent(1024) geteyeapprox());", "(10, 0, 65) (10, 0, 65)", nullptr,
         [&] { cgArray[0].nextSnap = snap.get(); }},
    });
    // The snapshot is freed when this test returns, so the global must not keep pointing at it.
    cgArray[0].nextSnap = nullptr;
}

TEST_F(CScrMethodTest, FireWeaponPlaysTheShotOfAValidEntityOnEachActiveLocalClient)
{
    // The client count, the active flag and the weapon table are globals shared with other tests,
    // so their old values are kept and put back at the end.
    const int savedMax = cl_maxLocalClients;
    const bool savedActive = clientUIActives[0].active;
    cl_maxLocalClients = 1;
    clientUIActives[0].active = true;
    // The entities carry a rifle: the shot is the weapon they hold, as no weapon is given.
    WeaponDef rifle{};
    rifle.szInternalName = "rifle";
    const unsigned int savedLast = bg_lastParsedWeaponIndex;
    WeaponDef* const savedDef = bg_weaponDefs[1];
    // Makes 1 the last weapon index, so that the rifle stored at index 1 lies inside the weapon
    // table.
    bg_lastParsedWeaponIndex = 1;
    bg_weaponDefs[1] = &rifle;
    NetEnt(5).nextValid = true;
    NetEnt(5).nextState.weapon = 1;
    // Entity 6 holds the same rifle but is not marked valid, so validity is the one thing that
    // separates it from entity 5.
    NetEnt(6).nextState.weapon = 1;
    // Drops calls recorded during the setup, so that the shots collected below come from the
    // scripts.
    Com_ClearCallTrace();
    // The second row switches the local client off before it fires the valid entity again, which
    // must add no shot.
    RunCases({
        {"testent(5) fireweapon(); testent(6) fireweapon(); record(1);", "1"},
        {"testent(5) fireweapon(); record(2);", "2", nullptr, [] { clientUIActives[0].active = false; }},
    });
    // One shot: the entity of the first call (sound entity 5 * 4 of local client 0), of its rifle, not the
    // player's, from its flash tag.
    std::vector<std::string> shots;
    // The names and the arguments are parallel arrays: entry i of one belongs to entry i of the
    // other. Wrapping the name in a string makes the comparison one of text, not of pointers.
    for (int i = 0; i < com_callTraceCount; ++i)
        if (std::string(com_callTrace[i]) == "Snd_WeaponFireSingle")
            shots.push_back(com_callTraceArgs[i]);
    // The whole list is compared, so a shot from entity 6, or one fired while the client was
    // inactive, would show up as an extra element.
    EXPECT_EQ(shots, (std::vector<std::string>{"0 20 1 0 0 0 " + std::to_string(scr_const.tag_flash)}));
    EXPECT_EQ(NetEnt(5).bMuzzleFlash, 1u);
    EXPECT_EQ(NetEnt(6).bMuzzleFlash, 0u); // not valid: no shot
    // The table points at the local rifle, so the old definition goes back before the rifle goes
    // out of scope.
    bg_weaponDefs[1] = savedDef;
    bg_lastParsedWeaponIndex = savedLast;
    cl_maxLocalClients = savedMax;
    clientUIActives[0].active = savedActive;
}

TEST_F(CScrMethodTest, DeleteFreesTheClientOnlyEntity)
{
    // Both slots are marked as taken by hand and the count is set to match. Deleting 1025 has to
    // release slot 1, which shows as its flag going to 0 and the count falling from 2 to 1.
    cg_fakeEntitiesInuseArray[0][0] = 1;
    cg_fakeEntitiesInuseArray[0][1] = 1;
    cg_numFakeEntities[0] = 2;
    FakeEnt(1).nextValid = true;
    RunCases({{"testent(1025) delete(); record(1);", "1"}});
    EXPECT_EQ(cg_fakeEntitiesInuseArray[0][1], 0);
    EXPECT_FALSE(FakeEnt(1).nextValid);
    EXPECT_EQ(cg_numFakeEntities[0], 1);
    cg_numFakeEntities[0] = 0;
}

TEST_F(CScrMethodTest, TagPositionsComeFromTheFramesCacheOrNeedAModel)
{
    // The cached tag is used while its time equals level.time, so both are set to 500 here.
    level.time = 500;
    const unsigned int tag = SL_GetString("tag_eye", 0, SCRIPTINSTANCE_SERVER);
    centity_s& cent = NetEnt(12);
    // This origin is not the tag's position; it turns up in the error text as (1 2 3) once the
    // cache no longer applies.
    cent.pose.origin[0] = 1.0f;
    cent.pose.origin[1] = 2.0f;
    cent.pose.origin[2] = 3.0f;
    // A tag computed this server frame: its axis turned 90 degrees in yaw, its origin up high.
    cg_cachedTagMat.time = 500;
    // Time, entity number and tag name together identify the cached matrix. The script asks for
    // "TAG_EYE" and still matches, as the name is looked up in lower case.
    cg_cachedTagMat.entnum = 12;
    cg_cachedTagMat.name = static_cast<uint16_t>(tag);
    // The first three rows are the axes and the fourth is the origin. The forward axis (0, 1, 0)
    // gives a yaw of 90 and the last row gives (7, 8, 9). The pitch comes out as a negative zero,
    // which is why the expected text has -0.
    const float tagMat[4][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {7, 8, 9}};
    std::memcpy(cg_cachedTagMat.tagMat, tagMat, sizeof(tagMat));
    // The second row moves level.time to 550, so the entry stamped 500 no longer matches. The tag
    // then has to be computed from the entity's model, and there is none.
    RunCases({
        {"e = testent(12); record(e gettagorigin(\"TAG_EYE\"), e gettagangles(\"tag_eye\"));",
         "(7, 8, 9) (-0, 90, 0)"},
        // The next server frame computes the tag again, and the entity has no model.
        {"record(testent(12) gettagorigin(\"tag_eye\"));", "undefined", "entity has no model defined (1 2 3)",
         [] { level.time = 550; }},
    });
    level.time = 0;
    // Leaves the global cache with no entity, so a later test that reuses entity 12 at time 500
    // cannot pick up this matrix.
    cg_cachedTagMat = {0, CG_ENTNUM_NONE, 0, {}};
    SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, tag);
}

// A null of the hook's exact function type, put back into pm_traceHook when the trace test ends.
void (*const kNoTrace)(trace_t*, const float*, const float*, const float*, const float*, int, int,
                       const col_prim_t*, int) = nullptr;
// The hooks are plain functions and cannot capture, so they leave the entity to skip and the
// content mask in these globals for the row checks to read.
int g_tracePass;
int g_traceMask;

void HitNothing(trace_t* results, const float*, const float*, const float*, const float*, int pass, int mask,
                const col_prim_t*, int)
{
    *results = {};
    // A fraction of 1 means that the trace reached its end, so the script's position must be the
    // end point (0, 0, 10).
    results->fraction = 1.0f;
    g_tracePass = pass;
    g_traceMask = mask;
}

void HitMetalHalfway(trace_t* results, const float*, const float*, const float*, const float*, int pass,
                     int mask, const col_prim_t*, int)
{
    *results = {};
    // Half of the way from (0, 0, 0) to (0, 0, 10) is (0, 0, 5), the position that the script has
    // to compute from the fraction.
    results->fraction = 0.5f;
    results->normal[2] = 1.0f;
    // The surface type sits in the flags from bit 20 up. 13 is the same number that the wheel test
    // uses for metal, so the script reads "metal".
    results->surfaceFlags = 13 << 20;
    results->hitType = TRACE_HITTYPE_ENTITY;
    // Although the result says an entity was hit, with this id the script's "entity" field stays
    // undefined.
    results->hitId = 1022;
    g_tracePass = pass;
    g_traceMask = mask;
}

TEST_F(CScrMethodTest, BulletTraceMasksSkipsAndBuildsItsArray)
{
    // In the first row the hook leaves the normal at zero, yet the script gets (0, 0, 1). On a
    // miss the array's normal is therefore not the one in the trace result.
    pm_traceHook = HitNothing;
    RunCases({
        {"t = bullettrace((0, 0, 0), (0, 0, 10), 1, undefined); record(t[\"fraction\"], t[\"position\"], "
         "isdefined(t[\"entity\"]), t[\"normal\"], t[\"surfacetype\"]);",
         "1 (0, 0, 10) 0 (0, 0, 1) \"none\"", nullptr, nullptr,
         []
         {
             // With undefined as the entity to ignore, 1023 is passed as the number to skip.
             EXPECT_EQ(g_tracePass, 1023);
             EXPECT_EQ(g_traceMask, 0x280E833);
         }},
        {"t = bullettrace((0, 0, 0), (0, 0, 10), 0, testent(4), 1); record(1);", "1", nullptr, nullptr,
         []
         {
             EXPECT_EQ(g_tracePass, 4);
             // The four bits are set in the full mask, so each removal has an effect: 0x280E833
             // becomes 0x802813.
             EXPECT_EQ(g_traceMask, 0x280E833 & ~((1 << 14) | (1 << 15) | (1 << 25) | (1 << 5)));
         }},
        {"t = bullettrace((0, 0, 0), (0, 0, 10), 1, 5, 0); record(1);", "1", nullptr, nullptr,
         []
         {
             // The number 5 is not an entity, so it skips nothing: the pass value is 1023 and not
             // 5. A last argument of 0 leaves the mask as it is when the argument is left out.
             EXPECT_EQ(g_tracePass, 1023);
             EXPECT_EQ(g_traceMask, 0x280E833);
         }},
        {"t = bullettrace((0, 0, 0), (0, 0, 10), 1, undefined); record(t[\"fraction\"], t[\"position\"], "
         "isdefined(t[\"entity\"]), t[\"normal\"], t[\"surfacetype\"]);",
         "0.5 (0, 0, 5) 0 (0, 0, 1) \"metal\"", nullptr, [] { pm_traceHook = HitMetalHalfway; }},
    });
    pm_traceHook = kNoTrace;
}

// ---- movers and rotations ----------------------------------------------------------------------------

struct MoveCase
{
    const char* statement; // on the client-only entity e of slot 1 at the origin, or the network entity n
    int trType;
    int trDuration;
    // For moves this is the distance divided by the total time less half the acceleration and half
    // the deceleration time. For rotatevelocity it is the given rate.
    float speed; // the length of trDelta
};

TEST_F(CScrMethodTest, MovesBecomeTheFirstPhaseOfOneTrajectory)
{
    cgArray[0].time = 1000;
    // The duration is that of the first phase alone. For 2 s with 0.5 s at each end, that is 500
    // ms of acceleration towards 100 / (2 - 0.25 - 0.25) = 66.7. Without acceleration the steady
    // phase comes first, 2 - 0.5 = 1.5 s. Deceleration over the full 2 s leaves no steady phase,
    // so the move starts out decelerating. A time of 0.0005 s becomes 1 ms, and the speed follows
    // from that: 100 / 0.001 = 100000.
    const MoveCase cases[] = {
        {"e moveto((100, 0, 0), 2);", TR_LINEAR_STOP, 2000, 50.0f},
        {"e moveto((100, 0, 0), 2, 0.5, 0.5);", TR_ACCELERATE, 500, 100.0f / 1.5f},
        {"e moveto((100, 0, 0), 2, 0, 0.5);", TR_LINEAR_STOP, 1500, 200.0f / 3.5f},
        {"e moveto((100, 0, 0), 2, 1, 1);", TR_ACCELERATE, 1000, 100.0f},
        {"e moveto((0, 0, 100), 2, 0, 2);", TR_DECELERATE, 2000, 100.0f},
        {"e moveto((100, 0, 0), 2, 1.0000001, 1);", TR_ACCELERATE, 1000, 100.0f},
        {"e moveto((100, 0, 0), 0.0005);", TR_LINEAR_STOP, 1, 100000.0f},
        {"e movez(30, 3);", TR_LINEAR_STOP, 3000, 10.0f},
        {"e rotatevelocity((0, 90, 0), 2, 0.5);", TR_ACCELERATE, 500, 90.0f},
    };
    std::vector<MethodCase> scripts;
    for (const MoveCase& c : cases)
    {
        // The statement's text decides which trajectory and which flag are checked, so a new
        // turning case must have "rotate" in its name.
        const bool turn = std::strstr(c.statement, "rotate") != nullptr;
        // The cases share one entity. Without a reset, a later move would start from whatever
        // position and trajectory the earlier one left, and the distance of 100 would no longer
        // hold.
        auto reset = [this]
        {
            centity_s& cent = FakeEnt(1);
            cent.nextState.lerp.pos = {};
            cent.nextState.lerp.apos = {};
            for (int i = 0; i < 3; ++i)
                cent.pose.origin[i] = cent.pose.angles[i] = 0.0f;
            Fake(1).flags = 0;
        };
        // The case and the turn flag are captured by value because the checks run inside RunCases,
        // after this loop has finished and its locals are gone.
        auto check = [this, c, turn]
        {
            const centity_s& cent = FakeEnt(1);
            const trajectory_t& tr = turn ? cent.nextState.lerp.apos : cent.nextState.lerp.pos;
            EXPECT_EQ(tr.trType, c.trType);
            EXPECT_EQ(tr.trDuration, c.trDuration);
            EXPECT_EQ(tr.trTime, 1000);
            const float speed = std::sqrt(tr.trDelta[0] * tr.trDelta[0] + tr.trDelta[1] * tr.trDelta[1] +
                                          tr.trDelta[2] * tr.trDelta[2]);
            // The tolerance grows with the speed: 0.005 at 50 and 10 at 100000, where single
            // precision is much coarser.
            EXPECT_NEAR(speed, c.speed, c.speed * 1e-4f);
            // A move raises flag 1 and a turn raises flag 2. The comparison is exact, so raising
            // both at once would fail.
            EXPECT_EQ(Fake(1).flags, turn ? 2u : 1u);
        };
        // The prefix binds e to entity 1025, which is the FakeEnt(1) that the reset and the check
        // work on.
        scripts.push_back(
            {std::string("e = testent(1025); ") + c.statement + " record(1);", "1", nullptr, reset, check});
    }
    RunCases(scripts);
}

TEST_F(CScrMethodTest, RotationsTakeTheShortWayAndTimesAreChecked)
{
    cgArray[0].time = 1000;
    centity_s& cent = FakeEnt(2);
    // The current trajectory's base and the pose both say 350, so the turn starts from the same
    // yaw whichever of them is read.
    cent.currentState.apos.trBase[1] = 350.0f;
    cent.pose.angles[1] = 350.0f;
    centity_s& network = NetEnt(20);
    network.pose.origin[2] = 5.0f;
    // The valid movez on entity 20 runs before the four refused moves, so a refused move that
    // wrote anything would overwrite the trajectory checked below. The scripts still record 1, as
    // the error does not stop them.
    RunCases({
        {"testent(1026) rotateto((0, 10, 0), 2); record(1);", "1"},
        {"testent(20) movez(10, 1); record(1);", "1"},
        {"testent(20) moveto((1, 1, 1), 0); record(1);", "1", "total time must be positive"},
        {"testent(20) moveto((1, 1, 1), 1, -1); record(1);", "1", "accel time must be nonnegative"},
        {"testent(20) moveto((1, 1, 1), 1, 0, -1); record(1);", "1", "decel time must be nonnegative"},
        {"testent(20) moveto((1, 1, 1), 2, 1.1, 1); record(1);", "1",
         "accel time plus decel time is greater than total time"},
    });
    // From 350 to 10 is +20 degrees.
    EXPECT_EQ(cent.nextState.lerp.apos.trType, TR_LINEAR_STOP);
    // 20 degrees over 2 seconds is 10 degrees per second. Going the long way round, 340 degrees
    // back, would give -170.
    EXPECT_NEAR(cent.nextState.lerp.apos.trDelta[1], 10.0f, 1e-4f);
    EXPECT_EQ(Fake(2).flags, 2u);
    // A network entity moves and has no flag to raise; the failed moves left its trajectory alone.
    const trajectory_t& pos = network.nextState.lerp.pos;
    EXPECT_EQ(pos.trType, TR_LINEAR_STOP);
    EXPECT_EQ(pos.trDuration, 1000);
    EXPECT_FLOAT_EQ(pos.trBase[2], 5.0f);
    // 10 units in 1 second, starting from the entity's own height of 5.
    EXPECT_FLOAT_EQ(pos.trDelta[2], 10.0f);
}

// ---- primary lights ------------------------------------------------------------------------------------

class CScrLightTest : public CScrMethodTest
{
  protected:
    // comWorld is copied whole and then aimed at this fixture's lights. The copy keeps the old
    // count and the old light pointer together for TearDown.
    void SetUp() override
    {
        CScrMethodTest::SetUp();
        saved_ = comWorld;
        // A spot of 90 degrees and one of just over 120.
        lights_[0] = {};
        lights_[0].exponent = 3;
        // The brightest channel becomes the intensity and the colour is scaled by it: (0.5, 0.25,
        // 0) gives intensity 0.5 and colour (1, 0.5, 0).
        lights_[0].color[0] = 0.5f;
        lights_[0].color[1] = 0.25f;
        // The entity looks against this direction. The reverse of (0, 0, 1) points straight down,
        // which is the pitch of 90 checked in the test.
        lights_[0].dir[2] = 1.0f;
        lights_[0].origin[0] = 1.0f;
        lights_[0].origin[1] = 2.0f;
        lights_[0].origin[2] = 3.0f;
        lights_[0].radius = 100.0f;
        // The cosine of 45 degrees, half of the 90 degree cone; setlightfovrange(100) is refused
        // because it goes beyond this.
        lights_[0].cosHalfFovOuter = 0.70710677f;
        lights_[0].cosHalfFovInner = 0.9f;
        lights_[1] = lights_[0];
        // A half angle of about 60.7 degrees, so the compiled cone is about 121 degrees wide. That
        // lets the general limit of 120 be reached without running into the map's own limit first.
        lights_[1].cosHalfFovOuter = 0.49f;
        lights_[1].cosHalfFovInner = 0.99f;
        // Two lights make 0 and 1 the valid numbers, so makelight must refuse both 2 and -1.
        comWorld.primaryLightCount = 2;
        comWorld.primaryLights = lights_;
    }
    void TearDown() override
    {
        // The world is put back before the base fixture tears down, so nothing in that step sees a
        // pointer to lights_, which goes away with this object.
        comWorld = saved_;
        CScrMethodTest::TearDown();
    }
    ComWorld saved_;
    // comWorld points into this array while a test runs, so it has to be a member and not a local
    // of SetUp.
    ComPrimaryLight lights_[2];
};

TEST_F(CScrLightTest, MakeLightCarriesTheMapLightAndTheSettersKeepToItsLimits)
{
    NetEnt(30).nextState.eType = ET_SCRIPTMOVER;
    // The first light still sits in the collision world from where it was before.
    const float here[3] = {};
    CG_LinkEntityColl(0, 1027, here, here);
    // Without this precondition, the check at the end that the light is no longer linked would
    // pass even if makelight did nothing.
    ASSERT_TRUE(CG_EntityCollLinked(0, 1027));
    // The setters rely on the makelight rows before them. Values slightly out of range are
    // clamped, as with -0.0005 to 0 and 100.0005 to 100, while -0.01 and 101 raise an error.
    // Colours are held as bytes, so 0.5 reads back as 128 / 255 = 0.50196. The outer angle is set
    // in degrees and read in radians, and 90 degrees is about 1.5708.
    RunCases({
        {"e = testent(1027); e makelight(0); record(e getlightintensity(), e getlightcolor(), e "
         "getlightexponent(), e getlightradius());",
         "0.5 (1, 0.501960814, 0) 3 100"},
        {"e = testent(1028); e makelight(1); record(1);", "1"},
        {"testent(1029) makelight(2); record(1);", "1", "primary light 2 is not a light of the map"},
        {"testent(1029) makelight(-1); record(1);", "1", "primary light -1 is not a light of the map"},
        {"e = testent(1027); e setlightcolor((2, -1, 0.5)); record(e getlightcolor());",
         "(1, 0, 0.501960814)"},
        {"e = testent(1027); e setlightintensity(-0.0005); record(e getlightintensity());", "0"},
        {"e = testent(1027); e setlightintensity(-0.01);", "", "intensity must be >= 0"},
        {"e = testent(1027); e setlightradius(100.0005); record(e getlightradius());", "100"},
        {"e = testent(1027); e setlightradius(-0.01);", "", "radius must be >= 0"},
        {"e = testent(1027); e setlightradius(101);", "", "radius must be less than the bsp radius (100)"},
        {"e = testent(1027); e setlightexponent(100); record(e getlightexponent());", "100"},
        {"e = testent(1027); e setlightexponent(101);", "", "exponent must be in the range from 0 to 100"},
        {"e = testent(1027); e setlightfovrange(90); f = e getlightfovouter(); record(f > 1.5707 && f < "
         "1.5709);",
         "1"},
        {"e = testent(1027); e setlightfovrange(100);", "",
         "outer fov cannot be larger than the fov when the map was compiled"},
        {"e = testent(1028); e setlightfovrange(120); record(1);", "1"},
        {"e = testent(1028); e setlightfovrange(121);", "", "outer fov must be in the range of 1 to 120"},
        {"e = testent(1028); e setlightfovrange(60, 61);", "",
         "inner fov must be in the range of 0 to outer fov"},
        {"record(testent(30) getlightintensity());", "undefined",
         "Function can only be called on a 'light' entity"},
        {"record(testent(30) getlightcolor());", "undefined",
         "Function can only be called on a 'light' entity."},
    });
    // Entity 1027 is client-only slot 3, and 1028 below is slot 4.
    const centity_s& light = FakeEnt(3);
    EXPECT_EQ(light.nextState.eType, ET_PRIMARY_LIGHT);
    EXPECT_EQ(light.nextState.index.primaryLight, 0);
    // What makelight wrote reached the current state too; the setters changed only the next one.
    EXPECT_EQ(light.currentState.u.primaryLight.colorAndExp[0], 255);
    // The green share of 0.5 times 255 is 127.5, stored as 128.
    EXPECT_EQ(light.currentState.u.primaryLight.colorAndExp[1], 128);
    EXPECT_EQ(light.currentState.u.primaryLight.colorAndExp[2], 0);
    // The fourth byte is the exponent: still the map's 3 here, while the next state holds the 100
    // set by the script.
    EXPECT_EQ(light.currentState.u.primaryLight.colorAndExp[3], 3);
    EXPECT_FLOAT_EQ(light.currentState.u.primaryLight.intensity, 0.5f);
    EXPECT_EQ(light.nextState.lerp.u.primaryLight.colorAndExp[3], 100);
    // Pointed against the map light's direction, at its origin.
    EXPECT_FLOAT_EQ(light.pose.angles[0], 90.0f);
    EXPECT_FLOAT_EQ(light.pose.origin[2], 3.0f);
    // 120 degrees of a light compiled wider: its inner cone stays just inside the outer one.
    const LerpEntityStatePrimaryLight& wide = FakeEnt(4).nextState.lerp.u.primaryLight;
    // The cosine of 60 degrees, half of 120. The refused calls with 121 and with (60, 61) came
    // later and must not have changed it.
    EXPECT_NEAR(wide.cosHalfFovOuter, 0.5f, 1e-5f);
    EXPECT_NEAR(wide.cosHalfFovInner, wide.cosHalfFovOuter + 0.001f, 1e-6f);
    // Each made light was linked again: with neither model nor solid it leaves the collision world.
    EXPECT_FALSE(CG_EntityCollLinked(0, 1027));
    EXPECT_FALSE(CG_EntityCollLinked(0, 1028));
}

// ---- rumble, earthquake and shellshock -----------------------------------------------------------------

TEST_F(CScrMethodTest, RumblesPlayLoopAndStopByNameOrIndex)
{
    // Rumble 0 is the empty name, so playing index 0 fails with an unknown name '' even though 0
    // lies inside the range of 0 to 31.
    TestCl_SetConfigString(client_->gameState, CS_RUMBLES, "");
    TestCl_SetConfigString(client_->gameState, CS_RUMBLES + 1, "explosion_generic");
    TestCl_SetConfigString(client_->gameState, CS_RUMBLES + 2, "damage_light");
    centity_s& cent = NetEnt(40);
    // precacherumble returns the config string's offset, 2 for damage_light, and ignores case. The
    // loop is started by index 2 and stopped by name, which works because both lead to the same
    // rumble. The steps around the stop row check that the loop was really running before it.
    RunCases({
        {"record(precacherumble(\"DAMAGE_light\"));", "2"},
        {"record(precacherumble(\"nope\"));", "undefined",
         "Rumble nope needs to be precached in server script, before it's refered to in client script."},
        {"testent(40) playrumbleonentity(0, \"explosion_generic\"); record(1);", "1"},
        {"testent(40) playrumbleonentity(0, 0); record(1);", "1", "unknown rumble name ''"},
        {"testent(40) playrumbleonentity(0, \"none_such\"); record(1);", "1",
         "unknown rumble name 'none_such'"},
        {"testent(40) playrumbleonentity(0); record(1);", "1", "Incorrect number of parameters.\n"},
        {"testent(40) playrumbleonentity(0, 40); record(1);", "1",
         "rumble index 40 is not a rumble (0 to 31)"},
        {"testent(40) playrumbleonentity(3, 1); record(1);", "1",
         "local client number 3 is not a local client"},
        {"testent(40) playrumblelooponentity(0, 2); record(1);", "1"},
        {"testent(40) stoprumble(0, \"damage_light\"); record(1);", "1", nullptr,
         [&] { EXPECT_TRUE(cent.clientRumbleLoop); }, [&] { EXPECT_FALSE(cent.clientRumbleLoop); }},
        {"playrumbleonposition(0, \"damage_light\", (1, 2, 3)); record(1);", "1"},
        {"playrumbleonposition(0, \"damage_light\"); record(1);", "1",
         "PlayRumbleOnPosition [local client number] [rumble name] [pos]"},
        {"playrumbleonposition(0, \"nope\", (1, 2, 3)); record(1);", "1", "unknown rumble name 'nope'"},
    });
    const std::vector<std::string> trace = Trace();
    // One call of each kind: the rows with a bad name, index, client number or argument count must
    // end before they reach these functions.
    EXPECT_EQ(Count(trace, "CG_PlayRumbleOnEntity"), 1);
    EXPECT_EQ(Count(trace, "CG_PlayRumbleLoopOnEntity"), 1);
    EXPECT_EQ(Count(trace, "CG_StopRumble"), 1);
    EXPECT_EQ(Count(trace, "CG_PlayRumbleOnPosition"), 1);
    EXPECT_FALSE(cent.clientRumbleLoop);
}

TEST_F(CScrMethodTest, EarthquakesAndShellshocks)
{
    cgArray[0].time = 2000;
    const uint16_t saved = sv.configstrings[CS_SHELLSHOCKS + 3];
    // Puts the name at shellshock 3, so the script's "DEFAULT" has to lead to the parameters of
    // index 3. The name "flashed" is in none of the slots that this test fills and is refused.
    sv.configstrings[CS_SHELLSHOCKS + 3] =
        static_cast<uint16_t>(SL_GetString("default", 0, SCRIPTINSTANCE_SERVER));
    RunCases({
        {"testent(0) earthquake(0.5, 0.0004, (1, 2, 3), 500); record(1);", "1"},
        {"testent(0) shellshock(0, \"DEFAULT\", 60); record(1);", "1"},
        {"testent(0) shellshock(0, \"default\", 60.001); record(1);", "1",
         "duration 60.001 should be >= 0 and <= 60"},
        {"testent(0) shellshock(0, \"default\", -1); record(1);", "1",
         "duration -1 should be >= 0 and <= 60"},
        {"testent(0) shellshock(0, \"flashed\", 1); record(1);", "1",
         "shellshock 'flashed' was not precached.  You need to precache it in the server script before "
         "calling "
         "it on the client.\n"},
        {"testent(0) shellshock(0, \"default\"); record(1);", "1",
         "USAGE: <player> shellshock( <local client number>, <shellshockname>, <duration>)\n"},
    });
    const CameraShake& shake = s_cameraShakeSet[0].shakes[0];
    EXPECT_EQ(shake.time, 2000);
    // 0.0004 s is less than half a millisecond and ends up as a length of 0.
    EXPECT_EQ(shake.length, 0.0f);
    EXPECT_EQ(shake.scale, 0.5f);
    EXPECT_EQ(shake.radius, 500.0f);
    EXPECT_EQ(cgArray[0].shellshock.startTime, 2000);
    // The longest accepted time, 60 s, in milliseconds. The refused 60.001 and -1 came after it
    // and left it in place.
    EXPECT_EQ(cgArray[0].shellshock.duration, 60000);
    EXPECT_EQ(cgArray[0].shellshock.parms, BG_GetShellshockParms(3));
    // Gives back the reference taken above. This must come before the slot is overwritten, as the
    // slot holds the sole copy of the id.
    SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, sv.configstrings[CS_SHELLSHOCKS + 3]);
    sv.configstrings[CS_SHELLSHOCKS + 3] = saved;
    // The shake set is global, so it is emptied to keep this earthquake out of later tests.
    s_cameraShakeSet[0] = {};
}
} // namespace
