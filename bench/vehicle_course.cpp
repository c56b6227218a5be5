// Four wheeled vehicles driving a scripted course over the yard level's floor in the game physics, against
// Bullet's discrete dynamics world with four of its ray-cast vehicles on the same floor in metres.
//
// Ours is the game's wheeled vehicle model as the game runs it: the yard level's clip map (tools/cm_builder's
// yard), Phys_Init, four vehicles taken from the model's pool and set up at their first step from their
// parameters, their chassis a physics object, their wheels the library's wheel constraints, their rays cast
// against the clip map, and Phys_RunToTime at 16 ms frames. Each timed iteration is one whole course, from
// the drop onto the wheels to the stop.
//
// The same work on both sides. Every vehicle has the sample jeep's tuning as its file stores it: mass 1.5
// (its 1,500 in thousands), a top speed of 440 units/s and an acceleration of 211 units/s^2, wheels of radius
// 14 at (+-60, +-40) on the model's floor (the tests' jeep model), springs of 30 and dampers of 3 per unit of
// mass, forward and side tyre friction 1.2 and 1.5, all four wheels driven, the chassis the box (-60, -32, 0)
// to (60, 32, 40) with its centre of mass 20 above the box's centre; and for what its file leaves out the
// model's defaults (a travel of 23, the wheels hung 10 below their tags, the brakes and the coasting).
// Bullet's chassis is the same box about the same centre of mass with the moments ours' body has; each
// wheel's ray starts where ours' starts (a radius above the extended wheel's centre), its rest length a
// radius, so that the extended wheel's bottom and the ray's reach are ours'; its suspension constants are
// ours' per unit of chassis mass; its travel ours' hard limit. Gravity 800 units/s^2; one step of 16 ms with
// one sub-step; ours iterates 8 times over the velocity rows and 4 over the position pass, Bullet 8 + 4 = 12
// times with its split-impulse position pass on. Neither side lets a vehicle sleep (ours keeps a driven
// chassis awake; Bullet's chassis have deactivation off).
//
// The course, the same inputs on both sides for every vehicle: the vehicles settle on their wheels, drive
// ahead at 0.6 throttle, turn left at half lock, drive straight again, then brake to a stop; three abreast
// from the yard's west side heading east, one from its north-east heading west. Ours takes throttle, brake
// and steer factor as its controller would leave them; Bullet's copy is driven by the same laws ours' wheels
// follow: the steering angle moves toward the lock's share at the steering speed, the engine force of each
// driven wheel is the impulse ours' drive row gives toward the top speed (the row's softness from the
// acceleration, the wheel's share of the chassis' mass), the brakes' impulse each step is ours' braking force
// bound, and a coasting vehicle's wheels are held back by ours' coasting force.
//
// Where the two cannot do the same work, and so the paths differ: ours' tyre is a friction ellipse on rows
// solved with the chassis' contacts, its suspension an implicit spring row, its chassis held up by an upright
// constraint, its steered wheels turned about the turning circle's centre; Bullet's vehicle is an action
// applied before its solver, its suspension an explicit force, its tyres one friction slip for both
// directions (ours' forward friction given) with its roll influence set to where ours' rows act, and its two
// front wheels turned by one angle. The two sides' paths over the course differ, their stops by tens of
// units and their headings by some degrees (Bullet's tyres slide in the turn, ours' grip); both must
// finish it on their wheels.
//
// Before any time is printed each side drives the course once: every vehicle must finish it on its wheels,
// every wheel on the ground from the settling to the stop, upright and stopped at the end, having turned
// its way and travelled its length; and the two sides' paths are compared frame by frame, each vehicle's
// places, headings and speeds within the bounds below and its travel within a tenth of ours', so that both
// are seen to drive the same course. A failed check fails the benchmark before any ratio is printed. The
// same run counts the heap allocations of every step on both sides: ours must make none.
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
#include "core/threads.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "game_script/game_script.h"
#include "game_script/scr_const.h"
#include "host/os/os.h"
#include "physics/rigid_body.h"
#include "platform/sys_main.h"
#include "script/scr_stringlist.h"
#include "support/xmodel_store.h"
#include "tools/cm_builder.h"
#include "vehicle/ferrox_vehicle.h"
#include "vehicle/veh_info.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
using bullet_peer::M;
using bullet_peer::METRES_PER_UNIT;
using bullet_peer::Units;
using math::Dir3;

