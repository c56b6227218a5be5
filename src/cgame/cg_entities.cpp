// The client entities' frame pass and the services that reach an entity's pose and animated object.
#include "cgame/cg_entities.h"

#include "anim/dobj.h"
#include "anim/xanim_time.h"
#include "bgame/bg_public.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_ik.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_snapshot.h"
#include "client/cl_parse.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "effects/effects.h"
#include "game/g_configstring_index.h"
#include "game_physics/destructible.h"
#include "script/scr_animtree.h"
#include "script/scr_fields.h"
#include "script/scr_stringlist.h"

#include <cstring>

namespace
{
// Linked actors and players waiting for their carriers; the list holds every entity, so none is left
// out when many ride at once.
int deferredEntities[CG_MAX_ENTITIES];
// Reset at the start of CG_AddPacketEntities and left standing afterwards, so
// CG_DeferredEntityCount reports the latest pass until the next one begins.
int deferredCount;

// Compares exactly, with no tolerance: a change in a single component, however small, counts as
// movement.
bool OriginOrAnglesChanged(const cpose_t& pose, const float* oldOrigin, const float* oldAngles)
{
    return pose.origin[0] != oldOrigin[0] || pose.origin[1] != oldOrigin[1] ||
           pose.origin[2] != oldOrigin[2] || pose.angles[0] != oldAngles[0] ||
           pose.angles[1] != oldAngles[1] || pose.angles[2] != oldAngles[2];
}

// A mover whose solid field holds this value is handled as a brush model: its world bounds are
// updated when it moves, and no animated object is relinked for it.
constexpr int BRUSH_MODEL_SOLID = 0xFFFFFF;

// Relinks the entity's animated object in the renderer when it went more than 16 units from where it
// was last linked.
void RelinkInRenderer(int localClientNum, centity_s* cent, int entnum)
{
    // This is the origin of the last link, not of the last frame, so slow movement adds up over
    // several frames until it passes the threshold.
    float* linked = cg_entityOriginArray[localClientNum][entnum];
    float delta[3];
    for (int i = 0; i < 3; ++i)
        delta[i] = cent->pose.origin[i] - linked[i];
    // Squared distance against 16 * 16 saves a square root. A move of exactly 16 along one axis
    // gives 256 and is skipped; a move of (10, 10, 10) gives 300 and relinks.
    if (delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2] <= 256.0f)
        return;
    // The origin is recorded even when no object exists yet. That loses nothing, because
    // CG_PreProcess_GetDObj overwrites it with a far value when it builds one.
    linked[0] = cent->pose.origin[0];
    linked[1] = cent->pose.origin[1];
    linked[2] = cent->pose.origin[2];
    // The radius is widened by the same 16 units the entity may drift without a relink, so the
    // linked sphere still covers the object between two links.
    if (DObj_s* obj = Com_GetClientDObj(entnum, localClientNum))
        R_LinkDObjEntity(localClientNum, entnum, cent->pose.origin, DObjGetRadius(obj) + 16.0f);
}

// Names the types that own data in the pose union. It must agree with the switch in CG_ClearUnion:
// a type added here alone would keep its old data when the union changes hands.
bool UnionTypeOf(int eType)
{
    switch (eType)
    {
    case ET_FX:
    case ET_LOOP_FX:
    case ET_MG42:
    case ET_VEHICLE:
    case ET_VEHICLE_CORPSE:
    case ET_ACTOR:
    case ET_ACTOR_CORPSE:
        return true;
    default:
        return false;
    }
}

// Fades a client-only entity's loop sound out; switched off when the fade ends.
void FadeLoopSound(int localClientNum, fake_centity_s& fake)
{
    LoopSound& loop = fake.cent.nextState.loopSound;
    // A running fade is a negative time that counts up to zero; zero or more means no fade is
    // running.
    if (loop.fadeTime >= 0)
        return;
    // With fadeTime at -100 and 16 ms frames, six frames bring it to -4 and the seventh to 12,
    // which ends the fade and clears the sound below.
    loop.fadeTime = static_cast<int16_t>(loop.fadeTime + cgArray[0].frametime);
    if (loop.fadeTime < 0)
        return;
    loop.soundAlias = 0;
    loop.fadeTime = 0;
    fake.soundAlias[0] = 0;
    fake.soundAliasPtr = nullptr;
}
} // namespace

