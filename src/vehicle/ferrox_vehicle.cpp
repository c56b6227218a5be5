// The wheeled vehicle: its pool in the physics arena, its life cycle (born paused, set up at its first
// step, paused again to be put back where it was made), the parameters that shape the chassis and its
// wheels, and the per-step logic that turns throttle, brakes and steering into the wheels' states.
#include "vehicle/ferrox_vehicle.h"

#include "anim/dobj.h"
#include "anim/xmodel_trace.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_local.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/kx_glue.h"
#include "core/q_angles.h"
#include "core/threads.h"
#include "database/xasset.h"
#include "game/g_dvars.h"
#include "game/g_events.h"
#include "game/g_local.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_world.h"
#include "game_script/scr_const.h"
#include "physics/phys_broad_phase.h"
#include "physics/physics_system.h"
#include "script/scr_stringlist.h"
#include "vehicle/veh_info.h"
#include "vehicle/veh_scr_vehicle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Runs wheeled vehicles on the physics library. A vehicle comes from a reference-counted pool,
// init copies the entity's pose and tuning, and the next _update_prolog builds the chassis through
// unpause_physics and update_parms. That prolog also takes the controller's inputs, derives state
// flags, acceleration and target speed, and passes them on to the wheels, the steering, the
// friction scales and the upright constraint. FERROX_FLAG_PAUSED marks a vehicle whose chassis has
// been taken down or not yet built. Adding and removing vehicles holds two locks, the update lock
// first and the physics lock second.
constexpr int VEHICLE_PARAMETER_COUNT = 12; // tunings
constexpr int RB_VEHICLE_COUNT = 10;        // planned; more are carved while the arena has room

constexpr float VEHICLE_GRAVITY_MULTIPLIER = 1.0f;
constexpr float LOW_END_SPEED = 300.0f;
constexpr float LOW_END_PERCENT_TO_GIVE = 1.5f;
constexpr float STUCK_VEL_THRESHOLD = 10.0f;
constexpr float STUCK_AVEL_THRESHOLD = 0.3f;
constexpr float STUCK_TIME_BEFORE_HELP = 0.4f;
constexpr float STUCK_HELP_RATE = 30.0f;
constexpr float STUCK_FACTOR_MAX = 40.0f;
constexpr float STEER_STRAIGHT_ANGLE = 0.005f;
constexpr float PEEL_OUT_SPIN_RATE = 40.0f;
constexpr float HAND_BRAKE_FRICTION_TIME = 0.3f;
constexpr float TREAD_RADIUS_PERCENT = 0.5f;
constexpr float DAMAGE_MAX = 300.0f;
constexpr float DAMAGE_FORCE_SCALE = 0.6f;
constexpr float DEG2RAD_VEH = 0.01745329f;
constexpr float TANK_WHEEL_FLOOR = 2.0f;
constexpr float TANK_WHEEL_SHARE = 6.0f;
constexpr unsigned int BPB_FLAG_FERROX_CHASSIS = 0x20;
constexpr unsigned int ENV_COLLISION_VEHICLE = 8;

// The spin axis of a wheel that points straight ahead, in the chassis frame: x is forward and y is
// left. update_steering puts wheels back on it near zero angle.
const math::Dir3 gWheelAxisLoc(0.0f, 1.0f, 0.0f);

phys_free_list<FerroxVehicle> g_rb_vehicle_list;
phys_free_list<VehicleParameter> g_VehicleParameters;

using VehicleSlot = phys_free_list<FerroxVehicle>::T_internal;

// Returns a filled record by value, so that g_default_params can be set up during static
// initialisation.
VehicleParameter MakeDefaultParams()
{
    VehicleParameter p;
    FerroxVehicle_DefaultParams(&p);
    return p;
}

// The order fixes the slot numbers used throughout: 0 and 1 are front, 2 and 3 back, 4 and 5
// middle, with even slots on the left. Pointers are stored rather than ids, so the ids are read at
// the time of use and not during static initialisation.
const unsigned short* const s_wheelTags[FERROX_WHEEL_SLOTS] = {
    &scr_const.tag_wheel_front_left, &scr_const.tag_wheel_front_right, &scr_const.tag_wheel_back_left,
    &scr_const.tag_wheel_back_right, &scr_const.tag_wheel_middle_left, &scr_const.tag_wheel_middle_right,
};
// The destructible pieces of the first four wheels.
const char* const s_wheelJnts[4] = {"left_wheel_01_jnt", "right_wheel_01_jnt", "left_wheel_02_jnt",
                                    "right_wheel_02_jnt"};
// Each tread's wheels: front, middle, back.
const int s_leftTreadSlots[3] = {0, 4, 2};
const int s_rightTreadSlots[3] = {1, 5, 3};

// A NaN fails both comparisons and is returned as it came; an infinity is brought to the nearer
// bound.
float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

bool Grounded(const rigid_body_constraint_wheel* w)
{
    return (w->m_wheel_flags & RBC_WHEEL_GROUNDED) != 0;
}

float Length(const math::Dir3& v)
{
    return std::sqrt(math::AbsSquared(v));
}

// One bad component refuses the whole vector, since the library has to invert the inertia on each
// axis.
bool FinitePositive(const math::Dir3& v)
{
    for (unsigned long i = 0; i < 3; ++i)
        if (!std::isfinite(v[i]) || !(v[i] > 0.0f))
            return false;
    return true;
}

// The bone's axes become the rows x, y and z, which suits the row-vector products used in
// update_parms, such as com * m.
math::Mat43 MatFromAnimMat(const DObjAnimMat& m)
{
    float axis[3][3];
    AnimMatToAxis(&m, axis);
    math::Mat43 r;
    r.x = math::Dir3(axis[0][0], axis[0][1], axis[0][2]);
    r.y = math::Dir3(axis[1][0], axis[1][1], axis[1][2]);
    r.z = math::Dir3(axis[2][0], axis[2][1], axis[2][2]);
    r.w = math::Position3(m.trans[0], m.trans[1], m.trans[2]);
    return r;
}

math::Dir3 RestTranslation(const math::Mat43& m)
{
    return toDir3(m.w);
}
} // namespace

// Both init overloads fall back to this when they get no tuning. Vehicles keep a pointer to it, so
// they share one record and a change to it concerns all that use it.
VehicleParameter g_default_params = MakeDefaultParams();

void FerroxVehicle_DefaultParams(VehicleParameter* p)
{
    // Fields not set below stay zero, and zero has a meaning for some: m_bbox_min[0] at 0 makes
    // update_parms measure the collision shape, and m_buoyancybox_min[0] at 0 means that the
    // vehicle does not float.
    std::memset(p, 0, sizeof(*p));
    p->m_speed_max = 1100.0f;
    p->m_accel_max = 300.0f;
    p->m_reverse_scale = 0.8f;
    p->m_steer_angle_max = 0.6f;
    p->m_steer_speed = 5.0f;
    p->m_wheel_radius = 15.0f;
    p->m_susp_spring_k = 20.0f;
    p->m_susp_damp_k = 1.0f;
    p->m_susp_adj = 10.0f;
    p->m_susp_hard_limit = 23.0f;
    p->m_tire_fric_fwd = 2.5f;
    p->m_tire_fric_side = 2.3f;
    p->m_tire_fric_brake = 2.3f;
    // At zero the hand brake leaves tyre friction alone, because _update_friction starts its
    // hand-brake timer only for a value above zero.
    p->m_tire_fric_hand_brake = 0.0f;
    p->m_body_mass = 1.0f;
    p->m_roll_stability = 10.0f;
    p->m_roll_resistance = 100.0f;
    p->m_upright_strength = 50.0f;
    p->m_tilt_fakey = 0.25f;
    p->m_peel_out_max_speed = 150.0f;
    p->m_inertia_scale_x = 1.0f;
    p->m_tire_damp_coast = 10.0f;
    p->m_tire_damp_brake = 100.0f;
    p->m_tire_damp_hand = 10000.0f;
    p->m_traction_type = TRACTION_TYPE_ALL_WD;
    p->m_mass_center_offset[2] = 20.0f;
}