constexpr int STEP_MSEC = 16;
constexpr float STEP = STEP_MSEC * 0.001f;
constexpr float GRAVITY = 800.0f;
constexpr int VELOCITY_ITERATIONS = 8;
constexpr int POSITION_ITERATIONS = 4;
constexpr int VEHICLES = 4;
constexpr int WHEELS = 4;

// The course, in frames of 16 ms.
constexpr int SETTLE_END = 30;    // 0.48 s on the wheels
constexpr int AHEAD_END = 80;     // 0.8 s ahead
constexpr int TURN_END = 120;     // 0.64 s at half lock
constexpr int STRAIGHT_END = 145; // 0.4 s straight
constexpr int FRAMES = 250;       // braking to the stop, 1.68 s
constexpr float THROTTLE = 0.6f;
constexpr float HALF_LOCK = 0.5f;

// The sample jeep's tuning as its file gives it (its mass of 1,500 stored in thousands, its top speed of 25
// and acceleration of 12 in miles per hour), over the model's defaults for what the file leaves out.
constexpr float INCHES_PER_SECOND_PER_MPH = 17.6f;
VehicleParameter JeepParameters()
{
    VehicleParameter p;
    FerroxVehicle_DefaultParams(&p);
    p.m_speed_max = 25.0f * INCHES_PER_SECOND_PER_MPH;
    p.m_accel_max = 12.0f * INCHES_PER_SECOND_PER_MPH;
    p.m_steer_angle_max = 0.6f;
    p.m_steer_speed = 2.0f;
    p.m_body_mass = 1.5f;
    p.m_wheel_radius = 14.0f;
    p.m_susp_spring_k = 30.0f;
    p.m_susp_damp_k = 3.0f;
    p.m_traction_type = TRACTION_TYPE_ALL_WD;
    p.m_tire_fric_fwd = 1.2f;
    p.m_tire_fric_side = 1.5f;
    const float mins[3] = {-60.0f, -32.0f, 0.0f};
    const float maxs[3] = {60.0f, 32.0f, 40.0f};
    for (int i = 0; i < 3; ++i)
    {
        p.m_bbox_min[i] = mins[i];
        p.m_bbox_max[i] = maxs[i];
    }
    return p;
}

constexpr float WHEEL_X = 60.0f;
constexpr float WHEEL_Y = 40.0f;

// Where each vehicle starts and faces, and which way it turns: three abreast from the yard's west side
// heading east, past the cover walls, and one from the north-east heading west, the pool, the stairs and the
// ramp out of every path. The third stands clear of the north room's east wall (x -480 to -464, y 32 to
// 240), which its chassis would otherwise start inside.
struct Lane
{
    float x, y;
    float yaw;  // degrees
    float turn; // +1 left, -1 right
};
constexpr std::array<Lane, VEHICLES> LANES = {{
    {-420.0f, -600.0f, 0.0f, 1.0f},
    {-420.0f, -350.0f, 0.0f, 1.0f},
    {-380.0f, 200.0f, 0.0f, 1.0f},
    {420.0f, 880.0f, 180.0f, 1.0f},
}};
constexpr float START_HEIGHT = 24.0f; // the model's origin above the floor at the drop

struct Inputs
{
    float throttle = 0.0f;
    float brake = 0.0f;
    float steer = 0.0f; // the steer factor, -1 to 1, positive to the left
};

Inputs CourseInputs(int frame, float turn)
{
    Inputs in;
    if (frame < SETTLE_END)
        return in;
    if (frame < STRAIGHT_END)
        in.throttle = THROTTLE;
    if (frame >= AHEAD_END && frame < TURN_END)
        in.steer = HALF_LOCK * turn;
    if (frame >= STRAIGHT_END)
        in.brake = 1.0f;
    return in;
}

// ---------------------------------------------------------------------------------------------------------
// What both sides report of a vehicle each frame and at the end.

struct VehicleState
{
    Dir3 origin; // the model's origin
    Dir3 forward;
    Dir3 up;
    Dir3 velocity;
    int wheelsDown = 0;
};

struct Scene
{
    VehicleParameter parameters = JeepParameters();
    XModel* model = nullptr;
    Dir3 moments;      // ours' chassis body's, read once it is made
    Dir3 centreOfMass; // in the model's frame
    std::array<Dir3, WHEELS>
        tops; // each wheel's ray start in the chassis body's frame (ours' centre of mass)
    std::vector<std::array<float, 6>> world; // the clip map's world brushes, mins then maxs
};

// ---------------------------------------------------------------------------------------------------------
// Ours: the wheeled vehicle model on the installed clip map.

