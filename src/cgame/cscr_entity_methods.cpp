// The client script methods on entities (delete, models and attached models, weapon fire, origin, eye,
// angles, speed, wheel surfaces, liveness, number, tag positions) and the bullet trace function.
#include "cgame/cscr_entity_methods.h"

#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_event.h"
#include "cgame/cg_spawn.h"
#include "cgame/cg_local.h"
#include "cgame/cg_view.h"
#include "cgame/cscr_builtins.h"
#include "cgame/cscr_methods_services.h"
#include "client/client.h"
#include "collision/cm_types.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "core/surface_types.h"
#include "game_script/scr_const.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"

#include <cstring>

// Carries out client script calls on entities: an entity reference is resolved to a centity_s,
// further arguments are read from the client script stack, and the entity is changed or a result
// is pushed back. CScr_EntityForRef and CScr_CheckedEntityForRef have already raised the script
// error when they return null, so callers simply return. The eye and view angle getters ignore
// their reference and read local client 0. The tag getters share cg_cachedTagMat, a single entry
// that CScr_UpdateTagInternal refills when the entity, the time or the tag name differs.
cached_tag_mat_t cg_cachedTagMat = {0, CG_ENTNUM_NONE, 0, {}};

namespace
{
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;
constexpr unsigned int CLASS_ENTITY = 0;

// The bullet's content mask and the bits a caller can take out of it.
constexpr int MASK_BULLET = 0x280E833;
// All three bits are set in MASK_BULLET; clearing them turns 0x280E833 into 0x802833.
constexpr int CONTENTS_CHARACTERS = (1 << 14) | (1 << 15) | (1 << 25);
constexpr int CONTENTS_WATER_BIT = 1 << 5;

// Corpses count as vehicles, so speed and wheel surface queries keep working after a vehicle
// becomes one.
bool IsVehicle(const centity_s* cent)
{
    return cent->nextState.eType == ET_VEHICLE || cent->nextState.eType == ET_VEHICLE_CORPSE;
}

// Local client 0's eye in its latest snapshot: the origin raised by the view height and moved by the
// lean. False before the first snapshot.
bool SnapshotEye(float* eye)
{
    const snapshot_s* snap = cgArray[0].nextSnap;
    if (!snap)
        return false;
    const playerState_s& ps = snap->ps;
    eye[0] = ps.origin[0];
    eye[1] = ps.origin[1];
    eye[2] = ps.origin[2] + ps.viewHeightCurrent;
    // Roll and distance equal EYE_LEAN_ROLL and EYE_LEAN_DIST in cscr_entity.cpp; change them
    // together, or this eye and the one from CScr_GetLocalClientEyePos drift apart.
    AddLeanToPosition(eye, ps.viewangles[1], ps.leanf, 16.0f, 20.0f);
    return true;
}

// An array key of the client instance, held only while the array takes it.
void AddArrayKey(const char* key)
{
    // The value to store must already be pushed when this runs. SL_GetString takes a reference
    // that the last line gives back; without that release, each stored key would leave one behind.
    const unsigned int name = SL_GetString(key, 0, CL);
    Scr_AddArrayStringIndexed(name, CL);
    SL_RemoveRefToString(CL, name);
}

void PushTagResult(scr_entref_t entref, bool angles)
{
    centity_s* cent = CScr_CheckedEntityForRef(entref);
    if (!cent)
        return;
    const unsigned int clientName = Scr_GetConstLowercaseString(0, CL);
    // String numbers differ between script instances, and the tag lookup wants the server's. The
    // client's number is therefore turned into text and that text is looked up among the server's
    // strings.
    const unsigned int tagName =
        SL_FindLowercaseString(SL_ConvertToString(clientName, CL), SCRIPTINSTANCE_SERVER);
    if (!CScr_UpdateTagInternal(cent, tagName, &cg_cachedTagMat))
        return;
    if (!angles)
    {
        Scr_AddVector(cg_cachedTagMat.tagMat[3], CL);
        return;
    }
    float result[3];
    // Rows 0 to 2 of tagMat are the tag's axes and row 3 is its world position, so the angles come
    // from the first three rows alone.
    AxisToAngles(cg_cachedTagMat.tagMat, result);
    Scr_AddVector(result, CL);
}
} // namespace

