// The rigid-body library's whole step against Bullet's discrete dynamics world with its sequential-impulse
// solver, on the same scenes: a stack of 10 boxes, 200 mixed boxes, spheres and capsules settling in a walled
// pit, a 10-bone ragdoll chain (the tests' chain; Bullet's cone-twist joints) hanging from the world, and a
// 4-wheel vehicle (the tests' vehicle; Bullet's ray-cast vehicle) settling on its suspension, driven for four
// seconds and braked to a stop. Each timed iteration is one whole run of a scene from its
// first frame to a frame by which both sides have come to rest, so that the time per step is the settling's,
// not only a resting world's.
//
// The same work on both sides: a fixed step of 1/60 s with one sub-step, the same gravity, friction 0.5 and
// no bounce on every contact, the same masses, moments, shapes (Bullet's box, sphere and capsule shapes for
// ours' boxes, spheres and capsules) and start poses. Ours runs in the game's units; Bullet's copy is scaled
// to metres at 0.0254 m a unit (a unit is an inch). The same stopping rule for the solver: ours runs its
// velocity pass (8 iterations) and its position pass (4) over each partition until a pass changes no row's
// velocity by more than its tolerance; Bullet's solver is made to stop by that rule, island by island, its
// split-impulse pass standing for the position pass (bullet_peer.h, OursStoppingSolver), and the passes it
// ran are printed. Bullet multiplies the two bodies' frictions, so each of its bodies has sqrt(0.5). Ours
// rests a body whose squared speed sum stays under 11.9^2 for 0.5 s; Bullet's bodies are given the same rest
// time and the thresholds 11.9 units/s (0.302 m/s) and 11.9 rad/s, so that neither side is held awake longer
// by a stricter rule.
//
// Every scene runs at the game's gravity, 800 units/s^2, and every side comes to rest in it. The stack
// does not stand there on a side that solves every body every step: ours' and Bullet's (with its sleeping
// off) both sway until the column tips and the boxes come to rest on the floor. Bullet with its sleeping on
// puts the column to sleep within a second, before the sway has grown, and so keeps it standing. The stack's
// check therefore asks for rest only, and prints which stacks stand.
//
// The same sleeping rule: ours solves and integrates every partition every step, at rest or not, and leaves
// resting bodies to its owner; Bullet skips the islands it has put to sleep. So ours is timed against Bullet
// with its sleeping off (every body solved every step, its rest read from its own rest timers), and only that
// pair's ratio is printed. Bullet with its sleeping on does less work than either; its time a step is shown
// beside, as what skipping resting islands saves, never as a ratio.
// The chain starts hanging straight and is held there: neither side's joints damp a swing alike (ours'
// joints have a friction torque, Bullet's cone-twist joints none on its solver's default path), so a swinging
// chain would settle at the two sides' own paces, if at all; the work timed is holding it, every joint's
// rows every step.
// Bullet's vehicle engine is a force the owner sets, ours' drive a row toward a wheel spin: the benchmark
// sets Bullet's engine force every step by our drive row's law (the force in proportion to the contact's
// speed error), and its brakes to our brakes' force bound.
// Ours keeps a skin of 0.34 units on every shape and rests its bodies that far apart, where Bullet lets them
// sink a little into each other; the resting checks allow for it. Bullet finds its pairs with its dynamic
// bounding-volume tree, ours with its sweep and prune and its clusters against the environment's answers.
//
// Before any time is printed every side runs every scene once: every body must be at rest at the run's end,
// the pile's centre and height within a tolerance of each other, the chain hanging straight below its point
// and the vehicle stopped at the same place on its suspension on both sides; a failed check fails the
// benchmark. The same run counts the heap allocations of every step on every side (ours must make none).
#include "alloc_count.h"
#include "bullet_peer.h"
#include "ratio_report.h"

#include "physics/phys_broad_phase.h"
#include "physics/phys_sweep_and_prune.h"
#include "physics/physics_system.h"
#include "physics/rigid_body.h"
#include "support/phys_kit_env.h"
#include "support/phys_kit_shapes.h"
#include "support/phys_ragdoll_chain.h"
#include "support/phys_test_vehicle.h"
#include "support/phys_world.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using math::Dir3;
using bullet_peer::CheckedRun;
using bullet_peer::Horizontal;
using bullet_peer::M;
using bullet_peer::METRES_PER_UNIT;
using bullet_peer::Outcome;
using bullet_peer::Pose;
using bullet_peer::Units;

constexpr float FRAME = 1.0f / 60.0f;
constexpr float GRAVITY = 800.0f;          // units/s^2, down: the game's, every scene's
constexpr int VELOCITY_ITERATIONS = 8;
constexpr int POSITION_ITERATIONS = 4;
constexpr float FRICTION = 0.5f;
constexpr float REST_SPEED = 11.9f; // units/s (ours: the square root of its rest threshold)
constexpr float REST_TIME = 0.5f;   // seconds


// ---------------------------------------------------------------------------------------------------------
// The scenes, in the game's units, from which both sides are built.

enum class Kind
{
    box,
    sphere,
    capsule // along its local z
};

struct BodySpec
{
    Kind kind;
    Dir3 half;         // a box's half extents
    float radius;      // a sphere's or a capsule's
    float half_length; // a capsule's core, from its centre to each end's centre
    float mass;
    math::Mat43 start;
};

// A box fixed in the world.
struct WallSpec
{
    Dir3 half;
    Dir3 centre;
};

struct SceneSpec
{
    std::string name;
    bool vehicle = false; // the test vehicle, driven and braked on a schedule, beside the bodies
    bool chain = false;   // the tests' ragdoll chain of 10 bones hung from the world, beside the bodies
    std::vector<BodySpec> bodies;
    std::vector<WallSpec> walls;
    int frames = 0;
    float gravity = GRAVITY; // units/s^2, down
    // Compares the two sides' outcomes; prints what fails.
    bool (*agree)(const SceneSpec&, const Outcome& ours, const Outcome& peer, bool quiet) = nullptr;
};

