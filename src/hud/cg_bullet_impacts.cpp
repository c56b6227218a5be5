// Bullet impacts: a hit, from the client's own bullets or the server's events, becomes an effect and a
// sound chosen by the weapon's impact type, the surface and the effect flags; blood follows the content
// settings and its limit; then the bullet's tracer and whizz-by.
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entity_kinds.h"
#include "cgame/cg_event.h"
#include "cgame/cg_local.h"
#include "cgame/cg_services.h"
#include "client/client.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "database/xasset.h"
#include "game_script/scr_const.h"
#include "hud/cg_bullets.h"
#include "hud/cg_tracer.h"
#include "hud/cg_weapon_fire_services.h"
#include "hud/hud_cgame.h"
#include "server/sv_local.h"

#include <cmath>

namespace
{
// A hit enters through CG_BulletHitEvent, which may add exit impacts before the ordinary one and
// passes each to CG_BulletHitEvent_Internal. That function gets an effect and a sound from
// CG_ImpactEffectForWeapon, replaces blood where the settings ask for it, spawns the result and
// ends in BulletTrajectoryEffects. CG_BulletHitClientEvent plays only a sound before joining the
// same last step. The state kept between hits is the client's last blood time and each entity's
// count of impacts.
constexpr int SURF_TYPE_FLESH = 7;
constexpr int SURF_TYPE_WATER = 20;
constexpr int SURF_TYPE_PLAYER = 29;
// A bone index with this value means no bone, so the effect is placed by position and axis instead
// of being bolted.
constexpr unsigned char BONE_NONE = 254;

// The second argument is the answer while the dvar pointer is null: sv_clientSideBullets then
// counts as on, cg_bloodLimit as off.
bool DvarOn(const dvar_s* dvar, bool unregistered)
{
    return dvar ? dvar->current.enabled : unregistered;
}

// The unit vector from a to b; a zero length divides by 1.
void DirectionTo(const float* a, const float* b, float* dir)
{
    for (int i = 0; i < 3; ++i)
        dir[i] = b[i] - a[i];
    const float length = sqrtf(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    // Two equal points therefore give a zero vector, for which CG_BulletHitEvent_Internal draws no
    // effect.
    const float divisor = length != 0.0f ? length : 1.0f;
    for (int i = 0; i < 3; ++i)
        dir[i] /= divisor;
}

centity_s* ClientEntity(int localClientNum, int entityNum)
{
    if (entityNum < 0 || entityNum >= CG_MAX_ENTITIES)
        return nullptr;
    return &cg_entitiesArray[localClientNum][entityNum];
}

// A missing table or a surface type out of range gives null, which means no sound.
snd_alias_list_t* BySurface(snd_alias_list_t* const* sounds, int surfType)
{
    return sounds && surfType >= 0 && surfType < CG_NUM_SURFACE_TYPES ? sounds[surfType] : nullptr;
}
} // namespace

// Both outputs are cleared first, so each early return leaves them valid. A caller must expect
// null in either one, independently of the other.
void CG_ImpactEffectForWeapon(int weaponIndex, int surfType, int flags, const FxEffectDef** outFx,
                              snd_alias_list_t** outSnd)
{
    *outFx = nullptr;
    *outSnd = nullptr;
    if (weaponIndex < 0 || static_cast<unsigned int>(weaponIndex) >= BG_GetNumWeapons() || surfType < 0 ||
        surfType >= CG_NUM_SURFACE_TYPES)
        return;
    const WeaponDef* weapDef = BG_GetWeaponDef(static_cast<unsigned int>(weaponIndex));
    if (!weapDef)
        return;
    const bool isExit = (flags & BULLET_FX_EXIT) != 0;
    const bool water = (flags & BULLET_FX_WATER) != 0;
    // The water flag overrides the weapon: a shotgun hit with it set is handled as a small bullet.
    const int impactType = water ? IMPACT_TYPE_BULLET_SMALL : weapDef->impactType;
    int kind;
    switch (impactType)
    {
    case IMPACT_TYPE_BULLET_SMALL:
        // Exit is tested before water, so a hit with both flags takes row 1. Row 2 is reached only
        // here, because water forces this case.
        kind = isExit ? 1 : water ? 2 : 0;
        *outSnd = BySurface(isExit ? cgMedia.bulletExitSmallSound : cgMedia.bulletHitSmallSound, surfType);
        break;
    case IMPACT_TYPE_BULLET_LARGE:
        kind = isExit ? 4 : 3;
        *outSnd = BySurface(isExit ? cgMedia.bulletExitLargeSound : cgMedia.bulletHitLargeSound, surfType);
        break;
    case IMPACT_TYPE_BULLET_AP:
        kind = isExit ? 8 : 7;
        *outSnd = BySurface(isExit ? cgMedia.bulletExitAPSound : cgMedia.bulletHitAPSound, surfType);
        break;
    case IMPACT_TYPE_SHOTGUN:
        kind = isExit ? 6 : 5;
        *outSnd = BySurface(isExit ? cgMedia.shotgunExitSound : cgMedia.shotgunHitSound, surfType);
        break;
    // From this case down the exit flag no longer changes the row or the sound.
    case IMPACT_TYPE_GRENADE_BOUNCE:
        kind = 9;
        *outSnd = BySurface(weapDef->bounceSound, surfType);
        break;
    case IMPACT_TYPE_GRENADE_EXPLODE:
        kind = 10;
        *outSnd = BySurface(cgMedia.grenadeExplodeSound, surfType);
        break;
    // Shares its effect row with the exploding grenade; only the sound differs.
    case IMPACT_TYPE_RIFLE_GRENADE:
        kind = 10;
        *outSnd = BySurface(cgMedia.rifleGrenadeSound, surfType);
        break;
    case IMPACT_TYPE_ROCKET_EXPLODE:
        kind = 11;
        *outSnd = BySurface(cgMedia.rocketExplodeSound, surfType);
        break;
    // The dud sound comes from the weapon alone, whatever the surface.
    case IMPACT_TYPE_PROJECTILE_DUD:
        kind = 12;
        *outSnd = weapDef->projDudSound;
        break;
    // The weapon's own shell sound comes first; the table by surface serves only weapons without
    // one. Tank shells follow the same rule.
    case IMPACT_TYPE_MORTAR_SHELL:
        kind = 13;
        *outSnd = weapDef->mortarShellSound ? weapDef->mortarShellSound
                                            : BySurface(cgMedia.mortarShellExplodeSound, surfType);
        break;
    case IMPACT_TYPE_TANK_SHELL:
        kind = 14;
        *outSnd = weapDef->tankShellSound ? weapDef->tankShellSound
                                          : BySurface(cgMedia.tankShellExplodeSound, surfType);
        break;
    default:
        return;
    }
    // The sound is already chosen at this point, so a missing effect table costs only the effect.
    if (!cgMedia.fx || !cgMedia.fx->table)
        return;
    const FxImpactEntry& entry = cgMedia.fx->table[kind];
    if (surfType == SURF_TYPE_FLESH)
    {
        // The flesh variant is the two low flag bits swapped: flags 0, 1, 2 and 3 give variants 0,
        // 2, 1 and 3.
        const int variant = (flags & 0x2) ? ((flags & 0x1) ? 3 : 1) : ((flags & 0x1) ? 2 : 0);
        *outFx = entry.flesh[variant];
    }
    else
        *outFx = entry.nonflesh[surfType];
}

void CG_RandomEffectAxis(const float* forward, float* left, float* up)
{
    float perp[3] = {-forward[2], forward[0], -forward[1]};
    // Takes out of perp its share along forward. The dot product measures that share correctly
    // only if forward has length 1.
    const float along = perp[0] * forward[0] + perp[1] * forward[1] + perp[2] * forward[2];
    for (int i = 0; i < 3; ++i)
        perp[i] -= along * forward[i];
    // The random turn about forward varies the look of repeated impacts on one surface.
    RotatePointAroundVector(left, forward, perp, 360.0f * Q_random());
    const float length = sqrtf(left[0] * left[0] + left[1] * left[1] + left[2] * left[2]);
    const float divisor = length != 0.0f ? length : 1.0f;
    for (int i = 0; i < 3; ++i)
        left[i] /= divisor;
    // up is the cross product of forward and left: (1,0,0) and (0,1,0) give (0,0,1).
    up[0] = forward[1] * left[2] - forward[2] * left[1];
    up[1] = forward[2] * left[0] - forward[0] * left[2];
    up[2] = forward[0] * left[1] - forward[1] * left[0];
}

// Each hit makes its ordinary impact last, with the caller's normal and flags. The extra impacts
// before it use the bullet's direction as their normal and carry the exit flag.
void CG_BulletHitEvent(int localClientNum, int sourceEntityNum, int targetEntityNum, int weapon,
                       const float* startPos, const float* position, const float* normal, int surfType,
                       int event, int eventParm2, int damage, int hitContents, int boneIndex)
{
    // Only the low byte of the flags and of the bone index is passed on, and BONE_NONE is compared
    // with that byte.
    const unsigned char flags = static_cast<unsigned char>(eventParm2);
    const unsigned char bone = static_cast<unsigned char>(boneIndex);
    const centity_s* target = ClientEntity(localClientNum, targetEntityNum);
    // A hit already marked as an exit is left out, or it would get a second spray.
    if (DvarOn(sv_clientSideBullets, true) && target &&
        (target->nextState.eType == ET_PLAYER || target->nextState.eType == ET_ACTOR) &&
        !(flags & BULLET_FX_EXIT))
    {
        // The spray out of the far side of a body.
        float muzzle[3];
        // Without a muzzle point only this extra spray is dropped; the ordinary impact below still
        // happens.
        if (CalcMuzzlePoint(localClientNum, sourceEntityNum, muzzle, scr_const.tag_flash))
        {
            float dir[3];
            DirectionTo(muzzle, position, dir);
            CG_BulletHitEvent_Internal(localClientNum, sourceEntityNum, targetEntityNum, weapon, startPos,
                                       position, dir, surfType, event, flags | BULLET_FX_EXIT, damage,
                                       hitContents, bone);
        }
    }
    if (surfType == SURF_TYPE_WATER)
    {
        // Here the direction runs from startPos, so no muzzle point is needed.
        float dir[3];
        DirectionTo(startPos, position, dir);
        CG_BulletHitEvent_Internal(localClientNum, sourceEntityNum, targetEntityNum, weapon, startPos,
                                   position, dir, surfType, event, flags | BULLET_FX_EXIT, damage,
                                   hitContents, bone);
    }
    CG_BulletHitEvent_Internal(localClientNum, sourceEntityNum, targetEntityNum, weapon, startPos, position,
                               normal, surfType, event, flags, damage, hitContents, bone);
}

// Sound, effect and trajectory are handled in turn, and a missing sound or effect skips only its
// own step.
void CG_BulletHitEvent_Internal(int localClientNum, int sourceEntityNum, int targetEntityNum, int weaponIndex,
                                const float* startPos, const float* position, const float* normal,
                                int surfType, int, unsigned char eventParam, int damage, int hitContents,
                                unsigned char boneIndex)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    const FxEffectDef* fx = nullptr;
    snd_alias_list_t* snd = nullptr;
    // A sky hit keeps both pointers null: it shows and plays nothing at the surface, but its
    // tracer and whizz-by still follow.
    if (!(hitContents & CONTENTS_SKY))
        CG_ImpactEffectForWeapon(weaponIndex, surfType, eventParam, &fx, &snd);