// ---- the pool ----

bool FerroxVehicle::plan(phys_memory_pool_info_list* list)
{
    using tunings = phys_free_list<VehicleParameter>;
    using vehicles = phys_free_list<FerroxVehicle>;
    // Reserves room for both pools before the arena exists. If the first request fails the second
    // is not made, and the caller gets false.
    return list->add(tunings::slot_size(), static_cast<int>(alignof(tunings::T_internal)), VEHICLE_PARAMETER_COUNT,
                     true) &&
           list->add(vehicles::slot_size(), static_cast<int>(alignof(vehicles::T_internal)), RB_VEHICLE_COUNT, true);
}

// Has to run before add_vehicle, which takes its slots from the arena given here. Vehicle pointers
// from an earlier arena must not be used afterwards.
void FerroxVehicle::bind(phys_memory_manager_new* pmm)
{
    // A new arena: the slots and the vehicles of the last one are gone with it.
    for (auto* list : {&g_rb_vehicle_list.m_first_free_slot, &g_rb_vehicle_list.m_first_allocated_slot})
        *list = nullptr;
    g_rb_vehicle_list.m_allocated_slot_count = 0;
    g_rb_vehicle_list.m_pmm = pmm;
    g_VehicleParameters.m_first_free_slot = nullptr;
    g_VehicleParameters.m_first_allocated_slot = nullptr;
    g_VehicleParameters.m_allocated_slot_count = 0;
    g_VehicleParameters.m_pmm = pmm;
}

int FerroxVehicle::active_count()
{
    return g_rb_vehicle_list.m_allocated_slot_count;
}

FerroxVehicle* FerroxVehicle::get_first()
{
    VehicleSlot* slot = g_rb_vehicle_list.m_first_allocated_slot;
    return slot ? &slot->m_data : nullptr;
}

FerroxVehicle* FerroxVehicle::get_next(FerroxVehicle* vehicle)
{
    // The cast relies on m_data lying at the very start of the slot, so that a vehicle's address
    // is also its slot's. The vehicle must be non-null and still allocated.
    VehicleSlot* next = reinterpret_cast<VehicleSlot*>(vehicle)->m_next_T_internal;
    return next ? &next->m_data : nullptr;
}

// Finds the vehicle with this id or makes one, so two users of an entity share it: two calls with
// id 7 give the same pointer and a refcount of 2. An id of -1 is not looked up and makes a new
// vehicle. Returns null when the pool yields no slot. A successful call needs a matching
// remove_vehicle.
FerroxVehicle* FerroxVehicle::add_vehicle(int id)
{
    Sys_AssertLockStep();
    // The locks cover both the search and the insertion, so two callers cannot both miss an id and
    // add it twice. The order matches remove_vehicle; taking them the other way round elsewhere
    // could deadlock.
    CriticalSectionLock update(CRITSECT_PHYSICS_UPDATE);
    CriticalSectionLock physics(CRITSECT_PHYSICS);
    if (id != -1)
    {
        for (FerroxVehicle* v = get_first(); v; v = get_next(v))
        {
            if (v->id == id)
            {
                ++v->refcount;
                return v;
            }
        }
    }
    FerroxVehicle* v = g_rb_vehicle_list.add(0, "FerroxVehicle");
    if (!v)
        return nullptr;
    v->id = id;
    v->refcount = 1;
    return v;
}

void FerroxVehicle::remove_vehicle(FerroxVehicle* vehicle)
{
    if (!vehicle)
        return;
    Sys_AssertLockStep();
    CriticalSectionLock update(CRITSECT_PHYSICS_UPDATE);
    CriticalSectionLock physics(CRITSECT_PHYSICS);
    // Other holders remain, so the vehicle and its chassis stay as they are.
    if (--vehicle->refcount > 0)
        return;
    // The chassis has to go before the slot, because its user data and its broad-phase group hold
    // pointers to this vehicle.
    vehicle->pause_physics(true);
    g_rb_vehicle_list.remove(vehicle);
}

void FerroxVehicle::frame_prolog_all_systems(float delta_t)
{
    // The next link is read after the step has run, so a vehicle must not be removed from within
    // its own _update_prolog.
    for (FerroxVehicle* v = get_first(); v; v = get_next(v))
        v->_update_prolog(delta_t);
}

void FerroxVehicle::frame_epilog_all_systems(float delta_t)
{
    for (FerroxVehicle* v = get_first(); v; v = get_next(v))
        v->_update_epilog(delta_t);
}

void FerroxVehicle::reinit_parms()
{
    // Re-applies tunings that were edited in place. Passing false keeps the existing wheel
    // constraints instead of creating more; a paused vehicle is unpaused by the call and gets new
    // ones.
    for (FerroxVehicle* v = get_first(); v; v = get_next(v))
        v->update_parms(v->m_parameter, false);
}

bool FerroxVehicle::model_has_corner_wheels(const XModel* model)
{
    if (!model)
        return false;
    // Slots 0 to 3 are the corners, so a model without middle wheels passes, while one missing
    // corner is enough to refuse it.
    for (int i = 0; i < 4; ++i)
    {
        uint8_t bone = 0;
        if (!XModelGetBoneIndex(model, *s_wheelTags[i], 0, &bone))
            return false;
    }
    return true;
}

// ---- life cycle ----

FerroxVehicle::FerroxVehicle()
{
    // The library's part is a plain record: start it at zero, its wheel array pointing into itself.
    m_right_dir_loc = math::Dir3(0.0f, -1.0f, 0.0f);
    m_forward_dir_loc = math::Dir3(1.0f, 0.0f, 0.0f);
    m_wheels = {};
    m_desired_speed_factor = 0.0f;
    m_acceleration_factor = 0.0f;
    m_power_braking_factor = 0.0f;
    m_braking_factor = 0.0f;
    m_coasting_factor = 0.0f;
    m_reference_wheel_radius = 0.0f;
    m_steer_factor = 0.0f;
    m_steer_factor_offset = 0.0f;
    m_steer_current_angle = 0.0f;
    m_steer_max_angle = 0.0f;
    m_steer_speed = 0.0f;
    m_steer_front_pt_loc = math::Dir3_Zero();
    m_steer_front_back_length = 0.0f;
    m_state_flags = 0;
    m_rbc_upright = nullptr;

    for (WheelEffectState& s : m_wheel_effect_state)
        s = WHEEL_STATE_ROLLING;
    for (math::Mat43& m : m_wheel_orig_relpo)
        m = PHYS_IDENTITY_MATRIX;
    for (int i = 0; i < FERROX_WHEEL_SLOTS; ++i)
    {
        // A rest position at zero stands for a slot without a wheel; update_parms tests its y.
        m_wheel_orig_relpo[i].w = math::Position3(0.0f, 0.0f, 0.0f);
        m_wheel_damage[i] = 0;
        m_wheel_surf_types[i] = 0;
        m_wheel_slot[i] = nullptr;
    }
    m_parameter = nullptr;
    m_throttle = 0.0f;
    m_brake = 0.0f;
    m_hand_brake = 0.0f;
    m_script_brake = 0.0f;
    m_forward_vel = 0.0f;
    m_hand_brake_friction_time = 0.0f;
    m_owner = nullptr;
    m_entnum = 0;
    m_vehicle_info = nullptr;
    m_phys_user_data = nullptr;
    m_phys_obj = 0;
    m_xmodel = nullptr;
    for (int i = 0; i < 3; ++i)
    {
        m_origin[i] = 0.0f;
        m_angles[i] = 0.0f;
        m_networkErrorOrigin[i] = 0.0f;
        m_networkErrorAngles[i] = 0.0f;
    }
    m_orientation_constraint = nullptr;
    m_vpc = nullptr;
    // There is no chassis yet. Starting paused makes pause_physics return at once, so init can
    // call it on a new vehicle as well as on one already in use.
    m_flags = FERROX_FLAG_PAUSED;
    m_prev_rb_mat = PHYS_IDENTITY_MATRIX;
    mVehicleController = {};
    m_fake_rpm = 0.0f;
    m_num_colliding_wheels = 0;
    m_current_side_fric_scale = 0.0f;
    m_current_fwd_fric_scale = 0.0f;
    m_stuck_time = 0.0f;
    m_lastNetworkTime = 0;
    m_lastErrorReductionTime = 0;
    m_trackDistAccumLeftInches = 0;
    m_trackDistAccumRightInches = 0;
    m_sfx_state_flags = 0;
    m_speed_scale = 1.0f;
    m_boost_start_time = 0;
    id = -1;
    refcount = 0;
    m_vci = nullptr;
}