Dir3 Moments(const BodySpec& b)
{
    const float m = b.mass;
    switch (b.kind)
    {
    case Kind::box:
    {
        const float x = 2.0f * b.half.v.x, y = 2.0f * b.half.v.y, z = 2.0f * b.half.v.z;
        return Dir3(m / 12.0f * (y * y + z * z), m / 12.0f * (x * x + z * z), m / 12.0f * (x * x + y * y));
    }
    case Kind::sphere:
    {
        const float i = 0.4f * m * b.radius * b.radius;
        return Dir3(i, i, i);
    }
    case Kind::capsule:
    {
        // A cylinder of height 2h and two hemispheres, the mass spread by volume.
        const float r = b.radius, h = b.half_length, H = 2.0f * h;
        const float cylinder = 3.14159265f * r * r * H;
        const float balls = 4.0f / 3.0f * 3.14159265f * r * r * r;
        const float mc = m * cylinder / (cylinder + balls);
        const float ms = m - mc;
        const float axial = mc * r * r / 2.0f + ms * 0.4f * r * r;
        const float across =
            mc * (H * H / 12.0f + r * r / 4.0f) + ms * (0.4f * r * r + H * H / 4.0f + 0.375f * H * r);
        return Dir3(across, across, axial);
    }
    }
    return Dir3(m, m, m);
}

math::Mat43 Placed(const Dir3& pos, const Dir3& axis = Dir3(0.0f, 0.0f, 1.0f), float angle = 0.0f)
{
    math::Mat43 m = PHYS_IDENTITY_MATRIX;
    if (angle != 0.0f)
        make_rotate(&m, axis * angle, 1.0f, 1000.0f);
    m.w = math::Position3(pos.v.x, pos.v.y, pos.v.z);
    return m;
}

constexpr float STACK_HALF = 10.0f; // boxes of side 20
constexpr int STACK_BOXES = 10;
constexpr float SKIN_GAP = 2.0f * 0.34f; // ours rests two skins apart

// The vehicle's schedule: it settles on its suspension, is driven toward a wheel spin for four seconds, then
// braked with half its weight to a stop and left to rest.
constexpr int VEHICLE_DRIVE_FRAME = 60;
constexpr int VEHICLE_BRAKE_FRAME = 300;
constexpr float VEHICLE_SPIN = 20.0f;       // radians/s: 80 units/s at the contact
constexpr float VEHICLE_DRIVE = 0.001f;     // the chassis's weight per unit/s of speed error, each wheel
constexpr float VEHICLE_BRAKE_SHARE = 0.5f; // of a quarter of the weight, each wheel
constexpr float VEHICLE_START_HEIGHT = 10.0f;

// The chain hangs from a point high above the ground, straight down, each bone along world -z.
constexpr float CHAIN_TOP = 160.0f;

PhysRagdollChainDesc ChainDesc(float gravity)
{
    PhysRagdollChainDesc d;
    d.bones = 10;
    d.hang = true;
    d.stable_min_contact_count = 0; // it touches nothing
    d.gravity = Dir3(0.0f, 0.0f, -gravity);
    d.frame = PHYS_IDENTITY_MATRIX;
    d.frame.y = Dir3(0.0f, -1.0f, 0.0f);
    d.frame.z = Dir3(0.0f, 0.0f, -1.0f);
    const float joint_offset = d.half_length + d.radius + 0.5f * d.gap;
    d.frame.w = math::Position3(0.0f, 0.0f, CHAIN_TOP - joint_offset);
    return d;
}

// ---------------------------------------------------------------------------------------------------------
// Ours: a started world with the kit's ground and walls as the environment's answers, each body a
// broad-phase entry in the sweep and prune, the step's collision memory a block of its own.

constexpr int OUR_COLLISION_SCRATCH = 4 << 20;
alignas(16) char g_collision_scratch[OUR_COLLISION_SCRATCH];

void OurCollisionCallback()
{
    broad_phase_process(g_collision_scratch, OUR_COLLISION_SCRATCH);
}

PhysTestWorldCounts OurCounts(int bodies)
{
    PhysTestWorldCounts c;
    c.custom_orientations = 1; // the vehicle's keeper
    c.bodies = bodies + 4;
    c.user_bodies = 1;
    c.contacts = 8 * bodies + 16;
    c.contact_point_buffer = 1 << 20;
    c.points = 0;
    c.dists = 0;
    c.wheels = PhysTestVehicle::kWheels;
    c.solver_buffer = 8 << 20;
    c.gjk_cache_records = 16 * bodies + 64;
    c.entries = bodies + 8;
    c.groups = 8;
    c.forced_pairs = 8;
    c.sap_nodes = bodies + 8;
    c.sap_pairs = 16 * bodies + 64;
    return c;
}

PhysTestWorldCounts OurCounts(const SceneSpec& spec)
{
    PhysTestWorldCounts c = OurCounts(static_cast<int>(spec.bodies.size()));
    if (spec.chain)
        PhysRagdollChainAddCounts(&c, ChainDesc(spec.gravity).bones);
    return c;
}

