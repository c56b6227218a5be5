// The effects frame: its control calls (time, camera, update command), the three update passes and the
// end of the update, bringing one effect forward (bolt tracking, looping, its element lists and trails,
// the spot light), and the bones that bolted effects follow.
#include "effects/fx_system.h"

#include "anim/dobj.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_ik.h"
#include "cgame/cg_local.h"
#include "cgame/cg_pose.h"
#include "cgame/cg_scene_hooks.h"
#include "cgame/cg_services.h"
#include "core/call_trace.h"
#include "core/com_dobj.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "effects/fx_beam.h"
#include "effects/fx_cgame.h"
#include "effects/fx_draw.h"
#include "effects/fx_dynent.h"
#include "effects/fx_scene.h"
#include "effects/fx_worker.h"
#include "render/r_refdef.h"
#include "render/r_water_sim.h"

#include <cmath>
#include <cstring>

namespace
{
// Entity numbers from here on are not networked entities (the world, fake entities, view models).
constexpr int FX_FIRST_UNNETWORKED_ENTNUM = 1022;
constexpr int FX_EFLAG_DEAD_PAIR = 0x2 | 0x20;

bool FX_DvarOn(const dvar_s* dvar)
{
    return dvar && dvar->current.enabled;
}

uint32_t FX_RefCount(const FxEffect* effect)
{
    return effect->status & FX_STATUS_REF_COUNT_MASK;
}

float FX_Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float FX_Distance(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

void FX_SetPlane(FxCamera* camera, int plane, const float* normal, float distance)
{
    for (int i = 0; i < 3; ++i)
        camera->frustum[plane][i] = normal[i];
    camera->frustum[plane][3] = distance;
}

// A side plane's normal: s along forward plus or minus c along the side axis.
void FX_SidePlaneNormal(const float* forward, const float* side, float s, float c, float sign, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = s * forward[i] + sign * (c * side[i]);
}

int8_t FX_PackBasisComponent(float value)
{
    const float scaled = 127.0f * value;
    if (!(scaled > -128.0f))
        return -128;
    if (scaled >= 127.0f)
        return 127;
    return (int8_t)(int)scaled;
}

// The client entity of a networked entity number; none while the client game has no entities.
const centity_s* FX_ClientEntity(int localClientNum, int entnum)
{
    if (entnum < 0 || entnum >= FX_FIRST_UNNETWORKED_ENTNUM || !cg_entitiesArray[localClientNum])
        return nullptr;
    return CG_EntityByNumber(localClientNum, entnum);
}

// A model id below the live model count, or any brush id; the spare model slots between are not.
bool FX_DynEntValid(uint32_t absDynEntId)
{
    const uint32_t firstBrush = (uint32_t)cm.originalDynEntCount + 256u;
    if (absDynEntId >= firstBrush)
        return true;
    return absDynEntId < cm.dynEntCount[0];
}

const DynEntityPose* FX_DynEntClientPose(uint32_t absDynEntId)
{
    const uint32_t firstBrush = (uint32_t)cm.originalDynEntCount + 256u;
    const DynEntityDrawType drawType = absDynEntId >= firstBrush ? DYNENT_DRAW_BRUSH : DYNENT_DRAW_MODEL;
    if (!cm.dynEntPoseList[drawType])
        return nullptr;
    const uint32_t id = drawType == DYNENT_DRAW_BRUSH ? absDynEntId - firstBrush : absDynEntId;
    return DynEnt_GetClientPose((uint16_t)id, drawType);
}

// The anchor is gone: an effect whose elements may finish by themselves is stopped, any other killed;
// either way it stays where it last was as a free effect.
void FX_DetachLostBolt(FxSystem* system, FxEffect* effect)
{
    if (FX_CanKillImmediate(effect->def))
        FX_KillEffect(system, effect);
    else
        FX_StopEffect(system, effect);
    FxBoltAndSortOrder& bolt = effect->boltAndSortOrder;
    bolt.setDobjHandle(FX_DOBJ_NONE);
    bolt.setBoneIndex(FX_BONE_NONE);
    bolt.setType(FX_BOLT_NONE);
}

// Both update kinds, with the spot-light effect's extra steps when asked for.
void FX_UpdateEffectInternal(FxSystem* system, FxEffect* effect, bool spotLight)
{
    if (!FX_RefCount(effect) || effect->msecLastUpdate > system->msecNow)
        return;
    FX_UpdateEffectBolt(system, effect);
    if (spotLight)
        system->activeSpotLightBoltDobj = (int16_t)effect->boltAndSortOrder.dobjHandle();
    const float newDistance =
        effect->distanceTraveled + FX_Distance(effect->frameNow.origin, effect->framePrev.origin);
    if (spotLight)
        FX_UpdateSpotLightEffectPartial(system, effect, effect->msecLastUpdate, system->msecNow);
    // The heads themselves, not a copy: the partial update reads them after its looping spawns.
    uint16_t elemHandleStop[3] = {FX_HANDLE_NONE, FX_HANDLE_NONE, FX_HANDLE_NONE};
    FX_UpdateEffectPartial(system, effect, effect->msecLastUpdate, system->msecNow, effect->distanceTraveled,
                           newDistance, effect->firstElemHandle, elemHandleStop, nullptr, nullptr);
    FX_SortNewElemsInEffect(system, effect);
    effect->framePrev = effect->frameNow;
    effect->distanceTraveled = newDistance;
}
} // namespace

// ---- frame control ------------------------------------------------------------------------------------

void FX_BeginUpdate(int localClientNum)
{
    COM_TRACE_CALL();
    FX_BeginMarks(localClientNum);
    FX_Beam_Begin();
    FX_PostLight_Begin();
    FX_SpriteBegin();
}

void FX_SetNextUpdateTime(int localClientNum, int time)
{
    COM_TRACE_CALL();
    FxSystem* system = FX_GetSystem(localClientNum);
    system->camera.isValid = 0;
    system->msecDraw = time;
    system->msecNow = time;
    // The stamp 0 would match an effect that was never stamped; wrapping skips it and the negatives.
    const int next = (int)((uint32_t)system->frameCount + 1u);
    system->frameCount = next > 0 ? next : 1;
}

void FX_FillUpdateCmd(int localClientNum, FxCmd* cmd)
{
    COM_TRACE_CALL();
    cmd->system = FX_GetSystem(localClientNum);
    cmd->localClientNum = localClientNum;
    cmd->useReflection = R_WaterSimulationGetAverageHeight(&cmd->reflectionHeight);
}

void FX_SetNextUpdateCamera(int localClientNum, const refdef_s* refdef, float zfar)
{
    COM_TRACE_CALL();
    FxCamera* camera = &FX_GetSystem(localClientNum)->camera;
    memcpy(camera->origin, refdef->vieworg, sizeof(camera->origin));
    memcpy(camera->axis, refdef->viewaxis, sizeof(camera->axis));
    memcpy(camera->viewOffset, refdef->viewOffset, sizeof(camera->viewOffset));
    const float* forward = camera->axis[0];
    const float* left = camera->axis[1];
    const float* up = camera->axis[2];

    float normal[5][3];
    memcpy(normal[0], forward, sizeof(normal[0]));
    const float cx = 1.0f / std::sqrt(1.0f + refdef->tanHalfFovX * refdef->tanHalfFovX);
    const float sx = refdef->tanHalfFovX * cx;
    FX_SidePlaneNormal(forward, left, sx, cx, 1.0f, normal[1]);
    FX_SidePlaneNormal(forward, left, sx, cx, -1.0f, normal[2]);
    const float cy = 1.0f / std::sqrt(1.0f + refdef->tanHalfFovY * refdef->tanHalfFovY);
    const float sy = refdef->tanHalfFovY * cy;
    FX_SidePlaneNormal(forward, up, sy, cy, 1.0f, normal[3]);
    FX_SidePlaneNormal(forward, up, sy, cy, -1.0f, normal[4]);
    for (int plane = 0; plane < 5; ++plane)
        FX_SetPlane(camera, plane, normal[plane], FX_Dot(camera->origin, normal[plane]));
    camera->frustumPlaneCount = 5;

    if (zfar > 0.0f)
    {
        const float back[3] = {-forward[0], -forward[1], -forward[2]};
        FX_SetPlane(camera, 5, back, -camera->frustum[0][3] - zfar);
        camera->frustumPlaneCount = 6;
    }
    camera->isValid = 1;
}

// ---- the update steps ---------------------------------------------------------------------------------

void FX_UpdateNonDependent(FxCmd* cmd)
{
    COM_TRACE_CALL();
    if (FX_DvarOn(fx_enable))
        FX_Update(cmd->system, cmd->system, cmd->localClientNum, true);
}

void FX_UpdateSpotLight(FxCmd* cmd)
{
    COM_TRACE_CALL();
    if (!FX_DvarOn(fx_enable))
        return;
    FxSystem* system = cmd->system;
    if (system->activeSpotLightEffectCount > 0)
    {
        FxEffect* effect = FX_EffectFromHandle(system, system->activeSpotLightEffectHandle);
        FxBusyScope busy(effect);
        FX_UpdateSpotLightEffect(system, effect);
    }
    FX_RunGarbageCollectionAndPrioritySort(system);
    if (FX_DvarOn(fx_draw))
        FX_DrawSpotLight(system);
}

void FX_UpdateRemaining(FxCmd* cmd)
{
    COM_TRACE_CALL();
    if (FX_DvarOn(fx_enable))
        FX_Update(cmd->system, cmd->system, cmd->localClientNum, false);
    CG_AddSceneTracerBeams(cmd->localClientNum);
    CG_GenerateSceneVerts(cmd->localClientNum);
}

void FX_EndUpdate(int localClientNum)
{
    COM_TRACE_CALL();
    if (!FX_DvarOn(fx_enable))
        return;
    FxSystem* system = FX_GetSystem(localClientNum);
    system->cameraPrev = system->camera;
}

void FX_AddNonSpriteDrawSurfs(FxCmd* cmd)
{
    COM_TRACE_CALL();
    if (!FX_DvarOn(fx_enable) || !FX_DvarOn(fx_draw))
        return;
    FX_SortEffects(cmd->system);
    FxReflectParams reflect;
    FX_GetNullReflection(reflect);
    FX_DrawNonSpriteElems(cmd->system, reflect);
}

// Effect elements move by their own trajectories; no physics step runs for them.
void FX_RunPhysics(int) {}

// ---- the passes ---------------------------------------------------------------------------------------

void FX_Update(FxSystem* system, FxSystem* remoteSystem, int, bool nonBoltedEffectsOnly)
{
    // The end is read at every step: effects spawned during the walk are brought forward by it too.
    for (int position = system->firstActiveEffect; position < system->firstNewEffect; ++position)
    {
        FxEffect* effect = FX_EffectFromHandle(
            system, system->allEffectHandles[(unsigned int)position % (unsigned int)FX_EFFECT_LIMIT]);
        if (!FX_ShouldProcessEffect(system, effect, nonBoltedEffectsOnly) || !FX_RefCount(effect))
            continue;
        FxBusyScope busy(effect);
        FX_UpdateEffect(system, effect);
    }
    FX_RunGarbageCollectionAndPrioritySort(remoteSystem);
}

bool FX_ShouldProcessEffect(FxSystem* system, FxEffect* effect, bool nonBoltedEffectsOnly)
{
    // Left unstamped, so that the last pass still takes it.
    if (nonBoltedEffectsOnly && effect->boltAndSortOrder.type() != FX_BOLT_NONE)
        return false;
    const int stamp = effect->frameCount;
    effect->frameCount = system->frameCount;
    if (stamp == system->frameCount)
        return false;
    return !(system->activeSpotLightEffectCount > 0 &&
             system->activeSpotLightEffectHandle == FX_EffectToHandle(system, effect));
}

void FX_UpdateEffect(FxSystem* system, FxEffect* effect)
{
    FX_UpdateEffectInternal(system, effect, false);
}

void FX_UpdateSpotLightEffect(FxSystem* system, FxEffect* effect)
{
    FX_UpdateEffectInternal(system, effect, true);
}

void FX_UpdateSpotLightEffectPartial(FxSystem* system, FxEffect* effect, int msecUpdateBegin,
                                     int msecUpdateEnd)
{
    if (!system->activeSpotLightElemCount)
        return;
    const uint16_t handle = system->activeSpotLightElemHandle;
    FxElem* elem = FX_ElemFromHandle(system, handle);
    if (FX_UpdateElement(system, effect, elem, msecUpdateBegin, msecUpdateEnd) == FX_UPDATE_REMOVE)
        FX_FreeSpotLightElem(system, handle, effect);
}

void FX_UpdateEffectBolt(FxSystem* system, FxEffect* effect)
{
    FxBoltAndSortOrder& bolt = effect->boltAndSortOrder;
    switch (bolt.type())
    {
    case FX_BOLT_DYNENT:
    {
        const uint32_t absDynEntId = bolt.absDynEntId();
        // Without a pose there is nothing left to follow: the entity's map is gone.
        const DynEntityPose* pose = FX_DynEntValid(absDynEntId) ? FX_DynEntClientPose(absDynEntId) : nullptr;
        if (!pose)
        {
            FX_KillEffect(system, effect);
            return;
        }
        memcpy(effect->frameNow.quat, pose->pose.quat, sizeof(effect->frameNow.quat));
        memcpy(effect->frameNow.origin, pose->pose.origin, sizeof(effect->frameNow.origin));
        return;
    }
    case FX_BOLT_BONE:
    {
        const int localClientNum = system->localClientNum;
        const int dobjHandle = (int)bolt.dobjHandle();
        orientation_t bone;
        if (FX_GetBoltTemporalBits(localClientNum, dobjHandle) == bolt.temporalBits() &&
            FX_GetBoneOrientation(localClientNum, dobjHandle, (int)bolt.boneIndex(), &bone))
        {
            orientation_t full;
            OrientationConcatenate(&effect->boneOffset, &bone, &full);
            memcpy(effect->frameNow.origin, full.origin, sizeof(effect->frameNow.origin));
            AxisToQuat(full.axis, effect->frameNow.quat);
            return;
        }
        FX_DetachLostBolt(system, effect);
        return;
    }
    default:
        return;
    }
}

bool FX_CanKillImmediate(const FxEffectDef* def)
{
    if (def->elemDefCountEmission != 0)
        return false;
    const int count = def->elemDefCountLooping + def->elemDefCountOneShot;
    for (int i = 0; i < count; ++i)
    {
        if (def->elemDefs[i].elemType == FX_ELEM_TYPE_TRAIL)
            return false;
    }
    return true;
}

// ---- the partial update -------------------------------------------------------------------------------

void FX_UpdateEffectPartial(FxSystem* system, FxEffect* effect, int msecUpdateBegin, int msecUpdateEnd,
                            float distanceTravelledBegin, float distanceTravelledEnd,
                            unsigned short* elemHandleStart, unsigned short* elemHandleStop,
                            unsigned short* trailElemStart, unsigned short* trailElemStop)
{
    COM_TRACE_CALL_ARGS("%d %d", msecUpdateBegin, msecUpdateEnd);
    const FxEffectDef* def = effect->def;
    if (effect->status & FX_STATUS_HAS_PENDING_LOOP_ELEMS)
    {
        FX_ProcessLooping(system, effect, 0, def->elemDefCountLooping, &effect->framePrev, &effect->frameNow,
                          effect->msecBegin, msecUpdateBegin, msecUpdateEnd, distanceTravelledBegin,
                          distanceTravelledEnd);
        if (msecUpdateEnd - effect->msecBegin > def->msecLoopingLife)
            FX_StopEffect(system, effect);
    }
    // The start handles are read only now, so the loops just spawned at the heads are walked too.
    for (unsigned int elemClass = 0; elemClass < 3; ++elemClass)
        FX_UpdateEffectPartialForClass(system, effect, msecUpdateBegin, msecUpdateEnd,
                                       elemHandleStart[elemClass], elemHandleStop[elemClass], elemClass);

    int trailIndex = 0;
    for (uint16_t trailHandle = effect->firstTrailHandle; trailHandle != FX_HANDLE_NONE; ++trailIndex)
    {
        FxTrail* trail = FX_TrailFromHandle(system, trailHandle);
        FxTrail copy = *trail;
        FX_UpdateEffectPartialTrail(
            system, effect, &copy, msecUpdateBegin, msecUpdateEnd, distanceTravelledBegin,
            distanceTravelledEnd, trailElemStart ? trailElemStart[trailIndex] : FX_HANDLE_NONE,
            trailElemStop ? trailElemStop[trailIndex] : FX_HANDLE_NONE, &effect->frameNow);
        *trail = copy;
        trailHandle = copy.nextTrailHandle;
    }
    effect->msecLastUpdate = msecUpdateEnd;
}

void FX_UpdateEffectPartialForClass(FxSystem* system, FxEffect* effect, int msecUpdateBegin,
                                    int msecUpdateEnd, unsigned short elemHandleStart,
                                    unsigned short elemHandleStop, unsigned int elemClass)
{
    uint16_t firstExisting = effect->firstElemHandle[elemClass];
    uint16_t handle = elemHandleStart;
    uint16_t stop = elemHandleStop;
    for (;;)
    {
        // A list's end is a stop as well: a stop handle that is no longer on it cannot run past the pool.
        while (handle != stop && handle != FX_HANDLE_NONE)
        {
            FxElem* elem = FX_ElemFromHandle(system, handle);
            const FxUpdateResult result =
                FX_UpdateElement(system, effect, elem, msecUpdateBegin, msecUpdateEnd);
            const uint16_t next = elem->nextElemHandleInEffect;
            if (result == FX_UPDATE_REMOVE)
            {
                FX_FreeElem(system, handle, effect, elemClass);
                if (handle == firstExisting)
                    firstExisting = next;
            }
            handle = next;
        }
        // Elements put at the head during the walk (emitted or spawned by those updated) are walked next,
        // up to the head the walk began with.
        const uint16_t head = effect->firstElemHandle[elemClass];
        if (head == firstExisting)
            return;
        stop = firstExisting;
        firstExisting = head;
        handle = head;
    }
}

void FX_UpdateEffectPartialTrail(FxSystem* system, FxEffect* effect, FxTrail* trail, int msecUpdateBegin,
                                 int msecUpdateEnd, float, float, unsigned short trailElemHandleStart,
                                 unsigned short trailElemHandleStop, const FxSpatialFrame* frameNow)
{
    uint16_t handle = trailElemHandleStart == FX_HANDLE_NONE ? trail->firstElemHandle : trailElemHandleStart;
    bool removable = handle == trail->firstElemHandle;
    uint16_t last = FX_HANDLE_NONE;
    // Dead points go only from the old end, and the last dead one before a live one stays: it is where
    // the live part of the trail starts from.
    while (handle != trailElemHandleStop && handle != FX_HANDLE_NONE)
    {
        FxTrailElem* point = FX_TrailElemFromHandle(system, handle);
        const uint16_t next = point->nextTrailElemHandle;
        if (FX_UpdateTrailElement(system, effect, trail, point, msecUpdateBegin, msecUpdateEnd) ==
            FX_UPDATE_KEEP)
            removable = false;
        if (removable && last != FX_HANDLE_NONE)
            FX_FreeTrailElem(system, last, effect, trail);
        last = handle;
        handle = next;
    }
    if (last == FX_HANDLE_NONE || last != trail->lastElemHandle)
        return;
    if (removable)
    {
        FX_FreeTrailElem(system, last, effect, trail);
        return;
    }
    if (!(effect->status & FX_STATUS_HAS_PENDING_LOOP_ELEMS))
        return;
    // The newest point rides on the emitter while the effect loops.
    FxTrailElem* newest = FX_TrailElemFromHandle(system, last);
    newest->spawnDist = effect->distanceTraveled;
    const int seed = FX_ElemRandomSeed(effect->randomSeed, newest->msecBegin, newest->sequence);
    float right[3];
    float up[3];
    FX_GetOriginForTrailElem(effect, &effect->def->elemDefs[trail->defIndex], frameNow, seed, newest->origin,
                             right, up);
    for (int i = 0; i < 3; ++i)
    {
        newest->basis[0][i] = FX_PackBasisComponent(right[i]);
        newest->basis[1][i] = FX_PackBasisComponent(up[i]);
    }
}

// ---- bones --------------------------------------------------------------------------------------------

unsigned int FX_GetBoltTemporalBits(int localClientNum, int dobjHandle)
{
    const centity_s* cent = FX_ClientEntity(localClientNum, dobjHandle);
    return cent ? (unsigned int)cent->nextState.lerp.useCount & 3u : 0u;
}

bool FX_GetBoneOrientation_IsDObjEntityValid(int localClientNum, int dobjHandle)
{
    if (dobjHandle >= FX_FIRST_UNNETWORKED_ENTNUM)
        return true;
    const centity_s* cent = FX_ClientEntity(localClientNum, dobjHandle);
    if (!cent || !cent->nextValid)
        return false;
    return (cent->nextState.lerp.eFlags & FX_EFLAG_DEAD_PAIR) != FX_EFLAG_DEAD_PAIR;
}

bool FX_GetBoneOrientation(int localClientNum, int dobjHandle, int boneIndex, orientation_t* orient)
{
    COM_TRACE_CALL_ARGS("%d %d %d", localClientNum, dobjHandle, boneIndex);
    // The client objects' table has no slot past its handle count.
    if (dobjHandle < 0 || dobjHandle >= CLIENT_DOBJ_HANDLE_COUNT)
        return false;
    if (!FX_GetBoneOrientation_IsDObjEntityValid(localClientNum, dobjHandle))
        return false;
    if (boneIndex < 0 || boneIndex == FX_BONE_NONE)
    {
        CG_GetDObjOrientation(localClientNum, dobjHandle, orient->axis, orient->origin);
        return true;
    }
    DObj_s* obj = Com_GetClientDObj(dobjHandle, localClientNum);
    if (!obj || boneIndex >= DObjNumBones(obj))
        return false;
    return CG_DObjGetWorldBoneMatrix(CG_GetPose(localClientNum, dobjHandle), obj, boneIndex, orient->axis,
                                     orient->origin) != 0;
}