// Checks the client and the number but not the class; callers that need a generic entity use
// CScr_CheckedEntityForRef. Numbers from CG_MAX_ENTITIES up are client-only slots: CG_MAX_ENTITIES
// + 5 is slot 5.
centity_s* CScr_EntityForRef(scr_entref_t entref)
{
    if (entref.client >= CG_MAX_LOCAL_CLIENTS || entref.entnum >= CG_MAX_ENTITY_NUMBERS)
    {
        Scr_Error(CL, "not an entity", false);
        return nullptr;
    }
    if (entref.entnum < CG_MAX_ENTITIES)
        return &cg_entitiesArray[entref.client][entref.entnum];
    return &cg_fakeEntitiesArray[entref.client][entref.entnum - CG_MAX_ENTITIES].cent;
}

centity_s* CScr_CheckedEntityForRef(scr_entref_t entref)
{
    if (entref.classnum != CLASS_ENTITY)
    {
        Scr_Error(CL, "not an entity", false);
        return nullptr;
    }
    return CScr_EntityForRef(entref);
}

// Leaves the tag's world matrix in the cache and returns true, or raises a script error and
// returns false. A repeated request for the same entity and tag at the same level.time reuses the
// stored matrix.
bool CScr_UpdateTagInternal(centity_s* cent, unsigned int tagName, cached_tag_mat_t* cache)
{
    const int entnum = cent->nextState.number;
    if (cache->entnum == entnum && cache->time == level.time && cache->name == tagName)
        return true;
    DObj_s* obj = Com_GetClientDObj(entnum, cent->pose.localClientNum);
    if (!obj)
    {
        Scr_ObjectError(
            va("entity has no model defined (%g %g %g)", static_cast<double>(cent->pose.origin[0]),
               static_cast<double>(cent->pose.origin[1]), static_cast<double>(cent->pose.origin[2])),
            CL);
        return false;
    }
    if (!CG_DObjGetWorldTagMatrix(&cent->pose, obj, tagName, cache->tagMat, cache->tagMat[3]))
    {
        const XModel* model = DObjGetModel(obj, 0);
        // The message takes the tag's name from argument 0, so a script method calling this must
        // have its tag there.
        Scr_Error(CL,
                  va("tag '%s' does not exist in model '%s' (or any attached submodels)",
                     Scr_GetString(0, CL), model && model->name ? model->name : ""),
                  false);
        return false;
    }
    // The key is written only after the lookup succeeds, so a missing tag is looked up and
    // reported again on the next call.
    cache->entnum = entnum;
    cache->time = level.time;
    cache->name = static_cast<uint16_t>(tagName);
    return true;
}

void CScrCmd_Delete(scr_entref_t entref)
{
    // The lookup serves only as a range check, since CG_Free takes numbers and not the pointer.
    if (CScr_EntityForRef(entref))
        CG_Free(entref.client, entref.entnum);
}

// An empty name clears the model, "*12" selects brush model 12 of the map, and other text is
// resolved through CG_GetModelIndex. All three results share the brushmodel field.
void CScrCmd_SetModel(scr_entref_t entref)
{
    centity_s* cent = CScr_EntityForRef(entref);
    if (!cent)
        return;
    const char* name = Scr_GetString(0, CL);
    if (!name[0])
        cent->nextState.index.brushmodel = 0;
    else if (name[0] == '*')
    {
        // The number comes from the script: it must name a brush model of the map.
        const int model = CScr_LeadingInt(name + 1);
        // Valid numbers run from 0 to numSubModels - 1, so "*12" needs at least 13 submodels. The
        // sign is tested first because the cast would turn a negative number into a huge one.
        if (model < 0 || static_cast<unsigned int>(model) >= cm.numSubModels)
        {
            Scr_ParamError(0, va("brush model %s does not exist", name), CL);
            return;
        }
        cent->nextState.index.brushmodel = model;
    }
    else
        cent->nextState.index.brushmodel = CG_GetModelIndex(name, entref.client);
    // getent, getentarray and CScrCmd_FireWeapon skip entities without this flag. A slot fresh
    // from CScr_GetFakeEntity is zeroed, so setting its model makes it visible to them.
    cent->nextValid = true;
}

