// The physics world: start-up, the clock and its steps, the snapshot and drag pass, interpolated poses and
// the kinematic user bodies.
#include "game_physics/phys_world.h"

#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/frame_stretch.h"
#include "core/dvar.h"
#include "core/kx_base.h"
#include "core/kx_glue.h"
#include "core/pmem.h"
#include "core/q_angles.h"
#include "core/surface_types.h"
#include "core/telemetry.h"
#include "core/threads.h"
#include "game_physics/game_physics.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_impact.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_pose.h"
#include "game_physics/phys_query.h"
#include "physics/phys_broad_phase.h"
#include "physics/phys_budget.h"
#include "physics/phys_gjk_cache.h"
#include "physics/phys_sweep_and_prune.h"
#include "physics/physics_system.h"
#include "vehicle/ferrox_vehicle.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

// Turns the game's millisecond clock into library steps. Phys_Init makes the arena and hooks the
// library up once; from then on Phys_RunToTime picks a step length and UpdateRigidBody runs the
// step in a fixed order: queued impulses, pose snapshot and drag, vehicles, library, vehicles
// again. Each record keeps its pose from before the step, and physGlob keeps the two clock times
// and the blend fraction with which the pose getters mix old and new. physGlob must exist before
// records are touched, and the console variables must be registered before the first step.
const dvar_s* phys_gravity;
const dvar_s* phys_bulletUpBias;
const dvar_s* phys_bulletSpinScale;
const dvar_s* phys_msecstep;
const dvar_s* phys_drawcontacts;
const dvar_s* phys_drawCollisionWorld;
const dvar_s* phys_drawCollisionObj;
const dvar_s* phys_drawAwake;
const dvar_s* phys_drawDebugInfo;
const dvar_s* phys_drawFerroxVehicle;
const dvar_s* phys_terrain_collision;
const dvar_s* phys_interBodyCollision;
const dvar_s* phys_entityCollision;
const dvar_s* phys_vehicleFriction;
const dvar_s* phys_ragdoll_self_collision;
const dvar_s* phys_ragdoll_joint_damp_scale;
const dvar_s* phys_frictionScale;
const dvar_s* phys_dragLinear;
const dvar_s* phys_dragAngular;
const dvar_s* phys_userRigidBodies;
const dvar_s* phys_waterDragLinear;
const dvar_s* phys_waterDragAngular;
const dvar_s* phys_maxFloatTime;
const dvar_s* phys_floatTimeVariance;
const dvar_s* phys_buoyancyRippleFrequency;
const dvar_s* phys_buoyancyRippleVariance;
const dvar_s* phys_buoyancyFastComputation;
const dvar_s* debug_trace;

// A non-null m_memory_buffer also marks the arena as taken: MakeArena sizes and allocates it only
// while that pointer is null.
phys_memory_manager_new g_pmm;
char* G_PHYSICS_MEMORY_BUFFER;
int G_PHYSICS_MEMORY_BUFFER_SIZE;

