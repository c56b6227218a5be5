// Saved physics objects and their water state: the stored bytes, the round trip, records that cannot be
// read whole, water-logging against the physics clock, gravity scales and buoyancy.
#include "game_physics/phys_object.h"

#include "support/static_pools.h"
#include "support/test_support.h"

#include "core/com_print.h"
#include "core/dvar.h"
#include "core/kx_glue.h"
#include "core/memfile.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_world.h"
#include "physics/physics_system.h"
#include "physics/rigid_body.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Save and StartReading both restart the one file_, so a test must take the bytes out before it
// calls either of them again.
class PhysObjectSaveTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        StaticPools_ResetPhysicalMemory();
        Sys_SetupKXCallbacks(0, 0);
        Phys_ResetForTest();
        Phys_Init();
        // A fatal failure here makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(MemFile_AllocSaveBuffer(true));
        file_.filename = "save.svg";
    }
    void TearDown() override
    {
        // Tests below change these two dvars. They go back to -800 and 180000 so that a later test
        // in the same process starts from the values its numbers rely on.
        Dvar_SetFloatByName("phys_gravity", -800.0f);
        Dvar_SetIntByName("phys_maxFloatTime", 180000);
        MemFile_FreeSaveBuffer();
        Phys_ResetForTest();
        StaticPools_ResetPhysicalMemory();
    }

    // The cube has side 8 and is centred on the origin, so its centre adds nothing to a pose and
    // saved positions can be compared directly. Each call makes a new shape, which passes to the
    // object it is given to; a load that fails has to destroy it.
    static gjk_base_t* Shape()
    {
        const float mins[3] = {-4.0f, -4.0f, -4.0f};
        const float maxs[3] = {4.0f, 4.0f, 4.0f};
        return create_aabb_gjk_geom(mins, maxs, 1, 0, false);
    }
    // Every field distinct and exact in binary, the axes a quarter turn about z.
    static BodyState SampleState()
    {
        BodyState s{};
        const float pos[3] = {1.0f, -2.0f, 0.5f};
        // The rows are the object's axes: its x axis points along world y and its y axis along
        // world -x. A transposed matrix would therefore differ from this one, which a symmetric
        // choice such as the identity would hide.
        const float rot[3][3] = {{0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
        std::memcpy(s.position, pos, sizeof(pos));
        std::memcpy(s.rotation, rot, sizeof(rot));
        s.velocity[0] = 4.0f;
        s.velocity[2] = -8.0f;
        s.angVelocity[1] = 0.25f;
        s.mass = 2.0f;
        s.friction = 0.75f;
        s.bounce = 0.125f;
        s.timeLastAsleep = 7;
        s.sndClass = 3;
        s.id = 77;
        s.buoyancy = 880;
        s.underwater = 1;
        return s;
    }
    int MakeSample() { return MakeFrom(SampleState()); }
    // Returns the object's handle, or 0 if no object was made. An id of 0 or more can join a live
    // object of the same id, so tests that want a separate one set the id to -1.
    int MakeFrom(const BodyState& state) { return Phys_CreateBodyFromState(PHYS_WORLD_ENTITIES, &state, Shape()); }

    // Writes the records one after another, then turns the same file round and reads back exactly
    // PHYS_OBJ_SAVE_BYTES for each object.
    std::vector<uint8_t> Save(const std::vector<int>& objects)
    {
        MemFile_InitForWriting(&file_, false, true, false);
        for (const int id : objects)
            Phys_ObjSave(id, &file_);
        // This call with -1 comes after the last write and before the switch to reading, here and
        // in StartReading; keep that order.
        MemFile_StartSegment(&file_, -1);
        MemFile_InitForReading(&file_, false, false);
        std::vector<uint8_t> out(objects.size() * PHYS_OBJ_SAVE_BYTES);
        MemFile_ReadData(&file_, static_cast<int>(out.size()), out.data());
        return out;
    }
    // The reverse of Save: puts chosen bytes in the file and leaves it ready for Phys_ObjLoad, so
    // a test can offer records that no live object would produce.
    void StartReading(const std::vector<uint8_t>& bytes)
    {
        MemFile_InitForWriting(&file_, false, true, false);
        // The data pointer of an empty vector may be null, so it is not handed to the write.
        if (!bytes.empty())
            MemFile_WriteData(&file_, static_cast<int>(bytes.size()), bytes.data());
        MemFile_StartSegment(&file_, -1);
        MemFile_InitForReading(&file_, false, false);
    }

    MemoryFile file_ = {};
};

TEST_F(PhysObjectSaveTest, TheRecordIsItsFieldsHighByteFirstInTheirOrder)
{
    const int id = MakeSample();
    ASSERT_NE(id, 0);
    // Four different bytes make the order visible, and the sample's own value of 7 must not appear
    // in the record.
    physGlob->timeLastUpdate = 0x01020304; // the save's time goes into timeLastAsleep
    // The table has 26 words of four bytes, 104 in all. Floats are stored as their bit patterns,
    // so -2.0 is C0 00 00 00; integers are plain, so 880 is 00 00 03 70.
    const std::vector<uint8_t> want = {
        0x3F, 0x80, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, // position
        0x00, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // axis x
        0xBF, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // axis y
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00, // axis z
        0x40, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC1, 0x00, 0x00, 0x00, // velocity
        0x00, 0x00, 0x00, 0x00, 0x3E, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // angular velocity
        0x40, 0x00, 0x00, 0x00,                                                 // mass
        0x3F, 0x40, 0x00, 0x00,                                                 // friction
        0x3E, 0x00, 0x00, 0x00,                                                 // bounce
        0x01, 0x02, 0x03, 0x04,                                                 // timeLastAsleep
        0x00, 0x00, 0x00, 0x03,                                                 // sndClass
        0x00, 0x00, 0x00, 0x4D,                                                 // id
        0x00, 0x00, 0x03, 0x70,                                                 // buoyancy
        0x00, 0x00, 0x00, 0x01,                                                 // underwater
    };
    ASSERT_EQ(want.size(), static_cast<size_t>(PHYS_OBJ_SAVE_BYTES));
    EXPECT_EQ(Save({id}), want);
}

TEST_F(PhysObjectSaveTest, AReloadedObjectKeepsItsStateAndStartsItsFloatingAnew)
{
    const int id = MakeSample();
    ASSERT_NE(id, 0);
    // A time other than -1 is set before saving, so the -1 expected after loading shows that the
    // floating time was not carried over.
    Phys_ObjSetTimeBuoyant(id, 5000);
    const std::vector<uint8_t> bytes = Save({id});
    Phys_ObjDestroy(PHYS_WORLD_ENTITIES, id); // else the saved id would join it

    StartReading(bytes);
    // The object was made among the entities and is loaded among the effects: the world comes from
    // the caller, not from the record.
    const int loaded = Phys_ObjLoad(PHYS_WORLD_EFFECTS, &file_, Shape());
    ASSERT_NE(loaded, 0);
    const PhysObjUserData* record = Phys_GetUserData(loaded);
    const BodyState want = SampleState();
    BodyState got{};
    Phys_GetStateFromBody(record, &got);
    // The save put the physics clock in this field, so it cannot match the sample's 7. It is
    // evened out to let the rest be compared in one go.
    got.timeLastAsleep = want.timeLastAsleep;
    // The comparison is bytewise, so even a zero that came back as negative zero would fail.
    EXPECT_EQ(std::memcmp(&got, &want, sizeof(got)), 0);
    EXPECT_EQ(record->world, PHYS_WORLD_EFFECTS);
    EXPECT_EQ(Phys_ObjGetTimeBuoyant(loaded), -1);
    EXPECT_EQ(Phys_ObjUnderWater(loaded), 1);
    float pos[3];
    float axis[3][3];
    Phys_ObjGetPosition(loaded, pos, axis);
    EXPECT_FLOAT_EQ(pos[1], -2.0f);
    EXPECT_FLOAT_EQ(axis[1][0], -1.0f);
    EXPECT_FLOAT_EQ(record->body->m_t_vel.v.z, -8.0f);
}

TEST_F(PhysObjectSaveTest, TheSavedPoseIsTheSnapshotsSoTwoSavesWithoutAStepAgree)
{
    BodyState state = SampleState();
    // The first object stays alive while its record is loaded. With the sample's id of 77 the load
    // would share that object instead of making a second one.
    state.id = -1;
    const int id = MakeFrom(state);
    ASSERT_NE(id, 0);
    Phys_RunToTime(50); // it falls and moves on
    const std::vector<uint8_t> first = Save({id});
    EXPECT_EQ(Save({id}), first);

    float snap[3];
    float snapAxis[3][3];
    Phys_ObjGetSnapshot(id, snap, snapAxis);
    float now[3];
    float nowAxis[3][3];
    Phys_ObjGetPosition(id, now, nowAxis);
    StartReading(first);
    const int loaded = Phys_ObjLoad(PHYS_WORLD_ENTITIES, &file_, Shape());
    ASSERT_NE(loaded, 0);
    float got[3];
    float gotAxis[3][3];
    Phys_ObjGetPosition(loaded, got, gotAxis);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(got[i], snap[i]) << i;
    // Shows that the snapshot really differs from the current pose; if they were equal, the loop
    // above would pass whichever of the two was saved.
    EXPECT_NE(got[2], now[2]);
}

TEST_F(PhysObjectSaveTest, ARecordNotReadWholeMakesNoObjectAndItsShapeIsDestroyed)
{
    std::vector<uint8_t> whole(PHYS_OBJ_SAVE_BYTES);
    BodyState state = SampleState();
    state.id = -1;
    const int id = MakeFrom(state);
    whole = Save({id});
    Phys_ObjDestroy(PHYS_WORLD_ENTITIES, id);
    // Counted after the sample is destroyed, so anything a failed load leaves behind shows as a
    // difference.
    const int bodies = phys_sys::get_rigid_body_alloc_count();
    const int shapes = aabb_pool.get_count();

    // Cut short: the memory file reports the read past the end.
    StartReading(std::vector<uint8_t>(whole.begin(), whole.begin() + 50));
    int made = -1;
    // The position and axes fill 48 bytes, so a record of 50 ends two bytes into the velocity. The
    // error leaves Phys_ObjLoad before the assignment, which is why made is still -1.
    const CaughtComError e = CatchComError([&] { made = Phys_ObjLoad(PHYS_WORLD_ENTITIES, &file_, Shape()); });
    EXPECT_TRUE(e.raised);
    EXPECT_EQ(made, -1);
    EXPECT_EQ(phys_sys::get_rigid_body_alloc_count(), bodies);
    EXPECT_EQ(aabb_pool.get_count(), shapes);

    // A file that has overflowed reads nothing.
    StartReading(whole);
    // Raised after the whole record is in the file, so the flag alone causes the refusal. This
    // path returns 0 instead of raising an error.
    file_.memoryOverflow = true;
    EXPECT_EQ(Phys_ObjLoad(PHYS_WORLD_ENTITIES, &file_, Shape()), 0);
    EXPECT_EQ(phys_sys::get_rigid_body_alloc_count(), bodies);
    EXPECT_EQ(aabb_pool.get_count(), shapes);
}

TEST_F(PhysObjectSaveTest, ARecordWhoseMassIsNotAboveZeroMakesNoObject)
{
    std::vector<uint8_t> bytes(PHYS_OBJ_SAVE_BYTES, 0);
    // The id is the word after 23 others, and 23 * 4 = 92. With -1 there the load cannot look for
    // an object to share.
    bytes[92] = bytes[93] = bytes[94] = bytes[95] = 0xFF; // id -1, mass 0
    const int shapes = aabb_pool.get_count();
    StartReading(bytes);
    EXPECT_EQ(Phys_ObjLoad(PHYS_WORLD_ENTITIES, &file_, Shape()), 0);
    EXPECT_EQ(aabb_pool.get_count(), shapes);
    EXPECT_EQ(phys_sys::get_rigid_body_alloc_count(), 0);
}

// The library stops the program on a body it cannot take; a save that would give it one is refused.
TEST_F(PhysObjectSaveTest, ARecordTheLibraryCouldNotTakeMakesNoObject)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One named change to an otherwise good state. The lambdas capture nothing, so that they
    // convert to plain function pointers; the two special values are passed in instead.
    struct Spoil
    {
        const char* what;
        void (*apply)(BodyState&, float nan, float inf);
    };
    // Several of these values are finite, so a check for NaN and infinity alone would let them
    // through. The last mass, 3.0e38, still fits a float, but the moment of a solid cube of side 8
    // is about 10.7 times its mass, which does not.
    const Spoil spoils[] = {
        {"position not a number", [](BodyState& s, float n, float) { s.position[1] = n; }},
        {"position far outside any world", [](BodyState& s, float, float) { s.position[0] = FLT_MAX; }},
        {"an axis not of a rotation", [](BodyState& s, float, float) { s.rotation[2][2] = 1.0e20f; }},
        {"an axis not a number", [](BodyState& s, float n, float) { s.rotation[0][0] = n; }},
        {"velocity infinite", [](BodyState& s, float, float i) { s.velocity[2] = -i; }},
        {"angular velocity infinite", [](BodyState& s, float, float i) { s.angVelocity[0] = i; }},
        {"a mass whose moments overflow", [](BodyState& s, float, float) { s.mass = 3.0e38f; }},
    };
    BodyState good = SampleState();
    good.id = -1;
    const int shapes = aabb_pool.get_count();
    for (const Spoil& spoil : spoils)
    {
        BodyState bad = good;
        spoil.apply(bad, nan, inf);
        // The spoiled state, high byte first.
        std::vector<uint8_t> bytes(PHYS_OBJ_SAVE_BYTES);
        // Reads the state as consecutive words, so BodyState must hold its members in the record's
        // order with no padding between them. Save cannot be used here, as it needs a live object.
        const auto* from = reinterpret_cast<const uint8_t*>(&bad);
        for (int w = 0; w < PHYS_OBJ_SAVE_BYTES / 4; ++w)
        {
            uint32_t word;
            std::memcpy(&word, from + 4 * w, 4);
            // For 1.0f, 0x3F800000, the shifts of 24, 16, 8 and 0 give 3F, 80, 00, 00, whatever
            // the byte order of the machine.
            for (int b = 0; b < 4; ++b)
                bytes[4 * w + b] = static_cast<uint8_t>(word >> (24 - 8 * b));
        }
        StartReading(bytes);
        EXPECT_EQ(Phys_ObjLoad(PHYS_WORLD_ENTITIES, &file_, Shape()), 0) << spoil.what;
        EXPECT_EQ(phys_sys::get_rigid_body_alloc_count(), 0) << spoil.what;
        EXPECT_EQ(aabb_pool.get_count(), shapes) << spoil.what;
    }
}

