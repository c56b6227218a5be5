// The wheeled vehicle: a chassis body on up to six wheel constraints kept upright by a custom orientation
// constraint, shared by the server and the client of one entity through a keyed, counted pool in the
// physics arena. Its driver input stage, the controller, is embedded in it.
#pragma once

#include "bgame/bg_public.h"
#include "physics/phys_math.h"
#include "physics/rbc_wheel.h"

struct centity_s;
struct gentity_s;
struct LerpEntityStateVehicle;
struct PhysObjUserData;
struct PhysPreset;
struct gjk_base_t;
struct phys_memory_manager_new;
struct phys_memory_pool_info_list;
struct rigid_body_constraint_custom_orientation;
struct rigid_body_constraint_custom_path;
struct trajectory_t;
struct vehicle_info_t;
struct VehicleParameter;
struct XModel;

class FerroxVehicle;

constexpr int FERROX_WHEEL_SLOTS = 6;

enum WheelEffectState
{
    WHEEL_STATE_ROLLING = 0,
    WHEEL_STATE_AIRBORN = 1,
    WHEEL_STATE_PEELINGOUT = 2,
    WHEEL_STATE_SKIDDING = 3,
};

// m_flags
constexpr int FERROX_FLAG_PAUSED = 0x1;
constexpr int FERROX_FLAG_SET_UP = 0x2;
constexpr int FERROX_FLAG_SCRIPT_GOAL = 0x4;
constexpr int FERROX_FLAG_TANK = 0x10;
constexpr int FERROX_FLAG_STEPPED = 0x40;
constexpr int FERROX_FLAG_PATH_CONSTRAINT = 0x80;
constexpr int FERROX_FLAG_PATH_DRIVING = 0x100;
constexpr int FERROX_FLAG_BOOSTING = 0x200;

// m_state_flags, rebuilt every step
constexpr unsigned int FERROX_STATE_HAND_BRAKE = 0x1;
constexpr unsigned int FERROX_STATE_BRAKING = 0x2;
constexpr unsigned int FERROX_STATE_ACCELERATING = 0x4;
constexpr unsigned int FERROX_STATE_REVERSING = 0x8;
constexpr unsigned int FERROX_STATE_COASTING = 0x10;

// What the model sets in a wheel's m_wheel_flags (the library owns 0x1 to 0x4).
constexpr unsigned int FERROX_WHEEL_STEERS = 0x8;
constexpr unsigned int FERROX_WHEEL_DRIVEN = 0x10;
constexpr unsigned int FERROX_WHEEL_HAND_BRAKE = 0x20;
constexpr unsigned int FERROX_WHEEL_BRAKE = 0x40;

// The driver input stage of one vehicle: turns the latest command (or a goal point) into the vehicle's
// throttle, brake, hand brake and steer factor once per step.
class FerroxVehicleController
{
  public:
    math::Dir3 m_script_goal_position;
    float m_script_goal_radius;
    float m_script_goal_speed;
    float m_stuck_time;
    math::Dir3 m_stuck_position;
    usercmd_s m_cmd;
    int m_cmd_local_client_num;
    bool m_cmd_valid;

    void UpdateControls(FerroxVehicle& rbveh, float delta_t);
    void UpdateControlsDefault(FerroxVehicle& rbveh);
    void UpdateControlsTank(FerroxVehicle& rbveh);
    void UpdateControlsStrafeMode(FerroxVehicle& rbveh);
    void UpdateControlsTankStrafeMode(FerroxVehicle& rbveh);
    void UpdateJump(FerroxVehicle& rbveh);
    void UpdateVehicleInputs(FerroxVehicle& rbveh, float target_yaw, float target_accel, float forward_preference);
    void UpdateScriptVehicleControl(FerroxVehicle& rbveh, float delta_t);
    static float RecalibrateInputCustom(float value, float deadzone);
};

rigid_body_constraint_custom_path* path_constraint_create(gentity_s* veh);
void path_constraint_destroy(rigid_body_constraint_custom_path* constraint);

// The library's wheel set is the base: its compacted m_wheels holds the present wheels in slot order, and
// m_wheel_slot maps the six tag slots onto it (null for a slot whose tag the model lacks).
class FerroxVehicle : public rb_vehicle_model
{
  public:
    WheelEffectState m_wheel_effect_state[4];
    math::Mat43 m_wheel_orig_relpo[FERROX_WHEEL_SLOTS];
    int m_wheel_damage[FERROX_WHEEL_SLOTS];
    int m_wheel_surf_types[FERROX_WHEEL_SLOTS];
    VehicleParameter* m_parameter;
    float m_throttle;
    float m_brake;
    float m_hand_brake;
    float m_script_brake;
    float m_forward_vel;
    float m_hand_brake_friction_time;
    gentity_s* m_owner;
    int m_entnum;
    const vehicle_info_t* m_vehicle_info;
    PhysObjUserData* m_phys_user_data; // the chassis object; null while paused
    int m_phys_obj;                    // its handle; 0 while paused
    XModel* m_xmodel;
    float m_origin[3];
    float m_angles[3];
    rigid_body_constraint_custom_orientation* m_orientation_constraint;
    rigid_body_constraint_custom_path* m_vpc;
    int m_flags;
    math::Mat43 m_prev_rb_mat;
    FerroxVehicleController mVehicleController;
    float m_fake_rpm;
    int m_num_colliding_wheels;
    float m_current_side_fric_scale;
    float m_current_fwd_fric_scale;
    float m_stuck_time;
    int m_lastNetworkTime;
    int m_lastErrorReductionTime;
    float m_networkErrorOrigin[3];
    float m_networkErrorAngles[3];
    int m_trackDistAccumLeftInches;
    int m_trackDistAccumRightInches;
    int m_sfx_state_flags;
    float m_speed_scale;
    int m_boost_start_time;
    int id;
    int refcount;
    rigid_body_constraint_wheel* m_wheel_slot[FERROX_WHEEL_SLOTS];
    void* m_vci; // not used by the model