void CScr_Attach(scr_entref_t entref)
{
    if (entref.classnum != CLASS_ENTITY)
    {
        Scr_ParamError(0, "Attach param isn't an entity.", CL);
        return;
    }
    centity_s* cent = CScr_EntityForRef(entref);
    if (!cent)
        return;
    const char* modelName = Scr_GetString(0, CL);
    // The tag is optional; with the model name alone the attachment goes to "tag_origin".
    const unsigned int clientTag = Scr_GetNumParam(CL) == 1 ? 0 : Scr_GetConstLowercaseString(1, CL);
    const char* tagText = clientTag ? SL_ConvertToString(clientTag, CL) : "tag_origin";
    const int model = CG_GetModelIndex(modelName, cent->pose.localClientNum);
    // An unresolved model ends the call without a script error.
    if (model == -1)
        return;
    for (int slot = 0; slot < 2; ++slot)
    {
        // A zero model marks a free slot. With both taken, the loop falls through to the error
        // below, so a third attachment fails.
        if (cent->attachModelNames[slot])
            continue;
        cent->attachModelNames[slot] = static_cast<uint16_t>(model);
        cent->attachTagNames[slot] =
            static_cast<uint16_t>(SL_FindLowercaseString(tagText, SCRIPTINSTANCE_SERVER));
        CG_DestructibleUpdateDObj(cent);
        return;
    }
    Scr_Error(CL, va("failed to attach model '%s' to tag '%s'", modelName, tagText), false);
}

void CScrCmd_FireWeapon(scr_entref_t entref)
{
    if (entref.entnum >= CG_MAX_ENTITY_NUMBERS)
    {
        Scr_Error(CL, "not an entity", false);
        return;
    }
    // The reference's own client is not used: the weapon fires once for each active local client
    // that has a valid copy of the entity. The second bound keeps the index inside the arrays
    // whatever cl_maxLocalClients holds.
    for (int localClientNum = 0; localClientNum < cl_maxLocalClients && localClientNum < CG_MAX_LOCAL_CLIENTS;
         ++localClientNum)
    {
        if (!CL_IsLocalClientActive(localClientNum))
            continue;
        centity_s* cent = entref.entnum < CG_MAX_ENTITIES
                              ? &cg_entitiesArray[localClientNum][entref.entnum]
                              : &cg_fakeEntitiesArray[localClientNum][entref.entnum - CG_MAX_ENTITIES].cent;
        if (cent->nextValid)
            CG_FireWeapon(localClientNum, cent, EV_FIRE_WEAPON, scr_const.tag_flash, 0,
                          &cgArray[0].predictedPlayerState);
    }
}

void CScrCmd_GetEye(scr_entref_t)
{
    float eye[3];
    // Before the first snapshot nothing is pushed.
    if (SnapshotEye(eye))
        Scr_AddVector(eye, CL);
}

// Same eye as CScrCmd_GetEye but without the lean.
void CScrCmd_GetEyeApprox(scr_entref_t)
{
    const snapshot_s* snap = cgArray[0].nextSnap;
    if (!snap)
        return;
    const float eye[3] = {snap->ps.origin[0], snap->ps.origin[1],
                          snap->ps.origin[2] + snap->ps.viewHeightCurrent};
    Scr_AddVector(eye, CL);
}

void CScrCmd_GetOrigin(scr_entref_t entref)
{
    if (const centity_s* cent = CScr_EntityForRef(entref))
        Scr_AddVector(cent->pose.origin, CL);
}

void CScrCmd_GetAngles(scr_entref_t)
{
    Scr_AddVector(cgArray[0].refdefViewAngles, CL);
}

void CScrCmd_GetSpeed(scr_entref_t entref)
{
    const centity_s* cent = CScr_CheckedEntityForRef(entref);
    if (!cent)
        return;
    if (!IsVehicle(cent))
    {
        Scr_Error(CL, "getspeed not called on a vehicle.", false);
        return;
    }
    const float* delta = cent->nextState.lerp.pos.trDelta;
    // Length of the full three-dimensional delta, vertical part included: (30, 40, 0) gives 50.
    Scr_AddFloat(I_sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]), CL);
}

void CScrCmd_GetWheelSurface(scr_entref_t entref)
{
    const centity_s* cent = CScr_CheckedEntityForRef(entref);
    if (!cent)
        return;
    if (!IsVehicle(cent))
    {
        Scr_Error(CL, "GetWheelSurface not called on a vehicle.", false);
        return;
    }
    // The order is that of wheelSurfType, because the matching position becomes its index:
    // "back_left" is 2. The comparison is case-sensitive.
    static const char* const wheelNames[6] = {"front_left", "front_right", "back_left",
                                              "back_right", "middle_left", "middle_right"};
    const char* name = SL_ConvertToString(Scr_GetConstString(0, CL), CL);
    int wheel = 0;
    while (wheel < 6 && std::strcmp(name, wheelNames[wheel]) != 0)
        ++wheel;
    if (wheel == 6)
    {
        Scr_Error(CL,
                  "Bad wheel name. Valid wheel names are: [front_left, front_right, back_left, back_right, "
                  "middle_left, middle_right]\n",
                  false);
        return;
    }
    // A vehicle without vehicleInfo and a wheel with surface 0 both report "none".
    const int surface = cent->vehicleInfo ? cent->vehicleInfo->wheelSurfType[wheel] : 0;
    Scr_AddString(surface ? Com_SurfaceTypeToName(surface) : "none", CL);
}

