// The level's dynamic props: records, identifiers and every entry point of their client and server halves.
// Each prop lives twice: the client moves it under physics, the server keeps it fixed at its spawn pose;
// both link it into sector trees that traces and blasts search.
#pragma once

#include "collision/cm_types.h" // DynEntityDrawType, DynEntityCollType, PhysMass, clipMap_t
#include "render/render.h"      // GfxPlacement

#include <cstdint>

struct FxEffectDef;
struct MemoryFile;
struct PhysPreset;
struct XModel;
struct XModelPieces;
struct moveclip_t;
struct msg_t;
struct pointtrace_t;
struct trace_t;

// ---- records ---------------------------------------------------------------------------------------------

enum DynEntityType
{
    DYNENT_TYPE_INVALID = 0,
    DYNENT_TYPE_CLUTTER = 1,
    DYNENT_TYPE_DESTRUCT = 2,
    DYNENT_TYPE_COUNT = 3,
};

constexpr int DYNENT_COLL_CLIENT_FIRST = DYNENT_COLL_CLIENT_MODEL;
constexpr int DYNENT_COLL_SERVER_FIRST = DYNENT_COLL_SERVER_MODEL;

// Spare model slots after the placed models, for models spawned at run time.
constexpr int DYNENT_SPARE_MODELS = 256;
// Returned for "no dynamic entity" by every lookup that gives an id.
constexpr uint16_t DYNENT_INVALID_ID = 0xFFFF;
// A constraint index of a definition that names none.
constexpr uint8_t DYNENT_NO_CONSTRAINT = 255;

// Definition flags.
constexpr int DYNENT_DEF_START_PHYSICS = 0x1;
constexpr int DYNENT_DEF_SPAWNED = 0x2;
constexpr int DYNENT_DEF_NO_IMPACT = 0x4;
constexpr int DYNENT_DEF_NO_EXPLOSION = 0x8;
constexpr int DYNENT_DEF_BUOYANT = 0x20;

// Client flags.
constexpr uint16_t DYNENT_CL_ACTIVE = 0x1;
constexpr uint16_t DYNENT_CL_VISIBLE = 0x2;
constexpr uint16_t DYNENT_CL_LINKED = 0x4;
constexpr uint16_t DYNENT_CL_BURNING = 0x8;
constexpr uint16_t DYNENT_CL_WATERLOGGED = 0x10;

// Server flags.
constexpr uint16_t DYNENT_SV_ALIVE = 0x1;
constexpr uint16_t DYNENT_SV_LINKED = 0x2;

// One prop as the level placed it; shared by client and server. Immutable after loading except the spare
// model slots, which spawned models fill.
struct DynEntityDef
{
    DynEntityType type;
    GfxPlacement pose;                       // spawn placement
    XModel* xModel;                          // a model prop's model; null for a brush prop
    uint16_t brushModel;                     // a brush prop's inline model of the world
    uint16_t physicsBrushModel;              // the inline model its physics shape is built from, 0 none
    const FxEffectDef* destroyFx;            // played when it is destroyed; may be null
    const XModelPieces* destroyPieces;       // thrown off when it is destroyed; may be null
    PhysPreset* physPreset;                  // never null once loaded
    uint8_t physConstraints[4];              // indices into the clip map's constraints, 255 none
    int health;                              // 0 or below: damage is not counted
    PhysMass mass;                           // centre of mass
    int flags;                               // DYNENT_DEF_*
    int contents;
    uint16_t targetname;                     // canonical script string
};

// The client's current placement and bounding radius about the origin.
struct DynEntityPose
{
    GfxPlacement pose;
    float radius;
};

// The client's runtime state of a prop.
struct DynEntityClient
{
    int physObjId;           // the physics object while simulated, 0 none
    uint16_t flags;          // DYNENT_CL_*
    uint16_t lightingHandle; // the renderer's lighting cache handle
    int health;
    uint16_t burnTime; // ms of burning, 5000 fully charred, at most 30000
    uint16_t fadeTime; // ms into its fade, 1000 gone
};

// The server's runtime state of a prop.
struct DynEntityServer
{
    uint16_t flags; // DYNENT_SV_*
    int health;
};

