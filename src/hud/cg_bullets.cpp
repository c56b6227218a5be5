// Client-side bullet shots: every fire event rebuilds the server's pellets from the firing player state's
// command time, with the shared generator and end-point arithmetic, and hands each one to the penetration
// trace. The geometry queries around a shot (view origin, eye, view direction, muzzle) live here too.
#include "hud/cg_bullets.h"

#include "bgame/bg_animation.h"
#include "bgame/bg_bullet_random.h"
#include "bgame/bg_player.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_view.h"
#include "client/cl_local.h"
#include "client/client.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "game/g_local.h" // means of death
#include "game_script/scr_const.h"
#include "hud/cg_weapon_fire_services.h"
#include "hud/hud_cgame.h"
#include "script/scr_stringlist.h"

#include <cmath>

namespace
{
constexpr float BULLET_RANGE = 8192.0f;
constexpr float THIRD_PERSON_TRACER_OFFSET = 30.0f;
// Entity types from ET_EVENTS up carry an event number on top of that base, so this sum is the
// type of a temporary entity that reports EV_FIRE_WEAPON. OtherShooterAim compares eType with it.
constexpr int ET_TEMP_FIRE_EVENT = static_cast<int>(ET_EVENTS) + static_cast<int>(EV_FIRE_WEAPON);
constexpr int EFLAGS_TURRET = 0x300;
constexpr int EFLAGS_VEHICLE = 0x4000;

// The client info of a player entity; null for numbers beyond the infos kept.
clientInfo_t* PlayerClientInfo(cg_s* cgameGlob, int clientNum)
{
    if (clientNum < 0 || clientNum >= MAX_ANIM_CLIENTINFO)
        return nullptr;
    return &cgameGlob->bgs.clientinfo[clientNum];
}

// How fast the entity moved between the two snapshots, in units a second; the raw distance when both
// snapshots carry the same time.
float EntitySpeed(const cg_s* cgameGlob, const centity_s* cent)
{
    float delta[3];
    for (int i = 0; i < 3; ++i)
        delta[i] = cent->nextState.lerp.pos.trBase[i] - cent->currentState.pos.trBase[i];
    float speed = sqrtf(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
    if (cgameGlob->snap && cgameGlob->nextSnap)
    {
        // The serverTime difference is in milliseconds, so 10 units moved over 50 ms become 10 *
        // 1000 / 50 = 200 units a second. Equal times must skip the division, which would be by
        // zero.
        const int elapsed = cgameGlob->nextSnap->serverTime - cgameGlob->snap->serverTime;
        if (elapsed != 0)
            speed = speed * 1000.0f / static_cast<float>(elapsed);
    }
    return speed;
}

// The height of the player entity's eye above its origin by stance; other entities fire from the origin.
float EyeRaise(const centity_s* cent)
{
    if (cent->nextState.number != 0)
        return 0.0f;
    // The 0x8 bit is tested first, so with both bits set the lower height wins: an origin at z 100
    // gives an eye at 111, not 140. With neither bit the eye is at 160.
    if (cent->nextState.lerp.eFlags & 0x8)
        return 11.0f;
    if (cent->nextState.lerp.eFlags & 0x4)
        return 40.0f;
    return 60.0f;
}

// What the two aim functions fill and DrawShot consumes: the spread limits, how far between them
// this shot falls, where the bullets and the tracer start, and the axes the pellets scatter
// around. When an aim function returns false the contents may be half written, and DrawShot leaves
// without reading them.
struct ShotAim
{
    float minSpread;
    float maxSpread;
    bool ads;
    float aimSpreadAmount;
    float origin[3];
    // Kept apart from origin because a tracer can start at the weapon's bone while the bullets are
    // traced from the eye.
    float tracerStart[3];
    float forward[3];
    float right[3];
    float up[3];
    bool drawTracers;
};

// Rolled once per shot, so the pellets of one spread shot share the answer. A chance of 0.25 puts
// the threshold at 8192. A null dvar or a chance of 0 gives no tracer and draws no random number.
bool FirstPersonTracer()
{
    const float chance = cg_firstPersonTracerChance ? cg_firstPersonTracerChance->current.value : 0.0f;
    return chance > 0.0f && static_cast<float>(Q_rand()) < 32768.0f * chance;
}

// The aim of the viewed player's own shot; false when the bone cannot be placed.
bool ViewedPlayerAim(int localClientNum, cg_s* cgameGlob, const centity_s* ent, const WeaponDef* weaponDef,
                     unsigned int boneName, const playerState_s* ps, bool buddy, ShotAim* aim)
{
    const int handle =
        CG_WeaponDObjHandle(buddy ? static_cast<int>(ps->weapon_buddy) : BG_GetViewmodelWeaponIndex(ps));
    aim->aimSpreadAmount = cgameGlob->lastFrame.aimSpreadScale / 255.0f;
    // Exactly 1.0 counts as aimed; at 0.99 the shot still takes its spread from the hip limits.
    aim->ads = ps->fWeaponPosFrac == 1.0f;
    BG_GetSpreadForWeapon(ps, weaponDef, &aim->minSpread, &aim->maxSpread);
    CG_GetPlayerViewOrigin(localClientNum, ps, aim->origin);
    // The gun's own pitch and yaw steer the first-person shot, with no roll. In third person they
    // go unused and the client info's playerAngles take over.
    const float viewAngles[3] = {buddy ? cgameGlob->gunPitch_buddy : cgameGlob->gunPitch,
                                 buddy ? cgameGlob->gunYaw_buddy : cgameGlob->gunYaw, 0.0f};
    unsigned char bone;
    // Checked in both views: third person makes no further use of the bone index, but a missing
    // bone still cancels the shot there.
    if (!CG_GetBoneIndex(localClientNum, handle, boneName, &bone))
        return false;
    if (!cgameGlob->renderingThirdPerson)
    {
        orientation_t orient;
        if (!FX_GetBoneOrientation(localClientNum, handle, bone, &orient))
            return false;
        for (int i = 0; i < 3; ++i)
            aim->tracerStart[i] = orient.origin[i];
        AngleVectors(viewAngles, aim->forward, aim->right, aim->up);
    }
    else
    {
        if (buddy)
            return false;
        const clientInfo_t* ci = PlayerClientInfo(cgameGlob, ent->nextState.number);
        if (!ci)
            return false;
        AngleVectors(ci->playerAngles, aim->forward, aim->right, aim->up);
        for (int i = 0; i < 3; ++i)
            aim->tracerStart[i] = aim->origin[i] + THIRD_PERSON_TRACER_OFFSET * aim->forward[i];
    }
    aim->drawTracers = FirstPersonTracer();
    return true;
}

// The bone of another shooter's own animated object; false when it cannot be placed.
bool ShooterBone(int localClientNum, const centity_s* ent, unsigned int boneName, orientation_t* orient)
{
    unsigned char bone;
    return CG_GetBoneIndex(localClientNum, ent->nextState.number, boneName, &bone) &&
           FX_GetBoneOrientation(localClientNum, ent->nextState.number, bone, orient);
}

void AimAlongBone(const orientation_t& orient, ShotAim* aim)
{
    for (int i = 0; i < 3; ++i)
    {
        aim->origin[i] = orient.origin[i];
        aim->tracerStart[i] = orient.origin[i];
        aim->forward[i] = orient.axis[0][i];
        aim->right[i] = orient.axis[1][i];
        aim->up[i] = orient.axis[2][i];
    }
}

// The aim of a shooter seen from outside; false when nothing is drawn.
bool OtherShooterAim(int localClientNum, cg_s* cgameGlob, const centity_s* ent, const WeaponDef* weaponDef,
                     unsigned int boneName, int event, bool isPlayer, bool buddy, ShotAim* aim)
{
    const int eType = ent->nextState.eType;
    aim->ads = false;
    aim->aimSpreadAmount = 0.0f;
    aim->drawTracers = false;
    orientation_t orient;
    if (eType == ET_TEMP_FIRE_EVENT)
    {
        aim->minSpread = aim->maxSpread = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            aim->origin[i] = ent->nextState.lerp.pos.trBase[i];
            aim->tracerStart[i] = ent->nextState.lerp.pos.trBase[i];
        }
        AngleVectors(ent->nextState.lerp.apos.trBase, aim->forward, aim->right, aim->up);
        return true;
    }
    if (eType == ET_PLAYER)
    {
        clientInfo_t* ci = PlayerClientInfo(cgameGlob, ent->nextState.number);
        if (!ci || !ShooterBone(localClientNum, ent, boneName, &orient))
            return false;
        CG_GuessSpreadForWeapon(localClientNum, ent, weaponDef, &aim->minSpread, &aim->maxSpread);
        aim->ads = CG_IsPlayerADS(ci, ent);
        // Speed plays the part that aimSpreadScale plays for the viewed player: 102 units a second
        // gives 0.4. From 255 up the cap holds it at 1, so the blended spread cannot pass
        // maxSpread.
        aim->aimSpreadAmount = fminf(EntitySpeed(cgameGlob, ent) / 255.0f, 1.0f);
        // The bullets start at the eye while the tracer starts at the bone. The bone lookup above
        // has to succeed first, because it is what fills orient.
        CG_CalcEyePoint(localClientNum, ent->nextState.number, aim->origin);
        for (int i = 0; i < 3; ++i)
            aim->tracerStart[i] = orient.origin[i];
        AngleVectors(ci->playerAngles, aim->forward, aim->right, aim->up);
        return true;
    }
    if (eType == ET_ACTOR && !buddy)
    {
        if (!ShooterBone(localClientNum, ent, boneName, &orient))
            return false;
        aim->minSpread = weaponDef->fHipSpreadStandMin;
        aim->maxSpread = weaponDef->hipSpreadStandMax;
        aim->aimSpreadAmount = fminf(EntitySpeed(cgameGlob, ent) / 255.0f, 1.0f);
        AimAlongBone(orient, aim);
        return true;
    }
    if (eType == ET_MG42 || eType == ET_VEHICLE)
    {
        if (buddy || !ShooterBone(localClientNum, ent, boneName, &orient))
            return false;
        AimAlongBone(orient, aim);
        if (eType == ET_MG42)
        {
            aim->minSpread = aim->maxSpread = weaponDef->playerSpread;
            aim->aimSpreadAmount = 1.0f;
        }
        else if (event >= EV_FIRE_GUNNER_1 && event <= EV_FIRE_GUNNER_1 + 7)
        {
            // Covers eight consecutive events, EV_FIRE_GUNNER_1 to EV_FIRE_GUNNER_1 + 7 inclusive,
            // so they must stay numbered in a row. Equal limits make the blend return this spread
            // whatever the amount is.
            aim->minSpread = aim->maxSpread = isPlayer ? weaponDef->playerSpread : weaponDef->aiSpread;
            aim->drawTracers = true;
        }
        else
        {
            // With ads set and the amount still 0, DrawShot's blend returns fAdsSpread itself.
            aim->minSpread = aim->maxSpread = weaponDef->fAdsSpread;
            aim->ads = true;
            aim->drawTracers = true;
        }
        return true;
    }
    Com_PrintError(14,
                   buddy ? "Unknown eType %i in CG_DrawBulletImpacts_Buddy()\n"
                         : "Unknown eType %i in CG_DrawBulletImpacts()\n",
                   eType);
    return false;
}

// Shared body of the two public draw functions: it gets the aim by one of two routes, blends the
// spread, then traces one bullet per pellet. For another shooter the aim comes from the entity,
// but the seed still comes from the ps passed in.
void DrawShot(int localClientNum, const centity_s* ent, const WeaponDef* weaponDef, unsigned int boneName,
              const playerState_s* ps, int event, bool isPlayer, bool buddy)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    ShotAim aim{};
    const bool aimed =
        CG_IsViewedPlayer(cgameGlob, ent->nextState.number)
            ? ViewedPlayerAim(localClientNum, cgameGlob, ent, weaponDef, boneName, ps, buddy, &aim)
            : OtherShooterAim(localClientNum, cgameGlob, ent, weaponDef, boneName, event, isPlayer, buddy,
                              &aim);
    if (!aimed)
        return;