class Ours
{
  public:
    explicit Ours(Scene& scene)
    {
        Phys_LevelLoaded(0);
        for (int i = 0; i < VEHICLES; ++i)
        {
            FerroxVehicle* v = FerroxVehicle::add_vehicle(-1);
            if (!v)
            {
                ok_ = false;
                return;
            }
            vehicles_[static_cast<size_t>(i)] = v;
            v->m_entnum = 100 + i;
            v->m_xmodel = scene.model;
            v->m_parameter = &scene.parameters;
            v->m_origin[0] = LANES[static_cast<size_t>(i)].x;
            v->m_origin[1] = LANES[static_cast<size_t>(i)].y;
            v->m_origin[2] = START_HEIGHT;
            v->m_angles[1] = LANES[static_cast<size_t>(i)].yaw;
            v->init_common(0);
        }
        // The first step sets every vehicle up; from then on the course's inputs are its controls.
        Step();
        for (FerroxVehicle* v : vehicles_)
        {
            if (!v->m_phys_user_data)
                ok_ = false;
            else
                v->mVehicleController.m_cmd_valid = false;
        }
    }
    ~Ours()
    {
        for (FerroxVehicle* v : vehicles_)
            FerroxVehicle::remove_vehicle(v);
    }
    Ours(const Ours&) = delete;
    Ours& operator=(const Ours&) = delete;

    bool ok() const { return ok_; }

    void Step()
    {
        for (int i = 0; i < VEHICLES; ++i)
        {
            FerroxVehicle* v = vehicles_[static_cast<size_t>(i)];
            const Inputs in = CourseInputs(frame_, LANES[static_cast<size_t>(i)].turn);
            v->m_throttle = in.throttle;
            v->m_brake = in.brake;
            v->m_steer_factor = in.steer;
        }
        ++frame_;
        time_ += STEP_MSEC;
        Phys_RunToTime(time_);
    }

    VehicleState State(int i) const
    {
        const FerroxVehicle* v = vehicles_[static_cast<size_t>(i)];
        const PhysObjUserData& record = *v->m_phys_user_data;
        const math::Mat43& m = record.body->m_mat;
        const Dir3 w = toDir3(record.cg2rb.w);
        VehicleState s;
        s.origin = ((w[0] * m.x + w[1] * m.y) + w[2] * m.z) + toDir3(m.w);
        s.forward = m.x;
        s.up = m.z;
        s.velocity = record.body->m_t_vel;
        for (int k = 0; k < FERROX_WHEEL_SLOTS; ++k)
            if (const rigid_body_constraint_wheel* wheel = v->get_slot_wheel(k))
                s.wheelsDown += (wheel->m_wheel_flags & RBC_WHEEL_GROUNDED) ? 1 : 0;
        return s;
    }

    const rigid_body* Chassis(int i) const
    {
        return vehicles_[static_cast<size_t>(i)]->m_phys_user_data->body;
    }
    const rigid_body_constraint_wheel* Wheel(int i, int slot) const
    {
        return vehicles_[static_cast<size_t>(i)]->get_slot_wheel(slot);
    }
    const PhysObjUserData& Record(int i) const
    {
        return *vehicles_[static_cast<size_t>(i)]->m_phys_user_data;
    }

  private:
    std::array<FerroxVehicle*, VEHICLES> vehicles_{};
    int frame_ = 0;
    int time_ = 0;
    bool ok_ = true;
};

// ---------------------------------------------------------------------------------------------------------
// The peer: Bullet's discrete dynamics world with its ray-cast vehicles, the same scene in metres.

