// Ragdolls falling and settling: 16 soldiers of 14 capsules each standing on the yard's floor, leaning
// so that they fall, against Bullet's discrete dynamics world with its sequential-impulse solver, the same
// capsules, masses, moments and limits in metres (cone-twist joints for the swivels, hinge joints for the
// hinges); and the share of a 33 ms frame that the ragdolls' update takes with all 16 running.
//
// Ours is the game as the client frame runs it (tests/support/ragdoll_yard): the yard level's clip map,
// the game physics started on it, a soldier skeleton per client entity, the bench's own 14-bone
// definition run through the ragdoll config commands, the ragdolls started as the client game starts a
// corpse's, then frames of 33 ms: the physics run to the frame's time (one step of 33 ms, 8 velocity and 4
// position iterations), then Ragdoll_Update, which captures the pose, builds the capsules and joints,
// snapshots them every frame and puts a body to rest (its physics destroyed) once most of its capsules
// sleep.
//
// The peer's bodies are read from ours' as the ragdolls' physics makes them: each capsule's body at ours'
// centre of mass with ours' axes, mass and diagonal moments, its capsule where ours' is in that frame (a
// compound of one capsule along x), friction 0.6 against the world's 1 by the product, no bounce. Its
// joints follow the definition as ours' physics does: at the child capsule's origin, the limit axes turned
// by the child's axes into the world; a swivel a cone-twist joint whose twist axis is the first limit axis,
// twist span half the first axis's range (at most 1.2), swing spans half the narrowest range of the other
// axes; a hinge a hinge joint about the first limit axis with its range. Bones of one ragdoll collide only
// as the definition's self pairs say, in both. The world is every world brush of the yard as a static box.
// Gravity 800 units/s^2, one step of 33 ms. The same stopping rule for the solver: ours runs its velocity
// pass (8 iterations) and its position pass (4) over each partition until a pass changes no row's velocity
// by more than its tolerance; Bullet's solver is made to stop by that rule, island by island, its
// split-impulse pass standing for the position pass (bullet_peer.h, OursStoppingSolver), and the passes it
// ran are printed.
//
// The same rest rule: ours solves every capsule every step and puts a ragdoll to rest, its physics
// destroyed, once more than three in four of its capsules have been at rest (a squared speed sum under 11.9^2
// for 0.5 s while touching something) for 250 ms, or once its lifetime (9 s) has run out. Bullet's islands
// are never put to sleep, and after each step the same rule is applied to its ragdolls, a resting one's
// bodies and joints taken out of its world.
//
// Where the two cannot do the same work: Bullet's twist range is symmetric about the start pose where ours
// is the definition's range; Bullet's joints take no friction where ours' damp by the definition's, so
// Bullet's bodies take the damping of Bullet's own ragdolls (0.05, 0.85) in place of it. Ours' update
// captures poses, snapshots every capsule, eases friction and decides the rest each frame, which Bullet has
// no part of. So the timed work is the physics steps alone on both sides, over the same frames: those of
// the fall of 300 frames from the one at which Bullet's copy is read from ours (once every ragdoll has its
// physics), the setting-up, ours' updates and Bullet's rest rule not timed; and the first 30 of them, while
// all 16 run on both sides. The update's own share of the frame is shown apart.
//
// Before any time is printed both sides run the fall once: every ragdoll must be at rest by the last frame on
// both sides (how many rested before their lifetime ran out is shown), each soldier lying on the floor within
// a tolerance (below) of the other side's, and ours must make no heap allocation in its frames once every
// ragdoll runs.
#include "alloc_count.h"
#include "bullet_peer.h"
#include "ratio_report.h"

#include "support/ragdoll_yard.h"

#include "collision/collision.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/kx_glue.h"
#include "core/q_angles.h"
#include "core/threads.h"
#include "game_physics/phys_object.h"
#include "game_physics/ragdoll.h"
#include "host/os/os.h"
#include "physics/rigid_body.h"
#include "platform/sys_main.h"
#include "tools/cm_builder.h"

#include <btBulletDynamicsCommon.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
using bullet_peer::M;
using bullet_peer::METRES_PER_UNIT;

constexpr int FRAMES = 300; // 9.9 s
constexpr float STEP = RagdollYard::FRAME_MSEC * 0.001f;
constexpr float GRAVITY = 800.0f;
// Ours' rest, which Bullet's copy is put to as well: a capsule is at rest once its squared speed sum (units/s
// and rad/s) has stayed under 11.9^2 for 0.5 s while it touches something; a ragdoll once more than three in
// four of its capsules have been at rest for more than 250 ms, once it has run for 9 s (its lifetime), or
// once it falls faster than 1,600 units/s on average, and its physics then goes.
constexpr float REST_TE = 141.61f;
constexpr float REST_TIME = 0.5f;
constexpr int REST_MIN_CONTACTS = 1;
constexpr float REST_SHARE = 0.75f;
constexpr int REST_STABLE_MSEC = 250;
constexpr int LIFETIME_MSEC = 9000;
constexpr float MAX_FALL_SPEED = -1600.0f;
// Bullet's joints take no friction, where ours' damp by the definition's: Bullet's own ragdolls' damping
// of the bodies stands in for it.
constexpr float PEER_LINEAR_DAMPING = 0.05f;
constexpr float PEER_ANGULAR_DAMPING = 0.85f;
constexpr float FRICTION = 0.6f;
constexpr float TWIST_LIMIT = 1.2f;
constexpr int QUERY_CONTENTS = 0x0280E491;
constexpr int UPDATE_FRAMES = 30; // frames of the update's share, all 16 running
constexpr int FALL_ITERATIONS = 3;

