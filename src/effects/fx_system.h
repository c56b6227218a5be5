// The effects system's operations that its own files share: the system and its pools, references and
// priorities, unique handles, definitions, spawning, emission, sorting, the random table, frames and
// visibility blockers. What other subsystems call is declared in the headers beside this one.
#pragma once

#include "effects/fx_types.h"

// Ties the effects sources together: spawning fills an FxSystem, the frame update advances what
// was spawned, and sorting, drawing and saving work on the same state. Calls that take a client
// number stand beside calls that take the FxSystem itself, which FX_GetSystem gives for a client.
// Random quantities can be worked out again at any time: FX_ElemRandomSeed derives a place in
// fx_randomTable from the effect's seed, the element's start time and its sequence, and the
// FX_RAND_ offsets pick entries from there. The only code here is two inline helpers and the
// FxBusyScope guard.
struct dvar_s;
struct FxMarksSystem;
// Named below only through pointers, so a forward declaration is enough; a source file that looks
// inside it must include the full definition itself.
struct MemoryFile;

// ---- the system, pools and lifecycle -------------------------------------------------------------------

FxSystem* FX_GetSystem(int localClientNum);
FxSystemBuffers* FX_GetSystemBuffers(int localClientNum);
#ifdef BRANDVELL_TEST_HOOKS
// The impact-mark system's block, which nothing of this system reads.
const void* FX_MarksSystemPoolForTest();
#endif
void FX_InitSystem(int localClientNum);
void FX_ShutdownSystem(int localClientNum);
void FX_ResetSystem(FxSystem* system);
void FX_LinkSystemBuffers(FxSystem* system, FxSystemBuffers* buffers);
void FX_RelocateSystem(FxSystem* system, int relocationDistance);

FxElem* FX_AllocElem(FxSystem* system);
FxTrailElem* FX_AllocTrailElem(FxSystem* system);
FxTrail* FX_AllocTrail(FxSystem* system);

// Takes a 32-bit handle, while the overload below takes a system and an effect already looked up.
// Pool handles such as the result of FX_FindLowerPriorityEffect are 16 bits wide and widen to
// unsigned int silently, so the compiler will not catch one passed here by mistake.
void FX_DelRefToEffect(int localClientNum, unsigned int handle);
void FX_EffectNoLongerReferenced(FxSystem* system, FxEffect* effect, unsigned int stackCount);
// Releases one reference, announcing the last one first.
void FX_DelRefToEffect(FxSystem* system, FxEffect* effect);
void FX_ThroughWithEffect(int localClientNum, FxEffect* effect, bool forcekill);
void FX_StopEffect(FxSystem* system, FxEffect* effect);
void FX_StopEffectNonRecursive(FxSystem* system, FxEffect* effect);
void FX_RemoveAllEffectElems(FxSystem* system, FxEffect* effect);
void FX_KillEffect(FxSystem* system, FxEffect* effect);
void FX_KillAllEffects(int localClientNum);
int FX_GetEffectPlayedTime(const FxEffect* effect);

void FX_RunGarbageCollectionAndPrioritySort(FxSystem* system);
void FX_RunPrioritySorting(FxSystem* system);
bool FX_NeedsPrioritySorting(const FxSystem* system);
void Fx_ResetPriority(FxSystem* system);
void FX_AddEffectToPriorityList(FxSystem* system, unsigned short effectHandle, bool slotReused);
// Compares definitions, so a rank can be asked for before an effect has been made from either. The
// overload below compares two effects. Both arguments must be of one kind, as a definition paired
// with an effect matches neither overload.
int FX_PriorityCompare(const FxEffectDef* a, const FxEffectDef* b);
int FX_PriorityCompare(const FxEffect* a, const FxEffect* b);
// Ranks against a definition, so it can be asked before the new effect has a slot. Both excluded
// and the result are 16-bit handles, not the 32-bit ones UniqueHandleToEffect takes.
unsigned short FX_FindLowerPriorityEffect(FxSystem* system, unsigned short excluded, const FxEffectDef* def);
// Unlike the call above, this one needs the spawning effect to exist already, since it takes the
// effect and not its definition.
unsigned short FX_FindLowerPriorityEffect_WithActiveElements(FxSystem* system, const FxEffect* spawningEffect);