namespace
{
// Guards the one-time half of Phys_Init; the clocks, the collision callback and the sound aliases
// are redone on each call.
bool physInited;

// The arena's size is a multiple of this.
constexpr int PHYS_ARENA_ROUNDING = 32;
// User bodies take their records from this same pool, so they count against it along with the
// other objects.
constexpr int PHYS_OBJECT_RECORD_COUNT = 234;
// The library's longest sub-step, so that every update is one sub-step.
constexpr float PHYS_MAX_DELTA_T = 1.0f;
constexpr int PHYS_VELOCITY_ITERATIONS = 8;
// No step reaches the library longer than this, and no drag acts for longer.
constexpr float PHYS_MAX_STEP = 0.1f;
// Variable steps are clamped to this many milliseconds.
constexpr int PHYS_MIN_VARIABLE_STEP_MSEC = 1;
// Equal to PHYS_MAX_STEP (100 ms is 0.1 s), so the cap in UpdateRigidBody does not shorten a
// variable step further.
constexpr int PHYS_MAX_VARIABLE_STEP_MSEC = 100;
// Angular drag acts as if no body spun faster than this (rad/s).
constexpr float PHYS_DRAG_MAX_ANGULAR_SPEED = 8.0f;
// The frame timer starts its capture once a scene has this many entities or effects.
constexpr int PHYS_CAPTURE_MIN_ENTITIES = 10;
constexpr int PHYS_CAPTURE_MIN_EFFECTS = 4;
// The last timer slot, which times a whole Phys_RunToTime call and is written directly by
// FrameTimerStart and FrameTimerStop.
constexpr int PHYS_FRAME_TIMER = PHYS_PROFTIMER_COUNT - 1;

// A player's user body: a capsule along z from 25 to 65 above the origin, of flesh.
constexpr float USER_BODY_CENTRE_Z = 45.0f;
constexpr float USER_BODY_RADIUS = 15.0f;
// Half of the straight part only, without the round caps: 45 - 5 - 15 = 25 and 45 + 5 + 15 = 65.
constexpr float USER_BODY_HALF_LENGTH = 5.0f;
constexpr int USER_BODY_SURFACE_TYPE = 7;

// Telemetry counters of the arena and of the library's pools in use.
constexpr int BLACKBOX_PHYS_MEMORY = 27;

// Pending impulses; nothing queues one yet.
struct PhysImpulse
{
    // Resolved with Phys_GetUserData when the queue is drained, not when it is filled, so it must
    // still name a record at the next step.
    int id;
    float point[3];
    // Scaled by 0.001 on its way to the body.
    float force[3];
};
constexpr int PHYS_IMPULSE_CACHE_COUNT = 16;
PhysImpulse gImpulseCache[PHYS_IMPULSE_CACHE_COUNT];
// Entries in use at the front of the array; a step sets it back to zero once it has applied them.
int gImpulseCacheNum;

// The run's summary. An entity's object is often destroyed where it comes to rest (a script physics
// object becomes stationary) and a new one made when something pushes it again: that new object is the
// entity woken, so the ids whose last object went at rest are remembered.
int s_objectsMade;
// Counts both kinds of waking: a live body seen awake after being asleep, and a new object for an
// id in s_idRested. Starting a level does not clear these totals.
int s_objectsWoken;
int s_objectsRested;
// Indexed by record slot, not by id. Slots are used again, so Phys_NoteObjectMade must clear the
// entry or a new object would inherit the sleep state of the last one.
bool s_wasAsleep[PHYS_OBJ_HANDLE_SLOTS];
constexpr int PHYS_SUMMARY_IDS = 4096;
bool s_idRested[PHYS_SUMMARY_IDS];

// Bounds check for s_idRested. An id of -1 (no id) or of 4096 and above is left out of the
// rested-id bookkeeping.
bool SummaryId(int id)
{
    return id >= 0 && id < PHYS_SUMMARY_IDS;
}

math::Dir3 Dir3Of(const float* v)
{
    return math::Dir3(v[0], v[1], v[2]);
}

// The pointers are null until this has run, and the step and drag code reads them without a check,
// so it has to come before any stepping.
void RegisterDvars()
{
    phys_gravity =
        Dvar_RegisterFloat("phys_gravity", -800.0f, -FLT_MAX, FLT_MAX, 0, "Physics gravity in units/sec^2.");
    phys_bulletUpBias = Dvar_RegisterFloat("phys_bulletUpBias", 0.5f, 0.0f, 2.0f, 0,
                                           "Up Bias for the direction of the bullet impact.");
    phys_bulletSpinScale =
        Dvar_RegisterFloat("phys_bulletSpinScale", 3.0f, 0.01f, 100.0f, 0,
                           "Scale of the effective offset from the center of mass for the bullet impacts.");
    // Zero, the default, makes Phys_RunToTime take one variable step per call; a positive value is
    // the length of a fixed step.
    phys_msecstep = Dvar_RegisterInt("phys_msecstep", 0, 0, 1000, 0,
                                     "Physics simulation update increment in milliseconds");
    phys_drawcontacts = Dvar_RegisterBool("phys_drawcontacts", false, 0, "Debug draw contact points");
    phys_drawCollisionWorld = Dvar_RegisterBool("phys_drawCollisionWorld", false, 0,
                                                "Debug draw collision brushes and terrain triangles");
    phys_drawCollisionObj = Dvar_RegisterBool("phys_drawCollisionObj", false, 0,
                                              "Debug draw collision geometry for each physics object");
    phys_drawAwake = Dvar_RegisterBool("phys_drawAwake", false, 0,
                                       "Debug draw a box indicating which bodies are disabled");
    phys_drawDebugInfo =
        Dvar_RegisterBool("phys_drawDebugInfo", false, 0, "Print info about the physics objects");
    phys_drawFerroxVehicle =
        Dvar_RegisterBool("phys_drawFerroxVehicle", false, 0, "Print info about the ferrox vehicles");
    phys_terrain_collision = Dvar_RegisterBool("phys_terrain_collision", true, 0,
                                               "Disable to turn off all collision with the world");
    phys_interBodyCollision = Dvar_RegisterBool("phys_interBodyCollision", true, 0,
                                                "Disable to turn off all inter-body collisions");
    phys_entityCollision =
        Dvar_RegisterBool("phys_entityCollision", true, 0, "Enable to turn on entity collision.");
    phys_vehicleFriction = Dvar_RegisterFloat("phys_vehicleFriction", 0.1f, 0.0f, 2.0f, 0,
                                              "Default vehicle friction with the world and other ents.");
    phys_ragdoll_self_collision =
        Dvar_RegisterBool("phys_ragdoll_self_collision", true, 0, "Enables self collision for ragdolls.");
    phys_ragdoll_joint_damp_scale = Dvar_RegisterFloat("phys_ragdoll_joint_damp_scale", 0.04f, 0.0f, FLT_MAX,
                                                       0, "Sets the phys joint damp for ragdolls.");
    phys_frictionScale = Dvar_RegisterFloat("phys_frictionScale", 1.0f, 0.0f, FLT_MAX, 0,
                                            "Scales the amount of physics friction globally.");
    phys_dragLinear = Dvar_RegisterFloat("phys_dragLinear", 0.03f, 0.0f, FLT_MAX, 0,
                                         "The amount of linear drag, applied globally");
    phys_dragAngular = Dvar_RegisterFloat("phys_dragAngular", 0.5f, 0.0f, FLT_MAX, 0,
                                          "The amount of angular drag, applied globally");
    phys_userRigidBodies = Dvar_RegisterBool("phys_userRigidBodies", true, 0, "Enables user rigid bodies.");
    // The water drags are zero or negative, while phys_dragLinear and phys_dragAngular are zero or
    // positive and get their minus sign where they are applied.
    phys_waterDragLinear = Dvar_RegisterFloat("phys_waterDragLinear", -1.0f, -FLT_MAX, 0.0f, 0,
                                              "The amount of linear drag for buoyant objects");
    phys_waterDragAngular = Dvar_RegisterFloat("phys_waterDragAngular", -2.0f, -FLT_MAX, 0.0f, 0,
                                               "The amount of angular drag for buoyant objects");
    phys_maxFloatTime = Dvar_RegisterInt("phys_maxFloatTime", 180000, 0, 2147483647, 0,
                                         "Maximum time objects can float (in ms)");
    phys_floatTimeVariance = Dvar_RegisterInt("phys_floatTimeVariance", 30000, 0, 2147483647, 0,
                                              "Variance in time (in ms) objects will float for");
    phys_buoyancyRippleFrequency =
        Dvar_RegisterInt("phys_buoyancyRippleFrequency", 3000, 0, 2147483647, 0,
                         "How often (in ms) floating objects will play the ripple fx");
    phys_buoyancyRippleVariance = Dvar_RegisterInt("phys_buoyancyRippleVariance", 2000, 0, 2147483647, 0,
                                                   "How late (in ms) the ripple fx can be played");
    phys_buoyancyFastComputation =
        Dvar_RegisterBool("phys_buoyancyFastComputation", false, 0, "Simplify the buoyancy calculations");
    debug_trace =
        Dvar_RegisterInt("debug_trace", 0, 0, 2147483647, 0, "Does a trace and draws the hit point");
}

// The table has one row per unordered pair of surface types, so the arguments may come in either
// order. It writes through G_BPM, which must be set by then.
void SetSurfacePair(int a, int b, float friction, float bounce, unsigned int priority, bool noOverflowError)
{
    if (a > b)
        std::swap(a, b);
    // Triangular index, valid only with a <= b. The pair (32, 31) is swapped to a = 31, b = 32 and
    // lands in row 32 * 33 / 2 + 31 = 559; without the swap it would hit the row of another pair.
    phys_surface_type_info& row = G_BPM->g_surface_type_info_database[b * (b + 1) / 2 + a];
    row.m_friction_coef = friction;
    row.m_bounce_coef = bounce;
    row.m_solver_priority = priority;
    row.m_no_overflow_error = noOverflowError;
}

// Writes only the pairs that involve surface 31 or 32: three among themselves and 31 * 2 against
// surfaces 0 to 30, 65 rows in all. Pairs within 0 to 30 are left as they were.
void WriteMaterialTable()
{
    SetSurfacePair(31, 31, 0.4f, 0.1f, 0, true);
    SetSurfacePair(31, 32, 0.5f, 0.1f, 0, true);
    SetSurfacePair(32, 32, 0.5f, 0.1f, 0, true);
    for (int i = 0; i <= 30; ++i)
    {
        const float friction = Com_SurfaceFrictionScale(i);
        const float bounce = Com_SurfaceBounceScale(i);
        SetSurfacePair(i, 31, friction, bounce, 1, false);
        SetSurfacePair(i, 32, friction, bounce, 1, false);
    }
}

// Carves the arena by the plan of Phys_BuildMemoryPlan. The binds and inits below follow the
// plan's order, and a pool added to one must be added at the same place in the other, since the
// size and the padding were worked out for that order.
void MakeArena()
{
    phys_memory_pool_info_list list;
    if (!Phys_BuildMemoryPlan(&list))
        Com_Error(ERR_FATAL, "Physics memory plan has more than %d entries", PHYS_MEMORY_POOL_INFO_COUNT);
    Sys_SetAllocName("Physics");
    // Skipped when a buffer is already held, as after a test reset that kept it; the pools are
    // then carved into the same block again.
    if (!g_pmm.m_memory_buffer)
    {
        if (!g_pmm.calc_size(list))
            Com_Error(ERR_FATAL, "Physics memory plan does not fit 32 bits");
        // Rounds up to a multiple of 32; the mask works because 32 is a power of two. A plan of
        // 1000 bytes gives (1000 + 31) & ~31 = 1024.
        const int size = (g_pmm.m_memory_buffer_size + PHYS_ARENA_ROUNDING - 1) & ~(PHYS_ARENA_ROUNDING - 1);
        void* buffer = kxMemAlloc(static_cast<unsigned int>(size),
                                  static_cast<unsigned int>(g_pmm.m_memory_buffer_alignment), KX_ALLOC_MEM1);
        g_pmm.set_buffer(buffer, size);
    }
    phys_geom_pools_bind(&g_pmm);
    FerroxVehicle::bind(&g_pmm);
    auto_rigid_body::bind(&g_pmm);
    physGlob->objects.m_pmm = &g_pmm;
    phys_mem_info pmi = phys_budget_mem_info();
    broad_phase_memory_info bpmi = phys_budget_broad_phase_info();
    broad_phase_system_init(bpmi, g_pmm);
    phys_sys::phys_init(pmi, g_pmm);
    G_PHYSICS_MEMORY_BUFFER = g_pmm.m_allocater.allocate(
        PHYS_BUDGET_STEP_SCRATCH_SIZE, PHYS_BUDGET_STEP_SCRATCH_ALIGNMENT, "G_PHYSICS_MEMORY_BUFFER");
    // Size and pointer go together, so users of the scratch never see a null buffer with a
    // non-zero size.
    G_PHYSICS_MEMORY_BUFFER_SIZE = G_PHYSICS_MEMORY_BUFFER ? PHYS_BUDGET_STEP_SCRATCH_SIZE : 0;
}

// Samples the pools at the start of each Phys_RunToTime, before its step, so the figures are those
// left by earlier steps and by objects made or destroyed since.
void ReportHighWaterMarks()
{
    // The position in this list fixes the counter number: entry 0 reports to 28 and the last,
    // entry 11, to 39. Reordering or inserting an entry moves the later counters.
    const int inUse[] = {
        phys_sys::get_rigid_body_alloc_count(),
        phys_sys::get_user_rigid_body_alloc_count(),
        phys_sys::get_rbc_point_alloc_count(),
        phys_sys::get_rbc_hinge_alloc_count(),
        phys_sys::get_rbc_dist_alloc_count(),
        phys_sys::get_rbc_ragdoll_alloc_count(),
        phys_sys::get_rbc_wheel_alloc_count(),
        phys_sys::get_rbc_angular_actuator_alloc_count(),
        phys_sys::get_rbc_upright_alloc_count(),
        phys_sys::get_rbc_contact_alloc_count(),
        phys_sys::get_rbc_custom_orientation_alloc_count(),
        phys_sys::get_rbc_custom_path_alloc_count(),
    };
    for (int i = 0; i < static_cast<int>(std::size(inUse)); ++i)
        Blackbox_HighWaterMark(BLACKBOX_PHYS_MEMORY + 1 + i, inUse[i]);
    // Bytes carved so far, padding included: the distance from the arena's start to its cursor.
    Blackbox_HighWaterMark(BLACKBOX_PHYS_MEMORY, static_cast<int>(g_pmm.m_allocater.m_buffer_cur -
                                                                  g_pmm.m_allocater.m_buffer_start));
}

// Runs first in the step, so that the forces are in the bodies' sums when the library advances. An
// entry whose record has no body is dropped, not kept for later.
void Phys_AddCacheImpulses()
{
    for (int i = 0; i < gImpulseCacheNum; ++i)
    {
        const PhysImpulse& impulse = gImpulseCache[i];
        rigid_body* body = Phys_GetUserData(impulse.id)->body;
        if (body)
            body->add_force(0.001f * Dir3Of(impulse.force), Dir3Of(impulse.point), 1.0f);
    }
    gImpulseCacheNum = 0;
}

// Every allocated record, most recently taken first.
void Ferrox_ForEachBody(void (*fn)(PhysObjUserData&, float), float dt)
{
    for (PhysObjUserData* record : physGlob->objects)
        fn(*record, dt);
}

// There is one stamp, so a nested start would lose the outer time. Phys_RunToTime has no early
// return between start and stop, and must keep it that way.
void FrameTimerStart()
{
    cdl_proftimer& timer = phys_proftimers[PHYS_FRAME_TIMER];
    timer.stamp = OSGetTime();
    ++timer.calls;
}

void FrameTimerStop()
{
    cdl_proftimer& timer = phys_proftimers[PHYS_FRAME_TIMER];
    timer.value += OSGetTime() - timer.stamp;
}

// The snapshot pass's note of a body falling asleep or waking.
void NoteSleep(const PhysObjUserData& record)
{
    const bool asleep = (record.body->m_flags & RB_FLAG_ASLEEP) != 0;
    bool& was = s_wasAsleep[record.slot];
    if (was && !asleep)
        ++s_objectsWoken;
    if (!was && asleep)
        ++s_objectsRested;
    was = asleep;
}
} // namespace

