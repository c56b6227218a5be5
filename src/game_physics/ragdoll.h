// Ragdolls: the two definitions the config fills (which skeleton bones become capsules, how they are
// joined and limited, which bones follow them, which pairs may collide), the fixed pool of bodies with
// their reference-counted handles, and the variables that tune them. Client side, main thread only.
#pragma once

#include "game_physics/phys_geom.h" // PhysicsGeomType

#include <cstdint>

struct DObj_s;
struct cpose_t;
struct dvar_s;
struct broad_phase_group;
struct broad_phase_collision_pair;

constexpr int RAGDOLL_MAX_DEFS = 2;
constexpr int RAGDOLL_MAX_BODIES = 32;
constexpr int RAGDOLL_MAX_BONES = 14;
constexpr int RAGDOLL_MAX_BASELERP_BONES = 9;
constexpr int RAGDOLL_MAX_JOINTS = 28;
constexpr int RAGDOLL_MAX_SELF_PAIRS = 33;
constexpr int RAGDOLL_MAX_LIMIT_AXES = 3;
constexpr int RAGDOLL_BONE_NAME_LEN = 20; // 19 characters and the terminator
// Snapshot entries: the bones, then the base-lerp bones.
constexpr int RAGDOLL_MAX_ORIENTATIONS = RAGDOLL_MAX_BONES + RAGDOLL_MAX_BASELERP_BONES;
// The definition every started body uses; definition 0 may be filled but nothing starts with it.
constexpr int RAGDOLL_BODY_DEF = 1;
// A skeleton bone index that the animated object does not have.
constexpr uint8_t RAGDOLL_NO_ANIM_BONE = 0xFF;

// Bits of RagdollBody::flags.
constexpr int RAGDOLL_FLAG_SCRIPT_MOVER = 1;   // set by the client game for script movers
constexpr int RAGDOLL_FLAG_UNDERWATER = 2;     // kept by the simulation
constexpr int RAGDOLL_FLAG_NO_VEL_CAPTURE = 4; // start without a captured velocity

enum JointType
{
    RAGDOLL_JOINT_NONE = 0,
    RAGDOLL_JOINT_HINGE = 1,
    RAGDOLL_JOINT_SWIVEL = 2,
};

// One physics bone, a capsule from a start bone towards an end bone of the skeleton.
struct BoneDef
{
    char animBoneTextNames[2][RAGDOLL_BONE_NAME_LEN]; // start, end as typed; "none" (any case): no bone
    unsigned int animBoneNames[2];                    // canonical string ids, filled by binding; 0 for "none"
    float radius;
    bool mirror;   // the physics body is turned a half turn about its local z
    float percent; // stored only
    float mass;    // the typed value times 0.001
    float friction;
    float buoyancy;
    int parentBone;           // index of an earlier bone definition, or -1
    PhysicsGeomType geomType; // stored only: every ragdoll bone is a capsule
};

// A skeleton bone that is not simulated but follows a bone definition, blending from its animated offset
// to its base-pose one.
struct BaseLerpBoneDef
{
    char animBoneTextName[RAGDOLL_BONE_NAME_LEN];
    unsigned int animBoneName;    // canonical string id
    unsigned int parentBoneIndex; // bone definition it follows; 0: binding finds it by end bone
    int lerpTime;                 // ms to reach the base pose; 0: pinned, at the base pose from the start
};

// A joint between a bone definition and its parent.
struct JointDef
{
    uint8_t bone; // the child bone definition, never 0
    JointType type;
    int numLimitAxes;                           // 0..3
    float limitAxes[RAGDOLL_MAX_LIMIT_AXES][3]; // in the child body's local frame
    float minAngles[RAGDOLL_MAX_LIMIT_AXES];    // radians, within -pi..pi
    float maxAngles[RAGDOLL_MAX_LIMIT_AXES];    // radians, within -pi..pi
    float axisFriction[RAGDOLL_MAX_LIMIT_AXES];
};

// Two bone definitions whose physics bodies may collide with each other.
struct SelfPairDef
{
    uint8_t bones[2];
};

