// Vehicle and gunner views: the driver's camera at "tag_player" and the share of the vehicle's turn it
// takes, the third-person pull-back, the gunner's barrel view with its sway, weights and jitter, the
// chase camera, and the view's save record.
#include "cg_fixture.h"

#include "anim/anim.h"
#include "anim/dobj.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_view.h"
#include "cgame/cg_view_vehicle.h"
#include "client/cl_main.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/hunk.h"
#include "core/memfile.h"
#include "core/q_angles.h"
#include "game_script/scr_const.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "support/dobj_systems.h"
#include "support/static_pools.h"
#include "support/xmodel_store.h"
#include "vehicle/veh_info.h"
#include "vehicle/veh_tags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{
// This one number is the entity index, the entity the player's view is locked to and the handle
// the skeleton is created under, so all three uses must stay equal.
constexpr int VEHICLE = 7;
// Both indices must stay within bg_lastParsedWeaponIndex, which SetUp sets to 2; slot 0 holds the
// weapon named "none".
constexpr unsigned int TURRET_GUN = 1;
constexpr unsigned int GUNNER_GUN = 2;

// A vehicle at its base pose: "tag_body" at its origin, "tag_barrel" ahead, "tag_player" 20 above, and
// the barrels of gunner seats 1 and 2 to the left and right.
class CgVehicleViewTest : public CgTest
{
  protected:
    // The order matters: dvars are registered before a test looks them up by name, the string and
    // skeleton systems start before the tag names are interned, and MakeVehicle comes last because
    // its bones use those names.
    void SetUp() override
    {
        CgTest::SetUp();
        CG_RegisterDvars();
        BG_RegisterDvars();
        // Keeps the script constants so TearDown can put them back; the tag names set below belong
        // to this fixture alone.
        savedConst_ = StartDObjSystems();
        // Tag and bone names are compared as 16-bit string handles, hence the cast; MakeVehicle
        // must use these same handles for a tag to be found on the model.
        auto name = [](const char* s)
        { return static_cast<uint16_t>(SL_GetString(s, 0, SCRIPTINSTANCE_SERVER)); };
        scr_const.tag_body = name("tag_body");
        scr_const.tag_barrel = name("tag_barrel");
        scr_const.tag_player = name("tag_player");
        scr_const.tag_gunner_barrel1 = name("tag_gunner_barrel1");
        scr_const.tag_gunner_barrel2 = name("tag_gunner_barrel2");
        scr_const.tag_gunner_barrel3 = name("tag_gunner_barrel3");
        scr_const.tag_gunner_barrel4 = name("tag_gunner_barrel4");
        // The global weapon table is borrowed: its first three slots point at the fixture's own
        // definitions until TearDown restores them. The definitions start zeroed, so a test gets
        // no jitter, sway or offset it did not set.
        savedLast_ = bg_lastParsedWeaponIndex;
        for (unsigned int i = 0; i < 3; ++i)
        {
            savedDefs_[i] = bg_weaponDefs[i];
            bg_weaponDefs[i] = &defs_[i];
        }
        defs_[0].szInternalName = "none";
        defs_[TURRET_GUN].szInternalName = "turret_gun";
        defs_[GUNNER_GUN].szInternalName = "gunner_gun";
        bg_lastParsedWeaponIndex = 2;
        savedVehicles_ = cg_vehicleInfos;
        cg_vehicleInfos = vehicles_.get();
        savedRelative_ = gVehicleRelativeGunnerAngles;
        // The sway state is a global that outlives a test, so it is cleared here to keep one
        // test's reference angles out of the next.
        s_gunnerSway[0] = {};

        // At 5000 ms a shot time of 0 is already far in the past, which the gunner jitter test
        // relies on for a seat that has not fired.
        cg().time = 5000;
        cg().frametime = 50;
        ps().eFlags = EF_VEHICLE_ACTIVE;
        ps().viewlocked_entNum = VEHICLE;
        ps().viewHeightCurrent = 10.0f;
        Vehicle().nextValid = 1;
        Vehicle().nextState.number = VEHICLE;
        // Picks slot 3 of the vehicle table, the one Info() returns; change both together. It is
        // separate from the player's own vehicleType, which the driver tests set.
        Vehicle().nextState.un2.vehicleState.vehicleType = 3;
        // Places the vehicle off the world origin, so a tag's world x is 100 plus its own x:
        // "tag_barrel" at 50 lands at 150. A result left in the vehicle's own space would show up
        // as a wrong x.
        Vehicle().pose.origin[0] = 100.0f;
        MakeVehicle();
    }
    // Undoes SetUp: the vehicle's object is freed while the skeleton system still runs, and the
    // borrowed globals go back before the fixture's arrays are destroyed with it.
    void TearDown() override
    {
        // One test has already freed this object, so the call must also cope with an object that
        // is gone.
        Com_SafeClientDObjFree(VEHICLE, 0);
        gVehicleRelativeGunnerAngles = savedRelative_;
        cg_vehicleInfos = savedVehicles_;
        for (unsigned int i = 0; i < 3; ++i)
            bg_weaponDefs[i] = savedDefs_[i];
        bg_lastParsedWeaponIndex = savedLast_;
        scr_const = savedConst_;
        DObjShutdown();
        CgTest::TearDown();
    }