// Phys_Init and Phys_LevelLoaded both call this, so either may come first; once physGlob is set,
// further calls do nothing.
void Phys_StaticInit()
{
    if (physGlob)
        return;
    void* mem = PMem_AllocNamed(sizeof(PhysGlob), 32, PHYS_MEM1, PHYS_ALLOC_HIGH, "physGlob", TRACK_PHYSICS);
    physGlob = ::new (mem) PhysGlob{};
}

bool Phys_BuildMemoryPlan(phys_memory_pool_info_list* list)
{
    using record_slot = phys_free_list<PhysObjUserData>::T_internal;
    // The chain stops at the first part that does not fit and leaves the list half filled, so a
    // caller must not use it after false. The records' entry takes the size and alignment of the
    // free list's own slot, which is what gets carved, not those of the bare record.
    return phys_geom_pools_plan(list) && FerroxVehicle::plan(list) && auto_rigid_body::plan(list) &&
           list->add(phys_free_list<PhysObjUserData>::slot_size(), static_cast<int>(alignof(record_slot)),
                     PHYS_OBJECT_RECORD_COUNT, true) &&
           phys_budget_plan(list);
}

// Draws on the same budget functions as MakeArena, so the figures match those the arena is built
// from.
void setup_mem_info(phys_mem_info& pmi, broad_phase_memory_info& bpmi)
{
    pmi = phys_budget_mem_info();
    bpmi = phys_budget_broad_phase_info();
}