    FerroxVehicle();

    // ---- the pool ----
    // Before and after the library advances the world, for every vehicle, head first.
    static void frame_prolog_all_systems(float delta_t);
    static void frame_epilog_all_systems(float delta_t);
    // The tunings' and the vehicles' pools in the arena's plan, and their binding once it is carved.
    static bool plan(phys_memory_pool_info_list* list);
    static void bind(phys_memory_manager_new* pmm);
    // The vehicle of that id with one more reference, else a new one (always new for -1); null when the
    // arena has no room.
    static FerroxVehicle* add_vehicle(int id);
    // Drops one reference; the last one shuts the physics down and recycles the slot.
    static void remove_vehicle(FerroxVehicle* vehicle);
    // Every live vehicle takes its current parameters again.
    static void reinit_parms();
    // Live vehicles, and the active list's head (for walking with get_next).
    static int active_count();
    static FerroxVehicle* get_first();
    static FerroxVehicle* get_next(FerroxVehicle* vehicle);
    // The steering geometry needs all four corner wheels: a model without one of their tags gets no
    // wheeled model.
    static bool model_has_corner_wheels(const XModel* model);

    // ---- life cycle ----
    // Server: the owner's definition, model and pose; a null parameter means the defaults.
    void init(gentity_s* owner, VehicleParameter* parameter);
    // Client: nothing when the vehicle is already shared with the server.
    void init(int localClientNum, centity_s* owner, VehicleParameter* parameter);
    // What both forms of init share once the owner, model, parameter and pose are in.
    void init_common(int localClientNum);
    void pause_physics(bool shutdown);
    void unpause_physics();
    void _update_pause();
    // A null parameter keeps the current one.
    void update_parms(VehicleParameter* parameter, bool initialization);
    void _setup_wheels(int localClientNum);
    void set_default_pose();
    void remove_wheels();
    void set(float power_braking, float braking, float desired_speed, float acceleration, float coasting,
             float reference_wheel_radius, float steer_max_angle, float steer_speed, math::Dir3& front_point,
             float front_back_length);

    // ---- damage ----
    // A piece of the model at a damage stage; boneName 0 is no piece.
    void damage(unsigned int boneName, int damageStage);
    void destructible_damage(const char* notifyLabel, int);
    // A hit the server's pain or death handler passes on.
    void damage(int damage, const float* point, const float* dir, int meansOfDeath);

    // ---- reading ----
    math::Dir3 get_velocity() const;
    bool is_peeling_out() const;
    bool is_boosting() const;
    float get_max_speed() const;
    float get_maximum_acceleration() const;
    static float get_maximum_acceleration_factor() { return 2.0f; }
    // The wheel of a tag slot, null when absent.
    rigid_body_constraint_wheel* get_slot_wheel(int slot) const { return m_wheel_slot[slot]; }

    // ---- path modes ----
    void start_path(int mode);
    void cleanup_path();

    // ---- network smoothing (client) ----
    void update_from_network(trajectory_t& pos, trajectory_t& apos, LerpEntityStateVehicle* veh,
                             float timeDifference);
    void GetEntityPose(float* origin, float* angles, int curTime);

    // ---- one step ----
    void _update_prolog(float delta_t);
    void _update_epilog(float delta_t);
    float _get_stuck_accel_factor(float delta_t);
    void update_braking_and_acceleration();
    void update_steering(float delta_t);
    void _update_fakey_stuff(float delta_t);
    void _update_friction(float delta_t);
    void _update_orientation_constraint();
    float _calc_initial_susp_spring_k(const rigid_body_constraint_wheel* wheel) const;
};

// The tuning of a vehicle given none.
extern VehicleParameter g_default_params;
// The defaults of a tuning (what g_default_params holds).
void FerroxVehicle_DefaultParams(VehicleParameter* parameter);

// The chassis object's handle; 0 when a pool is full. centerOfMass is not used.
int Phys_ObjCreateFerroxVehicle(const float* position, const float* angles, const float* velocity,
                                 const float* centerOfMass, const PhysPreset* preset, gjk_base_t* shape);

// What the server's vehicle think and the client read of the model: its physics object (0 for none), its
// throttle and steer factor (each -1 to 1), its forward velocity and flags.
int FerroxVehicle_PhysObject(const FerroxVehicle* vehicle);
float FerroxVehicle_Throttle(const FerroxVehicle* vehicle);
float FerroxVehicle_SteerFactor(const FerroxVehicle* vehicle);
float FerroxVehicle_ForwardVelocity(const FerroxVehicle* vehicle);
int FerroxVehicle_Flags(const FerroxVehicle* vehicle);
int* FerroxVehicle_TrackDistAccum(FerroxVehicle* vehicle, int side); // 0 left, 1 right
// An amphibious vehicle with a physics object, under water, no wheel on the ground.
bool FerroxVehicle_AmphibiousUnderwaterAdrift(const FerroxVehicle* vehicle);