class Peer
{
  public:
    explicit Peer(Scene& scene)
        : scene_(scene), dispatcher_(&configuration_),
          world_(&dispatcher_, &broadphase_, &solver_, &configuration_)
    {
        world_.setGravity(btVector3(0, 0, M(-GRAVITY)));
        btContactSolverInfo& info = world_.getSolverInfo();
        info.m_numIterations = VELOCITY_ITERATIONS + POSITION_ITERATIONS;
        info.m_splitImpulse = 1;

        // Every world brush a static box, as the clip map has them.
        for (const std::array<float, 6>& b : scene.world)
        {
            boxes_.push_back(std::make_unique<btBoxShape>(
                btVector3(M(0.5f * (b[3] - b[0])), M(0.5f * (b[4] - b[1])), M(0.5f * (b[5] - b[2])))));
            btRigidBody::btRigidBodyConstructionInfo fi(0, nullptr, boxes_.back().get());
            fi.m_startWorldTransform.setIdentity();
            fi.m_startWorldTransform.setOrigin(
                btVector3(M(0.5f * (b[0] + b[3])), M(0.5f * (b[1] + b[4])), M(0.5f * (b[2] + b[5]))));
            fi.m_friction = 1.0f;
            ground_.push_back(std::make_unique<btRigidBody>(fi));
            world_.addRigidBody(ground_.back().get());
        }

        const VehicleParameter& p = scene.parameters;
        const Dir3 half = 0.5f * Dir3(p.m_bbox_max[0] - p.m_bbox_min[0], p.m_bbox_max[1] - p.m_bbox_min[1],
                                      p.m_bbox_max[2] - p.m_bbox_min[2]);
        const Dir3 boxCentre =
            0.5f * Dir3(p.m_bbox_max[0] + p.m_bbox_min[0], p.m_bbox_max[1] + p.m_bbox_min[1],
                        p.m_bbox_max[2] + p.m_bbox_min[2]);
        box_ = std::make_unique<btBoxShape>(btVector3(M(half.v.x), M(half.v.y), M(half.v.z)));
        chassisShape_ = std::make_unique<btCompoundShape>(false, 1);
        btTransform boxAt;
        boxAt.setIdentity();
        const Dir3 boxFromCentre = boxCentre - scene.centreOfMass;
        boxAt.setOrigin(btVector3(M(boxFromCentre.v.x), M(boxFromCentre.v.y), M(boxFromCentre.v.z)));
        chassisShape_->addChildShape(boxAt, box_.get());

        const float mass = p.m_body_mass;
        const float springK = p.m_susp_spring_k;
        const float dampK = p.m_susp_damp_k;
        btRaycastVehicle::btVehicleTuning tuning;
        tuning.m_suspensionStiffness = springK;
        tuning.m_suspensionCompression = dampK;
        tuning.m_suspensionDamping = dampK;
        tuning.m_maxSuspensionTravelCm = static_cast<btScalar>(p.m_susp_hard_limit * METRES_PER_UNIT * 100.0);
        tuning.m_frictionSlip = p.m_tire_fric_fwd;
        tuning.m_maxSuspensionForce = 1e9f;
        raycaster_ = std::make_unique<btDefaultVehicleRaycaster>(&world_);
        const double k = METRES_PER_UNIT * METRES_PER_UNIT;
        for (int i = 0; i < VEHICLES; ++i)
        {
            const Lane& lane = LANES[static_cast<size_t>(i)];
            btRigidBody::btRigidBodyConstructionInfo ci(
                mass, nullptr, chassisShape_.get(),
                btVector3(static_cast<btScalar>(scene.moments.v.x * k),
                          static_cast<btScalar>(scene.moments.v.y * k),
                          static_cast<btScalar>(scene.moments.v.z * k)));
            btMatrix3x3 basis;
            basis.setEulerZYX(0, 0, static_cast<btScalar>(lane.yaw * 3.14159265358979 / 180.0));
            const btVector3 origin(M(lane.x), M(lane.y), M(START_HEIGHT));
            const btVector3 centre(M(scene.centreOfMass.v.x), M(scene.centreOfMass.v.y),
                                   M(scene.centreOfMass.v.z));
            ci.m_startWorldTransform = btTransform(basis, origin + basis * centre);
            ci.m_friction = 1.0f;
            ci.m_restitution = 0.0f;
            auto chassis = std::make_unique<btRigidBody>(ci);
            chassis->setActivationState(DISABLE_DEACTIVATION);
            world_.addRigidBody(chassis.get());
            auto vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis.get(), raycaster_.get());
            vehicle->setCoordinateSystem(1, 2, 0); // right along y, up z, forward x
            world_.addAction(vehicle.get());
            for (int w = 0; w < WHEELS; ++w)
            {
                const Dir3& top = scene.tops[static_cast<size_t>(w)];
                btWheelInfo& wheel = vehicle->addWheel(
                    btVector3(M(top.v.x), M(top.v.y), M(top.v.z)), btVector3(0, 0, -1), btVector3(0, -1, 0),
                    M(p.m_wheel_radius), M(p.m_wheel_radius), tuning, w < 2);
                // Ours' tyre rows act the roll stability above the contact: Bullet's side impulse acts that
                // share of the way from the centre of mass down to it.
                const float below = -(top.v.z - 2.0f * p.m_wheel_radius);
                wheel.m_rollInfluence =
                    below > 0.0f ? std::clamp(1.0f - p.m_roll_stability / below, 0.0f, 1.0f) : 1.0f;
            }
            chassis_.push_back(std::move(chassis));
            vehicles_.push_back(std::move(vehicle));
        }
        // Ours' laws, in Bullet's units.
        accel_ = mass * p.m_accel_max;
        topSpeed_ = p.m_speed_max;
        brakeForce_ = p.m_tire_damp_brake * mass;
        coastForce_ = p.m_tire_damp_coast * mass;
        wheelMass_ = mass / WHEELS;
        // As ours' vehicles take their first step at their set-up.
        Step();
    }
    ~Peer()
    {
        for (auto& v : vehicles_)
            world_.removeAction(v.get());
        for (auto& c : chassis_)
            world_.removeRigidBody(c.get());
        for (auto& g : ground_)
            world_.removeRigidBody(g.get());
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool ok() const { return true; }

    void Step()
    {
        const VehicleParameter& p = scene_.parameters;
        for (int i = 0; i < VEHICLES; ++i)
        {
            btRaycastVehicle& v = *vehicles_[static_cast<size_t>(i)];
            const Inputs in = CourseInputs(frame_, LANES[static_cast<size_t>(i)].turn);
            float& angle = steer_[static_cast<size_t>(i)];
            const float target = p.m_steer_angle_max * in.steer;
            const float most = p.m_steer_speed * STEP;
            angle += std::clamp(target - angle, -most, most);
            // The forward speed in units a second.
            const btRigidBody& body = *chassis_[static_cast<size_t>(i)];
            const float forward =
                Units(body.getLinearVelocity().dot(body.getWorldTransform().getBasis().getColumn(0)));
            float engine = 0.0f;
            float brake = 0.0f;
            if (in.brake > 0.0f)
            {
                brake = brakeForce_;
            }
            else if (in.throttle > 0.0f)
            {
                // Ours' drive row: a soft motor toward the top speed, its softness from the acceleration.
                const float r = p.m_wheel_radius;
                const float sigma = std::max(STEP * accel_ * in.throttle / (r * r), 1e-6f);
                const float impulse =
                    std::max(0.0f, (topSpeed_ - forward) / (1.0f / wheelMass_ + 1.0f / sigma));
                engine = impulse / STEP;
            }
            else
            {
                brake = coastForce_;
            }
            for (int w = 0; w < WHEELS; ++w)
            {
                v.applyEngineForce(static_cast<btScalar>(engine * METRES_PER_UNIT), w);
                v.setBrake(static_cast<btScalar>(brake * METRES_PER_UNIT * STEP), w);
                if (w < 2)
                    v.setSteeringValue(angle, w);
            }
        }
        ++frame_;
        world_.stepSimulation(STEP, 0);
    }

    VehicleState State(int i) const
    {
        const btRigidBody& body = *chassis_[static_cast<size_t>(i)];
        const btTransform& t = body.getWorldTransform();
        const btVector3 c = t * btVector3(M(-scene_.centreOfMass.v.x), M(-scene_.centreOfMass.v.y),
                                          M(-scene_.centreOfMass.v.z));
        const btVector3 x = t.getBasis().getColumn(0);
        const btVector3 z = t.getBasis().getColumn(2);
        const btVector3 vel = body.getLinearVelocity();
        VehicleState s;
        s.origin = Dir3(Units(c.x()), Units(c.y()), Units(c.z()));
        s.forward = Dir3(static_cast<float>(x.x()), static_cast<float>(x.y()), static_cast<float>(x.z()));
        s.up = Dir3(static_cast<float>(z.x()), static_cast<float>(z.y()), static_cast<float>(z.z()));
        s.velocity = Dir3(Units(vel.x()), Units(vel.y()), Units(vel.z()));
        const btRaycastVehicle& v = *vehicles_[static_cast<size_t>(i)];
        for (int w = 0; w < v.getNumWheels(); ++w)
            s.wheelsDown += v.getWheelInfo(w).m_raycastInfo.m_isInContact ? 1 : 0;
        return s;
    }

  private:
    Scene& scene_;
    btDefaultCollisionConfiguration configuration_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_;
    std::vector<std::unique_ptr<btBoxShape>> boxes_;
    std::vector<std::unique_ptr<btRigidBody>> ground_;
    std::unique_ptr<btBoxShape> box_;
    std::unique_ptr<btCompoundShape> chassisShape_;
    std::unique_ptr<btDefaultVehicleRaycaster> raycaster_;
    std::vector<std::unique_ptr<btRigidBody>> chassis_;
    std::vector<std::unique_ptr<btRaycastVehicle>> vehicles_;
    std::array<float, VEHICLES> steer_{};
    float accel_ = 0.0f;
    float topSpeed_ = 0.0f;
    float brakeForce_ = 0.0f;
    float coastForce_ = 0.0f;
    float wheelMass_ = 1.0f;
    int frame_ = 0;
};