// An entity's membership of the collision sectors of one collision type.
struct DynEntityColl
{
    uint16_t sector;          // 0: not linked
    uint16_t nextEntInSector; // the next entity's index + 1; 0 ends the sector's list
    float linkMins[3];        // the world box it was linked with
    float linkMaxs[3];
    int contents;
};

// What each type does; indexed by DynEntityType.
struct DynEntityProps
{
    const char* name;
    bool clientOnly;
    bool clipMove;
    bool usePhysics;
    bool destroyable;
};

// What the client's props did over a run, for the line that sums a headless run up.
struct DynEntRunCounts
{
    int bodies;            // physics objects made for props
    int moves;             // frames a prop's body moved it to a new link
    int destroyed;         // props broken or destroyed by the server
    int serverHits;        // hits of bullets and blasts the server's props took at their spawn poses
    int pieces;            // breakable pieces thrown off
    int fires;             // props set alight
    int charred;           // props that began to char
    int firesOut;          // fires that burned out or went out
    int firesDrowned;      // of those, fires put out by the water their props came into
    int constraintsBroken; // constraints their props' damage broke
    int spawned;           // models spawned into the spare slots
    int meleePushes;       // melee blows that pushed a prop
    // The model props in the world's water when last looked (the level's end): those whose top stands
    // out of it (afloat at the surface) and those wholly under it (sunk).
    int inWater;
    int afloat;
    int sunk;
};

extern DynEntRunCounts dynEnt_runCounts;

// ---- identifiers and lookups ---------------------------------------------------------------------------

const DynEntityProps* DynEnt_GetEntityProps(DynEntityType type);
uint16_t DynEnt_GetId(const DynEntityDef* def, DynEntityDrawType drawType);
bool DynEnt_Valid(uint16_t absId);
uint16_t DynEnt_GetEntityCount(DynEntityCollType collType);
void DynEnt_GetClientIdDrawType(uint16_t absId, uint16_t* id, DynEntityDrawType* drawType);
uint16_t DynEnt_GetClientAbsId(uint16_t id, DynEntityDrawType drawType);
DynEntityDef* DynEnt_GetEntityDef(uint16_t absId);
DynEntityDef* DynEnt_GetEntityDef(uint16_t id, DynEntityDrawType drawType);
DynEntityClient* DynEnt_GetClientEntity(uint16_t absId);
DynEntityClient* DynEnt_GetClientEntity(uint16_t id, DynEntityDrawType drawType);
DynEntityPose* DynEnt_GetClientPose(uint16_t absId);
DynEntityPose* DynEnt_GetClientPose(uint16_t id, DynEntityDrawType drawType);
// The model poses, one per model id (the renderer walks them).
DynEntityPose* DynEnt_GetClientModelPoseList();
DynEntityServer* DynEnt_GetServerEntity(uint16_t id, DynEntityDrawType drawType);
DynEntityColl* DynEnt_GetEntityColl(DynEntityCollType collType, uint16_t id);
int DynEnt_GetContents(const DynEntityDef* def);
// The bounds of the definition's model, else of its brush model.
void DynEnt_GetLocalBounds(const DynEntityDef* def, float* mins, float* maxs);
// The surface type (0-31) of the model's first collision surface, else of the brush model; 0 for none.
int DynEnt_GetSurfaceType(const DynEntityDef* def);

// ---- collision sectors and traces ----------------------------------------------------------------------

// A tree node: entities straddling its split line, children for what lies wholly on either side.
struct DynEntityCollTree
{
    float dist;    // the split coordinate
    uint16_t axis; // 0 x, 1 y
    union
    {
        uint16_t parent;   // while in use; 0 for the root
        uint16_t nextFree; // while free
    } u;
    uint16_t child[2]; // 0: above the split, 1: below; 0 none
};

struct DynEntityCollSector
{
    DynEntityCollTree tree;
    int contents;         // union over the subtree (exact after an unlink, a superset after links)
    uint16_t entListHead; // first entity's index + 1, 0 empty
};

constexpr int DYNENT_COLL_SECTORS = 1024;

struct DynEntityCollWorld
{
    float mins[3];
    float maxs[3];
    uint16_t freeHead;
    DynEntityCollSector sectors[DYNENT_COLL_SECTORS];
};

extern DynEntityCollWorld dynEntCollWorlds[DYNENT_COLL_COUNT];

