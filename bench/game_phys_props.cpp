// The game physics with the yard's props: 100 of them (crates, lockers and barrels, the yard's shapes,
// masses and materials) dropped from a grid onto the yard level's floor and settling there, against
// Bullet's discrete dynamics world with its sequential-impulse solver on the same scene in metres; the
// world query a body's box makes against a brute-force scan of every world brush of a map of a few
// hundred brushes; and the heap allocations of the game physics' steps, which must be none.
//
// Ours is the game physics as the game runs it: the yard level's clip map (tools/cm_builder's yard),
// Phys_Init, every prop a physics object made by Phys_ObjCreateAxis from the yard's presets, and
// Phys_RunToTime at 16 ms frames (its variable step, phys_msecstep 0, the game's default; the yard's 60
// frames a second give 16 or 17 ms), so each step gathers the world brushes under every body through the
// world query, snapshots and drags every body and runs the library. Each timed iteration is one whole
// settling, from the drop to a frame by which both sides have come to rest.
//
// The same work on both sides. The props: the crate a box of 24, the locker a box of 24 x 24 x 72, standing,
// both of wood (mass 30, friction 0.8, bounce 0.3); the barrel a cylinder 24 across and 36 high standing on
// end, of metal (mass 50, friction 0.6, bounce 0.2). Ten by ten on a grid of 40 units in the open middle of
// the yard, each turned about the vertical by its own angle and its bottom 6 units above the floor, so that
// each settles alone. Ours gives a body the moments of its shape's world box at creation; Bullet's copy of
// each body is given the moments ours' body has. The shapes: Bullet's box for a crate or a locker, its
// cylinder for a barrel. The world: Bullet has every brush of the level's world that the query gathers (all
// of them boxes) as a static box. Gravity 800 units/s^2; one step of 16 ms with one sub-step. The same
// stopping rule for the solver: ours runs its velocity pass (8 iterations) and its position pass (4) over
// each partition until a pass changes no row's velocity by more than its tolerance; Bullet's solver is made
// to stop by that rule, island by island, its split-impulse pass standing for the position pass
// (bullet_peer.h, OursStoppingSolver), and the passes it ran are printed. The materials: ours mixes two
// props' friction and bounce by their mean and a prop's against the world by the product with the world
// surface's scales (concrete's are 1); Bullet's combining callbacks are set to the same rules. Ours bounces
// only off impacts faster than 0.3 of gravity's acceleration in a second (240 units/s); Bullet's restitution
// threshold is set to that. The game drags every body each step (a force of 0.03 x step x mass x velocity, a
// torque of 0.5 x step x its moment of the spin); Bullet's linear and angular damping are set to take the
// same share of the speed per step. Ours rests a body whose squared speed sum stays under 11.9^2 for 0.5 s;
// Bullet's bodies are given the same rest time and the thresholds 11.9 units/s (0.302 m/s) and 11.9 rad/s.
//
// The same sleeping rule: ours solves and integrates every body every step, at rest or not; Bullet skips the
// islands it has put to sleep. So ours is timed against Bullet with its sleeping off (every body solved every
// step, its rest read from its own rest timers), and only that pair's ratio is printed; Bullet with its
// sleeping on does less work than either, and its time a step is shown beside, never as a ratio. Ours keeps a
// skin of 0.34 units on every shape, so a prop rests two skins (0.68 units) above the brush it stands on,
// where Bullet lets it sink a little into it; the resting check allows for it. Bullet finds its pairs with
// its dynamic bounding-volume tree; ours with its sweep and prune, and its world through the world query of
// every body's box against the clip map's trees.
//
// Before any time is printed both sides run the scene once: every prop must be at rest at the run's end,
// upright (its up axis within 0.05 of the vertical), within 2 units of where it was dropped, standing on the
// floor: its centre at its half height within 0.5 units,
// Bullet's, and at its half height and two skins within 0.5 units, ours'; a failed check fails the benchmark
// (exit code 1). Where ours does not come to rest, the props still awake are listed with their contacts and
// the rest measure. The same run counts the heap allocations of every step on both sides: ours must make
// none (Bullet's are shown, not judged).
//
// The query: the game's world query (the environment flags of a prop's body) for 1,000 boxes of a prop's
// sizes scattered over a random clip-map builder map of some 400 brushes and a terrain, against a scan of
// every world brush of that map testing its contents and its bounds. Before timing, the query's brushes must
// be the scan's for every box, as sets. The query also makes an environment entry for each brush (and its
// terrain partitions) in the pass's scratch, which the scan does not; so the gathering alone (the world
// visitor that the query walks the trees with) is timed against the scan as well.
#include "alloc_count.h"
#include "bullet_peer.h"
#include "ratio_report.h"