class Ours
{
  public:
    explicit Ours(const SceneSpec& spec) : counts_(OurCounts(spec)), world_(counts_)
    {
        g_phys_kit_cpi_settings = PhysKitCpiSettings{};
        g_phys_kit_cpi_settings.friction = FRICTION;
        g_phys_kit_cpi_settings.bounce = 0.0f;
        PhysKitInstall(&environment_);
        phys_sys::set_collision_callback(OurCollisionCallback);
        // The environment logs every query it answers; room for the longest run is made here.
        const size_t log = static_cast<size_t>(spec.frames) * 64 + 1024;
        environment_.m_query_min.reserve(log);
        environment_.m_query_max.reserve(log);
        environment_.m_query_flags.reserve(log);
        phys_sys::set_max_delta_t(1.0f);
        phys_sys::set_v_tol(VELOCITY_ITERATIONS);
        g_physics_system->m_max_vel_pos_iters = POSITION_ITERATIONS;

        unsigned int id = 1;
        for (const WallSpec& w : spec.walls)
        {
            shapes_.push_back(std::make_unique<PhysKitBox>(w.half));
            environment_.add_prop(shapes_.back().get(), Placed(w.centre), 0x60000000u + id++);
        }
        for (const BodySpec& b : spec.bodies)
        {
            switch (b.kind)
            {
            case Kind::box:
                shapes_.push_back(std::make_unique<PhysKitBox>(b.half));
                break;
            case Kind::sphere:
                shapes_.push_back(std::make_unique<PhysKitSphere>(b.radius));
                break;
            case Kind::capsule:
                shapes_.push_back(std::make_unique<PhysKitCapsule>(b.half_length, b.radius));
                break;
            }
            rigid_body* rb = phys_sys::create_rigid_body(0);
            if (!rb)
            {
                ok_ = false;
                return;
            }
            rb->set(b.mass, Moments(b), b.start, math::Dir3_Zero(), math::Dir3_Zero(), 1);
            rb->m_gravity_acc_vec = Dir3(0.0f, 0.0f, -spec.gravity);
            broad_phase_info* bpi = create_broad_phase_info();
            if (!bpi)
            {
                ok_ = false;
                return;
            }
            bpi->m_rb = rb;
            bpi->m_rb_to_world_xform = &rb->m_mat;
            bpi->m_cg_to_world_xform = &rb->m_mat;
            bpi->m_cg_to_rb_xform = &identity_;
            bpi->m_gjk_geom = shapes_.back().get();
            bpi->m_gjk_geom_id = id++;
            bpi->m_surface_type = 0;
            bpi->m_client_data = nullptr;
            bpi->m_env_collision_flags = ~0u;
            bpi->m_list_bpb_cluster_next = nullptr;
            bpi->m_aabb_min_whace = math::Dir3_Zero();
            bpi->m_aabb_max_whace = math::Dir3_Zero();
            aasap_add_node(bpi);
            bodies_.push_back(rb);
        }
        if (spec.vehicle)
        {
            PhysTestVehicleParams params;
            params.position = Dir3(0.0f, 0.0f, VEHICLE_START_HEIGHT);
            params.gravity = -spec.gravity;
            params.geom_id = id++;
            vehicle_ = std::make_unique<PhysTestVehicle>();
            ok_ = ok_ && PhysTestVehicleBuild(vehicle_.get(), params);
            if (ok_)
                bodies_.push_back(vehicle_->chassis);
        }
        if (spec.chain)
        {
            chain_ = std::make_unique<PhysRagdollChain>(ChainDesc(spec.gravity));
            ok_ = ok_ && chain_->build();
            if (ok_)
                for (int i = 0; i < chain_->bones(); ++i)
                    bodies_.push_back(chain_->bone(i));
        }
    }

    bool ok() const { return ok_; }
    void Step()
    {
        if (vehicle_ && frame_ == VEHICLE_DRIVE_FRAME)
            vehicle_->Drive(VEHICLE_SPIN, VEHICLE_DRIVE);
        if (vehicle_ && frame_ == VEHICLE_BRAKE_FRAME)
            vehicle_->Brake(VEHICLE_BRAKE_SHARE);
        world_.advance(FRAME);
        ++frame_;
    }

    bool AllAsleep() const
    {
        for (const rigid_body* rb : bodies_)
            if (!(rb->m_flags & RB_FLAG_ASLEEP))
                return false;
        return true;
    }
    // The bodies still awake, and the fastest one's squared speed sum (ours' rest measure).
    int Awake(float* fastest) const
    {
        int n = 0;
        *fastest = 0.0f;
        for (const rigid_body* rb : bodies_)
        {
            n += !(rb->m_flags & RB_FLAG_ASLEEP);
            *fastest = std::max(*fastest, rb->m_stable_te);
        }
        return n;
    }
    std::vector<Pose> Poses() const
    {
        std::vector<Pose> out;
        for (const rigid_body* rb : bodies_)
            out.push_back(Pose{toDir3(rb->m_mat.w), rb->m_mat.z});
        return out;
    }
    // Whether any pool or scratch ran short during the run (a short run is not the same work).
    bool ShortOfRoom(std::string* why) const
    {
        if (phys_sys::get_rbc_contact_alloc_count() >= counts_.contacts)
            *why = "the contact pool filled";
        else if (g_physics_system->m_solver_memory_high >= counts_.solver_buffer)
            *why = "the solver's scratch filled";
        else if (environment_.m_records_dropped)
            *why = "environment records were dropped";
        else
            return false;
        return true;
    }

  private:
    PhysTestWorldCounts counts_;
    PhysTestWorld world_;
    PhysKitEnvironment environment_;
    std::vector<std::unique_ptr<phys_gjk_geom>> shapes_;
    std::vector<rigid_body*> bodies_;
    std::unique_ptr<PhysTestVehicle> vehicle_;
    std::unique_ptr<PhysRagdollChain> chain_;
    math::Mat43 identity_ = PHYS_IDENTITY_MATRIX;
    int frame_ = 0;
    bool ok_ = true;
};

// ---------------------------------------------------------------------------------------------------------
// The peer: Bullet's discrete dynamics world, the same scene in metres, the ground a static box as wide
// as the kit's.

btTransform ToBullet(const math::Mat43& m)
{
    // Our rows are the body's axes in the world; Bullet's basis has them as columns.
    const btMatrix3x3 basis(m.x.v.x, m.y.v.x, m.z.v.x, m.x.v.y, m.y.v.y, m.z.v.y, m.x.v.z, m.y.v.z, m.z.v.z);
    return btTransform(basis, btVector3(M(m.w.v.x), M(m.w.v.y), M(m.w.v.z)));
}