// No profiler is attached to this build, so the marker's name is never formatted.
void PIXBeginNamedEvent(int, const char*, ...) {}

int CG_DeferredEntityCount()
{
    return deferredCount;
}

// ---- the pose union --------------------------------------------------------------------------------

void CG_SetUnionType(int localClientNum, cpose_t* pose)
{
    // Types without union data get tag 0, which CG_ClearUnion treats as nothing to release.
    pose->eTypeUnion = UnionTypeOf(pose->eType) ? pose->eType : 0;
}

// Switches on eTypeUnion, the tag of what the union holds now, and not on the entity's new type.
// Reading the bytes under the new type would take another member's data for an effect handle.
void CG_ClearUnion(int localClientNum, centity_s* cent)
{
    cpose_t& pose = cent->pose;
    switch (pose.eTypeUnion)
    {
    case ET_FX:
    case ET_LOOP_FX:
        if (pose.fx.effect)
        {
            // The handle is resolved first because the effect may no longer exist; then the fields
            // alone are reset.
            if (FxEffect* effect = UniqueHandleToEffect(localClientNum, pose.fx.effect))
                FX_ThroughWithEffect(localClientNum, effect, true);
        }
        pose.fx.triggerTime = 0;
        pose.fx.effect = 0;
        break;
    case ET_MG42:
        pose.turret = CEntTurretInfo{};
        break;
    case ET_VEHICLE:
    case ET_VEHICLE_CORPSE:
        pose.vehicle = CEntVehicleInfo{};
        break;
    case ET_ACTOR:
    case ET_ACTOR_CORPSE:
        pose.actor = CEntActorInfo{};
        break;
    default:
        break;
    }
    // With the tag at 0, a second call finds nothing to release.
    pose.eTypeUnion = 0;
}

void CG_UpdatePoseUnion(int localClientNum, centity_s* cent)
{
    // Clearing must come first, since CG_SetUnionType overwrites the tag that tells which member
    // has to be released.
    CG_ClearUnion(localClientNum, cent);
    cent->pose.eType = static_cast<uint8_t>(cent->nextState.eType);
    CG_SetUnionType(localClientNum, &cent->pose);
}

// ---- poses -----------------------------------------------------------------------------------------

cpose_t* CG_GetPose(int localClientNum, int entnum)
{
    // Handles are tested from the highest range down, so a view model handle is caught before the
    // next test could turn it into a client-only slot. Below that, handle CG_MAX_ENTITIES + 3
    // means client-only slot 3.
    if (entnum >= CG_VIEWMODEL_HANDLE_BASE)
        return &cgArray[0].viewModelPose;
    if (entnum >= CG_MAX_ENTITIES)
        return &cg_fakeEntitiesArray[localClientNum][entnum - CG_MAX_ENTITIES].cent.pose;
    // A negative number yields null, so callers that may hold one have to check the result.
    if (entnum < 0)
        return nullptr;
    return &cg_entitiesArray[localClientNum][entnum].pose;
}

// Gives the caller a copy, which the frame pass relies on to compare the pose before and after an
// entity is placed.
void CG_GetPoseOrigin(const cpose_t* pose, float* origin)
{
    origin[0] = pose->origin[0];
    origin[1] = pose->origin[1];
    origin[2] = pose->origin[2];
}

void CG_GetPoseAngles(const cpose_t* pose, float* angles)
{
    angles[0] = pose->angles[0];
    angles[1] = pose->angles[1];
    angles[2] = pose->angles[2];
}

// The pointer leads into the pose itself, so a write through it changes the pose even though the
// parameter is const.
uint16_t* CG_GetPoseLightingHandle(const cpose_t* pose)
{
    return &const_cast<cpose_t*>(pose)->lightingHandle;
}

// Writes the place to both the trajectory and the pose. With the pose alone, a later evaluation of
// the trajectory would bring back the old position.
void CG_SetOrigin(centity_s* cent, const float* origin)
{
    trajectory_t& pos = cent->nextState.lerp.pos;
    pos.trType = TR_STATIONARY;
    pos.trTime = 0;
    pos.trDuration = 0;
    for (int i = 0; i < 3; ++i)
    {
        pos.trBase[i] = origin[i];
        // The delta is cleared with the type, so no old velocity remains if the type is changed
        // later.
        pos.trDelta[i] = 0.0f;
        cent->pose.origin[i] = origin[i];
    }
}