    // Builds a one-model skeleton from the bone table and registers it under VEHICLE. The names
    // and places lists hold all five bones, while parents and trans leave out the root and hold
    // four bones' worth.
    void MakeVehicle()
    {
        struct Bone
        {
            uint16_t name;
            float x, y, z;
        };
        const Bone bones[] = {
            {scr_const.tag_body, 0, 0, 0},
            {scr_const.tag_barrel, 50, 0, 10},
            {scr_const.tag_player, 0, 0, 20},
            {scr_const.tag_gunner_barrel1, 0, 30, 15},
            {scr_const.tag_gunner_barrel2, 0, -30, 15},
        };
        // Each bone hangs from "tag_body", offset by its place, so the tag services find it posed.
        std::vector<uint16_t> names;
        std::vector<uint8_t> parents;
        std::vector<float> trans;
        std::vector<std::array<float, 3>> places;
        for (size_t i = 0; i < std::size(bones); ++i)
        {
            names.push_back(bones[i].name);
            places.push_back({bones[i].x, bones[i].y, bones[i].z});
            if (i == 0)
                continue;
            // A parent is stored as a distance back, not an index: bone 3 stores 3, and 3 - 3
            // gives bone 0.
            parents.push_back(static_cast<uint8_t>(i)); // back to bone 0
            // The local offset equals the model-space place because the parent sits at the origin
            // unrotated. A bone hung from any other would need the difference of the two places.
            trans.insert(trans.end(), {bones[i].x, bones[i].y, bones[i].z});
        }
        list_ = {&store_.Build("vehicle", names, parents, trans, places, 60.0f), 0, false};
        // A failed ASSERT returns from this helper only, but as SetUp calls it last and gtest
        // skips the body after a fatal failure in SetUp, no test runs without its vehicle.
        ASSERT_NE(Com_ClientDObjCreate(&list_, 1, nullptr, VEHICLE, 0), nullptr);
    }

    playerState_s& ps() { return cg().predictedPlayerState; }
    static centity_s& Vehicle() { return cg_entitiesArray[0][VEHICLE]; }
    vehicle_info_t& Info() { return vehicles_[3]; }
    static void SetFloat(const char* name, float v) { Dvar_SetFloat(Dvar_FindVar(name), v); }
    static void SetVec3(const char* name, float x, float y, float z)
    {
        const float v[3] = {x, y, z};
        Dvar_SetVec3(Dvar_FindVar(name), v[0], v[1], v[2]);
    }
    static void SetInt(const char* name, int v) { Dvar_SetInt(Dvar_FindVar(name), v); }
    // One driver frame after the vehicle turned from `before` to `after`.
    void DriverTurn(const float* before, const float* after)
    {
        // Each frame poses the vehicle's skeleton afresh, at the angles of that frame.
        std::memcpy(Vehicle().pose.angles, before, sizeof(float[3]));
        // Makes the first call take `before` as the reference, so the second call measures just
        // the turn to `after`. Without it, the pose left by the previous case in a loop would
        // count as a turn too.
        cg().vehicleInitView = 1;
        CL_ResetSkeletonCache(0);
        CG_CalcVehicleViewValues(0);
        std::memcpy(Vehicle().pose.angles, after, sizeof(float[3]));
        CL_ResetSkeletonCache(0);
        CG_CalcVehicleViewValues(0);
    }

    WeaponDef defs_[3]{};
    WeaponDef* savedDefs_[3]{};
    unsigned int savedLast_ = 0;
    // make_unique zeroes the array, so the cached gunner weapon indices start at 0, meaning not
    // looked up yet.
    std::unique_ptr<vehicle_info_t[]> vehicles_ = std::make_unique<vehicle_info_t[]>(CG_MAX_VEHICLE_INFOS);
    vehicle_info_t* savedVehicles_ = nullptr;
    bool savedRelative_ = false;
    scr_const_t savedConst_{};
    // Owns the model that list_ points to. Members are destroyed after TearDown, so the model
    // outlives the object built from it.
    XModelStore store_;
    DObjModel_s list_{};
};

