// Script movers, dropped items, missiles and mounted guns on the client; the world box of rotating brush
// movers; the mirroring of the server's mover animations; and the client's note tracks.
#include "cgame/cg_entity_kinds.h"

#include "aim_assist/aim_target.h"
#include "anim/dobj.h"
#include "anim/xanim.h"
#include "anim/xanim_copy.h"
#include "anim/xanim_time.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_event.h"
#include "cgame/cg_ik.h"
#include "cgame/cg_main_services.h"
#include "cgame/cg_view.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "game/g_dobj.h"
#include "game_physics/phys_destructible_def.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "sound/sound.h"

#include <cmath>
#include <cstring>

namespace
{
// Item numbers pack a weapon and one of its models as model * 128 + weapon. 2048 is 16 * 128, so a
// number that passes the check gives a model index from 0 to 15.
constexpr int MAX_ITEM_INDEX = 2048;
// An entity whose solid field holds this value is a brush mover, and its index is then read as a
// brush model number instead of an XModel number. CG_ScriptMover and CG_UpdateEntityAnims both
// branch on it.
constexpr int BRUSH_MODEL_SOLID = 0xFFFFFF;
constexpr float ENT_MOVE_TOLERANCE = 16.0f; // g_entMoveTolVec, on each axis
constexpr int CONSOLE_CHANNEL_ANIM_NOTES = 21;
constexpr unsigned int CLASS_NUM_ENTITY = 0; // the client scripts' entity class

// Turns the time since the burn began into a fraction from 0 to 1 that is full after 2000 ms: a
// start at 1000 seen at time 2500 gives 0.75. A start time of 0 means the entity is not burning.
float BurnFraction(const cg_s& cgameGlob, const cpose_t& pose)
{
    if (!pose.startBurnTime)
        return 0.0f;
    const float frac = static_cast<float>(cgameGlob.time - pose.startBurnTime) / 2000.0f;
    // A start time ahead of the client's clock gives a negative value, held at 0; after two
    // seconds the result stays at 1.
    return frac < 0.0f ? 0.0f : (frac > 1.0f ? 1.0f : frac);
}

// Index 0 names no model, and an index outside the table gives null instead of a read past its
// end. Callers pass that null on or test it.
XModel* GameModel(int localClientNum, int index)
{
    return index > 0 && index < CG_MAX_MODELS ? cgsArray[localClientNum].gameModels[index] : nullptr;
}

// Either bit of 0x300 is enough, but the entity number must match too; the number alone does not
// count as a lock.
bool ViewLockedTo(const cg_s& cgameGlob, int entnum)
{
    const playerState_s& ps = cgameGlob.predictedPlayerState;
    return (ps.eFlags & 0x300) && ps.viewlocked_entNum == entnum;
}

// The shared last step of CG_Item and CG_Missile. The caller must already have tested obj for
// null.
void AddDrawnMissileOrItem(int localClientNum, DObj_s* obj, centity_s* cent, float burnFraction)
{
    // Light is sampled 4 units above the entity's origin, while the object itself is drawn at its
    // pose.
    float lightingOrigin[3] = {cent->pose.origin[0], cent->pose.origin[1], cent->pose.origin[2] + 4.0f};
    R_AddDObjToScene(obj, &cent->pose, cent->nextState.number,
                     CG_GetRenderFlagForRefEntity(cent->nextState.lerp.eFlags), lightingOrigin, 0.0f, 0.0f,
                     burnFraction, 0.0f, -1);
}

// The tag names are looked up in the server's script string table, not the client's, although
// client code asks for them.
unsigned int ServerTagName(const char* name)
{
    return SL_FindString(name, SCRIPTINSTANCE_SERVER);
}
} // namespace

// ---- items and missiles ----------------------------------------------------------------------------

