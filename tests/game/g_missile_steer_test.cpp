// Missile path bending (attractors, repulsors, guided and javelin steering), the landing prediction on a
// built world, and the projectile launches of one shot.
#include "g_script_fixture.h"

#include "game/g_entity.h"
#include "game/g_missile.h"
#include "game/g_missile_steer.h"
#include "game/g_weapon_launch.h"

#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/cmd.h"
#include "core/dvar.h"
#include "core/memfile.h"
#include "core/q_math.h"
#include "support/static_pools.h"
#include "tests/collision/cm_fixture.h"
#include "tools/cm_builder.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Calls missile steering, landing prediction and the launch functions directly, in a world with
// one floor whose top is at z 0. The fixture rebuilds dvars, commands, map and attractor table,
// then fills weapon slots 1 to 4 with a rocket, a grenade, a napalm blob and its light. The weapon
// table points at the fixture's own definitions, so a test changes a weapon by writing to the
// member. Missile and Target place entities by hand, and Fly plays one 50 ms server frame on a
// missile. The tests share level.time, attrGlob and g_entities with the game code, so the clock
// has to be moved before a steering call that should see time pass.
constexpr int EF_BOUNCING = 0x1000000;

float Len(const float* v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Rounding can push the cosine of two parallel vectors just past 1, where acos gives NaN, hence
// the clamp. Both vectors should have a length: for a zero vector the 0/0 is a NaN, fmin picks 1
// over it, and the angle reads as 0.
float AngleBetween(const float* a, const float* b)
{
    const float c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (Len(a) * Len(b));
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c))) * 57.29578f;
}

// The distance of the point from the segment a-b.
float SegmentDistance(const float* a, const float* b, const float* p)
{
    float ab[3];
    float ap[3];
    for (int i = 0; i < 3; ++i)
    {
        ab[i] = b[i] - a[i];
        ap[i] = p[i] - a[i];
    }
    const float len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    // t is how far along a-b the nearest point lies, held to 0..1 so that it stays on the segment.
    // From (0,0,0) to (10,0,0) with the point at (13,4,0), t is 1.3, held to 1, and the distance
    // is 5. If a and b are the same, t is 0 and the distance to a results.
    float t = len2 > 0.0f ? (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / len2 : 0.0f;
    t = std::fmax(0.0f, std::fmin(1.0f, t));
    float d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = ap[i] - t * ab[i];
    return Len(d);
}

class MissileSteerTest : public GameScriptTest
{
  protected:
    void SetUp() override
    {
        GameScriptTest::SetUp();
        // The dvar and command systems are shut down and started anew, so the dvars below are
        // registered with the values given here and not found with values from before.
        // Registration has to come after Dvar_Init.
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cbuf_Init();
        Cmd_Init();
        Dvar_Init();
        RegisterMissileDvars();
        Install(CMB_Build(OneBox(-4096, -4096, -16, 4096, 4096, 0)));
        // Empties the table, so the first attractor a test creates gets index 0.
        Missile_InitAttractors();
        rocket_.szInternalName = "rocket";
        rocket_.iProjectileSpeed = 1000;
        rocket_.maxSteeringAccel = 2000.0f;
        grenade_.szInternalName = "grenade";
        grenade_.iProjectileSpeed = 600;
        grenade_.iProjectileSpeedUp = 100;
        grenade_.fuseTime = 3000;
        grenade_.aiFuseTime = 4000;
        // Each surface type gets the same bounce factors, so the expected speeds don't depend on
        // the material of the floor.
        for (int s = 0; s < 31; ++s)
        {
            grenade_.parallelBounce[s] = 0.6f;
            grenade_.perpendicularBounce[s] = 0.3f;
        }
        blob_.szInternalName = "napalmblob";
        blob_.iProjectileSpeed = 800;
        blob_.iProjectileSpeedUp = 50;
        light_.szInternalName = "napalmbloblight";
        // The global table holds plain pointers into this fixture, so the definitions must stay
        // alive as long as the slots are set; TearDown clears them again.
        bg_weaponDefs[1] = &rocket_;
        bg_weaponDefs[2] = &grenade_;
        bg_weaponDefs[3] = &blob_;
        bg_weaponDefs[4] = &light_;
        // The last index is a global outside the fixture. It is saved here and restored in
        // TearDown, and 4 matches the highest slot filled above.
        savedLastWeapon_ = bg_lastParsedWeaponIndex;
        bg_lastParsedWeaponIndex = 4;
    }

    void TearDown() override
    {
        // The slots are emptied before the fixture object and the definitions in it go away.
        for (int i = 1; i <= 4; ++i)
            bg_weaponDefs[i] = nullptr;
        bg_lastParsedWeaponIndex = savedLastWeapon_;
        CM_Shutdown();
        Dvar_Shutdown();
        Cmd_Shutdown();
        Cmd_ComErrorCleanup();
        GameScriptTest::TearDown();
    }

    // The missile tuning knobs at their shipped defaults.
    static void RegisterMissileDvars()
    {
        // Registers a float with a lower limit of 0 and, unless told otherwise, no practical upper
        // limit. The turn deceleration is a share of the speed and is the one given a maximum, 1.
        auto f = [](const char* name, float value, float max = FLT_MAX)
        { return Dvar_RegisterFloat(name, value, 0.0f, max, 0, ""); };
        missileHellfireMaxSlope = f("missileHellfireMaxSlope", 0.5f);
        missileHellfireUpAccel = f("missileHellfireUpAccel", 1000.0f);
        missileJavClimbHeightDirect = f("missileJavClimbHeightDirect", 10000.0f);
        missileJavClimbHeightTop = f("missileJavClimbHeightTop", 15000.0f);
        missileJavClimbAngleDirect = f("missileJavClimbAngleDirect", 85.0f);
        missileJavClimbAngleTop = f("missileJavClimbAngleTop", 50.0f);
        missileJavClimbCeilingDirect = f("missileJavClimbCeilingDirect", 0.0f);
        missileJavClimbCeilingTop = f("missileJavClimbCeilingTop", 3000.0f);
        missileJavTurnRateDirect = f("missileJavTurnRateDirect", 60.0f);
        missileJavTurnRateTop = f("missileJavTurnRateTop", 100.0f);
        missileJavAccelClimb = f("missileJavAccelClimb", 300.0f);
        missileJavAccelDescend = f("missileJavAccelDescend", 3000.0f);
        missileJavSpeedLimitClimb = f("missileJavSpeedLimitClimb", 1000.0f);
        missileJavSpeedLimitDescend = f("missileJavSpeedLimitDescend", 6000.0f);
        missileJavTurnDecel = f("missileJavTurnDecel", 0.05f, 1.0f);
        missileJavClimbToOwner = f("missileJavClimbToOwner", 700.0f);
        missileDebugText = Dvar_RegisterBool("missileDebugText", false, 0, "");
    }

    void Install(std::unique_ptr<CMB_Map> map)
    {
        // The fixture takes ownership first, because CMB_Install is given a raw pointer. The map
        // has to outlive its use by the collision code, and TearDown calls CM_Shutdown while map_
        // still holds it.
        map_ = std::move(map);
        CMB_Install(map_.get());
        CM_ValidateMap();
        CM_InitAllThreadData();
        cm.isInUse = 1;
        CM_ClearWorld();
    }

    // A missile of the weapon at the point, flying at the velocity since now.
    gentity_s* Missile(int weapon, float x, float y, float z, float vx, float vy, float vz,
                       trType_t type = TR_LINEAR)
    {
        gentity_s* ent = G_Spawn();
        ent->s.eType = ET_MISSILE;
        ent->s.weapon = static_cast<uint8_t>(weapon);
        ent->clipmask = MASK_SHOT;
        trajectory_t& pos = ent->s.lerp.pos;
        pos.trType = type;
        // The trajectory starts at the current clock, so flight times count from this call.
        // nextthink is left alone: a test that predicts a landing sets it itself, as the fuse
        // bounds the prediction.
        pos.trTime = level.time;
        const float base[3] = {x, y, z};
        const float vel[3] = {vx, vy, vz};
        for (int i = 0; i < 3; ++i)
        {
            pos.trBase[i] = base[i];
            pos.trDelta[i] = vel[i];
            ent->r.currentOrigin[i] = base[i];
        }
        return ent;
    }

    gentity_s* Target(float x, float y, float z)
    {
        gentity_s* ent = G_Spawn();
        const float at[3] = {x, y, z};
        for (int i = 0; i < 3; ++i)
        {
            // Both places a position can be read from are set, so it makes no difference which one
            // the tested code uses.
            ent->r.currentOrigin[i] = at[i];
            ent->s.lerp.pos.trBase[i] = at[i];
        }
        return ent;
    }

    // One server frame of a self-steered missile: the steering, then the move along the velocity.
    static void Fly(gentity_s* m)
    {
        // The clock moves first, so the steering sees the new frame's time; the move then uses the
        // velocity it has just set. 0.05 is the 50 ms frame in seconds, so 1000 units per second
        // is 50 units a call. No trace is done: a missile flown this way passes through the floor.
        level.time += 50;
        GuidedMissileSteering(m);
        for (int i = 0; i < 3; ++i)
        {
            m->s.lerp.pos.trBase[i] += 0.05f * m->s.lerp.pos.trDelta[i];
            m->r.currentOrigin[i] = m->s.lerp.pos.trBase[i];
        }
    }

    std::unique_ptr<CMB_Map> map_;
    WeaponDef rocket_{};
    WeaponDef grenade_{};
    WeaponDef blob_{};
    WeaponDef light_{};
    unsigned int savedLastWeapon_ = 0;
};

// ---- attractors and repulsors --------------------------------------------------------------------------

TEST_F(MissileSteerTest, ScriptsFillTheTableUpToItsLimitAndDeletingMakesRoomAtTheLowestIndex)
{
    // 33 calls against a table of 32: indices 0 to 31 come back and the last call fails. The loop
    // counter is also the x coordinate, so slot 5 must hold x 5.
    RunLevel(
        "main() { for (i = 0; i < 33; i++) record(missile_createattractororigin((i, 0, 0), 100, 500)); }\n",
        &g_entities[0]);
    // The failed call returns nothing to record.
    ASSERT_EQ(Scr_TestLog().size(), 33u);
    EXPECT_EQ(Scr_TestLog()[31], "31");
    EXPECT_EQ(Scr_TestLog()[32], "undefined");
    EXPECT_EQ(RuntimeErrors().size(), 1u);
    EXPECT_NE(PrintHistory().find("Ran out of attractor/repulsors.  Max allowed: 32"), std::string::npos);
    EXPECT_EQ(attrGlob[5].origin[0], 5.0f);
    EXPECT_TRUE(attrGlob[5].isAttractor);

    // The table keeps its contents between the two scripts. 7 is freed before 3, yet the new
    // repulsor gets 3, so the lowest free index decides and not the order of deletion.
    RunLevel("main() { missile_deleteattractor(7); missile_deleteattractor(3); "
             "record(missile_createrepulsororigin((1, 2, 3), 50, 9)); }\n",
             &g_entities[0]);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"3"});
    EXPECT_FALSE(attrGlob[3].isAttractor);
    EXPECT_EQ(attrGlob[3].entnum, ATTRACTOR_ENTNUM_NONE);
    EXPECT_FALSE(attrGlob[7].inUse);
}