// ---- unique handles -----------------------------------------------------------------------------------

extern FxUniqueHandleDb* uniqueHandleDb;
void UniqueHandleInit();
FxEffect* UniqueHandleToEffect(unsigned int handle);
FxEffect* UniqueHandleToEffect(int localClientNum, unsigned int handle);
void UniqueHandleAssignHandle(FxEffect* effect, FxEffect* remoteEffect);
void UniqueHandleRelease(FxEffect* effect);
void FX_ReleaseSystemUniqueHandles(FxSystem* system);

// ---- definitions --------------------------------------------------------------------------------------

const FxEffectDef* FX_Register(const char* name);
int FX_PriorityFromEffectDef(const FxEffectDef* def);
bool FX_NeedsBoltUpdate(const FxEffectDef* def);
bool FX_EffectAffectsGameplay(const FxEffectDef* def);
bool DisableQuestionableFX(const FxEffectDef* def);
bool FX_IsSpotLightEffect(FxSystem* system, const FxEffectDef* def);
// Adds up the three groups of element definitions: 2 looping, 3 one-shot and 1 emission give 6.
// The definition is read without a null check, so the caller must have one.
inline int FX_ElemDefCountTotal(const FxEffectDef* def)
{
    return def->elemDefCountLooping + def->elemDefCountOneShot + def->elemDefCountEmission;
}

// ---- spawning -----------------------------------------------------------------------------------------

extern const orientation_t orIdentity;
// The values for "none" here are not zero, so a zeroed argument does not mean none and the
// constant has to be passed explicitly. As constexpr values they need no definition in a source
// file, unlike orIdentity above, which needs exactly one.
constexpr unsigned int FX_MARK_ENT_NONE = 0x3FF;
// This is 4095 and FX_BONE_NONE is 255. Both are plain ints, so swapping them in a call with a
// handle and a bone index side by side still compiles but no longer matches either constant.
constexpr int FX_DOBJ_NONE = 0xFFF;
constexpr int FX_BONE_NONE = 0xFF;
constexpr int FX_DYNENT_LIMIT = 1024;

// Returns an unsigned int, the type the handle calls above take. FX_PlayOrientedEffect returns
// nothing, so code that has to stop, retrigger or release the effect later needs this form.
unsigned int FX_SpawnOrientedEffect(int localClientNum, const FxEffectDef* def, int msecBegin, const float* origin,
                                    const float (*axis)[3], unsigned int markEntnum);
void FX_PlayOrientedEffect(int localClientNum, const FxEffectDef* def, int startMsec, const float* origin,
                           const float (*axis)[3]);
unsigned int FX_SpawnBoltedEffect(int localClientNum, const FxEffectDef* def, int msecBegin, int dobjHandle,
                                  int boneIndex, const float* origin, const float (*axis)[3]);
unsigned int FX_SpawnBoltedEffect(int localClientNum, const FxEffectDef* def, int msecBegin, int dobjHandle,
                                  int boneIndex);
// The bone index is unsigned here but signed in FX_SpawnBoltedEffect. FX_BONE_NONE passes through
// both unchanged, whereas -1 would turn into 4294967295, so it cannot serve as a second way to say
// "no bone".
void FX_PlayBoltedEffect(int localClientNum, const FxEffectDef* def, int startMsec, int dobjHandle,
                         unsigned int boneIndex);
unsigned int FX_SpawnBoltedEffect_DynEnt(int clientIndex, const FxEffectDef* def, int startMsec, int absDynEntId);
void FX_RetriggerEffect(int localClientNum, FxEffect* effect, int msecBegin);

unsigned int FX_SpawnEffect(FxSystem* system, const FxEffectDef* def, int msecBegin, const float* origin,
                            const float (*axis)[3], int dobjHandle, int boneIndex, int runnerSortOrder,
                            unsigned short owner, unsigned int markEntnum, const orientation_t* boneOffset);