    centity_s* target = ClientEntity(localClientNum, targetEntityNum);
    if (surfType == SURF_TYPE_FLESH && fx)
    {
        if (target && target->skipBloodImpacts)
            fx = cgMedia.fxNonFatalHero;
        // Tested after the skipBloodImpacts replacement, so the content settings have the last
        // word.
        if (!DvarOn(cg_blood, true) || !CG_IsMature())
            fx = cgMedia.fxNoBloodFleshHit;
        else if (DvarOn(cg_bloodLimit, false))
        {
            const int limit = cg_bloodLimitMsec ? cg_bloodLimitMsec->current.integer : 330;
            // With a limit of 330 and blood last shown at 1000, a hit at 1200 is bloodless and
            // leaves the clock alone, while one at 1330 shows blood and restarts it.
            if (cgameGlob->time - cgameGlob->bloodLastTime < limit)
                fx = cgMedia.fxNoBloodFleshHit;
            else
                cgameGlob->bloodLastTime = cgameGlob->time;
        }
    }

    if (snd)
        CG_PlaySoundAlias(localClientNum, ENTITYNUM_WORLD, position, snd);

    // A zero normal gives no direction to build the axis from, so the effect is skipped.
    if (fx && (normal[0] != 0.0f || normal[1] != 0.0f || normal[2] != 0.0f))
    {
        float axis[3][3];
        for (int i = 0; i < 3; ++i)
            axis[0][i] = normal[i];
        CG_RandomEffectAxis(axis[0], axis[1], axis[2]);
        int attachTo = targetEntityNum;
        // With this dvar on, effects from shooters other than the viewed player are not attached
        // to the entity they hit.
        if (DvarOn(cg_marks_ents_player_only, false) && !CG_IsViewedPlayer(cgameGlob, sourceEntityNum))
            attachTo = ENTITYNUM_NONE;
        bool draw = true;
        // Caps the effects on one entity. The test comes before the increment, so the count stops
        // at CG_MAX_BULLET_IMPACTS; the world is not counted.
        if (targetEntityNum < ENTITYNUM_WORLD && target)
        {
            if (target->numBulletImpacts >= CG_MAX_BULLET_IMPACTS)
                draw = false;
            else
                ++target->numBulletImpacts;
        }
        if (draw)
        {
            // Only flesh with a known bone is bolted, which lets the effect follow the body part.
            const unsigned int handle =
                surfType == SURF_TYPE_FLESH && boneIndex != BONE_NONE
                    ? FX_SpawnBoltedEffect(localClientNum, fx, cgameGlob->time, attachTo, boneIndex, position,
                                           axis)
                    : FX_SpawnOrientedEffect(localClientNum, fx, cgameGlob->time, position, axis, attachTo);
            // The handle is not kept, so its reference is given back at once.
            FX_DelRefToEffect(localClientNum, handle);
        }
    }