void FerroxVehicle::init(gentity_s* owner, VehicleParameter* parameter)
{
    // An earlier chassis is taken down first. The next _update_prolog finds the vehicle paused and
    // builds a new one at the pose copied below.
    pause_physics(false);
    m_owner = owner;
    m_entnum = owner->s.number;
    // An entity without a scr_vehicle record gets no definition, and init_common then treats it as
    // a vehicle other than a tank.
    m_vehicle_info = owner->scr_vehicle ? VEH_GetVehicleInfo(owner->scr_vehicle->infoIdx) : nullptr;
    const DObj_s* obj = Com_GetServerDObj(owner->s.number);
    m_xmodel = obj ? DObjGetModel(obj, 0) : nullptr;
    // The tuning is kept by pointer, not copied, so it must outlive the vehicle's use of it.
    m_parameter = parameter ? parameter : &g_default_params;
    for (int i = 0; i < 3; ++i)
    {
        m_origin[i] = owner->r.currentOrigin[i];
        m_angles[i] = owner->r.currentAngles[i];
    }
    init_common(0);
}

void FerroxVehicle::init(int localClientNum, centity_s* owner, VehicleParameter* parameter)
{
    // Shared with the server's vehicle of the same entity: the server's set-up decides.
    if (refcount > 1)
        return;
    pause_physics(false);
    // With no server entity, the damage overload that launches the chassis returns early for this
    // vehicle.
    m_owner = nullptr;
    m_entnum = owner->nextState.number;
    m_vehicle_info = CG_VehicleDefForEntity(localClientNum, owner);
    const DObj_s* obj = Com_GetClientDObj(m_entnum, localClientNum);
    m_xmodel = obj ? DObjGetModel(obj, 0) : nullptr;
    m_parameter = parameter ? parameter : &g_default_params;
    for (int i = 0; i < 3; ++i)
    {
        m_origin[i] = owner->pose.origin[i];
        m_angles[i] = owner->pose.angles[i];
    }
    init_common(localClientNum);
}

// Puts inputs, network errors and scales back to their starting values. The callers must have set
// m_xmodel and m_vehicle_info already, since the wheel positions and the tank flag come from them.
void FerroxVehicle::init_common(int localClientNum)
{
    m_throttle = 0.0f;
    m_brake = 0.0f;
    m_hand_brake = 0.0f;
    m_script_brake = 0.0f;
    m_steer_factor = 0.0f;
    m_forward_vel = 0.0f;
    m_stuck_time = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        m_networkErrorOrigin[i] = 0.0f;
        m_networkErrorAngles[i] = 0.0f;
    }
    m_lastErrorReductionTime = 0;
    m_speed_scale = 1.0f;
    m_boost_start_time = 0;
    set_default_pose();
    _setup_wheels(localClientNum);
    // The flag is cleared as well as set, because a vehicle can be initialised again with a
    // different definition.
    if (m_vehicle_info && m_vehicle_info->type == 1)
        m_flags |= FERROX_FLAG_TANK;
    else
        m_flags &= ~FERROX_FLAG_TANK;
    for (WheelEffectState& s : m_wheel_effect_state)
        s = WHEEL_STATE_AIRBORN;
}

void FerroxVehicle::set_default_pose() {}

// Takes the wheel positions from the tags in the model's base pose. A missing model or tag zeroes
// the translation, which update_parms reads as an empty slot. The wheel constraints themselves are
// made later, once there is a body to attach them to.
void FerroxVehicle::_setup_wheels(int)
{
    const XModel* model = m_xmodel;
    const DObjAnimMat* base = model ? XModelGetBasePose(model) : nullptr;
    for (int i = 0; i < FERROX_WHEEL_SLOTS; ++i)
    {
        uint8_t bone = 0;
        if (base && XModelGetBoneIndex(model, *s_wheelTags[i], 0, &bone))
            m_wheel_orig_relpo[i] = MatFromAnimMat(base[bone]);
        else
            m_wheel_orig_relpo[i].w = math::Position3(0.0f, 0.0f, 0.0f);
        m_wheel_damage[i] = 0;
    }
}

// Takes the chassis down and leaves the vehicle ready for unpause_physics. With shutdown set, the
// vehicle is about to be freed, so its last matrix is not saved. A second call does nothing.
void FerroxVehicle::pause_physics(bool shutdown)
{
    if (m_flags & FERROX_FLAG_PAUSED)
        return;
    // remove_vehicle already holds this section when it calls here, so the section must allow its
    // holder to enter it again.
    CriticalSectionLock update(CRITSECT_PHYSICS_UPDATE);
    if (!shutdown && m_phys_user_data && m_phys_user_data->body)
        m_prev_rb_mat = m_phys_user_data->body->m_mat;
    remove_wheels();
    if (m_orientation_constraint)
    {
        // At shutdown it goes with the body; forgetting it either way keeps no stale constraint.
        if (!shutdown)
            phys_sys::destroy(m_orientation_constraint);
        m_orientation_constraint = nullptr;
    }
    cleanup_path();
    m_flags |= FERROX_FLAG_PAUSED;
    if (m_phys_obj)
    {
        // unpause_physics gave the group a pointer back to this vehicle. It is cleared while the
        // group can still be reached, before the physics object is destroyed.
        if (m_phys_user_data && m_phys_user_data->m_bpb && !m_phys_user_data->m_bpb->is_bpi())
            m_phys_user_data->m_bpb->get_bpg()->m_rbvm = nullptr;
        Phys_ObjDestroy(PHYS_WORLD_ENTITIES, m_phys_obj);
    }
    m_phys_obj = 0;
    m_phys_user_data = nullptr;
}

// Builds the chassis from m_origin, m_angles, m_xmodel and m_parameter, so one of the init
// overloads must have run. The pose is the one init copied from the entity.
void FerroxVehicle::unpause_physics()
{
    // Cleared before anything else: update_parms calls back into this method while the flag is
    // set, and the two would call each other without end.
    m_flags &= ~FERROX_FLAG_PAUSED;
    const VehicleParameter& p = *m_parameter;
    PhysPreset preset{};
    preset.name = "ferrox_vehicle";
    preset.type = 0;
    preset.mass = p.m_body_mass;
    preset.bounce = 0.5f;
    preset.friction = 1.0f;
    preset.bulletForceScale = 1.0f;
    preset.explosiveForceScale = 1.0f;
    // The x of the low corner alone tells whether a buoyancy box was given.
    // Phys_ObjCreateFerroxVehicle turns this into the upward force under water.
    preset.canFloat = p.m_buoyancybox_min[0] != 0.0f;
    gjk_base_t* shape = create_gjk_geom(m_xmodel, static_cast<unsigned int>(reinterpret_cast<uintptr_t>(this)), false);
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    m_phys_obj = shape ? Phys_ObjCreateFerroxVehicle(m_origin, m_angles, zero, p.m_mass_center_offset, &preset, shape)
                       : 0;
    if (!m_phys_obj)
    {
        // Without a chassis it stays a vehicle that answers with no velocity and does not drive.
        m_phys_user_data = nullptr;
        return;
    }
    m_phys_user_data = Phys_GetUserData(m_phys_obj);
    m_phys_user_data->vehicle = this;
    if (broad_phase_base* bpb = m_phys_user_data->m_bpb)
    {
        bpb->set_flag(BPB_FLAG_FERROX_CHASSIS, 1);
        // A body's broad-phase entry is either a single info or a group. The collision flag sits
        // on the infos, so for a group it has to be put on each member.
        if (bpb->is_bpi())
        {
            bpb->m_env_collision_flags |= ENV_COLLISION_VEHICLE;
        }
        else
        {
            broad_phase_group* group = bpb->get_bpg();
            for (broad_phase_info* m = group->m_list_bpi_head; m; m = m->get_next_bpi())
                m->m_env_collision_flags |= ENV_COLLISION_VEHICLE;
            group->m_rbvm = this;
        }
    }
    // Gravity is set on this body alone, so VEHICLE_GRAVITY_MULTIPLIER can change how vehicles
    // fall without touching other objects.
    m_phys_user_data->body->m_gravity_acc_vec =
        math::Dir3(0.0f, 0.0f, phys_gravity->current.value * VEHICLE_GRAVITY_MULTIPLIER);
    // True asks for new wheel constraints, since pausing forgot the old ones.
    update_parms(m_parameter, true);
    m_flags |= FERROX_FLAG_SET_UP;
    mVehicleController.m_stuck_time = 0.0f;
    // Starts from an empty command, so that input from before the pause does not drive the new
    // chassis.
    std::memset(&mVehicleController.m_cmd, 0, sizeof(mVehicleController.m_cmd));
    mVehicleController.m_cmd_local_client_num = 0;
    mVehicleController.m_cmd_valid = true;
}