void CG_Item(int localClientNum, centity_s* cent)
{
    const int item = cent->nextState.index.item;
    // A negative number would index before the weapon's models as surely as a large one past them.
    if (item >= MAX_ITEM_INDEX || item < 0)
        Com_Error(ERR_DROP, PLAIN_TEXT "Bad item index %i on entity", item);
    // Entities with this flag are not drawn. The range check comes first, so a bad index raises
    // the error even on an entity that would be skipped.
    if (cent->nextState.lerp.eFlags & 0x20)
        return;
    // Undoes the packing: item 261 is weapon 5 (261 % 128) with world model 2 (261 / 128).
    const int weapon = item % 128;
    const int modelIndex = item / 128;
    const WeaponDef* weapDef = BG_GetWeaponDef(static_cast<unsigned int>(weapon));
    XModel* model = weapDef ? weapDef->worldModel[modelIndex] : nullptr;
    // A missing weapon definition and a missing model end in the same error, so the message
    // arguments test weapDef again before reading its display name.
    if (!model)
        Com_Error(ERR_DROP, PLAIN_TEXT "No XModel loaded for item index %i, weap index %i, model %i (%s)",
                  item, weapon, modelIndex, weapDef && weapDef->szDisplayName ? weapDef->szDisplayName : "");
    DObj_s* obj = CG_PreProcess_GetDObj(localClientNum, cent->nextState.number, cent->nextState.eType, model,
                                        cent->nextState.animtreeIndex);
    if (!obj)
        return;
    // The clock is taken from the first client's record, whichever local client is being drawn.
    AddDrawnMissileOrItem(localClientNum, obj, cent, BurnFraction(cgArray[0], cent->pose));
}

// True while a Javelin-guided missile is still within its ignition delay, the last millisecond
// included: launched at 1000 with a delay of 500, it holds through 1500 and ends at 1501.
// CG_Missile holds back the trail and ignition effects until then.
bool JavelinSoftLaunch(const WeaponDef* weapDef, const cg_s* cgameGlob, const entityState_s* es)
{
    return weapDef->guidedMissileType == MISSILE_GUIDANCE_JAVELIN &&
           cgameGlob->time - es->lerp.u.missile.launchTime <= weapDef->projIgnitionDelay;
}

void CG_Missile(int localClientNum, centity_s* cent)
{
    cg_s* cgameGlob = &cgArray[0];
    entityState_s& es = cent->nextState;
    // A launch time still in the future means the missile has not left yet on this client's clock,
    // so it is neither heard nor drawn.
    if ((es.lerp.eFlags & 0x20) || es.lerp.u.missile.launchTime > cgameGlob->time)
        return;
    // es is a reference, so an out-of-range weapon is replaced by 0 in the entity's own state, and
    // later readers of nextState see the 0 as well.
    if (es.weapon >= BG_GetNumWeapons())
        es.weapon = 0;
    const WeaponDef* weapDef = BG_GetWeaponDef(es.weapon);
    if (!weapDef)
        return;
    // Requested on every call that gets this far, unlike the ignition sound below, which is
    // requested once.
    if (weapDef->projectileSound)
        CG_PlaySoundAlias(localClientNum, es.number, cent->pose.origin, weapDef->projectileSound);
    DObj_s* obj = CG_PreProcess_GetDObj(localClientNum, es.number, es.eType, weapDef->projectileModel,
                                        es.animtreeIndex);
    // bTrailMade lets this block run once per missile. During a soft launch the flag stays clear,
    // so the block is tried again on later calls until ignition.
    if (!cent->bTrailMade && !JavelinSoftLaunch(weapDef, cgameGlob, &es))
    {
        cent->bTrailMade = true;
        const unsigned int tagFx = ServerTagName("tag_fx");
        if (weapDef->projTrailEffect)
            CG_PlayBoltedEffect(localClientNum, weapDef->projTrailEffect, es.number, tagFx);
        if (weapDef->projIgnitionEffect)
            CG_PlayBoltedEffect(localClientNum, weapDef->projIgnitionEffect, es.number, tagFx);
        if (weapDef->projIgnitionSound)
            CG_PlaySoundAlias(localClientNum, es.number, cent->pose.origin, weapDef->projIgnitionSound);
        // A napalm blob also carries its explosion effect in flight, fixed to tag_origin instead
        // of tag_fx.
        if (weapDef->projExplosion == WEAPPROJEXP_NAPALMBLOB && weapDef->projExplosionEffect)
            CG_PlayBoltedEffect(localClientNum, weapDef->projExplosionEffect, es.number,
                                ServerTagName("tag_origin"));
    }
    // Tested only now, so the sounds and the trail block do not depend on the object. Without one,
    // the missile also gets no HUD grenade entry.
    if (!obj)
        return;
    AddDrawnMissileOrItem(localClientNum, obj, cent, 0.0f);
    CG_AddHudGrenade(cgameGlob, cent);
}