void Phys_Init()
{
    COM_TRACE_CALL();
    Phys_StaticInit();
    physGlob->timeLastSnapshot = 0;
    physGlob->timeLastUpdate = 0;
    // Cleared at each start, so whoever wants collision callbacks has to register again after
    // Phys_Init.
    physGlob->collisionCallback = nullptr;
    Phys_InitSoundAliases();
    // A later start ends here and keeps the arena, the console variables and the library's
    // settings from the first.
    if (physInited)
        return;
    physInited = true;
    RegisterDvars();
    Phys_EffectsInit();
    // Needs the console variables and physGlob in place. The library settings and the material
    // table come after it, because it sets up the library and the broad phase they belong to.
    MakeArena();

    phys_sys::set_collision_callback(Phys_CollisionCallback);
    phys_sys::set_max_delta_t(PHYS_MAX_DELTA_T);
    phys_sys::set_v_tol(PHYS_VELOCITY_ITERATIONS);
    phys_proftimer_callbacks callbacks{};
    callbacks.proftimer_start = proftimer_start;
    callbacks.proftimer_stop = proftimer_stop;
    callbacks.profcounter_add = nullptr;
    phys_sys::set_phys_proftimer_callbacks(callbacks);
    phys_sys::set_cpi_params_callback(set_cpi_params);
    set_bp_standard_query();
    WriteMaterialTable();
}