// The bench's soldier: 14 capsules, pelvis, spine, neck, head, both arms in two, both legs in two and
// both feet; swivels at the spine, neck, head, shoulders, hips and ankles, hinges at the elbows and knees.
const char* const kDefinition[] = {
    "ragdoll_clear 1",
    "ragdoll_bone 1 j_pelvis j_spine4 7 1 12000 0.6 -1 0 capsule 1",
    "ragdoll_bone 1 j_spine4 j_neck 7 1 15000 0.6 0 0 capsule 1",
    "ragdoll_bone 1 j_neck j_head 4 1 3000 0.6 1 0 capsule 1",
    "ragdoll_bone 1 j_head none 5 1 4000 0.6 2 0 capsule 1",
    "ragdoll_bone 1 j_shoulder_le j_elbow_le 2.5 1 3000 0.6 1 0 capsule 1",
    "ragdoll_bone 1 j_elbow_le j_wrist_le 2.2 1 2000 0.6 4 0 capsule 1",
    "ragdoll_bone 1 j_shoulder_ri j_elbow_ri 2.5 1 3000 0.6 1 1 capsule 1",
    "ragdoll_bone 1 j_elbow_ri j_wrist_ri 2.2 1 2000 0.6 6 1 capsule 1",
    "ragdoll_bone 1 j_hip_le j_knee_le 3.5 1 8000 0.6 0 0 capsule 1",
    "ragdoll_bone 1 j_knee_le j_ankle_le 3 1 4000 0.6 8 0 capsule 1",
    "ragdoll_bone 1 j_hip_ri j_knee_ri 3.5 1 8000 0.6 0 1 capsule 1",
    "ragdoll_bone 1 j_knee_ri j_ankle_ri 3 1 4000 0.6 10 1 capsule 1",
    "ragdoll_bone 1 j_ankle_le j_ball_le 2 1 1500 0.6 9 0 capsule 1",
    "ragdoll_bone 1 j_ankle_ri j_ball_ri 2 1 1500 0.6 11 1 capsule 1",
    "ragdoll_joint 1 1 swivel",
    "ragdoll_joint 1 2 swivel",
    "ragdoll_joint 1 3 swivel",
    "ragdoll_joint 1 4 swivel",
    "ragdoll_joint 1 5 hinge",
    "ragdoll_joint 1 6 swivel",
    "ragdoll_joint 1 7 hinge",
    "ragdoll_joint 1 8 swivel",
    "ragdoll_joint 1 9 hinge",
    "ragdoll_joint 1 10 swivel",
    "ragdoll_joint 1 11 hinge",
    "ragdoll_joint 1 12 swivel",
    "ragdoll_joint 1 13 swivel",
    "ragdoll_limit 1 0 x 0.4 -20 20",
    "ragdoll_limit 1 0 y 0.4 -30 45",
    "ragdoll_limit 1 0 z 0.4 -20 20",
    "ragdoll_limit 1 1 x 0.3 -30 30",
    "ragdoll_limit 1 1 y 0.3 -40 50",
    "ragdoll_limit 1 1 z 0.3 -30 30",
    "ragdoll_limit 1 2 x 0.3 -20 20",
    "ragdoll_limit 1 2 y 0.3 -20 20",
    "ragdoll_limit 1 3 x 0.2 -60 60",
    "ragdoll_limit 1 3 y 0.2 -90 80",
    "ragdoll_limit 1 3 z 0.2 -80 80",
    "ragdoll_limit 1 5 -x 0.2 -60 60",
    "ragdoll_limit 1 5 y 0.2 -90 80",
    "ragdoll_limit 1 5 -z 0.2 -80 80",
    "ragdoll_limit 1 4 y 0.2 -140 0",
    "ragdoll_limit 1 6 y 0.2 -140 0",
    "ragdoll_limit 1 7 x 0.3 -30 30",
    "ragdoll_limit 1 7 y 0.3 -90 30",
    "ragdoll_limit 1 7 z 0.3 -40 20",
    "ragdoll_limit 1 9 -x 0.3 -30 30",
    "ragdoll_limit 1 9 y 0.3 -90 30",
    "ragdoll_limit 1 9 -z 0.3 -40 20",
    "ragdoll_limit 1 8 y 0.3 0 140",
    "ragdoll_limit 1 10 y 0.3 0 140",
    "ragdoll_limit 1 11 x 0.3 -15 15",
    "ragdoll_limit 1 11 y 0.3 -30 30",
    "ragdoll_limit 1 12 -x 0.3 -15 15",
    "ragdoll_limit 1 12 y 0.3 -30 30",
    "ragdoll_selfpair 1 5 0",
    "ragdoll_selfpair 1 5 1",
    "ragdoll_selfpair 1 7 0",
    "ragdoll_selfpair 1 7 1",
    "ragdoll_selfpair 1 5 7",
    "ragdoll_selfpair 1 9 11",
    "ragdoll_selfpair 1 10 12",
    "ragdoll_selfpair 1 9 12",
    "ragdoll_selfpair 1 10 11",
    "ragdoll_selfpair 1 12 13",
};

std::vector<std::string> Definition()
{
    return std::vector<std::string>(std::begin(kDefinition), std::end(kDefinition));
}