#include "collision/cm_types.h"
#include "collision/collision.h"
#include "core/cmd.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "core/kx_glue.h"
#include "core/q_angles.h"
#include "core/surface_types.h"
#include "core/threads.h"
#include "database/xasset.h"
#include "game_physics/phys_colgeom.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_query.h"
#include "game_physics/phys_world.h"
#include "host/os/os.h"
#include "physics/phys_broad_phase.h"
#include "physics/physics_system.h"
#include "physics/rigid_body.h"
#include "platform/sys_main.h"
#include "tools/cm_builder.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <btBulletDynamicsCommon.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <set>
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

constexpr int STEP_MSEC = 16;
constexpr float STEP = STEP_MSEC * 0.001f;
constexpr int FRAMES = 90;                 // 1.44 s
constexpr float GRAVITY = 800.0f;          // units/s^2, down
constexpr float REST_SPEED = 11.9f;                // units/s (ours: the square root of its rest threshold)
constexpr float REST_TIME = 0.5f;                  // seconds
constexpr float BOUNCE_MIN_SPEED = 0.3f * GRAVITY; // units/s: slower impacts do not bounce on ours
constexpr float DRAG_LINEAR = 0.03f;               // phys_dragLinear
constexpr float DRAG_ANGULAR = 0.5f;               // phys_dragAngular
constexpr float SKIN_GAP = 2.0f * 0.34f;           // ours rests two skins from what it stands on
constexpr float HEIGHT_TOLERANCE = 0.5f;           // units
constexpr float DRIFT_TOLERANCE = 2.0f;            // units off the drop point
// Of the up axis. Bullet's barrels stand on a few points of their rims, and its solver, stopped by ours'
// rule, leaves one of them leaning by up to 0.035 where it ran 12 passes before.
constexpr float TILT_TOLERANCE = 0.05f;

// The contents the world query gathers (solid, glass and the clips a body stops at).
constexpr int QUERY_CONTENTS = 0x0280E491;
// The environment flags of a physics object's entry, with which its box is queried.
constexpr unsigned int PROP_QUERY_FLAGS = PHYS_ENV_WORLD | PHYS_ENV_ENTITIES | PHYS_ENV_DYNENTS;


// ---------------------------------------------------------------------------------------------------------
// The scene, in the game's units.

enum class Kind
{
    crate,
    locker,
    barrel
};

struct PropSpec
{
    Kind kind;
    Dir3 half; // the shape's half extents, z up (a barrel's x and y its radius)
    float mass;
    float friction;
    float bounce;
    int surface_type;
    float yaw; // degrees
    Dir3 start;
    Dir3 moments; // ours' body's, read once it is made
};

struct WorldBox
{
    Dir3 mins, maxs;
    int surface_type;
};

struct Scene
{
    std::vector<PropSpec> props;
    std::vector<WorldBox> world;
};

constexpr int SURF_WOOD = 21;
constexpr int SURF_METAL = 13;
constexpr float DROP = 6.0f; // the bottom's height above the floor
constexpr int GRID = 10;
constexpr float CELL = 40.0f;

PropSpec Prop(Kind kind)
{
    PropSpec p{};
    p.kind = kind;
    switch (kind)
    {
    case Kind::crate:
        p.half = Dir3(12.0f, 12.0f, 12.0f);
        break;
    case Kind::locker:
        p.half = Dir3(12.0f, 12.0f, 36.0f);
        break;
    case Kind::barrel:
        p.half = Dir3(12.0f, 12.0f, 18.0f);
        break;
    }
    const bool wood = kind != Kind::barrel;
    p.mass = wood ? 30.0f : 50.0f;
    p.bounce = wood ? 0.3f : 0.2f;
    p.friction = wood ? 0.8f : 0.6f;
    p.surface_type = wood ? SURF_WOOD : SURF_METAL;
    return p;
}