// ---- script movers ---------------------------------------------------------------------------------

void CG_ScriptMover(int localClientNum, centity_s* cent)
{
    entityState_s& es = cent->nextState;
    // Tells the client scripts once about a mover that has an exploder index. This stands before
    // the hidden-flag test, so movers that are not drawn are reported too.
    if (!cent->scriptThreaded && es.lerp.u.scriptMover.exploderIndex)
    {
        // Set even when the callback is missing, so the test is not repeated for this entity.
        cent->scriptThreaded = true;
        // A level whose client scripts lack the callback has nothing to run.
        if (cg_scr_data.scriptmodelspawned)
        {
            Scr_AddInt(localClientNum, SCRIPTINSTANCE_CLIENT);
            Scr_AddEntityNum(es.number, CLASS_NUM_ENTITY, SCRIPTINSTANCE_CLIENT, localClientNum);
            Scr_AddInt(es.lerp.u.scriptMover.exploderIndex, SCRIPTINSTANCE_CLIENT);
            // The 3 must equal the number of values pushed just above: the local client, the
            // entity and the exploder index.
            Scr_FreeThread(Scr_ExecEntThread(cent, cg_scr_data.scriptmodelspawned, 3), SCRIPTINSTANCE_CLIENT);
        }
    }
    if (es.lerp.eFlags & 0x20)
        return;

    if (es.solid != BRUSH_MODEL_SOLID)
    {
        XModel* model = nullptr;
        // A destructible's model comes from its definition, not from the entity's model index.
        if (cent->destructible)
            model = CG_DestructibleEntityModel(Destructible_GetDDef(cent->destructible));
        else
        {
            model = GameModel(localClientNum, es.index.xmodel);
        }
        DObj_s* obj = CG_PreProcess_GetDObj(localClientNum, es.number, es.eType, model, es.animtreeIndex);
        if (!obj)
            return;
        float lightingOrigin[3];
        CG_LockLightingOrigin(cent, lightingOrigin);
        int renderFlags = CG_GetRenderFlagForRefEntity(es.lerp.eFlags);
        float burnFraction = BurnFraction(cgArray[0], cent->pose);
        if (cent->destructible)
        {
            // Flag 4 is added when the destructible has a pose of its own or an active XDoll.
            // CG_mg42 sets the same flag on every gun it draws.
            if (cent->pose.destructiblePose || Destructible_XDollActive(cent->destructible))
                renderFlags |= 4;
            // Replaces the value worked out from startBurnTime, since a destructible keeps its own
            // burn fraction.
            burnFraction = CG_DestructibleGetBurnFrac(cent->destructible);
        }
        else if (cent->pose.isRagdoll)
        {
            renderFlags |= 4;
        }
        // Plays the steps that CG_ProcessClientNoteTracks marked on this entity. Brush movers and
        // movers without an object never get here.
        CG_DoFootsteps(localClientNum, cent);
        R_AddDObjToScene(obj, &cent->pose, es.number, renderFlags, lightingOrigin, 0.0f, 0.0f, burnFraction,
                         0.0f, -1);
        return;
    }

    const playerState_s& ps = cgArray[0].predictedPlayerState;
    // A brush mover becomes an aim target only if it carries flag 0x800, the player's pm_type is 0
    // and bit 2 of otherFlags is clear.
    if (ps.pm_type == 0 && !(ps.otherFlags & 2) && (es.lerp.eFlags & 0x800))
        AimTarget_ProcessEntity(localClientNum, cent);
    R_AddBrushModelToSceneFromAngles(R_GetBrushModel(es.index.brushmodel), cent->pose.origin,
                                     cent->pose.angles, es.number);
}