bool FX_CullEffectForSpawn(const FxCamera* camera, const FxEffectDef* def, const float* origin);
void FX_SetEffectRandomSeed(FxEffect* effect, const FxEffectDef* def);
void FX_SpawnEffect_AllocTrails(FxSystem* system, FxEffect* effect);
bool FX_CanAllocSpotLightEffect(const FxSystem* system);
void FX_SpawnEffect_AllocSpotLightEffect(FxSystem* system, FxEffect* effect);
unsigned short FX_CalculatePackedLighting(const float* origin);

void FX_SpawnElem(FxSystem* system, FxEffect* effect, int elemDefIndex, const FxSpatialFrame* effectFrameWhenPlayed,
                  int msecWhenPlayed, float distanceWhenPlayed, int sequence);
void FX_SpawnTrailElem_Cull(FxSystem* system, FxEffect* effect, FxTrail* trail,
                            const FxSpatialFrame* effectFrameWhenPlayed, int msecWhenPlayed,
                            float distanceWhenPlayed);
void FX_SpawnTrailElem_NoCull(FxSystem* system, FxEffect* effect, FxTrail* trail,
                              const FxSpatialFrame* effectFrameWhenPlayed, int msecWhenPlayed,
                              float distanceWhenPlayed);
void FX_SpawnRunner(FxSystem* system, FxEffect* effect, const FxElemDef* elemDef,
                    const FxSpatialFrame* effectFrameWhenPlayed, int randomSeed, int msecWhenPlayed);
void FX_RandomlyRotateAxis(const float (*axisIn)[3], int randomSeed, float (*axisOut)[3]);
void FX_SpawnSound(int localClientNumber, FxEffect* effect, const FxElemDef* elemDef,
                   const FxSpatialFrame* effectFrameWhenPlayed, int randomSeed, int msecWhenPlayed);
bool FX_SpawnModelPhysics(FxSystem* system, FxEffect* effect, const FxElemDef* elemDef, int randomSeed, FxElem* elem);
int FX_MakePhysId(const FxElemDef* elemDef, const float* origin, const float* axis0, int frameCount);
// Counts a physics model's new object (made at its spawn or by a restore) and notes the height it starts
// at.
void FX_NotePhysicsElemMade(const FxSystem* system, const FxElem* elem);
void FX_SpawnSpotLightElem(FxSystem* system, FxElem* elem);
// elemClass is unsigned, while FX_ElemClassForType returns -1 for types kept elsewhere. Passed on
// unchecked, that -1 becomes 4294967295 and names no list, so test for it before the call.
void FX_FreeElem(FxSystem* system, unsigned short elemHandle, FxEffect* effect, unsigned int elemClass);
// Needs the trail as well as the effect because the points are chained from the trail's
// firstElemHandle through nextTrailElemHandle. A freed point has to leave that chain, since
// FX_DrawTrail follows it to the end without checking whether a point is still in use.
void FX_FreeTrailElem(FxSystem* system, unsigned short trailElemHandle, FxEffect* effect, FxTrail* trail);
void FX_FreeSpotLightElem(FxSystem* system, unsigned short elemHandle, FxEffect* effect);

// The element's seed: its place in the random table.
inline int FX_ElemRandomSeed(int effectSeed, int msecBegin, int sequence)
{
    // The sum is unsigned so that a negative time still gives a place in the table: seed 0, time
    // -1 and sequence 0 give 383, where a signed remainder would give -1. With seed 100, time 1000
    // and sequence 2 the sum is 1692 and the result 255. Elements begun at the same time lie 296
    // places apart, modulo 479 (0, 296, 113 and so on), so consecutive ones do not read
    // overlapping runs of entries. Changing either number changes the look of every element.
    return (int)(((unsigned int)effectSeed + (unsigned int)msecBegin + 296u * (unsigned int)sequence) % 479u);
}
// The list an element of that type lives on; -1 for types kept elsewhere.
int FX_ElemClassForType(int elemType);

// ---- emission -----------------------------------------------------------------------------------------