class Peer
{
  public:
    // With sleeps false no island is put to sleep, as ours solves every partition every step; the rest test
    // is then the one Bullet would put them to sleep by.
    explicit Peer(const SceneSpec& spec, bool sleeps = true)
        : sleeps_(sleeps), dispatcher_(&configuration_),
          world_(&dispatcher_, &broadphase_, &solver_, &configuration_)
    {
        gDisableDeactivation = !sleeps;
        world_.setGravity(btVector3(0, 0, M(-spec.gravity)));
        btContactSolverInfo& info = world_.getSolverInfo();
        bullet_peer::OursStoppingSolver::Configure(&info);
        gDeactivationTime = REST_TIME;

        AddFixed(Dir3(4096.0f, 4096.0f, 64.0f), Dir3(0.0f, 0.0f, -64.0f));
        for (const WallSpec& w : spec.walls)
            AddFixed(w.half, w.centre);
        for (const BodySpec& b : spec.bodies)
        {
            switch (b.kind)
            {
            case Kind::box:
                shapes_.push_back(
                    std::make_unique<btBoxShape>(btVector3(M(b.half.v.x), M(b.half.v.y), M(b.half.v.z))));
                break;
            case Kind::sphere:
                shapes_.push_back(std::make_unique<btSphereShape>(M(b.radius)));
                break;
            case Kind::capsule:
                shapes_.push_back(std::make_unique<btCapsuleShapeZ>(M(b.radius), M(2.0f * b.half_length)));
                break;
            }
            const Dir3 i = Moments(b);
            const double k = METRES_PER_UNIT * METRES_PER_UNIT;
            btRigidBody::btRigidBodyConstructionInfo ci(b.mass, nullptr, shapes_.back().get(),
                                                        btVector3(static_cast<btScalar>(i.v.x * k),
                                                                  static_cast<btScalar>(i.v.y * k),
                                                                  static_cast<btScalar>(i.v.z * k)));
            ci.m_startWorldTransform = ToBullet(b.start);
            ci.m_friction = std::sqrt(FRICTION);
            ci.m_restitution = 0;
            ci.m_linearSleepingThreshold = M(REST_SPEED);
            ci.m_angularSleepingThreshold = REST_SPEED;
            bodies_.push_back(std::make_unique<btRigidBody>(ci));
            world_.addRigidBody(bodies_.back().get());
            moving_.push_back(bodies_.back().get());
        }
        if (spec.vehicle)
            AddVehicle(spec.gravity);
        if (spec.chain)
            AddChain(ChainDesc(spec.gravity));
    }
    ~Peer()
    {
        for (auto& c : joints_)
            world_.removeConstraint(c.get());
        if (vehicle_)
            world_.removeAction(vehicle_.get());
        for (auto& b : bodies_)
            world_.removeRigidBody(b.get());
    }

    void Step()
    {
        if (vehicle_)
            DriveVehicle();
        world_.stepSimulation(FRAME, 0);
        ++frame_;
    }

    bool AllAsleep() const { return bullet_peer::AllAsleep(moving_, sleeps_); }
    std::vector<Pose> Poses() const { return bullet_peer::Poses(moving_); }
    const bullet_peer::OursStoppingSolver& Solver() const { return solver_; }

  private:
    // The tests' chain's copy: the same capsules, masses and moments (those of each capsule's bounding box,
    // as the chain gives them), each joint a cone-twist joint whose twist axis (its frames' x) is the bones'
    // z, its swing spans the cone and its twist span the twist limit; the hanger a ball joint to the world.
    void AddChain(const PhysRagdollChainDesc& d)
    {
        const float hj = d.half_length + d.radius + 0.5f * d.gap;
        BodySpec bounds{};
        bounds.kind = Kind::box;
        bounds.half = Dir3(d.radius, d.radius, d.half_length + d.radius);
        bounds.mass = d.mass;
        const Dir3 i = Moments(bounds);
        const double k = METRES_PER_UNIT * METRES_PER_UNIT;
        shapes_.push_back(std::make_unique<btCapsuleShapeZ>(M(d.radius), M(2.0f * d.half_length)));
        btCollisionShape* shape = shapes_.back().get();
        std::vector<btRigidBody*> bones;
        for (int b = 0; b < d.bones; ++b)
        {
            btRigidBody::btRigidBodyConstructionInfo ci(d.mass, nullptr, shape,
                                                        btVector3(static_cast<btScalar>(i.v.x * k),
                                                                  static_cast<btScalar>(i.v.y * k),
                                                                  static_cast<btScalar>(i.v.z * k)));
            math::Mat43 mat = d.frame;
            mat.w = toPosition3(toDir3(d.frame.w) + d.frame.z * (2.0f * hj * static_cast<float>(b)));
            ci.m_startWorldTransform = ToBullet(mat);
            ci.m_friction = std::sqrt(FRICTION);
            ci.m_restitution = 0;
            ci.m_linearSleepingThreshold = M(REST_SPEED);
            ci.m_angularSleepingThreshold = REST_SPEED;
            bodies_.push_back(std::make_unique<btRigidBody>(ci));
            bones.push_back(bodies_.back().get());
            world_.addRigidBody(bones.back());
            moving_.push_back(bones.back());
        }
        // Frames whose x is the bone's z: turned a quarter about y.
        const btMatrix3x3 twist_on_z(0, 0, -1, 0, 1, 0, 1, 0, 0);
        for (int b = 0; b + 1 < d.bones; ++b)
        {
            const btTransform in_a(twist_on_z, btVector3(0, 0, M(hj)));
            const btTransform in_b(twist_on_z, btVector3(0, 0, M(-hj)));
            auto joint = std::make_unique<btConeTwistConstraint>(*bones[b], *bones[b + 1], in_a, in_b);
            joint->setLimit(d.cone, d.cone, d.twist);
            world_.addConstraint(joint.get());
            joints_.push_back(std::move(joint));
        }
        joints_.push_back(std::make_unique<btPoint2PointConstraint>(*bones[0], btVector3(0, 0, M(-hj))));
        world_.addConstraint(joints_.back().get());
    }