Scene MakeScene(const CMB_Description& level)
{
    Scene s;
    std::mt19937 rng(107u);
    std::uniform_real_distribution<float> yaw(0.0f, 90.0f);
    for (int i = 0; i < GRID * GRID; ++i)
    {
        // Crates, lockers and barrels in turn along each row, the rows shifted by one.
        const int row = i / GRID, column = i % GRID;
        PropSpec p = Prop(static_cast<Kind>((row + column) % 3));
        p.yaw = yaw(rng);
        const float x = (static_cast<float>(column) - 4.5f) * CELL;
        const float y = (static_cast<float>(row) - 4.5f) * CELL;
        p.start = Dir3(x, y, p.half.v.z + DROP);
        s.props.push_back(p);
    }
    for (const CMB_Brush& b : level.brushes)
    {
        if (!(b.contents & QUERY_CONTENTS))
            continue;
        WorldBox w;
        w.mins = Dir3(b.mins[0], b.mins[1], b.mins[2]);
        w.maxs = Dir3(b.maxs[0], b.maxs[1], b.maxs[2]);
        w.surface_type = (level.materials[static_cast<size_t>(b.material)].surfaceFlags >> 20) & 31;
        s.world.push_back(w);
    }
    return s;
}

// ---------------------------------------------------------------------------------------------------------
// Ours: the game's physics objects on the installed clip map.

class Ours
{
  public:
    explicit Ours(const Scene& scene)
    {
        Phys_LevelLoaded(0);
        unsigned int index = 1;
        for (const PropSpec& p : scene.props)
        {
            const float yawAngles[3] = {0.0f, p.yaw, 0.0f};
            float axis[3][3];
            AnglesToAxis(yawAngles, axis);
            const unsigned int id = phys_geom_id(PHYS_GEOM_ID_SERVER_ENTITY, index++);
            gjk_base_t* geom = nullptr;
            if (p.kind == Kind::barrel)
            {
                // As the yard's barrel model gives it: the cylinder along its entry's first axis, turned up.
                const float up[3] = {-90.0f, 0.0f, 0.0f};
                float orientation[3][3];
                AnglesToAxis(up, orientation);
                const float origin[3] = {};
                geom = create_cylinder_gjk_geom(orientation, origin, p.half.v.x, p.half.v.z, id,
                                                p.surface_type, false);
            }
            else
            {
                const float mins[3] = {-p.half.v.x, -p.half.v.y, -p.half.v.z};
                const float maxs[3] = {p.half.v.x, p.half.v.y, p.half.v.z};
                geom = create_aabb_gjk_geom(mins, maxs, id, p.surface_type, false);
            }
            PhysPreset preset{};
            preset.name = p.kind == Kind::barrel ? "sample_yard_barrel_metal" : "sample_yard_wood";
            preset.mass = p.mass;
            preset.bounce = p.bounce;
            preset.friction = p.friction;
            const float pos[3] = {p.start.v.x, p.start.v.y, p.start.v.z};
            const float still[3] = {};
            const int h =
                geom ? Phys_ObjCreateAxis(PHYS_WORLD_ENTITIES, pos, axis, still, &preset, geom, -1) : 0;
            if (!h)
            {
                ok_ = false;
                return;
            }
            handles_.push_back(h);
        }
    }
    ~Ours()
    {
        for (int h : handles_)
            Phys_ObjDestroy(PHYS_WORLD_ENTITIES, h);
    }
    Ours(const Ours&) = delete;
    Ours& operator=(const Ours&) = delete;

    bool ok() const { return ok_; }
    void Step()
    {
        time_ += STEP_MSEC;
        Phys_RunToTime(time_);
    }
    const rigid_body* Body(size_t i) const { return Phys_GetUserData(handles_[i])->body; }
    bool AllAsleep() const
    {
        for (size_t i = 0; i < handles_.size(); ++i)
            if (!(Body(i)->m_flags & RB_FLAG_ASLEEP))
                return false;
        return true;
    }
    std::vector<Pose> Poses() const
    {
        std::vector<Pose> out;
        for (size_t i = 0; i < handles_.size(); ++i)
            out.push_back(Pose{toDir3(Body(i)->m_mat.w), Body(i)->m_mat.z});
        return out;
    }

  private:
    std::vector<int> handles_;
    int time_ = 0;
    bool ok_ = true;
};

// ---------------------------------------------------------------------------------------------------------
// The peer: Bullet's discrete dynamics world, the same scene in metres.