TEST_F(MissileSteerTest, BadRangeOrIndexIsAParameterErrorAndTakesNoSlot)
{
    // A maximum distance of 0 is refused before a slot is taken. For deletion, 32 is the first
    // index past the table and -1 the first below it.
    RunLevel("main() { record(missile_createattractororigin((0, 0, 0), 100, 0)); }\n", &g_entities[0]);
    EXPECT_EQ(Scr_TestLog(), std::vector<std::string>{"undefined"});
    EXPECT_FALSE(attrGlob[0].inUse);
    EXPECT_NE(PrintHistory().find("maxDist must be greater than zero"), std::string::npos);

    RunLevel("main() { missile_deleteattractor(32); }\n", &g_entities[0]);
    EXPECT_NE(PrintHistory().find("Invalid attractor or repulsor"), std::string::npos);
    RunLevel("main() { missile_deleteattractor(-1); }\n", &g_entities[0]);
    EXPECT_NE(PrintHistory().find("Invalid attractor or repulsor"), std::string::npos);
}

TEST_F(MissileSteerTest, FreeingTheCarrierFreesItsSlotsButAPointOutlivesEveryEntity)
{
    gentity_s* carrier = Spawn("script_model", "carrier");
    // The carrier holds slots 0 and 2 with the fixed point between them, so freeing the entity
    // must go on past a slot that isn't its own.
    RunLevel(
        "main() { c = getent(\"carrier\", \"targetname\"); record(missile_createattractorent(c, 10, 100)); "
        "record(missile_createattractororigin((0, 0, 0), 10, 100)); "
        "record(missile_createrepulsorent(c, 10, 100)); }\n",
        &g_entities[0]);
    EXPECT_EQ(Scr_TestLog(), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_TRUE(carrier->flags & FL_MISSILE_ATTRACTOR);
    EXPECT_EQ(attrGlob[2].entnum, carrier - g_entities);
    G_FreeEntity(carrier);
    EXPECT_FALSE(attrGlob[0].inUse);
    EXPECT_TRUE(attrGlob[1].inUse);
    EXPECT_FALSE(attrGlob[2].inUse);
}

TEST_F(MissileSteerTest, AttractorPullsSidewaysWithinItsLimitAndKeepsTheSpeed)
{
    rocket_.iProjectileSpeed = 1000;
    gentity_s* m = Missile(1, 0, 0, 100, 1000, 0, 0);
    // Dead ahead: nothing to do.
    attrGlob[0] = {true, true, ATTRACTOR_ENTNUM_NONE, {500, 0, 100}, 1e6f, 2000};
    Missile_ApplyAttractorsRepulsors(m);
    EXPECT_EQ(m->s.lerp.pos.trDelta[1], 0.0f);
    EXPECT_EQ(m->s.lerp.pos.trDelta[0], 1000.0f);

    // To the left (+y), 500 ahead and 100 aside, far inside the range: the law's force, but capped.
    struct Case
    {
        float strength;
        float expectedForce;
    };
    // Worked for strength 1000: the distance is 509.9, so 1 - 509.9 / 2000 = 0.745. The angle off
    // the path is 0.197 radians, 0.126 of a quarter turn, which makes a force of about 94.
    const float dist = std::sqrt(500.0f * 500.0f + 100.0f * 100.0f);
    const float angle = std::atan(100.0f / 500.0f) * 2.0f / 3.14159265f;
    // The cap is 20 x 1000 x 0.2 = 4000. Over one 0.05 s frame this adds 200 sideways to 1000
    // forward, the slope of 100 to 500 at which the centre lies, so a strong attractor turns the
    // missile onto its centre and not past it.
    const float cap = 20.0f * 1000.0f * 100.0f / 500.0f;
    for (const Case& c : {Case{1000.0f, (1.0f - dist / 2000.0f) * 1000.0f * angle}, Case{1e7f, cap}})
    {
        m->s.lerp.pos.trDelta[0] = 1000.0f;
        m->s.lerp.pos.trDelta[1] = 0.0f;
        m->s.lerp.pos.trDelta[2] = 0.0f;
        attrGlob[0] = {true, true, ATTRACTOR_ENTNUM_NONE, {500, 100, 100}, c.strength, 2000};
        Missile_ApplyAttractorsRepulsors(m);
        const float* v = m->s.lerp.pos.trDelta;
        EXPECT_NEAR(Len(v), 1000.0f, 0.05f);
        // The force acts for 0.05 s across the flight, then the velocity is brought back to its
        // old length. The heading therefore changes by the arctangent of sideways over forward
        // speed: 0.05 x 94 / 1000, about 0.0047 radians.
        const float expectedHeading = std::atan2(0.05f * c.expectedForce, 1000.0f);
        EXPECT_NEAR(std::atan2(v[1], v[0]), expectedHeading, 1e-4f) << c.strength;
        EXPECT_EQ(v[2], 0.0f);
        EXPECT_NEAR(m->s.lerp.apos.trBase[1], expectedHeading * 57.29578f, 1e-2f);
    }

    // Out of range, or behind: nothing.
    struct Far
    {
        float x;
        float maxDist;
    };
    // The first centre is 510 units away, beyond its range of 400. The second is well within range
    // but behind the missile.
    for (const Far& f : {Far{500, 400}, Far{-500, 2000}})
    {
        m->s.lerp.pos.trDelta[0] = 1000.0f;
        m->s.lerp.pos.trDelta[1] = 0.0f;
        attrGlob[0] = {true, true, ATTRACTOR_ENTNUM_NONE, {f.x, 100, 100}, 1e6f, f.maxDist};
        Missile_ApplyAttractorsRepulsors(m);
        EXPECT_EQ(m->s.lerp.pos.trDelta[1], 0.0f) << f.x;
    }
}

TEST_F(MissileSteerTest, RepulsorPushesAwayButNeverDown)
{
    struct Case
    {
        float centre[3];
        float sign[3]; // expected direction of the change: -1, 0, +1 per axis
    };
    // The missile flies at z 100. A centre at z 150 would push it down if the push were simply
    // away from it; the expected sign is up, so a repulsor doesn't drive a missile into the
    // ground.
    const Case cases[] = {
        {{500, 0, 100}, {0, 0, 1}},    // dead ahead: straight up
        {{500, 0, 150}, {0, 0, 1}},    // above: up too
        {{500, 0, 50}, {0, 0, 1}},     // below: away, which is up
        {{500, 100, 100}, {0, -1, 0}}, // to the left: to the right
    };
    for (const Case& c : cases)
    {
        Missile_InitAttractors();
        gentity_s* m = Missile(1, 0, 0, 100, 1000, 0, 0);
        // Slot 4 has free slots before it, so a search that stopped at the first free slot would
        // miss it.
        attrGlob[4] = {true, false, ATTRACTOR_ENTNUM_NONE, {c.centre[0], c.centre[1], c.centre[2]},
                       1000, 2000};
        Missile_ApplyAttractorsRepulsors(m);
        const float* v = m->s.lerp.pos.trDelta;
        EXPECT_NEAR(Len(v), 1000.0f, 0.05f);
        // The x axis is left out: the speed is kept, so forward speed falls a little whenever the
        // missile is turned.
        for (int i = 1; i < 3; ++i)
        {
            if (c.sign[i] == 0.0f)
                EXPECT_NEAR(v[i], 0.0f, 1e-3f) << c.centre[2] << " axis " << i;
            else
                EXPECT_GT(v[i] * c.sign[i], 1.0f) << c.centre[2] << " axis " << i;
        }
        G_FreeEntity(m);
    }
}

TEST_F(MissileSteerTest, SaveAndLoadKeepEverySlotAtItsIndex)
{
    StaticPools_ResetPhysicalMemory();
    // The memory file writes into this buffer, so the test can't go on without it; it is released
    // at the end, before the physical memory is reset.
    ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
    attrGlob[7] = {true, true, 12, {1.5f, -2, 3}, 250.0f, 640.0f};
    attrGlob[31] = {true, false, ATTRACTOR_ENTNUM_NONE, {9, 8, 7}, -5.0f, 1.0f};
    const AttractorRepulsor_t seven = attrGlob[7];
    const AttractorRepulsor_t last = attrGlob[31];
    MemoryFile file{};
    file.filename = "save.svg";
    MemFile_InitForWriting(&file, false, true, false);
    Missile_SaveAttractors(&file);
    MemFile_StartSegment(&file, -1);
    MemFile_InitForReading(&file, false, false);
    // One flag byte for each of the 32 slots, plus a 28-byte record for the two in use: 4 bytes
    // for the two bools and padding, 4 for the entity, 12 for the origin and 4 each for strength
    // and range.
    std::vector<uint8_t> bytes(32 + 2 * 28);
    MemFile_ReadData(&file, static_cast<int>(bytes.size()), bytes.data());
    // Slot 7 follows seven free-slot flags; its record keeps the padding 0 and holds every number
    // big-endian: entity 12, the origin, the strength and the distance.
    const std::vector<uint8_t> seventh(bytes.begin() + 7, bytes.begin() + 7 + 1 + 28);
    const std::vector<uint8_t> wantSeventh = {
        1,                   // used
        1,    1,    0, 0,    // in use, an attractor, padding
        0,    0,    0, 0x0C, // entity 12
        0x3F, 0xC0, 0, 0,    // 1.5
        0xC0, 0,    0, 0,    // -2
        0x40, 0x40, 0, 0,    // 3
        0x43, 0x7A, 0, 0,    // strength 250
        0x44, 0x20, 0, 0,    // range 640
    };
    EXPECT_EQ(seventh, wantSeventh);
    // Slot 7 starts at byte 7 and takes 1 + 28 bytes, and slots 8 to 30 add 23 zero flags. That
    // puts slot 31's flag at byte 59 and its record at 60, with the entity 4 bytes into it.
    EXPECT_EQ(bytes[7 + 29 + 23], 1) << "slot 31's flag";
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 60 + 4, bytes.begin() + 60 + 8),
              std::vector<uint8_t>({0, 0, 0x03, 0xFF}))
        << "a fixed point's entity 1023";

    Missile_InitAttractors();
    attrGlob[0] = {true, true, ATTRACTOR_ENTNUM_NONE, {}, 1, 1}; // not in the save: gone after the load
    MemFile_InitForWriting(&file, false, true, false);
    // The bytes checked above are written back unchanged, so the load is tested on exactly that
    // layout. The table was emptied before, so slots 7 and 31 can get their values from the load
    // alone.
    MemFile_WriteData(&file, static_cast<int>(bytes.size()), bytes.data());
    MemFile_StartSegment(&file, -1);
    MemFile_InitForReading(&file, false, false);
    Missile_LoadAttractors(&file);
    EXPECT_FALSE(attrGlob[0].inUse);
    // Field by field: the padding a load leaves is not the record's.
    const auto same = [](const AttractorRepulsor_t& a, const AttractorRepulsor_t& b) {
        return a.inUse == b.inUse && a.isAttractor == b.isAttractor && a.entnum == b.entnum &&
               !std::memcmp(a.origin, b.origin, sizeof(a.origin)) && a.strength == b.strength &&
               a.maxDist == b.maxDist;
    };
    EXPECT_TRUE(same(attrGlob[7], seven));
    EXPECT_TRUE(same(attrGlob[31], last));
    MemFile_FreeSaveBuffer();
    StaticPools_ResetPhysicalMemory();
}