// ---- the driver --------------------------------------------------------------------------------------

TEST_F(CgVehicleViewTest, TheDriverRidesAtTagPlayerAndTakesTheInfluencedShareOfTheTurn)
{
    const float level[3] = {0, 0, 0};
    const float turned[3] = {0, 30, 0};
    // The wanted yaw is the starting 10 plus the influence times the 30 degree turn: at 0.5 that
    // is 10 + 15 = 25.
    struct Case
    {
        float influence;
        float wantYaw;
    } cases[] = {{0.0f, 10.0f}, {1.0f, 40.0f}, {0.5f, 25.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.influence);
        SetFloat("cg_viewVehicleInfluence", c.influence);
        // Reset for each case because the previous DriverTurn wrote the turned yaw back into the
        // player's angles.
        ps().viewangles[0] = 0.0f;
        ps().viewangles[1] = 10.0f;
        ps().vehicleType = 5; // the player's yaw follows
        DriverTurn(level, turned);
        // The player rides at "tag_player"; the eye is the view height above it.
        EXPECT_NEAR(ps().origin[0], 100.0f, 1e-4f);
        EXPECT_NEAR(ps().origin[2], 20.0f, 1e-4f);
        EXPECT_NEAR(cg().refdef.vieworg[2], 30.0f, 1e-4f);
        EXPECT_NEAR(cg().refdefViewAngles[1], c.wantYaw, 0.01f);
        EXPECT_NEAR(ps().viewangles[1], c.wantYaw, 0.01f);
        EXPECT_NEAR(ps().viewangles[0], 0.0f, 1e-3f);
        EXPECT_EQ(ps().viewangles[2], 0.0f);
    }
}

TEST_F(CgVehicleViewTest, ThePlayersYawFollowsOnlyByTypeOrFlagAndNotForATankSteeredByView)
{
    SetFloat("cg_viewVehicleInfluence", 1.0f);
    const float level[3] = {0, 0, 0};
    const float turned[3] = {0, 30, 0};
    // The last two rows differ in the control mode alone: for type 1, mode 1 overrides the flag
    // that would otherwise make the yaw follow. The first row is the baseline with neither a type
    // nor a flag that follows.
    struct Case
    {
        int type;
        int flags;
        int controlMode;
        bool follows;
    } cases[] = {
        {0, 0, 0, false},       {5, 0, 0, true},       {0, 0x80000, 0, true},
        {1, 0x80000, 1, false}, {1, 0x80000, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.flags << " " << c.controlMode);
        ps().vehicleType = c.type;
        ps().eFlags = EF_VEHICLE_ACTIVE | c.flags;
        SetInt("vehControlMode", c.controlMode);
        // A following case leaves 40 here, so without the reset the next one would start from the
        // wrong yaw.
        ps().viewangles[1] = 10.0f;
        DriverTurn(level, turned);
        EXPECT_NEAR(ps().viewangles[1], c.follows ? 40.0f : 10.0f, 1e-3f);
        // The view turns with the vehicle either way.
        EXPECT_NEAR(cg().refdefViewAngles[1], 40.0f, 1e-3f);
    }
}