    // Our test vehicle's copy: the same chassis box and mass, its wheels where ours' are, the same
    // suspension spring, damping, travel and grip. Bullet's suspension constants are per unit of chassis
    // mass. Its ray starts 7 units (the travel to the hard limit) above our wheel's mount, its rest length
    // those 7 units, so that its wheel hangs where ours does; each wheel's roll influence is 1, ours' contact
    // forces acting at the contact.
    void AddVehicle(float gravity)
    {
        using V = PhysTestVehicle;
        BodySpec b{};
        b.kind = Kind::box;
        b.half = Dir3(V::kHalfLength, V::kHalfWidth, V::kHalfHeight);
        b.mass = 100.0f;
        const Dir3 i = Moments(b);
        const double k = METRES_PER_UNIT * METRES_PER_UNIT;
        shapes_.push_back(
            std::make_unique<btBoxShape>(btVector3(M(b.half.v.x), M(b.half.v.y), M(b.half.v.z))));
        btRigidBody::btRigidBodyConstructionInfo ci(b.mass, nullptr, shapes_.back().get(),
                                                    btVector3(static_cast<btScalar>(i.v.x * k),
                                                              static_cast<btScalar>(i.v.y * k),
                                                              static_cast<btScalar>(i.v.z * k)));
        ci.m_startWorldTransform = ToBullet(Placed(Dir3(0.0f, 0.0f, VEHICLE_START_HEIGHT)));
        ci.m_friction = std::sqrt(FRICTION);
        ci.m_restitution = 0;
        // The vehicle lifts its chassis after the step's integration, so that between steps a chassis at rest
        // carries one step of gravity upward (13.3 units/s at 800): its rest threshold is raised by that.
        ci.m_linearSleepingThreshold = M(REST_SPEED + gravity * FRAME);
        ci.m_angularSleepingThreshold = REST_SPEED;
        bodies_.push_back(std::make_unique<btRigidBody>(ci));
        chassis_ = bodies_.back().get();
        world_.addRigidBody(chassis_);
        moving_.push_back(chassis_);

        // As the test vehicle tunes itself from its weight.
        weight_ = b.mass * M(gravity);
        const float stiffness = b.mass * gravity / V::kWheels / V::kRestCompression; // per unit, as ours
        const float damping = 0.5f * 2.0f * std::sqrt(stiffness * b.mass / V::kWheels);
        btRaycastVehicle::btVehicleTuning tuning;
        tuning.m_suspensionStiffness = stiffness / b.mass;
        tuning.m_suspensionCompression = damping / b.mass;
        tuning.m_suspensionDamping = damping / b.mass;
        tuning.m_maxSuspensionTravelCm = static_cast<btScalar>(V::kHardLimit * METRES_PER_UNIT * 100.0);
        tuning.m_frictionSlip = 1.0f;
        tuning.m_maxSuspensionForce = 1e9f;
        raycaster_ = std::make_unique<btDefaultVehicleRaycaster>(&world_);
        vehicle_ = std::make_unique<btRaycastVehicle>(tuning, chassis_, raycaster_.get());
        vehicle_->setCoordinateSystem(1, 2, 0); // right along y, up z, forward x
        world_.addAction(vehicle_.get());
        for (int w = 0; w < V::kWheels; ++w)
        {
            const float x = w < 2 ? V::kWheelBase : -V::kWheelBase;
            const float y = w % 2 == 0 ? V::kWheelTrack : -V::kWheelTrack;
            btWheelInfo& info = vehicle_->addWheel(btVector3(M(x), M(y), M(-V::kHalfHeight + V::kHardLimit)),
                                                   btVector3(0, 0, -1), btVector3(0, -1, 0), M(V::kHardLimit),
                                                   M(V::kWheelRadius), tuning, w < 2);
            info.m_rollInfluence = 1.0f;
        }
    }

    // Our drive row's law, applied as Bullet's engine force every step (Bullet's engine is open-loop): the
    // force toward the wanted contact speed in proportion to the speed error; then the brakes' bound on
    // each wheel's rolling impulse.
    void DriveVehicle()
    {
        using V = PhysTestVehicle;
        if (frame_ == VEHICLE_DRIVE_FRAME)
            chassis_->activate(true); // a sleeping chassis does not wake for its engine
        for (int w = 0; w < V::kWheels; ++w)
        {
            if (frame_ >= VEHICLE_DRIVE_FRAME && frame_ < VEHICLE_BRAKE_FRAME)
            {
                const btScalar speed =
                    chassis_->getLinearVelocity().dot(chassis_->getWorldTransform().getBasis().getColumn(0));
                const btScalar error = M(V::kWheelRadius) * VEHICLE_SPIN - speed;
                vehicle_->applyEngineForce(
                    static_cast<btScalar>(VEHICLE_DRIVE / METRES_PER_UNIT) * weight_ * error, w);
                vehicle_->setBrake(0, w);
            }
            else if (frame_ >= VEHICLE_BRAKE_FRAME)
            {
                vehicle_->applyEngineForce(0, w);
                vehicle_->setBrake(VEHICLE_BRAKE_SHARE * weight_ / V::kWheels * FRAME, w);
            }
        }
    }

    void AddFixed(const Dir3& half, const Dir3& centre)
    {
        shapes_.push_back(std::make_unique<btBoxShape>(btVector3(M(half.v.x), M(half.v.y), M(half.v.z))));
        btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, shapes_.back().get());
        ci.m_startWorldTransform = ToBullet(Placed(centre));
        ci.m_friction = std::sqrt(FRICTION);
        ci.m_restitution = 0;
        bodies_.push_back(std::make_unique<btRigidBody>(ci));
        world_.addRigidBody(bodies_.back().get());
    }

    bool sleeps_;
    btDefaultCollisionConfiguration configuration_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    bullet_peer::OursStoppingSolver solver_;
    btDiscreteDynamicsWorld world_;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
    std::vector<btRigidBody*> moving_;
    std::vector<std::unique_ptr<btTypedConstraint>> joints_;
    btRigidBody* chassis_ = nullptr;
    std::unique_ptr<btDefaultVehicleRaycaster> raycaster_;
    std::unique_ptr<btRaycastVehicle> vehicle_;
    btScalar weight_ = 0;
    int frame_ = 0;
};

