// The one physics world: start-up (console variables, the arena and its plan, the library's settings and
// the material table), the clock and its steps, the poses callers draw with, and the kinematic user
// bodies that players push props with.
#pragma once

#include "physics/phys_memory.h"
#include "physics/physics_system.h"

struct dvar_s;
struct PhysObjUserData;
struct phys_mem_info;
struct broad_phase_memory_info;

extern const dvar_s* phys_gravity;
extern const dvar_s* phys_bulletUpBias;
extern const dvar_s* phys_bulletSpinScale;
extern const dvar_s* phys_msecstep;
extern const dvar_s* phys_drawcontacts;
extern const dvar_s* phys_drawCollisionWorld;
extern const dvar_s* phys_drawCollisionObj;
extern const dvar_s* phys_drawAwake;
extern const dvar_s* phys_drawDebugInfo;
extern const dvar_s* phys_drawFerroxVehicle;
extern const dvar_s* phys_terrain_collision;
extern const dvar_s* phys_interBodyCollision;
extern const dvar_s* phys_entityCollision;
extern const dvar_s* phys_vehicleFriction;
extern const dvar_s* phys_ragdoll_self_collision;
extern const dvar_s* phys_ragdoll_joint_damp_scale;
extern const dvar_s* phys_frictionScale;
extern const dvar_s* phys_dragLinear;
extern const dvar_s* phys_dragAngular;
extern const dvar_s* phys_userRigidBodies;
extern const dvar_s* phys_waterDragLinear;
extern const dvar_s* phys_waterDragAngular;
extern const dvar_s* phys_maxFloatTime;
extern const dvar_s* phys_floatTimeVariance;
extern const dvar_s* phys_buoyancyRippleFrequency;
extern const dvar_s* phys_buoyancyRippleVariance;
extern const dvar_s* phys_buoyancyFastComputation;
extern const dvar_s* debug_trace;

// The arena every pool of the game physics, the broad phase and the library's world are carved from; made
// by the first Phys_Init and kept for the program's life.
extern phys_memory_manager_new g_pmm;
// The step's scratch, lent to the broad phase and the solver; null when the arena could not hold it.
extern char* G_PHYSICS_MEMORY_BUFFER;
extern int G_PHYSICS_MEMORY_BUFFER_SIZE;

// The whole plan of the arena, in the order it is carved from: the shapes, the vehicles, the client-entity
// bodies, the records, the broad phase, the library and the scratch. False when the list cannot hold it.
bool Phys_BuildMemoryPlan(phys_memory_pool_info_list* list);
void setup_mem_info(phys_mem_info& pmi, broad_phase_memory_info& bpmi);

// The global record, zero-filled with empty lists, taken from physical memory at the first start.
void Phys_StaticInit();
void Phys_Init();
void Phys_LevelLoaded(int time);
void Phys_Shutdown();
// Advances the simulation to the client game's time: one variable step, or whole fixed steps.
void Phys_RunToTime(int timeNow);
// One step of dt seconds (at most 0.1 reach the library).
void UpdateRigidBody(float dt);
// The library's collision hook.
void Phys_CollisionCallback();
// The snapshot of an object's pose before the step, and the drag of the step.
void Phys_BodyGrabSnapshotFerrox(PhysObjUserData& record, float dt);
// The water's part of an object's step: whether it is in the world's water, since when it floats, and the
// lift and drag of the water on the part of it under the surface, added to the body's sums for the step
// of dt seconds; moment is the body's world inertia applied to its (capped) angular velocity.
void Phys_ObjWaterStep(PhysObjUserData& record, float dt, const math::Dir3& moment);

// For the run's summary: objects made; objects woken (an asleep -> awake transition the steps saw, or a
// new object for an id whose last object was destroyed at rest); and the times an object came to rest.
struct PhysObjectCounts
{
    int made;
    int woken;
    int asleep;
};
PhysObjectCounts Phys_GetObjectCounts();
// Creation's note of a new object for the counts.
void Phys_NoteObjectMade(const PhysObjUserData& record);
// Destruction's note of an object gone, before its record is given back.
void Phys_NoteObjectGone(const PhysObjUserData& record);

// The library's profile hooks: timer e's stamp and call count, and its time since the stamp; values past
// the library's timers do nothing.
void proftimer_start(phys_proftimer_e e);
void proftimer_stop(phys_proftimer_e e);

#ifdef BRANDVELL_TEST_HOOKS
// Destroys every object and forgets the world, so that the next Phys_Init starts anew; the arena is kept
// for it unless physical memory is about to be given back as well.
void Phys_ResetForTest(bool physicalMemoryGoesToo = false);
// Forgets every handle slot; the records' memory goes with the arena.
void Phys_ResetHandlesForTest();
#endif