// ---- guided steering -----------------------------------------------------------------------------------

TEST_F(MissileSteerTest, GuidedRocketWaitsForItsAccelerationAndATarget)
{
    rocket_.guidedMissileType = MISSILE_GUIDANCE_SIDEWINDER;
    rocket_.timeToAccelerate = 0.5f;
    gentity_s* m = Missile(1, 0, 0, 100, 1000, 0, 0);
    GuidedMissileSteering(m); // no target
    EXPECT_EQ(m->s.lerp.pos.trDelta[1], 0.0f);
    m->missileTargetEnt.setEnt(Target(2000, 3000, 100));
    // The missile is 450 ms old here and must still fly straight. 50 ms later its age equals the
    // 0.5 s of timeToAccelerate, and equality is enough to start steering.
    level.time += 450;
    GuidedMissileSteering(m);
    EXPECT_EQ(m->s.lerp.pos.trDelta[1], 0.0f);
    level.time += 50;
    GuidedMissileSteering(m);
    EXPECT_GT(m->s.lerp.pos.trDelta[1], 0.0f);
}

TEST_F(MissileSteerTest, HorizontalSteeringFollowsTheTurningCircle)
{
    rocket_.guidedMissileType = MISSILE_GUIDANCE_BALLISTIC;
    rocket_.iProjectileSpeed = 1000;
    // The tightest circle is speed squared over acceleration: 1,000,000 / 2000 = 500.
    rocket_.maxSteeringAccel = 2000.0f; // the tightest circle: 500; behind, 560
    const float right[3] = {0, -1, 0};  // flying along +x
    // The circle that touches the flight line and passes through the target has the radius (x² +
    // y²) / (2y). For (3000, -400) that is -11450, and 2 x 1,000,000 / -11450 gives about -175,
    // the minus meaning against right.
    auto circle = [](float x, float y) { return 2.0f * 1e6f / ((x * x + y * y) / (2.0f * y)); };
    struct Case
    {
        float rel[2];
        float expected; // acceleration along right
    };
    // Radius decides ahead of the missile. (300, -400) gives 250000 / 800 = 312, tighter than 500,
    // so it doesn't turn yet. (600, -400) gives 650, which fits, but the law asks for 3077 and is
    // cut to 2000.
    const Case cases[] = {
        {{3000, 0}, 0},                     // dead ahead
        {{3000, -400}, circle(3000, -400)}, // ahead on the left, wide circle
        {{300, -400}, 0},                   // ahead, circle of 312: too tight
        {{600, -400}, -2000},               // ahead, circle of 650: past the acceleration
        {{-3000, 100}, 2000},               // behind, far: full turn to its side
        {{-3000, -100}, -2000},
        {{-100, 100}, 0}, // behind, near: fly on until the turn fits
    };
    gentity_s* m = Missile(1, 0, 0, 0, 1000, 0, 0);
    for (const Case& c : cases)
    {
        float steer[3] = {0, 0, 0};
        const float rel[3] = {c.rel[0], c.rel[1], 0};
        MissileHorzSteerToTarget(m, right, rel, 1000.0f, steer);
        EXPECT_NEAR(steer[0], 0.0f, 1e-3f);
        // rel is in the missile's own frame, forward and then right, while steer is in world axes.
        // Right is -y here, so the expected value changes its sign.
        EXPECT_NEAR(steer[1], -c.expected, std::fabs(c.expected) * 1e-4f + 1e-3f)
            << c.rel[0] << " " << c.rel[1];
    }
}