// Bullet solving every body every step, as ours does.
class PeerSolvingAll : public Peer
{
  public:
    explicit PeerSolvingAll(const SceneSpec& spec) : Peer(spec, false) {}
};

// ---------------------------------------------------------------------------------------------------------
// The checked runs.


// Each box on the one below, upright, its centre over the base, on the given side (ours' resting two skins
// apart).
bool StackStands(const SceneSpec& spec, const Outcome& side, float skin)
{
    constexpr float DRIFT = 6.0f;  // units off the column: under a third of a side
    constexpr float TILT = 0.05f;  // of the up axis
    constexpr float HEIGHT = 1.5f; // units, after the skins
    for (size_t i = 0; i < spec.bodies.size(); ++i)
    {
        const float ideal = STACK_HALF + 2.0f * STACK_HALF * static_cast<float>(i);
        const Pose& a = side.poses[i];
        const float skins = skin * static_cast<float>(i + 1);
        if (!(Horizontal(a.pos) < DRIFT && Horizontal(a.up) < TILT && std::fabs(a.pos.v.z - skins - ideal) < HEIGHT))
            return false;
    }
    return true;
}

// At the game's gravity a stack solved every step falls (see the top of this file): the check is the rest
// every scene's run asks for, and this prints which stacks stand.
bool StackAgrees(const SceneSpec& spec, const Outcome& ours, const Outcome& peer, bool)
{
    const Pose& a = ours.poses.back();
    const Pose& b = peer.poses.back();
    std::printf("  top box: ours at (%.2f, %.2f, %.2f), Bullet's at (%.2f, %.2f, %.2f) units; ours' stack %s, "
                "Bullet's %s\n",
                a.pos.v.x, a.pos.v.y, a.pos.v.z, b.pos.v.x, b.pos.v.y, b.pos.v.z,
                StackStands(spec, ours, SKIN_GAP) ? "stands" : "fell",
                StackStands(spec, peer, 0.0f) ? "stands" : "fell");
    return true;
}

struct PileShape
{
    Dir3 centre;
    float height = 0.0f; // the height below which nine bodies in ten have their centres
    float lowest = 0.0f;
    float widest = 0.0f; // the farthest centre from the pit's middle, on either axis
};

PileShape ShapeOf(const std::vector<Pose>& poses)
{
    PileShape s;
    s.centre = math::Dir3_Zero();
    s.lowest = 1e30f;
    std::vector<float> heights;
    for (const Pose& p : poses)
    {
        s.centre += p.pos;
        heights.push_back(p.pos.v.z);
        s.lowest = std::min(s.lowest, p.pos.v.z);
        s.widest = std::max(s.widest, std::max(std::fabs(p.pos.v.x), std::fabs(p.pos.v.y)));
    }
    s.centre *= 1.0f / static_cast<float>(poses.size());
    std::sort(heights.begin(), heights.end());
    s.height = heights[heights.size() * 9 / 10];
    return s;
}

constexpr float PIT_HALF = 100.0f; // the floor inside the walls: 200 x 200 units
constexpr float WALL_HALF_THICK = 10.0f;
constexpr float WALL_HALF_HEIGHT = 200.0f;

// The pile's centre and its height within a tolerance of each other, every body inside the pit.
bool PileAgrees(const SceneSpec&, const Outcome& ours, const Outcome& peer, bool)
{
    constexpr float CENTRE = 8.0f; // units
    constexpr float HEIGHT = 10.0f;
    const PileShape a = ShapeOf(ours.poses);
    const PileShape b = ShapeOf(peer.poses);
    std::printf(
        "  pile: ours centred at (%.1f, %.1f, %.1f), nine in ten below %.1f; Bullet's at (%.1f, %.1f, "
        "%.1f), below %.1f units\n",
        a.centre.v.x, a.centre.v.y, a.centre.v.z, a.height, b.centre.v.x, b.centre.v.y, b.centre.v.z,
        b.height);
    const auto inside = [](const PileShape& p) { return p.lowest > 0.0f && p.widest < PIT_HALF; };
    return Horizontal(a.centre - b.centre) < CENTRE && std::fabs(a.centre.v.z - b.centre.v.z) < CENTRE &&
           std::fabs(a.height - b.height) < HEIGHT && inside(a) && inside(b);
}

// The chassis driven the same way, stopped within a tolerance of the same place, upright on its
// suspension.
bool VehicleAgrees(const SceneSpec&, const Outcome& ours, const Outcome& peer, bool)
{
    const Pose& a = ours.poses.back();
    const Pose& b = peer.poses.back();
    const float rest = PhysTestVehicle::RestHeight();
    std::printf(
        "  chassis: ours stopped at (%.1f, %.2f, %.2f), Bullet's at (%.1f, %.2f, %.2f) units; at rest "
        "on its suspension at height %.2f\n",
        a.pos.v.x, a.pos.v.y, a.pos.v.z, b.pos.v.x, b.pos.v.y, b.pos.v.z, rest);
    const float travel = std::max(std::fabs(a.pos.v.x), std::fabs(b.pos.v.x));
    constexpr float TILT = 0.02f;
    return std::fabs(a.pos.v.x - b.pos.v.x) < 0.1f * travel + 5.0f &&
           std::fabs(a.pos.v.y - b.pos.v.y) < 2.0f && std::fabs(a.pos.v.z - rest) < 0.5f &&
           std::fabs(b.pos.v.z - rest) < 0.5f && Horizontal(a.up) < TILT && Horizontal(b.up) < TILT &&
           travel > 100.0f;
}