// Starts both clocks at the level's time, so that the first step covers only the time since
// loading. With the clocks left at 0, a first run at 50016 would see 50016 ms to catch up instead
// of 16 for a level loaded at 50000.
void Phys_LevelLoaded(int time)
{
    COM_TRACE_CALL_ARGS("%i", time);
    Phys_StaticInit();
    physGlob->timeLastSnapshot = time;
    physGlob->timeLastUpdate = time;
    physGlob->timeNowLerpFrac = 1.0f;
}

// Nothing is freed here: objects go with their owners (Phys_ObjDestroy), the worlds with the level.
void Phys_Shutdown() {}

// With fixed steps the simulation runs ahead of timeNow and callers blend back to it; with a
// variable step it ends on timeNow and no blending is needed.
void Phys_RunToTime(int timeNow)
{
    COM_FRAME_STRETCH(COM_FRAME_STRETCH_PHYSICS_STEP);
    FrameTimerStart();
    auto_rigid_body::update();
    ReportHighWaterMarks();
    PhysGlob& glob = *physGlob;
    const int step = phys_msecstep->current.integer;
    if (step > 0)
    {
        // When the last step already reaches timeNow, nothing is simulated and only the blend
        // fraction below moves on.
        if (glob.timeLastUpdate < timeNow)
        {
            // Must be set before the step: UpdateRigidBody saves the poses as they are at this
            // time.
            glob.timeLastSnapshot = glob.timeLastUpdate;
            // The smallest multiple of step that is strictly greater than the elapsed time. With
            // step 50, a last update at 1000 and now 1020, span is (20 / 50 + 1) * 50 = 50 and the
            // clock goes to 1050; an elapsed 100 gives 150. The span is handed over as a single
            // step, not as several.
            const int span = ((timeNow - glob.timeLastUpdate) / step + 1) * step;
            UpdateRigidBody(static_cast<float>(span) * 0.001f);
            glob.timeLastUpdate += span;
        }
    }
    else
    {
        glob.timeLastSnapshot = glob.timeLastUpdate;
        const int d = timeNow - glob.timeLastUpdate;
        if (d != 0)
        {
            // A gap of 250 ms is simulated as 100 ms and the rest is dropped, because the clock
            // still jumps to timeNow. If time went backwards, d is negative and becomes a 1 ms
            // step.
            const int msec = std::clamp(d, PHYS_MIN_VARIABLE_STEP_MSEC, PHYS_MAX_VARIABLE_STEP_MSEC);
            UpdateRigidBody(static_cast<float>(msec) * 0.001f);
            glob.timeLastUpdate = timeNow;
        }
    }
    // The second test also keeps the division from being by zero, as both times are equal after a
    // level load until the first step.
    if (step > 0 && glob.timeLastUpdate > glob.timeLastSnapshot)
    {
        // With the snapshot at 1000, the update at 1050 and now 1020, the fraction is 20 / 50 =
        // 0.4.
        const float frac = static_cast<float>(timeNow - glob.timeLastSnapshot) /
                           static_cast<float>(glob.timeLastUpdate - glob.timeLastSnapshot);
        glob.timeNowLerpFrac = std::clamp(frac, 0.0f, 1.0f);
    }
    else
    {
        glob.timeNowLerpFrac = 1.0f;
    }
    FrameTimerStop();
}