TEST_F(CgVehicleViewTest, TheVehiclesRollReachesTheViewOnlyWhileAimingDownTheSight)
{
    SetFloat("cg_viewVehicleInfluence", 1.0f);
    const float level[3] = {0, 0, 0};
    const float rolled[3] = {0, 0, 20};
    // The half step shows that the roll is blended rather than switched: 20 degrees at 0.5 gives
    // 10. The player's own roll has to stay exactly 0 throughout.
    for (float frac : {0.0f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(frac);
        ps().fWeaponPosFrac = frac;
        ps().viewangles[0] = ps().viewangles[1] = ps().viewangles[2] = 0.0f;
        DriverTurn(level, rolled);
        EXPECT_NEAR(cg().refdefViewAngles[2], 20.0f * frac, 1e-3f);
        EXPECT_EQ(ps().viewangles[2], 0.0f);
    }
}

TEST_F(CgVehicleViewTest, WithoutTheBodyTagOrTheObjectNothingMoves)
{
    // No bone of the model carries this name, so the body lookup fails although the object itself
    // exists.
    scr_const.tag_body = static_cast<uint16_t>(SL_GetString("tag_hull", 0, SCRIPTINSTANCE_SERVER));
    // Marker values that a working camera would overwrite, as the vehicle stands at x = 100.
    ps().origin[0] = 1.0f;
    cg().refdef.vieworg[0] = 2.0f;
    CG_CalcVehicleViewValues(0);
    EXPECT_EQ(ps().origin[0], 1.0f);
    EXPECT_EQ(cg().refdef.vieworg[0], 2.0f);
    Com_SafeClientDObjFree(VEHICLE, 0);
    CG_CalcVehicleViewValues(0);
    EXPECT_EQ(ps().origin[0], 1.0f);
}

// Kept at file scope because the trace hook is a plain function without access to the fixture. A
// test must zero the count before the call it wants recorded.
int g_traces;
float g_traceStart[3];
float g_traceEnd[3];
// Stands in for the collision trace in a world with nothing to hit. It counts every call but keeps
// the end points of the first one after a reset.
void OpenTrace(trace_t* results, const float* start, const float*, const float*, const float* end, int, int,
               const col_prim_t*, int)
{
    if (g_traces++ == 0)
    {
        std::memcpy(g_traceStart, start, sizeof(g_traceStart));
        std::memcpy(g_traceEnd, end, sizeof(g_traceEnd));
    }
    // A fraction of 1 means the whole path was clear, so the camera keeps its full pull-back.
    results->fraction = 1.0f;
}

TEST_F(CgVehicleViewTest, InThirdPersonTheCameraIsPulledBackAtLeast300AndTraced)
{
    pm_traceHook = OpenTrace;
    Vehicle().nextState.weapon = TURRET_GUN;
    // The 100 is less than the minimum distance, so the camera is expected 300 back; the height
    // offset of 5 is used as it is.
    defs_[TURRET_GUN].vProneOfs[0] = -100.0f; // the turret's hip offset: 100 back
    defs_[TURRET_GUN].vProneOfs[2] = 5.0f;
    cg().renderingThirdPerson = 1;
    // Turning the view away from the vehicle's own yaw of 0 shows which of the two the camera
    // backs along: the player's view moves it in y, the vehicle's heading would move it in x.
    ps().viewangles[1] = 90.0f; // looking along +y
    g_traces = 0;
    cg().vehicleInitView = 1;
    CG_CalcVehicleViewValues(0);
    // 300 back along the view's forward, 5 up along the tag's up, from 10 above "tag_player".
    EXPECT_NEAR(cg().refdef.vieworg[0], 100.0f, 1e-3f);
    EXPECT_NEAR(cg().refdef.vieworg[1], -300.0f, 1e-3f);
    EXPECT_NEAR(cg().refdef.vieworg[2], 35.0f, 1e-3f);
    ASSERT_EQ(g_traces, 1);
    // The trace runs from the eye at y = 0 to the pulled-back spot, the direction needed for a
    // wall behind the player to stop the camera.
    EXPECT_NEAR(g_traceStart[1], 0.0f, 1e-3f);
    EXPECT_NEAR(g_traceEnd[1], -300.0f, 1e-3f);

    // Following another's view: no turret offset, no trace, and the player's angles come back.
    ps().otherFlags = 0x2;
    g_traces = 0;
    CG_CalcVehicleViewValues(0);
    EXPECT_EQ(g_traces, 0);
    EXPECT_NEAR(cg().refdef.vieworg[1], 0.0f, 1e-3f);
    EXPECT_NEAR(cg().refdef.vieworg[2], 30.0f, 1e-3f);
    // The two yaws now differ: the player keeps his 90, while the view takes the vehicle's 0.
    EXPECT_EQ(ps().viewangles[1], 90.0f);
    EXPECT_NEAR(cg().refdefViewAngles[1], 0.0f, 1e-3f);
    // The hook is global, so it is removed before another test can trace through it.
    pm_traceHook = nullptr;
}

TEST_F(CgVehicleViewTest, TheVehicleWeaponJittersTheViewOnlyWhileItFires)
{
    Vehicle().nextState.weapon = TURRET_GUN;
    defs_[TURRET_GUN].vertViewJitter = 2.0f;
    defs_[TURRET_GUN].horizViewJitter = 0.5f;
    // Gathered over the ten firing frames, since one frame on its own could draw an offset of
    // zero.
    bool moved = false;
    for (int i = 0; i < 20; ++i)
    {
        // Even passes hold fire and odd ones shoot, so a jitter that lingered after firing would
        // show in the very next pass.
        ps().eFlags = EF_VEHICLE_ACTIVE | (i % 2 ? EF_FIRING : 0);
        // The jitter lands on top of the current angles; starting from 0 makes the limits below
        // apply to the jitter alone.
        cg().refdefViewAngles[0] = cg().refdefViewAngles[1] = 0.0f;
        CG_OffsetVehicleView(0);
        if (!(i % 2))
        {
            EXPECT_EQ(cg().refdefViewAngles[0], 0.0f);
            continue;
        }
        EXPECT_LE(std::fabs(cg().refdefViewAngles[0]), 2.0f);
        EXPECT_LE(std::fabs(cg().refdefViewAngles[1]), 0.5f);
        moved |= cg().refdefViewAngles[0] != 0.0f;
    }
    EXPECT_TRUE(moved);
}

// ---- the gunner --------------------------------------------------------------------------------------

TEST_F(CgVehicleViewTest, TheGunnerLooksAlongHisBarrelOnceHisSeatsWeaponIsFound)
{
    // Seats count from 1 but the weapon arrays from 0, so seat 2 reads entry 1 of gunnerWeapon and
    // gunnerWeaponIndex.
    ps().vehiclePos = 2; // "tag_gunner_barrel2"
    std::strcpy(Info().gunnerWeapon[1], "");
    cg().vehicleInitView = 1;
    // A marker that shows whether a camera was placed at all.
    cg().refdef.vieworg[0] = -1.0f;
    CG_OffsetVehicleGunner(0, &cg());
    // No weapon: no camera, and the lookup is left to the next frame.
    EXPECT_EQ(cg().refdef.vieworg[0], -1.0f);
    EXPECT_EQ(Info().gunnerWeaponIndex[1], 0);
    // The flag has to survive a frame without a weapon, or the first real gunner frame would skip
    // its set-up.
    EXPECT_EQ(cg().vehicleInitView, 1);

    std::strcpy(Info().gunnerWeapon[1], "gunner_gun");
    defs_[GUNNER_GUN].vProneOfs[0] = 4.0f;
    CG_OffsetVehicleGunner(0, &cg());
    EXPECT_EQ(Info().gunnerWeaponIndex[1], GUNNER_GUN);
    // Vehicle at 100, barrel at 0 and the weapon's forward offset of 4 give 104; y and z are the
    // barrel's own -30 and 15.
    EXPECT_NEAR(cg().refdef.vieworg[0], 104.0f, 1e-4f);
    EXPECT_NEAR(cg().refdef.vieworg[1], -30.0f, 1e-4f);
    EXPECT_NEAR(cg().refdef.vieworg[2], 15.0f, 1e-4f);
    EXPECT_EQ(cg().vehicleInitView, 0);
    // The cached index is used without a name.
    std::strcpy(Info().gunnerWeapon[1], "");
    CG_OffsetVehicleGunner(0, &cg());
    EXPECT_NEAR(cg().refdef.vieworg[0], 104.0f, 1e-4f);
}

TEST_F(CgVehicleViewTest, TheGunnersViewTakesTheVehiclesTurnByTheWeightsOfItsState)
{
    ps().vehiclePos = 1;
    // Filling the cached index directly skips the lookup by name.
    Info().gunnerWeaponIndex[0] = GUNNER_GUN;
    // With no frame time the sway holds still, leaving the vehicle's turn as the one thing that
    // moves the angles.
    cg().frametime = 0;
    // The wanted yaw is 30 times the weight, and relative angles take 1 off that weight. Firing
    // with relative angles gives (0 - 1) x 30 = -30.
    struct Case
    {
        bool relative;
        int eFlags;
        float frac;
        float wantYaw; // the player's yaw after the vehicle turned 30
    } cases[] = {
        {false, 0, 0.0f, 30.0f},         // the gunner weights (1, 1): all of the turn
        {false, EF_FIRING, 0.0f, 0.0f},  // firing weights (0, 0): none of it
        {false, 0, 1.0f, 0.0f},          // fully aimed counts as firing
        {true, 0, 0.0f, 0.0f},           // relative angles: weight 1 - 1
        {true, EF_FIRING, 0.0f, -30.0f}, // relative angles turn back by the inverse
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.relative << " " << c.eFlags << " " << c.frac);
        gVehicleRelativeGunnerAngles = c.relative;
        ps().eFlags = EF_VEHICLE_ACTIVE | c.eFlags;
        ps().fWeaponPosFrac = c.frac;
        ps().viewangles[0] = ps().viewangles[1] = 0.0f;
        // A non-zero delta separates the player's yaw from the client's input yaw: a player yaw of
        // 30 must leave 25 in the input, and -30 must leave -35.
        ps().delta_angles[1] = 5.0f;
        Vehicle().pose.angles[1] = 0.0f;
        cg().vehicleInitView = 1;
        CL_ResetSkeletonCache(0); // each frame poses the skeleton afresh
        CG_OffsetVehicleGunner(0, &cg());
        // The first frame just records the vehicle's pose, so the player's yaw may not move yet.
        EXPECT_NEAR(ps().viewangles[1], 0.0f, 1e-3f);
        Vehicle().pose.angles[1] = 30.0f;
        CL_ResetSkeletonCache(0);
        CG_OffsetVehicleGunner(0, &cg());
        EXPECT_NEAR(ps().viewangles[1], c.wantYaw, 1e-3f);
        // The input follows, less the delta angles.
        EXPECT_NEAR(clients[0].viewangles[1], c.wantYaw - 5.0f, 1e-3f);
        // The camera looks along the barrel, which turned with the vehicle.
        EXPECT_NEAR(cg().refdefViewAngles[1], 30.0f, 1e-3f);
    }
}

