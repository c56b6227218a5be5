// The services behind the entity events that the HUD, effects and destructibles share: an explosion's
// push, damage and burning on client-side objects, effects at an entity or bolted to its bones, what a
// pickup does to the weapon selection, equipment rattles, stopping reload sounds, the refused and accepted
// command hints, and the burning and wetness of bodies.
#include "cgame/cg_explosions.h"

#include "anim/dobj.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_area_entities.h"
#include "cgame/cg_event.h"
#include "cgame/cg_ik.h"
#include "cgame/cg_local.h"
#include "cgame/cg_servercmd_services.h"
#include "cgame/cg_services.h"
#include "cgame/cg_sound_stop.h"
#include "client/client.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "effects/fx_beam.h"
#include "effects/fx_wind.h"
#include "game/g_configstring_index.h"
#include "game_physics/phys_cg.h"
#include "game_physics/phys_destructible_client.h"
#include "script/scr_stringlist.h"

#include <cctype>

namespace
{
// At most this many client entities feel one explosion.
constexpr int EXPLOSION_MAX_ENTITIES = 100;
// With every bit set, this contents value leaves no kind of content out of the explosion's area
// query.
constexpr int CONTENTS_ALL = -1;
// A starting value for a lookup, not a bone. When the lookup fails, CG_PlayBoltedEffect replaces
// it with BONE_NONE and CG_PlayPhysicsBoltedFX returns before using it.
constexpr unsigned char BONE_NOT_LOOKED_UP = 254;
constexpr unsigned char BONE_NONE = 255; // the effect follows the entity's origin
constexpr int STANCE_HINT_STAND_BLOCKED = 1;
constexpr int STANCE_HINT_CROUCH_BLOCKED = 2;

// One flag serves all local clients and all bad strings: the first report silences the others
// until CG_ResetEffectOnTagWarning clears it.
bool effectOnTagReported;

// The dvar is looked up by name on each call, so a changed value counts from the next push. The
// constant stands in while no such dvar is registered.
float ExplodeForce()
{
    const dvar_s* force = Dvar_FindVar("dynEnt_explodeForce");
    return force ? force->current.value : 12500.0f;
}

// A random direction of the unit cube's components, normalised (a zero draw stays zero).
void RandomDirection(float* dir)
{
    const float drawn[3] = {crandom(), crandom(), crandom()};
    Vec3NormalizeTo(drawn, dir);
}

// The effect index of an effect-on-tag config string, -1 when it does not lead with three digits.
int EffectOnTagIndex(const char* text)
{
    // Three decimal digits give 0 to 999: "012tag_x" runs through 0, 1 and 12. A text shorter than
    // three characters fails at its terminating zero, so the loop never reads past the end.
    int index = 0;
    for (int i = 0; i < 3; ++i)
    {
        // The cast matters where char is signed: a negative value other than EOF is outside what
        // isdigit accepts.
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return -1;
        index = 10 * index + (text[i] - '0');
    }
    return index;
}
} // namespace

// ---- explosions ----