// Copies the server's animation state onto the client's object for script movers and vehicles; any
// other entity type is left alone. The client keeps a tree of its own, built from the same
// animations, and the server's state is transferred into it.
void CG_UpdateEntityAnims(int localClientNum, centity_s* cent)
{
    const entityState_s& es = cent->nextState;
    XModel* model;
    // A brush mover's index names its brush, not a model: it has no animated object to mirror.
    if (es.eType == ET_SCRIPTMOVER && es.solid == BRUSH_MODEL_SOLID)
        return;
    if (es.eType == ET_SCRIPTMOVER)
        model = GameModel(localClientNum, es.index.xmodel);
    else if (es.eType == ET_VEHICLE)
        model = GameModel(localClientNum, es.un3.vehicleXModel);
    else
        return;
    DObj_s* obj = CG_PreProcess_GetDObj(localClientNum, es.number, es.eType, model, es.animtreeIndex);
    XAnimTree_s* serverTree = G_GetEntAnimTreeForCGameHack(es.number, es.eType);
    if (!serverTree)
        return;
    // A transfer needs both trees built on the same animations. If the client has no tree or one
    // from another set, object and tree are rebuilt; obj must take the result, because the old
    // object is freed during the rebuild.
    if (!cent->tree || XAnimGetAnims(cent->tree) != XAnimGetAnims(serverTree))
        obj = CG_ScriptMover_UpdateAnimTree(localClientNum, es.number, es.eType, model);
    // Either can still be missing: without a model the rebuild returns null, and without server
    // animations no tree is made.
    if (cent->tree && obj)
    {
        // The client's tree is attached first, so the transfer writes into that tree.
        DObjSetTree(obj, cent->tree);
        DObjTransfer(serverTree, obj, 0.0f);
    }
}

// Rebuilds an entity's object together with its animation tree. The order matters: the old object
// is freed before the tree it may use, and the new tree must exist before the object created with
// it.
DObj_s* CG_ScriptMover_UpdateAnimTree(int localClientNum, int entnum, int eType, XModel* model)
{
    if (Com_GetClientDObj(entnum, localClientNum))
        CG_SafeDObjFree(localClientNum, entnum);
    // With no model, the old object is already gone and the entity's existing tree is left as it
    // was.
    if (!model)
        return nullptr;
    centity_s* cent = CG_EntityByNumber(localClientNum, entnum);
    if (cent->tree)
    {
        XAnimFreeTree(cent->tree, nullptr, SCRIPTINSTANCE_CLIENT);
        // Cleared because a new tree is made only if the server has animations; otherwise the
        // entity would keep a pointer to the freed one.
        cent->tree = nullptr;
    }
    XAnimTree_s* serverTree = G_GetEntAnimTreeForCGameHack(entnum, eType);
    if (XAnim_s* anims = serverTree ? XAnimGetAnims(serverTree) : nullptr)
        cent->tree = CG_CreateAnimTree(anims);
    DObjModel_s models[DOBJ_MAX_MODELS]{};
    models[0] = {model, 0, false};
    // Slot 0 holds the base model and the count passed in is 1. The returned count, which may
    // include models added for a destructible, is what the object is created with.
    const int numModels = CG_DestructibleUpdate(cent, models, 1, localClientNum);
    DObj_s* obj = Com_ClientDObjCreate(models, static_cast<unsigned short>(numModels), cent->tree, entnum,
                                       localClientNum);
    if (entnum < CG_VIEWMODEL_HANDLE_BASE)
        CG_SetDObjInfo(localClientNum, entnum, eType, model, cent->nextState.animtreeIndex);
    cg_entityOriginArray[localClientNum][entnum][0] = 131072.0f;
    cg_entityOriginArray[localClientNum][entnum][1] = 131072.0f;
    cg_entityOriginArray[localClientNum][entnum][2] = 131072.0f;
    return obj;
}

