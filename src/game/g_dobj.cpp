// Server animated objects of entities. An entity's object lives in the slot of its entity number; its
// skeleton belongs to the current server step and is computed only as far as a question needs, the
// entity kind's bone controller aiming its bones first.
#include "game/g_dobj.h"

#include "game/g_configstring_index.h"
#include "game/g_link.h"
#include "game/g_local.h"

#include "ai/ai_anim_tree.h"
#include "anim/dobj.h"
#include "bgame/bg_animation.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/q_angles.h"
#include "core/threads.h"
#include "game_physics/phys_destructible.h"
#include "game_script/scr_data.h"
#include "script/scr_stringlist.h"
#include "server/sv_game.h"
#include "vehicle/veh_scr_vehicle.h"
#include "vehicle/veh_tags.h"

#include <cstdint>

namespace
{
// Builds, frees and questions the animated object of each entity. G_DObjUpdate replaces the object
// whenever the model set changes and then refreshes the tags that depend on it. A question about a
// tag goes from name to bone index, has the skeleton computed for the bones it needs, reads the
// bone's matrix in entity space and carries it into the world through the entity's angles and
// origin. The animation tree lookups choose where the tree is kept by entity type.
constexpr scriptInstance_t G_STRINGS = SCRIPTINSTANCE_SERVER;
// One server frame of animation, in seconds.
constexpr float G_ANIM_FRAME_TIME = 0.066f;

int G_EntNum(const gentity_s* ent)
{
    return ent->s.number;
}

// How far a vehicle gunner's shot is tested against the vehicle's own model, and against what.
constexpr float VEH_TURRET_PATH_LENGTH = 500.0f;
constexpr int VEH_TURRET_PATH_MASK = 0x280E833;

// The server's services take the entity as their own key and change nothing of it.
gentity_s* G_Mutable(const gentity_s* ent)
{
    return const_cast<gentity_s*>(ent);
}

// The entity's frame: axes of its angles, its origin.
void G_EntityFrame(const gentity_s* ent, float (*frame)[3])
{
    // Rows 0 to 2 hold the axes and row 3 the origin, the layout the 4x3 vector transforms below
    // expect.
    AnglesToAxis(ent->r.currentAngles, frame);
    for (int i = 0; i < 3; ++i)
        frame[3][i] = ent->r.currentOrigin[i];
}
} // namespace

// The cached tag matrices in level are keyed by entity number, so they are forgotten along with
// the object; otherwise the next object in the slot could be answered with a matrix of the old
// one.
void G_SafeDObjFree(gentity_s* ent)
{
    const int number = G_EntNum(ent);
    if (level.cachedTagMat.entnum == number)
        level.cachedTagMat.entnum = ENTITYNUM_NONE;
    if (level.cachedEntTargetTagMat.entnum == number)
        level.cachedEntTargetTagMat.entnum = ENTITYNUM_NONE;
    Com_SafeServerDObjFree(number);
}

// bHasDObj is 0 when the entity has just lost its object and 1 when a new one stands ready.
// Vehicle tags are refreshed before those of the children.
void G_UpdateTags(gentity_s* ent, int bHasDObj)
{
    if (ent->scr_vehicle)
        G_UpdateVehicleTags(ent, bHasDObj);
    G_UpdateTagInfoOfChildren(ent, bHasDObj);
}