// The box walk's parameters and result.
struct DynEntityAreaParms
{
    const float* mins;
    const float* maxs;
    int contentMask;
    uint16_t* list;
    uint16_t maxCount;
    uint16_t count;
};

DynEntityCollSector* DynEnt_GetCollSector(DynEntityCollType collType, unsigned int sectorIndex);
void DynEnt_ClearCollWorld(DynEntityCollType collType);
uint16_t DynEnt_AllocCollSector(DynEntityCollType collType, const float* mins, const float* maxs);
void DynEnt_AddToCollSector(DynEntityCollType collType, uint16_t dynEntIndex, uint16_t sectorIndex);
void DynEnt_SortCollSector(DynEntityCollType collType, uint16_t sectorIndex, const float* mins,
                           const float* maxs);
void DynEnt_LinkEntity(DynEntityCollType collType, uint16_t dynEntId, const float* absMins, const float* absMaxs);
void DynEnt_UnlinkEntity(DynEntityCollType collType, uint16_t dynEntId);

void DynEntCl_PointTrace(const pointtrace_t* clip, trace_t* results);
void DynEntCl_ClipMoveTrace(const moveclip_t* clip, trace_t* results);
uint16_t DynEntCl_AreaEntities(DynEntityDrawType drawType, const float* mins, const float* maxs, int contentMask,
                               uint16_t maxCount, uint16_t* list);
void DynEntCl_AreaEntities_r(DynEntityDrawType drawType, unsigned int sectorIndex, DynEntityAreaParms* parms);
void DynEntCl_PointTrace_r(DynEntityDrawType drawType, const pointtrace_t* clip, unsigned int sectorIndex,
                           float* p1, float* p2, trace_t* results);
void DynEntCl_ClipMoveTrace_r(const moveclip_t* clip, unsigned int sectorIndex, float* p1, float* p2,
                              trace_t* results);

void DynEnt_PointTraceToModel(const DynEntityDef* def, const GfxPlacement* pose, const pointtrace_t* clip,
                              trace_t* results);
void DynEnt_PointTraceToBrush(const DynEntityDef* def, const GfxPlacement* pose, const pointtrace_t* clip,
                              trace_t* results);
void DynEnt_ClipMoveTraceToBrush(const DynEntityDef* def, const DynEntityPose* pose, const moveclip_t* clip,
                                 trace_t* results);
bool DynEnt_EntityInArea(const DynEntityDef* def, const DynEntityColl* coll, const float* mins, const float* maxs,
                         int contentMask);
float DynEnt_GetRadiusDistSqr(const DynEntityColl* coll, const float* point);
float DynEnt_GetCylindricalRadiusDistSqr(const DynEntityColl* coll, const float* point);
bool DynEnt_IsInCone(const DynEntityDef* def, const GfxPlacement* pose, const float* origin, float coneAngleCos,
                     const float* coneDirection);

// ---- the server's props --------------------------------------------------------------------------------

void DynEntSv_RegisterDvars();
void DynEntSv_InitEntities();
void DynEntSv_LinkModel(uint16_t dynEntId);
void DynEntSv_LinkBrush(uint16_t dynEntId);
void DynEntSv_PointTrace(const pointtrace_t* clip, trace_t* results);
void DynEntSv_PointTrace(uint16_t dynEntId, DynEntityDrawType drawType, const pointtrace_t* clip,
                         trace_t* results);
void DynEntSv_PointTrace_r(DynEntityDrawType drawType, const pointtrace_t* clip, unsigned int sectorIndex,
                           float* p1, float* p2, trace_t* results);
void DynEntSv_ClipMoveTrace(const moveclip_t* clip, trace_t* results);
void DynEntSv_ClipMoveTrace_r(const moveclip_t* clip, unsigned int sectorIndex, float* p1, float* p2,
                              trace_t* results);
uint16_t DynEntSv_AreaEntities(DynEntityDrawType drawType, const float* mins, const float* maxs, int contentMask,
                               uint16_t maxCount, uint16_t* list);
void DynEntSv_AreaEntities_r(DynEntityDrawType drawType, unsigned int sectorIndex, DynEntityAreaParms* parms);
void DynEntSv_Damage(uint16_t dynEntId, DynEntityDrawType drawType, const float* hitPos, const float* hitDir,
                     int damage, bool explosive);