    BulletTrajectoryEffects(localClientNum, sourceEntityNum, weaponIndex, startPos, position, surfType,
                            scr_const.tag_flash, eventParam, damage, nullptr);
}

void CG_BulletHitClientEvent(int localClientNum, int sourceEntityNum, int weapon, int targetEntityNum,
                             const float* startPos, const float* position, int surfType, int event,
                             int damage)
{
    // Flesh of the player being viewed takes the sound of the player surface, so being hit sounds
    // different from hitting someone.
    if (surfType == SURF_TYPE_FLESH && CL_IsLocalClientActive(0) &&
        CG_IsViewedPlayer(&cgArray[0], targetEntityNum))
        surfType = SURF_TYPE_PLAYER;
    snd_alias_list_t* sound;
    if (event == EV_BULLET_HIT_CLIENT_SMALL)
        sound = BySurface(cgMedia.bulletHitSmallSound, surfType);
    else if (event == EV_BULLET_HIT_CLIENT_LARGE)
        sound = BySurface(cgMedia.bulletHitLargeSound, surfType);
    else
        return;
    CG_PlaySoundAlias(localClientNum, ENTITYNUM_WORLD, position, sound);
    // Zero flags mark the hit as no exit, so the dynamic entity event at the end can still be
    // sent.
    BulletTrajectoryEffects(localClientNum, sourceEntityNum, weapon, startPos, position, surfType,
                            scr_const.tag_flash, 0, damage, nullptr);
}