// Rebuilds from scratch: the old object goes first, even when model 0 means that no new one
// follows.
void G_DObjUpdate(gentity_s* ent)
{
    G_SafeDObjFree(ent);
    if (!ent->model)
    {
        G_UpdateTags(ent, 0);
        return;
    }
    XAnimTree_s* tree = G_GetEntAnimTree(ent);
    DObjModel_s models[DOBJ_MAX_MODELS];
    // The main model takes entry 0, with no tag to hang from and its collision kept.
    models[0] = {G_GetModel(ent->model), 0, false};
    unsigned int count = 1;

    switch (ent->s.eType)
    {
    case ET_GENERAL:
    case ET_ACTOR:
    case ET_SCRIPTMOVER:
    case ET_MG42:
        // The entity state keeps the model index in a different field for each group of types. A
        // valid index is below 512, so the narrowing loses nothing.
        ent->s.index.xmodel = static_cast<int16_t>(ent->model);
        break;
    case ET_VEHICLE:
    case ET_VEHICLE_CORPSE:
    case ET_PLANE:
        ent->s.un3.vehicleXModel = ent->model;
        break;
    default:
        break;
    }

    static_assert(1 + MAX_ENTITY_ATTACHMENTS <= DOBJ_MAX_MODELS, "the main model and every attachment fit");
    LerpEntityStateScriptMover& mover = ent->s.lerp.u.scriptMover;
    for (int i = 0; i < MAX_ENTITY_ATTACHMENTS; ++i)
    {
        const uint16_t model = ent->attachModelNames[i];
        // The attachment fields lie in a union shared with other entity types, so they are written
        // for script movers alone, and only for the first four attachments.
        if (ent->s.eType == ET_SCRIPTMOVER && i < 4)
        {
            mover.attachModelIndex[i] = model;
            // The tag travels as its index in the tag family, which stays below 32 and so fits a
            // byte.
            mover.attachTagIndex[i] =
                model
                    ? static_cast<uint8_t>(G_TagIndex(SL_ConvertToString(ent->attachTagNames[i], G_STRINGS)))
                    : 0;
        }
        // Attachments are packed from slot 0, so the first empty one ends the list. For a script
        // mover its mirrored entries have just been set to 0.
        if (!model)
            break;
        // Bit i belongs to attachment i: a value of 5 switches off collision for attachments 0 and
        // 2, which are entries 1 and 3 of models.
        models[count++] = {G_GetModel(model), ent->attachTagNames[i],
                           (ent->attachIgnoreCollision & (1u << i)) != 0};
    }
    // The destructible code sees the finished list and returns the count that the object is
    // created with.
    count = DestructibleUpdate(ent, models, count);
    Com_ServerDObjCreate(models, static_cast<unsigned short>(count), tree, G_EntNum(ent));
    // Must follow the creation, because the tags are now refreshed against the new object.
    G_UpdateTags(ent, 1);
}

// Advances by the fixed frame time, not by measured time, and takes back the entity's pending
// animation update flag.
int G_DObjUpdateServerTime(gentity_s* ent, int bNotify)
{
    ent->flags &= ~FL_ANIM_UPDATE;
    return SV_DObjUpdateServerTime(ent, G_ANIM_FRAME_TIME, bNotify);
}

XAnimTree_s* G_GetClientAnimTree(int clientNum)
{
    // Only the player has a client record; another number names no tree.
    if (clientNum < 0 || clientNum >= MAX_ANIM_CLIENTINFO || clientNum >= MAX_GAME_CLIENTS)
        return nullptr;
    return level_bgs.clientinfo[clientNum].pXAnimTree;
}

XAnimTree_s* G_GetEntAnimTree(gentity_s* ent)
{
    const int eType = ent->s.eType;
    // The type is tested before species because that field is only meaningful in the actor part of
    // the union. An actor or corpse with a species keeps its tree on the entity itself.
    if ((eType == ET_ACTOR || eType == ET_ACTOR_CORPSE) && ent->s.lerp.u.actor.species)
        return ent->pAnimTree;
    switch (eType)
    {
    case ET_PLAYER:
    case ET_PLAYER_CORPSE:
    case ET_INVISIBLE:
        // For these types the entity number doubles as the client number; one out of range yields
        // no tree.
        return G_GetClientAnimTree(ent->s.number);
    case ET_ACTOR:
        return ent->actor ? G_GetActorAnimTree(ent->actor) : nullptr;
    case ET_ACTOR_CORPSE:
        return G_GetActorCorpseAnimTree(ent);
    default:
        return ent->pAnimTree;
    }
}