    // With limits 2 and 6 and an amount of 0.5, a hip shot gets 2 + 0.5 * 4 = 4. When aimed,
    // fAdsSpread replaces the lower limit: a value of 1 gives 1 + 0.5 * 5 = 3.5.
    const float spread =
        aim.ads ? weaponDef->fAdsSpread + aim.aimSpreadAmount * (aim.maxSpread - weaponDef->fAdsSpread)
                : aim.minSpread + aim.aimSpreadAmount * (aim.maxSpread - aim.minSpread);

    BulletFireParams bullet{};
    bullet.weaponEntIndex = ENTITYNUM_WORLD;
    bullet.ignoreEntIndex = ent->nextState.number;
    bullet.damageMultiplier = 1.0f;
    bullet.methodOfDeath = weaponDef->bRifleBullet ? MOD_RIFLE_BULLET : MOD_PISTOL_BULLET;
    for (int i = 0; i < 3; ++i)
        bullet.origStart[i] = aim.origin[i];

    const bool spreadWeapon = weaponDef->weapClass == WEAPCLASS_SPREAD;
    const int count = spreadWeapon ? weaponDef->shotCount : 1;
    const float range = spreadWeapon ? weaponDef->fMinDamageRange : BULLET_RANGE;
    for (int shot = 0; shot < count; ++shot)
    {
        // The trace takes the bullet through a non-const pointer and can change it, so direction,
        // start and damage multiplier are set again for each pellet. origStart is set once, before
        // the loop.
        for (int i = 0; i < 3; ++i)
        {
            bullet.dir[i] = aim.forward[i];
            bullet.start[i] = aim.origin[i];
        }
        // The pellet number shifts the seed, so pellets scatter differently yet repeatably:
        // commandTime 5000 with 8 pellets uses 5000 to 5007. Changing this sum would part the
        // drawn pellets from the server's.
        CG_BulletEndpos(ps->commandTime + shot, spread, bullet.start, bullet.end, bullet.dir, aim.forward,
                        aim.right, aim.up, range);
        bullet.damageMultiplier = 1.0f;
        FireBulletPenetrate(localClientNum, &bullet, weaponDef, ent, aim.tracerStart, aim.drawTracers,
                            isPlayer);
    }
}
} // namespace

