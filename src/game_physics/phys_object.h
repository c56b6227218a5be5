// The game's physics objects: one library body, the collision shape it was built from, its broad-phase
// entry and the game's record, held by an integer handle and shared by id between the server's and the
// client's half of an entity. Also the one global record of the game physics.
#pragma once

#include "game_physics/phys_geom.h"
#include "physics/phys_math.h"
#include "physics/phys_memory.h"

#include <cstdint>

struct DObj_s;
struct MemoryFile;
struct PhysPreset;
struct XModel;
struct gentity_s;
struct gjk_base_t;
struct broad_phase_base;
class rigid_body;
class FerroxVehicle;

// The object lists. They decide where a record is listed, how many contacts its body needs before it may
// rest and who walks it; not what it collides with. Entities of the server and the client share list 0.
enum PhysWorld : int
{
    PHYS_WORLD_ENTITIES = 0,
    PHYS_WORLD_EFFECTS = 1,
    PHYS_WORLD_RAGDOLLS = 2,
    PHYS_WORLD_COUNT = 3,
};

// The game's record of one object, carved from the physics arena and reused, never given back.
struct PhysObjUserData
{
    rigid_body* body;             // a user_rigid_body for kinematic objects; null once destroyed
    FerroxVehicle* vehicle;       // the vehicle whose chassis this is, else null
    gjk_base_t* m_gjk_geom;       // owned by the object
    PhysObjUserData* m_next_link; // next record of the same object list
    math::Mat43 cg2rb;            // shape frame to body frame: identity rotation, translation -c
    math::Mat43 cg2w;             // shape frame to world, kept by the shape code
    broad_phase_base* m_bpb;      // one broad_phase_info, or a group for a compound shape; null when none
    float savedPos[3];            // the pose at the last snapshot
    float savedRot[3][3];
    int sndClass; // the preset's type
    float friction;
    float bounce;
    int id;                         // creations with the same id share the object; -1 never shares
    int refcount;                   // holders
    int underwater;                 // positive while under water
    int buoyancy;                   // buoyant acceleration, units/s^2
    int timeBuoyant;                // physics time (ms) floating began; -1 not floating
    int timeRipple;                 // kept for the water code; -1 at creation
    uint16_t trDuration;            // kept for the game, not read here
    float m_time_since_last_event;  // seconds since the last impact effect
    float m_time_since_last_reeval; // seconds since the impact priority was last evaluated
    int m_flags;                    // impact-effect state bits; 0 at creation
    float mass;                     // the mass the object was made with

    // Native bookkeeping: the list the record was made in, its slot in the handle table and the slot's
    // generation, which changes at every reuse so that a stale handle is caught.
    PhysWorld world;
    int slot;
    int generation;
};

// A list of records: first, last and how many.
struct phys_link_list1
{
    PhysObjUserData* m_first;
    PhysObjUserData* m_last;
    int m_count;
};

constexpr int PHYS_USER_RIGID_BODY_SLOTS = 16;

// The one global record of the game physics, allocated at start-up.
struct PhysGlob
{
    phys_free_list<PhysObjUserData> objects;
    phys_link_list1 objects_by_world[PHYS_WORLD_COUNT];
    PhysObjUserData* userRigidBodies[PHYS_USER_RIGID_BODY_SLOTS]; // the listed kinematic user bodies
    int timeLastSnapshot;  // physics time (ms) of the state before the last step
    int timeLastUpdate;    // physics time (ms) the last step reached
    float timeNowLerpFrac; // how far from the snapshot state to the current one the frame is drawn
    void (*collisionCallback)();
};

extern PhysGlob* physGlob;

// The restorable state of an object, from which every dynamic object is made and which saves store:
// 104 bytes, every field 4 bytes, no padding.
struct BodyState
{
    float position[3];    // the object's (shape frame) origin
    float rotation[3][3]; // its axes, rows x, y, z
    float velocity[3];    // units/s
    float angVelocity[3]; // rad/s
    float mass;
    float friction;
    float bounce;
    int timeLastAsleep; // physics time (ms) the state was taken; not read by creation
    int sndClass;
    int id; // -1: none
    int buoyancy;
    int underwater;
};
static_assert(sizeof(BodyState) == 104, "a body state is 104 bytes");

// Handles: the record's slot in a fixed table plus one in the low bits, the slot's generation above, so a
// handle is never 0 and never names a record that was destroyed. A stale or foreign handle asserts.
constexpr int PHYS_OBJ_HANDLE_SLOT_BITS = 12;
constexpr int PHYS_OBJ_HANDLE_SLOTS = (1 << PHYS_OBJ_HANDLE_SLOT_BITS) - 1;
constexpr int PHYS_OBJ_HANDLE_GENERATIONS = 1 << (31 - PHYS_OBJ_HANDLE_SLOT_BITS);

// The record behind a live handle.
PhysObjUserData* Phys_GetUserData(int handle);
// The handle of a live record.
int Phys_GetHandle(const PhysObjUserData* record);