// ---------------------------------------------------------------------------------------------------------
// The checked run.

constexpr float MIN_TRAVEL = 400.0f;      // units from the start to the stop
constexpr float MIN_TURN_DEGREES = 10.0f; // the heading's change, the lane's way
constexpr float STOPPED_SPEED = 5.0f;     // units/s
constexpr float UPRIGHT = 0.95f;          // of the up axis' z
constexpr float YARD_INSIDE = 990.0f;

struct Finish
{
    std::vector<std::array<VehicleState, VEHICLES>> path; // every frame's state, from the first on
    std::array<VehicleState, VEHICLES> end{};
    std::array<int, VEHICLES> framesOffWheels{};
    std::array<int, VEHICLES> fewestWheels{};
    long long allocations = 0;
};

template <typename Side> Finish DriveCourse(Side& side)
{
    Finish f;
    f.path.reserve(FRAMES);
    f.fewestWheels.fill(WHEELS);
    g_allocations = 0;
    for (int frame = 1; frame < FRAMES; ++frame)
    {
        g_counting = true;
        side.Step();
        g_counting = false;
        f.path.emplace_back();
        for (int i = 0; i < VEHICLES; ++i)
            f.path.back()[static_cast<size_t>(i)] = side.State(i);
        if (frame < SETTLE_END)
            continue;
        for (int i = 0; i < VEHICLES; ++i)
        {
            const int down = side.State(i).wheelsDown;
            if (down < WHEELS)
                ++f.framesOffWheels[static_cast<size_t>(i)];
            f.fewestWheels[static_cast<size_t>(i)] = std::min(f.fewestWheels[static_cast<size_t>(i)], down);
        }
    }
    f.allocations = g_allocations;
    for (int i = 0; i < VEHICLES; ++i)
        f.end[static_cast<size_t>(i)] = side.State(i);
    return f;
}