TEST_F(MissileSteerTest, BallisticRocketOnlyTurnsAndSidewinderAlsoClimbsToTheTarget)
{
    rocket_.guidedMissileType = MISSILE_GUIDANCE_BALLISTIC;
    gentity_s* m = Missile(1, 0, 0, 100, 1000, 0, 0);
    m->missileTargetEnt.setEnt(Target(3000, 1000, 900));
    // The target is 800 units higher and also off to the side. The ballistic kind turns towards it
    // but leaves the vertical speed at exactly 0.
    Fly(m);
    EXPECT_EQ(m->s.lerp.pos.trDelta[2], 0.0f);
    EXPECT_GT(m->s.lerp.pos.trDelta[1], 0.0f);

    rocket_.guidedMissileType = MISSILE_GUIDANCE_SIDEWINDER;
    gentity_s* s = Missile(1, 0, 0, 100, 1000, 0, 0);
    gentity_s* target = Target(3000, 0, 900);
    s->missileTargetEnt.setEnt(target);
    // The vertical law: 20 x (the rate that arrives together with the approach - now), clamped.
    float steer[3] = {0, 0, 0};
    const float relDir[2] = {1, 0};
    // At 1000 units per second the 3000 units take 3 s, so a height of 150 needs a climb of 50 per
    // second. Coming from 0, the factor 20 reaches that in one 0.05 s frame: 20 x 50 = 1000, below
    // the limit of 2000.
    MissileVerticalSteerToTarget(s, relDir, 3000, 150, 1000, steer);
    EXPECT_NEAR(steer[2], 20.0f * (150.0f * 1000.0f / 3000.0f), 1e-2f);
    // A height of 800 asks for 20 x 267 = 5333 and is held at 2000. steer[2] still held 1000 from
    // the call before, so the result is written over it and not added.
    MissileVerticalSteerToTarget(s, relDir, 3000, 800, 1000, steer);
    EXPECT_EQ(steer[2], 2000.0f); // clamped to the steering acceleration
    const float behind[2] = {-1, 0};
    // Cleared by hand, so that a value left by the previous call can't be taken for the result of
    // this one.
    steer[2] = 0;
    MissileVerticalSteerToTarget(s, behind, 3000, 800, 1000, steer);
    EXPECT_EQ(steer[2], 0.0f);
    // In flight it homes in: after enough frames it passes close to the target.
    float closest = 1e9f;
    // Positions are sampled once a frame, about 50 units apart at 1000 units per second. The
    // nearest sample can be some 25 units from the real point of closest approach, and the limit
    // of 60 leaves room for that.
    for (int i = 0; i < 200; ++i)
    {
        Fly(s);
        float d[3];
        for (int k = 0; k < 3; ++k)
            d[k] = target->r.currentOrigin[k] - s->s.lerp.pos.trBase[k];
        closest = std::fmin(closest, Len(d));
    }
    EXPECT_LT(closest, 60.0f);
}

