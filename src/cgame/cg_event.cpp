// Entity events: the new events of client entities and the handler that plays each one.
#include "cgame/cg_event.h"

#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_fire.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_explosions.h"
#include "cgame/cg_frame.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_media.h"
#include "cgame/cg_physics.h"
#include "cgame/cg_servercmd_services.h"
#include "cgame/cg_servercmds.h"
#include "cgame/cg_sound.h"
#include "client/cl_input.h"
#include "client/cl_local.h"
#include "client/cl_parse.h"
#include "client/cl_run_summary.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/packed.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "database/xasset.h"
#include "effects/fx_wind.h"
#include "game/g_configstring_index.h"
#include "game/g_local.h"
#include "hud/cg_weapon_select.h"
#include "script/scr_stringlist.h"
#include "sound/snd_alias.h"
#include "sound/snd_start.h"
#include "sound/sound.h"
#include "vehicle/veh_info.h"

#include <cstdint>
#include <cstdlib>

namespace
{
// Kinds of index an event carries that are checked against their tables.
enum BadIndexKind
{
    // The values index both badIndexNames and badIndexReported, so a new kind goes before
    // BAD_INDEX_KINDS and needs its name added at the same place in the name table.
    BAD_SURFACE,
    BAD_WEAPON,
    BAD_MODEL,
    BAD_EFFECT,
    BAD_VEHICLE,
    BAD_SOUND_ALIAS,
    BAD_RUMBLE,
    // Not a kind itself: it is the number of kinds and sizes the two tables below.
    BAD_INDEX_KINDS
};
const char* const badIndexNames[BAD_INDEX_KINDS] = {"surface type", "weapon",      "model", "effect",
                                                    "vehicle type", "sound alias", "rumble"};
// One flag for each kind, not for each index: after one bad model index, a different bad model
// index stays silent until CG_ResetEventIndexWarnings clears the flags.
bool badIndexReported[BAD_INDEX_KINDS];

// An index out of its table plays nothing; the first of each kind in a level is reported.
bool IndexInRange(BadIndexKind kind, int index, int count, int event)
{
    // Valid indices run from 0 to count - 1. A caller that must fail in any case can pass a count
    // of 0, as FireGunner does to get only the report.
    if (index >= 0 && index < count)
        return true;
    if (!badIndexReported[kind])
    {
        badIndexReported[kind] = true;
        // The event number indexes eventnames unchecked here; CG_EntityEvent has already refused
        // numbers outside the event range before a context exists.
        Com_DPrintf(CON_CHANNEL_FX, "Event %s with %s index %i out of range 0..%i\n", eventnames[event],
                    badIndexNames[kind], index, count - 1);
    }
    return false;
}

// A dvar that was not found or not yet registered counts as off, so results of Dvar_FindVar can be
// passed straight in.
bool DvarOn(const dvar_s* dvar)
{
    return dvar && dvar->current.enabled;
}
// The fallback stands in only for a missing dvar; a registered dvar set to zero returns zero.
float DvarFloat(const dvar_s* dvar, float fallback)
{
    return dvar ? dvar->current.value : fallback;
}

// What every handled event derives first.
struct EventContext
{
    // CG_EntityEvent fills the whole context once, and the helpers below read it without checking
    // its pointers again.
    int localClientNum;
    cg_s* cgameGlob;
    centity_s* cent;
    // Points at nextState inside cent, so a change made through either one is seen through both.
    entityState_s* es;
    int event;
    // True when the event's entity is the player whose view is shown; it selects the first-person
    // sounds and lets the hints and weapon changes through.
    bool ownView;
    // For the own view this is the predicted weapon, otherwise the one in the entity state, so it
    // can differ from es->weapon.
    int weapon;
    const WeaponDef* weapDef;      // never null: an empty definition stands in for a missing one
    const WeaponDef* buddyWeapDef; // likewise
    int clientNum;
    // Its meaning depends on the event: a surface type, a weapon, a packed direction, a radius, an
    // entity number or a config string offset.
    int parm;
    // Borrowed from the entity's pose, not copied, so the pose must be brought up to date before
    // the event is played.
    const float* position;
};

// One shared definition with null pointers and zero numbers. Because the sound and effect helpers
// skip null, an event with no weapon definition runs through the same code and simply plays
// nothing from it.
const WeaponDef& EmptyWeaponDef()
{
    static const WeaponDef empty{};
    return empty;
}

const WeaponDef* WeaponDefOrEmpty(unsigned int weapon)
{
    const WeaponDef* def = BG_GetWeaponDef(weapon);
    return def ? def : &EmptyWeaponDef();
}

// Null aliases are accepted here so that the event cases can pass optional sounds from the weapon
// or the media without testing each one.
void EntitySound(const EventContext& ctx, snd_alias_list_t* alias)
{
    if (alias)
        CG_PlayEntitySoundAlias(ctx.localClientNum, ctx.es->number, alias);
}

// Attached to the world at the event's position and not to the event's entity, so the sound does
// not depend on a short-lived event entity.
void WorldSound(const EventContext& ctx, snd_alias_list_t* alias)
{
    if (alias)
        CG_PlaySoundAlias(ctx.localClientNum, ENTITYNUM_WORLD, ctx.position, alias);
}

// The third-person alias, or its first-person form for the local player's own view.
void WeaponSound(const EventContext& ctx, snd_alias_list_t* alias, snd_alias_list_t* aliasPlayer)
{
    // There is no fallback between the two forms: an own-view event whose weapon has no player
    // alias is silent even if the third-person alias exists.
    EntitySound(ctx, ctx.ownView ? aliasPlayer : alias);
}

// The effect faces the direction byte of the event's parameter.
void OrientedEffectAt(const EventContext& ctx, const FxEffectDef* fx, int startTime, const float* origin)
{
    // Callers pass optional effects straight from weapon definitions and the impact table, so null
    // means there is nothing to play.
    if (!fx)
        return;
    float axis[3][3];
    // The byte unpacks to the forward axis, and the other two axes are then built around it. An
    // event whose parm means something else must not use this helper, since the effect would face
    // an unrelated direction.
    ByteToDir(ctx.parm, axis[0]);
    Vec3Basis_RightHanded(axis[0], axis[1], axis[2]);
    FX_PlayOrientedEffect(ctx.localClientNum, fx, startTime, origin, axis);
}

void OrientedEffect(const EventContext& ctx, const FxEffectDef* fx)
{
    OrientedEffectAt(ctx, fx, ctx.cgameGlob->time, ctx.position);
}

// A missing table and a surface outside it both give null, which OrientedEffect ignores. Only
// surfType is checked: kind must be a valid row, and the callers pass the two constants below.
const FxEffectDef* ImpactTableEffect(int kind, int surfType)
{
    if (!cgMedia.fx || !cgMedia.fx->table || surfType < 0 || surfType >= FX_IMPACT_SURFACE_COUNT)
        return nullptr;
    return cgMedia.fx->table[kind].nonflesh[surfType];
}

constexpr int FX_IMPACT_GRENADE_BOUNCE = 9;
constexpr int FX_IMPACT_PROJECTILE_DUD = 12;

// Events that concern one client: played only for the local player.
bool SingleClientCheck(const EventContext& ctx)
{
    if (ctx.clientNum == ctx.cgameGlob->predictedPlayerState.clientNum)
        return true;
    Com_DPrintf(CON_CHANNEL_FX, "Event %s just for client %i was sent to other clients\n",
                eventnames[ctx.event], ctx.clientNum);
    return false;
}

// The next snapshot must exist while an event is handled; CG_EntityEvent reads it too before any
// helper runs.
const playerState_s* NextSnapPlayerState(const EventContext& ctx)
{
    return &ctx.cgameGlob->nextSnap->ps;
}

// The two sound arrays are indexed by surface type, which the event carries in parm. The step's
// sound, the equipment rattle and the foliage notice are separate, and only the first depends on
// cg_footsteps.
void Footstep(const EventContext& ctx, snd_alias_list_t* const* sounds, snd_alias_list_t* const* soundsPlayer,
              EquipmentSound_t equipmentKind)
{
    // This bit drops the whole step, including the equipment sound and the foliage notice.
    if (NextSnapPlayerState(ctx)->bobCycle & 0x40)
        return;
    if (DvarOn(cg_footsteps))
    {
        // A bad surface ends the step before the equipment sound and the foliage, while
        // cg_footsteps being off skips only the surface sound.
        if (!IndexInRange(BAD_SURFACE, ctx.parm, CG_NUM_SURFACE_TYPES, ctx.event))
            return;
        EntitySound(ctx, ctx.ownView ? soundsPlayer[ctx.parm] : sounds[ctx.parm]);
    }
    CG_EquipmentSound(ctx.localClientNum, ctx.es->number, ctx.ownView, equipmentKind);
    R_FoliageNotifyFootstep(ctx.localClientNum, ctx.position);
}

// surfType is not checked here: it comes from the event's offset in a landing range, which
// CG_EntityEvent has already bounded.
void Landing(const EventContext& ctx, int surfType)
{
    EntitySound(ctx, ctx.ownView ? cgMedia.landSoundPlayer[surfType] : cgMedia.landSound[surfType]);
}

// Plays the ordinary landing sound first and the damage sound on top of it, then works out how far
// the view dips. For these events parm is a percentage of the way from the minimum to the maximum
// damage height.
void PainfulLanding(const EventContext& ctx, int surfType)
{
    Landing(ctx, surfType);
    EntitySound(ctx, ctx.ownView ? cgMedia.landDmgSoundPlr : cgMedia.landDmgSound);
    if (ctx.clientNum != ctx.cgameGlob->predictedPlayerState.clientNum)
        return;
    const float minHeight = DvarFloat(bg_fallDamageMinHeight, 200.0f);
    const float maxHeight = DvarFloat(bg_fallDamageMaxHeight, 350.0f);
    // With the fallback bounds of 200 and 350, a parm of 50 gives 200 + 0.5 * 150 = 275.
    const float height = minHeight + static_cast<float>(ctx.parm) * 0.01f * (maxHeight - minHeight);
    // Heights up to 12 give no dip; above that the dip starts at 4 and grows by 4 for each 26
    // units. A height of 38 gives 8, while 275 gives 44, which the next step holds to 24.
    int dip = height <= 12.0f ? 0 : static_cast<int>(4.0f + 4.0f * (height - 12.0f) / 26.0f);
    if (dip > 24)
        dip = 24;
    if (dip > 0)
    {
        // The change is stored negative, as a downward offset, together with its start time; both
        // have to be set for the dip to belong to this landing.
        ctx.cgameGlob->landChange = static_cast<float>(-dip);
        ctx.cgameGlob->landTime = ctx.cgameGlob->time;
    }
}

// Here parm is the weapon picked up, which need not be the weapon in ctx, so the definition is
// looked up again.
void Pickup(const EventContext& ctx, bool ammo, bool buddy)
{
    // Zero names no weapon, and values above 127 are dropped without a report.
    if (ctx.parm < 1 || ctx.parm > 127)
        return;
    const WeaponDef* def = WeaponDefOrEmpty(static_cast<unsigned int>(ctx.parm));
    if (ammo)
        WeaponSound(ctx, def->ammoPickupSound, def->ammoPickupSoundPlayer);
    else
        WeaponSound(ctx, def->pickupSound, def->pickupSoundPlayer);
    // Everyone hears the pickup, but only the player who made it goes on to the item handling.
    if (!ctx.ownView)
        return;
    if (buddy)
        CG_ItemPickup_Buddy(ctx.localClientNum, ctx.parm);
    else
        CG_ItemPickup(ctx.localClientNum, ctx.parm);
}

void StanceForce(const EventContext& ctx, StanceState stance)
{
    if (!SingleClientCheck(ctx))
        return;
    CL_SetStance(ctx.localClientNum, stance);
    // The hint explains why the player cannot stand up, so it is left out when the forced stance
    // is standing, and also when the next snapshot has this flag set. parm is passed on to the
    // hint.
    if (stance != CL_STANCE_STAND && !(NextSnapPlayerState(ctx)->pm_flags & 0x4))
        CG_SetInvalidStanceHint(ctx.cgameGlob, ctx.parm);
}

void OwnViewHint(const EventContext& ctx, InvalidCmdHintType hint)
{
    if (ctx.ownView)
        CG_SetInvalidCmdHint(ctx.cgameGlob, hint);
}

// parm is the entity number of the attacker, while the ping is placed at the event's own position.
// Only a valid actor in the next snapshot is shown.
void CompassPing(const EventContext& ctx)
{
    if (ctx.parm >= CG_MAX_ENTITIES)
        return;
    const centity_s* attacker = &cg_entitiesArray[ctx.localClientNum][ctx.parm];
    if (!attacker->nextValid || attacker->nextState.eType != ET_ACTOR)
        return;
    // The player's own mounted gun makes no ping: the event's entity is the one the view is locked
    // to.
    if (NextSnapPlayerState(ctx)->viewlocked_entNum == ctx.es->number)
        return;
    CG_CompassAddWeaponPingInfo(ctx.localClientNum, attacker, ctx.position, 50);
}

void FireGunner(const EventContext& ctx)
{
    static const char* const tags[8] = {"tag_flash_gunner1",  "tag_flash_gunner2",  "tag_flash_gunner3",
                                        "tag_flash_gunner4",  "tag_flash_gunner1a", "tag_flash_gunner2a",
                                        "tag_flash_gunner3a", "tag_flash_gunner4a"};
    // The eight gunner events must stay consecutive and in the order of the tag table.
    // EV_FIRE_GUNNER_2A gives i = 5, so the tag is tag_flash_gunner2a and the gunner is 1, who
    // shares a weapon with EV_FIRE_GUNNER_2.
    const int i = ctx.event - EV_FIRE_GUNNER_1;
    const int gunner = i % 4;
    const int vehicleType = ctx.es->un2.vehicleState.vehicleType & 0xFFFF;
    vehicle_info_t* info = CG_GetVehicleInfo(static_cast<short>(vehicleType));
    if (!info)
    {
        // A count of 0 refuses every index, so this call only makes the one-time report for an
        // unknown vehicle type.
        IndexInRange(BAD_VEHICLE, vehicleType, 0, ctx.event);
        return;
    }
    // The weapon index is looked up by name on first use and kept in the vehicle type's info,
    // shared by vehicles of that type. Zero means not looked up yet, so a name that resolves to 0
    // is searched for again at each shot.
    if (!info->gunnerWeaponIndex[gunner])
        info->gunnerWeaponIndex[gunner] =
            static_cast<uint8_t>(CG_GetWeaponIndexForName(info->gunnerWeapon[gunner]));
    CG_FireWeapon(ctx.localClientNum, ctx.cent, ctx.event, CG_TagName(tags[i]),
                  info->gunnerWeaponIndex[gunner], NextSnapPlayerState(ctx));
    if (ctx.cent->vehicleInfo)
        ctx.cent->vehicleInfo->lastGunnerFire[gunner] = ctx.cgameGlob->time;
    CG_StartShakeCamera(ctx.localClientNum, 0.05f, 100, ctx.position, 100.0f);
    CompassPing(ctx);
}

void WeaponImpact(const EventContext& ctx)
{
    // Both results start as null because a weapon and surface may have no impact effect or sound;
    // the two helpers then skip them.
    const FxEffectDef* fx = nullptr;
    snd_alias_list_t* snd = nullptr;
    CG_ImpactEffectForWeapon(ctx.weapon, ctx.es->surfType, 0, &fx, &snd);
    OrientedEffect(ctx, fx);
    WorldSound(ctx, snd);
}

// Sends one blast to the ragdolls, the dynamic entities and the client's explosion handling, with
// radius and damages from the weapon definition. It plays no effect or sound, so each caller adds
// its own. Callers choose the inner radius: 0 for a grenade, the full radius for a rocket.
void Explosion(const EventContext& ctx, float innerRadius, int meansOfDeath)
{
    const WeaponDef* w = ctx.weapDef;
    const float radius = static_cast<float>(w->iExplosionRadius);
    const float scaleOne = 1.0f;
    Ragdoll_ExplosionEvent(ctx.localClientNum, false, ctx.position, innerRadius, radius, nullptr, scaleOne);
    DynEntCl_ExplosionEvent(ctx.localClientNum, false, ctx.position, innerRadius, radius, nullptr, scaleOne,
                            w->iExplosionInnerDamage, w->iExplosionOuterDamage);
    CG_ExplosionEvent(ctx.localClientNum, ctx.position, static_cast<float>(w->iExplosionInnerDamage),
                      static_cast<float>(w->iExplosionOuterDamage), radius, meansOfDeath);
}

void CustomExplosion(const EventContext& ctx)
{
    const WeaponDef* w = ctx.weapDef;
    Explosion(ctx, static_cast<float>(w->iExplosionRadius), MOD_EXPLOSIVE);
    WeaponImpact(ctx);
    // Flagged explosions are long-lived clouds: the effect uses the trajectory base and the
    // server's start time in place of the lerped position and the current time. The blast and the
    // weapon impact have already been handled for both kinds.
    if (ctx.es->lerp.eFlags & 0x4000)
    {
        const int startTime = ctx.es->lerp.u.customExplode.startTime;
        const float* base = ctx.es->lerp.pos.trBase;
        Com_Printf(CON_CHANNEL_CLIENT, "Playing smoke grenade at %i at ( %f, %f, %f )\n", startTime, base[0],
                   base[1], base[2]);
        // A smoke cloud seen late starts as far into its life as the server's.
        OrientedEffectAt(ctx, w->projExplosionEffect, startTime, base);
        // The bang is heard only by those who see the start. With a start time of 10000, a client
        // at 10150 plays it and one at 10400 gets just the cloud. The wide type keeps the
        // subtraction from overflowing.
        if (static_cast<long long>(ctx.cgameGlob->time) - startTime < 200)
            WorldSound(ctx, w->projExplosionSound);
        return;
    }
    OrientedEffect(ctx, w->projExplosionEffect);
    WorldSound(ctx, w->projExplosionSound);
}

void DudEvent(const EventContext& ctx, bool explode)
{
    const WeaponDef* w = ctx.weapDef;
    // surfType indexes the bullet hit sounds directly, so a bad one ends the event before anything
    // is played.
    if (!IndexInRange(BAD_SURFACE, ctx.es->surfType, CG_NUM_SURFACE_TYPES, ctx.event))
        return;
    WorldSound(ctx, cgMedia.bulletHitLargeSound[ctx.es->surfType]);
    OrientedEffect(ctx, ImpactTableEffect(FX_IMPACT_PROJECTILE_DUD, ctx.es->surfType));
    if (explode)
    {
        OrientedEffect(ctx, w->projExplosionEffect);
        WorldSound(ctx, w->projExplosionSound);
    }
    OrientedEffect(ctx, w->projDudEffect);
    WorldSound(ctx, w->projDudSound);
}

// The name of a sound alias config string carried in parm; null when parm names none.
const char* SoundAliasName(const EventContext& ctx)
{
    // Zero is the normal way to say no alias and is not reported; only an index beyond the table
    // is.
    if (ctx.parm == 0 || !IndexInRange(BAD_SOUND_ALIAS, ctx.parm, MAX_SOUND_ALIASES, ctx.event))
        return nullptr;
    return CL_GetConfigString(ctx.localClientNum, CS_SOUND_ALIASES + ctx.parm);
}

const char* RumbleName(const EventContext& ctx)
{
    // Unlike a sound alias, index 0 is accepted here and looks up the first rumble config string.
    if (!IndexInRange(BAD_RUMBLE, ctx.parm, MAX_RUMBLES, ctx.event))
        return nullptr;
    return CL_GetConfigString(ctx.localClientNum, CS_RUMBLES + ctx.parm);
}

// The notify goes to server script in this same process, so it needs a running local server and no
// demo of type 1. Restricting it to local client 0 keeps a second local view from sending the same
// notify again.
bool LengthNotifyAllowed(const EventContext& ctx)
{
    return ctx.cgameGlob->demoType != 1 && DvarOn(Dvar_FindVar("sv_running")) && ctx.localClientNum == 0;
}

// The server's script learns the sound's length through the entity number the notify carries.
void AddLengthNotify(int playbackId, int entnum)
{
    // The entity number itself travels in the pointer argument; it is not an address and must
    // never be dereferenced, only converted back.
    SND_AddLengthNotify(playbackId, reinterpret_cast<void*>(static_cast<intptr_t>(entnum)),
                        SndLengthNotify_Script);
}

void SoundAliasNotify(const EventContext& ctx, bool master)
{
    const char* alias = SoundAliasName(ctx);
    if (!alias)
        return;
    // The same variant plays on every client that sees the event.
    const int savedSeed = Com_GetSoundAliasSeed();
    // The seed is built from values of the snapshot and the entity, not from local state, so
    // clients holding the same snapshot pick the same variant. It is global, so it must be put
    // back; the only early return comes before it is changed.
    Com_SetSoundAliasSeed(ctx.cgameGlob->snap->serverCommandSequence + ctx.es->number);
    const int playbackId =
        master ? CG_PlaySoundAliasAsMasterByName(ctx.localClientNum, ctx.es->number, ctx.es->lerp.pos.trBase,
                                                 alias)
               : CG_PlaySoundAliasByName(ctx.localClientNum, ctx.es->number, ctx.es->lerp.pos.trBase, alias);
    if (LengthNotifyAllowed(ctx))
        AddLengthNotify(playbackId, ctx.es->number);
    Com_SetSoundAliasSeed(savedSeed);
}

void PhysExplosion(const EventContext& ctx, bool cylinder, float innerRadius, const float* impulse,
                   float scale)
{
    // parm carries the outer radius. The zero damages at the end let the blast push dynamic
    // entities without hurting them.
    const float outer = static_cast<float>(ctx.parm);
    Ragdoll_ExplosionEvent(ctx.localClientNum, cylinder, ctx.position, innerRadius, outer, impulse, scale);
    DynEntCl_ExplosionEvent(ctx.localClientNum, cylinder, ctx.position, innerRadius, outer, impulse, scale, 0,
                            0);
}

void PhysLaunch(const EventContext& ctx)
{
    // The entity number comes from the event and indexes the entity array directly, so it is
    // checked first.
    if (ctx.localClientNum != 0 || ctx.es->otherEntityNum >= CG_MAX_ENTITIES)
        return;
    centity_s* target = &cg_entitiesArray[ctx.localClientNum][ctx.es->otherEntityNum];
    const trajectory_t& pos = ctx.es->lerp.pos;
    if (target->ferroxVeh)
    {
        float point[3];
        // The event carries the launch point as an offset from the vehicle's origin, so it is
        // added to where the vehicle is now drawn.
        for (int i = 0; i < 3; ++i)
            point[i] = target->pose.origin[i] + pos.trDelta[i];
        Vehicle_Launch(ctx.localClientNum, target, point, pos.trBase);
        return;
    }
    const int trType = target->currentState.pos.trType;
    // A body whose trajectory type is already a ragdoll one may not have its ragdoll yet when the
    // launch arrives, so it is created here. The launch below tests the handle again because
    // creation can leave it without one.
    if (!target->pose.isRagdoll && trType >= TR_FIRST_RAGDOLL && trType <= TR_LAST_RAGDOLL &&
        !target->pose.ragdollHandle)
        CG_CreateRagdollObject(ctx.localClientNum, target);
    if (target->pose.isRagdoll && target->pose.ragdollHandle > 0)
        Ragdoll_Launch(ctx.localClientNum, target->pose.ragdollHandle, pos.trBase, ctx.parm);
}

void CreateDynEnt(const EventContext& ctx)
{
    const LerpEntityStateCreateDynEnt& create = ctx.es->lerp.u.createDynEnt;
    if (!IndexInRange(BAD_MODEL, create.model, CG_MAX_MODELS, ctx.event))
        return;
    const XModel* model = cgsArray[ctx.localClientNum].gameModels[create.model];
    // A model slot the level never filled has no physics settings either.
    if (!model || !model->physPreset)
    {
        Com_Printf(CON_CHANNEL_SCRIPT, "Script spawning dyn ent with model with no physPreset %s",
                   model && model->name ? model->name : "");
        return;
    }
    // The effect index is checked before the entity is created, so a bad effect leaves no
    // half-made entity behind. Zero means no effect and passes unreported.
    if (create.fxId != 0 && !IndexInRange(BAD_EFFECT, create.fxId, CG_MAX_FXS, ctx.event))
        return;
    float quat[4];
    AnglesToQuat(ctx.es->lerp.apos.trBase, quat);
    const uint16_t dynEnt = DynEntCl_CreateEntityModel(const_cast<XModel*>(model), quat, ctx.es->lerp.pos.trBase,
                                                       ctx.es->lerp.pos.trDelta, ctx.es->lerp.apos.trDelta, 0);
    if (create.fxId != 0)
        DynEntCl_PlayBoltedFX(cgsArray[ctx.localClientNum].fxs[create.fxId], dynEnt);
}

// The wearer gets a substitute sound when no view animation can be relied on: either the player's
// flags rule it out or the weapon names no such animation. The entity's own sound is played in
// every case.
void NightVision(const EventContext& ctx, bool wear)
{
    const WeaponDef* w = ctx.weapDef;
    if (ctx.ownView)
    {
        const int anim = wear ? WEAP_ANIM_NIGHTVISION_WEAR : WEAP_ANIM_NIGHTVISION_REMOVE;
        const bool noViewAnim = !w->szXAnims[anim] || !w->szXAnims[anim][0];
        if ((NextSnapPlayerState(ctx)->eFlags & 0x300) || noViewAnim)
        {
            snd_alias_list_t* alias = wear ? cgMedia.nightVisionOn : cgMedia.nightVisionOff;
            if (alias)
                CG_PlayClientSoundAlias(ctx.localClientNum, alias);
        }
    }
    EntitySound(ctx, wear ? w->nightVisionWearSound : w->nightVisionRemoveSound);
}

// Plays one event that CG_EntityEvent has already validated. The landing ranges are handled by the
// caller and have no case here, and an event without a case reaches the default and ends the game
// with an error.
void HandleEvent(EventContext& ctx)
{
    const WeaponDef* w = ctx.weapDef;
    const WeaponDef* b = ctx.buddyWeapDef;
    const int lc = ctx.localClientNum;
    entityState_s* es = ctx.es;
    switch (ctx.event)
    {
    case EV_FOOTSTEP_SPRINT:
        Footstep(ctx, cgMedia.stepSprintSound, cgMedia.stepSprintSoundPlayer, EQUIPMENT_SOUND_SPRINT);
        break;
    case EV_FOOTSTEP_RUN:
        Footstep(ctx, cgMedia.stepRunSound, cgMedia.stepRunSoundPlayer, EQUIPMENT_SOUND_RUN);
        break;
    case EV_FOOTSTEP_WALK:
        Footstep(ctx, cgMedia.stepWalkSound, cgMedia.stepWalkSoundPlayer, EQUIPMENT_SOUND_WALK);
        break;
    case EV_FOOTSTEP_PRONE:
        Footstep(ctx, cgMedia.stepProneSound, cgMedia.stepProneSoundPlayer, EQUIPMENT_SOUND_WALK);
        break;
    case EV_JUMP:
        // A jump borrows the running step sounds, which are indexed by the surface in parm.
        if (!IndexInRange(BAD_SURFACE, ctx.parm, CG_NUM_SURFACE_TYPES, ctx.event))
            break;
        EntitySound(ctx, ctx.ownView ? cgMedia.stepRunSoundPlayer[ctx.parm] : cgMedia.stepRunSound[ctx.parm]);
        CG_EquipmentSound(lc, es->number, ctx.ownView, EQUIPMENT_SOUND_RUN);
        break;
    case EV_FOLIAGE_SOUND:
        EntitySound(ctx, ctx.ownView ? cgMedia.foliageMovement1p : cgMedia.foliageMovement3p);
        break;
    case EV_STANCE_FORCE_STAND:
        StanceForce(ctx, CL_STANCE_STAND);
        break;
    case EV_STANCE_FORCE_CROUCH:
        StanceForce(ctx, CL_STANCE_CROUCH);
        break;
    case EV_STANCE_FORCE_PRONE:
        StanceForce(ctx, CL_STANCE_PRONE);
        break;
    case EV_ITEM_PICKUP:
        Pickup(ctx, false, false);
        break;
    case EV_AMMO_PICKUP:
        Pickup(ctx, true, false);
        break;
    case EV_ITEM_PICKUP_BUDDY:
        Pickup(ctx, false, true);
        break;
    case EV_AMMO_PICKUP_BUDDY:
        Pickup(ctx, true, true);
        break;
    case EV_RELOAD:
        WeaponSound(ctx, w->reloadSound, w->reloadSoundPlayer);
        break;
    case EV_RELOAD_FROM_EMPTY:
        WeaponSound(ctx, w->reloadEmptySound, w->reloadEmptySoundPlayer);
        break;
    case EV_RELOAD_START:
        WeaponSound(ctx, w->reloadStartSound, w->reloadStartSoundPlayer);
        break;
    case EV_RELOAD_END:
        WeaponSound(ctx, w->reloadEndSound, w->reloadEndSoundPlayer);
        break;
    case EV_RELOAD_BUDDY:
        WeaponSound(ctx, b->reloadSound, b->reloadSoundPlayer);
        break;
    case EV_RELOAD_START_BUDDY:
        WeaponSound(ctx, b->reloadStartSound, b->reloadStartSoundPlayer);
        break;
    case EV_RELOAD_END_BUDDY:
    {
        const WeaponDef* def = ctx.ownView ? b : w;
        WeaponSound(ctx, def->reloadEndSound, def->reloadEndSoundPlayer);
        break;
    }
    case EV_STOP_WEAPON_SOUND:
        CG_StopWeaponSound(lc, ctx.ownView, w, es->number, ctx.parm);
        break;
    case EV_NOAMMO:
        // The click is withheld for clip-only weapons and for those that cancel the automatic
        // holster, but the own view still goes on to the out-of-ammo weapon change.
        if (!BG_WeaponIsClipOnly(static_cast<unsigned int>(ctx.weapon)) && !w->cancelAutoHolsterWhenEmpty)
            WeaponSound(ctx, w->emptyFireSound, w->emptyFireSoundPlayer);
        if (ctx.ownView)
            CG_OutOfAmmoChange(lc);
        break;
    case EV_EMPTY_OFFHAND:
        if (SingleClientCheck(ctx) && ctx.ownView)
        {
            CG_MenuShowNotify(lc, 5);
            CG_SwitchOffHandCmd(lc);
        }
        break;
    case EV_RESET_ADS:
        if (SingleClientCheck(ctx) && ctx.ownView)
            CL_SetADS(lc, false);
        break;
    case EV_NO_FRAG_GRENADE_HINT:
        OwnViewHint(ctx, INVALID_CMD_NO_AMMO_FRAG_GRENADE);
        break;
    case EV_NO_SPECIAL_GRENADE_HINT:
        OwnViewHint(ctx, INVALID_CMD_NO_AMMO_SPECIAL_GRENADE);
        break;
    case EV_TARGET_TOO_CLOSE_HINT:
        OwnViewHint(ctx, INVALID_CMD_TARGET_TOO_CLOSE);
        break;
    case EV_TARGET_NOT_ENOUGH_CLEARANCE:
        OwnViewHint(ctx, INVALID_CMD_NOT_ENOUGH_CLEARANCE);
        break;
    case EV_LOCKON_REQUIRED_HINT:
        OwnViewHint(ctx, INVALID_CMD_LOCKON_REQUIRED);
        break;
    case EV_FIRST_RAISE_WEAPON:
        WeaponSound(ctx, w->firstRaiseSound, w->firstRaiseSoundPlayer);
        break;
    case EV_RAISE_WEAPON:
        WeaponSound(ctx, w->raiseSound, w->raiseSoundPlayer);
        break;
    case EV_PUTAWAY_WEAPON:
        WeaponSound(ctx, w->putawaySound, w->putawaySoundPlayer);
        break;
    case EV_WEAPON_ALT:
        WeaponSound(ctx, w->altSwitchSound, w->altSwitchSoundPlayer);
        break;
    case EV_PULLBACK_WEAPON:
        WeaponSound(ctx, w->pullbackSound, w->pullbackSoundPlayer);
        break;
    case EV_RECHAMBER_WEAPON:
        WeaponSound(ctx, w->rechamberSound, w->rechamberSoundPlayer);
        break;
    case EV_MELEE_SWIPE:
        WeaponSound(ctx, w->meleeSwipeSound, w->meleeSwipeSoundPlayer);
        break;
    case EV_WEAPON_DEPLOYING:
        WeaponSound(ctx, w->deploySound, w->deploySoundPlayer);
        break;
    case EV_WEAPON_FINISH_DEPLOYING:
        WeaponSound(ctx, w->finishDeploySound, w->finishDeploySoundPlayer);
        break;
    case EV_WEAPON_BREAKING_DOWN:
        WeaponSound(ctx, w->breakdownSound, w->breakdownSoundPlayer);
        break;
    case EV_WEAPON_FINISH_BREAKING_DOWN:
        WeaponSound(ctx, w->finishBreakdownSound, w->finishBreakdownSoundPlayer);
        break;
    case EV_DETONATE:
        WeaponSound(ctx, w->detonateSound, w->detonateSoundPlayer);
        break;
    case EV_FIRE_WEAPON:
    case EV_FIRE_WEAPON_LASTSHOT:
    {
        // A nonzero parm names the bone that fires. If it resolves to a tag, the shot uses the
        // snapshot's player state; with no bone, or one that gives no tag, it falls back to
        // tag_flash and the predicted state.
        const unsigned int tag = ctx.parm != 0 ? CG_FlashTagForBone(lc, ctx.cent, ctx.parm) : 0;
        if (tag)
            CG_FireWeapon(lc, ctx.cent, ctx.event, tag, 0, NextSnapPlayerState(ctx));
        else
            CG_FireWeapon(lc, ctx.cent, ctx.event, CG_TagName("tag_flash"), 0,
                          &ctx.cgameGlob->predictedPlayerState);
        break;
    }
    case EV_FIRE_WEAPON_BUDDY:
    case EV_FIRE_WEAPON_LASTSHOT_BUDDY:
        if (DvarOn(Dvar_FindVar("wii_buddyActive")))
            CG_FireWeaponBuddy(lc, ctx.cent, ctx.event, CG_TagName("tag_flash"), 0,
                               &ctx.cgameGlob->predictedPlayerState);
        break;
    case EV_FIRE_QUADBARREL_1:
    case EV_FIRE_QUADBARREL_2:
    {
        // Each event fires two of the four barrels: the first uses tag_flash and tag_flash_11, the
        // second tag_flash_2 and tag_flash_22.
        const bool first = ctx.event == EV_FIRE_QUADBARREL_1;
        CG_FireWeapon(lc, ctx.cent, ctx.event, CG_TagName(first ? "tag_flash" : "tag_flash_2"), 0,
                      NextSnapPlayerState(ctx));
        CG_FireWeapon(lc, ctx.cent, ctx.event, CG_TagName(first ? "tag_flash_11" : "tag_flash_22"), 0,
                      NextSnapPlayerState(ctx));
        break;
    }
    case EV_FIRE_WEAPON_MG42:
        CG_StartShakeCamera(lc, 0.05f, 100, ctx.position, 100.0f);
        CG_FireWeapon(lc, ctx.cent, ctx.event, CG_TagName("tag_flash"), 0, NextSnapPlayerState(ctx));
        CompassPing(ctx);
        break;
    case EV_FIRE_VEHICLE_TURRET:
        CG_FireWeapon(lc, ctx.cent, ctx.event, CG_TagName("tag_flash"), 0, NextSnapPlayerState(ctx));
        CG_StartShakeCamera(lc, 0.05f, 100, ctx.position, 100.0f);
        break;
    case EV_FIRE_GUNNER_1:
    case EV_FIRE_GUNNER_2:
    case EV_FIRE_GUNNER_3:
    case EV_FIRE_GUNNER_4:
    case EV_FIRE_GUNNER_1A:
    case EV_FIRE_GUNNER_2A:
    case EV_FIRE_GUNNER_3A:
    case EV_FIRE_GUNNER_4A:
        FireGunner(ctx);
        break;
    case EV_EJECT_BRASS:
        CG_EjectWeaponBrass(lc, es, ctx.event);
        break;
    case EV_FIRE_MELEE:
        DynEntCl_MeleeEvent(lc, es->number);
        break;
    case EV_PREP_OFFHAND:
        if (SingleClientCheck(ctx))
            CG_PrepOffHand(lc, es, ctx.parm, ctx.ownView);
        break;
    case EV_USE_OFFHAND:
        if (SingleClientCheck(ctx))
            CG_UseOffHand(lc, ctx.cent, ctx.parm, ctx.ownView);
        break;
    case EV_SWITCH_OFFHAND:
        if (SingleClientCheck(ctx) && ctx.ownView)
            CG_SetEquippedOffHand(lc, ctx.parm);
        break;
    case EV_MELEE_HIT:
        // A parm of 1 means a knife and overrides the weapon's own hit sound; the shared hit sound
        // is the last resort. The sound belongs to the entity that was struck, not to the event's
        // entity.
        if (ctx.parm == 1)
            CG_PlayEntitySoundAlias(lc, es->otherEntityNum, cgMedia.meleeKnifeHit);
        else if (w->meleeHitSound)
            CG_PlayEntitySoundAlias(lc, es->otherEntityNum, w->meleeHitSound);
        else if (cgMedia.meleeHit)
            CG_PlayEntitySoundAlias(lc, es->otherEntityNum, cgMedia.meleeHit);
        break;
    case EV_MELEE_MISS:
    {
        snd_alias_list_t* alias = ctx.parm == 1       ? cgMedia.meleeKnifeHitOther
                                  : w->meleeMissSound ? w->meleeMissSound
                                                      : cgMedia.meleeHitOther;
        if (alias)
            CG_PlaySoundAlias(lc, es->otherEntityNum, ctx.position, alias);
        break;
    }
    case EV_MELEE_BLOOD:
        if (SingleClientCheck(ctx) && ctx.ownView)
            CG_MeleeBloodEvent(lc, ctx.cent, ctx.parm);
        break;
    case EV_NIGHTVISION_WEAR:
        NightVision(ctx, true);
        break;
    case EV_NIGHTVISION_REMOVE:
        NightVision(ctx, false);
        break;
    case EV_BULLET_TRACER:
        // Only tracers with a parm of 0 are left to chance. The random value runs from 0 to 32767,
        // so a chance of 0.2 passes values below 6553.6, about one in five, and a chance of 1
        // passes them all.
        if (ctx.parm == 0 &&
            !(static_cast<float>(rand() & 0x7FFF) < 32768.0f * DvarFloat(cg_tracerchance, 0.2f)))
            break;
        CG_SpawnTracer(lc, es->lerp.pos.trBase, es->lerp.u.bulletTracer.end);
        break;
    case EV_BULLET_HIT:
    {
        float normal[3];
        // For this event parm is a packed surface normal, which is unpacked before the hit is
        // handled.
        ByteToDir(ctx.parm, normal);
        CG_BulletHitEvent(lc, es->otherEntityNum, es->groundEntityNum, es->weapon, es->lerp.u.bulletHit.start,
                          ctx.position, normal, es->surfType, ctx.event, es->un1.eventParm2, w->damage, 0,
                          es->index.brushmodel & 0xFF);
        break;
    }
    case EV_BULLET_HIT_CLIENT_SMALL:
    case EV_BULLET_HIT_CLIENT_LARGE:
        CG_BulletHitClientEvent(lc, es->otherEntityNum, es->weapon, es->groundEntityNum,
                                es->lerp.u.bulletHit.start, ctx.position, es->surfType, ctx.event, w->damage);
        break;
    case EV_DESTRUCTIBLE_BULLET_HIT:
    case EV_DESTRUCTIBLE_EXPLOSION_HIT:
        CG_DestructibleHitEvent(lc, ctx.event, es);
        break;
    case EV_GRENADE_BOUNCE:
        if (!IndexInRange(BAD_SURFACE, es->surfType, CG_NUM_SURFACE_TYPES, ctx.event))
            break;
        // bounceSound is a table with one alias for each surface, and the table itself may be
        // missing; the surface was checked above because it indexes the table directly.
        if (w->bounceSound)
            WorldSound(ctx, w->bounceSound[es->surfType]);
        // A bouncing projectile uses its weapon's own impact effect and sound, where a thrown
        // grenade uses the shared bounce row of the impact table.
        if (w->weapType == WEAPTYPE_PROJECTILE)
            WeaponImpact(ctx);
        else
            OrientedEffect(ctx, ImpactTableEffect(FX_IMPACT_GRENADE_BOUNCE, es->surfType));
        break;
    case EV_GRENADE_EXPLODE:
        Explosion(ctx, 0.0f, MOD_GRENADE_SPLASH);
        R_FoliageNotifyGrenadeExplosion(lc, ctx.position);
        WeaponImpact(ctx);
        OrientedEffect(ctx, w->projExplosionEffect);
        WorldSound(ctx, w->projExplosionSound);
        break;
    case EV_ROCKET_EXPLODE:
    case EV_ROCKET_EXPLODE_NOMARKS:
        // The flag covers only this explosion: it is set before the blast and the effects and
        // cleared after them, so an early exit added in between would carry it over to later
        // events.
        ctx.cgameGlob->nomarks = ctx.event == EV_ROCKET_EXPLODE_NOMARKS;
        Explosion(ctx, static_cast<float>(w->iExplosionRadius), MOD_PROJECTILE_SPLASH);
        WeaponImpact(ctx);
        OrientedEffect(ctx, w->projExplosionEffect);
        WorldSound(ctx, w->projExplosionSound);
        ctx.cgameGlob->nomarks = 0;
        break;
    case EV_CUSTOM_EXPLODE:
    case EV_CUSTOM_EXPLODE_NOMARKS:
        ctx.cgameGlob->nomarks = ctx.event == EV_CUSTOM_EXPLODE_NOMARKS;
        CustomExplosion(ctx);
        ctx.cgameGlob->nomarks = 0;
        break;
    case EV_FLASHBANG_EXPLODE:
        OrientedEffect(ctx, w->projExplosionEffect);
        WorldSound(ctx, w->projExplosionSound);
        break;
    case EV_CHANGE_TO_DUD:
        ctx.cgameGlob->nomarks = 1;
        // There is no surface to ask for here, so the effect comes from the first surface of the
        // dud row.
        OrientedEffect(ctx, ImpactTableEffect(FX_IMPACT_PROJECTILE_DUD, 0));
        ctx.cgameGlob->nomarks = 0;
        break;
    case EV_DUD_EXPLODE:
        DudEvent(ctx, true);
        break;
    case EV_DUD_IMPACT:
        DudEvent(ctx, false);
        break;
    case EV_FIRE_EXPLODE:
    {
        const float radius = static_cast<float>(w->iExplosionRadius);
        BG_UnburnTerrain(ctx.position, 10.0f);
        BG_SetFireToTerrain(lc, ctx.position, 10.0f, 1.0f, nullptr, 0, static_cast<TerrainFireSource>(0));
        // This explosion plays no weapon impact effect, and its sound is the weapon's detonate
        // sound, in the third-person form for every listener.
        OrientedEffect(ctx, w->projExplosionEffect);
        Ragdoll_ExplosionEvent(lc, false, ctx.position, radius, radius, nullptr, 1.0f);
        DynEntCl_ExplosionEvent(lc, false, ctx.position, radius, radius, nullptr, 1.0f,
                                w->iExplosionInnerDamage, w->iExplosionOuterDamage);
        CG_ExplosionEvent(lc, ctx.position, static_cast<float>(w->iExplosionInnerDamage),
                          static_cast<float>(w->iExplosionOuterDamage), radius, MOD_EXPLOSIVE);
        WorldSound(ctx, w->detonateSound);
        break;
    }
    case EV_MOLOTOV_FLOAT:
        CG_MolotovFloat(lc, ctx.cent, es);
        break;
    case EV_STOP_SOUND_ALIAS:
        if (const char* alias = SoundAliasName(ctx))
            SND_StopSoundAliasOnEnt(CG_SoundEntHandle(lc, es->number), alias);
        break;
    case EV_SOUND_ALIAS:
    case EV_SOUND_BATTLECHAT_ALIAS:
        if (const char* alias = SoundAliasName(ctx))
            CG_PlaySoundAliasByName(lc, es->number, es->lerp.pos.trBase, alias);
        break;
    case EV_SOUND_ALIAS_AS_MASTER:
        if (const char* alias = SoundAliasName(ctx))
            CG_PlaySoundAliasAsMasterByName(lc, es->number, es->lerp.pos.trBase, alias);
        break;
    case EV_STOPSOUNDS:
        CG_StopSoundsOnEnt(lc, es->number);
        break;
    case EV_SOUND_ALIAS_NOTIFY:
        SoundAliasNotify(ctx, false);
        break;
    case EV_SOUND_ALIAS_NOTIFY_AS_MASTER:
        SoundAliasNotify(ctx, true);
        break;
    case EV_SOUND_ALIAS_ADD_NOTIFY:
        if (LengthNotifyAllowed(ctx))
        {
            // Starts no sound: it looks up the playback of this alias already running on the
            // entity and attaches the length notify to it.
            if (const char* alias = SoundAliasName(ctx))
                AddLengthNotify(SND_FindPlaybackId(CG_SoundEntHandle(lc, es->number), alias), es->number);
        }
        break;
    case EV_PLAY_FX:
        CG_PlayFx(lc, ctx.cent, es->lerp.apos.trBase);
        break;
    case EV_PLAY_FX_ON_TAG:
        CG_PlayFxOnTag(lc, ctx.cent, ctx.parm);
        break;
    case EV_PHYS_EXPLOSION_SPHERE:
    case EV_PHYS_EXPLOSION_CYLINDER:
        PhysExplosion(ctx, ctx.event == EV_PHYS_EXPLOSION_CYLINDER, es->lerp.u.explosion.innerRadius, nullptr,
                      es->lerp.u.explosion.magnitude);
        break;
    case EV_PHYS_EXPLOSION_JOLT:
        // The jolt is always a cylinder and carries its own impulse vector, with the scale fixed
        // at 1; the two plain explosions pass no impulse and use the event's magnitude as the
        // scale.
        PhysExplosion(ctx, true, es->lerp.u.explosionJolt.innerRadius, es->lerp.u.explosionJolt.impulse,
                      1.0f);
        break;
    case EV_PHYS_LAUNCH:
        PhysLaunch(ctx);
        break;
    case EV_CREATE_DYNENT:
        CreateDynEnt(ctx);
        break;
    case EV_BLOOD_IMPACTS:
    {
        // The target's entity number travels in the trajectory time field, so it is range checked
        // before it indexes the entity array. A parm of 0 turns blood impacts off for the target,
        // and any other value turns them on again.
        const int target = es->lerp.pos.trTime;
        if (target >= 0 && target < CG_MAX_ENTITIES)
            cg_entitiesArray[lc][target].skipBloodImpacts = ctx.parm == 0;
        break;
    }
    case EV_EARTHQUAKE:
        CG_StartShakeCamera(lc, es->lerp.u.earthquake.scale, es->lerp.u.earthquake.duration, ctx.position,
                            es->lerp.u.earthquake.radius);
        break;
    case EV_PLAY_RUMBLE_ON_ENT:
        if (const char* rumble = RumbleName(ctx))
            CG_PlayRumbleOnEntity(lc, rumble, ctx.clientNum);
        break;
    case EV_PLAY_RUMBLELOOP_ON_ENT:
        if (const char* rumble = RumbleName(ctx))
            CG_PlayRumbleLoopOnEntity(lc, rumble, ctx.clientNum);
        break;
    case EV_STOP_RUMBLE:
        if (const char* rumble = RumbleName(ctx))
            CG_StopRumble(lc, ctx.clientNum, rumble);
        break;
    case EV_PLAY_RUMBLE_ON_POS:
        if (const char* rumble = RumbleName(ctx))
            CG_PlayRumbleOnPosition(lc, rumble, ctx.position);
        break;
    case EV_PLAY_RUMBLELOOP_ON_POS:
        if (const char* rumble = RumbleName(ctx))
            CG_PlayRumbleLoopOnPosition(lc, rumble, ctx.position);
        break;
    case EV_STOP_ALL_RUMBLES:
        CG_StopAllRumbles(lc);
        break;
    case EV_TANNING:
        CG_StartTanning(lc, es->otherEntityNum);
        break;
    case EV_SETWETNESS:
        // The low seven bits are the amount and the top bit a separate flag: 0x40 gives 64 / 127,
        // about 0.5, with the flag clear, and 0xFF gives 1.0 with it set.
        CG_SetWetness(lc, es->otherEntityNum, static_cast<float>(ctx.parm & 0x7F) / 127.0f,
                      (ctx.parm & 0x80) != 0);
        break;
    case EV_START_CAMERA_TWEEN:
        // parm is in thousandths: 500 becomes 0.5.
        CG_StartCameraTween(lc, static_cast<float>(ctx.parm) * 0.001f);
        break;
    case EV_DESTRUCTIBLE_DISABLE_PIECES:
        // Zero is taken as the request to bring every piece back, so this event cannot disable a
        // piece numbered 0.
        if (ctx.parm != 0)
            CG_DisableDestructiblePiece(ctx.parm);
        else
            CG_EnableAllDestructiblePieces();
        break;
    // These events have nothing to play on the client, but they need their cases: without them
    // they would reach the default and be treated as unknown.
    case EV_EMPTYCLIP:
    case EV_RELOAD_START_NOTIFY:
    case EV_RELOAD_ADDAMMO:
    case EV_GRENADE_DROP:
    case EV_GRENADE_SUICIDE:
        break;
    default:
        Com_Error(ERR_DROP, "Unknown event: '%s'", eventnames[ctx.event]);
    }
}
} // namespace

