// Physics objects: sharing by id, handles, poses through the shape's centre, pushes, bullet impacts,
// presets, broad-phase entries and the arena's limits.
#include "game_physics/phys_object.h"

#include "core/com_print.h"
#include "core/dvar.h"
#include "core/kx_glue.h"
#include "core/q_angles.h"
#include "database/xasset.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_world.h"
#include "physics/phys_broad_phase.h"
#include "physics/physics_system.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Tests change preset_ before calling Create, which passes it on by address, so a change affects
// the objects made after it.
class PhysObjectTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Sys_SetupKXCallbacks(0, 0);
        Phys_ResetForTest();
        Phys_Init();
        // Cleared after Phys_Init, so that ConsoleHolds finds what the test itself caused and not
        // earlier output.
        std::memset(com_consoleBuffer, 0, sizeof(com_consoleBuffer));
        preset_.name = "test";
        preset_.mass = 2.0f;
        preset_.friction = 0.7f;
        preset_.bounce = 0.2f;
        preset_.type = 3;
    }
    void TearDown() override
    {
        // The bullet test changes this dvar, which is put back for the tests that follow.
        Dvar_SetFloatByName("phys_bulletUpBias", 0.5f);
        Phys_ResetForTest();
    }

    static gjk_base_t* Box(const float* mins, const float* maxs, unsigned int id = 1)
    {
        return create_aabb_gjk_geom(mins, maxs, id, 0, false);
    }
    // With its centre at zero, the body's origin and the object's position are the same point;
    // tests that are not about the centre use this box.
    static gjk_base_t* CentredBox(float half = 10.0f)
    {
        const float mins[3] = {-half, -half, -half};
        const float maxs[3] = {half, half, half};
        return Box(mins, maxs);
    }
    // A null position means the world origin and a null quaternion no rotation (w is the last
    // component). An id of -1 asks for an object of its own. The shape passes to the call whatever
    // the outcome, and 0 comes back when no object was made.
    int Create(PhysWorld world, gjk_base_t* geom, int id, const float* pos = nullptr,
               const float* quat = nullptr)
    {
        static const float origin[3] = {};
        static const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const float still[3] = {};
        return Phys_ObjCreate(world, pos ? pos : origin, quat ? quat : identity, still, &preset_, geom, id);
    }
    // Looks at one console line at a time, so a text broken across two lines is not found.
    static bool ConsoleHolds(const std::string& text)
    {
        for (const auto& line : com_consoleBuffer)
            if (std::string(line).find(text) != std::string::npos)
                return true;
        return false;
    }

    PhysPreset preset_{};
};

// gtest reports a failure at the line in this helper, not at the caller, so callers that loop over
// cases add a SCOPED_TRACE to tell which case it was.
void ExpectVecNear(const float* got, const float* want, float tol)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], tol) << "component " << i;
}

TEST_F(PhysObjectTest, AnIdSharesTheFirstObjectInItsOwnListAndTheSecondShapeIsDestroyed)
{
    const int first = Create(PHYS_WORLD_ENTITIES, CentredBox(), 42);
    ASSERT_NE(first, 0);
    // Taken with the first object alive, so the counts include its body and shape. After the
    // second creation they must be unchanged: no second body, and the second box already gone.
    const int shapesBefore = aabb_pool.get_count();
    const int bodiesBefore = phys_sys::get_rigid_body_alloc_count();

    const int second = Create(PHYS_WORLD_EFFECTS, CentredBox(), 42);
    EXPECT_EQ(second, first);
    EXPECT_EQ(Phys_GetUserData(first)->refcount, 2);
    EXPECT_EQ(aabb_pool.get_count(), shapesBefore);
    EXPECT_EQ(phys_sys::get_rigid_body_alloc_count(), bodiesBefore);
    // Asking for the effects list did not move the object or enter it twice; it stays where the
    // first creation put it.
    EXPECT_EQ(physGlob->objects_by_world[PHYS_WORLD_ENTITIES].m_count, 1);
    EXPECT_EQ(physGlob->objects_by_world[PHYS_WORLD_EFFECTS].m_count, 0);

    // Each holder destroys it once, naming the list it was made in.
    Phys_ObjDestroy(PHYS_WORLD_ENTITIES, first);
    // The first destroy takes off one reference and leaves the body in place. The second brings
    // the count to zero and frees the body and its shape, hence one less than the counts taken
    // above.
    EXPECT_EQ(Phys_GetUserData(first)->refcount, 1);
    EXPECT_NE(Phys_GetUserData(first)->body, nullptr);
    Phys_ObjDestroy(PHYS_WORLD_ENTITIES, first);
    EXPECT_EQ(physGlob->objects_by_world[PHYS_WORLD_ENTITIES].m_count, 0);
    EXPECT_EQ(phys_sys::get_rigid_body_alloc_count(), bodiesBefore - 1);
    EXPECT_EQ(aabb_pool.get_count(), shapesBefore - 1);
}