// Answers only when the entity is in use and still has the type the caller expects, since a number
// may have been reused. Unlike G_GetEntAnimTree it gives null for actors and corpses with a
// species.
XAnimTree_s* G_GetEntAnimTreeForCGameHack(int entnum, int eType)
{
    Sys_AssertLockStep();
    if (entnum < 0 || entnum >= level.num_entities || entnum >= MAX_GENTITIES)
        return nullptr;
    gentity_s* ent = &g_entities[entnum];
    if (!ent->r.inuse || ent->s.eType != eType)
        return nullptr;
    const LerpEntityStateActor& actor = ent->s.lerp.u.actor;
    switch (eType)
    {
    case ET_SCRIPTMOVER:
    case ET_VEHICLE:
        return ent->pAnimTree;
    case ET_ACTOR:
        if (actor.species || actor.actorNum < 0 || actor.actorNum >= MAX_GAME_ACTORS || !level.actors)
            return nullptr;
        return G_GetActorAnimTree(&level.actors[actor.actorNum]);
    case ET_ACTOR_CORPSE:
    {
        if (actor.species || actor.corpseNum < 0 || actor.corpseNum >= MAX_ACTOR_CORPSES)
            return nullptr;
        const corpseInfo_t& corpse = g_scr_data.actorCorpseInfo[actor.corpseNum];
        // A corpse record can pass to another entity, so its tree counts only while the record
        // still names this one.
        return corpse.entnum == entnum ? corpse.tree : nullptr;
    }
    default:
        return nullptr;
    }
}

// Does nothing when there is no object or the skeleton call reports that the bone needs no more
// work, so repeated questions within a step are cheap.
void G_DObjCalcBone(const gentity_s* ent, int boneIndex)
{
    DObj_s* obj = Com_GetServerDObj(G_EntNum(ent));
    if (!obj || SV_DObjCreateSkelForBone(obj, boneIndex))
        return;
    int partBits[4];
    // A bone's place depends on its parents, so the whole chain up to the root is requested.
    DObjGetHierarchyBits(obj, boneIndex, partBits);
    // The controller has to run before the skeleton is calculated, or the angles it sets would
    // come too late for these bones.
    if (auto controller = entityHandlers[ent->handler].controller)
        controller(ent, partBits);
    DObjCalcSkel(obj, partBits);
}

// The same steps as G_DObjCalcBone for a set of bones the caller has already chosen; partBits is a
// mask of four ints.
void G_DObjCalcPose(gentity_s* ent, int* partBits)
{
    DObj_s* obj = Com_GetServerDObj(G_EntNum(ent));
    if (!obj || SV_DObjCreateSkelForBones(obj, partBits))
        return;
    if (auto controller = entityHandlers[ent->handler].controller)
        controller(ent, partBits);
    DObjCalcSkel(obj, partBits);
}

// The pointer leads into the object's own skeleton, so use it at once and do not keep or free it.
// boneIndex is not checked here; the tag functions turn away negative ones first.
DObjAnimMat* G_DObjGetLocalBoneIndexMatrix(const gentity_s* ent, int boneIndex)
{
    G_DObjCalcBone(ent, boneIndex);
    DObjAnimMat* mats = SV_DObjGetMatrixArray(G_Mutable(ent));
    return mats ? &mats[boneIndex] : nullptr;
}

void G_DObjGetWorldBoneIndexMatrix(const gentity_s* ent, int boneIndex, float (*tagMat)[3])
{
    float frame[4][3];
    G_EntityFrame(ent, frame);
    const DObjAnimMat* mat = G_DObjGetLocalBoneIndexMatrix(ent, boneIndex);
    if (!mat)
    {
        // No skeleton to ask: the entity's own frame.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j)
                tagMat[i][j] = frame[i][j];
        return;
    }
    float boneAxis[3][3];
    AnimMatToAxis(mat, boneAxis);
    // Turns the bone's axes by the entity's axes; the position follows separately. For an
    // unrotated entity at (100, 0, 0), a bone at (0, 0, 50) ends up at (100, 0, 50).
    MatrixMultiply(boneAxis, frame, tagMat);
    MatrixTransformVector43(mat->trans, frame, tagMat[3]);
}

// Skips the bone's rotation, which has no influence on its position. Without a skeleton the answer
// is the entity's origin.
void G_DObjGetWorldBoneIndexPos(const gentity_s* ent, int boneIndex, float* pos)
{
    float frame[4][3];
    G_EntityFrame(ent, frame);
    const DObjAnimMat* mat = G_DObjGetLocalBoneIndexMatrix(ent, boneIndex);
    if (!mat)
    {
        for (int i = 0; i < 3; ++i)
            pos[i] = frame[3][i];
        return;
    }
    MatrixTransformVector43(mat->trans, frame, pos);
}

// Null means either that the tag does not exist or that there is no skeleton; the caller cannot
// tell which.
DObjAnimMat* G_DObjGetLocalTagMatrix(const gentity_s* ent, unsigned int tagName)
{
    const int boneIndex = SV_DObjGetBoneIndex(G_Mutable(ent), tagName);
    if (boneIndex < 0)
        return nullptr;
    return G_DObjGetLocalBoneIndexMatrix(ent, boneIndex);
}