float HeadingDegrees(const Dir3& forward)
{
    return static_cast<float>(std::atan2(forward.v.y, forward.v.x) * 180.0 / 3.14159265358979);
}

bool Finished(const char* side, const Finish& f)
{
    bool ok = true;
    for (int i = 0; i < VEHICLES; ++i)
    {
        const VehicleState& s = f.end[static_cast<size_t>(i)];
        const Lane& lane = LANES[static_cast<size_t>(i)];
        const float travelled = std::hypot(s.origin.v.x - lane.x, s.origin.v.y - lane.y);
        const float heading = HeadingDegrees(s.forward);
        const float turned = std::remainder(heading - lane.yaw, 360.0f);
        // Horizontally: between its steps a ray-cast chassis carries a step of gravity that its wheels take
        // away.
        const float speed = std::hypot(s.velocity.v.x, s.velocity.v.y);
        const bool fine = f.framesOffWheels[static_cast<size_t>(i)] == 0 && s.up.v.z > UPRIGHT &&
                          speed < STOPPED_SPEED && travelled > MIN_TRAVEL &&
                          turned * lane.turn > MIN_TURN_DEGREES && std::fabs(s.origin.v.x) < YARD_INSIDE &&
                          std::fabs(s.origin.v.y) < YARD_INSIDE;
        std::printf(
            "  %s vehicle %d: stopped at (%.1f, %.1f, %.2f) turned %.1f degrees, up z %.4f, speed %.2f, "
            "%.0f units from its start; %d frames with a wheel off the ground (fewest down %d)%s\n",
            side, i, s.origin.v.x, s.origin.v.y, s.origin.v.z, turned, s.up.v.z, speed, travelled,
            f.framesOffWheels[static_cast<size_t>(i)], f.fewestWheels[static_cast<size_t>(i)],
            fine ? "" : "  DID NOT FINISH");
        ok = ok && fine;
    }
    return ok;
}

// How far the two sides' paths may part and still be the same course. The two vehicle models differ (see
// above), and Bullet's four vehicles, alike and driven alike, themselves end up to 130 units apart from
// one another relative to their starts and turn from 18 to 29 degrees where ours' all turn 37: the bounds
// allow that spread and no more than a vehicle and a half, and catch a side driving another course (no
// turn or the other way, another speed, braking at another time, another lane).
constexpr float PATHS_APART_MOST = 180.0f; // units, horizontally, at any frame
constexpr float HEADINGS_APART_MOST = 30.0f;
constexpr float SPEEDS_APART_MOST = 110.0f; // units/s, a quarter of the top speed
constexpr float TRAVEL_APART_MOST = 0.1f;   // of ours' length from start to stop