void CScrCmd_IsAlive(scr_entref_t entref)
{
    const centity_s* cent = CScr_CheckedEntityForRef(entref);
    if (!cent)
        return;
    switch (cent->nextState.eType)
    {
    case ET_ACTOR:
    case ET_VEHICLE:
        Scr_AddInt(1, CL);
        return;
    case ET_ACTOR_CORPSE:
    case ET_VEHICLE_CORPSE:
        Scr_AddInt(0, CL);
        return;
    default:
        Scr_Error(CL, "IsAlive called on the wrong kind of entity", false);
        return;
    }
}

void CScrCmd_GetEntityNumber(scr_entref_t entref)
{
    // For a client-only entity this is CG_MAX_ENTITIES plus its slot, as set when the slot was
    // reserved.
    if (const centity_s* cent = CScr_CheckedEntityForRef(entref))
        Scr_AddInt(cent->nextState.number, CL);
}

void CScr_GetTagOrigin(scr_entref_t entref)
{
    PushTagResult(entref, false);
}

void CScr_GetTagAngles(scr_entref_t entref)
{
    PushTagResult(entref, true);
}

// Arguments are start, end, whether characters can be hit, an entity to ignore and, optionally,
// whether to leave water out. The result is an array with "fraction", "position", "normal" and
// "surfacetype", plus "entity" when one was hit.
void CScr_BulletTrace()
{
    float start[3];
    float end[3];
    Scr_GetVector(0, start, CL);
    Scr_GetVector(1, end, CL);
    int mask = MASK_BULLET;
    if (!Scr_GetInt(2, CL))
        mask &= ~CONTENTS_CHARACTERS;
    // The count is tested first so that the fifth argument is read only when it was passed.
    if (Scr_GetNumParam(CL) >= 5 && Scr_GetInt(4, CL))
        mask &= ~CONTENTS_WATER_BIT;
    int skip = CG_ENTNUM_NONE;
    // Anything other than an entity here means that nothing is ignored.
    if (Scr_GetType(3, CL) == VAR_OBJECT && Scr_GetPointerType(3, CL) == VAR_ENTITY)
    {
        const scr_entref_t ignore = Scr_GetEntityRef(3, CL);
        if (ignore.classnum == CLASS_ENTITY)
            skip = ignore.entnum;
    }

    trace_t trace{};
    CG_LocationalTrace(&trace, start, end, skip, mask, false);

    Scr_MakeArray(CL);
    Scr_AddFloat(trace.fraction, CL);
    AddArrayKey("fraction");
    float position[3];
    for (int i = 0; i < 3; ++i)
        position[i] = start[i] + trace.fraction * (end[i] - start[i]);
    Scr_AddVector(position, CL);
    AddArrayKey("position");
    const int hit = Trace_GetEntityHitId(&trace);
    // Hitting nothing or the world leaves the "entity" key out, so scripts must expect it to be
    // undefined.
    if (hit != CG_ENTNUM_NONE && hit != CG_ENTNUM_WORLD && hit >= 0 && hit < CG_MAX_ENTITY_NUMBERS)
    {
        Scr_AddEntityNum(hit, CLASS_ENTITY, CL, 0);
        AddArrayKey("entity");
    }
    if (trace.fraction < 1.0f)
    {
        const float normal[3] = {trace.normal[0], trace.normal[1], trace.normal[2]};
        Scr_AddVector(normal, CL);
        AddArrayKey("normal");
        // The surface type sits in bits 20 to 24 of the flags: 0x500000 gives 5.
        Scr_AddString(Com_SurfaceTypeToName((trace.surfaceFlags >> 20) & 0x1F), CL);
    }
    else
    {
        float dir[3];
        for (int i = 0; i < 3; ++i)
            dir[i] = end[i] - start[i];
        // With nothing hit there is no surface, so "normal" holds the unit direction of the trace
        // instead.
        Vec3NormalizeTo(dir, dir);
        Scr_AddVector(dir, CL);
        AddArrayKey("normal");
        Scr_AddString("none", CL);
    }
    // Both branches leave the surface name pushed but not yet stored; this stores it.
    AddArrayKey("surfacetype");
}