TEST_F(MissileSteerTest, HellfireClimbsWithinItsLimitsThenNeverClimbsInThatModeAgain)
{
    rocket_.guidedMissileType = MISSILE_GUIDANCE_HELLFIRE;
    rocket_.maxSteeringAccel = 400.0f;
    gentity_s* m = Missile(1, 0, 0, 100, 1000, 0, 0);
    m->missileTargetEnt.setEnt(Target(8000, 0, 100));
    float previousVz = 0.0f;
    int climbFrames = 0;
    // For this kind trDuration serves as the mode: 0 while it may climb, 1 once the climb is over.
    // The 400 frames bound the loop if the switch doesn't come; the assertion after it then fails.
    while (m->s.lerp.pos.trDuration == 0 && climbFrames < 400)
    {
        Fly(m);
        const float* v = m->s.lerp.pos.trDelta;
        // At most the up acceleration per frame and at most the slope limit of the horizontal speed.
        EXPECT_LE(v[2] - previousVz, 0.05f * 1000.0f + 1e-2f);
        // With 1000 units per second level, the slope limit allows a climb of 500, reached in
        // steps of at most 50 a frame.
        EXPECT_LE(v[2], 0.5f * std::sqrt(v[0] * v[0] + v[1] * v[1]) + 1e-2f);
        previousVz = v[2];
        ++climbFrames;
    }
    ASSERT_EQ(m->s.lerp.pos.trDuration, 1);
    EXPECT_GT(climbFrames, 1);
    EXPECT_GT(m->s.lerp.pos.trBase[2], 100.0f);
    for (int i = 0; i < 20; ++i)
    {
        Fly(m);
        EXPECT_EQ(m->s.lerp.pos.trDuration, 1);
    }
}

// ---- the javelin ---------------------------------------------------------------------------------------

TEST_F(MissileSteerTest, JavelinSoftLaunchesThenClimbsAndDivesOntoTheTarget)
{
    rocket_.guidedMissileType = MISSILE_GUIDANCE_JAVELIN;
    rocket_.projIgnitionDelay = 200;
    gentity_s* owner = Target(0, 0, 60);
    gentity_s* target = Target(6000, 0, 0);
    for (MissileFlightMode mode : {MISSILEFLIGHTMODE_TOP, MISSILEFLIGHTMODE_DIRECT})
    {
        // The soft launch is a plain ballistic arc, 300 forward and 200 up, until the ignition
        // delay of 200 ms is over. After 150 ms the stage must be unchanged; at 200 ms the ascent
        // begins.
        gentity_s* m = Missile(1, 0, 0, 60, 300, 0, 200, TR_GRAVITY);
        m->missile.stage = MISSILESTAGE_SOFTLAUNCH;
        m->missile.flightMode = mode;
        m->s.lerp.u.missile.launchTime = level.time;
        m->r.ownerNum.setEnt(owner);
        m->missileTargetEnt.setEnt(target);
        level.time += 150;
        GuidedMissileSteering(m);
        EXPECT_EQ(m->missile.stage, MISSILESTAGE_SOFTLAUNCH);
        EXPECT_EQ(m->s.lerp.pos.trType, TR_GRAVITY);
        // No code here moves the missile along its arc, so its place is set by hand. The
        // trajectory must restart from this height of 75 and not from the launch height of 60
        // still in trBase.
        m->r.currentOrigin[2] = 75.0f; // where the arc has brought it
        level.time += 50;
        GuidedMissileSteering(m);
        EXPECT_EQ(m->missile.stage, MISSILESTAGE_ASCENT);
        EXPECT_EQ(m->s.lerp.pos.trType, TR_INTERPOLATE);
        EXPECT_EQ(m->s.lerp.pos.trBase[2], 75.0f);

        float top = 0.0f;
        float climbSpeed = 0.0f;
        float diveSpeed = 0.0f;
        int frames = 0;
        float closest = 1e9f;
        while (closest > 100.0f && frames < 4000)
        {
            const MissileStage before = m->missile.stage;
            float from[3];
            // The start of the step is copied first, because Fly overwrites trBase and the segment
            // check below needs both ends.
            std::memcpy(from, m->s.lerp.pos.trBase, sizeof(from));
            Fly(m);
            ++frames;
            top = std::fmax(top, m->s.lerp.pos.trBase[2]);
            if (m->missile.stage == MISSILESTAGE_ASCENT)
                climbSpeed = std::fmax(climbSpeed, Len(m->s.lerp.pos.trDelta));
            else
                diveSpeed = std::fmax(diveSpeed, Len(m->s.lerp.pos.trDelta));
            EXPECT_GE(m->missile.stage, before); // no way back
            // In the dive a frame can cover 0.05 x 6000 = 300 units, enough to leap over the whole
            // 100-unit range. Measuring to the path flown, and not to its end point, catches the
            // pass.
            closest =
                std::fmin(closest, SegmentDistance(from, m->s.lerp.pos.trBase, target->r.currentOrigin));
        }
        EXPECT_LE(closest, 100.0f) << mode;
        EXPECT_EQ(m->missile.stage, MISSILESTAGE_DESCENT);
        // The speeds were sorted by the stage after each frame's steering, so each is compared
        // with the limit of its own stage. The dive must also get faster than the climb may be.
        EXPECT_LE(climbSpeed, 1000.0f + 1e-2f);
        EXPECT_LE(diveSpeed, 6000.0f + 1e-2f);
        EXPECT_GT(diveSpeed, 1000.0f);
        if (mode == MISSILEFLIGHTMODE_TOP)
            EXPECT_GT(top, 3000.0f); // above the top-attack ceiling before it dives
        else
            EXPECT_GT(top, 100.0f);
        G_FreeEntity(m);
    }
}