// ---- brush model world bounds ----------------------------------------------------------------------

float4 Float4LoadVec3(const float* v)
{
    // The fourth lane is 0, so it adds nothing in the box sums below.
    return {{v[0], v[1], v[2], 0.0f}};
}
float4 Float4SplatX(float4 a)
{
    // Spreads one component over all lanes, so a single local extent can be multiplied by a whole
    // axis row at once.
    return {{a.v[0], a.v[0], a.v[0], a.v[0]}};
}
float4 Float4SplatY(float4 a)
{
    return {{a.v[1], a.v[1], a.v[1], a.v[1]}};
}
float4 Float4SplatZ(float4 a)
{
    return {{a.v[2], a.v[2], a.v[2], a.v[2]}};
}
// The mask is 1.0 where a is strictly greater and 0.0 elsewhere, equal values included. Float4Sel
// reads it in that form.
float4 Float4CmpGtfp(float4 a, float4 b)
{
    float4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = a.v[i] > b.v[i] ? 1.0f : 0.0f;
    return r;
}
// Takes b where the mask is set and a elsewhere; swapping the first two arguments swaps which end
// of the box is chosen.
float4 Float4Sel(float4 a, float4 b, float4 mask)
{
    float4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = mask.v[i] > 0.0f ? b.v[i] : a.v[i];
    return r;
}
// Computes a + b * c, with the sum as the first argument, not the last.
float4 Float4Mad(float4 a, float4 b, float4 c)
{
    float4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = a.v[i] + b.v[i] * c.v[i];
    return r;
}

// Despite the name, equal components pass, so a box that just touches the stored limits counts as
// inside them. The fourth lane is not compared.
bool CG_VecLessThan(const float* a, const float* b)
{
    return a[0] <= b[0] && a[1] <= b[1] && a[2] <= b[2];
}

// Finds the axis-aligned world box of a rotated brush model and relinks the model only if that box
// has left the stored one. A nonzero forceFilter skips the test and stores the exact box.
void CG_UpdateBModelWorldBounds(int localClientNum, centity_s* cent, int forceFilter)
{
    GfxBrushModel* bmodel = R_GetBrushModel(cent->nextState.index.brushmodel);
    if (!bmodel)
        return;
    float axis[3][3];
    AnglesToAxis(cent->pose.angles, axis);
    const float4 localMins = Float4LoadVec3(bmodel->bounds[0]);
    const float4 localMaxs = Float4LoadVec3(bmodel->bounds[1]);
    const float4 zero{{0.0f, 0.0f, 0.0f, 0.0f}};
    // Both corners start at the entity's origin, and each axis then adds its smallest and largest
    // contribution.
    float4 mins = Float4LoadVec3(cent->pose.origin);
    float4 maxs = mins;
    float4 (*const splat[3])(float4) = {Float4SplatX, Float4SplatY, Float4SplatZ};
    for (int k = 0; k < 3; ++k)
    {
        const float4 row = Float4LoadVec3(axis[k]);
        // Lanes where the row points backwards take the other end of the local extent.
        const float4 negative = Float4CmpGtfp(zero, row);
        const float4 lo = splat[k](localMins);
        const float4 hi = splat[k](localMaxs);
        // Take local x from 0 to 10, local y from 0 to 4, origin 0 and rows (0,1,0) and (-1,0,0).
        // The first row raises the y maximum to 10; the second is negative in x, so the minimum
        // takes the high end, 4 * -1 = -4, and the maximum takes 0. The result is x from -4 to 0
        // and y from 0 to 10.
        mins = Float4Mad(mins, row, Float4Sel(lo, hi, negative));
        maxs = Float4Mad(maxs, row, Float4Sel(hi, lo, negative));
    }
    // Nothing is done while the new box lies wholly inside the stored, widened one.
    if (!forceFilter && CG_VecLessThan(bmodel->writable.mins, mins.v) &&
        CG_VecLessThan(maxs.v, bmodel->writable.maxs))
        return;
    // The margin spares small moves a relink: a minimum of 100 is stored as 84, so a later 90
    // still fits while 80 does not. A forced update stores no margin, so the next move beyond the
    // box relinks.
    const float margin = forceFilter ? 0.0f : ENT_MOVE_TOLERANCE;
    for (int i = 0; i < 3; ++i)
    {
        bmodel->writable.mins[i] = mins.v[i] - margin;
        bmodel->writable.maxs[i] = maxs.v[i] + margin;
    }
    // Called after the bounds are written, since the link is given the model that carries them.
    R_LinkBModelEntity(localClientNum, cent->nextState.number, bmodel);
}