void CG_ExplosionEvent(int localClientNum, const float* origin, float innerDamage, float outerDamage,
                       float radius, int meansOfDeath)
{
    // The box only gathers candidates. A push or damage call goes to whatever the query returns,
    // while burning is tested again below against the sphere of the same radius.
    const float mins[3] = {origin[0] - radius, origin[1] - radius, origin[2] - radius};
    const float maxs[3] = {origin[0] + radius, origin[1] + radius, origin[2] + radius};
    int list[EXPLOSION_MAX_ENTITIES];
    // The list size bounds the query, so in a crowded place entities beyond the first hundred
    // returned feel nothing of the blast.
    const int count = CG_AreaEntities(mins, maxs, list, EXPLOSION_MAX_ENTITIES, CONTENTS_ALL);
    for (int k = 0; k < count; ++k)
    {
        centity_s* cent = CG_EntityByNumber(localClientNum, list[k]);
        if (!cent)
            continue;
        // Destructibles are tested first, so one that also has a physics object takes radius
        // damage and gets no random push. The push needs an object id other than 0 and -1.
        if (cent->destructible)
            CG_DestructibleRadiusDamage(cent, origin, innerDamage, outerDamage, radius, meansOfDeath);
        else if (cent->pose.physObjId != 0 && cent->pose.physObjId != -1)
        {
            // The push is random, not away from the blast.
            float force[3];
            RandomDirection(force);
            // The direction has length 1, so the force has half the dvar's value as its size: 6250
            // with the fallback of 12500. Distance from the blast does not weaken it.
            const float scale = 0.5f * ExplodeForce();
            for (float& f : force)
                f *= scale;
            Phys_ObjAddForce(cent->pose.physObjId, origin, force);
        }
        // This test follows both branches above, so a corpse that was just damaged or pushed can
        // still catch fire, but only from an explosive means of death.
        if (meansOfDeath != MOD_EXPLOSIVE || cent->nextState.eType != ET_ACTOR_CORPSE)
            continue;
        float distSq = 0.0f;
        for (int i = 0; i < 3; ++i)
            distSq += (cent->pose.origin[i] - origin[i]) * (cent->pose.origin[i] - origin[i]);
        // Comparing squares saves the root. With radius 100, a corpse offset by 80 on two axes
        // lies within the box's extent, but 12800 is not below 10000, so it does not burn.
        if (distSq < radius * radius)
            CG_StartTanning(localClientNum, list[k]);
    }
}

// ---- effects ----

void CG_PlayFx(int localClientNum, centity_s* cent, const float* angles)
{
    // The effect number travels in the event parameter of the newer state. Index 0 is refused
    // along with negative and too large ones, so fxs is read only from 1 to CG_MAX_FXS - 1.
    const int index = cent->nextState.eventParm;
    if (index <= 0 || index >= CG_MAX_FXS)
    {
        Com_PrintError(CON_CHANNEL_FX, "ERROR: CG_PlayFx called with invalid effect id %i\n", index);
        return;
    }
    float axis[3][3];
    AnglesToAxis(angles, axis);
    FX_PlayOrientedEffect(localClientNum, cgsArray[localClientNum].fxs[index], cgArray[localClientNum].time,
                          cent->pose.origin, axis);
}

// Without an animated object the lookup is skipped and boneIndex keeps what the caller put there,
// so callers must test the result before using it.
bool CG_GetBoneIndex(int localClientNum, int dobjHandle, unsigned int boneName, unsigned char* boneIndex)
{
    const DObj_s* obj = Com_GetClientDObj(dobjHandle, localClientNum);
    return obj && DObjGetBoneIndex(obj, boneName, boneIndex);
}

void CG_PlayBoltedEffect(int localClientNum, const FxEffectDef* fxDef, int dobjHandle, unsigned int boneName)
{
    unsigned char bone = BONE_NOT_LOOKED_UP;
    // A bone name of 0 goes straight to the entity's origin without a lookup. A failed lookup ends
    // the same way, so the effect is still played.
    if (!boneName || !CG_GetBoneIndex(localClientNum, dobjHandle, boneName, &bone))
        bone = BONE_NONE;
    FX_PlayBoltedEffect(localClientNum, fxDef, cgArray[localClientNum].time, dobjHandle, bone);
}

unsigned int CG_PlayPhysicsBoltedFX(int localClientNum, const FxEffectDef* fx, int dobjHandle,
                                    unsigned int boneName)
{
    unsigned char bone = BONE_NOT_LOOKED_UP;
    // Unlike CG_PlayBoltedEffect, this has no fallback to the origin. The 0 returned doubles as
    // "no effect", which lets CG_FerroxVehicleWheels keep it in wakeFx and try again on a later
    // frame.
    if (!CG_GetBoneIndex(localClientNum, dobjHandle, boneName, &bone))
        return 0;
    return FX_SpawnBoltedEffect(localClientNum, fx, cgArray[localClientNum].time, dobjHandle, bone);
}