// Holds the update lock for the whole step and expects the caller to be in lock step, which it
// asserts.
void UpdateRigidBody(float dt)
{
    Sys_AssertLockStep();
    CriticalSectionLock lock(CRITSECT_PHYSICS_UPDATE);
    Phys_AddCacheImpulses();
    proftimer_start(phys_proftimer_buoyancy);
    // Has to come before the library advances: it saves the old poses that the step is about to
    // change, and adds the drag that the step is to use. It gets the uncapped dt and caps it
    // itself.
    Ferrox_ForEachBody(Phys_BodyGrabSnapshotFerrox, dt);
    proftimer_stop(phys_proftimer_buoyancy);
    dt = std::min(dt, PHYS_MAX_STEP);
    // The scratch is lent only for the advance and the vehicle calls around it, and is taken back
    // afterwards.
    phys_sys::solver_memory_buffer_set(G_PHYSICS_MEMORY_BUFFER, G_PHYSICS_MEMORY_BUFFER_SIZE);
    FerroxVehicle::frame_prolog_all_systems(dt);
    phys_sys::phys_frame_advance(dt);
    FerroxVehicle::frame_epilog_all_systems(dt);
    phys_sys::solver_memory_buffer_nullify();
    broad_phase_update_gjk_cache();
    process_destructible_hits();
}

void Phys_BodyGrabSnapshotFerrox(PhysObjUserData& record, float dt)
{
    const float dtc = std::min(dt, PHYS_MAX_STEP);
    rigid_body* body = record.body;
    const math::Mat43& m = body->m_mat;
    const math::Dir3& w = toDir3(record.cg2rb.w);
    // Takes the body's position back to the object's origin by turning the offset into the world
    // and adding it. For a user body the offset is (0, 0, -45) and the body sits 45 above the
    // player's position, so the sum is that position again.
    const math::Dir3 origin = ((w[0] * m.x + w[1] * m.y) + w[2] * m.z) + toDir3(m.w);
    const math::Dir3* axes[3] = {&m.x, &m.y, &m.z};
    for (int r = 0; r < 3; ++r)
    {
        record.savedPos[r] = origin[static_cast<unsigned long>(r)];
        for (unsigned long c = 0; c < 3; ++c)
            record.savedRot[r][c] = (*axes[r])[c];
    }
    NoteSleep(record);
    // A user body is moved by its target, so it gets no drag, water or priority work. The return
    // stands after the snapshot because its pose is still saved for blending.
    if (body->m_flags & RB_FLAG_USER)
        return;

    const float mass = 1.0f / body->m_inv_mass;
    // The mass factor makes light and heavy bodies slow down alike. With the default 0.03 and a
    // step of 0.05 s, the term is 0.0015 of the body's momentum, against its motion.
    body->m_force_sum += -(phys_dragLinear->current.value * dtc * mass) * body->m_t_vel;

    math::Dir3 omega = body->m_a_vel;
    const float lengthSq = math::AbsSquared(omega);
    // Compares squares so that the root is taken only when needed. A spin of 16 rad/s is scaled by
    // 8 / 16 to 8; only this copy is changed, not the body's own velocity.
    if (lengthSq > PHYS_DRAG_MAX_ANGULAR_SPEED * PHYS_DRAG_MAX_ANGULAR_SPEED)
        omega *= PHYS_DRAG_MAX_ANGULAR_SPEED / std::sqrt(lengthSq);
    // The world inertia applied to omega: into the body's axes, through the moments, and back.
    const math::Dir3 local(math::Dot(omega, m.x), math::Dot(omega, m.y), math::Dot(omega, m.z));
    const math::Dir3& inv = body->m_inv_inertia;
    // The body stores inverse moments, so dividing by them multiplies by the moments.
    const math::Dir3 momentLocal(local[0] / inv[0], local[1] / inv[1], local[2] / inv[2]);
    const math::Dir3 moment = (momentLocal[0] * m.x + momentLocal[1] * m.y) + momentLocal[2] * m.z;
    body->m_torque_sum += -(phys_dragAngular->current.value * dtc) * moment;
    // A vehicle's chassis floats by its own buoyancy box, which the wheeled model keeps.
    if (!record.vehicle)
        Phys_ObjWaterStep(record, dtc, moment);

    // Both timers grow by the capped step, and before Phys_ReEvalPriority so that it sees this
    // step's time included.
    record.m_time_since_last_event += dtc;
    record.m_time_since_last_reeval += dtc;
    Phys_ReEvalPriority(record);
}