// ---- mounted guns ----------------------------------------------------------------------------------

void CG_mg42(int localClientNum, centity_s* cent)
{
    const entityState_s& es = cent->nextState;
    if (es.lerp.eFlags & 0x20)
        return;
    DObj_s* obj = CG_PreProcess_GetDObj(localClientNum, es.number, es.eType,
                                        GameModel(localClientNum, es.index.xmodel), es.animtreeIndex);
    if (!obj)
        return;
    // Heat effects and controllers are updated before the scope test, so they still run for a gun
    // that is then not drawn.
    CG_mg42_OverheatUpdate(localClientNum, obj, cent);
    CG_mg42_PreControllers(localClientNum, cent);
    // A player looking through a turret's scope does not see that gun's own model; other guns are
    // still drawn.
    if (CG_PlayerUsingScopedTurret(localClientNum) && ViewLockedTo(cgArray[0], es.number))
        return;
    float lightingOrigin[3] = {cent->pose.origin[0], cent->pose.origin[1], cent->pose.origin[2] + 32.0f};
    R_AddDObjToScene(obj, &cent->pose, es.number, CG_GetRenderFlagForRefEntity(es.lerp.eFlags) | 4,
                     lightingOrigin, 0.0f, 0.0f, 0.0f, 0.0f, -1);
}

// Plays the overheat sound and effect once per overheating. didOverheatFx remembers that they were
// played, and it clears when the turret state stops reporting heat, which allows the next round.
void CG_mg42_OverheatUpdate(int localClientNum, DObj_s*, centity_s* cent)
{
    const entityState_s& es = cent->nextState;
    if (!es.lerp.u.turret.overheating)
    {
        cent->didOverheatFx = false;
        return;
    }
    if (cent->didOverheatFx)
        return;
    const WeaponDef* weapDef = BG_GetWeaponDef(es.weapon);
    // Leaves before the flag is set, so a missing definition does not use up this overheating.
    if (!weapDef)
        return;
    // The player locked to this gun gets the player sound and the view effect; for anyone else's
    // gun the world versions are used.
    const bool own = ViewLockedTo(cgArray[0], es.number);
    const snd_alias_list_t* sound = own ? weapDef->overheatSoundPlayer : weapDef->overheatSound;
    const FxEffectDef* effect = own ? weapDef->viewLastShotEjectEffect : weapDef->worldLastShotEjectEffect;
    if (sound)
        CG_FadeInSoundAliasByName(localClientNum, es.number, cent->pose.origin, 0, sound->aliasName);
    if (effect)
        CG_PlayBoltedEffect(localClientNum, effect, es.number, ServerTagName("tag_flash"));
    // Set even if the weapon has neither sound nor effect, which ends the checks until the gun
    // cools.
    cent->didOverheatFx = true;
}