TEST_F(CgVehicleViewTest, TheGunnersShotJittersTheViewFor100MsUnlessPaused)
{
    ps().vehiclePos = 1;
    Info().gunnerWeaponIndex[0] = GUNNER_GUN;
    defs_[GUNNER_GUN].vertViewJitter = 3.0f;
    defs_[GUNNER_GUN].horizViewJitter = 1.0f;
    // A local record that the entity points to, so the pointer is cleared at the end of the test
    // before the record goes out of scope.
    cgVehicle_s record{};
    Vehicle().vehicleInfo = &record;
    // The 99 and 100 rows fix the edge of the window: a shot 99 ms old still shakes the view, one
    // of exactly 100 ms does not. The last row is inside the window but paused.
    struct Case
    {
        int sinceShot;
        int paused;
        bool jitters;
    } cases[] = {{0, 0, true}, {99, 0, true}, {100, 0, false}, {50, 1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sinceShot << " " << c.paused);
        SetInt("cl_paused", c.paused);
        record.lastGunnerFire[0] = cg().time - c.sinceShot;
        float base[3];
        // An unmeasured frame first, so that set-up work on entering the seat cannot pass for
        // jitter in the samples.
        CG_OffsetVehicleGunner(0, &cg());
        bool moved = false;
        for (int i = 0; i < 10; ++i)
        {
            CG_OffsetVehicleGunner(0, &cg());
            // The first sample is the base and the nine after it are compared with it; steady
            // angles therefore mean no jitter, whatever their value.
            if (i == 0)
                std::memcpy(base, cg().refdefViewAngles, sizeof(base));
            moved |= cg().refdefViewAngles[0] != base[0];
            EXPECT_LE(std::fabs(cg().refdefViewAngles[0]), 3.0f);
            EXPECT_LE(std::fabs(cg().refdefViewAngles[1]), 1.0f);
        }
        EXPECT_EQ(moved, c.jitters);
    }
    // Another seat's shot does not shake this one.
    SetInt("cl_paused", 0);
    record.lastGunnerFire[0] = 0;
    // Entry 1 belongs to seat 2, while the player sits in seat 1, whose last shot is now 5000 ms
    // old.
    record.lastGunnerFire[1] = cg().time;
    CG_OffsetVehicleGunner(0, &cg());
    EXPECT_NEAR(cg().refdefViewAngles[0], 0.0f, 1e-6f);
    Vehicle().vehicleInfo = nullptr;
}