void CG_ResetEventIndexWarnings()
{
    // Iterated by reference so that the flags themselves are cleared and not copies of them.
    for (bool& reported : badIndexReported)
        reported = false;
    CG_ResetEffectOnTagWarning();
}

// Turns a bone of the entity's current model object into a tag name string. No object, no such
// bone or a name not in the server's strings all give 0, which makes the fire event fall back to
// tag_flash.
unsigned int CG_FlashTagForBone(int localClientNum, const centity_s* cent, int boneIndex)
{
    const DObj_s* obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    if (!obj)
        return 0;
    // The bone comes from the event's parameter: one the object lacks names no tag.
    const char* name = DObjGetBoneName(obj, boneIndex);
    return name ? SL_FindString(name, SCRIPTINSTANCE_SERVER) : 0;
}

unsigned int CG_TagName(const char* name)
{
    // Models name their tags in the server's strings; a name not among them is no model's tag.
    return SL_FindString(name, SCRIPTINSTANCE_SERVER);
}

// Plays one event of an entity. It validates the event and the weapon, builds the context the
// helpers share, handles the two landing ranges itself and leaves the rest to HandleEvent. The
// parameter is read from nextState.eventParm and the position from the pose, so CG_CheckEvents
// prepares both first.
void CG_EntityEvent(int localClientNum, centity_s* cent, int event)
{
    if (event == EV_NONE)
    {
        if (DvarOn(cg_debugevents))
            Com_Printf(CON_CHANNEL_FX, "CG_EntityEvent:ZERO EVENT\n");
        return;
    }
    if (event < 0 || event >= EV_MAX_EVENTS)
    {
        Com_Error(ERR_DROP, "Unknown event: '%i'", event);
        return;
    }

    EventContext ctx{};
    ctx.localClientNum = localClientNum;
    ctx.cgameGlob = &cgArray[0];
    ctx.cent = cent;
    ctx.es = &cent->nextState;
    ctx.event = event;
    const playerState_s& nextPs = ctx.cgameGlob->nextSnap->ps;
    const playerState_s& predicted = ctx.cgameGlob->predictedPlayerState;
    // Both conditions are needed: the snapshot's player must be in a state with one of these flag
    // bits, and the event must belong to that player's own entity number.
    ctx.ownView = (nextPs.otherFlags & 0x6) && ctx.es->number == nextPs.clientNum;
    // For the own view prediction runs ahead of the snapshot, so the predicted weapon is used to
    // match what the player sees in hand.
    ctx.weapon = ctx.ownView ? static_cast<int>(predicted.weapon) : ctx.es->weapon;
    ctx.clientNum = 0;
    ctx.parm = ctx.es->eventParm;
    ctx.position = cent->pose.origin;
    if (DvarOn(cg_debugevents))
    {
        Com_Printf(CON_CHANNEL_FX, "ent:%3i  event:%3i ", ctx.es->number, event);
        Com_Printf(CON_CHANNEL_FX, "CG_EntityEvent:%s\n", eventnames[event]);
    }

    // This must come before the registration test, which indexes the weapon array with the same
    // number. Weapon 0 means none and is exempt from that test.
    if (!IndexInRange(BAD_WEAPON, ctx.weapon, BG_MAX_WEAPONS, event))
        return;
    if (ctx.weapon != 0 && !cg_weaponsArray[localClientNum][ctx.weapon].registered)
        Com_Error(ERR_DROP,
                  "Calling event on an unregistered weapon. Make sure that the weapon has been precached.");
    ctx.weapDef = WeaponDefOrEmpty(static_cast<unsigned int>(ctx.weapon));
    // Only the own view knows its buddy weapon; for other entities the lookup is made with 0.
    ctx.buddyWeapDef = WeaponDefOrEmpty(ctx.ownView ? predicted.weapon_buddy : 0u);
    // Counts only events that got past the checks above, whether or not they end up making a sound
    // or an effect.
    ++cl_runCounts.eventsPlayed;

    // There is one landing event for each surface type, so the offset from the first is the
    // surface: the event three after EV_LANDING_DEFAULT is surface 3. The event order must
    // therefore match the landing sound tables, and the same holds for the pain range below.
    if (event >= EV_LANDING_DEFAULT && event <= EV_LANDING_TALLGRASS)
    {
        const int surfType = event - EV_LANDING_DEFAULT;
        Landing(ctx, surfType);
        if (ctx.clientNum == predicted.clientNum)
        {
            ctx.cgameGlob->landChange = static_cast<float>(-ctx.parm);
            ctx.cgameGlob->landTime = ctx.cgameGlob->time;
        }
        return;
    }
    if (event >= EV_LANDING_PAIN_DEFAULT && event <= EV_LANDING_PAIN_TALLGRASS)
    {
        PainfulLanding(ctx, event - EV_LANDING_PAIN_DEFAULT);
        return;
    }
    HandleEvent(ctx);
}