// ---- note tracks -----------------------------------------------------------------------------------

void CG_ProcessClientNoteTracks(int localClientNum, int entityNum)
{
    XAnimNotify_s* notes = nullptr;
    const int count = DObjGetClientNotifyList(&notes);
    centity_s* cent = CG_EntityByNumber(localClientNum, entityNum);
    // The type bits are tested separately, so one note can pass more than one of the three tests
    // below.
    for (int i = 0; i < count; ++i)
    {
        const XAnimNotify_s& note = notes[i];
        if (!note.name)
            continue;
        if ((note.type & 1) && entityNum == 0)
        {
            clientInfo_t& ci = cgArray[0].bgs.clientinfo[0];
            // The whole note text must match, quotes included, though case does not matter.
            if (!I_stricmp(note.name, "anim_gunhand = \"left\""))
            {
                ci.leftHandGun = 1;
                // Marks the player's object as out of date, because the gun has changed hands.
                ci.dobjDirty = 1;
            }
            else if (!I_stricmp(note.name, "anim_gunhand = \"right\""))
            {
                ci.leftHandGun = 0;
                ci.dobjDirty = 1;
            }
        }
        // The prefix is 9 characters long, so name[9] is the first letter after it: footstep_left
        // marks the left foot. Anything not starting with L, even an empty rest, marks the right.
        if ((note.type & 2) && !I_strnicmp(note.name, "footstep_", 9))
        {
            const int eType = cent->nextState.eType;
            if (eType == ET_PLAYER || eType == ET_ACTOR || eType == ET_SCRIPTMOVER)
            {
                // Only a mark is set here; the sound comes later from CG_DoFootsteps. Two steps of
                // the same foot before that call therefore sound once.
                if (note.name[9] == 'L' || note.name[9] == 'l')
                    cent->leftFootstep = true;
                else
                    cent->rightFootstep = true;
            }
        }
        // The note named end is left out; this comparison is exact, so End would pass.
        if ((note.type & 4) && std::strcmp(note.name, "end") != 0)
        {
            Com_Printf(CONSOLE_CHANNEL_ANIM_NOTES, "Animation frame: %s time fraction: %5.2f\n", note.name,
                       note.timeFrac);
            CG_PlayClientSoundNoteTracks(localClientNum, entityNum, cent->pose.origin, note.name,
                                         note.timeFrac);
        }
    }
}

// Compares the first 6 characters, the length of the prefix, without regard to case.
bool CG_isSoundAlias(const char* noteName)
{
    return !I_strnicmp(noteName, "sndnt#", 6);
}

// The time fraction is accepted but not used: the sound starts when the note is processed.
void CG_PlayClientSoundNoteTracks(int localClientNum, int entnum, const float* origin, const char* noteName,
                                  float)
{
    if (!CG_isSoundAlias(noteName))
        return;
    // The play makes the local-client check itself and records the start; checking here as well would
    // find that record and refuse the note whenever more than one local client is counted.
    CG_PlaySoundAliasByName(localClientNum, entnum, origin, noteName + 6);
}

void CG_DoFootsteps(int localClientNum, centity_s* cent)
{
    // Marks on an entity without a valid next state are not cleared, so they wait for a later
    // call.
    if (!cent->nextValid)
        return;
    if (cent->leftFootstep)
    {
        // The last argument names the foot, 1 for left and 0 for right. Clearing the mark
        // afterwards keeps the step from sounding again on the next call.
        CScr_PlayFootstepSound(localClientNum, cent, 1);
        cent->leftFootstep = false;
    }
    if (cent->rightFootstep)
    {
        CScr_PlayFootstepSound(localClientNum, cent, 0);
        cent->rightFootstep = false;
    }
}