// Frame by frame from the settling on, each vehicle's two sides: their places, headings and speeds, and at
// the stop the lengths they travelled.
bool SameCourse(const Finish& ours, const Finish& peer)
{
    bool same = ours.path.size() == peer.path.size();
    for (int i = 0; i < VEHICLES && ours.path.size() == peer.path.size(); ++i)
    {
        const size_t v = static_cast<size_t>(i);
        float apart = 0.0f, headings = 0.0f, speeds = 0.0f;
        int apartAt = 0, headingsAt = 0, speedsAt = 0;
        for (size_t k = SETTLE_END; k < ours.path.size(); ++k)
        {
            const VehicleState& a = ours.path[k][v];
            const VehicleState& b = peer.path[k][v];
            const float d = std::hypot(a.origin.v.x - b.origin.v.x, a.origin.v.y - b.origin.v.y);
            const float h =
                std::fabs(std::remainder(HeadingDegrees(a.forward) - HeadingDegrees(b.forward), 360.0f));
            const float s = std::fabs(std::hypot(a.velocity.v.x, a.velocity.v.y) -
                                      std::hypot(b.velocity.v.x, b.velocity.v.y));
            if (!(d <= apart))
                apart = d, apartAt = static_cast<int>(k);
            if (!(h <= headings))
                headings = h, headingsAt = static_cast<int>(k);
            if (!(s <= speeds))
                speeds = s, speedsAt = static_cast<int>(k);
        }
        const Lane& lane = LANES[v];
        const float oursTravel = std::hypot(ours.end[v].origin.v.x - lane.x, ours.end[v].origin.v.y - lane.y);
        const float peerTravel = std::hypot(peer.end[v].origin.v.x - lane.x, peer.end[v].origin.v.y - lane.y);
        const float travel = std::fabs(oursTravel - peerTravel) / oursTravel;
        const bool fine = apart <= PATHS_APART_MOST && headings <= HEADINGS_APART_MOST &&
                          speeds <= SPEEDS_APART_MOST && travel <= TRAVEL_APART_MOST;
        std::printf(
            "  vehicle %d, ours against Bullet's: places at most %.1f units apart (frame %d; bound %.0f), "
            "headings %.1f degrees (frame %d; bound %.0f), speeds %.1f units/s (frame %d; bound %.0f), "
            "travel %.1f %% (bound %.0f %%)%s\n",
            i, apart, apartAt, PATHS_APART_MOST, headings, headingsAt, HEADINGS_APART_MOST, speeds, speedsAt,
            SPEEDS_APART_MOST, 100.0f * travel, 100.0f * TRAVEL_APART_MOST,
            fine ? "" : "  NOT THE SAME COURSE");
        same = same && fine;
    }
    if (!same)
        std::printf("  the two sides did not drive the same course\n");
    else
        std::printf("  the two sides agree: every vehicle drove the same course within the bounds\n");
    return same;
}

bool CheckCourse(Scene& scene)
{
    std::printf("%d vehicles on the course over the yard's floor, %d frames of %d ms:\n", VEHICLES, FRAMES,
                STEP_MSEC);
    Finish ours;
    {
        Ours side(scene);
        if (!side.ok())
        {
            std::printf("  ours: the vehicles could not all be made\n");
            return false;
        }
        ours = DriveCourse(side);
    }
    Finish peer;
    {
        Peer side(scene);
        peer = DriveCourse(side);
    }
    bool ok = Finished("ours", ours);
    ok = Finished("Bullet's", peer) && ok;
    ok = SameCourse(ours, peer) && ok;
    const bool clean = bench::ReportAllocationsPerFrame("ours", ours.allocations, FRAMES);
    bench::ReportAllocationsPerFrame("Bullet's", peer.allocations, FRAMES);
    if (!ok)
        std::printf("  a vehicle did not finish the course on its wheels\n");
    if (!clean)
        std::printf("  ours allocated on the heap during its steps\n");
    return ok && clean;
}

template <typename Side> void RunCourse(benchmark::State& state, Scene* scene, const bool* checked)
{
    if (!*checked)
    {
        state.SkipWithError("a side did not finish the course on its wheels");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            auto side = std::make_unique<Side>(*scene);
            state.ResumeTiming();
            for (int f = 1; f < FRAMES; ++f)
                side->Step();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * FRAMES);
}