// The game's material rules: two props mix by their mean, a prop and the world by the product.
btScalar CombinedFriction(const btCollisionObject* a, const btCollisionObject* b)
{
    if (a->isStaticOrKinematicObject() || b->isStaticOrKinematicObject())
        return a->getFriction() * b->getFriction();
    return 0.5f * (a->getFriction() + b->getFriction());
}
btScalar CombinedRestitution(const btCollisionObject* a, const btCollisionObject* b)
{
    if (a->isStaticOrKinematicObject() || b->isStaticOrKinematicObject())
        return a->getRestitution() * b->getRestitution();
    return 0.5f * (a->getRestitution() + b->getRestitution());
}

// Bullet's damping that takes the share of the speed per step that the game's drag takes: the drag removes
// rate x step^2 of the speed each step (its force or torque acts over the step), Bullet's damping d keeps
// (1 - d)^step of it.
btScalar Damping(float rate)
{
    return static_cast<btScalar>(1.0 - std::pow(1.0 - static_cast<double>(rate) * STEP * STEP, 1.0 / STEP));
}

class Peer
{
  public:
    // With sleeps false no island is put to sleep, as ours solves every body every step; the rest test is
    // then the one Bullet would put them to sleep by.
    explicit Peer(const Scene& scene, bool sleeps = true)
        : sleeps_(sleeps), dispatcher_(&configuration_),
          world_(&dispatcher_, &broadphase_, &solver_, &configuration_)
    {
        gDisableDeactivation = !sleeps;
        gDeactivationTime = REST_TIME;
        gCalculateCombinedFrictionCallback = CombinedFriction;
        gCalculateCombinedRestitutionCallback = CombinedRestitution;
        world_.setGravity(btVector3(0, 0, M(-GRAVITY)));
        btContactSolverInfo& info = world_.getSolverInfo();
        bullet_peer::OursStoppingSolver::Configure(&info);
        info.m_restitutionVelocityThreshold = M(BOUNCE_MIN_SPEED);

        for (const WorldBox& w : scene.world)
        {
            const Dir3 half = 0.5f * (w.maxs - w.mins);
            const Dir3 centre = 0.5f * (w.maxs + w.mins);
            shapes_.push_back(std::make_unique<btBoxShape>(btVector3(M(half.v.x), M(half.v.y), M(half.v.z))));
            btRigidBody::btRigidBodyConstructionInfo ci(0, nullptr, shapes_.back().get());
            ci.m_startWorldTransform.setIdentity();
            ci.m_startWorldTransform.setOrigin(btVector3(M(centre.v.x), M(centre.v.y), M(centre.v.z)));
            ci.m_friction = Com_SurfaceFrictionScale(w.surface_type);
            ci.m_restitution = Com_SurfaceBounceScale(w.surface_type);
            bodies_.push_back(std::make_unique<btRigidBody>(ci));
            world_.addRigidBody(bodies_.back().get());
        }
        for (const PropSpec& p : scene.props)
        {
            const btVector3 half(M(p.half.v.x), M(p.half.v.y), M(p.half.v.z));
            if (p.kind == Kind::barrel)
                shapes_.push_back(std::make_unique<btCylinderShapeZ>(half));
            else
                shapes_.push_back(std::make_unique<btBoxShape>(half));
            const double k = METRES_PER_UNIT * METRES_PER_UNIT;
            btRigidBody::btRigidBodyConstructionInfo ci(p.mass, nullptr, shapes_.back().get(),
                                                        btVector3(static_cast<btScalar>(p.moments.v.x * k),
                                                                  static_cast<btScalar>(p.moments.v.y * k),
                                                                  static_cast<btScalar>(p.moments.v.z * k)));
            btMatrix3x3 basis;
            basis.setEulerZYX(0, 0, static_cast<btScalar>(p.yaw * 3.14159265358979 / 180.0));
            ci.m_startWorldTransform =
                btTransform(basis, btVector3(M(p.start.v.x), M(p.start.v.y), M(p.start.v.z)));
            ci.m_friction = p.friction;
            ci.m_restitution = p.bounce;
            ci.m_linearDamping = Damping(DRAG_LINEAR);
            ci.m_angularDamping = Damping(DRAG_ANGULAR);
            ci.m_linearSleepingThreshold = M(REST_SPEED);
            ci.m_angularSleepingThreshold = REST_SPEED;
            bodies_.push_back(std::make_unique<btRigidBody>(ci));
            world_.addRigidBody(bodies_.back().get());
            moving_.push_back(bodies_.back().get());
        }
    }
    ~Peer()
    {
        for (auto& b : bodies_)
            world_.removeRigidBody(b.get());
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool ok() const { return true; }
    void Step() { world_.stepSimulation(STEP, 0); }
    bool AllAsleep() const { return bullet_peer::AllAsleep(moving_, sleeps_); }
    std::vector<Pose> Poses() const { return bullet_peer::Poses(moving_); }
    const bullet_peer::OursStoppingSolver& Solver() const { return solver_; }

  private:
    bool sleeps_;
    btDefaultCollisionConfiguration configuration_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    bullet_peer::OursStoppingSolver solver_;
    btDiscreteDynamicsWorld world_;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
    std::vector<btRigidBody*> moving_;
};

class PeerSolvingAll : public Peer
{
  public:
    explicit PeerSolvingAll(const Scene& scene) : Peer(scene, false) {}
};

// ---------------------------------------------------------------------------------------------------------
// The checks.

const char* KindName(Kind k)
{
    return k == Kind::crate ? "crate" : k == Kind::locker ? "locker" : "barrel";
}

// Every prop upright where it was dropped, standing on the floor: Bullet's at its half height, ours' at its
// half height and two skins.
bool PropsAgree(const Scene& scene, const Outcome& ours, const Outcome& peer)
{
    bool ok = true;
    float worstOurs = 0.0f, worstPeer = 0.0f, worstApart = 0.0f;
    for (size_t i = 0; i < scene.props.size(); ++i)
    {
        const PropSpec& p = scene.props[i];
        const Pose& a = ours.poses[i];
        const Pose& b = peer.poses[i];
        const float oursOff = a.pos.v.z - (p.half.v.z + SKIN_GAP);
        const float peerOff = b.pos.v.z - p.half.v.z;
        worstOurs = std::max(worstOurs, std::fabs(oursOff));
        worstPeer = std::max(worstPeer, std::fabs(peerOff));
        worstApart = std::max(worstApart, std::fabs(a.pos.v.z - SKIN_GAP - b.pos.v.z));
        const bool fine = std::fabs(oursOff) < HEIGHT_TOLERANCE && std::fabs(peerOff) < HEIGHT_TOLERANCE &&
                          Horizontal(a.pos - p.start) < DRIFT_TOLERANCE &&
                          Horizontal(b.pos - p.start) < DRIFT_TOLERANCE &&
                          Horizontal(a.up) < TILT_TOLERANCE && Horizontal(b.up) < TILT_TOLERANCE;
        if (!fine)
            std::printf(
                "  %s %zu: ours at (%.2f, %.2f, %.2f) up (%.3f, %.3f), Bullet's at (%.2f, %.2f, %.2f) "
                "up (%.3f, %.3f); dropped at (%.2f, %.2f), half height %.1f\n",
                KindName(p.kind), i, a.pos.v.x, a.pos.v.y, a.pos.v.z, a.up.v.x, a.up.v.y, b.pos.v.x,
                b.pos.v.y, b.pos.v.z, b.up.v.x, b.up.v.y, p.start.v.x, p.start.v.y, p.half.v.z);
        ok = ok && fine;
    }
    std::printf(
        "  resting heights: ours within %.3f units of half height + two skins (%.2f), Bullet's within "
        "%.3f of half height; the two sides %.3f apart at most once ours' skins are allowed for "
        "(tolerance %.2f)\n",
        worstOurs, SKIN_GAP, worstPeer, worstApart, HEIGHT_TOLERANCE);
    return ok;
}

// The props ours leaves awake: their contacts and their rest measure.
void ReportAwake(const Scene& scene, const Ours& side)
{
    int awake = 0;
    float fastest = 0.0f;
    int shown = 0;
    for (size_t i = 0; i < scene.props.size(); ++i)
    {
        const rigid_body* rb = side.Body(i);
        if (rb->m_flags & RB_FLAG_ASLEEP)
            continue;
        ++awake;
        fastest = std::max(fastest, rb->m_stable_te);
        if (shown++ < 12)
            std::printf("    awake: %s %zu, %d contacts (it needs %d), rest measure %.1f (under %.1f rests), "
                        "at rest for %.2f s, at (%.2f, %.2f, %.2f)\n",
                        KindName(scene.props[i].kind), i, rb->m_contact_count, rb->m_stable_min_contact_count,
                        std::sqrt(rb->m_stable_te), REST_SPEED, rb->m_stable_energy_time, rb->m_mat.w.v.x,
                        rb->m_mat.w.v.y, rb->m_mat.w.v.z);
    }
    if (awake)
        std::printf("  ours: %d of %zu props awake at the end, the fastest at a speed sum of %.1f units/s\n",
                    awake, scene.props.size(), std::sqrt(fastest));
}

bool CheckProps(const Scene& scene)
{
    std::printf("%zu yard props dropped onto the yard's floor, %d frames of %d ms:\n", scene.props.size(),
                FRAMES, STEP_MSEC);
    Outcome ours, peer, peerAll;
    {
        Ours side(scene);
        if (!side.ok())
        {
            std::printf("  ours: the props could not all be made\n");
            return false;
        }
        ours = CheckedRun(side, FRAMES);
        ReportAwake(scene, side);
    }
    {
        Peer side(scene);
        peer = CheckedRun(side, FRAMES);
        side.Solver().PrintCounts("Bullet's solver");
    }
    {
        PeerSolvingAll side(scene);
        peerAll = CheckedRun(side, FRAMES);
        side.Solver().PrintCounts("Bullet's solver, solving every body");
    }
    const auto rest = [](const Outcome& o)
    {
        return o.all_asleep ? "asleep from frame " + std::to_string(o.rest_frame)
                            : std::string("AWAKE at the end");
    };
    std::printf("  ours: %s; Bullet's: %s; Bullet's solving every body: %s\n", rest(ours).c_str(),
                rest(peer).c_str(), rest(peerAll).c_str());
    bool agree = PropsAgree(scene, ours, peer);
    std::printf("  and against Bullet solving every body:\n");
    agree = PropsAgree(scene, ours, peerAll) && agree;
    const bool clean = bench::ReportAllocationsPerFrame("ours", ours.allocations, FRAMES);
    bench::ReportAllocationsPerFrame("Bullet's", peer.allocations, FRAMES);
    bench::ReportAllocationsPerFrame("Bullet's solving every body", peerAll.allocations, FRAMES);
    if (!ours.all_asleep || !peer.all_asleep || !peerAll.all_asleep || !agree)
    {
        std::printf("  the two sides do not come to the same rest\n");
        return false;
    }
    if (!clean)
        std::printf("  ours allocated on the heap during its steps\n");
    return clean;
}

template <typename Side> void RunProps(benchmark::State& state, const Scene* scene)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            auto side = std::make_unique<Side>(*scene);
            state.ResumeTiming();
            for (int f = 0; f < FRAMES; ++f)
                side->Step();
            state.PauseTiming();
            if (!side->AllAsleep())
                state.SkipWithError("the props did not come to rest");
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * FRAMES);
}