// One reading of the clock against one floating start; a timeBuoyant of -1 means the object is not
// floating.
struct WaterLogCase
{
    int timeBuoyant;
    int maxFloatTime;
    int now;
    bool waterLogged;
};

TEST_F(PhysObjectSaveTest, AnObjectIsWaterLoggedOnceItHasFloatedLongerThanTheLimit)
{
    // The limit itself is still allowed: 1000 + 180000 = 181000 is not water-logged, 181001 is. In
    // the sixth row the sum exceeds INT_MAX; wrapped to a negative number it would lie before now
    // and wrongly count as passed.
    const WaterLogCase cases[] = {
        {-1, 180000, INT_MAX, false},
        {-1, 0, 5, false},
        {1000, 180000, 181000, false},
        {1000, 180000, 181001, true},
        {1000, 0, 1001, true},
        // The sum does not wrap into the past.
        {INT_MAX - 10, 180000, INT_MAX, false},
        {0, INT_MAX, INT_MAX, false},
    };
    const int id = MakeSample();
    ASSERT_NE(id, 0);
    for (const WaterLogCase& c : cases)
    {
        Dvar_SetIntByName("phys_maxFloatTime", c.maxFloatTime);
        Phys_ObjSetTimeBuoyant(id, c.timeBuoyant);
        physGlob->timeLastUpdate = c.now;
        EXPECT_EQ(Phys_ObjIsWaterLogged(id), c.waterLogged)
            << c.timeBuoyant << " + " << c.maxFloatTime << " at " << c.now;
    }
}