TEST_F(CgVehicleViewTest, TheGunnerSwayTrailsTheTurnAndHoldsWithoutFrameTime)
{
    WeaponDef& def = defs_[GUNNER_GUN];
    def.swayMaxAngle = 5.0f;
    def.swayLerpSpeed = 10.0f;
    def.swayHorizScale = 0.5f;
    def.swayVertScale = 0.25f;
    float viewAngles[3] = {0, 0, 0};
    float offset[3] = {0, 1, 2};
    ps().viewangles[0] = 1.0f;
    ps().viewangles[1] = 359.0f; // -1 across the wrap
    CG_CalculateGunnerOffset_Sway(&ps(), &def, viewAngles, offset, 4.0f, 0);
    // With a frame time of 0 neither the offset nor the reference angles change, so the turn is
    // still there to be measured by the next call.
    EXPECT_EQ(offset[1], 1.0f);
    EXPECT_EQ(viewAngles[1], 0.0f);

    // 50 ms: per sixtieth the turn is -1/3 yaw and 1/3 pitch; targets -1/3 x 2 and 1/3 x 1.
    CG_CalculateGunnerOffset_Sway(&ps(), &def, viewAngles, offset, 4.0f, 50);
    // The step is 10 x 0.05 = 0.5, half of the way to the target: yaw goes from 1 towards -2/3 and
    // lands on 1/6, pitch from 2 towards 1/3 and lands on 7/6.
    EXPECT_NEAR(offset[1], 1.0f + 10.0f * 0.05f * (-2.0f / 3.0f - 1.0f), 1e-5f);
    EXPECT_NEAR(offset[2], 2.0f + 10.0f * 0.05f * (1.0f / 3.0f - 2.0f), 1e-5f);
    EXPECT_EQ(offset[0], 0.0f);
    // The reference is stored as the raw 359, not as -1; the wrap is dealt with when the
    // difference is taken.
    EXPECT_EQ(viewAngles[1], 359.0f);

    // A fast turn is held at the maximum angle: 20 degrees in 50 ms is 6.67 per sixtieth, clamped to 5.
    offset[1] = 0.0f;
    // From the stored 359 to 19 is 20 degrees across the wrap, not -340.
    ps().viewangles[1] = 19.0f;
    // 100 x 0.05 = 5 would overshoot the target five times over, so the offset has to stop on it.
    def.swayLerpSpeed = 100.0f; // steps past the target: takes it
    CG_CalculateGunnerOffset_Sway(&ps(), &def, viewAngles, offset, 4.0f, 50);
    EXPECT_FLOAT_EQ(offset[1], 5.0f * 2.0f);
}