struct RagdollDef
{
    bool inUse; // cleared at start-up, nothing else reads it
    bool bound; // the names are resolved to canonical ids
    int numBones;
    BoneDef boneDefs[RAGDOLL_MAX_BONES];
    int numBaseLerpBones;
    BaseLerpBoneDef baseLerpBoneDefs[RAGDOLL_MAX_BASELERP_BONES];
    int numJoints;
    JointDef jointDefs[RAGDOLL_MAX_JOINTS];
    int numSelfPairs;
    SelfPairDef selfPairDefs[RAGDOLL_MAX_SELF_PAIRS];
};

enum RagdollBodyState
{
    BS_DEAD = 0,
    BS_DOBJ_WAIT = 1,
    BS_VELOCITY_CAPTURE = 2,
    BS_TUNNEL_TEST = 3, // simulating
    BS_RUNNING = 4,     // simulating
    BS_IDLE = 5,
    RAGDOLL_NUM_STATES = 6,
};

// A body's view of one bone definition.
struct Bone
{
    int parentBone;       // copied from the definition
    uint8_t animBones[2]; // skeleton indices of start and end; 0xFF not found; end 0: no end bone
    int rigidBody;        // physics-object handle, 0 none
    float length;         // between the base-pose positions of the two skeleton bones
    float center[3];      // capsule centre in the physics body's frame
};

struct LerpBone
{
    int parentBone;   // index into RagdollBody::bones
    uint8_t animBone; // skeleton bone index
};

struct Joint
{
    int joint;  // physics-joint handle, 0 none
    int joint2; // always 0
};

// A world pose of one bone in a snapshot.
struct BoneOrientation
{
    float origin[3];
    int boneFlags;        // unused
    float orientation[4]; // quaternion x, y, z, w
};

struct RagdollBody
{
    int references; // 0 or less: free
    int ragdollDef;
    int dobj;            // entity number of the client entity whose animated object the body drives
    DObj_s* obj;         // stays null: the object is looked up by entity number every time
    cpose_t* pose;       // stays null, likewise
    float poseOffset[3]; // entity origin minus root-bone origin when simulation starts
    int localClientNum;  // always 0
    RagdollBodyState state;
    int stateMsec;      // ms in the current state
    int stateFrames;    // updates in the current state
    int velCaptureMsec; // ms between the two velocity-capture snapshots
    int stableTime;     // ms during which most bodies have been asleep
    int numBones;
    Bone bones[RAGDOLL_MAX_BONES];
    int numLerpBones;
    LerpBone lerpBones[RAGDOLL_MAX_BASELERP_BONES];
    int numJoints;
    Joint joints[RAGDOLL_MAX_JOINTS];
    int curOrientationBuffer; // 0 or 1
    BoneOrientation boneOrientations[2][RAGDOLL_MAX_ORIENTATIONS];
    BoneOrientation lerpBoneOffsets[RAGDOLL_MAX_BASELERP_BONES]; // base-pose offset from the followed bone
    int flags;                                                   // RAGDOLL_FLAG_*
    int storedLaunchCount;                                       // 0..2
    int storedLaunchHitLoc[2];                                   // hitLocation_t values
    float storedLaunchForce[2][3];
    broad_phase_group* m_bpg;                // while physics exists
    broad_phase_collision_pair* m_list_bpcp; // the body's self-collision pairs, while physics exists
};

// ---- globals -------------------------------------------------------------------------------------------

extern RagdollDef ragdollDefs[RAGDOLL_MAX_DEFS];
extern RagdollBody ragdollBodies[RAGDOLL_MAX_BODIES];
extern bool ragdollInited;
extern int ragdollCount; // referenced bodies seen by the last update

extern const dvar_s* ragdoll_enable;
extern const dvar_s* ragdoll_debug;
extern const dvar_s* ragdoll_fps;
extern const dvar_s* ragdoll_max_life;
extern const dvar_s* ragdoll_max_simulating;
extern const dvar_s* ragdoll_explode_force;
extern const dvar_s* ragdoll_explode_upbias;
extern const dvar_s* ragdoll_bullet_force;
extern const dvar_s* ragdoll_bullet_upbias;
extern const dvar_s* ragdoll_baselerp_time;
extern const dvar_s* ragdoll_jointlerp_time;
extern const dvar_s* ragdoll_rotvel_scale;
extern const dvar_s* ragdoll_jitter_scale;
extern const dvar_s* ragdoll_self_collision_scale;
extern const dvar_s* ragdoll_dump_anims;