constexpr int FX_STABILIZE_TIME_MINIMUM = 128;

void FX_StartNewEffect(FxSystem* system, FxEffect* effect);
void FX_BeginLooping(FxSystem* system, FxEffect* effect, int elemDefFirst, int elemDefCount,
                     const FxSpatialFrame* frameWhenPlayed, const FxSpatialFrame* frameNow, int msecWhenPlayed,
                     int msecNow);
void FX_TriggerOneShot(FxSystem* system, FxEffect* effect, int elemDefFirst, int elemDefCount,
                       const FxSpatialFrame* frameWhenPlayed, int msecWhenPlayed);
// The step is given twice, as a pair of times and as a pair of distances travelled, and the two
// pairs must describe the same step. FX_SpawnAllFutureLooping below takes only the beginning, as
// it has no end of its own.
void FX_ProcessLooping(FxSystem* system, FxEffect* effect, int elemDefFirst, int elemDefCount,
                       const FxSpatialFrame* frameBegin, const FxSpatialFrame* frameEnd, int msecWhenPlayed,
                       int msecUpdateBegin, int msecUpdateEnd, float distanceTravelledBegin,
                       float distanceTravelledEnd);
void FX_SpawnAllFutureLooping(FxSystem* system, FxEffect* effect, int elemDefFirst, int elemDefCount,
                              const FxSpatialFrame* frameBegin, const FxSpatialFrame* frameEnd, int msecWhenPlayed,
                              int msecUpdateBegin);
int FX_LimitStabilizeTimeForEffectDef_Recurse(const FxEffectDef* def, int cap);
int FX_LimitStabilizeTimeForElemDef_Recurse(const FxElemDef* elemDef, bool includeLooping, int cap);
unsigned char FX_ProcessEmitting(FxSystem* system, FxUpdateElem* update, unsigned char emitResidual,
                                 const FxSpatialFrame* frameBegin, const FxSpatialFrame* frameEnd);

// Marks an effect busy (being spawned, updated, killed or retriggered) for a scope and clears both busy
// bits when it ends, also when an error unwinds through it.
class FxBusyScope
{
  public:
    // The effect is dereferenced at once, so it must not be null. The bit is set without looking
    // at its old state: this marks the effect and does not wait for another holder.
    explicit FxBusyScope(FxEffect* effect) : effect_(effect) { effect_->status |= FX_STATUS_IS_LOCKED; }
    // Clears the whole mask and keeps no count, so scopes on one effect must not be nested: the
    // inner one's end would leave the effect unmarked while the outer one still runs.
    ~FxBusyScope() { effect_->status &= ~FX_STATUS_IS_LOCKED_MASK; }
    // A copy would clear the busy bits when it is destroyed, while the first scope is still
    // working on the effect.
    FxBusyScope(const FxBusyScope&) = delete;
    FxBusyScope& operator=(const FxBusyScope&) = delete;

  private:
    // Not owned. The effect's slot must outlive the scope, because the destructor writes to its
    // status.
    FxEffect* effect_;
};

// ---- the frame update ---------------------------------------------------------------------------------

void FX_Update(FxSystem* system, FxSystem* remoteSystem, int localClientNum, bool nonBoltedEffectsOnly);
bool FX_ShouldProcessEffect(FxSystem* system, FxEffect* effect, bool nonBoltedEffectsOnly);
void FX_UpdateEffect(FxSystem* system, FxEffect* effect);
void FX_UpdateSpotLightEffect(FxSystem* system, FxEffect* effect);
void FX_UpdateEffectBolt(FxSystem* system, FxEffect* effect);
// The start and stop handles are pointers here, while FX_UpdateEffectPartialForClass and
// FX_UpdateEffectPartialTrail each take one pair by value for a single class or trail. A start
// must be paired with the stop of the same class or trail.
void FX_UpdateEffectPartial(FxSystem* system, FxEffect* effect, int msecUpdateBegin, int msecUpdateEnd,
                            float distanceTravelledBegin, float distanceTravelledEnd, unsigned short* elemHandleStart,
                            unsigned short* elemHandleStop, unsigned short* trailElemStart,
                            unsigned short* trailElemStop);