// Finds the events of an entity that have not been played yet and plays them in order.
// previousEventSequence remembers the last one handled; the client save stores and restores it, so
// a loaded game does not replay old events.
void CG_CheckEvents(int localClientNum, centity_s* cent)
{
    entityState_s& es = cent->nextState;
    if (es.eType > ET_EVENTS)
    {
        // A temporary event entity plays its single event once, however many snapshots hold it.
        if (cent->previousEventSequence)
            return;
        // For an event entity this field is only a played flag, not a sequence number.
        cent->previousEventSequence = 1;
        CG_CalcEntityLerpPositions(localClientNum, cent);
        // The event number is encoded in the entity type, so a type of ET_EVENTS + 5 plays event
        // 5. Its parameter is already in eventParm and needs no copying.
        CG_EntityEvent(localClientNum, cent, es.eType - ET_EVENTS);
        return;
    }
    if (es.eventSequence == 0)
    {
        // A zero sequence means the entity has no events; clearing the memory lets its next
        // events, counted from the start, be seen as new.
        cent->previousEventSequence = 0;
        return;
    }
    // The sequence wraps at 256. With 254 handled and 2 arriving, 254 is more than 66 and becomes
    // -2, so the loop runs over -2, -1, 0 and 1. A smaller step backwards is not taken as a wrap
    // and plays nothing.
    if (cent->previousEventSequence > es.eventSequence + 64)
        cent->previousEventSequence -= 256;
    // The entity holds only the last MAX_PS_EVENTS events, so older ones have been overwritten;
    // the start moves up to the oldest one still held.
    if (es.eventSequence - cent->previousEventSequence > MAX_PS_EVENTS)
        cent->previousEventSequence = es.eventSequence - MAX_PS_EVENTS;
    if (cent->previousEventSequence >= es.eventSequence)
    {
        cent->previousEventSequence = es.eventSequence;
        return;
    }
    // The pose is updated once, and only when something will be played, because the events take
    // their position from it.
    CG_CalcEntityLerpPositions(localClientNum, cent);
    const uint16_t savedParm = es.eventParm;
    for (int sequence = cent->previousEventSequence; sequence < es.eventSequence; ++sequence)
    {
        // The mask picks the ring slot and needs MAX_PS_EVENTS to be a power of two. It also works
        // for the negative numbers a wrap leaves: -2 lands in the same slot as 254.
        const int slot = sequence & (MAX_PS_EVENTS - 1);
        // CG_EntityEvent reads its parameter from eventParm, so each slot's value is placed there
        // for its turn, and the entity's own value is put back after the loop.
        es.eventParm = es.eventParms[slot];
        CG_EntityEvent(localClientNum, cent, es.events[slot]);
    }
    es.eventParm = savedParm;
    cent->previousEventSequence = es.eventSequence;
}