// ---- handles and accessors -----------------------------------------------------------------------------

// A handle is the body index plus 1 (1..32); 0 is no ragdoll. Unchecked.
RagdollBody* Ragdoll_HandleBody(int handle);
int Ragdoll_BodyHandle(const RagdollBody* body);
RagdollDef* Ragdoll_BodyDef(const RagdollBody* body);
// Looked up by entity number every time; null when the client game has none.
DObj_s* Ragdoll_BodyDObj(const RagdollBody* body);
cpose_t* Ragdoll_BodyPose(const RagdollBody* body);
BoneOrientation* Ragdoll_BodyBoneOrientations(RagdollBody* body);
BoneOrientation* Ragdoll_BodyPrevBoneOrientations(RagdollBody* body);

// ---- definitions ---------------------------------------------------------------------------------------

// True when the definition has at least one bone.
bool Ragdoll_ValidateDef(int def);
// Resolves the definition's names to canonical ids once; false when it has no bones or a name is not a
// canonical string (the next call tries again).
bool Ragdoll_BindDef(int def);
// Sends every body past the wait for its animated object back through that wait, whatever its
// definition.
void Ragdoll_ResetBodiesUsingDef(int def);
// The config commands and variables.
void Ragdoll_RegisterCommands();
void Ragdoll_RegisterDvars();

// ---- the pool ------------------------------------------------------------------------------------------

// The first free body, zeroed and referenced once; 0 when all are referenced.
int Ragdoll_GetUnusedBody();
// The first referenced body of that entity, with one more reference; 0 when none.
int Ragdoll_ReferenceDObjBody(int dobj);
void Ragdoll_FreeBody(int handle);
// Referenced bodies in the tunnel-test or running state.
int Ragdoll_CountPhysicsBodies();

// The simulation's state change: exit and enter routines, counters; false when refused.
bool Ragdoll_BodyNewState(RagdollBody* body, RagdollBodyState state);
// One frame of a body: its state's update, again for each state an update moves it to.
void Ragdoll_BodyUpdate(int msec, RagdollBody* body);

// ---- the simulation's answers --------------------------------------------------------------------------

// The physics object of the bone whose end bone is boneName (canonical id), in the first referenced body
// of that entity only; 0 when that body has no such bone, the bone no object, or the entity no body.
int Ragdoll_GetRBForBone(int dobj, unsigned int boneName);
// The root bone's origin in the current snapshot.
void Ragdoll_GetTorsoPosition(const RagdollBody* body, float* center);

// What the simulation has done over the process: bodies that left the dead state for the wait (and were
// not refused), entries into running, idle bodies an explosion woke, entries into idle, and bodies that
// died in the tunnel test or by the wait's time-out.
struct RagdollRunCounts
{
    int started;
    int ran;
    int woken;
    int idle;
    int failed;
};
RagdollRunCounts Ragdoll_GetRunCounts();

// ---- the animated object -------------------------------------------------------------------------------

// The body's animated object holds the first three bone definitions' bones and every base-lerp bone.
bool Ragdoll_ValidateBodyObj(RagdollBody* body);
// Looks the body's bones up in its animated object (a missing bone is 0xFF, skipped by the simulation)
// and snapshots the base-lerp offsets; false when the object or a base-lerp bone is missing.
bool Ragdoll_BindBodyBones(RagdollBody* body);
// Each base-lerp bone's base-pose offset from the bone definition it follows.
void Ragdoll_SnapshotBaseLerpOffsets(RagdollBody* body);

// Entry points for the client loop and client game, declared where their callers look for them:
// Ragdoll_Register (phys_client_start.h), Ragdoll_Init and Ragdoll_Shutdown (phys_cgame.h),
// Ragdoll_CreateRagdollForDObj, Ragdoll_SetFlag and Ragdoll_GetRootOrigin (phys_cg.h), Ragdoll_Remove
// (game_physics.h), Ragdoll_RebindBody (cgame/cg_entities.h).