// Fills a preset for a body of that size (x, y, z extents) and surface type.
void Phys_CalcPreset(PhysPreset* preset, const float* dims, int surfaceType);
// The surface type a surface's flags hold.
int Phys_SurfaceTypeOfFlags(int surfFlags);
// The preset an animated object gives its body, with its physics bounds written: the model's own, else
// one computed into `computed` from the bounds and the surface type of its first model's first collision
// surface (metal without one); null when it has neither a preset nor a first model. Both the server's
// and the client's physics objects take their preset so.
const PhysPreset* Phys_PresetOfDObj(const DObj_s* obj, float* mins, float* maxs, PhysPreset* computed);

// Creation. Each returns a handle (0 on failure). The shape belongs to the object from then on: it is
// destroyed at once when the creation fails or shares an object already made with the same id.
int Phys_ObjCreate(PhysWorld world, const float* position, const float* quat, const float* velocity,
                   const PhysPreset* preset, gjk_base_t* geom, int id);
int Phys_ObjCreateAxis(PhysWorld world, const float* position, const float (*axis)[3], const float* velocity,
                       const PhysPreset* preset, gjk_base_t* geom, int id);
// A state whose mass is not finite and above 0 makes no object.
int Phys_CreateBodyFromState(PhysWorld world, const BodyState* state, gjk_base_t* geom);
// Drops one reference; the last one destroys the object. The world must be the list it was made in.
void Phys_ObjDestroy(PhysWorld world, int id);
// A cleared record listed in that world, or null when the arena has no room.
PhysObjUserData* Phys_CreateUserData(PhysWorld world);
void Phys_DestroyUserData(PhysWorld world, PhysObjUserData* record);
void Phys_GetStateFromBody(const PhysObjUserData* record, BodyState* state);

// State. Positions are the object's (shape frame) origin.
void Phys_ObjSetPosition(int id, const float* pos);
// Lifts only the body's last position, by 6 units above pos.
void Phys_ObjSetLastPosition(int id, const float* pos);
void Phys_ObjSetOrientation(int id, const float* pos, const float* quat);
void Phys_ObjSetVelocity(int id, const float* velocity);
void Phys_ObjSetAngularVelocity(int id, const float* angularVelocity);
void Phys_ObjSetAngularVelocityRaw(int id, const float* angularVelocity);
void Phys_ObjGetPosition(int id, float* pos, float (*axis)[3]);
void Phys_ObjGetVelocities(int id, float* linear, float* angular);
void Phys_ObjGetCenterOfMass(int id, float* out);
// 1 when the body's whole island sleeps.
int Phys_ObjIsAsleep(int id);
// 1 when the body alone has come to rest.
int Phys_ObjIsAsleepSingle(int id);
int Phys_GetCurrentTime();

// Forces and torques are scaled by 0.001 on their way to the body; they act over the coming step.
void Phys_ObjAddForce(int id, const float* worldPos, const float* force);
void Phys_ObjAddTorque(int id, const float* torque);
// Lifts the bullet's direction by the up bias and moves the hit point away from the centre of mass, so
// that bullets spin what they hit more than their real lever arm would.
void Phys_TweakBulletImpact(float* worldPos, float* bulletDir, const float* centerOfMass);
void Phys_ObjBulletImpact(int id, const float* worldPos, const float* bulletDir, float bulletSpeed,
                          float scale);

// Poses for drawing: the snapshot before the last step (returns its time), and the pose between it and
// the current one at this frame's fraction.
int Phys_ObjGetSnapshot(int id, float* pos, float (*axis)[3]);
void Phys_ObjGetInterpolatedState(int id, float* origin, float* quat);

// The body state of an object, 104 bytes, and an object recreated from one with the given shape.
constexpr int PHYS_OBJ_SAVE_BYTES = 104;
void Phys_ObjSave(int id, MemoryFile* memFile);
int Phys_ObjLoad(int worldIndex, MemoryFile* memFile, gjk_base_t* geom);
// The same from a body state already read (PHYS_OBJ_SAVE_BYTES bytes), for a reader that checks its whole
// stream before it changes anything.
int Phys_ObjLoadFromBytes(int worldIndex, const uint8_t* bytes, gjk_base_t* geom);
// The physics world keeps no archive of its own: every owner saves its objects.
void Phys_ArchiveState(MemoryFile* memFile);

// Water. Under water while the flag is above 0; floating since timeBuoyant (physics ms, -1 not floating),
// and water-logged once it has floated longer than phys_maxFloatTime.
int Phys_ObjUnderWater(int id);
int Phys_ObjGetTimeBuoyant(int id);
void Phys_ObjSetTimeBuoyant(int id, int time);
bool Phys_ObjIsWaterLogged(int id);
// Water-logged as soon as the clock passes phys_maxFloatTime + 1, and out of the water.
void Phys_ObjSetWaterLogged(int id);
// The body's gravity becomes that scale of phys_gravity.
void Phys_ObjSetGravityScale(int id, float scale);
// Buoyancy becomes phys_gravity x -scale, toward zero.
void Phys_ObjSetBuoyancy(int id, float scale);