TEST_F(MissileSteerTest, JavelinTurnsAtItsRateAndSlowsWhileTurning)
{
    gentity_s* m = Missile(1, 0, 0, 100, 500, 0, 0);
    m->missile.stage = MISSILESTAGE_DESCENT;
    const float back[3] = {-1, 0, 0};
    for (MissileFlightMode mode : {MISSILEFLIGHTMODE_DIRECT, MISSILEFLIGHTMODE_TOP})
    {
        m->missile.flightMode = mode;
        const float rate = mode == MISSILEFLIGHTMODE_TOP ? 100.0f : 60.0f;
        EXPECT_EQ(JavelinMaxDPS(m), rate);
        const float vel[3] = {500, 0, 0};
        const float slightlyOff[3] = {-1, 0.02f, 0}; // not exactly opposite, so the arc is defined
        float target[3];
        Vec3NormalizeTo(slightlyOff, target);
        float out[3];
        JavelinRotateVelocity(m, vel, target, out);
        const float turned = AngleBetween(vel, out);
        // One frame allows the turn rate times 0.05 s: 5 degrees in top mode and 3 in direct mode,
        // out of a wanted turn of nearly 180.
        EXPECT_NEAR(turned, 180.0f * rate / (180.0f / 0.05f), 0.5f) << mode;
        const float turn = 180.0f * (1.0f - 0.5f * (1.0f + target[0]));
        // The loss grows with the wanted turn: almost 180 degrees costs almost the full 5 percent,
        // so 500 drops to about 475.
        EXPECT_NEAR(Len(out), 500.0f * (1.0f - turn / 180.0f * 0.05f), 0.05f); // no speed gain, decel
    }
    // Aligned: speed grows toward the limit of the stage.
    float vel[3] = {990, 0, 0};
    const float ahead[3] = {1, 0, 0};
    m->missile.stage = MISSILESTAGE_ASCENT;
    // Climb acceleration adds 300 x 0.05 = 15, and 1005 is held at 1000. In the descent 3000 x
    // 0.05 = 150 takes 5900 to 6050, held at 6000. The same array is input and output, so the
    // function must cope with that.
    JavelinRotateVelocity(m, vel, ahead, vel);
    EXPECT_FLOAT_EQ(vel[0], 1000.0f);
    m->missile.stage = MISSILESTAGE_DESCENT;
    vel[0] = 5900.0f;
    JavelinRotateVelocity(m, vel, ahead, vel);
    EXPECT_FLOAT_EQ(vel[0], 6000.0f);
    float dir[3];
    EXPECT_FLOAT_EQ(JavelinRotateDir(m, ahead, back, dir), 180.0f);
}

TEST_F(MissileSteerTest, JavelinClimbEndsAboveTheCeilingWhenSteepOrClose)
{
    gentity_s* m = Missile(1, 0, 0, 0, 1000, 0, 0);
    m->missile.flightMode = MISSILEFLIGHTMODE_DIRECT;
    struct Case
    {
        float missile[3];
        float aim[3];
        bool end;
    };
    // The angles are measured from straight down to the line towards the aim point: atan(300 /
    // 500) is 31 degrees, atan(2000 / 500) is 76. Direct mode ends the climb below 85 degrees or
    // within 400 units, provided the missile is above the ceiling, which is 0 here.
    const Case cases[] = {
        {{0, 0, 500}, {300, 0, 0}, true},    // steep (31 degrees) and close
        {{0, 0, 500}, {2000, 0, 0}, true},   // 76 degrees: steep enough for 85
        {{0, 0, 500}, {10000, 0, 0}, false}, // 87 degrees and far
        {{0, 0, 20}, {300, 0, 0}, true},     // 86 degrees but within 400
        {{0, 0, 0}, {300, 0, 0}, false},     // at the target's height: not above the ceiling
        {{0, 0, 10}, {5000, 0, 10}, false},  // level with it: 90 degrees, never steep enough
    };
    for (const Case& c : cases)
    {
        for (int i = 0; i < 3; ++i)
            m->s.lerp.pos.trBase[i] = c.missile[i];
        EXPECT_EQ(JavelinClimbEnd(m, c.aim), c.end) << c.aim[0] << " " << c.missile[2];
    }
    // Top mode: the ceiling of 3000 comes first.
    m->missile.flightMode = MISSILEFLIGHTMODE_TOP;
    // Nearly above the target, the angle and the distance would both end the climb, so the height
    // alone decides: 2900 is under the ceiling and 3100 over it.
    const float near[3] = {100, 0, 0};
    m->s.lerp.pos.trBase[2] = 2900;
    EXPECT_FALSE(JavelinClimbEnd(m, near));
    m->s.lerp.pos.trBase[2] = 3100;
    EXPECT_TRUE(JavelinClimbEnd(m, near));
}

// ---- landing prediction --------------------------------------------------------------------------------

TEST_F(MissileSteerTest, PredictionOfAStillGrenadeIsItsPositionAndItsFuse)
{
    gentity_s* g = Missile(2, 10, 20, 300, 0, 0, 0, TR_STATIONARY);
    g->s.lerp.eFlags |= EF_BOUNCING;
    g->nextthink = level.time + 2500;
    float land[3] = {};
    int rest = 0;
    // The fuse ends at 2500 ms, before the 3000 ms asked for, so the prediction stops there. A
    // grenade that doesn't move or rest earlier reports the same time for both results.
    EXPECT_EQ(G_PredictMissile(g, 3000, land, 1, &rest), level.time + 2500);
    EXPECT_EQ(land[0], 10.0f);
    EXPECT_EQ(land[1], 20.0f);
    EXPECT_EQ(land[2], 300.0f);
    EXPECT_EQ(rest, level.time + 2500);
}

TEST_F(MissileSteerTest, PredictionOfARocketStopsAtItsFirstHit)
{
    gentity_s* r = Missile(1, 0, 0, 200, 0, 0, -1000);
    r->nextthink = level.time + 10000;
    float land[3] = {};
    int rest = 0;
    const int stopped = G_PredictMissile(r, 3000, land, 1, &rest);
    // 200 units at 1000 per second in steps of 66 ms: the fifth step reaches the floor.
    EXPECT_EQ(stopped, level.time + 4 * 66);
    EXPECT_EQ(rest, stopped);
    EXPECT_NEAR(land[2], 1.5f, 0.5f);
}

TEST_F(MissileSteerTest, PredictionSkipsAFirstStepInSolid)
{
    // A moment ago it was inside the floor; now it flies up and out.
    gentity_s* r = Missile(1, 0, 0, 5, 0, 0, 200);
    r->nextthink = level.time + 10000;
    float land[3] = {};
    int rest = 0;
    // The steps lie at 0, 66 and so on to 594 ms, and the span ends at 660. The position is that
    // of the last step, 5 + 0.2 x 594 = 123.8, while the returned time is the end of the span.
    // Nothing stopped the rocket, so rest falls back to its think time.
    EXPECT_EQ(G_PredictMissile(r, 660, land, 0, &rest), level.time + 660);
    EXPECT_NEAR(land[2], 5.0f + 0.2f * 594.0f, 1e-3f);
    EXPECT_EQ(rest, r->nextthink);
}

TEST_F(MissileSteerTest, PredictionBouncesAGrenadeToRestWithoutTouchingIt)
{
    gentity_s* g = Missile(2, 0, 0, 100, 300, 0, 200, TR_GRAVITY);
    g->s.lerp.eFlags |= EF_BOUNCING;
    g->nextthink = level.time + 5000;
    // A byte-for-byte copy of the entity. The prediction has to work on its own trajectory, as a
    // change to the real grenade would alter its flight.
    std::vector<uint8_t> before(sizeof(gentity_s));
    std::memcpy(before.data(), static_cast<const void*>(g), sizeof(gentity_s));
    float land[3] = {};
    int rest = 0;
    // The two times differ here: the return value is the end of the predicted span, rest the
    // moment the grenade stopped moving. A rest later than the first 66 ms step shows that it flew
    // before that.
    EXPECT_EQ(G_PredictMissile(g, 5000, land, 1, &rest), level.time + 5000);
    EXPECT_LT(rest, level.time + 5000);
    EXPECT_GT(rest, level.time + 66);
    EXPECT_GT(land[0], 200.0f);
    EXPECT_NEAR(land[2], 1.5f, 0.6f);
    EXPECT_EQ(std::memcmp(before.data(), static_cast<const void*>(g), sizeof(gentity_s)), 0);

    // Not allowed to bounce: it stops at its first touch, earlier and nearer.
    float first[3] = {};
    int firstRest = 0;
    // With the bounce argument at 0 the first contact ends the prediction, so both times agree and
    // the grenade gets less far than when it bounces on.
    const int stopped = G_PredictMissile(g, 5000, first, 0, &firstRest);
    EXPECT_EQ(stopped, firstRest);
    EXPECT_LT(first[0], land[0]);
    EXPECT_LE(firstRest, rest);
}