// ---------------------------------------------------------------------------------------------------------
// The world query against the scan.

constexpr int QUERY_BOXES = 1000;
constexpr int QUERY_SCRATCH = 1 << 20;
alignas(16) char g_query_scratch[QUERY_SCRATCH];

struct QueryBox
{
    float mins[3];
    float maxs[3];
};

// A fresh pass's scratch for one query: what the step's pass gives each querier.
void BeginQueryPass()
{
    G_BPM->g_collision_memory_buffer.set(g_query_scratch, QUERY_SCRATCH);
    G_BPM->g_broad_phase_info_env_database.m_tree_root = nullptr;
    G_BPM->g_broad_phase_group_env_database.m_tree_root = nullptr;
}

void EndQueryPass()
{
    G_BPM->g_collision_memory_buffer = phys_memory_heap{};
}

broad_phase_environement_query_results OurQuery(const QueryBox& q)
{
    BeginQueryPass();
    broad_phase_environement_query_results r;
    g_standard_query.query(Dir3(q.mins[0], q.mins[1], q.mins[2]), Dir3(q.maxs[0], q.maxs[1], q.maxs[2]),
                           PROP_QUERY_FLAGS, &r);
    return r;
}

int OurGather(const QueryBox& q)
{
    static_colgeom_visitor_t visitor;
    visitor.prolog();
    visitor.intersect_box(q.mins, q.maxs, QUERY_CONTENTS);
    visitor.epilog();
    return visitor.nbrushes + visitor.ntrees;
}

