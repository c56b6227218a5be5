// Joints are library ragdoll constraints, named by handles into a table of our own: the library takes a
// constraint's slot back, silently, when either body goes, and may hand the slot out again, so a joint is
// known to be alive only while the library still lists its constraint, between the same two bodies, and
// both bodies still belong to the objects the joint was made for.
#include "game_physics/phys_joint.h"

#include "core/com_print.h"
#include "core/dvar.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "physics/phys_budget.h"
#include "physics/physics_system.h"

#include <algorithm>
#include <cassert>

namespace
{
// As many joints as the library's plan holds ragdoll constraints.
constexpr int JOINT_SLOTS = PHYS_BUDGET_RAGDOLLS;
static_assert(JOINT_SLOTS <= PHYS_JOINT_HANDLE_SLOTS, "every joint slot has a handle");
constexpr int JOINT_GENERATIONS = 1 << (31 - PHYS_JOINT_HANDLE_SLOT_BITS);

constexpr float SWIVEL_TWIST_LIMIT = 1.2f;

struct JointSlot
{
    rigid_body_constraint_ragdoll* rbc; // null while the slot is free
    rigid_body* b1;
    rigid_body* b2;
    int object1; // the handles of the two objects when the joint was made
    int object2;
    int generation;
};

JointSlot s_joints[JOINT_SLOTS];

bool ConstraintIsListed(const rigid_body_constraint_ragdoll* rbc)
{
    if (!g_physics_system)
        return false;
    for (rigid_body_constraint_ragdoll* listed : g_physics_system->m_list_rbc_ragdoll)
        if (listed == rbc)
            return true;
    return false;
}

// A body the library lists is one whose record we may read; its record's handle tells whether the
// object is the one the joint was made for or a later one that reuses the body's slot.
bool BodyBelongsTo(const rigid_body* body, int object)
{
    const auto* record = static_cast<const PhysObjUserData*>(body->m_userdata);
    return record && record->body == body && Phys_GetHandle(record) == object;
}

bool SlotIsAlive(const JointSlot& slot)
{
    if (!slot.rbc || !ConstraintIsListed(slot.rbc))
        return false;
    return slot.rbc->b1 == slot.b1 && slot.rbc->b2 == slot.b2 && BodyBelongsTo(slot.b1, slot.object1) &&
           BodyBelongsTo(slot.b2, slot.object2);
}

void FreeSlot(JointSlot& slot)
{
    slot.rbc = nullptr;
    slot.b1 = nullptr;
    slot.b2 = nullptr;
    // Every handle of the slot's past dies here.
    slot.generation = slot.generation % (JOINT_GENERATIONS - 1) + 1;
}

int HandleOf(int index) { return (s_joints[index].generation << PHYS_JOINT_HANDLE_SLOT_BITS) | (index + 1); }

// Slots whose constraints went with their bodies are freed first, before the library can hand their
// memory out again, so the table never fills with dead joints and no dead slot ever sees a new
// constraint where its own was (a world started anew included); -1 when every slot holds a live one.
int TakeSlot()
{
    int found = -1;
    for (int i = 0; i < JOINT_SLOTS; ++i)
    {
        JointSlot& slot = s_joints[i];
        if (slot.rbc && !SlotIsAlive(slot))
            FreeSlot(slot);
        if (!slot.rbc && found < 0)
            found = i;
    }
    if (found >= 0 && s_joints[found].generation == 0)
        s_joints[found].generation = 1;
    return found;
}

void WarnOutOfJoints()
{
    Com_PrintWarning(20, "Physics: Out of hinge joints (%d max)\n", JOINT_SLOTS);
}

math::Dir3 Dir3Of(const float* v) { return math::Dir3(v[0], v[1], v[2]); }

// The common start of both kinds: a constraint between the two bodies, anchored at the world point in
// each body's frame, and the slot naming it; null (with the warning) when none could be had.
rigid_body_constraint_ragdoll* StartJoint(int id1, int id2, const float* anchor, int* handle)
{
    rigid_body* b1 = Phys_GetUserData(id1)->body;
    rigid_body* b2 = Phys_GetUserData(id2)->body;
    assert(b1 && b2);
    const int index = TakeSlot();
    rigid_body_constraint_ragdoll* rbc = index >= 0 ? phys_sys::create_rbc_ragdoll(b1, b2, 1) : nullptr;
    if (!rbc)
    {
        WarnOutOfJoints();
        *handle = 0;
        return nullptr;
    }
    const math::Dir3 worldAnchor = Dir3Of(anchor);
    rbc->set(phys_full_inv_multiply(b1->m_mat, worldAnchor), phys_full_inv_multiply(b2->m_mat, worldAnchor));

    JointSlot& slot = s_joints[index];
    slot.rbc = rbc;
    slot.b1 = b1;
    slot.b2 = b2;
    slot.object1 = id1;
    slot.object2 = id2;
    *handle = HandleOf(index);
    return rbc;
}
} // namespace