TEST_F(CgVehicleViewTest, EnteringASeatTakesTheSwaysReferenceFromTheViewSoNothingJumps)
{
    ps().vehiclePos = 1;
    Info().gunnerWeaponIndex[0] = GUNNER_GUN;
    defs_[GUNNER_GUN].swayMaxAngle = 5.0f;
    defs_[GUNNER_GUN].swayLerpSpeed = 10.0f;
    defs_[GUNNER_GUN].swayHorizScale = 1.0f;
    s_gunnerSway[0].swayViewAngles[1] = 100.0f; // left from an earlier seat
    ps().viewangles[1] = 0.0f;
    // With the flag set, the stale 100 is replaced by the current yaw of 0 and no turn is seen.
    // Without it, the jump from 100 to 0 counts as a turn and pushes the offset away from 0.
    for (int init : {1, 0})
    {
        SCOPED_TRACE(init);
        s_gunnerSway[0].swayOffset[1] = 0.0f;
        s_gunnerSway[0].swayViewAngles[1] = 100.0f;
        cg().vehicleInitView = init;
        CG_OffsetVehicleGunner(0, &cg());
        EXPECT_EQ(s_gunnerSway[0].swayOffset[1] == 0.0f, init == 1);
        // Either way the reference ends at the current yaw, ready for the next frame.
        EXPECT_EQ(s_gunnerSway[0].swayViewAngles[1], 0.0f);
    }
}

TEST_F(CgVehicleViewTest, TheChaseCameraLooksAtTheVehicleFromBehindAndAbove)
{
    Vehicle().pose.angles[1] = 90.0f;
    CG_OffsetVehicleAnimCam(0);
    // Facing +y from (100, 0, 0), the camera sits 400 behind at y = -400 and 200 up.
    EXPECT_NEAR(cg().refdef.vieworg[0], 100.0f, 1e-3f);
    EXPECT_NEAR(cg().refdef.vieworg[1], -400.0f, 1e-3f);
    EXPECT_NEAR(cg().refdef.vieworg[2], 200.0f, 1e-3f);
    EXPECT_NEAR(cg().refdefViewAngles[1], 90.0f, 1e-3f);
    // The slope from camera to vehicle is 200 / 400 = 0.5, about 26.6 degrees; a positive pitch
    // looks down.
    EXPECT_NEAR(cg().refdefViewAngles[0], 57.29578f * atanf(0.5f), 1e-3f);
}

// ---- the save record ---------------------------------------------------------------------------------

class CgViewSaveTest : public CgTest
{
  protected:
    void SetUp() override
    {
        CgTest::SetUp();
        StaticPools_ResetPhysicalMemory();
        Hunk_ResetForTest();
        Com_InitHunkMemory();
        ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
        file_.filename = "save.svg";
    }
    void TearDown() override
    {
        MemFile_FreeSaveBuffer();
        StaticPools_ResetPhysicalMemory();
        CgTest::TearDown();
    }
    // Archives the current view, then reopens the same memory file for reading and returns the raw
    // bytes, so a test can check the layout and not just the round trip.
    std::vector<uint8_t> Write()
    {
        MemFile_InitForWriting(&file_, false, true, false);
        CG_ArchiveViewInfo(&cg(), &file_);
        MemFile_StartSegment(&file_, -1);
        MemFile_InitForReading(&file_, false, false);
        std::vector<uint8_t> bytes(VEHICLE_VIEW_SAVE_SIZE);
        MemFile_ReadData(&file_, VEHICLE_VIEW_SAVE_SIZE, bytes.data());
        return bytes;
    }
    // Puts the given bytes into the file as if they had been saved and lets CG_ArchiveViewInfo
    // load them. The file's mode decides the direction of that call, and the bytes may be damaged
    // on purpose.
    void Read(const std::vector<uint8_t>& bytes)
    {
        MemFile_InitForWriting(&file_, false, true, false);
        MemFile_WriteData(&file_, static_cast<int>(bytes.size()), bytes.data());
        MemFile_StartSegment(&file_, -1);
        MemFile_InitForReading(&file_, false, false);
        CG_ArchiveViewInfo(&cg(), &file_);
    }
    MemoryFile file_{};
};