void CG_SetAngle(centity_s* cent, const float* angles)
{
    // The angular counterpart of CG_SetOrigin; the position trajectory is left as it is.
    trajectory_t& apos = cent->nextState.lerp.apos;
    apos.trType = TR_STATIONARY;
    apos.trTime = 0;
    apos.trDuration = 0;
    for (int i = 0; i < 3; ++i)
    {
        apos.trBase[i] = angles[i];
        apos.trDelta[i] = 0.0f;
        cent->pose.angles[i] = angles[i];
    }
}

// ---- drawing ---------------------------------------------------------------------------------------

int CG_GetRenderFlagForRefEntity(int eFlags)
{
    // Bits 13 to 15 are one field and bit 0x80 is added on its own: 0x6080 gives 0x600 from the
    // field plus 0x10, so 0x610. Field values without a case add nothing.
    int flags = 0;
    switch (eFlags & 0xE000)
    {
    case 0x2000:
        flags = 0x200;
        break;
    case 0x4000:
        flags = 0x400;
        break;
    case 0x6000:
        flags = 0x600;
        break;
    case 0x8000:
        flags = 0x800;
        break;
    // The four cases above equal the field shifted right by four, but this one does not (0xA000
    // would give 0xA00), so a plain shift cannot replace the switch.
    case 0xA000:
        flags = 0x100;
        break;
    default:
        break;
    }
    if (eFlags & 0x80)
        flags |= 0x10;
    return flags;
}

void CG_LockLightingOrigin(centity_s* cent, float* lightingOrigin)
{
    // While this flag is set, the entity is lit from the place where it was first seen with the
    // flag, however far it moves.
    if (cent->nextState.lerp.eFlags & 0x400)
    {
        // All zeros means no point has been stored yet.
        if (cent->lightingOrigin[0] == 0.0f && cent->lightingOrigin[1] == 0.0f &&
            cent->lightingOrigin[2] == 0.0f)
        {
            cent->lightingOrigin[0] = cent->pose.origin[0];
            cent->lightingOrigin[1] = cent->pose.origin[1];
            cent->lightingOrigin[2] = cent->pose.origin[2];
        }
        lightingOrigin[0] = cent->lightingOrigin[0];
        lightingOrigin[1] = cent->lightingOrigin[1];
        lightingOrigin[2] = cent->lightingOrigin[2];
        return;
    }
    // Clearing the stored point rearms the lock, so the next time the flag is set the point is
    // taken from the new position.
    cent->lightingOrigin[0] = cent->lightingOrigin[1] = cent->lightingOrigin[2] = 0.0f;
    lightingOrigin[0] = cent->pose.origin[0];
    lightingOrigin[1] = cent->pose.origin[1];
    // The lift of 4 units applies to the unlocked point; a locked point is the bare origin.
    lightingOrigin[2] = cent->pose.origin[2] + 4.0f;
}

void CG_General(int localClientNum, centity_s* cent)
{
    if (cent->nextState.lerp.eFlags & 0x20)
        return;
    // An index outside the model table becomes a null model, which makes CG_PreProcess_GetDObj
    // free an existing object and return null, so nothing is drawn.
    const int model = cent->nextState.index.xmodel;
    XModel* xmodel =
        model >= 0 && model < CG_MAX_MODELS ? cgsArray[localClientNum].gameModels[model] : nullptr;
    DObj_s* obj = CG_PreProcess_GetDObj(localClientNum, cent->nextState.number, cent->nextState.eType, xmodel,
                                        cent->nextState.animtreeIndex);
    if (!obj)
        return;
    float lightingOrigin[3];
    // Runs after the object check, so no lighting point is locked while the entity has nothing to
    // draw.
    CG_LockLightingOrigin(cent, lightingOrigin);
    R_AddDObjToScene(obj, &cent->pose, cent->nextState.number,
                     CG_GetRenderFlagForRefEntity(cent->nextState.lerp.eFlags), lightingOrigin, 0.0f, 0.0f,
                     0.0f, 0.0f, -1);
}