unsigned int DynEntSv_GetClosestEntities(DynEntityDrawType drawType, const float* mins, const float* maxs,
                                         const float* origin, uint16_t* hitEnts);
struct DynEntSortStruct;
bool DynEntSv_CompareDynEntsForExplosion(const DynEntSortStruct& a, const DynEntSortStruct& b);
void DynEntSv_RadiusDamage(const float* origin, float radius, float coneAngleCos, float* coneDirection,
                           float innerDamage, float outerDamage);

// ---- the client's props: set-up, linking and the frame -------------------------------------------------

void DynEntCl_RegisterDvars();
void DynEntCl_InitEntities(int localClientNum);
void DynEntCl_Shutdown(int localClientNum);
void DynEntCl_LinkModel(uint16_t dynEntId);
void DynEntCl_LinkBrush(uint16_t dynEntId);
void DynEntCl_UnlinkEntity(uint16_t dynEntId, DynEntityDrawType drawType);
float DynEntCl_UpdateBModelWorldBounds(const DynEntityDef* def, const GfxPlacement* pose);
void DynEntCl_ProcessEntities(int localClientNum);
// Counts the model props in the world's water into the run's counts, while a clip map is loaded.
void DynEntCl_NoteWaterProps();

struct dvar_s;
extern const dvar_s* dynEnt_bulletForce;
extern const dvar_s* dynEnt_explodeForce;
extern const dvar_s* dynEnt_explodeUpbias;
extern const dvar_s* dynEnt_explodeSpinScale;
extern const dvar_s* dynEnt_explodeMinForce;
extern const dvar_s* dynEnt_explodeMaxEnts;
extern const dvar_s* dynEnt_spawnedLimit;

// ---- physics objects and constraints -------------------------------------------------------------------

enum PhysWorld : int;
int DynEntCl_CreatePhysObj(const DynEntityDef* def, DynEntityClient* client, const GfxPlacement* pose);
void DynEnt_DestroyPhysics(PhysWorld world, const DynEntityDef* def, DynEntityClient* client);
void DynEnt_CalcPhysPreset(const DynEntityDef* def);
void DynEnt_SetupConstraints(const DynEntityDef* def);
void DynEnt_UpdateConstraints(DynEntityClient* client, const DynEntityDef* def);
int DynEnt_GetDamage(const DynEntityClient* client, const DynEntityDef* def);

// ---- breakable pieces ----------------------------------------------------------------------------------

constexpr int DYNENT_MAX_PIECES = 100;

struct BreakablePiece
{
    const XModel* model;
    int physObjId;
    uint16_t lightingHandle;
    bool active;
};

void DynEntPieces_RegisterDvars();
void DynEntPieces_SpawnPieces(int localClientNum, const XModelPieces* pieces, const float* origin,
                              const float (*axis)[3], const float* hitPos, const float* hitDir);
bool DynEntPieces_SpawnPhysicsModel(int localClientNum, const XModel* model, const float* offset,
                                    const float* origin, const float (*axis)[3], const float* hitPos,
                                    const float* hitDir);
int DynEntPieces_SpawnPhysObj(const char* modelName, int stype, const float* mins, const float* maxs,
                              const float* position, const float* quat, const float* velocity,
                              const float* angularVelocity, const PhysPreset* physPreset, unsigned int id);
void DynEntPieces_CalcForceDir(const float* hitDir, float spreadFraction, float* forceDir);
void DynEntPieces_AddDrawSurfs(int localClientNum);
// Empties the pieces table at a level's start and end, destroying the bodies the physics world still
// lists (the world outlives the level).
void DynEntPieces_Reset();

extern const dvar_s* dynEntPieces_velocity;
extern const dvar_s* dynEntPieces_angularVelocity;
extern const dvar_s* dynEntPieces_impactForce;

// ---- damage, impacts and explosions --------------------------------------------------------------------

struct DynEntSortStruct
{
    float distSq;
    uint16_t id;
};

void DynEntCl_Damage(int localClientNum, uint16_t dynEntId, DynEntityDrawType drawType, const float* hitPos,
                     const float* hitDir, int damage);