TEST_F(PhysObjectSaveTest, ForcingWaterLoggingTakesItOutOfTheWaterAndCountsFromOne)
{
    const int id = MakeSample();
    ASSERT_NE(id, 0);
    ASSERT_EQ(Phys_ObjUnderWater(id), 1);
    Phys_ObjSetWaterLogged(id);
    EXPECT_EQ(Phys_ObjUnderWater(id), 0);
    EXPECT_EQ(Phys_ObjGetTimeBuoyant(id), 1);
    // The start is 1 and the limit 180000, so 180001 is the last moment that is not yet over it.
    physGlob->timeLastUpdate = 180001;
    EXPECT_FALSE(Phys_ObjIsWaterLogged(id));
    physGlob->timeLastUpdate = 180002;
    EXPECT_TRUE(Phys_ObjIsWaterLogged(id));
}

TEST_F(PhysObjectSaveTest, OnlyAPositiveFlagIsUnderWater)
{
    BodyState state = SampleState();
    state.id = -1;
    // The objects of earlier rounds stay alive, which the id of -1 makes harmless: no round shares
    // the one before it. The flag 2 must come back as 1, not as stored.
    for (const int flag : {-1, 0, 1, 2})
    {
        state.underwater = flag;
        const int id = MakeFrom(state);
        ASSERT_NE(id, 0);
        EXPECT_EQ(Phys_ObjUnderWater(id), flag > 0 ? 1 : 0) << flag;
    }
}