void FerroxVehicle::_update_pause()
{
    // Marks the vehicle as having stepped, which is one of the conditions that let the upright
    // constraint act.
    m_flags |= FERROX_FLAG_STEPPED;
    // This reaches a chassis that already exists; one built just below gets the flag on the next
    // step.
    if (m_phys_user_data && m_phys_user_data->body)
        m_phys_user_data->body->set_flag(RB_FLAG_KEEP_AWAKE, 1);
    if (m_flags & FERROX_FLAG_PAUSED)
        unpause_physics();
}

// Forgets the wheels without destroying them one by one. pause_physics calls it just before it
// destroys the physics object they hang on.
void FerroxVehicle::remove_wheels()
{
    for (rigid_body_constraint_wheel*& w : m_wheel_slot)
        w = nullptr;
    m_wheels.m_slot_array = m_wheels.m_buffer;
    m_wheels.m_alloc_count = 0;
}

void FerroxVehicle::set(float power_braking, float braking, float desired_speed, float acceleration, float coasting,
                        float reference_wheel_radius, float steer_max_angle, float steer_speed,
                        math::Dir3& front_point, float front_back_length)
{
    m_power_braking_factor = power_braking;
    m_braking_factor = braking;
    m_desired_speed_factor = desired_speed;
    m_acceleration_factor = acceleration;
    m_coasting_factor = coasting;
    m_reference_wheel_radius = reference_wheel_radius;
    m_steer_max_angle = steer_max_angle;
    m_steer_speed = steer_speed;
    m_steer_front_pt_loc = front_point;
    m_steer_front_back_length = front_back_length;
    // Applying a tuning also straightens the wheels and clears the drive states, so a vehicle in
    // motion steers up from zero again afterwards.
    m_steer_factor = 0.0f;
    m_steer_current_angle = 0.0f;
    m_state_flags = 0;
    m_forward_vel = 0.0f;
}

// Shapes the chassis, the wheels and the upright constraint from a tuning; a null parameter keeps
// the present one. Set initialization when the wheel constraints do not exist yet.
void FerroxVehicle::update_parms(VehicleParameter* parameter, bool initialization)
{
    if (parameter)
        m_parameter = parameter;
    if (m_flags & FERROX_FLAG_PAUSED)
    {
        // unpause_physics calls this method again with initialization set, so the work is already
        // done when it returns.
        unpause_physics();
        return;
    }
    if (!m_phys_user_data || !m_phys_user_data->body)
        return;
    const VehicleParameter& p = *m_parameter;
    PhysObjUserData& record = *m_phys_user_data;
    rigid_body* body = record.body;
    const float mass = p.m_body_mass;

    // The chassis box and the centre of mass, in the model's frame.
    math::Dir3 boxMin;
    math::Dir3 boxMax;
    // A zero in the x of the low corner means that no box was given, so the collision shape's own
    // bounds are used.
    if (p.m_bbox_min[0] != 0.0f)
    {
        boxMin = math::Dir3(p.m_bbox_min[0], p.m_bbox_min[1], p.m_bbox_min[2]);
        boxMax = math::Dir3(p.m_bbox_max[0], p.m_bbox_max[1], p.m_bbox_max[2]);
    }
    else
    {
        record.m_gjk_geom->comp_aabb_loc();
        boxMin = record.m_gjk_geom->m_aabb_mn_loc;
        boxMax = record.m_gjk_geom->m_aabb_mx_loc;
    }
    const math::Dir3 offset(p.m_mass_center_offset[0], p.m_mass_center_offset[1], p.m_mass_center_offset[2]);
    // The offset counts from the middle of the box: a box from z 0 to 60 with an offset of 20 puts
    // the centre of mass at z 50.
    const math::Dir3 com = 0.5f * (boxMin + boxMax) + offset;
    math::Dir3 unitInertia;
    float volume = 0.0f;
    nuge::calc_box_inertia(boxMax - boxMin, &unitInertia, &volume);
    // Mass over volume scales the box's inertia to the real mass. A flat box has no volume and
    // gives values that are not finite, which FinitePositive refuses below.
    const math::Dir3 inertia = (mass / volume) * unitInertia;

    // The body sits at the centre of mass: moving the centre keeps the model's origin where it was.
    const math::Dir3 oldCentre = -toDir3(record.cg2rb.w);
    const math::Mat43& m = body->m_mat;
    // cg2rb holds the centre of mass negated, so the old one is taken back off to find the model's
    // origin. For an upright body at z 130 with its centre at 30, the origin is at 100; a new
    // centre at 50 then moves the body to 150.
    const math::Dir3 origin = toDir3(m.w) - oldCentre * m;
    record.cg2rb.w = math::Position3(-com[0], -com[1], -com[2]);
    const math::Dir3 place = origin + com * m;
    body->m_mat.w = math::Position3(place[0], place[1], place[2]);
    // The last position moves along, since otherwise the shift would look like distance travelled.
    body->m_last_position = place;

    // A tank's turn rate comes from its definition in degrees per second, so 90 becomes about 1.57
    // radians per second. Other vehicles are limited to 10.
    body->m_max_avel = (m_flags & FERROX_FLAG_TANK) && m_vehicle_info ? m_vehicle_info->rotRate * DEG2RAD_VEH : 10.0f;
    // A tuning the library cannot invert keeps the values the chassis was made with.
    if (std::isfinite(mass) && mass > 0.0f)
        body->set_mass(mass);
    if (FinitePositive(inertia))
        body->set_inertia(inertia);

    const float wheelbase = Length(RestTranslation(m_wheel_orig_relpo[0]) - RestTranslation(m_wheel_orig_relpo[2]));
    const bool tank = (m_flags & FERROX_FLAG_TANK) != 0;
    const bool radiusSound = std::isfinite(p.m_wheel_radius) && p.m_wheel_radius > 0.0f;
    // The array is refilled with the wheels that exist, without gaps, so an index into it is not a
    // slot number.
    m_wheels.m_slot_array = m_wheels.m_buffer;
    m_wheels.m_alloc_count = 0;
    for (int i = 0; i < FERROX_WHEEL_SLOTS; ++i)
    {
        const math::Dir3 rest = RestTranslation(m_wheel_orig_relpo[i]);
        // A y of zero marks a missing tag. An unusable radius leaves the vehicle without wheels
        // rather than giving the library a bad number.
        if (rest[1] == 0.0f || !radiusSound)
        {
            m_wheel_slot[i] = nullptr;
            continue;
        }
        // When a tuning is re-applied the slot keeps its constraint, and a slot that had none
        // stays empty.
        rigid_body_constraint_wheel* w =
            initialization ? phys_sys::create_rbc_wheel(body, nullptr, 1) : m_wheel_slot[i];
        m_wheel_slot[i] = w;
        if (!w)
            continue;
        math::Dir3 centre = rest - com;
        // Lifts the wheel centre from its tag: a radius of 15 and an adjustment of 10 put it 5
        // higher.
        centre[2] += p.m_wheel_radius - p.m_susp_adj;
        // Shares the load by distance from the centre of mass. With a wheelbase of 100 and the
        // centre 40 behind the front axle, the front wheels get 2 * (1 - 0.4) = 1.2 and the back
        // ones 0.8; midway, both get 1.
        const float f = 2.0f * (1.0f - Clamp(std::fabs(centre[0]) / wheelbase, 0.0f, 1.0f));
        w->set(centre, math::Dir3(0.0f, 0.0f, -1.0f), gWheelAxisLoc, p.m_wheel_radius,
               p.m_tire_fric_fwd / VEHICLE_GRAVITY_MULTIPLIER, p.m_tire_fric_side / VEHICLE_GRAVITY_MULTIPLIER,
               mass * f * p.m_susp_spring_k * VEHICLE_GRAVITY_MULTIPLIER,
               mass * f * p.m_susp_damp_k * VEHICLE_GRAVITY_MULTIPLIER, p.m_susp_hard_limit, p.m_roll_stability,
               p.m_roll_stability);
        unsigned int flags = FERROX_WHEEL_BRAKE;
        // Front and middle wheels steer, while a tank steers with all of its wheels.
        // update_steering picks its turning centre from these flags.
        if (tank || i == 0 || i == 1 || i == 4 || i == 5)
            flags |= FERROX_WHEEL_STEERS;
        const bool front = i == 0 || i == 1;
        const bool back = i == 2 || i == 3;
        if ((p.m_traction_type == TRACTION_TYPE_FRONT && front) || (p.m_traction_type == TRACTION_TYPE_BACK && back) ||
            p.m_traction_type == TRACTION_TYPE_ALL_WD)
            flags |= FERROX_WHEEL_DRIVEN;
        if (back)
            flags |= FERROX_WHEEL_HAND_BRAKE;
        w->m_wheel_flags |= flags;
        m_wheels.m_slot_array[m_wheels.m_alloc_count++] = w;
    }

    // An empty slot falls back to its rest position relative to the centre of mass, so that the
    // axle midpoints below can still be worked out.
    auto centreOf = [&](int slot) {
        return m_wheel_slot[slot] ? m_wheel_slot[slot]->m_b1_wheel_center_loc : RestTranslation(m_wheel_orig_relpo[slot]) - com;
    };
    // The midpoint of the front axle is the point steering is measured from, and the difference in
    // x between the two midpoints is the length between the axles.
    math::Dir3 front = 0.5f * (centreOf(0) + centreOf(1));
    const math::Dir3 back = 0.5f * (centreOf(2) + centreOf(3));
    set(p.m_tire_damp_hand * mass, p.m_tire_damp_brake * mass, p.m_speed_max, mass * p.m_accel_max,
        p.m_tire_damp_coast * mass, p.m_wheel_radius, p.m_steer_angle_max, p.m_steer_speed, front, front[0] - back[0]);

    // This is null while the chassis is being set up; _update_fakey_stuff creates the constraint
    // during a later part of the step.
    if (m_orientation_constraint)
    {
        m_orientation_constraint->m_torque_resistance = p.m_roll_resistance;
        m_orientation_constraint->m_upright_strength = p.m_upright_strength * mass;
        _update_orientation_constraint();
    }
}