void CG_PredictiveSkinCEntity(GfxSceneEntity* sceneEnt)
{
    // A dvar that isn't registered counts as off.
    const dvar_s* freeMove = Dvar_FindVar("cl_freemove");
    if (freeMove && freeMove->current.integer)
        return;
    cpose_t* pose = const_cast<cpose_t*>(R_SceneEntityPose(sceneEnt));
    if (!pose)
        return;
    // The request is taken back before it is carried out, so another call for the same pose does
    // nothing until cullIn is set again. Value 1 asks for bounds, 2 for skinning; others are left
    // alone.
    if (pose->cullIn == 1)
    {
        pose->cullIn = 0;
        R_UpdateXModelBoundsDelayed(sceneEnt);
    }
    else if (pose->cullIn == 2)
    {
        pose->cullIn = 0;
        R_SkinGfxEntityDelayed(sceneEnt);
    }
}

// ---- animated objects ------------------------------------------------------------------------------

// With a local server the trees are the server's own; a client alone loads them into the client row of the
// same script instance.
XAnim_s* CG_GetAnims(int animtreeIndex)
{
    const unsigned int index = static_cast<unsigned int>(animtreeIndex);
    if (com_sv_running && com_sv_running->current.enabled)
        return Scr_GetAnims(index, SCRIPTINSTANCE_SERVER);
    return Scr_GetClientAnims(index, SCRIPTINSTANCE_SERVER);
}

XAnim_s* CG_GetAnimations(int localClientNum, int entnum, int eType)
{
    // The tree index comes from the entity's next state while the type comes from the caller. A
    // zero index or another type yields null, and the object is then built without a new tree.
    const int animtreeIndex = CG_EntityByNumber(localClientNum, entnum)->nextState.animtreeIndex;
    if ((eType == ET_SCRIPTMOVER || eType == ET_MG42 || eType == ET_VEHICLE) && animtreeIndex != 0)
        return CG_GetAnims(animtreeIndex);
    return nullptr;
}

void CG_DObjUpdateInfo(cg_s* cgameGlob, DObj_s* obj, int notify)
{
    // Turns milliseconds into seconds: a frametime of 50 becomes 0.05.
    DObjUpdateClientInfo(obj, static_cast<float>(cgameGlob->frametime) * 0.001f, notify);
}

// Called after an object has been built, because what was bound to the previous object's bones no
// longer applies.
void CG_UpdateTags(centity_s* cent)
{
    if (cent->pose.isRagdoll && cent->pose.ragdollHandle > 0)
        Ragdoll_RebindBody(cent->pose.ragdollHandle);
    const int eType = cent->nextState.eType;
    // The vehicle data shares the pose union, so writing it for another type would overwrite that
    // type's data.
    if (eType != ET_VEHICLE && eType != ET_VEHICLE_CORPSE)
        return;
    CEntVehicleInfo& vehicle = cent->pose.vehicle;
    std::memset(vehicle.wheelBoneIndex, 254, sizeof(vehicle.wheelBoneIndex));
    vehicle.tag_body = 254;
    vehicle.tag_turret = 254;
    vehicle.tag_barrel = 254;
    std::memset(vehicle.tag_gunner_turret, 254, sizeof(vehicle.tag_gunner_turret));
    std::memset(vehicle.tag_gunner_barrel, 254, sizeof(vehicle.tag_gunner_barrel));
}