void FX_UpdateEffectPartialForClass(FxSystem* system, FxEffect* effect, int msecUpdateBegin, int msecUpdateEnd,
                                    unsigned short elemHandleStart, unsigned short elemHandleStop,
                                    unsigned int elemClass);
void FX_UpdateEffectPartialTrail(FxSystem* system, FxEffect* effect, FxTrail* trail, int msecUpdateBegin,
                                 int msecUpdateEnd, float distanceTravelledBegin, float distanceTravelledEnd,
                                 unsigned short trailElemHandleStart, unsigned short trailElemHandleStop,
                                 const FxSpatialFrame* frameNow);
void FX_UpdateSpotLightEffectPartial(FxSystem* system, FxEffect* effect, int msecUpdateBegin, int msecUpdateEnd);
bool FX_CanKillImmediate(const FxEffectDef* def);
unsigned int FX_GetBoltTemporalBits(int localClientNum, int dobjHandle);
bool FX_GetBoneOrientation(int localClientNum, int dobjHandle, int boneIndex, orientation_t* orient);
bool FX_GetBoneOrientation_IsDObjEntityValid(int localClientNum, int dobjHandle);

// Rewinding after the client's time went back, and the asset database's restart pair.
void FX_RewindTo(int localClientNum, int time);
// The rewind split into two calls, so that other work can run between them; a setup needs its
// finish for the same client.
void FX_RewindTo_Setup(int localClientNum, int time);
void FX_RewindTo_Finish(int localClientNum);

// ---- one element's update, motion and collision -------------------------------------------------------

enum FxUpdateResult
{
    // Zero, so a result used directly as a condition is true exactly when the element is kept.
    // Renumbering the values would turn such tests around.
    FX_UPDATE_REMOVE = 0,
    FX_UPDATE_KEEP = 1,
};

FxUpdateResult FX_UpdateElement(FxSystem* system, FxEffect* effect, FxElem* elem, int msecUpdateBegin,
                                int msecUpdateEnd);
FxUpdateResult FX_UpdateTrailElement(FxSystem* system, FxEffect* effect, FxTrail* trail, FxTrailElem* trailElem,
                                     int msecUpdateBegin, int msecUpdateEnd);
void FX_NextElementPosition_NoExternalForces(FxUpdateElem* update, int msecUpdateBegin, int msecUpdateEnd,
                                             float* posLocal, float* posWorld);
void FX_NextElementPosition(FxUpdateElem* update, int msecUpdateBegin, int msecUpdateEnd);
void FX_NextElementPosition_ApplyWind(FxUpdateElem* update, float secDuration);
void FX_IntegrateVelocity(const FxUpdateElem* update, float normTimeBegin, float normTimeEnd, float* posLocal,
                          float* posWorld);
void FX_IntegrateVelocityFromZeroInSegment(const FxElemVelStateInFrame* stateBegin,
                                           const FxElemVelStateInFrame* stateEnd, const float* weight,
                                           const float* rangeLerp, float integralScale, float* pos);
const FxElemDef* FX_GetUpdateElemDef(const FxUpdateElem* update);

// Only pointers to it appear below, so the collision headers need not be included here.
struct trace_t;
FxUpdateResult FX_UpdateElementPosition_Colliding(FxSystem* system, FxUpdateElem* update);
FxUpdateResult FX_UpdateElementPosition_CollidingStep(FxSystem* system, FxUpdateElem* update, int msecUpdateBegin,
                                                      int msecUpdateEnd, float* xyzWorldOld);
// Returns a plain int, not an FxUpdateResult. An FxUpdateResult converts to int silently, but
// turning the int back into one takes a cast, so check what the value means before passing it on.
int FX_CollisionResponse(FxSystem* system, FxUpdateElem* update, const trace_t* trace, int msecUpdateBegin,
                         int msecUpdateEnd, float* xyzWorldOld);