// Returns 0 and leaves tagMat alone when the tag is unknown. A result of 1 only says that the bone
// exists: without a skeleton the matrix is still the entity's own frame.
int G_DObjGetWorldTagMatrix(const gentity_s* ent, unsigned int tagName, float (*tagMat)[3])
{
    const int boneIndex = SV_DObjGetBoneIndex(G_Mutable(ent), tagName);
    if (boneIndex < 0)
        return 0;
    G_DObjGetWorldBoneIndexMatrix(ent, boneIndex, tagMat);
    return 1;
}

int G_DObjGetWorldTagPos(const gentity_s* ent, unsigned int tagName, float* pos)
{
    const int boneIndex = SV_DObjGetBoneIndex(G_Mutable(ent), tagName);
    if (boneIndex < 0)
        return 0;
    G_DObjGetWorldBoneIndexPos(ent, boneIndex, pos);
    return 1;
}

// For callers that cannot go on without the tag: a missing one ends the level with a message
// instead of returning 0 quietly.
int G_DObjGetWorldTagPos_CheckTagExists(const gentity_s* ent, unsigned int tagName, float* pos)
{
    if (G_DObjGetWorldTagPos(ent, tagName, pos))
        return 1;
    const char* tag = SL_ConvertToStringSafe(tagName, G_STRINGS);
    const DObj_s* obj = Com_GetServerDObj(G_EntNum(ent));
    // The object's name is asked for only when it has at least one model; otherwise the shorter
    // message is used.
    const char* name = obj && DObjGetNumModels(obj) ? DObjGetName(obj) : nullptr;
    if (name)
        Com_Error(ERR_DROP, "\x15Missing tag [%s] on entity [%d] (%s)\n", tag, G_EntNum(ent), name);
    Com_Error(ERR_DROP, "\x15Missing tag [%s] on entity [%d]\n", tag, G_EntNum(ent));
    return 0;
}

// Tests a gunner's shot against the vehicle it is fired from. An entity that is no vehicle leaves
// trace untouched; one without a usable flash bone or object reports fraction 1, a free path.
void G_TraceBulletPathForVehTurret(gentity_s* ent, DObjTrace_s* trace, int gunnerIndex)
{
    const scr_vehicle_s* veh = ent->scr_vehicle;
    if (!veh)
        return;
    // A model without the barrel's flash bone gives the shot nothing of its own to pass through.
    trace->fraction = 1.0f;
    const auto& tags = veh->boneIndex.gunnerTags[gunnerIndex];
    // A turret with two barrels fires from the one fireBarrel selects, so the path starts at that
    // barrel's flash.
    const int flash = veh->gunnerTurrets[gunnerIndex].fireBarrel ? tags.flash2 : tags.flash;
    DObj_s* obj = Com_GetServerDObj(G_EntNum(ent));
    if (flash < 0 || !obj)
        return;
    float flashMat[4][3];
    G_DObjGetWorldBoneIndexMatrix(ent, flash, flashMat);
    float end[3];
    // Row 0 of the matrix is the forward axis, so the end lies 500 units straight ahead of the
    // muzzle.
    for (int i = 0; i < 3; ++i)
        end[i] = flashMat[3][i] + VEH_TURRET_PATH_LENGTH * flashMat[0][i];
    float frame[4][3];
    G_EntityFrame(ent, frame);
    float localStart[3];
    float localEnd[3];
    // The model is traced in entity space, so both ends are taken back out of the world. With an
    // unrotated vehicle at (100, 0, 0), a muzzle at (150, 0, 60) becomes (50, 0, 60).
    MatrixTransposeTransformVector43(flashMat[3], frame, localStart);
    MatrixTransposeTransformVector43(end, frame, localEnd);
    int partBits[4];
    // Finds the bones whose geometry matters to a trace with this mask. They must be posed before
    // the trace runs, as it tests against the skeleton, and the mask must be the same in both
    // calls.
    DObjGeomTracelinePartBits(obj, VEH_TURRET_PATH_MASK, partBits);
    G_DObjCalcPose(ent, partBits);
    DObjGeomTraceline(obj, localStart, localEnd, VEH_TURRET_PATH_MASK, trace);
}