rigid_body_constraint_ragdoll* Phys_GetJoint(int joint)
{
    if (joint <= 0)
        return nullptr;
    const int index = (joint & PHYS_JOINT_HANDLE_SLOTS) - 1;
    const int generation = joint >> PHYS_JOINT_HANDLE_SLOT_BITS;
    if (index < 0 || index >= JOINT_SLOTS)
        return nullptr;
    JointSlot& slot = s_joints[index];
    if (!slot.rbc || slot.generation != generation)
        return nullptr;
    if (!SlotIsAlive(slot))
    {
        FreeSlot(slot);
        return nullptr;
    }
    return slot.rbc;
}

int Phys_CreateHinge(int id1, int id2, const float* anchor, const float* axis, float /*unused*/,
                     float damping, float lowStop, float highStop)
{
    int handle;
    rigid_body_constraint_ragdoll* rbc = StartJoint(id1, id2, anchor, &handle);
    if (!rbc)
        return 0;
    const math::Mat43& m1 = rbc->b1->m_mat;
    const math::Mat43& m2 = rbc->b2->m_mat;
    const math::Dir3 worldAxis = Dir3Of(axis);
    const math::Dir3 ref = math::UnitDirX();
    rbc->set_hinge(phys_inv_multiply(m1, worldAxis), phys_inv_multiply(m2, worldAxis), ref, ref, lowStop,
                   highStop);
    rbc->set_damp_k(damping);
    return handle;
}

int Phys_CreateSwivel(int id1, int id2, const float* anchor, int axisCount, const float (*axes)[3],
                      const float* /*unused1*/, const float* /*unused2*/, const float* lowStops,
                      const float* highStops)
{
    // The axes argument has three rows and a constraint two cones: any other count has no meaning.
    if (axisCount < 1 || axisCount > 3)
        return 0;
    int handle;
    rigid_body_constraint_ragdoll* rbc = StartJoint(id1, id2, anchor, &handle);
    if (!rbc)
        return 0;
    const math::Mat43& m1 = rbc->b1->m_mat;
    const math::Mat43& m2 = rbc->b2->m_mat;
    const math::Dir3 twist = Dir3Of(axes[0]);
    const math::Dir3 ref = -Dir3Of(axes[1]);
    const math::Dir3 twist1 = phys_inv_multiply(m1, twist);
    rbc->set_swivel(twist1, phys_inv_multiply(m2, twist), phys_inv_multiply(m1, ref),
                    phys_inv_multiply(m2, ref), std::max(lowStops[0], -SWIVEL_TWIST_LIMIT),
                    std::min(highStops[0], SWIVEL_TWIST_LIMIT));
    // Both cones lie about the twist axis, so the narrower one binds.
    for (int i = 1; i < axisCount; ++i)
        rbc->add_joint_limit(twist1, 0.5f * (highStops[i] - lowStops[i]));
    return handle;
}

void Phys_SetHingeParams(int joint, float /*unused*/, float friction, float /*unused1*/, float /*unused2*/)
{
    if (rigid_body_constraint_ragdoll* rbc = Phys_GetJoint(joint))
        rbc->set_damp_k(friction * phys_ragdoll_joint_damp_scale->current.value);
}

void Phys_SetAngularMotorParams(int joint, const float* /*unused*/, const float* friction,
                                const float* /*unused1*/, const float* /*unused2*/)
{
    if (rigid_body_constraint_ragdoll* rbc = Phys_GetJoint(joint))
        rbc->set_damp_k(std::max(friction[0], friction[1]) * phys_ragdoll_joint_damp_scale->current.value);
}