TEST_F(MissileSteerTest, ThePredictedLandingIsWhereTheFlightItselfComesToRest)
{
    gentity_s* g = Missile(2, 0, 0, 100, 300, 0, 200, TR_GRAVITY);
    g->s.lerp.eFlags |= EF_BOUNCING;
    g->nextthink = level.time + 5000;
    float land[3] = {};
    int rest = 0;
    ASSERT_EQ(G_PredictMissile(g, 5000, land, 1, &rest), level.time + 5000);

    // The same grenade flown frame by frame by the server until it lies still.
    int restedAt = 0;
    // At most 100 frames of 50 ms, the same 5 seconds as the fuse. The loop ends in the frame in
    // which the trajectory becomes stationary.
    for (int frame = 0; frame < 100 && !restedAt; ++frame)
    {
        // The old time is kept before the clock moves, so that the missile's frame has a span to
        // cover.
        level.previousTime = level.time;
        level.time += 50;
        G_RunMissile(g);
        if (g->s.lerp.pos.trType == TR_STATIONARY)
            restedAt = level.time;
    }
    ASSERT_NE(restedAt, 0) << "the grenade never came to rest";
    // The server moves in 50 ms steps and the prediction in 66 ms steps, so bounces are met at
    // slightly different moments. The 2 units and 100 ms allow for that difference.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(g->r.currentOrigin[i], land[i], 2.0f) << i;
    EXPECT_NEAR(restedAt, rest, 100);
}

TEST_F(MissileSteerTest, PredictedBounceMirrorsDampsAndNudgesOffTheSurface)
{
    gentity_s* g = Missile(2, 0, 0, 0, 0, 0, 0);
    struct Case
    {
        bool bouncing;
        float normal[3];
        float vel[3];
        float delta[3]; // expected after the bounce
        float baseZ;    // expected trBase z from an origin at z 10
        bool rests;
    };
    // For the first case the speed is 500 and 400 of it goes into the surface, which gives the
    // 0.8. The damping runs from the parallel factor 0.6 towards the perpendicular 0.3, and 0.36 x
    // (300, 400) is (108, 144).
    const Case cases[] = {
        // A grenade on a floor: mirrored, then 0.6 + 0.8 x (0.3 - 0.6) = 0.36 of it; no nudge upward.
        {true, {0, 0, 1}, {300, 0, -400}, {108, 0, 144}, 10.0f, false},
        // Under a ceiling: the nudge down is kept.
        {true, {0, 0, -1}, {300, 0, 400}, {108, 0, -144}, 9.9f, false},
        // Slow on a floor: at rest where it touched.
        {true, {0, 0, 1}, {30, 0, -40}, {0, 0, 0}, 0.0f, true},
        // Not a bouncing missile: mirrored at full speed, never at rest.
        {false, {0, 0, 1}, {30, 0, -40}, {30, 0, 40}, 10.0f, false},
    };
    for (const Case& c : cases)
    {
        g->s.lerp.eFlags = c.bouncing ? EF_BOUNCING : 0;
        trajectory_t pos{};
        pos.trType = TR_LINEAR;
        pos.trTime = level.time;
        std::memcpy(pos.trDelta, c.vel, sizeof(c.vel));
        trace_t trace{};
        trace.normal = hybrid_vector(c.normal);
        trace.fraction = 0.5f;
        // Origin and end point differ in height, 10 against 0, so the base shows which was used: a
        // missile that bounces restarts from the origin, one that rests stays at the end point.
        float origin[3] = {5, 0, 10};
        float endpos[3] = {5, 0, 0};
        PredictBounceMissile(g, &pos, &trace, level.time + 66, level.time, origin, endpos);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(pos.trDelta[i], c.delta[i], 1e-2f) << c.vel[2] << " " << c.normal[2];
        EXPECT_NEAR(pos.trBase[2], c.baseZ, 1e-4f) << c.vel[2] << " " << c.normal[2];
        EXPECT_EQ(pos.trType == TR_STATIONARY, c.rests);
        if (!c.rests)
        {
            // The new path starts at the time of the step's end, which is passed in; a later
            // evaluation would otherwise count the time before the bounce again.
            EXPECT_EQ(pos.trTime, level.time + 66);
        }
    }
}

TEST_F(MissileSteerTest, StickyGrenadePredictionSettlesAgainstTheWorld)
{
    grenade_.stickiness = WEAPSTICKINESS_ALL;
    gentity_s* g = Missile(2, 0, 0, 100, 0, 0, -900);
    g->s.lerp.eFlags |= EF_BOUNCING;
    g->nextthink = level.time + 5000;
    float land[3] = {};
    int rest = 0;
    // The return value isn't needed: a rest time before the end of the span shows that the sticky
    // grenade settled on its own. At 900 units per second the floor is about 111 ms away.
    G_PredictMissile(g, 3000, land, 1, &rest);
    EXPECT_LT(rest, level.time + 3000);
    // Contact point mirrored about the end of the contact probe: within the 1.5-unit band above it.
    EXPECT_GT(land[2], 0.0f);
    EXPECT_LT(land[2], 3.2f);
}

// ---- launches ------------------------------------------------------------------------------------------