struct Scan
{
    int worldBrushes = 0;
    const cbrush_t* found[STATIC_COLGEOM_MAX_BRUSHES];
    int count = 0;

    void Run(const QueryBox& q)
    {
        count = 0;
        for (int b = 0; b < worldBrushes; ++b)
        {
            const cbrush_t& br = cm.brushes[b];
            if (!(br.contents & QUERY_CONTENTS))
                continue;
            if (q.maxs[0] >= br.mins[0] && q.mins[0] <= br.maxs[0] && q.maxs[1] >= br.mins[1] &&
                q.mins[1] <= br.maxs[1] && q.maxs[2] >= br.mins[2] && q.mins[2] <= br.maxs[2] &&
                count < STATIC_COLGEOM_MAX_BRUSHES)
                found[count++] = &br;
        }
    }
};

struct QueryWorld
{
    std::vector<QueryBox> boxes;
    Scan scan;
};

// Boxes of a prop's swept sizes over the map, some on its floor, some among its scattered boxes.
std::vector<QueryBox> QueryBoxes()
{
    std::mt19937 rng(400u);
    std::uniform_real_distribution<float> across(-500.0f, 500.0f);
    std::uniform_real_distribution<float> height(-20.0f, 120.0f);
    std::uniform_real_distribution<float> size(24.0f, 80.0f);
    std::vector<QueryBox> boxes;
    for (int i = 0; i < QUERY_BOXES; ++i)
    {
        QueryBox q;
        q.mins[0] = across(rng);
        q.mins[1] = across(rng);
        q.mins[2] = height(rng);
        for (int k = 0; k < 3; ++k)
            q.maxs[k] = q.mins[k] + size(rng);
        boxes.push_back(q);
    }
    return boxes;
}