// Besides the collision work, this starts the frame timer's capture the first time the scene is
// busy enough. The capture flag keeps later calls from clearing the figures again.
void Phys_CollisionCallback()
{
    cdl_proftimer& frame = phys_proftimers[PHYS_FRAME_TIMER];
    const PhysGlob& glob = *physGlob;
    if ((glob.objects_by_world[PHYS_WORLD_ENTITIES].m_count >= PHYS_CAPTURE_MIN_ENTITIES ||
         glob.objects_by_world[PHYS_WORLD_EFFECTS].m_count >= PHYS_CAPTURE_MIN_EFFECTS) &&
        !frame.capture)
    {
        frame.capture = true;
        frame.avr = 0;
        frame.tot = 0;
        frame.capture_count = 0;
        for (uint64_t& mx : frame.mx)
            mx = 0;
    }
    // The same block that UpdateRigidBody lends to the solver, so nothing meant to last should be
    // left in it.
    broad_phase_process(G_PHYSICS_MEMORY_BUFFER, G_PHYSICS_MEMORY_BUFFER_SIZE);
    prop_system_collision_process();
    Phys_EffectsProcess();
}

// ---- poses ----

int Phys_ObjGetSnapshot(int id, float* pos, float (*axis)[3])
{
    const PhysObjUserData* record = Phys_GetUserData(id);
    std::memcpy(pos, record->savedPos, sizeof(record->savedPos));
    std::memcpy(axis, record->savedRot, sizeof(record->savedRot));
    return physGlob->timeLastSnapshot;
}

// With variable steps the newest pose is already that of the current time and is returned as it
// is. With fixed steps, an old x of 10 and a new x of 20 at fraction 0.4 give 14.
void Phys_ObjGetInterpolatedState(int id, float* origin, float* quat)
{
    float newPos[3];
    float newAxis[3][3];
    Phys_ObjGetPosition(id, newPos, newAxis);
    if (phys_msecstep->current.integer <= 0)
    {
        std::memcpy(origin, newPos, sizeof(newPos));
        AxisToQuat(newAxis, quat);
        return;
    }
    float oldPos[3];
    float oldAxis[3][3];
    Phys_ObjGetSnapshot(id, oldPos, oldAxis);
    const float frac = physGlob->timeNowLerpFrac;
    for (int i = 0; i < 3; ++i)
        origin[i] = oldPos[i] + frac * (newPos[i] - oldPos[i]);
    float oldQuat[4];
    float newQuat[4];
    AxisToQuat(oldAxis, oldQuat);
    AxisToQuat(newAxis, newQuat);
    QuatLerp(oldQuat, newQuat, frac, quat);
    // A linear blend of two unit quaternions is in general shorter than one, so it has to be
    // brought back to unit length.
    Vec4Normalize(quat);
}

// ---- user bodies ----

int Phys_CreateUserBody(const float* position, int id)
{
    if (!physGlob || !g_physics_system)
        return 0;
    CriticalSectionLock lock(CRITSECT_PHYSICS);
    // -1 is no id: every such call makes a body of its own.
    if (id != -1)
    {
        for (PhysObjUserData* record : physGlob->objects)
        {
            if (record->id == id)
            {
                // A known id gains a reference and keeps its body where it is: position is not
                // applied on this path.
                ++record->refcount;
                return Phys_GetHandle(record);
            }
        }
    }
    user_rigid_body* body = phys_sys::create_user_rigid_body(1);
    if (!body)
    {
        Com_PrintWarning(20, "Maximum number of physics bodies exceeded \n");
        return 0;
    }
    PhysObjUserData* record = Phys_CreateUserData(PHYS_WORLD_ENTITIES);
    if (!record)
    {
        phys_sys::destroy(body);
        return 0;
    }
    const float centre[3] = {0.0f, 0.0f, USER_BODY_CENTRE_Z};
    gjk_base_t* geom =
        create_capsule_gjk_geom(centre, USER_BODY_RADIUS, USER_BODY_HALF_LENGTH, 2,
                                phys_geom_id(PHYS_GEOM_ID_USER_BODY, static_cast<unsigned int>(record->slot)),
                                USER_BODY_SURFACE_TYPE, false);
    if (!geom)
    {
        Phys_DestroyUserData(PHYS_WORLD_ENTITIES, record);
        phys_sys::destroy(body);
        return 0;
    }
    // Fills the local bounds that the next line reads. Their midpoint c is (0, 0, 45) for this
    // capsule.
    geom->comp_aabb_loc();
    const math::Dir3 c = 0.5f * (geom->m_aabb_mn_loc + geom->m_aabb_mx_loc);
    record->cg2rb = PHYS_IDENTITY_MATRIX;
    record->cg2rb.w = -c;
    record->m_gjk_geom = geom;
    // Starts both timers just past their limits, so that neither wait applies to a new body. The
    // snapshot pass does not advance them for user bodies.
    record->m_time_since_last_event = phys_impact_silence_window->current.value + 0.01f;
    record->m_time_since_last_reeval = phys_reeval_frequency->current.value + 0.01f;
    record->m_flags = 0;

    // The body keeps a pointer to its first target; setPosition moves it onto the body's own copy.
    math::Mat43 target = PHYS_IDENTITY_MATRIX;
    target.w = Dir3Of(position) + c;
    body->set(&target);
    // Without this call the body would go on pointing at target, a local that is gone once this
    // function returns.
    body->setPosition(&target);
    body->m_userdata = record;
    body->set_mass(1.0f);
    body->m_flags |= RB_FLAG_KEEP_AWAKE;

    record->body = body;
    record->refcount = 1;
    record->id = id;
    gjk_geom_epilog(*record);
    // Takes the first free entry. If there is none, the body is left out of this table but is
    // otherwise complete, and its handle is still returned.
    for (PhysObjUserData*& listed : physGlob->userRigidBodies)
    {
        if (!listed)
        {
            listed = record;
            break;
        }
    }
    return Phys_GetHandle(record);
}