// Returns the existing object while model, type and tree index still match, and otherwise frees it
// and builds a new one. A null model frees the object and returns null.
DObj_s* CG_PreProcess_GetDObj(int localClientNum, int entnum, int eType, XModel* model, int animtreeIndex)
{
    centity_s* cent = CG_EntityByNumber(localClientNum, entnum);
    DObj_s* obj = Com_GetClientDObj(entnum, localClientNum);
    XAnimTree_s* reusedTree = nullptr;
    if (obj &&
        (!model || !CG_CheckDObjAndAnimtreeInfoMatches(localClientNum, entnum, eType, model, animtreeIndex)))
    {
        // A tree that still matches is taken off the entity before the free and handed to the new
        // object, so a change of model or attachments does not restart its animations.
        if (cent->tree && CG_CheckAnimtreeInfoMatches(localClientNum, entnum, eType, animtreeIndex))
        {
            reusedTree = cent->tree;
            cent->tree = nullptr;
        }
        CG_SafeDObjFree(localClientNum, entnum);
        obj = nullptr;
    }
    // Leaves here with a matching object, or with null when there is no model to build from.
    if (obj || !model)
        return obj;

    // The order is the rescued tree, then one still on the entity, then a new one. The result may
    // stay null for types that have no animations.
    XAnimTree_s* tree = reusedTree ? reusedTree : cent->tree;
    if (!tree)
    {
        if (XAnim_s* anims = CG_GetAnimations(localClientNum, entnum, eType))
            tree = CG_CreateAnimTree(anims);
    }

    DObjModel_s models[DOBJ_MAX_MODELS]{};
    int numModels = 0;
    // The entity's own model takes slot 0 and the attachments follow it.
    models[numModels++] = {model, 0, false};
    const cgs_t& cgs = cgsArray[localClientNum];
    if (eType == ET_SCRIPTMOVER)
    {
        const LerpEntityStateScriptMover& mover = cent->nextState.lerp.u.scriptMover;
        // The list ends at its first zero: {5, 0, 7, 0} attaches model 5 alone. An index out of
        // range is merely skipped, and the loop goes on.
        for (int k = 0; k < 4 && mover.attachModelIndex[k]; ++k)
        {
            const int tag = mover.attachTagIndex[k];
            if (mover.attachModelIndex[k] >= CG_MAX_MODELS || tag >= MAX_TAGS)
                continue;
            const char* tagName = CL_GetConfigString(localClientNum, CS_TAGS + tag);
            models[numModels++] = {
                cgs.gameModels[mover.attachModelIndex[k]],
                static_cast<uint16_t>(SL_GetCanonicalString(SCRIPTINSTANCE_SERVER, tagName)), false};
        }
    }
    if (eType != ET_VEHICLE_CORPSE)
    {
        for (int k = 0; k < 2; ++k)
        {
            // Zero means an empty slot, but here it does not end the loop: the second slot is used
            // even when the first is empty.
            if (cent->attachModelNames[k] && cent->attachModelNames[k] < CG_MAX_MODELS)
                models[numModels++] = {cgs.gameModels[cent->attachModelNames[k]], cent->attachTagNames[k],
                                       false};
        }
    }
    // A destructible draws its combined model or its pieces' stage models, as the server's object does.
    numModels = CG_DestructibleUpdate(cent, models, static_cast<unsigned>(numModels), localClientNum);
    obj = Com_ClientDObjCreate(models, static_cast<unsigned short>(numModels), tree, entnum, localClientNum);
    // Stored on the entity so that the next rebuild can reuse it.
    cent->tree = tree;
    if (entnum < CG_VIEWMODEL_HANDLE_BASE)
        CG_SetDObjInfo(localClientNum, entnum, eType, model, animtreeIndex);
    // A place far from normal positions makes the next RelinkInRenderer see a large move. Without
    // it, an entity standing still would never have its new object linked.
    cg_entityOriginArray[localClientNum][entnum][0] = 131072.0f;
    cg_entityOriginArray[localClientNum][entnum][1] = 131072.0f;
    cg_entityOriginArray[localClientNum][entnum][2] = 131072.0f;
    CG_UpdateTags(cent);
    return obj;
}

// ---- the frame pass --------------------------------------------------------------------------------

void CG_ProcessEntity(int localClientNum, centity_s* cent)
{
    CG_EntityEffects(localClientNum, cent);
    // The tag is 0 for types without union data, so those with a nonzero type come through here
    // again on later passes; the clear then has nothing to release.
    if (cent->nextState.eType != cent->pose.eTypeUnion)
        CG_UpdatePoseUnion(localClientNum, cent);
    switch (cent->nextState.eType)
    {
    case ET_GENERAL:
        CG_General(localClientNum, cent);
        break;
    case ET_PLAYER:
        CG_Player(localClientNum, cent);
        break;
    case ET_ITEM:
        CG_Item(localClientNum, cent);
        break;
    case ET_MISSILE:
        CG_Missile(localClientNum, cent);
        break;
    // Nothing is drawn for these, but their entity effects have already run above.
    case ET_INVISIBLE:
    case ET_SOUND_BLEND:
        break;
    case ET_SCRIPTMOVER:
        CG_ScriptMover(localClientNum, cent);
        break;
    case ET_FX:
        CG_Fx(localClientNum, cent);
        break;
    case ET_LOOP_FX:
        CG_LoopFx(localClientNum, cent);
        break;
    case ET_PRIMARY_LIGHT:
        CG_PrimaryLight(localClientNum, cent);
        break;
    case ET_MG42:
        CG_mg42(localClientNum, cent);
        break;
    case ET_VEHICLE:
    case ET_VEHICLE_CORPSE:
        CG_Vehicle(localClientNum, cent);
        break;
    case ET_ACTOR:
    case ET_ACTOR_CORPSE:
        CG_Actor(localClientNum, cent);
        break;
    case ET_ACTOR_SPAWNER:
        CG_ActorSpawner(localClientNum, cent);
        break;
    default:
        // Types from ET_EVENTS upward are filtered out by CG_AddPacketEntities, so a type reaching
        // this point is one the switch does not know.
        Com_Error(ERR_DROP, PLAIN_TEXT "Bad entity type: %i\n", cent->nextState.eType);
    }
}