// The unnamed int is the header's weaponNum. It is ignored, as the weapon arrives through
// weaponDef.
void DrawBulletImpacts(int localClientNum, const centity_s* ent, const WeaponDef* weaponDef,
                       unsigned int boneName, const playerState_s* ps, int, int event, bool isPlayer)
{
    DrawShot(localClientNum, ent, weaponDef, boneName, ps, event, isPlayer, false);
}

void DrawBulletImpacts_Buddy(int localClientNum, const centity_s* ent, const WeaponDef* weaponDef,
                             unsigned int boneName, const playerState_s* ps, int, int event, bool isPlayer)
{
    DrawShot(localClientNum, ent, weaponDef, boneName, ps, event, isPlayer, true);
}

bool CG_IsPlayerCrouching(clientInfo_t* ci, const centity_s* cent)
{
    return BG_IsCrouchingAnim(ci, cent->nextState.un2.anim.legsAnim) != 0;
}

bool CG_IsPlayerProne(clientInfo_t* ci, const centity_s* cent)
{
    return BG_IsProneAnim(ci, cent->nextState.un2.anim.legsAnim) != 0;
}

bool CG_IsPlayerADS(clientInfo_t* ci, const centity_s* cent)
{
    return BG_IsAds(ci, cent->nextState.un2.anim.legsAnim) != 0;
}