void CG_ResetEffectOnTagWarning()
{
    effectOnTagReported = false;
}

void CG_PlayFxOnTag(int localClientNum, centity_s* cent, int effectAndTag)
{
    // The string must lead with three digits of an effect of the table, and its offset lie among the
    // effect-on-tag strings; anything else plays nothing and is reported once a level.
    const char* text = effectAndTag >= 0 && effectAndTag < MAX_EFFECT_TAGS
                           ? CL_GetConfigString(localClientNum, CS_EFFECT_TAGS + effectAndTag)
                           : nullptr;
    // A null text, from an offset out of range, becomes -1 and shares the refusal below with
    // malformed strings. The digits "000" are refused there too, since index 0 names no effect.
    const int index = text ? EffectOnTagIndex(text) : -1;
    if (index <= 0 || index >= CG_MAX_FXS)
    {
        if (!effectOnTagReported)
        {
            effectOnTagReported = true;
            Com_DPrintf(CON_CHANNEL_FX, "Effect on tag %i: \"%s\" names no effect\n", effectAndTag,
                        text ? text : "");
        }
        return;
    }
    // The bone name starts right after the three digits: "012tag_origin" plays effect 12 on the
    // bone "tag_origin".
    uint16_t tag = static_cast<uint16_t>(SL_GetString(text + 3, 0, SCRIPTINSTANCE_SERVER));
    CG_PlayBoltedEffect(localClientNum, cgsArray[localClientNum].fxs[index], cent->nextState.number, tag);
    // The name is let go only after the effect has started. Clearing tag earlier would hand
    // CG_PlayBoltedEffect a 0, and the effect would move to the entity's origin.
    Scr_SetString(&tag, 0, SCRIPTINSTANCE_SERVER);
}

// ---- pickups ----

void CG_ItemPickup(int localClientNum, int weapon)
{
    const WeaponDef* weapDef = BG_GetWeaponDef(static_cast<unsigned int>(weapon));
    if (!weapDef || weapDef->weapClass == WEAPCLASS_ITEM)
        return;
    const cg_s* cgameGlob = &cgArray[localClientNum];
    // An offhand weapon can only fill an empty offhand slot. It never reaches the branch below, so
    // picking up a grenade does not change the selected weapon even when none is selected.
    if (weapDef->offhandClass != OFFHAND_CLASS_NONE)
    {
        if (!cgameGlob->equippedOffHand)
            CG_SetEquippedOffHand(localClientNum, weapon);
    }
    else if (!cgameGlob->weaponSelect)
        CG_SelectWeaponIndex(localClientNum, static_cast<unsigned int>(weapon));
}

void CG_ItemPickup_Buddy(int localClientNum, int weapon)
{
    const WeaponDef* weapDef = BG_GetWeaponDef(static_cast<unsigned int>(weapon));
    if (!weapDef || weapDef->weapClass == WEAPCLASS_ITEM)
        return;
    // As for the player's own selection, 0 means nothing is selected, and a weapon already chosen
    // is never replaced by a pickup.
    if (!cgArray[localClientNum].weaponSelect_buddy)
        CG_SelectWeaponIndex_Buddy(localClientNum, static_cast<unsigned int>(weapon));
}

// ---- sounds ----

void CG_EquipmentSound(int localClientNum, int entnum, bool ownView, EquipmentSound_t kind)
{
    snd_alias_list_t* sound;
    if (kind == EQUIPMENT_SOUND_SPRINT)
        sound = ownView ? cgMedia.sprintingEquipmentSoundPlayer : cgMedia.sprintingEquipmentSound;
    else if (kind == EQUIPMENT_SOUND_RUN)
        sound = ownView ? cgMedia.runningEquipmentSoundPlayer : cgMedia.runningEquipmentSound;
    else
        sound = ownView ? cgMedia.walkingEquipmentSoundPlayer : cgMedia.walkingEquipmentSound;
    CG_PlayEntitySoundAlias(localClientNum, entnum, sound);
}