// Every bone hanging straight below the world's point on both sides. Bullet's joints give under the chain's
// weight (its velocity pass, which runs its full 9 passes here without settling, leaves each joint's error
// to its error reduction, step after step): its chain hangs a few units longer than built, 5.5 of its 110,
// so 6 are allowed.
bool ChainAgrees(const SceneSpec& spec, const Outcome& ours, const Outcome& peer, bool quiet)
{
    const PhysRagdollChainDesc d = ChainDesc(spec.gravity);
    const float hj = d.half_length + d.radius + 0.5f * d.gap;
    constexpr float DRIFT = 1.0f;   // units off the line
    constexpr float STRETCH = 6.0f; // units below its hung height
    constexpr float TILT = 0.02f;
    bool ok = true;
    for (size_t b = 0; b < ours.poses.size(); ++b)
    {
        const float ideal = CHAIN_TOP - hj * static_cast<float>(2 * b + 1);
        const Pose& p = ours.poses[b];
        const Pose& q = peer.poses[b];
        const bool fine = Horizontal(p.pos) < DRIFT && Horizontal(q.pos) < DRIFT &&
                          p.pos.v.z < ideal + DRIFT && q.pos.v.z < ideal + DRIFT &&
                          p.pos.v.z > ideal - STRETCH && q.pos.v.z > ideal - STRETCH &&
                          Horizontal(p.up) < TILT && Horizontal(q.up) < TILT;
        if (!fine && !quiet)
            std::printf(
                "  bone %zu: ours at (%.2f, %.2f, %.2f), Bullet's at (%.2f, %.2f, %.2f) units; hung at "
                "height %.2f\n",
                b, p.pos.v.x, p.pos.v.y, p.pos.v.z, q.pos.v.x, q.pos.v.y, q.pos.v.z, ideal);
        ok = ok && fine;
    }
    const Pose& p = ours.poses.back();
    const Pose& q = peer.poses.back();
    std::printf("  lowest bone: ours at (%.2f, %.2f, %.2f), Bullet's at (%.2f, %.2f, %.2f) units\n",
                p.pos.v.x, p.pos.v.y, p.pos.v.z, q.pos.v.x, q.pos.v.y, q.pos.v.z);
    return ok;
}

SceneSpec ChainScene(float gravity)
{
    SceneSpec s;
    s.name = "10-bone ragdoll chain";
    s.chain = true;
    s.frames = 300;
    s.gravity = gravity;
    s.agree = ChainAgrees;
    return s;
}

SceneSpec VehicleScene(float gravity)
{
    SceneSpec s;
    s.name = "4-wheel vehicle";
    s.vehicle = true;
    s.frames = 600;
    s.gravity = gravity;
    s.agree = VehicleAgrees;
    return s;
}

SceneSpec StackScene(float gravity)
{
    SceneSpec s;
    s.name = "stack of 10 boxes";
    s.frames = 600;
    s.gravity = gravity;
    s.agree = StackAgrees;
    for (int i = 0; i < STACK_BOXES; ++i)
    {
        // Each on the skins of the one below, as ours rests them.
        BodySpec b{};
        b.kind = Kind::box;
        b.half = Dir3(STACK_HALF, STACK_HALF, STACK_HALF);
        b.mass = 10.0f;
        const float z = STACK_HALF + (2.0f * STACK_HALF + SKIN_GAP) * static_cast<float>(i) + SKIN_GAP;
        b.start = Placed(Dir3(0.0f, 0.0f, z));
        s.bodies.push_back(b);
    }
    return s;
}