bool FX_TraceHitSomething(const trace_t* trace);
void FX_SpawnImpactEffect(FxSystem* system, const FxUpdateElem* update, const FxEffectDef* impactEffect,
                          int msecOnImpact, const float* normal);
float FX_GetAtRestFraction(const FxUpdateElem* update, float msec);

// ---- sorting, the random table, wind, settings and sight ----------------------------------------------

constexpr int FX_RANDOM_TABLE_SIZE = 507;
// Where each of an element's random quantities sits past its seed in the table.
constexpr int FX_RAND_VELOCITY = 0; // three floats, one per axis
// The next named offset is 15, so entries 3 to 14 past the seed are not claimed by another
// quantity in this list.
constexpr int FX_RAND_ANGULAR_VELOCITY = 3;
constexpr int FX_RAND_GRAVITY = 15;
constexpr int FX_RAND_REFLECTION_FACTOR = 16;
// Drawn through FX_IntRangeAt, which includes both ends of the range. With base 100 and amplitude
// 50, low bits of 0 give 100, 32768 give 125 and 65535 give 150. FX_DrawTrail repeats this draw
// for each point it draws, so spawning, updating and drawing must agree on the offset or they
// disagree on when an element dies.
constexpr int FX_RAND_LIFE_SPAN = 17;
constexpr int FX_RAND_SPAWN_DELAY = 18;
constexpr int FX_RAND_ONE_SHOT_COUNT = 19;
constexpr int FX_RAND_EMIT_SPACING = 20;
constexpr int FX_RAND_VISUAL = 21;
constexpr int FX_RAND_ATLAS_START = 22;
constexpr int FX_RAND_COLOR = 23;
constexpr int FX_RAND_INITIAL_ROTATION = 24; // also a runner's rotation
// The same entry as FX_RAND_INITIAL_ROTATION, so for equal seeds the two quantities are drawn from
// one number and are not independent.
constexpr int FX_RAND_RUNNER_ROTATION = 24;
constexpr int FX_RAND_ROTATION_DELTA = 25;
// Neighbouring offsets overlap between neighbouring seeds: seed 11 reads entry 37 for this size,
// and seed 10 reads the same entry for FX_RAND_SIZE1.
constexpr int FX_RAND_SIZE0 = 26;
constexpr int FX_RAND_SIZE1 = 27;
// The largest offset, and it exactly fits the table: the highest seed is 478, and 478 + 28 = 506
// is the last of the 507 entries. A larger offset would read past the end unless the table grows
// or the modulus in FX_ElemRandomSeed shrinks.
constexpr int FX_RAND_SCALE = 28;
extern const float fx_randomTable[FX_RANDOM_TABLE_SIZE];
// The low 16 bits of the entry's bit pattern, for integer draws.
uint32_t FX_RandomLow16(int index);
// An integer range's draw at that table entry: base + (((amplitude + 1) * L) >> 16).
int FX_IntRangeAt(const FxIntRange& range, int index);
// A float range's draw at that table entry.
float FX_FloatRangeAt(const FxFloatRange& range, int index);

void FX_SortEffects(FxSystem* system);
bool FX_FirstEffectIsFurther(FxEffect* firstEffect, FxEffect* secondEffect);
int FX_CalcRunnerParentSortOrder(FxEffect* effect);
void FX_SortNewElemsInEffect(FxSystem* system, FxEffect* effect);
void FX_SortSpriteElemIntoEffect(FxSystem* system, FxEffect* effect, FxElem* elem);
void FX_GetInsertSortElem(const FxSystem* system, const FxEffect* effect, const FxElem* elem,
                          FxInsertSortElem* sortElem);
void FX_InitRandom();
void FX_RandomDir(int seed, float* dir);
void FX_RegisterDvars();
void FX_CreateDevGui();