// The handle must come from Phys_CreateUserBody, since the cast below is not checked. The target
// is always upright.
void Phys_SetUserBody(int body, const float* position)
{
    PhysObjUserData* record = Phys_GetUserData(body);
    math::Mat43 target = PHYS_IDENTITY_MATRIX;
    // The stored offset is -c, so subtracting it adds c: a player at z 100 puts the body's centre
    // at 145.
    target.w = Dir3Of(position) - toDir3(record->cg2rb.w);
    static_cast<user_rigid_body*>(record->body)->setPosition(&target);
}

// ---- the run's summary ----

void Phys_NoteObjectMade(const PhysObjUserData& record)
{
    ++s_objectsMade;
    s_wasAsleep[record.slot] = false;
    // The id's last object went at rest, so this one counts as its waking. The mark is cleared so
    // that the same rest is not counted twice.
    if (SummaryId(record.id) && s_idRested[record.id])
    {
        s_idRested[record.id] = false;
        ++s_objectsWoken;
    }
}

void Phys_NoteObjectGone(const PhysObjUserData& record)
{
    // Uses the sleep state seen by the last snapshot and also writes false, so an id whose object
    // went while awake loses any older mark.
    if (SummaryId(record.id))
        s_idRested[record.id] = s_wasAsleep[record.slot];
}

PhysObjectCounts Phys_GetObjectCounts()
{
    // The last figure is how many times objects came to rest, not how many are asleep now.
    return {s_objectsMade, s_objectsWoken, s_objectsRested};
}

#ifdef BRANDVELL_TEST_HOOKS
// Whether a block taken from the high end of a bank is still taken.
static bool HeldInPhysicalMemory(const void* block)
{
    for (const PhysicalMemory* bank : {&g_mem, &g_mem2})
    {
        const uint8_t* p = static_cast<const uint8_t*>(block);
        // Blocks from the high end lie at or above that end's position. With the position at 700,
        // a block at offset 750 is still held and one at 650 is not. A pointer in neither bank,
        // null included, counts as not held.
        if (p >= bank->buf && p < bank->buf + bank->size)
            return static_cast<uint32_t>(p - bank->buf) >= bank->prim[PHYS_ALLOC_HIGH].pos;
    }
    return false;
}

void Phys_ResetForTest(bool physicalMemoryGoesToo)
{
    // Worked out first, while the arena pointer is intact; objects are destroyed only if both
    // their arena and physGlob are still held.
    const bool arenaHeld = g_pmm.m_memory_buffer && HeldInPhysicalMemory(g_pmm.m_memory_buffer);
    if (physInited && arenaHeld && physGlob && HeldInPhysicalMemory(physGlob))
    {
        // Leaves one reference on each record, so that shared bodies go with a single destroy
        // call.
        for (PhysObjUserData* record : physGlob->objects)
            record->refcount = 1;
        // Starts again from the list's head each time, because destroying a record takes it out of
        // the list being walked.
        while (physGlob->objects.m_first_allocated_slot)
        {
            PhysObjUserData* record = *physGlob->objects.begin();
            Phys_ObjDestroy(record->world, Phys_GetHandle(record));
        }
    }
    Phys_ResetHandlesForTest();
    if (physGlob && HeldInPhysicalMemory(physGlob))
    {
        // Rebuilt in place, since Phys_StaticInit does not allocate while physGlob is set.
        // Otherwise the pointer is dropped and the next start takes new memory.
        physGlob->~PhysGlob();
        ::new (physGlob) PhysGlob{};
    }
    else
    {
        physGlob = nullptr;
    }
    // The arena's buffer is kept, as the game keeps it, and carved anew from its start; unless a test gave
    // physical memory back since it was taken, and the next start takes a new one.
    if (arenaHeld && !physicalMemoryGoesToo)
        g_pmm.m_allocater.set(g_pmm.m_memory_buffer, g_pmm.m_memory_buffer_size);
    else
        g_pmm = phys_memory_manager_new{};
    // This and the globals below were set by the last start, partly from the arena that has just
    // been rewound or dropped, so they must not outlive it.
    G_PHYSICS_MEMORY_BUFFER = nullptr;
    G_PHYSICS_MEMORY_BUFFER_SIZE = 0;
    g_physics_system = nullptr;
    G_BPM = nullptr;
    g_axis_aligned_sweep_and_prune = nullptr;
    g_phys_proftimer_callbacks = phys_proftimer_callbacks{};
    g_phys_cpi_params_callback = nullptr;
    gImpulseCacheNum = 0;
    s_objectsMade = 0;
    s_objectsWoken = 0;
    s_objectsRested = 0;
    std::fill(std::begin(s_idRested), std::end(s_idRested), false);
    std::memset(s_wasAsleep, 0, sizeof(s_wasAsleep));
    // Lets the next Phys_Init run its one-time half again.
    physInited = false;
}
#endif