void CG_StopWeaponSound(int localClientNum, bool ownView, const WeaponDef* weapDef, int entnum,
                        int weaponState)
{
    // Picks the player's variant or the one others hear, matching the view the sound was meant
    // for. A weapon without that sound has a null alias and is skipped.
    auto stop = [&](snd_alias_list_t* sound, snd_alias_list_t* soundPlayer)
    {
        if (snd_alias_list_t* alias = ownView ? soundPlayer : sound)
            CG_StopSoundAlias(localClientNum, entnum, alias);
    };
    switch (weaponState)
    {
    case WEAPON_RELOADING:
    case WEAPON_RELOADING_INTERUPT:
        // The state does not tell whether the reload began with an empty magazine, so both
        // possible sounds are stopped.
        stop(weapDef->reloadEmptySound, weapDef->reloadEmptySoundPlayer);
        stop(weapDef->reloadSound, weapDef->reloadSoundPlayer);
        break;
    case WEAPON_RELOAD_START:
    case WEAPON_RELOAD_START_INTERUPT:
        stop(weapDef->reloadStartSound, weapDef->reloadStartSoundPlayer);
        break;
    case WEAPON_RELOAD_END:
        stop(weapDef->reloadEndSound, weapDef->reloadEndSoundPlayer);
        break;
    default:
        break;
    }
}

// ---- hints ----

void CG_SetInvalidCmdHint(cg_s* cgameGlob, InvalidCmdHintType hint)
{
    // The same hint again keeps its start time, so it keeps blinking from then.
    if (cgameGlob->invalidCmdHintType == hint)
        return;
    // The type and its start time change together. A different hint therefore begins its display
    // from the current time instead of inheriting the age of the one it replaces.
    cgameGlob->invalidCmdHintType = hint;
    cgameGlob->invalidCmdHintTime = cgameGlob->time;
}

void CG_SetSuccessfulCmdHint(cg_s* cgameGlob, SuccessfulCmdHintType hint)
{
    // Unlike the refused hint, the same hint given again restarts its time.
    cgameGlob->successfulCmdHintType = hint;
    cgameGlob->successfulCmdHintTime = cgameGlob->time;
}

void CG_SetInvalidStanceHint(cg_s* cgameGlob, int hint)
{
    // Any other value leaves the hint already showing as it is.
    if (hint == STANCE_HINT_STAND_BLOCKED)
        CG_SetInvalidCmdHint(cgameGlob, INVALID_CMD_STAND_BLOCKED);
    else if (hint == STANCE_HINT_CROUCH_BLOCKED)
        CG_SetInvalidCmdHint(cgameGlob, INVALID_CMD_CROUCH_BLOCKED);
}

// ---- burning and wetness ----

void CG_StartTanning(int localClientNum, int entnum)
{
    // The sounds stop before any of the checks, so they stop even when the body does not start
    // burning. Doing this later would also cut off the sizzle started below.
    CG_StopSoundsOnEnt(localClientNum, entnum);
    if (!CG_IsMature())
        return;
    centity_s* cent = CG_EntityByNumber(localClientNum, entnum);
    if (!cent || cent->pose.startBurnTime)
        return; // a body already burning keeps its first start time
    // A start time of 0 means not burning, which is what the check above relies on.
    cent->pose.startBurnTime = cgArray[localClientNum].time;
    cent->isBurning = 1;
    if (cent->nextState.eType == ET_ACTOR || cent->nextState.eType == ET_ACTOR_CORPSE)
        CG_PlaySoundAliasByName(localClientNum, entnum, cent->pose.origin, "body_burn_sizzle");
}

void CG_SetWetness(int localClientNum, int entnum, float wetness, bool drying)
{
    centity_s* cent = CG_EntityByNumber(localClientNum, entnum);
    // The flag is stored in the sign: 0.5 with it set becomes -0.5. Code reading pose.wetness must
    // take the magnitude for the amount; at 0 the two cases compare equal.
    if (cent)
        cent->pose.wetness = drying ? -wetness : wetness;
}