// Four rows of four in the open middle of the yard, 100 apart, each leaning its own way by 10 to 16
// degrees and turned by its own yaw.
std::vector<RagdollYardSoldier> OnTheFloor()
{
    std::vector<RagdollYardSoldier> out;
    for (int i = 0; i < 16; ++i)
    {
        RagdollYardSoldier s{};
        s.origin[0] = -150.0f + 100.0f * static_cast<float>(i % 4);
        s.origin[1] = -150.0f + 100.0f * static_cast<float>(i / 4);
        s.origin[2] = RagdollYard::PELVIS_HEIGHT;
        s.angles[0] = (i % 2 ? 1.0f : -1.0f) * (10.0f + 2.0f * static_cast<float>(i % 4));
        s.angles[1] = 22.5f * static_cast<float>(i);
        s.angles[2] = static_cast<float>(i % 3) * 4.0f - 4.0f;
        out.push_back(s);
    }
    return out;
}

// Each yard anew: the hunk the clip map's thread data takes goes back first, as the tests' fixture does.
std::unique_ptr<RagdollYard> NewYard()
{
    Hunk_ResetForTest();
    Com_InitHunkMemory();
    return std::make_unique<RagdollYard>(Definition(), OnTheFloor());
}

bool AllIdle(const RagdollYard& yard)
{
    for (int i = 0; i < yard.SoldierCount(); ++i)
        if (Ragdoll_HandleBody(yard.Handle(i))->state != BS_IDLE)
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// What the peer copies: ours' capsules and joints as its physics made them.

struct CapsuleSpec
{
    int ragdoll;
    int bone;
    math::Mat43 mat; // ours' body's: its axes and its centre of mass
    float mass;
    math::Dir3 moments;
    math::Dir3 capsuleCentre; // in the body's frame
    float halfLength;
    float radius;
};

struct JointSpec
{
    int ragdoll;
    int child, parent; // bone indices
    JointType type;
    math::Dir3 anchor;  // world
    math::Dir3 axes[3]; // world
    int axisCount;
    float minAngles[3], maxAngles[3];
};

struct Scene
{
    std::vector<CapsuleSpec> capsules;
    std::vector<JointSpec> joints;
    std::vector<std::pair<int, int>> selfPairs; // bone indices, within each ragdoll
    std::vector<std::pair<math::Dir3, math::Dir3>> world;
    int copiedAt = 0; // ours' frames run before every ragdoll had its physics, when it was copied
};

math::Dir3 Row(const float* v)
{
    return math::Dir3(v[0], v[1], v[2]);
}

// Runs ours until every ragdoll has its physics and copies it.
bool ReadScene(Scene* scene)
{
    std::unique_ptr<RagdollYard> yard = NewYard();
    if (!yard->StartRagdolls())
        return false;
    for (int f = 0; f < 4 && Ragdoll_CountPhysicsBodies() < yard->SoldierCount(); ++f)
    {
        yard->Frame();
        scene->copiedAt = f + 1;
    }
    if (Ragdoll_CountPhysicsBodies() < yard->SoldierCount())
        return false;
    const RagdollDef& def = ragdollDefs[RAGDOLL_BODY_DEF];
    for (int i = 0; i < yard->SoldierCount(); ++i)
    {
        RagdollBody* body = Ragdoll_HandleBody(yard->Handle(i));
        for (int b = 0; b < body->numBones; ++b)
        {
            const int handle = body->bones[b].rigidBody;
            if (!handle)
                return false;
            const PhysObjUserData* data = Phys_GetUserData(handle);
            const rigid_body* rb = data->body;
            CapsuleSpec c{};
            c.ragdoll = i;
            c.bone = b;
            c.mat = rb->m_mat;
            c.mass = 1.0f / rb->m_inv_mass;
            c.moments = math::Dir3(1.0f / rb->m_inv_inertia.v.x, 1.0f / rb->m_inv_inertia.v.y,
                                   1.0f / rb->m_inv_inertia.v.z);
            c.capsuleCentre = Row(body->bones[b].center) + toDir3(data->cg2rb.w);
            c.halfLength = 0.5f * body->bones[b].length + (b == 3 ? 2.0f : 0.0f);
            c.radius = def.boneDefs[b].radius;
            scene->capsules.push_back(c);
        }
        for (int j = 0; j < def.numJoints; ++j)
        {
            const JointDef& jd = def.jointDefs[j];
            const int child = jd.bone;
            const int parent = body->bones[child].parentBone;
            if (jd.type == RAGDOLL_JOINT_NONE || parent < 0)
                continue;
            JointSpec s{};
            s.ragdoll = i;
            s.child = child;
            s.parent = parent;
            s.type = jd.type;
            float pos[3], axis[3][3];
            Phys_ObjGetPosition(body->bones[child].rigidBody, pos, axis);
            s.anchor = Row(pos);
            // A definition without limit axes was given the z axis at ±pi/2 by the joints' making.
            s.axisCount = jd.numLimitAxes;
            for (int a = 0; a < jd.numLimitAxes; ++a)
            {
                const float* l = jd.limitAxes[a];
                s.axes[a] = math::Dir3(l[0] * axis[0][0] + l[1] * axis[1][0] + l[2] * axis[2][0],
                                       l[0] * axis[0][1] + l[1] * axis[1][1] + l[2] * axis[2][1],
                                       l[0] * axis[0][2] + l[1] * axis[1][2] + l[2] * axis[2][2]);
                s.minAngles[a] = jd.minAngles[a];
                s.maxAngles[a] = jd.maxAngles[a];
            }
            scene->joints.push_back(s);
        }
    }
    for (int p = 0; p < def.numSelfPairs; ++p)
        scene->selfPairs.emplace_back(def.selfPairDefs[p].bones[0], def.selfPairDefs[p].bones[1]);
    const CMB_Description yardLevel = CMB_YardLevelDescription();
    for (const CMB_Brush& b : yardLevel.brushes)
        if (b.contents & QUERY_CONTENTS)
            scene->world.emplace_back(Row(b.mins), Row(b.maxs));
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// The peer.

btTransform ToBullet(const math::Mat43& m)
{
    const btMatrix3x3 basis(m.x.v.x, m.y.v.x, m.z.v.x, m.x.v.y, m.y.v.y, m.z.v.y, m.x.v.z, m.y.v.z, m.z.v.z);
    return btTransform(basis, btVector3(M(m.w.v.x), M(m.w.v.y), M(m.w.v.z)));
}

btVector3 Metres(const math::Dir3& d)
{
    return btVector3(M(d.v.x), M(d.v.y), M(d.v.z));
}

btVector3 Unit(const math::Dir3& d)
{
    return btVector3(d.v.x, d.v.y, d.v.z).normalized();
}

// A frame at the anchor whose x is the axis and whose y is the second direction made square to it.
btTransform JointFrame(const btVector3& anchor, const btVector3& x, const btVector3& hint)
{
    btVector3 y = hint - x * x.dot(hint);
    if (y.length2() < 1e-8f)
        y = x.cross(std::fabs(x.z()) < 0.9f ? btVector3(0, 0, 1) : btVector3(1, 0, 0));
    y.normalize();
    const btVector3 z = x.cross(y);
    const btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    return btTransform(basis, anchor);
}

btScalar ProductFriction(const btCollisionObject* a, const btCollisionObject* b)
{
    return a->getFriction() * b->getFriction();
}

// Bones of one ragdoll meet only as its self pairs; anything else meets anything.
struct SelfPairFilter : btOverlapFilterCallback
{
    std::set<std::pair<int, int>> pairs;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override
    {
        const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
        const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
        const int ia = a->getUserIndex(), ib = b->getUserIndex();
        if (ia < 0 || ib < 0 || ia / 32 != ib / 32)
            return true;
        return pairs.count({std::min(ia % 32, ib % 32), std::max(ia % 32, ib % 32)}) != 0;
    }
};

class Peer
{
  public:
    explicit Peer(const Scene& scene)
        : dispatcher_(&configuration_), world_(&dispatcher_, &broadphase_, &solver_, &configuration_)
    {
        // Ours solves every ragdoll's capsules every step until the ragdoll rests and its physics goes; so
        // does Bullet's copy, its islands never put to sleep.
        gDisableDeactivation = true;
        gCalculateCombinedFrictionCallback = ProductFriction;
        world_.setGravity(btVector3(0, 0, M(-GRAVITY)));
        bullet_peer::OursStoppingSolver::Configure(&world_.getSolverInfo());
        for (const auto& p : scene.selfPairs)
            filter_.pairs.insert({std::min(p.first, p.second), std::max(p.first, p.second)});
        world_.getPairCache()->setOverlapFilterCallback(&filter_);

        for (const auto& w : scene.world)
        {
            const math::Dir3 half = 0.5f * (w.second - w.first);
            const math::Dir3 centre = 0.5f * (w.second + w.first);
            shapes_.push_back(std::make_unique<btBoxShape>(Metres(half)));
            btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, shapes_.back().get());
            ci.m_startWorldTransform.setIdentity();
            ci.m_startWorldTransform.setOrigin(Metres(centre));
            ci.m_friction = 1.0f;
            bodies_.push_back(std::make_unique<btRigidBody>(ci));
            bodies_.back()->setUserIndex(-1);
            world_.addRigidBody(bodies_.back().get());
        }
        std::vector<std::vector<btRigidBody*>> bones(16);
        for (const CapsuleSpec& c : scene.capsules)
        {
            auto capsule = std::make_unique<btCapsuleShapeX>(M(c.radius), M(2.0f * c.halfLength));
            auto compound = std::make_unique<btCompoundShape>(false, 1);
            btTransform local;
            local.setIdentity();
            local.setOrigin(Metres(c.capsuleCentre));
            compound->addChildShape(local, capsule.get());
            const double k = METRES_PER_UNIT * METRES_PER_UNIT;
            btRigidBody::btRigidBodyConstructionInfo ci(c.mass, nullptr, compound.get(),
                                                        btVector3(static_cast<btScalar>(c.moments.v.x * k),
                                                                  static_cast<btScalar>(c.moments.v.y * k),
                                                                  static_cast<btScalar>(c.moments.v.z * k)));
            ci.m_startWorldTransform = ToBullet(c.mat);
            ci.m_friction = FRICTION;
            ci.m_restitution = 0;
            ci.m_linearDamping = PEER_LINEAR_DAMPING;
            ci.m_angularDamping = PEER_ANGULAR_DAMPING;
            shapes_.push_back(std::move(capsule));
            shapes_.push_back(std::move(compound));
            bodies_.push_back(std::make_unique<btRigidBody>(ci));
            btRigidBody* body = bodies_.back().get();
            body->setUserIndex(c.ragdoll * 32 + c.bone);
            world_.addRigidBody(body);
            moving_.push_back(body);
            if (static_cast<size_t>(c.ragdoll) >= bones.size())
                bones.resize(static_cast<size_t>(c.ragdoll) + 1);
            auto& list = bones[static_cast<size_t>(c.ragdoll)];
            if (list.size() <= static_cast<size_t>(c.bone))
                list.resize(static_cast<size_t>(c.bone) + 1);
            list[static_cast<size_t>(c.bone)] = body;
        }
        ragdolls_.resize(bones.size());
        for (size_t r = 0; r < bones.size(); ++r)
        {
            ragdolls_[r].bones = bones[r];
            ragdolls_[r].stableTime.assign(bones[r].size(), 0.0f);
            ragdolls_[r].stable.assign(bones[r].size(), false);
            ragdolls_[r].contacts.assign(bones[r].size(), 0);
        }
        for (const JointSpec& j : scene.joints)
        {
            btRigidBody* a = bones[static_cast<size_t>(j.ragdoll)][static_cast<size_t>(j.child)];
            btRigidBody* b = bones[static_cast<size_t>(j.ragdoll)][static_cast<size_t>(j.parent)];
            const btVector3 x = Unit(j.axes[0]);
            const btVector3 hint = j.axisCount > 1 ? Unit(j.axes[1]) : btVector3(0, 0, 0);
            const btTransform frame = JointFrame(Metres(j.anchor), x, hint);
            const btTransform inA = a->getWorldTransform().inverse() * frame;
            const btTransform inB = b->getWorldTransform().inverse() * frame;
            if (j.type == RAGDOLL_JOINT_HINGE)
            {
                // Bullet's hinge turns about its frames' z: the frame turned so that z is the axis.
                const btMatrix3x3& basis = frame.getBasis();
                // Columns x y z to y z x: the hinge axis becomes the frame's z.
                const btMatrix3x3 hingeBasis(basis[0][1], basis[0][2], basis[0][0], basis[1][1], basis[1][2],
                                             basis[1][0], basis[2][1], basis[2][2], basis[2][0]);
                const btTransform hingeFrame(hingeBasis, frame.getOrigin());
                auto joint =
                    std::make_unique<btHingeConstraint>(*a, *b, a->getWorldTransform().inverse() * hingeFrame,
                                                        b->getWorldTransform().inverse() * hingeFrame);
                joint->setLimit(j.minAngles[0], j.maxAngles[0]);
                world_.addConstraint(joint.get(), true);
                ragdolls_[static_cast<size_t>(j.ragdoll)].joints.push_back(joint.get());
                joints_.push_back(std::move(joint));
            }
            else
            {
                auto joint = std::make_unique<btConeTwistConstraint>(*a, *b, inA, inB);
                float swing = 3.14159265f;
                for (int k = 1; k < j.axisCount; ++k)
                    swing = std::min(swing, 0.5f * (j.maxAngles[k] - j.minAngles[k]));
                const float twist =
                    0.5f * (std::min(j.maxAngles[0], TWIST_LIMIT) - std::max(j.minAngles[0], -TWIST_LIMIT));
                joint->setLimit(swing, swing, twist);
                world_.addConstraint(joint.get(), true);
                ragdolls_[static_cast<size_t>(j.ragdoll)].joints.push_back(joint.get());
                joints_.push_back(std::move(joint));
            }
        }
    }
    ~Peer()
    {
        for (PeerRagdoll& r : ragdolls_)
            Remove(&r);
        for (auto& b : bodies_)
            if (b->getUserIndex() < 0) // the world's boxes; the capsules went with their ragdolls
                world_.removeRigidBody(b.get());
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    void Step() { world_.stepSimulation(STEP, 0); }

    // Ours' rest rule after a step (untimed, as ours' rest is decided in the ragdolls' update): a ragdoll
    // that rests leaves the world, its capsules' centre of mass kept.
    void Rest()
    {
        for (PeerRagdoll& r : ragdolls_)
            std::fill(r.contacts.begin(), r.contacts.end(), 0);
        btDispatcher* dispatcher = world_.getDispatcher();
        for (int m = 0; m < dispatcher->getNumManifolds(); ++m)
        {
            const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
            if (manifold->getNumContacts() == 0)
                continue;
            for (const btCollisionObject* o : {manifold->getBody0(), manifold->getBody1()})
                if (o->getUserIndex() >= 0)
                    ++ragdolls_[static_cast<size_t>(o->getUserIndex() / 32)]
                          .contacts[static_cast<size_t>(o->getUserIndex() % 32)];
        }
        for (PeerRagdoll& r : ragdolls_)
        {
            if (r.resting)
                continue;
            r.lifeMsec += RagdollYard::FRAME_MSEC;
            int stable = 0;
            float vertical = 0.0f;
            for (size_t b = 0; b < r.bones.size(); ++b)
            {
                const btVector3 v = r.bones[b]->getLinearVelocity() / static_cast<btScalar>(METRES_PER_UNIT);
                const btVector3 w = r.bones[b]->getAngularVelocity();
                vertical += static_cast<float>(v.z());
                const float te = static_cast<float>(v.length2() + w.length2());
                if (te > REST_TE)
                {
                    r.stableTime[b] = 0.0f;
                    r.stable[b] = false;
                }
                else if (!r.stable[b])
                {
                    r.stableTime[b] += STEP;
                    r.stable[b] = r.stableTime[b] >= REST_TIME && r.contacts[b] >= REST_MIN_CONTACTS;
                }
                stable += r.stable[b] ? 1 : 0;
            }
            const float count = static_cast<float>(r.bones.size());
            if (static_cast<float>(stable) > REST_SHARE * count)
                r.stableMsec += RagdollYard::FRAME_MSEC;
            else
                r.stableMsec = 0;
            if (vertical / count < MAX_FALL_SPEED || r.lifeMsec > LIFETIME_MSEC ||
                r.stableMsec > REST_STABLE_MSEC)
            {
                r.restCentre = Centre(r);
                r.restedEarly = r.lifeMsec <= LIFETIME_MSEC;
                Remove(&r);
            }
        }
    }
    bool AllResting() const
    {
        for (const PeerRagdoll& r : ragdolls_)
            if (!r.resting)
                return false;
        return true;
    }
    int RestedEarly() const
    {
        int n = 0;
        for (const PeerRagdoll& r : ragdolls_)
            n += r.resting && r.restedEarly ? 1 : 0;
        return n;
    }
    // The centre of mass of a ragdoll's capsules where it came to rest, in units.
    math::Dir3 RestCentre(size_t ragdoll) const { return ragdolls_[ragdoll].restCentre; }
    // The lowest point any capsule's centre reached, for the check that nothing fell through.
    float LowestCentre() const
    {
        float lowest = 1e9f;
        for (const btRigidBody* b : moving_)
        {
            const float z = bullet_peer::Units(b->getWorldTransform().getOrigin().z());
            lowest = std::min(lowest, z);
        }
        return lowest;
    }
    const bullet_peer::OursStoppingSolver& Solver() const { return solver_; }

  private:
    struct PeerRagdoll
    {
        std::vector<btRigidBody*> bones;
        std::vector<btTypedConstraint*> joints;
        std::vector<float> stableTime;
        std::vector<bool> stable;
        std::vector<int> contacts;
        int stableMsec = 0;
        int lifeMsec = 0;
        bool resting = false;
        bool restedEarly = false;
        math::Dir3 restCentre = math::Dir3(0.0f, 0.0f, 0.0f);
    };

    static math::Dir3 Centre(const PeerRagdoll& r)
    {
        btVector3 sum(0, 0, 0);
        btScalar mass = 0;
        for (const btRigidBody* b : r.bones)
        {
            sum += b->getWorldTransform().getOrigin() / b->getInvMass();
            mass += 1 / b->getInvMass();
        }
        sum /= mass;
        return math::Dir3(bullet_peer::Units(sum.x()), bullet_peer::Units(sum.y()),
                          bullet_peer::Units(sum.z()));
    }

    void Remove(PeerRagdoll* r)
    {
        if (r->resting)
            return;
        r->resting = true;
        for (btTypedConstraint* j : r->joints)
            world_.removeConstraint(j);
        for (btRigidBody* b : r->bones)
            world_.removeRigidBody(b);
    }

    btDefaultCollisionConfiguration configuration_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    bullet_peer::OursStoppingSolver solver_;
    btDiscreteDynamicsWorld world_;
    SelfPairFilter filter_;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
    std::vector<std::unique_ptr<btTypedConstraint>> joints_;
    std::vector<btRigidBody*> moving_;
    std::vector<PeerRagdoll> ragdolls_;
};

// ---------------------------------------------------------------------------------------------------------
// The checks.

// The centre of mass of a ragdoll's capsules while it has its physics; false once it has none.
bool OursCentre(const RagdollBody* body, math::Dir3* out)
{
    math::Dir3 sum(0.0f, 0.0f, 0.0f);
    float mass = 0.0f;
    for (int b = 0; b < body->numBones; ++b)
    {
        if (!body->bones[b].rigidBody)
            return false;
        const rigid_body* rb = Phys_GetUserData(body->bones[b].rigidBody)->body;
        sum += (1.0f / rb->m_inv_mass) * toDir3(rb->m_mat.w);
        mass += 1.0f / rb->m_inv_mass;
    }
    *out = (1.0f / mass) * sum;
    return body->numBones > 0;
}

// Where the two sides' ragdolls came to rest: each one's capsules' centre of mass within this of the other
// side's across the floor, about half a soldier's height (the two fall from the same lean, but their joints
// differ: Bullet's twist range is symmetric, its joints take no friction, so one side's soldier crumples
// where the other's topples a little farther; measured, up to 36 units apart), and both lying on the floor,
// the centre lower than a standing soldier's hips.
constexpr float REST_APART = 40.0f; // units
constexpr float LYING = 20.0f;      // units above the floor

bool CheckFall(const Scene& scene)
{
    std::printf("16 soldiers of 14 capsules falling on the yard's floor, %d frames of %d ms:\n", FRAMES,
                RagdollYard::FRAME_MSEC);
    int oursRest = -1;
    int restedEarly = 0; // at rest before the lifetime's limit put them to rest
    long long oursAllocations = 0;
    float oursLowest = 1e9f;
    int lowestBone = -1, lowestFrame = -1;
    std::vector<math::Dir3> oursCentres(16, math::Dir3(0.0f, 0.0f, 0.0f));
    {
        std::unique_ptr<RagdollYard> yard = NewYard();
        if (!yard->StartRagdolls())
        {
            std::printf("  ours: a ragdoll was refused\n");
            return false;
        }
        const int maxLife = Dvar_FindVar("ragdoll_max_life")->current.integer;
        std::vector<bool> idle(static_cast<size_t>(yard->SoldierCount()), false);
        oursCentres.resize(static_cast<size_t>(yard->SoldierCount()));
        bool running = false;
        g_allocations = 0;
        for (int f = 0; f < FRAMES; ++f)
        {
            g_counting = running;
            yard->Step();
            g_counting = false;
            // The last place each ragdoll's capsules had before its update let its physics go.
            for (int i = 0; i < yard->SoldierCount(); ++i)
                OursCentre(Ragdoll_HandleBody(yard->Handle(i)), &oursCentres[static_cast<size_t>(i)]);
            g_counting = running;
            yard->Update();
            g_counting = false;
            running = running || Ragdoll_CountPhysicsBodies() == yard->SoldierCount();
            if (!AllIdle(*yard))
                oursRest = -1;
            else if (oursRest < 0)
                oursRest = f + 1;
            for (int i = 0; i < yard->SoldierCount(); ++i)
            {
                RagdollBody* body = Ragdoll_HandleBody(yard->Handle(i));
                if (body->state == BS_IDLE && !idle[static_cast<size_t>(i)])
                {
                    idle[static_cast<size_t>(i)] = true;
                    restedEarly += yard->TimeMsec() < maxLife ? 1 : 0;
                }
                // The root's origin lies off its capsule's axis; the others' on theirs.
                for (int b = 1; b < body->numBones; ++b)
                    if (Ragdoll_BodyBoneOrientations(body)[b].origin[2] < oursLowest)
                    {
                        oursLowest = Ragdoll_BodyBoneOrientations(body)[b].origin[2];
                        lowestBone = b;
                        lowestFrame = f;
                    }
            }
        }
        oursAllocations = g_allocations;
    }
    int peerRest = -1;
    int peerEarly = 0;
    float peerLowest = 1e9f;
    std::vector<math::Dir3> peerCentres;
    {
        // Frames counted as ours': the copy is ours' world after its first frames.
        Peer peer(scene);
        for (int f = scene.copiedAt; f < FRAMES; ++f)
        {
            peer.Step();
            peer.Rest();
            peerLowest = std::min(peerLowest, peer.LowestCentre());
            if (!peer.AllResting())
                peerRest = -1;
            else if (peerRest < 0)
                peerRest = f + 1;
        }
        peerEarly = peer.RestedEarly();
        for (size_t i = 0; i < oursCentres.size(); ++i)
            peerCentres.push_back(peer.RestCentre(i));
        peer.Solver().PrintCounts("Bullet's solver");
    }
    if (oursRest > 0)
        std::printf("  ours: every ragdoll at rest from frame %d, %d of 16 before their lifetime ran out\n",
                    oursRest, restedEarly);
    else
        std::printf("  ours: NOT ALL AT REST at the end\n");
    if (peerRest > 0)
        std::printf(
            "  Bullet's: every ragdoll at rest from frame %d, %d of 16 before their lifetime ran out\n",
            peerRest, peerEarly);
    else
        std::printf("  Bullet's: NOT ALL AT REST at the end\n");
    std::printf(
        "  the lowest capsule axis: ours %.2f (bone %d's origin, frame %d), Bullet's %.2f (a capsule's "
        "centre)\n",
        oursLowest, lowestBone, lowestFrame, peerLowest);
    bool same = true;
    float farthest = 0.0f, highest = 0.0f;
    for (size_t i = 0; i < oursCentres.size(); ++i)
    {
        const math::Dir3& a = oursCentres[i];
        const math::Dir3& b = peerCentres[i];
        const float apart = bullet_peer::Horizontal(a - b);
        farthest = std::max(farthest, apart);
        highest = std::max(highest, std::max(a.v.z, b.v.z));
        if (apart >= REST_APART || a.v.z >= LYING || b.v.z >= LYING)
        {
            std::printf("  soldier %zu came to rest with its centre of mass at (%.1f, %.1f, %.1f) on ours, "
                        "(%.1f, %.1f, %.1f) on Bullet's\n",
                        i, a.v.x, a.v.y, a.v.z, b.v.x, b.v.y, b.v.z);
            same = false;
        }
    }
    std::printf("  resting places: the two sides' centres of mass at most %.1f units apart across the floor "
                "(tolerance %.0f), at most %.1f above it (a lying soldier's, under %.0f)\n",
                farthest, REST_APART, highest, LYING);
    const bool quiet =
        bench::ReportAllocationsPerFrame("ours, frames with every ragdoll running", oursAllocations, FRAMES);
    return oursRest > 0 && peerRest > 0 && same && quiet;
}

// ---------------------------------------------------------------------------------------------------------
// The timed cases: the physics steps alone, on both sides; the ragdolls' update of ours and Bullet's
// application of the same rest rule run between them, untimed.

// Ours from the frame at which Bullet's copy was taken: the frames before, in which the ragdolls are made,
// are not timed, and each side steps the rest of the fall's frames.
void RunOurs(benchmark::State& state, const Scene* scene)
{
    for (auto _ : state)
    {
        std::unique_ptr<RagdollYard> yard = NewYard();
        yard->StartRagdolls();
        for (int f = 0; f < scene->copiedAt; ++f)
            yard->Frame();
        double seconds = 0.0;
        for (int f = scene->copiedAt; f < FRAMES; ++f)
        {
            const auto start = std::chrono::steady_clock::now();
            yard->Step();
            const auto end = std::chrono::steady_clock::now();
            seconds += std::chrono::duration<double>(end - start).count();
            yard->Update();
        }
        state.SetIterationTime(seconds);
    }
}

void RunPeer(benchmark::State& state, const Scene* scene)
{
    for (auto _ : state)
    {
        Peer peer(*scene);
        double seconds = 0.0;
        for (int f = scene->copiedAt; f < FRAMES; ++f)
        {
            const auto start = std::chrono::steady_clock::now();
            peer.Step();
            const auto end = std::chrono::steady_clock::now();
            seconds += std::chrono::duration<double>(end - start).count();
            peer.Rest();
        }
        state.SetIterationTime(seconds);
    }
}

// Bullet's step over the same frames of the fall as ours' step alone below, per frame. Its copy is ours'
// world as it stands once every ragdoll has its physics, which is where ours' timed frames start: its first
// step is ours' first timed one.
void RunPeerFrames(benchmark::State& state, const Scene* scene)
{
    for (auto _ : state)
    {
        Peer peer(*scene);
        double seconds = 0.0;
        for (int f = 0; f < UPDATE_FRAMES; ++f)
        {
            const auto start = std::chrono::steady_clock::now();
            peer.Step();
            const auto end = std::chrono::steady_clock::now();
            seconds += std::chrono::duration<double>(end - start).count();
            peer.Rest();
        }
        state.SetIterationTime(seconds / UPDATE_FRAMES);
    }
}

// The update alone (and the step alone) over the first frames in which all 16 run, per frame.
template <bool update> void RunFramePart(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::unique_ptr<RagdollYard> yard = NewYard();
        yard->StartRagdolls();
        while (Ragdoll_CountPhysicsBodies() < yard->SoldierCount() && yard->TimeMsec() < 1000)
            yard->Frame();
        double seconds = 0.0;
        for (int f = 0; f < UPDATE_FRAMES; ++f)
        {
            auto start = std::chrono::steady_clock::now();
            yard->Step();
            auto end = std::chrono::steady_clock::now();
            if (!update)
                seconds += std::chrono::duration<double>(end - start).count();
            start = std::chrono::steady_clock::now();
            yard->Update();
            end = std::chrono::steady_clock::now();
            if (update)
                seconds += std::chrono::duration<double>(end - start).count();
        }
        state.SetIterationTime(seconds / UPDATE_FRAMES);
    }
}

void StartEngine()
{
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    Sys_SetupKXCallbacks(0, 0);
    com_printsDroppedForTest = true;
    Com_InitHunkMemory();
    Cmd_Init();
    Dvar_Init();
    (void)OSGetTime();
}
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    if (!bench::AllocationCountSeesTheHeap())
        return 1;
    StartEngine();
    Scene scene;
    if (!ReadScene(&scene))
    {
        std::printf("ours: the ragdolls' capsules were not all made\n");
        return 1;
    }
    std::printf("%zu capsules and %zu joints, read from ours' physics for Bullet's copy\n",
                scene.capsules.size(), scene.joints.size());
    if (!CheckFall(scene))
        return 1;

    bench::SpreadReporter reporter;
    // Each iteration sets a yard up untimed, so the iterations are counted rather than left to the time.
    benchmark::RegisterBenchmark("BM_Ours", RunOurs, &scene)
        ->UseManualTime()
        ->Iterations(FALL_ITERATIONS)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Bullet", RunPeer, &scene)
        ->UseManualTime()
        ->Iterations(FALL_ITERATIONS)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_BulletStep", RunPeerFrames, &scene)
        ->UseManualTime()
        ->Iterations(FALL_ITERATIONS)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_RagdollUpdate", RunFramePart<true>)
        ->UseManualTime()
        ->Iterations(FALL_ITERATIONS)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_PhysicsStep", RunFramePart<false>)
        ->UseManualTime()
        ->Iterations(FALL_ITERATIONS)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nratio to the peer over paired repetitions:\n");
    std::printf(
        "the physics steps of the fall of 16 ragdolls (%d frames; median ms: ours %.2f, Bullet's %.2f):\n",
        FRAMES, reporter.Time("BM_Ours").median, reporter.Time("BM_Bullet").median);
    reporter.PrintRatio("ours / Bullet", "BM_Ours", "BM_Bullet", "at most 1");
    const bench::Spread update = reporter.Time("BM_RagdollUpdate");
    const bench::Spread step = reporter.Time("BM_PhysicsStep");
    std::printf(
        "%d frames with all 16 running (median us a frame: ours' update %.1f, ours' physics step %.1f, "
        "Bullet's step %.1f):\n",
        UPDATE_FRAMES, update.median, step.median, reporter.Time("BM_BulletStep").median);
    reporter.PrintRatio("ours' physics step / Bullet's step", "BM_PhysicsStep", "BM_BulletStep", "at most 1");
    const double frameUs = RagdollYard::FRAME_MSEC * 1000.0;
    const auto percent = [&](const bench::Spread& t)
    {
        return bench::Spread{100.0 * t.min / frameUs, 100.0 * t.median / frameUs, 100.0 * t.max / frameUs,
                             t.count};
    };
    // No budget is stated for either: the goal is the frame itself.
    bench::PrintSpread("the update's share of a 33 ms frame, %", percent(update), "at most 100");
    bench::PrintSpread("the physics step's share of a 33 ms frame, %", percent(step), "at most 100");
    benchmark::Shutdown();
    return 0;
}