bool CheckQuery(QueryWorld& w, long long* found)
{
    *found = 0;
    int partitions = 0;
    for (size_t i = 0; i < w.boxes.size(); ++i)
    {
        const broad_phase_environement_query_results r = OurQuery(w.boxes[i]);
        std::multiset<const cbrush_t*> got;
        for (broad_phase_info_env* e = r.m_first_bpi_env; e; e = e->m_next_bpi_env)
        {
            const gjk_base_t* shape = static_cast<const gjk_base_t*>(e->m_gjk_geom);
            if (shape->get_type() == 2)
                got.insert(static_cast<const gjk_brush_t*>(shape)->brush);
            else
                ++partitions;
        }
        w.scan.Run(w.boxes[i]);
        const std::multiset<const cbrush_t*> want(w.scan.found, w.scan.found + w.scan.count);
        if (got != want)
        {
            std::printf("  box %zu: the query gave %zu brushes, the scan %zu\n", i, got.size(), want.size());
            EndQueryPass();
            return false;
        }
        *found += static_cast<long long>(got.size());
    }
    EndQueryPass();
    std::printf("  the query's brushes are the scan's for all %zu boxes: %lld brushes, %.1f a box (and %d "
                "terrain partitions)\n",
                w.boxes.size(), *found, static_cast<double>(*found) / static_cast<double>(w.boxes.size()),
                partitions);
    return *found > 0;
}

void RunQuery(benchmark::State& state, const QueryWorld* w)
{
    int sum = 0;
    for (auto _ : state)
        for (const QueryBox& q : w->boxes)
            sum += OurQuery(q).m_list_bpi_env_count;
    EndQueryPass();
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w->boxes.size()));
}

void RunGather(benchmark::State& state, const QueryWorld* w)
{
    int sum = 0;
    for (auto _ : state)
        for (const QueryBox& q : w->boxes)
            sum += OurGather(q);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w->boxes.size()));
}

void RunScan(benchmark::State& state, QueryWorld* w)
{
    int sum = 0;
    for (auto _ : state)
        for (const QueryBox& q : w->boxes)
        {
            w->scan.Run(q);
            sum += w->scan.count;
        }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(w->boxes.size()));
}

// ---------------------------------------------------------------------------------------------------------
// Start-up: the engine as far as the physics world needs it, and a clip map installed.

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
    // The host's clock is made at its first reading, which the program makes long before any physics step.
    (void)OSGetTime();
}

void InstallMap(CMB_Map* map)
{
    CMB_Install(map);
    CM_ValidateMap();
    CM_InitAllThreadData();
    cm.isInUse = 1;
}