// Prone is tested before crouching. Anything else, including an entity number with no client info,
// gets the standing limits, so both outputs are written on each path.
void CG_GuessSpreadForWeapon(int localClientNum, const centity_s* cent, const WeaponDef* weapDef,
                             float* minSpread, float* maxSpread)
{
    clientInfo_t* ci = PlayerClientInfo(&cgArray[localClientNum], cent->nextState.number);
    if (ci && CG_IsPlayerProne(ci, cent))
    {
        *minSpread = weapDef->fHipSpreadProneMin;
        *maxSpread = weapDef->hipSpreadProneMax;
    }
    else if (ci && CG_IsPlayerCrouching(ci, cent))
    {
        *minSpread = weapDef->fHipSpreadDuckedMin;
        *maxSpread = weapDef->hipSpreadDuckedMax;
    }
    else
    {
        *minSpread = weapDef->fHipSpreadStandMin;
        *maxSpread = weapDef->hipSpreadStandMax;
    }
}

// Three sources in order: the turret's tag_player, the vehicle's tag_player when vehiclePos is 0,
// or the plain player-state calculation. The turret wins when both flags are set.
void CG_GetPlayerViewOrigin(int localClientNum, const playerState_s* ps, float* origin)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    const int locked = ps->viewlocked_entNum;
    const bool lockedValid = locked >= 0 && locked < CG_MAX_ENTITIES;
    if (ps->eFlags & EFLAGS_TURRET)
    {
        DObj_s* obj = lockedValid ? Com_GetClientDObj(locked, localClientNum) : nullptr;
        if (!obj)
            Com_Error(ERR_DROP,
                      "\x15"
                      "CG_GetPlayerViewOrigin: Unable to get DObj for turret entity %i",
                      locked);
        if (!CG_DObjGetWorldTagPos(&cg_entitiesArray[localClientNum][locked].pose, obj, scr_const.tag_player,
                                   origin))
            Com_Error(ERR_DROP, "\x15"
                                "CG_GetPlayerViewOrigin: Couldn't find [tag_player] on turret\n");
        return;
    }
    if ((ps->eFlags & EFLAGS_VEHICLE) && ps->vehiclePos == 0)
    {
        DObj_s* obj = lockedValid ? Com_GetClientDObj(locked, localClientNum) : nullptr;
        float axis[3][3];
        float tag[3];
        const centity_s* vehicle = lockedValid ? &cg_entitiesArray[localClientNum][locked] : nullptr;
        // obj is null whenever locked is out of range, so the test stops before vehicle is
        // dereferenced. The lines below use vehicle, axis and tag unchecked and depend on
        // Com_Error with ERR_DROP not returning.
        if (!obj || !CG_DObjGetWorldTagMatrix(&vehicle->pose, obj, scr_const.tag_player, axis, tag))
            Com_Error(ERR_DROP, "\x15"
                                "CG_GetPlayerViewOrigin: Couldn't find [tag_player] on vehicle\n");
        // The view height is applied along the tag's own up axis, so the eye tilts with the
        // vehicle. On a level vehicle a height of 40 simply adds 40 to z.
        for (int i = 0; i < 3; ++i)
            origin[i] = tag[i] + ps->viewHeightCurrent * axis[2][i];
        const unsigned int weapon = vehicle->nextState.weapon;
        if (weapon && weapon < BG_GetNumWeapons())
        {
            float offset[3];
            BG_CalcVehicleTurretWeaponPosOffset(ps->fWeaponPosFrac, BG_GetWeaponDef(weapon), offset);
            float forward[3];
            AngleVectors(ps->viewangles, forward, nullptr, nullptr);
            for (int i = 0; i < 3; ++i)
                origin[i] += offset[0] * forward[i] + offset[1] * axis[1][i] + offset[2] * axis[2][i];
        }
        return;
    }
    BG_GetPlayerViewOrigin(ps, origin, cgameGlob->time);
}