TEST_F(CgViewSaveTest, TheViewRecordIsItsFourFieldsBigEndianAndReadsBack)
{
    // Four different bytes, so any other byte order would show.
    cg().vehicleInitView = 0x01020304;
    for (int i = 0; i < 9; ++i)
        cg().prevVehicleInvAxis[i / 3][i % 3] = i == 0 ? 1.0f : (i == 8 ? -1.0f : 0.0f);
    cg().vehicleViewLocked = true;
    cg().vehicleViewLockedAngles[0] = 0.5f;
    cg().vehicleViewLockedAngles[2] = 2.0f;
    const std::vector<uint8_t> bytes = Write();
    std::vector<uint8_t> want(VEHICLE_VIEW_SAVE_SIZE, 0);
    const uint8_t head[] = {1, 2, 3, 4, 0x3F, 0x80, 0, 0};
    std::memcpy(want.data(), head, sizeof(head));
    const uint8_t minus1[] = {0xBF, 0x80, 0, 0};
    // Entry 8 of the axis: the floats begin at byte 4, and 8 x 4 = 32 further on is the last of
    // the nine.
    std::memcpy(want.data() + 4 + 32, minus1, 4);
    // The lock flag takes a single byte, so the locked angles follow unaligned at 41, 45 and 49.
    want[40] = 1;
    const uint8_t half[] = {0x3F, 0, 0, 0};
    std::memcpy(want.data() + 41, half, 4);
    const uint8_t two[] = {0x40, 0, 0, 0};
    std::memcpy(want.data() + 49, two, 4);
    EXPECT_EQ(bytes, want);

    // Copied before the fields are cleared, so the values read back are compared with the
    // originals.
    const cg_s before = cg();
    cg().vehicleInitView = 0;
    std::memset(cg().prevVehicleInvAxis, 0, sizeof(cg().prevVehicleInvAxis));
    cg().vehicleViewLocked = false;
    std::memset(cg().vehicleViewLockedAngles, 0, sizeof(cg().vehicleViewLockedAngles));
    Read(bytes);
    EXPECT_EQ(cg().vehicleInitView, before.vehicleInitView);
    EXPECT_EQ(std::memcmp(cg().prevVehicleInvAxis, before.prevVehicleInvAxis, 36), 0);
    EXPECT_TRUE(cg().vehicleViewLocked);
    EXPECT_EQ(std::memcmp(cg().vehicleViewLockedAngles, before.vehicleViewLockedAngles, 12), 0);
}

TEST_F(CgViewSaveTest, ABadLockFlagOrAnAxisThatIsNoRotationIsRefusedAndLeavesTheViewAlone)
{
    // Each row damages one field of an otherwise equal record. Offset 20 is the middle entry of
    // the axis, where 2 cannot belong to a rotation, as no entry of one exceeds 1 in size.
    struct Case
    {
        int offset;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {40, {2}},                 // the lock flag
        {4 + 16, {0x40, 0, 0, 0}}, // an axis entry of 2
        {4, {0x7F, 0xC0, 0, 0}},   // a NaN in the axis
        {45, {0x7F, 0x80, 0, 0}},  // an infinite locked yaw
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        std::vector<uint8_t> bytes(VEHICLE_VIEW_SAVE_SIZE, 0);
        // Gives the record an init value of 1, unlike the 9 set below, so a reader that stored
        // fields before checking them all would be caught.
        bytes[3] = 1;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + c.offset);
        cg().vehicleInitView = 9;
        cg().prevVehicleInvAxis[0][0] = 1.0f;
        // Stays empty if Read raises no error, which makes the comparison below fail.
        std::string message;
        try
        {
            Read(bytes);
        }
        catch (const ComErrorUnwind&)
        {
            // Cleared by hand because the unwind leaves the error state set, and the next case has
            // to raise its own error.
            com_errorEntered = 0;
            message = com_errorMessage;
        }
        // The literal is split because "B", "a" and "d" are hex digits and would otherwise be read
        // as part of the \x15 escape.
        EXPECT_EQ(message, "\x15"
                           "Bad view save data\n");
        EXPECT_EQ(cg().vehicleInitView, 9);
        EXPECT_EQ(cg().prevVehicleInvAxis[0][0], 1.0f);
    }
}
} // namespace