// ---------------------------------------------------------------------------------------------------------
// The world.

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
    SL_Init(SCRIPTINSTANCE_SERVER);
    GScr_LoadConsts();
}

void InstallMap(CMB_Map* map)
{
    CMB_Install(map);
    CM_ValidateMap();
    CM_InitAllThreadData();
    cm.isInUse = 1;
}

// The tests' jeep model: its root and a bone per corner wheel on its floor, and the jeep's box as its bounds.
XModel* JeepModel(XModelStore& store, const VehicleParameter& p)
{
    const unsigned short tags[WHEELS] = {scr_const.tag_wheel_front_left, scr_const.tag_wheel_front_right,
                                         scr_const.tag_wheel_back_left, scr_const.tag_wheel_back_right};
    std::vector<uint16_t> names = {scr_const.tag_origin};
    std::vector<uint8_t> parents;
    std::vector<float> trans;
    std::vector<std::array<float, 3>> at = {{0.0f, 0.0f, 0.0f}};
    for (int w = 0; w < WHEELS; ++w)
    {
        const std::array<float, 3> place = {w < 2 ? WHEEL_X : -WHEEL_X, w % 2 == 0 ? WHEEL_Y : -WHEEL_Y,
                                            0.0f};
        names.push_back(tags[w]);
        parents.push_back(static_cast<uint8_t>(w + 1));
        trans.insert(trans.end(), place.begin(), place.end());
        at.push_back(place);
    }
    XModel& m = store.Build("bench_vehicle_jeep", names, parents, trans, at, 2.0f * WHEEL_X);
    for (int i = 0; i < 3; ++i)
    {
        m.mins[i] = p.m_bbox_min[i];
        m.maxs[i] = p.m_bbox_max[i];
    }
    return &m;
}
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    if (!bench::AllocationCountSeesTheHeap())
        return 1;
    StartEngine();

    const CMB_Description yard = CMB_YardLevelDescription();
    std::unique_ptr<CMB_Map> map = CMB_Build(yard);
    InstallMap(map.get());
    Phys_Init();

    Scene scene;
    XModelStore store;
    scene.model = JeepModel(store, scene.parameters);
    for (const CMB_Brush& b : yard.brushes)
        if (b.contents & CONTENTS_SOLID)
            scene.world.push_back({b.mins[0], b.mins[1], b.mins[2], b.maxs[0], b.maxs[1], b.maxs[2]});
    {
        // Bullet's chassis and wheels take the centre of mass, moments and ray starts ours' vehicle has.
        Ours probe(scene);
        if (!probe.ok())
        {
            std::printf("ours: the vehicles could not all be made\n");
            return 1;
        }
        const rigid_body& body = *probe.Chassis(0);
        scene.moments =
            Dir3(1.0f / body.m_inv_inertia.v.x, 1.0f / body.m_inv_inertia.v.y, 1.0f / body.m_inv_inertia.v.z);
        scene.centreOfMass = -toDir3(probe.Record(0).cg2rb.w);
        for (int w = 0; w < WHEELS; ++w)
        {
            const rigid_body_constraint_wheel& wheel = *probe.Wheel(0, w);
            scene.tops[static_cast<size_t>(w)] =
                wheel.m_b1_wheel_center_loc - wheel.m_wheel_radius * wheel.m_b1_suspension_dir_loc;
        }
    }
    std::printf(
        "the yard level: %zu solid brushes, as many static boxes in Bullet's copy; the chassis' centre of "
        "mass %.1f above the model's origin\n",
        scene.world.size(), scene.centreOfMass.v.z);
    const bool checked = CheckCourse(scene);
    if (!checked)
    {
        std::printf("the check failed: no ratio is printed\n");
        return 1;
    }

    bench::SpreadReporter reporter;
    benchmark::RegisterBenchmark("BM_Ours", RunCourse<Ours>, &scene, &checked)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Bullet", RunCourse<Peer>, &scene, &checked)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nratio to the peer over paired repetitions:\n");
    std::printf(
        "%d vehicles on the course (%d frames; median us a step: ours %.1f, Bullet's %.1f; the solvers' "
        "paths differ):\n",
        VEHICLES, FRAMES, reporter.Time("BM_Ours").median * 1000.0 / FRAMES,
        reporter.Time("BM_Bullet").median * 1000.0 / FRAMES);
    reporter.PrintRatio("ours / Bullet's ray-cast vehicles", "BM_Ours", "BM_Bullet", "at most 1");
    reporter.PrintCpuRatio("the same in processor time", "BM_Ours", "BM_Bullet", "at most 1");
    benchmark::Shutdown();
    return 0;
}