// Answers for local client 0 whatever number is passed. Null means that client is not active, has
// no next snapshot, or views another entity; the callers here then take their general path.
cg_s* CG_GetLocalClientGlobalsForEnt(int, int entityNum)
{
    if (!CL_IsLocalClientActive(0) || clientUIActives[0].connectionState != CA_ACTIVE)
        return nullptr;
    cg_s* cgameGlob = &cgArray[0];
    if (!cgameGlob->nextSnap || !CG_IsViewedPlayer(cgameGlob, entityNum))
        return nullptr;
    return cgameGlob;
}

void CG_GetViewDirection(int localClientNum, int entityNum, float* forward, float* right, float* up)
{
    if (cg_s* viewer = CG_GetLocalClientGlobalsForEnt(localClientNum, entityNum))
    {
        BG_GetPlayerViewDirection(&viewer->predictedPlayerState, forward, right, up);
        return;
    }
    cg_s* cgameGlob = &cgArray[localClientNum];
    const bool known = entityNum >= 0 && entityNum < CG_MAX_ENTITIES;
    // The client info is picked by the entity's clientNum, not by the entity number. With none
    // found, the zero angles give a forward of (1, 0, 0).
    const clientInfo_t* ci =
        known ? PlayerClientInfo(cgameGlob, cg_entitiesArray[localClientNum][entityNum].nextState.clientNum)
              : nullptr;
    const float flat[3] = {};
    AngleVectors(ci ? ci->playerAngles : flat, forward, right, up);
}

