// A ragdoll chain for the tests and benchmarks: capsule bones of the collision kit in a row, each joined to
// the next by a swivel ragdoll joint with a cone and twist limits, optionally hung from the world by its
// first bone. The chain's scene tests, the determinism test and the benchmark build the same chain.
#pragma once

#include "physics/phys_math.h"
#include "support/phys_kit_shapes.h"
#include "support/phys_world.h"

class rigid_body;
struct broad_phase_info;
struct rigid_body_constraint_ragdoll;

struct PhysRagdollChainDesc
{
    int bones = 10;
    // Bone 0's pose: its z is the chain's direction, and every bone starts with these axes; bone i's centre
    // lies i spacings along z from its origin.
    math::Mat43 frame = PHYS_IDENTITY_MATRIX;
    float half_length = 3.0f; // of each capsule's core, along its z
    float radius = 1.5f;
    float gap = 2.0f; // between the rounded ends of neighbours, so that they never touch within the cones
    float mass = 5.0f;
    float cone = 0.5f;   // half-angle, rad, of each bone's axis about its parent's
    float twist = 0.3f;  // the twist about the child's axis stays within +-twist, rad
    float damp_k = 0.0f; // each joint's friction torque; none when 0
    bool hang = false;   // bone 0's near end held at its place in the world by a ball joint
    math::Dir3 gravity = math::Dir3(0.0f, 0.0f, -98.0f);
    int stable_min_contact_count = 1;        // a hanging chain touches nothing, and rests with 0
    unsigned int geom_id_base = 0x5A000000u; // bone i's entry has id base + i; chains in one world differ
};

// Room in the world and the broad phase for a chain of the given bones, added to counts.
void PhysRagdollChainAddCounts(PhysTestWorldCounts* counts, int bones);

class PhysRagdollChain
{
  public:
    static constexpr int kMaxBones = 16;

    explicit PhysRagdollChain(const PhysRagdollChainDesc& desc);
    PhysRagdollChain(const PhysRagdollChain&) = delete;
    PhysRagdollChain& operator=(const PhysRagdollChain&) = delete;

    // Creates the bones, their broad-phase entries (in the sweep and prune, so that bones collide with each
    // other and with the kit's environment) and the joints, in a started world; false when a pool ran out
    // or the desc asks for more than kMaxBones.
    bool build();

    // From bone i's centre to its joint with the next bone, along its z.
    float joint_offset() const;
    int bones() const { return m_desc.bones; }
    rigid_body* bone(int i) const { return m_bones[i]; }
    broad_phase_info* entry(int i) const { return m_entries[i]; }
    // Joint i joins bone i (its b1) to bone i + 1; the hanger, when hung, joins the world to bone 0.
    rigid_body_constraint_ragdoll* joint(int i) const { return m_joints[i]; }
    rigid_body_constraint_ragdoll* hanger() const { return m_hanger; }
    bool all_asleep() const;

    // Where joint i stands, from the bones' current poses.
    struct JointPose
    {
        float swing; // rad between the child's axis and its cone's (the parent's axis)
        float twist; // rad from the child's reference to the parent's, swung onto the child's axis
        float gap;   // between the two anchors
    };
    JointPose measure(int i) const;

    const PhysRagdollChainDesc m_desc;
    PhysKitCapsule m_shape;

  private:
    rigid_body* m_bones[kMaxBones] = {};
    broad_phase_info* m_entries[kMaxBones] = {};
    rigid_body_constraint_ragdoll* m_joints[kMaxBones] = {};
    rigid_body_constraint_ragdoll* m_hanger = nullptr;
};