// ---- reading ----

math::Dir3 FerroxVehicle::get_velocity() const
{
    if (!m_phys_user_data || !m_phys_user_data->body)
        return math::Dir3_Zero();
    return m_phys_user_data->body->m_t_vel;
}

bool FerroxVehicle::is_peeling_out() const
{
    // The velocity is signed, so a vehicle rolling backwards at full throttle counts as peeling
    // out too.
    return m_throttle > 0.9f && m_forward_vel < m_parameter->m_peel_out_max_speed;
}

bool FerroxVehicle::is_boosting() const
{
    return (m_flags & FERROX_FLAG_BOOSTING) != 0;
}

float FerroxVehicle::get_max_speed() const
{
    return m_parameter->m_speed_max;
}

float FerroxVehicle::get_maximum_acceleration() const
{
    return m_parameter->m_accel_max;
}

// ---- one step ----

void FerroxVehicle::_update_epilog(float) {}

float FerroxVehicle::_calc_initial_susp_spring_k(const rigid_body_constraint_wheel* wheel) const
{
    // The load share is worked out as in update_parms, but from the wheel's actual centre. With
    // the default tuning, a wheel 40 ahead on a length of 100 gives 1.2 * 20 = 24.
    const VehicleParameter& p = *m_parameter;
    const float f =
        2.0f * (1.0f - Clamp(std::fabs(wheel->m_b1_wheel_center_loc[0]) / m_steer_front_back_length, 0.0f, 1.0f));
    return f * p.m_susp_spring_k * VEHICLE_GRAVITY_MULTIPLIER * p.m_body_mass;
}

// Gives a tank that does not respond to its throttle a growing factor on its drive. Reverse
// throttle counts as below the threshold and gets no help.
float FerroxVehicle::_get_stuck_accel_factor(float delta_t)
{
    if (!m_phys_user_data || !m_phys_user_data->body)
        return 1.0f;
    const rigid_body* body = m_phys_user_data->body;
    if (m_throttle <= 0.2f)
    {
        m_stuck_time = 0.0f;
    }
    else
    {
        const float steer = std::fabs(m_steer_factor);
        // Stuck means hardly moving while steering little, or hardly turning while steering hard.
        // Steering from 0.3 to 0.5 fits neither case and resets the timer.
        const bool held = (Length(body->m_t_vel) < STUCK_VEL_THRESHOLD && steer < 0.3f) ||
                          (Length(body->m_a_vel) < STUCK_AVEL_THRESHOLD && steer > 0.5f);
        m_stuck_time = held ? m_stuck_time + delta_t : 0.0f;
    }
    // Help starts after 0.4 seconds and then grows by 30 a second: 0.9 seconds gives 1 + 30 * 0.5
    // = 16, and the limit of 40 is reached at 1.7 seconds.
    if (m_stuck_time > STUCK_TIME_BEFORE_HELP)
        return Clamp(1.0f + STUCK_HELP_RATE * (m_stuck_time - STUCK_TIME_BEFORE_HELP), 1.0f, STUCK_FACTOR_MAX);
    return 1.0f;
}