SceneSpec PitScene(float gravity, int frames)
{
    SceneSpec s;
    s.name = "200 bodies in a pit";
    s.frames = frames;
    s.gravity = gravity;
    s.agree = PileAgrees;
    const float reach = PIT_HALF + WALL_HALF_THICK;
    const Dir3 across_x(WALL_HALF_THICK, reach, WALL_HALF_HEIGHT);
    const Dir3 across_y(reach, WALL_HALF_THICK, WALL_HALF_HEIGHT);
    s.walls.push_back(WallSpec{across_x, Dir3(reach, 0.0f, WALL_HALF_HEIGHT)});
    s.walls.push_back(WallSpec{across_x, Dir3(-reach, 0.0f, WALL_HALF_HEIGHT)});
    s.walls.push_back(WallSpec{across_y, Dir3(0.0f, reach, WALL_HALF_HEIGHT)});
    s.walls.push_back(WallSpec{across_y, Dir3(0.0f, -reach, WALL_HALF_HEIGHT)});
    // Dropped from a loose grid of 6 x 6 cells a layer, each turned a little, in the same order on both
    // sides.
    std::mt19937 rng(2024u);
    std::uniform_real_distribution<float> jitter(-3.0f, 3.0f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> turn(0.0f, 3.0f);
    constexpr int SIDE = 6;
    constexpr float CELL = 30.0f;
    for (int i = 0; i < 200; ++i)
    {
        const int layer = i / (SIDE * SIDE);
        const int cell = i % (SIDE * SIDE);
        const float x = (static_cast<float>(cell % SIDE) - 2.5f) * CELL + jitter(rng);
        const float y = (static_cast<float>(cell / SIDE) - 2.5f) * CELL + jitter(rng);
        const float z = 20.0f + CELL * static_cast<float>(layer) + jitter(rng);
        Dir3 axis(unit(rng), unit(rng), unit(rng));
        const float len = std::sqrt(math::AbsSquared(axis));
        axis = len > 0.01f ? axis * (1.0f / len) : Dir3(1.0f, 0.0f, 0.0f);
        const float angle = turn(rng);
        BodySpec b{};
        b.mass = 10.0f;
        switch (i % 3)
        {
        case 0:
            b.kind = Kind::box;
            b.half = Dir3(9.0f, 9.0f, 9.0f);
            break;
        case 1:
            b.kind = Kind::sphere;
            b.radius = 9.0f;
            break;
        default:
            b.kind = Kind::capsule;
            b.radius = 6.0f;
            b.half_length = 7.0f;
            break;
        }
        b.start = Placed(Dir3(x, y, z), axis, angle);
        s.bodies.push_back(b);
    }
    return s;
}

// The scenes timed, each at the game's gravity and over frames by which every side has come to rest.
const std::vector<SceneSpec>& Scenes()
{
    static const std::vector<SceneSpec> scenes = {StackScene(GRAVITY), PitScene(GRAVITY, 1500),
                                                  ChainScene(GRAVITY), VehicleScene(GRAVITY)};
    return scenes;
}

struct Runs
{
    Outcome ours, peer, peer_all;
    int ours_awake = 0;
    float ours_fastest = 0.0f; // the fastest body's squared speed sum at the run's end
};

bool RunBoth(const SceneSpec& spec, Runs* runs)
{
    {
        Ours side(spec);
        if (!side.ok())
        {
            std::printf("  ours: the scene did not fit its pools\n");
            return false;
        }
        runs->ours = CheckedRun(side, spec.frames);
        runs->ours_awake = side.Awake(&runs->ours_fastest);
        std::string why;
        if (side.ShortOfRoom(&why))
        {
            std::printf("  ours: %s\n", why.c_str());
            return false;
        }
    }
    {
        Peer side(spec);
        runs->peer = CheckedRun(side, spec.frames);
        side.Solver().PrintCounts("Bullet's solver");
    }
    PeerSolvingAll side(spec);
    runs->peer_all = CheckedRun(side, spec.frames);
    side.Solver().PrintCounts("Bullet's solver, solving every body");
    return true;
}

void PrintRest(const Runs& r)
{
    const auto rest = [](const Outcome& o, char* text, size_t size)
    {
        if (o.all_asleep)
            std::snprintf(text, size, "asleep from frame %d", o.rest_frame);
        else
            std::snprintf(text, size, "AWAKE at the end");
    };
    char a[64], b[64], c[64];
    rest(r.ours, a, sizeof a);
    rest(r.peer, b, sizeof b);
    rest(r.peer_all, c, sizeof c);
    std::printf("  ours: %s", a);
    if (!r.ours.all_asleep)
        std::printf(" (%d bodies awake, the fastest at a speed sum of %.1f units/s)", r.ours_awake,
                    std::sqrt(r.ours_fastest));
    std::printf("; Bullet's: %s; Bullet's solving every body: %s\n", b, c);
}

bool CheckScene(const SceneSpec& spec)
{
    std::printf("%s at gravity %.0f, %d frames:\n", spec.name.c_str(), spec.gravity, spec.frames);
    Runs r;
    if (!RunBoth(spec, &r))
        return false;
    PrintRest(r);
    bool agree = spec.agree(spec, r.ours, r.peer, false);
    std::printf("  and against Bullet solving every body:\n");
    agree = spec.agree(spec, r.ours, r.peer_all, false) && agree;
    const bool ours_clean =
        bench::ReportAllocationsPerFrame(("ours, " + spec.name).c_str(), r.ours.allocations, spec.frames);
    bench::ReportAllocationsPerFrame(("Bullet's, " + spec.name).c_str(), r.peer.allocations, spec.frames);
    bench::ReportAllocationsPerFrame(("Bullet's solving every body, " + spec.name).c_str(),
                                     r.peer_all.allocations, spec.frames);
    if (!r.ours.all_asleep || !r.peer.all_asleep || !r.peer_all.all_asleep || !agree)
    {
        std::printf("  the two sides do not come to the same rest\n");
        return false;
    }
    return ours_clean;
}

template <typename Side> void RunScene(benchmark::State& state, const SceneSpec* spec)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            auto side = std::make_unique<Side>(*spec);
            state.ResumeTiming();
            for (int f = 0; f < spec->frames; ++f)
                side->Step();
            state.PauseTiming();
            if (!side->AllAsleep())
                state.SkipWithError("the scene did not come to rest");
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * spec->frames);
}
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    if (!bench::AllocationCountSeesTheHeap())
        return 1;
    bool ok = true;
    for (const SceneSpec& spec : Scenes())
        ok = CheckScene(spec) && ok;
    if (!ok)
        return 1;
    const auto name = [](const char* side, size_t i)
    { return std::string("BM_") + side + "/" + std::to_string(i); };
    for (size_t i = 0; i < Scenes().size(); ++i)
    {
        const SceneSpec* spec = &Scenes()[i];
        benchmark::RegisterBenchmark(name("Ours", i).c_str(), RunScene<Ours>, spec)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(name("BulletSolvingAll", i).c_str(), RunScene<PeerSolvingAll>, spec)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(name("BulletSleeping", i).c_str(), RunScene<Peer>, spec)
            ->Unit(benchmark::kMillisecond);
    }
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "\nratio to the peer over paired repetitions, per step (each run one whole settling, the same "
        "frames on both sides):\n");
    for (size_t i = 0; i < Scenes().size(); ++i)
    {
        const double frames = Scenes()[i].frames;
        std::printf("%s (%d frames; median us a step: ours %.1f, Bullet's solving every body %.1f; Bullet's "
                    "skipping its sleeping islands, less work, %.1f):\n",
                    Scenes()[i].name.c_str(), Scenes()[i].frames,
                    reporter.Time(name("Ours", i)).median * 1000.0 / frames,
                    reporter.Time(name("BulletSolvingAll", i)).median * 1000.0 / frames,
                    reporter.Time(name("BulletSleeping", i)).median * 1000.0 / frames);
        reporter.PrintRatio("ours / Bullet solving every body", name("Ours", i), name("BulletSolvingAll", i),
                            "at most 1");
        reporter.PrintCpuRatio("the same in processor time", name("Ours", i), name("BulletSolvingAll", i),
                               "at most 1");
    }
    benchmark::Shutdown();
    return 0;
}