struct BuoyancyCase
{
    float gravity;
    float scale;
    int buoyancy;
};

TEST_F(PhysObjectSaveTest, BuoyancyIsTheNegatedScaledGravityTowardZero)
{
    // 801 * 1.1 = 881.1 becomes 881, and -1.04 becomes -1 where rounding down would give -2. The
    // last two products do not fit an int, and C++ leaves such a conversion undefined, so they
    // must be held at the int limits.
    const BuoyancyCase cases[] = {
        {-800.0f, 0.9f, 720},
        {-800.0f, 1.1f, 880},
        {-801.0f, 1.1f, 881},
        {-800.0f, -0.0013f, -1},
        {-FLT_MAX, 2.0f, INT_MAX},
        {-FLT_MAX, -2.0f, INT_MIN},
    };
    const int id = MakeSample();
    ASSERT_NE(id, 0);
    for (const BuoyancyCase& c : cases)
    {
        Dvar_SetFloatByName("phys_gravity", c.gravity);
        Phys_ObjSetBuoyancy(id, c.scale);
        EXPECT_EQ(Phys_GetUserData(id)->buoyancy, c.buoyancy) << c.gravity << " x " << c.scale;
    }
}

TEST_F(PhysObjectSaveTest, AGravityScaleSetsTheBodysGravityFromTheWorlds)
{
    const int id = MakeSample();
    ASSERT_NE(id, 0);
    // Changed after the object was made, so the -300 below (-600 * 0.5) shows that the scale works
    // on the gravity in force at the call.
    Dvar_SetFloatByName("phys_gravity", -600.0f);
    Phys_ObjSetGravityScale(id, 0.5f);
    const math::Dir3 g = Phys_GetUserData(id)->body->m_gravity_acc_vec;
    EXPECT_EQ(g.v.x, 0.0f);
    EXPECT_EQ(g.v.y, 0.0f);
    EXPECT_EQ(g.v.z, -300.0f);
}
} // namespace