TEST_F(MissileSteerTest, ThrownGrenadeFliesAlongTheAimPlusTheThrowersSpeedAndFuse)
{
    gentity_s* player = &g_entities[0];
    player->client = &client_;
    weaponParms wp{};
    wp.weapDef = &grenade_;
    wp.forward[0] = 0.6f;
    wp.forward[2] = 0.8f;
    // A cooked fuse runs from the throw; an untimed one would wait for its impact.
    grenade_.timedDetonation = true;
    struct Case
    {
        float thrower[3];
        float extra; // along the throw direction
    };
    // The aim (0.6, 0, 0.8) times the speed 600 is (360, 0, 480), and the upward speed adds 100 to
    // z.
    const float base[3] = {360.0f, 0.0f, 480.0f + 100.0f};
    const float baseLen = Len(base);
    // Only the thrower's speed along the throw counts. 100 in its direction lengthens the velocity
    // by 100; 250 straight to the side has no part along it and changes nothing.
    for (const Case& c :
         {Case{{0, 0, 0}, 0}, Case{{base[0] / baseLen * 100, 0, base[2] / baseLen * 100}, 100},
          Case{{0, 250, 0}, 0}})
    {
        for (int i = 0; i < 3; ++i)
            client_.ps.velocity[i] = c.thrower[i];
        // The tests find the projectile in the last slot of the table. That holds as long as a
        // launch extends the table, which the count after the throw confirms.
        const int before = level.num_entities;
        Weapon_Throw_Grenade(player, 2, 0, &wp);
        ASSERT_EQ(level.num_entities, before + 1);
        const gentity_s* g = &g_entities[level.num_entities - 1];
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(g->s.lerp.pos.trDelta[i], base[i] * (1.0f + c.extra / baseLen), 1e-2f) << c.extra;
        EXPECT_EQ(g->nextthink, level.time + 3000);
    }
    // Not a player: the soldier's fuse, and no velocity of his own.
    gentity_s* soldier = G_Spawn();
    Weapon_Throw_Grenade(soldier, 2, 0, &wp);
    EXPECT_EQ(g_entities[level.num_entities - 1].nextthink, level.time + 4000);
    // A forward speed adds along the horizontal aim only; a vertical aim has none to add along.
    grenade_.iProjectileSpeedForward = 50;
    // The horizontal aim is brought to length 1 before it is used, so the full 50 is added to 360
    // and not 0.6 x 50 = 30.
    Weapon_Throw_Grenade(soldier, 2, 0, &wp);
    EXPECT_NEAR(g_entities[level.num_entities - 1].s.lerp.pos.trDelta[0], 360.0f + 50.0f, 1e-3f);
    wp.forward[0] = 0.0f;
    wp.forward[2] = 1.0f;
    Weapon_Throw_Grenade(soldier, 2, 0, &wp);
    const float* v = g_entities[level.num_entities - 1].s.lerp.pos.trDelta;
    EXPECT_EQ(v[0], 0.0f);
    // Straight up the velocity is 600 + 100, and the missing horizontal direction leaves x at
    // exactly 0 and not at NaN.
    EXPECT_EQ(v[2], 700.0f);
}

TEST_F(MissileSteerTest, LaunchedGrenadeIsStableAndRocketsPushThePlayerBack)
{
    gentity_s* player = &g_entities[0];
    player->client = &client_;
    client_.ps.velocity[0] = client_.ps.velocity[1] = client_.ps.velocity[2] = 0.0f;
    weaponParms wp{};
    wp.weapDef = &grenade_;
    wp.forward[1] = 1.0f;
    wp.right[0] = 1.0f;
    wp.up[2] = 1.0f;
    Weapon_GrenadeLauncher_Fire(player, 2, 0, &wp);
    const gentity_s* g = &g_entities[level.num_entities - 1];
    EXPECT_TRUE(g->flags & FL_STABLE_MISSILE);
    EXPECT_EQ(g->nextthink, level.time + 30000) << "a launched grenade without a fuse waits the longest";
    EXPECT_NEAR(g->s.lerp.pos.trDelta[1], 600.0f, 1e-3f);
    EXPECT_NEAR(g->s.lerp.pos.trDelta[2], 100.0f, 1e-3f);

    // The player moves at 10 along the aim. The rocket must still leave at 1000, so his speed
    // isn't added to it.
    client_.ps.velocity[1] = 10.0f;
    const float zero[3] = {0, 0, 0};
    for (int shot = 1; shot <= 2; ++shot)
    {
        Weapon_RocketLauncher_Fire(player, 1, 0.0f, &wp, zero, nullptr, nullptr);
        const float* v = g_entities[level.num_entities - 1].s.lerp.pos.trDelta;
        EXPECT_NEAR(v[1], 1000.0f, 1e-2f);
        EXPECT_NEAR(v[0], 0.0f, 1e-3f);
        // Each shot takes 64 off the speed along the aim: 10 becomes -54 and then -118, so the
        // push adds up over shots.
        EXPECT_FLOAT_EQ(client_.ps.velocity[1], 10.0f - 64.0f * shot);
    }
    // With a spread, rockets scatter within it; a bomb drop never pushes.
    for (int i = 0; i < 20; ++i)
    {
        Weapon_RocketLauncher_Fire(player, 1, 5.0f, &wp, zero, nullptr, nullptr);
        EXPECT_LE(AngleBetween(g_entities[level.num_entities - 1].s.lerp.pos.trDelta, wp.forward),
                  5.0f + 1e-3f);
    }
    const float pushed = client_.ps.velocity[1];
    Weapon_BombDrop_Fire(player, 1, 0.0f, &wp, zero, nullptr, nullptr);
    EXPECT_EQ(client_.ps.velocity[1], pushed);
}

TEST_F(MissileSteerTest, GunRandomStaysInTheUnitDisc)
{
    // The largest squared distance from the centre. More than 0.5, a radius of about 0.71, shows
    // that the 200 points spread over the disc and don't cluster in its middle.
    float far = 0.0f;
    for (int i = 0; i < 200; ++i)
    {
        float x;
        float y;
        gunrandom(&x, &y);
        EXPECT_LE(x * x + y * y, 1.0f + 1e-5f);
        far = std::fmax(far, x * x + y * y);
    }
    EXPECT_GT(far, 0.5f);
}

TEST_F(MissileSteerTest, NapalmScattersItsBlobsAndOneLightBehindTheBurningEntity)
{
    gentity_s* burning = Target(100, 0, 50);
    burning->r.currentAngles[1] = 0.0f; // facing +x
    const int before = level.num_entities;
    // A count of 0 makes nothing, not even the light. A count of 3 makes four entities, as the one
    // light comes on top of the blobs.
    Weapon_Napalm_Flame(burning, nullptr, 0);
    EXPECT_EQ(level.num_entities, before);

    Weapon_Napalm_Flame(burning, nullptr, 3);
    ASSERT_EQ(level.num_entities, before + 4);
    int blobs = 0;
    int lights = 0;
    for (int i = before; i < level.num_entities; ++i)
    {
        const gentity_s* b = &g_entities[i];
        if (b->s.weapon == 3)
        {
            ++blobs;
            EXPECT_FALSE(b->r.ownerNum.isDefined()); // its own fire: no owner
        }
        if (b->s.weapon == 4)
            ++lights;
        const float* v = b->s.lerp.pos.trDelta;
        // The entity faces +x, so a negative x speed of 100 to 200 is a throw backwards. The
        // upward speed is a fixed 50.
        EXPECT_LE(v[0], -100.0f + 1e-3f);
        EXPECT_GE(v[0], -200.0f - 1e-3f);
        EXPECT_EQ(v[2], 50.0f);
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(std::fabs(b->s.lerp.pos.trBase[k] - burning->r.currentOrigin[k]), 36.0f);
    }
    EXPECT_EQ(blobs, 3);
    EXPECT_EQ(lights, 1);
    // The light shares the first blob's place and velocity.
    EXPECT_EQ(std::memcmp(g_entities[before].s.lerp.pos.trBase, g_entities[before + 1].s.lerp.pos.trBase, 12),
              0);

    // A blob of a fire that has a parent belongs to it.
    gentity_s* thrower = Target(0, 0, 0);
    burning->parent.setEnt(thrower);
    Weapon_Napalm_Flame(burning, nullptr, 1);
    // One blob makes two entities, the blob and then its light, so the blob is the last but one.
    EXPECT_EQ(g_entities[level.num_entities - 2].r.ownerNum.ent(), thrower);
}
} // namespace