// If -1 were looked up like other ids, the second call would return the first handle with a
// refcount of 2.
TEST_F(PhysObjectTest, NoIdNeverShares)
{
    const int a = Create(PHYS_WORLD_ENTITIES, CentredBox(), -1);
    const int b = Create(PHYS_WORLD_ENTITIES, CentredBox(), -1);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(Phys_GetUserData(a)->refcount, 1);
    EXPECT_EQ(Phys_GetUserData(b)->refcount, 1);
}

// Refused in every build: an optimised one would otherwise hand out another object's record, read past the
// slot table, or leave a record linked in a list after its slot is reused.
TEST_F(PhysObjectTest, AReusedRecordGetsANewHandleAndTheOldOneIsRefused)
{
    // A handle holds the slot number plus one in its low bits and a generation above them.
    // Destroying this object and creating another at once reuses the slot, so the two handles
    // differ in generation alone: 1 and then 2.
    const int a = Create(PHYS_WORLD_ENTITIES, CentredBox(), -1);
    Phys_ObjDestroy(PHYS_WORLD_ENTITIES, a);
    const int b = Create(PHYS_WORLD_ENTITIES, CentredBox(), -1);
    EXPECT_NE(a, b);
    EXPECT_EQ(Phys_GetUserData(b)->slot, (a & PHYS_OBJ_HANDLE_SLOTS) - 1); // the same record, reused
    // The low bits hold slot number plus one, so 2 names slot 1. One record at a time is live in
    // this test, so slot 0 is reused and slot 1 is never reached.
    const int past = (1 << PHYS_OBJ_HANDLE_SLOT_BITS) | 2; // generation 1 of the second slot, never taken
    // The calls capture the handles by reference, which a plain function pointer could not hold,
    // hence std::function.
    struct Case
    {
        const char* what;
        std::function<void()> call;
        std::string message;
    };
    const Case cases[] = {
        {"a stale handle", [&] { Phys_GetUserData(a); },
         PLAIN_TEXT "Phys_GetUserData: handle " + std::to_string(a) +
             " is of generation 1, its record's is 2"},
        {"a stale handle destroyed", [&] { Phys_ObjDestroy(PHYS_WORLD_ENTITIES, a); },
         PLAIN_TEXT "Phys_GetUserData: handle " + std::to_string(a) +
             " is of generation 1, its record's is 2"},
        {"no handle", [] { Phys_GetUserData(0); }, PLAIN_TEXT "Phys_GetUserData: handle 0 names no record"},
        {"a negative handle", [] { Phys_GetUserData(-5); },
         PLAIN_TEXT "Phys_GetUserData: handle -5 names no record"},
        {"a slot never taken", [&] { Phys_GetUserData(past); },
         PLAIN_TEXT "Phys_GetUserData: handle " + std::to_string(past) + " names no record"},
        {"another world's object destroyed", [&] { Phys_ObjDestroy(PHYS_WORLD_RAGDOLLS, b); },
         PLAIN_TEXT "Phys_ObjDestroy: an object of world 0 destroyed as one of world 2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The message is compared as well as the severity, so a handle refused for the wrong
        // reason fails the test.
        EXPECT_COM_ERROR(ERR_FATAL, c.message, c.call());
    }
    EXPECT_EQ(Phys_GetUserData(b)->refcount, 1); // the refusals took nothing from the live object
    EXPECT_EQ(physGlob->objects_by_world[PHYS_WORLD_ENTITIES].m_count, 1);
}

struct PoseCase
{
    const char* name;
    float mins[3];
    float maxs[3];
    float angles[3]; // of the object at creation
};

// The last row is the telling one: its centre is (5, 10, 15) and the object is turned, so leaving
// out the rotation of the centre, or turning it the wrong way, gives a different point. With a
// centre of zero or no rotation such a mistake would not show.
const PoseCase kPoseCases[] = {
    {"centred, unrotated", {-5, -5, -5}, {5, 5, 5}, {0, 0, 0}},
    {"centred, turned", {-5, -8, -2}, {5, 8, 2}, {30, 60, 10}},
    {"off centre, unrotated", {0, 0, 0}, {10, 20, 30}, {0, 0, 0}},
    {"off centre, turned", {0, 0, 0}, {10, 20, 30}, {30, 60, 10}},
};

TEST_F(PhysObjectTest, CreationPositionComesBackWhateverTheShapesCentre)
{
    for (const PoseCase& c : kPoseCases)
    {
        SCOPED_TRACE(c.name);
        const float pos[3] = {100.0f, -50.0f, 25.0f};
        float quat[4];
        AnglesToQuat(c.angles, quat);
        const int h = Create(PHYS_WORLD_ENTITIES, Box(c.mins, c.maxs), -1, pos, quat);
        ASSERT_NE(h, 0);
        float axis[3][3];
        QuatToAxis(quat, axis);

        float got[3];
        float gotAxis[3][3];
        Phys_ObjGetPosition(h, got, gotAxis);
        // The centre is added at creation and taken off again here. Floats near 100 are about
        // 7.6e-6 apart, so the sum may not return exactly and a tolerance is needed.
        ExpectVecNear(got, pos, 1e-4f);
        for (int r = 0; r < 3; ++r)
            ExpectVecNear(gotAxis[r], axis[r], 1e-6f);

        // The body's origin is the position plus the shape's centre turned with the object.
        const float centre[3] = {0.5f * (c.mins[0] + c.maxs[0]), 0.5f * (c.mins[1] + c.maxs[1]),
                                 0.5f * (c.mins[2] + c.maxs[2])};
        float com[3];
        Phys_ObjGetCenterOfMass(h, com);
        float want[3];
        // The rows of axis are the object's axes in the world, so the turned centre is their sum
        // weighted by its components. For the off-centre, unrotated box, (100, -50, 25) plus (5,
        // 10, 15) gives (105, -40, 40).
        for (int i = 0; i < 3; ++i)
            want[i] = pos[i] + centre[0] * axis[0][i] + centre[1] * axis[1][i] + centre[2] * axis[2][i];
        ExpectVecNear(com, want, 1e-4f);

        // Setting the orientation puts the centre back where creation put it.
        Phys_ObjSetOrientation(h, pos, quat);
        Phys_ObjGetPosition(h, got, gotAxis);
        ExpectVecNear(got, pos, 1e-4f);
        // The objects of all cases would otherwise stay in the world at the same place until
        // TearDown.
        Phys_ObjDestroy(PHYS_WORLD_ENTITIES, h);
    }
}

TEST_F(PhysObjectTest, SetPositionAddsTheCentreUnrotatedWhileGetPositionTakesItRotated)
{
    const float mins[3] = {0, 0, 0};
    const float maxs[3] = {10, 20, 30};
    const float centredMins[3] = {-5, -5, -5};
    const float centredMaxs[3] = {5, 5, 5};
    struct
    {
        const float* mins;
        const float* maxs;
        float shift[3]; // what GetPosition gives back beyond the position set, unrotated object
    } cases[] = {{centredMins, centredMaxs, {0, 0, 0}}, {mins, maxs, {-10, -20, -30}}};
    for (const auto& c : cases)
    {
        const int h = Create(PHYS_WORLD_ENTITIES, Box(c.mins, c.maxs), -1);
        const float pos[3] = {7.0f, 8.0f, 9.0f};
        Phys_ObjSetPosition(h, pos);
        // The record keeps the position exactly as it was given, with no shift for the shape's
        // centre, so the bytes must match.
        EXPECT_EQ(std::memcmp(Phys_GetUserData(h)->savedPos, pos, sizeof(pos)), 0);
        float got[3];
        float axis[3][3];
        Phys_ObjGetPosition(h, got, axis);
        const float want[3] = {pos[0] + c.shift[0], pos[1] + c.shift[1], pos[2] + c.shift[2]};
        ExpectVecNear(got, want, 1e-5f);
        Phys_ObjDestroy(PHYS_WORLD_ENTITIES, h);
    }
}

TEST_F(PhysObjectTest, SetLastPositionLiftsOnlyTheLastPositionBySixUnits)
{
    const float mins[3] = {0, 0, 0};
    const float maxs[3] = {10, 20, 30};
    const int h = Create(PHYS_WORLD_ENTITIES, Box(mins, maxs), -1);
    const rigid_body* body = Phys_GetUserData(h)->body;
    // Copied by value before the call, because body points at the live object and would show any
    // change in both readings.
    const math::Dir3 originBefore = toDir3(body->m_mat.w);
    const float pos[3] = {1.0f, 2.0f, 3.0f};
    Phys_ObjSetLastPosition(h, pos);
    EXPECT_FLOAT_EQ(body->m_last_position[0], 1.0f - 5.0f);
    EXPECT_FLOAT_EQ(body->m_last_position[1], 2.0f - 10.0f);
    // The box's centre is (5, 10, 15). From z = 3, six up and 15 off gives -6; x and y get no lift
    // and end at -4 and -8.
    EXPECT_FLOAT_EQ(body->m_last_position[2], 3.0f + 6.0f - 15.0f);
    for (unsigned long i = 0; i < 3; ++i)
        EXPECT_EQ(toDir3(body->m_mat.w)[i], originBefore[i]);
}

// The hit point is given relative to the centre of mass so that the rows do not depend on where
// the object stands. The lever arm is listed apart from it because the torque uses a longer one
// than the hit gives.
struct BulletCase
{
    const char* name;
    float upBias;
    float dir[3];
    float hit[3];      // relative to the centre of mass
    float force[3];    // what reaches the body's force sum
    float leverArm[3]; // the arm the torque is taken about
};

// speed 1000, scale 1: a force of 1000 along the shaped direction, 1 after the 0.001 scale; the default
// spin scale 3 makes the lever arm 4 times the real one.
const BulletCase kBulletCases[] = {
    {"zero direction, no bias", 0.0f, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {4, 0, 0}},
    {"zero direction, default bias", 0.5f, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {4, 0, 0}},
    {"level shot, default bias", 0.5f, {1, 0, 0}, {0, 2, 0}, {0.894427191f, 0, 0.447213595f}, {0, 8, 0}},
    {"level shot, no bias", 0.0f, {0, -3, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 4}},
};

// The bias is added to the direction's z before it is brought to unit length. A level shot of (1,
// 0, 0) with bias 0.5 becomes (1, 0, 0.5), of length 1.118, and so (0.894, 0, 0.447). With no
// direction and no bias the length is zero, and the force must stay zero, not turn into NaN.
TEST_F(PhysObjectTest, BulletImpactsPushAlongTheBiasedDirectionWithALongerLever)
{
    for (const BulletCase& c : kBulletCases)
    {
        SCOPED_TRACE(c.name);
        Dvar_SetFloatByName("phys_bulletUpBias", c.upBias);
        const float pos[3] = {50.0f, 60.0f, 70.0f};
        // A new object for each case, since the force and torque sums build up and an earlier
        // impact would spoil the next reading.
        const int h = Create(PHYS_WORLD_ENTITIES, CentredBox(), -1, pos);
        const rigid_body* body = Phys_GetUserData(h)->body;
        const float hit[3] = {pos[0] + c.hit[0], pos[1] + c.hit[1], pos[2] + c.hit[2]};
        Phys_ObjBulletImpact(h, hit, c.dir, 1000.0f, 1.0f);
        const math::Dir3 force(c.force[0], c.force[1], c.force[2]);
        // For the level shot with bias, (0, 8, 0) x (0.894, 0, 0.447) gives about (3.578, 0,
        // -7.155).
        const math::Dir3 torque = math::Cross(math::Dir3(c.leverArm[0], c.leverArm[1], c.leverArm[2]), force);
        for (unsigned long i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(body->m_force_sum[i], force[i], 1e-5f);
            EXPECT_NEAR(body->m_torque_sum[i], torque[i], 1e-5f);
        }
        Phys_ObjDestroy(PHYS_WORLD_ENTITIES, h);
    }
}

TEST_F(PhysObjectTest, ForcesAndTorquesReachTheBodyScaledByAThousandth)
{
    const float pos[3] = {0, 0, 0};
    const int h = Create(PHYS_WORLD_ENTITIES, CentredBox(), -1, pos);
    const rigid_body* body = Phys_GetUserData(h)->body;
    const float at[3] = {0, 0, 2};
    // The force is chosen so that its torque about the centre lies along y, while the torque added
    // next lies along z. The two contributions can then be checked apart, though they share one
    // sum.
    const float force[3] = {1000, 0, 0};
    Phys_ObjAddForce(h, at, force);
    const float torque[3] = {0, 0, 500};
    Phys_ObjAddTorque(h, torque);
    EXPECT_FLOAT_EQ(body->m_force_sum[0], 1.0f);
    EXPECT_FLOAT_EQ(body->m_torque_sum[1], 2.0f); // (0, 0, 2) x (1, 0, 0)
    EXPECT_FLOAT_EQ(body->m_torque_sum[2], 0.5f);
}

struct PresetCase
{
    const char* name;
    float dims[3];
    int surfaceType;
    float mass;
    int canFloat;
    float gravityScale;
};

// The first two rows meet the limits: no volume still weighs 0.001, and 5000 cubed is held at 1.0.
// The other two stay between the limits, so they show the effect of the surface type on the mass
// itself.
const PresetCase kPresetCases[] = {
    {"no size", {0, 0, 0}, 0, 0.001f, 0, 1.0f},
    {"huge", {5000, 5000, 5000}, 0, 1.0f, 0, 1.0f},
    {"wood floats at half density", {100, 100, 100}, 21, 0.15f, 1, 1.0f},
    {"foliage falls slower", {10, 10, 10}, 8, 0.03f, 0, 0.3f},
};

TEST_F(PhysObjectTest, PresetsWeighTheSizeByTheSurfacesDensityWithinLimits)
{
    for (const PresetCase& c : kPresetCases)
    {
        SCOPED_TRACE(c.name);
        PhysPreset preset{};
        // Set beforehand to show that the calculation fills in its own fields and does not clear
        // the whole preset.
        preset.name = "kept";
        Phys_CalcPreset(&preset, c.dims, c.surfaceType);
        EXPECT_FLOAT_EQ(preset.mass, c.mass);
        EXPECT_EQ(preset.canFloat, c.canFloat);
        EXPECT_FLOAT_EQ(preset.gravityScale, c.gravityScale);
        EXPECT_FLOAT_EQ(preset.bounce, 0.25f);
        EXPECT_FLOAT_EQ(preset.friction, 1.0f);
        EXPECT_STREQ(preset.name, "kept");
    }
}

TEST_F(PhysObjectTest, APresetWithoutASoundMassMakesNoObjectAndTakesTheShape)
{
    // NaN is false in every ordered comparison, so a test for mass <= 0 would let it pass, and
    // infinity is above zero. Both must be refused like the plain bad values.
    const float masses[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()};
    for (float mass : masses)
    {
        SCOPED_TRACE(mass);
        preset_.mass = mass;
        // Counted before the box is made, so an equal count afterwards means that the refused
        // creation destroyed it.
        const int shapes = aabb_pool.get_count();
        gjk_base_t* geom = CentredBox();
        EXPECT_EQ(Create(PHYS_WORLD_ENTITIES, geom, -1), 0);
        EXPECT_EQ(aabb_pool.get_count(), shapes);
        EXPECT_EQ(phys_sys::get_rigid_body_alloc_count(), 0);
        EXPECT_TRUE(ConsoleHolds("is not above 0"));
    }
}

TEST_F(PhysObjectTest, ARecordHoldsWhatThePresetAndCreationGaveIt)
{
    preset_.canFloat = 1;
    const float pos[3] = {1, 2, 3};
    const int h = Create(PHYS_WORLD_RAGDOLLS, CentredBox(), 9, pos);
    const PhysObjUserData* r = Phys_GetUserData(h);
    EXPECT_EQ(r->sndClass, 3);
    EXPECT_FLOAT_EQ(r->friction, 0.7f);
    EXPECT_FLOAT_EQ(r->bounce, 0.2f);
    EXPECT_FLOAT_EQ(r->mass, 2.0f);
    // Default gravity is -800, so 1.1 times gives 880 for an object that floats; the one created
    // below without canFloat gets 0.9 times, 720.
    EXPECT_EQ(r->buoyancy, 880); // floats: 1.1 times the default gravity
    EXPECT_EQ(r->timeBuoyant, -1);
    EXPECT_EQ(r->timeRipple, -1);
    EXPECT_EQ(r->body->m_stable_min_contact_count, 1); // a ragdoll bone rests on one contact
    EXPECT_FLOAT_EQ(r->body->m_gravity_acc_vec[2], -800.0f);
    EXPECT_FLOAT_EQ(r->body->m_max_avel, 16.0f);
    // The body points back to its record, so the record can be reached from either side.
    EXPECT_EQ(r->body->m_userdata, r);

    // The preset is changed after the first object was made; its record is read again below and
    // still gives the first object's values.
    preset_.canFloat = 0;
    const int sinks = Create(PHYS_WORLD_ENTITIES, CentredBox(), -1);
    EXPECT_EQ(Phys_GetUserData(sinks)->buoyancy, 720);
    EXPECT_EQ(Phys_GetUserData(sinks)->body->m_stable_min_contact_count, 3);

    BodyState state;
    Phys_GetStateFromBody(r, &state);
    // Exact equality is possible because no time has run and the box's centre is zero.
    EXPECT_EQ(std::memcmp(state.position, pos, sizeof(pos)), 0);
    EXPECT_EQ(state.id, 9);
    EXPECT_FLOAT_EQ(state.mass, 2.0f);
}

TEST_F(PhysObjectTest, AnEntryCarriesTheGamesMarksOverTheLibrarys)
{
    const int h = Create(PHYS_WORLD_ENTITIES, CentredBox(), -1);
    const broad_phase_base* bpb = Phys_GetUserData(h)->m_bpb;
    ASSERT_NE(bpb, nullptr);
    // Checked before the cast below: an entry can also be a group, as with compound shapes, and
    // the static_cast would not notice.
    ASSERT_TRUE(bpb->is_bpi());
    const broad_phase_info* bpi = static_cast<const broad_phase_info*>(bpb);
    EXPECT_EQ(bpi->m_flags, BPB_FLAG_IS_BPI | BPB_FLAG_IN_LIST | BPB_FLAG_RECOMPUTE_XFORM);
    EXPECT_EQ(bpi->m_surface_type, 31);
    EXPECT_EQ(bpi->m_env_collision_flags, 7u);
    EXPECT_EQ(bpi->m_rb, Phys_GetUserData(h)->body);
    EXPECT_NE(bpi->m_sap_node, nullptr);
}

TEST_F(PhysObjectTest, ACompoundShapeKeepsItsFirstSixteenMembersInOneGroup)
{
    // Below, at and above the limit of 16: 2 and 16 keep all members, 18 loses two.
    for (int members : {2, 16, 18})
    {
        SCOPED_TRACE(members);
        // Cleared in each round, so the message about destroyed members can come from this round
        // alone.
        std::memset(com_consoleBuffer, 0, sizeof(com_consoleBuffer));
        gjk_geom_list_t* list = gjk_geom_list_t::create(100, 0, false);
        for (int i = 0; i < members; ++i)
        {
            // Members are 5 wide and start 10 apart, so no two touch. Their ids run on from 101,
            // clear of the list's own 100.
            const float mins[3] = {float(i) * 10.0f, 0, 0};
            const float maxs[3] = {float(i) * 10.0f + 5.0f, 5, 5};
            link_gjk_geom(list, Box(mins, maxs, 101u + unsigned(i)));
        }
        // Counted with all members already made, so creation may lower the count by just the
        // surplus: 0, 0 and 2 for the three rounds.
        const int shapes = aabb_pool.get_count();
        const int h = Create(PHYS_WORLD_ENTITIES, list, -1);
        ASSERT_NE(h, 0);
        const int kept = members < 16 ? members : 16;
        EXPECT_EQ(aabb_pool.get_count(), shapes - (members - kept));
        EXPECT_EQ(ConsoleHolds("2 more destroyed"), members == 18);
        const broad_phase_base* bpb = Phys_GetUserData(h)->m_bpb;
        ASSERT_FALSE(bpb->is_bpi());
        const broad_phase_group* group = static_cast<const broad_phase_group*>(bpb);
        EXPECT_EQ(group->m_flags, 2u);
        EXPECT_EQ(group->m_env_collision_flags, 0u);
        int count = 0;
        // Follows the group's own chain of members and counts them, so a member left linked after
        // it was destroyed would show as too high a count.
        for (const broad_phase_base* m = group->m_list_bpi_head; m; m = m->m_list_bpb_next, ++count)
            EXPECT_EQ(m->m_flags, BPB_FLAG_IS_BPI | BPB_FLAG_RECOMPUTE_XFORM | 0x100u);
        EXPECT_EQ(count, kept);
        Phys_ObjDestroy(PHYS_WORLD_ENTITIES, h);
        // Destroying the object frees the members it kept; with the surplus gone earlier, all the
        // boxes made in this round are accounted for.
        EXPECT_EQ(aabb_pool.get_count(), shapes - members);
    }
}

TEST_F(PhysObjectTest, ThePlannedObjectsFitAndTheArenaRunningOutWarnsAtTheNextCreation)
{
    std::vector<int> handles;
    // 234 objects must fit with no warning on the console, which is checked right after the loop.
    for (int i = 0; i < 234; ++i)
    {
        const int h = Create(PHYS_WORLD_ENTITIES, CentredBox(), -1);
        ASSERT_NE(h, 0) << "object " << i;
        handles.push_back(h);
    }
    EXPECT_FALSE(ConsoleHolds("Maximum number"));

    // The arena ends where it stands: only freed slots are left.
    char* const end = g_pmm.m_allocater.m_buffer_end;
    g_pmm.m_allocater.m_buffer_end = g_pmm.m_allocater.m_buffer_cur;

    // A freed object leaves its body and its record; a body taken meanwhile leaves creation no body.
    Phys_ObjDestroy(PHYS_WORLD_ENTITIES, handles.back());
    handles.pop_back();
    // Takes the one body that the destroyed object gave back. With the arena closed there is no
    // other, so creation fails at the body although a record is free.
    rigid_body* taken = phys_sys::create_rigid_body(1);
    ASSERT_NE(taken, nullptr);
    // Both failures must leave nothing behind: here the new box has to go.
    int shapes = aabb_pool.get_count();
    EXPECT_EQ(Create(PHYS_WORLD_ENTITIES, CentredBox(), -1), 0);
    EXPECT_TRUE(ConsoleHolds("Maximum number of physics bodies exceeded"));
    EXPECT_EQ(aabb_pool.get_count(), shapes);

    // A record taken meanwhile leaves it no record; the body goes back.
    phys_sys::destroy(taken);
    // Now the body is free and the record is taken, so creation gets further: it obtains a body,
    // finds no record and must return the body, which the count taken next checks.
    PhysObjUserData* record = Phys_CreateUserData(PHYS_WORLD_EFFECTS);
    ASSERT_NE(record, nullptr);
    const int bodies = phys_sys::get_rigid_body_alloc_count();
    EXPECT_EQ(Create(PHYS_WORLD_ENTITIES, CentredBox(), -1), 0);
    EXPECT_TRUE(ConsoleHolds("Maximum number of Phys User Data exceeded"));
    EXPECT_EQ(phys_sys::get_rigid_body_alloc_count(), bodies);
    Phys_DestroyUserData(PHYS_WORLD_EFFECTS, record);

    // Body and record are both free again, so creation works from the returned slots even with the
    // arena closed. The two failures have therefore lost neither of them.
    EXPECT_NE(Create(PHYS_WORLD_ENTITIES, CentredBox(), -1), 0);
    g_pmm.m_allocater.m_buffer_end = end;
}
} // namespace