// The viewed player's eye is the view origin of the current refdef; other entities use their
// snapshot position plus EyeRaise. An out-of-range number yields zeros, so eyePos is written on
// each path.
void CG_CalcEyePoint(int localClientNum, int entityNum, float* eyePos)
{
    if (const cg_s* viewer = CG_GetLocalClientGlobalsForEnt(localClientNum, entityNum))
    {
        for (int i = 0; i < 3; ++i)
            eyePos[i] = viewer->refdef.vieworg[i];
        return;
    }
    if (entityNum < 0 || entityNum >= CG_MAX_ENTITIES)
    {
        eyePos[0] = eyePos[1] = eyePos[2] = 0.0f;
        return;
    }
    const centity_s* cent = &cg_entitiesArray[localClientNum][entityNum];
    for (int i = 0; i < 3; ++i)
        eyePos[i] = cent->nextState.lerp.pos.trBase[i];
    eyePos[2] += EyeRaise(cent);
}

// False means the number was out of range or the entity has no object, and muzzle was left
// unwritten. A missing tag is no failure: the position plus EyeRaise is used instead and the
// result is true.
bool CalcMuzzlePoint(int localClientNum, int entityNum, float* muzzle, unsigned int flashTag)
{
    const cg_s* cgameGlob = &cgArray[localClientNum];
    if (CG_IsViewedPlayer(cgameGlob, entityNum))
    {
        for (int i = 0; i < 3; ++i)
            muzzle[i] = cgameGlob->refdef.vieworg[i];
        return true;
    }
    if (entityNum < 0 || entityNum >= CG_MAX_ENTITIES)
        return false;
    DObj_s* obj = Com_GetClientDObj(entityNum, localClientNum);
    if (!obj)
        return false;
    const centity_s* cent = &cg_entitiesArray[localClientNum][entityNum];
    if (CG_DObjGetWorldTagPos(&cent->pose, obj, flashTag, muzzle))
        return true;
    for (int i = 0; i < 3; ++i)
        muzzle[i] = cent->nextState.lerp.pos.trBase[i];
    muzzle[2] += EyeRaise(cent);
    if (entityNum == 0)
        Com_DPrintf(17, "No %s in CalcMuzzlePoint on entity %d.\n",
                    SL_ConvertToStringSafe(flashTag, SCRIPTINSTANCE_SERVER), entityNum);
    return true;
}