void CG_AddPacketEntity(int localClientNum, int entnum)
{
    centity_s* cent = &cg_entitiesArray[localClientNum][entnum];
    float oldOrigin[3];
    float oldAngles[3];
    // Saved before anything moves the pose; the bounds and collision updates below depend on this
    // comparison.
    CG_GetPoseOrigin(&cent->pose, oldOrigin);
    CG_GetPoseAngles(&cent->pose, oldAngles);

    // Brush models are placed from their trajectory alone, without scripted animation, links,
    // error smoothing or the renderer relink.
    if (cent->nextState.eType == ET_SCRIPTMOVER && cent->nextState.solid == BRUSH_MODEL_SOLID)
    {
        CG_CalcEntityLerpPositions(localClientNum, cent);
        if (OriginOrAnglesChanged(cent->pose, oldOrigin, oldAngles))
            CG_UpdateBModelWorldBounds(localClientNum, cent, 0);
    }
    else
    {
        // Both updates run before the chain below, which reads cent->scripted and the link state.
        CG_ScriptedAnimUpdate(localClientNum, cent);
        CG_LinkedEntUpdate(localClientNum, cent);
        const int eType = cent->nextState.eType;
        // The first match places the entity: scripted animation wins over a link, and a link wins
        // over the trajectory.
        if (cent->scripted)
            CG_ScriptedAnimTransformForEntity(localClientNum, cent);
        else if (eType == ET_ACTOR && CG_ActorEntityLinked(localClientNum, cent))
            CG_LinkedTransformForActor(localClientNum, cent->nextState.number, cent->pose.origin,
                                       cent->pose.angles);
        else if (eType == ET_PLAYER && CG_PlayerEntityLinked(localClientNum, cent))
            CG_LinkedTransformForPlayer(localClientNum, cent->nextState.number, cent->pose.origin,
                                        cent->pose.angles);
        else if (CG_EntityLinked(localClientNum, cent))
            CG_LinkTransformForEntity(localClientNum, cent, cent->pose.origin, cent->pose.angles);
        else
            CG_CalcEntityLerpPositions(localClientNum, cent);
        CG_LerpOriginAnglesError(localClientNum, cent);
        // Read from currentState, unlike the type tests above, which use nextState. The ragdoll
        // step comes after the other placements, so its result is the one that stands.
        const int trType = cent->currentState.pos.trType;
        if (trType >= TR_FIRST_RAGDOLL && trType <= TR_LAST_RAGDOLL)
            CG_CalcEntityRagdollPositions(localClientNum, cent);
        // Has to follow the placements, so that the distance is measured from the final origin.
        RelinkInRenderer(localClientNum, cent, entnum);
    }
    // Compared again at the end, so it covers links, error smoothing and ragdoll as well.
    const bool moved = OriginOrAnglesChanged(cent->pose, oldOrigin, oldAngles);

    // An entity marked -1 is taken out of collision and returns before CG_ProcessEntity, so it
    // gets neither effects nor drawing this frame.
    if (cent->pose.physObjId == -1)
    {
        if (CG_EntityCollLinked(localClientNum, entnum))
            CG_UnlinkEntity(localClientNum, entnum);
        return;
    }
    // An entity already linked is linked again just when it moved; one not yet linked goes in when
    // it needs to, moved or not.
    if (CG_EntityCollLinked(localClientNum, entnum))
    {
        if (moved)
            CG_LinkEntity(localClientNum, entnum);
    }
    else if (CG_EntityNeedsLinked(localClientNum, entnum))
    {
        CG_LinkEntity(localClientNum, entnum);
    }
    CG_ProcessEntity(localClientNum, cent);
}