int WorldBrushCount(const CMB_Description& d)
{
    int model = 0;
    for (const std::vector<CMB_Brush>& m : d.models)
        model += static_cast<int>(m.size());
    return static_cast<int>(cm.numBrushes) - model;
}
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    if (!bench::AllocationCountSeesTheHeap())
        return 1;
    StartEngine();

    // The yard and its props.
    const CMB_Description yard = CMB_YardLevelDescription();
    std::unique_ptr<CMB_Map> yardMap = CMB_Build(yard);
    InstallMap(yardMap.get());
    Phys_Init();
    Scene scene = MakeScene(yard);
    {
        // Bullet's bodies take the moments ours' bodies are given.
        Ours probe(scene);
        if (!probe.ok())
        {
            std::printf("ours: the props could not all be made\n");
            return 1;
        }
        for (size_t i = 0; i < scene.props.size(); ++i)
        {
            const Dir3& inv = probe.Body(i)->m_inv_inertia;
            scene.props[i].moments = Dir3(1.0f / inv.v.x, 1.0f / inv.v.y, 1.0f / inv.v.z);
        }
    }
    std::printf(
        "the yard level: %zu world brushes the query gathers, as many static boxes in Bullet's copy\n",
        scene.world.size());
    if (!CheckProps(scene))
        return 1;

    bench::SpreadReporter reporter;
    benchmark::RegisterBenchmark("BM_Ours", RunProps<Ours>, &scene)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_BulletSolvingAll", RunProps<PeerSolvingAll>, &scene)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_BulletSleeping", RunProps<Peer>, &scene)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::ClearRegisteredBenchmarks();

    // The query's map: the clip-map builder's random sample map with a few hundred scattered boxes.
    CMB_Description random = CMB_SampleDescription(9, 400);
    std::unique_ptr<CMB_Map> randomMap = CMB_Build(random);
    InstallMap(randomMap.get());
    QueryWorld query;
    query.boxes = QueryBoxes();
    query.scan.worldBrushes = WorldBrushCount(random);
    std::printf(
        "\nthe world query on a random map of %d world brushes and %d terrain partitions, %d boxes:\n",
        query.scan.worldBrushes, cm.partitionCount, QUERY_BOXES);
    long long found = 0;
    if (!CheckQuery(query, &found))
    {
        std::printf("  the query and the scan do not agree\n");
        return 1;
    }
    g_allocations = 0;
    g_counting = true;
    for (const QueryBox& q : query.boxes)
        OurQuery(q);
    g_counting = false;
    EndQueryPass();
    if (!bench::ReportAllocationsPerFrame("ours, a query", g_allocations, QUERY_BOXES))
        return 1;

    benchmark::RegisterBenchmark("BM_Query", RunQuery, &query)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Gather", RunGather, &query)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Scan", RunScan, &query)->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nratio to the peer over paired repetitions:\n");
    std::printf(
        "%zu props settling (%d frames; median us a step: ours %.1f, Bullet's solving every body %.1f; "
        "Bullet's skipping its sleeping islands, less work, %.1f):\n",
        scene.props.size(), FRAMES, reporter.Time("BM_Ours").median * 1000.0 / FRAMES,
        reporter.Time("BM_BulletSolvingAll").median * 1000.0 / FRAMES,
        reporter.Time("BM_BulletSleeping").median * 1000.0 / FRAMES);
    reporter.PrintRatio("ours / Bullet solving every body", "BM_Ours", "BM_BulletSolvingAll", "at most 1");
    reporter.PrintCpuRatio("the same in processor time", "BM_Ours", "BM_BulletSolvingAll", "at most 1");
    std::printf(
        "the world query of %d boxes (median us a box: query %.3f, gathering alone %.3f, scan %.3f):\n",
        QUERY_BOXES, reporter.Time("BM_Query").median / QUERY_BOXES,
        reporter.Time("BM_Gather").median / QUERY_BOXES, reporter.Time("BM_Scan").median / QUERY_BOXES);
    reporter.PrintRatio("the query / the brute-force scan", "BM_Query", "BM_Scan", "below 1");
    reporter.PrintRatio("the gathering alone / the brute-force scan", "BM_Gather", "BM_Scan", "below 1");
    benchmark::Shutdown();
    return 0;
}