void FerroxVehicle::_update_prolog(float delta_t)
{
    // Comes first because it may build the chassis, which the controller and the body look-up
    // below then find.
    _update_pause();
    mVehicleController.UpdateControls(*this, delta_t);
    const VehicleParameter& p = *m_parameter;
    const rigid_body* body = m_phys_user_data ? m_phys_user_data->body : nullptr;
    const bool paused = (m_flags & FERROX_FLAG_PAUSED) != 0;

    m_state_flags = m_throttle > 0.0f ? (m_state_flags | FERROX_STATE_ACCELERATING)
                                      : (m_state_flags & ~FERROX_STATE_ACCELERATING);
    m_state_flags = m_hand_brake > 0.0f ? (m_state_flags | FERROX_STATE_HAND_BRAKE)
                                        : (m_state_flags & ~FERROX_STATE_HAND_BRAKE);

    float accel = p.m_body_mass * p.m_accel_max;
    float speed = p.m_speed_max;
    // A g_speed above 190 multiplies both the drive force and the target speed by four.
    if (g_speed && g_speed->current.integer > 190)
    {
        accel *= 4.0f;
        speed *= 4.0f;
    }
    // destructible_damage sets this scale to zero, which leaves the wheels with a target speed of
    // zero.
    speed *= m_speed_scale;

    if (m_flags & FERROX_FLAG_TANK)
    {
        int down = 0;
        for (const rigid_body_constraint_wheel* w : m_wheel_slot)
            if (w && Grounded(w))
                ++down;
        // The total drive is shared among the wheels on the ground: six down gives a factor of 1,
        // four gives 1.5. Fewer than two count as two, which limits the factor to 3.
        const float n = down < 2 ? TANK_WHEEL_FLOOR : static_cast<float>(down);
        accel *= (TANK_WHEEL_SHARE / n) * std::fabs(m_throttle);
        accel *= _get_stuck_accel_factor(delta_t);
    }
    else
    {
        accel *= std::fabs(m_throttle);
        if (m_throttle < 0.0f)
        {
            accel *= p.m_reverse_scale;
            speed *= p.m_reverse_scale;
        }
    }

    if (body)
    {
        // x[2] is the sine of the nose's pitch, so a slope of about 24 degrees gives full help.
        // Multiplying by the throttle makes backing up a slope positive as well, and driving
        // downhill clamps to zero. A pitch value of 0.2 at full throttle and half steering adds
        // 0.25 of the base force.
        const float climb = Clamp(body->m_mat.x[2] / 0.4f, -1.0f, 1.0f);
        const float extra = Clamp(climb * m_throttle * (1.0f - std::fabs(m_steer_factor)), 0.0f, 1.0f);
        accel += extra * p.m_body_mass * p.m_accel_max;
    }
    // m_forward_vel still holds the value of the step before, as it is recomputed further down.
    // The bonus makes the force 2.5 times as large at standstill, 1.75 times at a speed of 150,
    // and fades out at 300.
    if (!paused && std::fabs(m_forward_vel) < LOW_END_SPEED)
        accel += accel * (1.0f - std::fabs(m_forward_vel) / LOW_END_SPEED) * LOW_END_PERCENT_TO_GIVE;

    m_acceleration_factor = std::max(accel, 2.0f);
    m_desired_speed_factor = speed;

    // Reverse throttle passes this test too. The wheel loop checks for driving before coasting, so
    // in reverse the state only affects wheels that are not driven.
    if (m_hand_brake <= 0.0f && m_throttle <= 0.0f)
        m_state_flags |= FERROX_STATE_COASTING;
    else
        m_state_flags &= ~FERROX_STATE_COASTING;
    if (m_brake > 0.0f)
        m_state_flags |= FERROX_STATE_BRAKING;
    else
        m_state_flags &= ~FERROX_STATE_BRAKING;
    m_state_flags &= ~FERROX_STATE_REVERSING;

    // The back wheels brake under the hand brake instead of driving, and the doubled force goes to
    // those that still drive. accel already carries the factors above, so the floor has to be
    // applied again.
    if (p.m_traction_type == TRACTION_TYPE_ALL_WD && m_hand_brake > 0.0f)
    {
        accel *= 2.0f;
        m_acceleration_factor = std::max(accel, 2.0f);
    }

    m_forward_vel = body ? math::Dot(body->m_t_vel, body->m_mat.x) : 0.0f;
    if (m_throttle < 0.0f)
    {
        // Reverse throttle brakes first while the vehicle rolls forward faster than 10 with at
        // least two wheels down. When it is slower or airborne, it drives backwards straight away.
        // The wheel count is from the previous step.
        if (m_forward_vel > 10.0f && m_num_colliding_wheels > 1)
            m_state_flags |= FERROX_STATE_BRAKING;
        else
            m_state_flags |= FERROX_STATE_REVERSING;
    }
    else if (m_throttle > 0.0f)
    {
        // Forward throttle brakes only when the vehicle rolls back faster than the peel-out speed,
        // 150 by default; below that the wheels spin against the motion. A limit of 5 or less
        // turns this off.
        if (p.m_peel_out_max_speed > 5.0f && m_forward_vel < -p.m_peel_out_max_speed)
            m_state_flags |= FERROX_STATE_BRAKING;
    }
    if (m_script_brake > 0.0f)
        m_state_flags |= FERROX_STATE_BRAKING;

    if (m_flags & FERROX_FLAG_PAUSED)
        return;
    update_braking_and_acceleration();
    update_steering(delta_t);
    _update_fakey_stuff(delta_t);
    _update_friction(delta_t);
    // Has to follow _update_fakey_stuff, which creates the constraint and counts the grounded
    // wheels that decide its correction.
    _update_orientation_constraint();
    if ((m_flags & FERROX_FLAG_PATH_CONSTRAINT) && !m_vpc)
        start_path(0);
}

void FerroxVehicle::update_braking_and_acceleration()
{
    // Turns the target speed into a wheel spin rate: 1100 over a radius of 15 is about 73 radians
    // per second. A zero radius gives no spin instead of a division by zero.
    const float spin = m_reference_wheel_radius != 0.0f ? m_desired_speed_factor / m_reference_wheel_radius : 0.0f;
    for (rigid_body_constraint_wheel* w : m_wheel_slot)
    {
        if (!w)
            continue;
        const unsigned int f = w->m_wheel_flags;
        // The first matching state wins, in the order hand brake, brake, drive, coast. With the
        // hand brake on, the back wheels lock while driven front wheels go on pulling. The final
        // branch sets zero braking, so a wheel does not keep the state of an earlier step.
        if ((m_state_flags & FERROX_STATE_HAND_BRAKE) && (f & FERROX_WHEEL_HAND_BRAKE))
            w->set_wheel_state_braking(m_power_braking_factor);
        else if ((m_state_flags & FERROX_STATE_BRAKING) && (f & FERROX_WHEEL_BRAKE))
            w->set_wheel_state_braking(m_braking_factor);
        else if ((m_state_flags & FERROX_STATE_ACCELERATING) && (f & FERROX_WHEEL_DRIVEN))
            w->set_wheel_state_accelerating(spin, m_acceleration_factor);
        else if ((m_state_flags & FERROX_STATE_REVERSING) && (f & FERROX_WHEEL_DRIVEN))
            w->set_wheel_state_accelerating(-spin, m_acceleration_factor);
        else if (m_state_flags & FERROX_STATE_COASTING)
            w->set_wheel_state_braking(m_coasting_factor);
        else
            w->set_wheel_state_braking(0.0f);
    }
}

void FerroxVehicle::update_steering(float delta_t)
{
    const float target = m_steer_max_angle * Clamp(m_steer_factor, -1.0f, 1.0f);
    const float step = m_steer_speed * delta_t;
    // The angle moves towards its target at a limited rate. With a rate of 5 and a step of 0.05
    // seconds it changes by at most 0.25, so full lock at 0.6 takes three steps from the centre.
    m_steer_current_angle += Clamp(target - m_steer_current_angle, -step, step);

    // Near zero the tangent below would push the turning centre out towards infinity, so the
    // wheels are set straight instead.
    if (std::fabs(m_steer_current_angle) <= STEER_STRAIGHT_ANGLE)
    {
        for (rigid_body_constraint_wheel* w : m_wheel_slot)
        {
            if (!w)
                continue;
            w->m_b1_wheel_axis_loc = gWheelAxisLoc;
            w->m_turning_radius_ratio_max_speed = 1.0f;
            w->m_turning_radius_ratio_accel = 1.0f;
        }
        return;
    }

    bool allSteer = true;
    for (const rigid_body_constraint_wheel* w : m_wheel_slot)
        if (w && !(w->m_wheel_flags & FERROX_WHEEL_STEERS))
            allSteer = false;
    const float t = std::tan(m_steer_current_angle);
    const float L = m_steer_front_back_length;
    // Finds the turning centre relative to the front axle's midpoint. It lies level with the back
    // axle, or halfway between the axles if every wheel steers. With a length of 100 and a tangent
    // of 0.5 that is (-100, 200) or (-50, 100); a positive angle puts it on the left.
    const math::Dir3 rel = allSteer ? math::Dir3(-L / 2.0f, (L / 2.0f) / t, 0.0f) : math::Dir3(-L, L / t, 0.0f);
    const float R = Length(rel);
    const math::Dir3 C = m_steer_front_pt_loc + rel;
    // In a right turn the centre lies on the other side, and this sign keeps the wheel axes
    // pointing left as they do when straight.
    const float s = m_steer_current_angle >= 0.0f ? 1.0f : -1.0f;

    float ratios[FERROX_WHEEL_SLOTS] = {};
    float sum = 0.0f;
    int driven = 0;
    for (int i = 0; i < FERROX_WHEEL_SLOTS; ++i)
    {
        rigid_body_constraint_wheel* w = m_wheel_slot[i];
        if (!w)
            continue;
        math::Dir3 v = C - w->m_b1_wheel_center_loc;
        // Distances are measured in the chassis plane, so the height of a wheel does not tilt its
        // axis. The fourth component is cleared with it.
        v[2] = 0.0f;
        v[3] = 0.0f;
        const float len = Length(v);
        // Pointing the axis at the turning centre makes the wheel roll along its own circle. A
        // wheel practically on the centre has no usable direction and stays straight.
        if (w->m_wheel_flags & FERROX_WHEEL_STEERS)
            w->m_b1_wheel_axis_loc = len > 0.001f ? v * (s / len) : gWheelAxisLoc;
        if (w->m_wheel_flags & FERROX_WHEEL_DRIVEN)
        {
            // A wheel further out covers a longer circle and has to turn faster, in proportion to
            // its distance over that of the front midpoint.
            ratios[i] = len / R;
            sum += ratios[i];
            ++driven;
        }
    }
    // No driven wheel gives no drive at all rather than a share of a zero sum.
    const float k = driven > 0 && sum > 0.0f ? static_cast<float>(driven) / sum : 0.0f;
    for (int i = 0; i < FERROX_WHEEL_SLOTS; ++i)
    {
        rigid_body_constraint_wheel* w = m_wheel_slot[i];
        if (!w)
            continue;
        // The acceleration shares are scaled to average 1, so turning does not change the total
        // drive: ratios of 1.0 and 1.5 become 0.8 and 1.2. Wheels that are not driven get zero in
        // both.
        w->m_turning_radius_ratio_max_speed = ratios[i];
        w->m_turning_radius_ratio_accel = k * ratios[i];
    }
}