extern int fx_serverVisClient;
extern int fx_maxLocalClients;
// The const covers the setting and not the pointer, so the pointer can be assigned at run time
// while code that reads it cannot change the setting through it.
extern const dvar_s* fx_enable;
extern const dvar_s* fx_draw;
extern const dvar_s* fx_cull_elem_spawn;
extern const dvar_s* fx_cull_elem_draw;
extern const dvar_s* fx_cull_effect_spawn;
extern const dvar_s* fx_freeze;
extern const dvar_s* fx_debugBolt;
extern const dvar_s* fx_count;
extern const dvar_s* fx_visMinTraceDist;
extern const dvar_s* fx_profile;
extern const dvar_s* fx_mark_profile;
extern const dvar_s* fx_drawClouds;
extern const dvar_s* fx_priority_debug;
extern const dvar_s* fx_priority_enable;
extern const dvar_s* fx_draw_weapon_tags;

// The impact-mark system: present and empty.
void FX_InitMarksSystem(FxMarksSystem* marks);
void FX_BeginMarks(int localClientNum);
void FX_CreateImpactMark(int localClientNum, const FxElemDef* elemDef, const FxSpatialFrame* frame, int randomSeed,
                         unsigned int markEntnum);

// ---- frames, orientations and visibility blockers -----------------------------------------------------

void FX_TransformPosFromLocalToWorld(const FxSpatialFrame* frame, const float* posLocal, float* posWorld);
void FX_SpatialFrameToOrientation(const FxSpatialFrame* frame, orientation_t* orient);
// FX_DrawTrail passes a trail point's stored origin through this, using the orientation from
// FX_GetOrientation, so those origins are relative to that orientation and are not world
// positions.
void FX_OrientationPosToWorldPos(const orientation_t* orient, const float* pos, float* out);
void FX_OrientationPosFromWorldPos(const orientation_t* orient, const float* pos, float* out);
void FX_OrientationDirToWorldDir(const orientation_t* orient, const float* dir, float* out);
void FX_GetSpawnOrigin(const FxSpatialFrame* frame, const FxElemDef* elemDef, int randomSeed, float* spawnOrigin);
void FX_OffsetSpawnOrigin(const FxSpatialFrame* frame, const FxElemDef* elemDef, int randomSeed, float* spawnOrigin);
void FX_GetOriginForTrailElem(FxEffect* effect, const FxElemDef* elemDef, const FxSpatialFrame* effectFrameWhenPlayed,
                              int randomSeed, float* outOrigin, float* outRight, float* outUp);
// Takes the frame at spawn as well as the current one, along with the element's seed. An element
// must be given the same seed each time, or its stored origin is read against a different
// orientation.
void FX_GetOrientation(const FxElemDef* elemDef, const FxSpatialFrame* frameAtSpawn, const FxSpatialFrame* frameNow,
                       int randomSeed, orientation_t* orient);
void FX_GetQuatForOrientation(const FxEffect* effect, const FxElemDef* elemDef, const FxSpatialFrame* frame,
                              const orientation_t* orient, float* quat);
// The axis parameter is really a pointer to rows of three floats, so the result is written into
// the caller's array and the compiler does not check that it has three rows.
void FX_GetElemAxis(const FxElemDef* elemDef, int randomSeed, const orientation_t* orient, float msecElapsed,
                    float axis[3][3]);
void FX_GetVelocityAtTime(const FxElemDef* elemDef, int randomSeed, float msecLifeSpan, float msecElapsed,
                          const orientation_t* orient, const float* baseVel, float* velocity);
bool FX_CullSphere(const FxCamera* camera, unsigned int planeCount, const float* origin, float radius);
// Opacity is a fraction and not a byte: FX_DrawTrail divides its 0 to 255 value by 255 before the
// call and passes the first size component as the radius.
void FX_AddVisBlocker(FxSystem* system, const float* origin, float radius, float opacity);
void FX_ToggleVisBlockerFrame(FxSystem* system, FxSystem* remoteSystem);
// The sine and cosine of an angle in radians, by the same polynomial on every machine.
void FX_SinCos(float angle, float* sinOut, float* cosOut);

// ---- save and restore ---------------------------------------------------------------------------------

void FX_Save(int clientIndex, MemoryFile* memFile);
void FX_Restore(int clientIndex, MemoryFile* memFile, int clampTime);
void FX_Archive(int localClientNum, MemoryFile* memFile);