void BulletTrajectoryEffects(int localClientNum, int sourceEntityNum, int weaponIndex, const float* startPos,
                             const float* position, int, unsigned int flashTag, unsigned char impactFlags,
                             int damage, float* tracerStart)
{
    const cg_s* cgameGlob = &cgArray[localClientNum];
    float muzzle[3];
    // A start given by the caller replaces the muzzle lookup. If the lookup is needed and fails,
    // the tracer, whizz-by and dynamic entity event are all dropped.
    if (tracerStart)
    {
        for (int i = 0; i < 3; ++i)
            muzzle[i] = tracerStart[i];
    }
    else if (!CalcMuzzlePoint(localClientNum, sourceEntityNum, muzzle, flashTag))
        return;

    if (ShouldSpawnTracer(localClientNum, sourceEntityNum))
        CG_SpawnTracer(localClientNum, muzzle, position);

    // The viewed player's own shots, and those of the entity the view is locked to, make no
    // whizz-by.
    if (!CG_IsViewedPlayer(cgameGlob, sourceEntityNum) &&
        cgameGlob->predictedPlayerState.viewlocked_entNum != sourceEntityNum)
    {
        // An index out of range leaves the definition null, and the default sounds below are used.
        const WeaponDef* weapDef =
            weaponIndex >= 0 && static_cast<unsigned int>(weaponIndex) < BG_GetNumWeapons()
                ? BG_GetWeaponDef(static_cast<unsigned int>(weaponIndex))
                : nullptr;
        snd_alias_list_t* whizby =
            weapDef && weapDef->whizbySound ? weapDef->whizbySound : cgMedia.bulletWhizby;
        snd_alias_list_t* crack = weapDef && weapDef->crackSound ? weapDef->crackSound : cgMedia.bulletCrack;
        const SndEntHandle handle = SND_MakeEntHandle(
            localClientNum, ENTITYNUM_WORLD, (cgameGlob->predictedPlayerState.otherFlags & 0x2) != 0);
        Snd_WhizbyNotify(handle, sourceEntityNum, muzzle, position, cgMedia.underwaterWhizby, whizby, crack);
    }

    // With client-side bullets on, FireBulletPenetrate sends this event itself, so sending it here
    // too would count the bullet twice. Exit impacts are left out for the same reason.
    if (!(impactFlags & BULLET_FX_EXIT) && !DvarOn(sv_clientSideBullets, true))
        DynEntCl_DynEntImpactEvent(localClientNum, sourceEntityNum, startPos, position, damage, false);
}

void CG_MeleeBloodEvent(int localClientNum, centity_s* cent, int parm)
{
    if (parm != 1)
        return;
    // Blood needs both the dvar and the mature setting; failing either one selects the bloodless
    // effect.
    const FxEffectDef* fx =
        DvarOn(cg_blood, true) && CG_IsMature() ? cgMedia.fxKnifeBlood : cgMedia.fxKnifeNoBlood;
    CG_PlayBoltedEffect(localClientNum, fx, CG_WeaponDObjHandle(cent->nextState.weapon),
                        scr_const.tag_knife_fx);
}