void FerroxVehicle::_update_fakey_stuff(float delta_t)
{
    const VehicleParameter& p = *m_parameter;
    m_num_colliding_wheels = 0;
    float d = 0.0f;
    // Hard throttle stiffens one axle and softens the other so that the body leans. The default
    // tuning shifts by 20 * 0.25 = 5, which turns an even 20 and 20 into 25 in front and 15
    // behind; reverse leans the other way.
    if (m_throttle > 0.5f)
        d = p.m_body_mass * p.m_susp_spring_k * p.m_tilt_fakey;
    else if (m_throttle < -0.5f)
        d = -(p.m_body_mass * p.m_susp_spring_k * p.m_tilt_fakey);

    // The right wheels stand for their axles here. Leaving at this point also covers a vehicle
    // without a chassis, since wheels exist only on a body and the body is used below without a
    // test.
    if (!m_wheel_slot[1])
        return;
    const float frontK = _calc_initial_susp_spring_k(m_wheel_slot[1]) + d;
    const float backK = m_wheel_slot[3] ? _calc_initial_susp_spring_k(m_wheel_slot[3]) - d : 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        rigid_body_constraint_wheel* w = m_wheel_slot[i];
        if (!w)
            continue;
        w->m_suspension_stiffness_k = i < 2 ? frontK : backK;
        if (Grounded(w))
            ++m_num_colliding_wheels;
    }

    rigid_body* body = m_phys_user_data->body;
    // Created on first use, and again after pause_physics has dropped it.
    if (!m_orientation_constraint)
    {
        m_orientation_constraint =
            phys_sys::create_rbc_custom_orientation(body, phys_sys::get_environment_rigid_body(), 1);
        if (m_orientation_constraint)
        {
            m_orientation_constraint->m_torque_resistance = p.m_roll_resistance * p.m_body_mass;
            m_orientation_constraint->m_upright_strength = p.m_upright_strength * p.m_body_mass;
        }
    }

    bool revving = false;
    if (!(m_flags & FERROX_FLAG_TANK))
    {
        const bool peeling = is_peeling_out();
        for (rigid_body_constraint_wheel* w : m_wheel_slot)
        {
            // The wheel state was set earlier in this step by update_braking_and_acceleration, so
            // braking and coasting wheels are left out.
            if (!w || w->m_wheel_state != RBC_WHEEL_STATE_ACCELERATING)
                continue;
            if (peeling || (m_throttle > 0.7f && !Grounded(w)))
            {
                // Adds to the wheel's rotation angle and leaves its spin speed alone: at 0.05
                // seconds this is 2 units on top of the simulated turn.
                w->m_wheel_pos += PEEL_OUT_SPIN_RATE * delta_t;
                revving = true;
            }
        }
    }
    const float target = revving ? 0.8f : std::fabs(m_forward_vel / p.m_speed_max) * std::fabs(m_throttle);
    // Closes a share of the gap per step, a quarter at 0.05 seconds: from 0 towards 0.8 it goes to
    // 0.2 and then 0.35.
    m_fake_rpm += 5.0f * delta_t * (target - m_fake_rpm);
}

void FerroxVehicle::_update_friction(float delta_t)
{
    // While the vehicle is on a path constraint, the scales and the hand-brake timer keep their
    // last values.
    if (m_flags & FERROX_FLAG_PATH_CONSTRAINT)
        return;
    const VehicleParameter& p = *m_parameter;
    m_hand_brake_friction_time -= delta_t;
    // Reloading the timer while the hand brake is held makes its friction last 0.3 seconds beyond
    // the release.
    if (m_hand_brake > 0.1f && p.m_tire_fric_hand_brake > 0.0f)
        m_hand_brake_friction_time = HAND_BRAKE_FRICTION_TIME;
    const float upZ = m_phys_user_data && m_phys_user_data->body ? m_phys_user_data->body->m_mat.z[2] : 1.0f;
    // Full grip holds up to a tilt of about 18 degrees. Past that it drops to 0.7 and falls with
    // the tilt: an upright part of 0.5 gives 0.37, and 0.15 is the least, also when upside down.
    const float scale = upZ >= 0.95f ? 1.0f : Clamp(0.7368421f * upZ, 0.15f, 1.0f);
    float side;
    float fwd;
    // The foot brake takes precedence over the hand brake and uses one value for both directions.
    if (m_brake > 0.1f)
    {
        side = p.m_tire_fric_brake * scale;
        fwd = side;
    }
    else if (m_hand_brake_friction_time > 0.0f)
    {
        side = p.m_tire_fric_hand_brake * scale;
        // With some throttle the forward grip stays normal, so the hand brake loosens the sideways
        // grip and the vehicle can still pull.
        fwd = std::fabs(m_throttle) > 0.1f ? p.m_tire_fric_fwd * scale : side;
    }
    else
    {
        side = p.m_tire_fric_side * scale * 1.0f;
        fwd = p.m_tire_fric_fwd * scale * 1.0f;
    }
    m_current_side_fric_scale = side;
    m_current_fwd_fric_scale = fwd;
}

void FerroxVehicle::_update_orientation_constraint()
{
    if (!m_orientation_constraint)
        return;
    const bool driving = (m_flags & (FERROX_FLAG_STEPPED | FERROX_FLAG_SCRIPT_GOAL | FERROX_FLAG_PATH_DRIVING)) != 0;
    // Boosting switches the constraint off, except on a path constraint, which keeps it active
    // whatever the other flags say.
    m_orientation_constraint->m_active =
        (driving && !(m_flags & FERROX_FLAG_BOOSTING)) || (m_flags & FERROX_FLAG_PATH_CONSTRAINT) != 0;
    const rigid_body* body = m_phys_user_data ? m_phys_user_data->body : nullptr;
    // With no grounded wheel and no body contact the vehicle is in the air, and its orientation is
    // left uncorrected. A missing body counts as having no contact.
    m_orientation_constraint->m_no_orientation_correction =
        m_num_colliding_wheels == 0 && (!body || body->m_contact_count == 0);
}

// ---- path modes ----