void DynEntCl_DestroyEvent(int localClientNum, uint16_t dynEntId, DynEntityDrawType drawType,
                           const float* hitPos, const float* hitDir);
void DynEntCl_MeleeEvent(int localClientNum, int attackerEntNum);
bool DynEntCl_DynEntImpactEvent(int localClientNum, int sourceEntityNum, const float* start, const float* end,
                                int damage, bool isMelee);
void DynEntCl_EntityImpactEvent(const trace_t* trace, int localClientNum, int sourceEntityNum,
                                const float* start, const float* hitPos, bool isMelee);
void DynEntCl_ExplosionEvent(int localClientNum, bool isCylinder, const float* origin, float innerRadius,
                             float outerRadius, const float* impulse, float inScale, int innerDamage,
                             int outerDamage);
unsigned int DynEntCl_GetClosestEntities(DynEntityDrawType drawType, const float* mins, const float* maxs,
                                         const float* origin, uint16_t* hitEnts, bool isCylinder);
bool DynEntCl_CompareDynEntsForExplosion(const DynEntSortStruct& a, const DynEntSortStruct& b);
void DynEntCl_PlayImpactEffects(int localClientNum, int sourceEntityNum, int surfType, const float* hitPos,
                                const float* hitNormal);
void DynEntCl_PlayEventFx(const FxEffectDef* def, const float* origin, const float (*axis)[3]);
bool DynEntCl_EventNeedsProcessed(int localClientNum, int sourceEntityNum);
// The ragdoll bone a hit location pushes: the canonical name (server instance) of its bone, 0 for none.
void MapHitLocationToRagdollBoneName(int hitLocation, unsigned int& boneName);

// ---- spawned models and fading -------------------------------------------------------------------------

constexpr int DYNENT_MAX_FADES = 32;

uint16_t DynEntCl_CreateEntityModel(XModel* model, const float* quat, const float* origin, const float* hitPos,
                                    const float* hitDir, int mod);
uint16_t DynEntCl_AddEntityModel();
void DynEntCl_DestroyEntityModel(uint16_t id);
void DynEntCl_CleanUpOldModels();
void DynEntCl_SetFadeOut(uint16_t id, DynEntityDrawType drawType);
void DynEnt_UpdateFading(int currentTime);
float DynEntCl_GetFadeTime(uint16_t id, DynEntityDrawType drawType);
void DynEnt_ResetFading();
// Frees all spare model slots: the live model count is the placed count again.
void DynEntCl_ResetSpareSlots();

// ---- burning -------------------------------------------------------------------------------------------

constexpr int DYNENT_MAX_BURNING = 16;

void DynEntCl_SetBurning(uint16_t dynEntId, DynEntityDrawType drawType, bool burning);
void DynEnt_UpdateBurning();
void DynEnt_ResetBurning();
void DynEntCl_SetBurnFrac(uint16_t dynEntId, DynEntityDrawType drawType, float frac);
float DynEntCl_GetBurnTime(uint16_t dynEntId, DynEntityDrawType drawType);
void DynEntCl_FlameDamage(int localClientNum, uint16_t dynEntId, DynEntityDrawType drawType, const float* hitPos,
                          const float* hitVel, int damage);
unsigned int DynEntCl_PlayBoltedFX(const FxEffectDef* fx, uint16_t absDynEntId);
#ifdef BRANDVELL_TEST_HOOKS
// The fire effect is looked up again on its next use, for a test whose database came after the last one.
void DynEnt_ForgetFireEffectForTest();
#endif

// ---- game state and client save ------------------------------------------------------------------------

void MSG_WritePosition(msg_t& msg, const float* v);
void MSG_ReadPosition(msg_t& msg, float* v);
void MSG_WriteQuat(msg_t& msg, const float* q);
void MSG_ReadQuat(msg_t& msg, float* q);
void DynEnt_WriteGameState(msg_t& msg);
void DynEnt_ReadGameState(msg_t& msg, int localClientNum);
void CG_SaveDynEntities(int localClientNum, MemoryFile* memFile);
void CG_LoadDynEntities(int localClientNum, MemoryFile* memFile);
// The server game save's hooks: the server side keeps nothing across a save.
void DynEnt_SaveEntities(MemoryFile* memFile);
void DynEnt_LoadEntities(MemoryFile* memFile);