void CG_ProcessFakeEntity(int localClientNum)
{
    for (int slot = 0; slot < cg_numFakeEntities[localClientNum]; ++slot)
    {
        // The count is an upper bound on the slots, and freed ones leave holes in between.
        if (!cg_fakeEntitiesInuseArray[localClientNum][slot])
            continue;
        fake_centity_s& fake = cg_fakeEntitiesArray[localClientNum][slot];
        centity_s* cent = &fake.cent;
        CG_FakeEntityEffects(localClientNum, cent);
        // Runs before the type switch, so a sound whose fade ends this frame is already cleared
        // when the entity is processed.
        FadeLoopSound(localClientNum, fake);
        switch (cent->nextState.eType)
        {
        case ET_FX:
            CG_Fx(localClientNum, cent);
            break;
        case ET_LOOP_FX:
            CG_LoopFx(localClientNum, cent);
            break;
        case ET_PRIMARY_LIGHT:
            CG_PrimaryLight(localClientNum, cent);
            break;
        case ET_SCRIPTMOVER:
        {
            const int entnum = cent->nextState.number;
            CG_LinkEntity(localClientNum, entnum);
            float oldOrigin[3];
            float oldAngles[3];
            CG_GetPoseOrigin(&cent->pose, oldOrigin);
            CG_GetPoseAngles(&cent->pose, oldAngles);
            CG_CalcEntityLerpPositions(localClientNum, cent);
            // Movers here relink on any change, without the 16 unit threshold that
            // RelinkInRenderer applies to packet entities.
            if (OriginOrAnglesChanged(cent->pose, oldOrigin, oldAngles))
            {
                if (cent->nextState.solid == BRUSH_MODEL_SOLID)
                    CG_UpdateBModelWorldBounds(localClientNum, cent, 0);
                else if (DObj_s* obj = Com_GetClientDObj(entnum, localClientNum))
                    R_LinkDObjEntity(localClientNum, entnum, cent->pose.origin, DObjGetRadius(obj) + 16.0f);
            }
            CG_ScriptMover(localClientNum, cent);
            break;
        }
        default:
            break;
        }
    }
}

// Returns true when the view-locked entity is in the snapshot. It has then been placed but not
// added, and the caller has to add it after computing the view.
bool CG_AddPacketEntities(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[0];
    // Starts from zero each pass, before any entity is processed.
    cgameGlob->rumbleScale = 0.0f;
    PIXBeginNamedEvent(0, "add packet ents");
    const playerState_s& ps = cgameGlob->predictedPlayerState;
    // The locked entity number counts only while one of these two flags is set.
    const int viewLocked = (ps.eFlags & 0x300) ? ps.viewlocked_entNum : CG_ENTNUM_NONE;
    bool viewLockedPresent = false;
    deferredCount = 0;

    const snapshot_s* snap = cgameGlob->nextSnap;
    for (int i = 0; i < snap->numEntities; ++i)
    {
        const entityState_s* es = CL_GetSnapshotEntity(snap, i);
        // The number indexes the entity arrays below, so anything out of range is dropped first.
        if (!es || es->number < 0 || es->number >= CG_MAX_ENTITIES)
            continue;
        const int entnum = es->number;
        centity_s* cent = &cg_entitiesArray[localClientNum][entnum];
        const int eType = cent->nextState.eType;
        // Event entities have no case in CG_ProcessEntity and would end in its error.
        if (eType >= ET_EVENTS)
            continue;
        // Tested before the deferral, so a view-locked entity is not put on the list even if it is
        // linked.
        if (entnum == viewLocked)
        {
            // Placed only: the frame adds it once the view was computed from it.
            CG_CalcEntityLerpPositions(localClientNum, cent);
            viewLockedPresent = true;
            continue;
        }
        // A rider placed before its carrier would use the carrier's pose from the previous frame
        // and trail behind it.
        if ((eType == ET_ACTOR && CG_ActorEntityLinked(localClientNum, cent)) ||
            (eType == ET_PLAYER && CG_PlayerEntityLinked(localClientNum, cent)))
        {
            deferredEntities[deferredCount++] = entnum;
            continue;
        }
        CG_AddPacketEntity(localClientNum, entnum);
    }
    // Client-only entities go before the riders, so everything outside the list has its new pose
    // by then. Riders themselves follow in snapshot order.
    CG_ProcessFakeEntity(localClientNum);
    for (int i = 0; i < deferredCount; ++i)
        CG_AddPacketEntity(localClientNum, deferredEntities[i]);
    return viewLockedPresent;
}