void FerroxVehicle::start_path(int mode)
{
    // The path modes exclude one another, so the flags of all of them are cleared before one is
    // set.
    m_flags &= ~(FERROX_FLAG_SCRIPT_GOAL | FERROX_FLAG_PATH_CONSTRAINT | FERROX_FLAG_PATH_DRIVING);
    if (mode == 0)
    {
        // Mode 0 rebuilds the chassis at its starting pose. Pausing also destroys the earlier path
        // constraint, which is why a new one is requested below.
        pause_physics(false);
        m_flags |= FERROX_FLAG_PATH_CONSTRAINT;
        unpause_physics();
        if (!m_vpc)
            m_vpc = path_constraint_create(m_owner);
        for (rigid_body_constraint_wheel* w : m_wheel_slot)
        {
            if (!w)
                continue;
            // With hardly any tyre grip, the wheels do not work against a constraint that moves
            // the vehicle.
            w->m_fwd_fric_k = 0.01f;
            w->m_side_fric_k = 0.01f;
        }
    }
    else
    {
        m_flags |= FERROX_FLAG_PATH_DRIVING;
        if (m_flags & FERROX_FLAG_PAUSED)
            unpause_physics();
    }
}

void FerroxVehicle::cleanup_path()
{
    if (m_vpc)
        path_constraint_destroy(m_vpc);
    m_vpc = nullptr;
}

// ---- damage ----

void FerroxVehicle::damage(unsigned int boneName, int damageStage)
{
    // Zero names no bone, and without this test it would match a wheel tag whose id is zero.
    if (!boneName)
        return;
    const float radius = m_parameter ? m_parameter->m_wheel_radius : 0.0f;
    for (int i = 0; i < FERROX_WHEEL_SLOTS; ++i)
    {
        // The joint names cover the four corner wheels, so the index test must come before the
        // array is read; middle wheels match by tag alone.
        const bool joint = i < 4 && SL_FindString(s_wheelJnts[i], SCRIPTINSTANCE_SERVER) == boneName;
        if (!joint && *s_wheelTags[i] != boneName)
            continue;
        // The stage is recorded even if the slot has no constraint, while the radius can only
        // change where one exists.
        m_wheel_damage[i] = damageStage;
        rigid_body_constraint_wheel* w = m_wheel_slot[i];
        if (!w)
            continue;
        // Damage shows as a smaller wheel: with a radius of 15, stage 2 gives 9.75 and stage 3,
        // anything higher or -1 gives 1.5. Other stages restore the full radius.
        if (damageStage == 2)
            w->m_wheel_radius = 0.65f * radius;
        else if (damageStage >= 3 || damageStage == -1)
            w->m_wheel_radius = 0.1f * radius;
        else
            w->m_wheel_radius = radius;
    }
}

void FerroxVehicle::destructible_damage(const char* notifyLabel, int)
{
    if (!notifyLabel)
        return;
    const int* slots = nullptr;
    if (!std::strcmp(notifyLabel, "left_tread_destroyed"))
        slots = s_leftTreadSlots;
    else if (!std::strcmp(notifyLabel, "right_tread_destroyed"))
        slots = s_rightTreadSlots;
    if (!slots)
        return;
    // Losing either tread stops the whole vehicle, since _update_prolog multiplies the target
    // speed by this. It stays at zero until init_common sets it back to 1.
    m_speed_scale = 0.0f;
    const float radius = m_parameter ? m_parameter->m_wheel_radius : 0.0f;
    for (int k = 0; k < 3; ++k)
        if (rigid_body_constraint_wheel* w = m_wheel_slot[slots[k]])
            w->m_wheel_radius = TREAD_RADIUS_PERCENT * radius;
}

void FerroxVehicle::damage(int damage, const float* point, const float* dir, int meansOfDeath)
{
    if (!m_phys_obj || !m_owner)
        return;
    // Explosions and projectiles push the chassis; other causes of damage leave it where it is.
    if (meansOfDeath != MOD_GRENADE && meansOfDeath != MOD_GRENADE_SPLASH && meansOfDeath != MOD_PROJECTILE &&
        meansOfDeath != MOD_PROJECTILE_SPLASH && meansOfDeath != MOD_EXPLOSIVE)
        return;
    const float amount = std::min(static_cast<float>(damage), DAMAGE_MAX);
    const float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    // Dividing by the length makes the push independent of how long dir is: 100 damage gives a
    // force of 60, and the cap of 300 damage limits it to 180. A zero direction gives no force.
    const float scale = len > 0.0f ? DAMAGE_FORCE_SCALE * amount / len : 0.0f;
    const float force[3] = {dir[0] * scale, dir[1] * scale, dir[2] * scale};
    // The body is not pushed here. The force goes out in an event, in the argument that otherwise
    // holds a position, and the hit point relative to the entity's origin travels in trDelta.
    gentity_s* ev = G_TempEntity(force, EV_PHYS_LAUNCH);
    ev->s.otherEntityNum = static_cast<uint16_t>(m_entnum);
    for (int i = 0; i < 3; ++i)
        ev->s.lerp.pos.trDelta[i] = point[i] - m_owner->r.currentOrigin[i];
}

// ---- the chassis object ----

int Phys_ObjCreateFerroxVehicle(const float* position, const float* angles, const float* velocity, const float*,
                                const PhysPreset* preset, gjk_base_t* shape)
{
    // The unnamed argument, the centre of mass, is not used here; update_parms moves the body to
    // it once the object exists.
    BodyState state{};
    std::memcpy(state.position, position, sizeof(state.position));
    AnglesToAxis(angles, state.rotation);
    std::memcpy(state.velocity, velocity, sizeof(state.velocity));
    state.mass = preset->mass;
    state.friction = preset->friction;
    state.bounce = preset->bounce;
    state.timeLastAsleep = physGlob->timeLastUpdate;
    state.sndClass = preset->type;
    state.id = -1;
    const float gravity = phys_gravity->current.value;
    // Gravity is negative along z, so the factors turn it into an upward value. At -800 a floating
    // vehicle gets 880, more than its weight, and another gets 720, so it sinks slowly.
    state.buoyancy = static_cast<int>(preset->canFloat ? gravity * -1.1f : gravity * -0.9f);
    state.underwater = 0;
    return Phys_CreateBodyFromState(PHYS_WORLD_ENTITIES, &state, shape);
}

// ---- what the server and the client read ----

int FerroxVehicle_PhysObject(const FerroxVehicle* vehicle)
{
    return vehicle->m_phys_obj;
}

float FerroxVehicle_Throttle(const FerroxVehicle* vehicle)
{
    return vehicle->m_throttle;
}

float FerroxVehicle_SteerFactor(const FerroxVehicle* vehicle)
{
    return vehicle->m_steer_factor;
}

float FerroxVehicle_ForwardVelocity(const FerroxVehicle* vehicle)
{
    return vehicle->m_forward_vel;
}

int FerroxVehicle_Flags(const FerroxVehicle* vehicle)
{
    return vehicle->m_flags;
}

// Returns a pointer into the vehicle, so that the caller can update the distance in place. Side 0
// is left and 1 is right; other values give null. The pointer is valid only as long as the vehicle
// is.
int* FerroxVehicle_TrackDistAccum(FerroxVehicle* vehicle, int side)
{
    if (side == 0)
        return &vehicle->m_trackDistAccumLeftInches;
    if (side == 1)
        return &vehicle->m_trackDistAccumRightInches;
    return nullptr;
}

bool FerroxVehicle_AmphibiousUnderwaterAdrift(const FerroxVehicle* vehicle)
{
    // Without a buoyancy box the vehicle does not float and so cannot be adrift; the same answer
    // covers one without a chassis or a tuning.
    if (!vehicle->m_phys_user_data || !vehicle->m_parameter || vehicle->m_parameter->m_buoyancybox_min[0] == 0.0f)
        return false;
    if (vehicle->m_phys_user_data->underwater <= 0)
        return false;
    // One wheel on the ground means that it can still drive, even under water.
    for (const rigid_body_constraint_wheel* w : vehicle->m_wheel_slot)
        if (w && Grounded(w))
            return false;
    return true;
}
