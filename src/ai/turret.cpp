// Turret entities: the record store, spawning from the map and from script, freeing, the rest position,
// the firing state, the gun's bone controller and whether an actor may use a turret.
#include "ai/ai_turret.h"

#include "ai/actor.h"
#include "ai/actor_local.h"
#include "ai/actor_turret.h"
#include "ai/ai_actor.h"
#include "ai/ai_level.h"
#include "ai/ai_sentient.h"
#include "ai/ai_spawn.h"
#include "ai/sentient_local.h"
#include "anim/dobj.h"
#include "bgame/bg_weapons_def.h"
#include "collision/sv_world.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/q_angles.h"
#include "game/g_configstring_index.h"
#include "game/g_dobj.h"
#include "game/g_entity.h"
#include "game/g_hitloc.h"
#include "game/g_items.h"
#include "game/g_local.h"
#include "game/g_scr_entry.h"
#include "game/g_spawn_funcs.h"
#include "game/g_spawn_vars.h"
#include "game/g_trace.h"
#include "game_script/gscr_setup.h"
#include "game_script/scr_const.h"
#include "game_script/scr_data.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"
#include "sound/sound.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

// Gives each turret entity a record from a fixed array and keeps the two tied together until the
// turret is freed. Spawning claims a free slot, fills it from map keys or the weapon definition,
// and leaves the entity waiting for its first think; freeing takes the user off, drops the handles
// and opens the slot again. In between, the state and drop pitch held in the record steer the
// return to rest, and the gun angles in the entity state are what the bone controller turns into a
// pose. The tests for actors read the same record together with what the actor knows about its
// enemy.
TurretInfo turretInfoStore[MAX_TURRETS];

namespace
{

// Seconds to whole milliseconds, rounded, never negative.
int SecondsToMs(float seconds)
{
    // Negative input becomes zero here, so the half added below rounds to nearest: 0.25 seconds
    // gives 250.5, cut to 250.
    if (seconds < 0.0f)
        seconds = 0.0f;
    return static_cast<int>(seconds * 1000.0f + 0.5f);
}

// A spawn key wins over the weapon's value; keys exist only while the spawn variables are valid.
float KeyOr(const char* key, float weaponValue)
{
    // Turrets spawned outside map loading have no keys to read, so they take the weapon's value.
    if (!level.spawnVar.spawnVarsValid)
        return weaponValue;
    const char* text;
    if (!G_LevelSpawnString(key, nullptr, &text))
        return weaponValue;
    // A key that is present but holds no number counts as 0, not as the weapon's value.
    return static_cast<float>(atof(text));
}

// Tells a missing key from one set to zero, which the result of KeyOr cannot show.
bool HasKey(const char* key)
{
    const char* text;
    return level.spawnVar.spawnVarsValid && G_LevelSpawnString(key, nullptr, &text);
}

uint16_t SoundIndex(const snd_alias_list_t* sound)
{
    // Index 0 stands for no sound; turret_UpdateSound tests for it before it picks the player's
    // sound or plays a stop sound.
    return sound ? G_SoundAliasIndexPermanent(sound->aliasName) : 0;
}

float Dist2DSq(const float* a, const float* b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

float DistSq(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// A local point of the entity's model in the world.
void LocalToWorld(const gentity_s* ent, const float (*axis)[3], const float* local, float* world)
{
    for (int i = 0; i < 3; ++i)
        world[i] =
            ent->r.currentOrigin[i] + local[0] * axis[0][i] + local[1] * axis[1][i] + local[2] * axis[2][i];
}

} // namespace

void G_InitTurrets()
{
    // Clearing the mark is enough to offer a slot again, because G_SpawnTurret wipes the whole
    // record when it claims one.
    for (TurretInfo& info : turretInfoStore)
        info.inuse = false;
    level.turrets = turretInfoStore;
}

// Lets a caller ask first, since G_SpawnTurret ends in a drop error when no slot is free.
bool G_CanSpawnTurret()
{
    for (const TurretInfo& info : turretInfoStore)
        if (!info.inuse)
            return true;
    return false;
}

void G_SpawnTurret(gentity_s* ent, const char* weaponinfoname)
{
    TurretInfo* info = nullptr;
    for (TurretInfo& slot : turretInfoStore)
        if (!slot.inuse)
        {
            info = &slot;
            break;
        }
    if (!info)
        Com_Error(ERR_DROP, "\x15G_SpawnTurret: max number of turrets (%d) exceeded", MAX_TURRETS);
    *info = {};
    ent->pTurretInfo = info;
    info->inuse = true;

    ent->s.weapon = static_cast<uint8_t>(G_GetWeaponIndexForName(weaponinfoname));
    ent->s.weaponModel = 0;
    // Index 0 means not found. The second lookup passes G_RegisterWeapon along, and only when that
    // also gives 0 is the name rejected.
    if (!ent->s.weapon)
        ent->s.weapon = static_cast<uint8_t>(BG_GetWeaponIndexForName(weaponinfoname, G_RegisterWeapon));
    if (!ent->s.weapon)
        Com_Error(ERR_DROP,
                  "\x15"
                  "bad weaponinfo '%s' specified for turret",
                  weaponinfoname);

    const WeaponDef* weapDef = BG_GetWeaponDef(ent->s.weapon);
    if (weapDef->weapClass != WEAPCLASS_TURRET)
        Scr_Error(SCRIPTINSTANCE_SERVER, va("Could not load turret '%s'", weaponinfoname), false);
    // Once the level has finished initializing, a weapon that is not registered by now is reported
    // as a script error.
    if (!level.initializing && !IsItemRegistered(ent->s.weapon))
        Scr_Error(SCRIPTINSTANCE_SERVER, va("turret '%s' not precached", weaponinfoname), false);
    // A weapon with its own anim script needs the function already loaded in its slot.
    // SP_turret_XAnimPrecache fills that slot, so it has to run before such a turret is spawned.
    if (weapDef->szScript && weapDef->szScript[0] && !g_scr_data.anim.weapons[ent->s.weapon].func)
        Com_Error(ERR_DROP,
                  "\x15"
                  "cannot spawn turret '%s' which has a script, unless one instance placed in map",
                  weaponinfoname);

    info->fireTime = 0;
    info->stance = weapDef->stance;
    info->prevStance = -1;
    info->fireSndDelay = 0;
    info->heatVal = 0.0f;
    info->overheating = false;
    info->fireSnd = SoundIndex(weapDef->fireLoopSound);
    info->fireSndPlayer = SoundIndex(weapDef->fireLoopSoundPlayer);
    info->stopSnd = SoundIndex(weapDef->fireStopSound);
    info->stopSndPlayer = SoundIndex(weapDef->fireStopSoundPlayer);

    // Arcs are given as positive degrees to each side and stored as signed limits: a rightarc of
    // 45 becomes -45. Values of the wrong sign are cut to 0, so each range contains 0 and the
    // straight-ahead angle stays legal.
    info->arcmin[1] = -KeyOr("rightarc", weapDef->rightArc);
    if (info->arcmin[1] > 0.0f)
        info->arcmin[1] = 0.0f;
    info->initialYawmin = info->arcmin[1];
    info->arcmax[1] = KeyOr("leftarc", weapDef->leftArc);
    if (info->arcmax[1] < 0.0f)
        info->arcmax[1] = 0.0f;
    info->initialYawmax = info->arcmax[1];
    // The full yaw arc, held between 90 and 180 degrees, becomes the lowest cosine still counted
    // as in front. Arcs of 60 and 60 give 120 degrees and a limit of -0.5; arcs of 20 and 20 are
    // raised to 90 and give about 0.
    float span = info->arcmax[1] - info->arcmin[1];
    span = span < 90.0f ? 90.0f : (span > 180.0f ? 180.0f : span);
    info->forwardAngleDot = cosf(span * DEG2RAD_F);
    info->arcmin[0] = -KeyOr("toparc", weapDef->topArc);
    if (info->arcmin[0] > 0.0f)
        info->arcmin[0] = 0.0f;
    info->arcmax[0] = KeyOr("bottomarc", weapDef->bottomArc);
    if (info->arcmax[0] < 0.0f)
        info->arcmax[0] = 0.0f;

    // The yaw time has two keys: yawconvergencetime wins, then convergencetime, then the weapon's
    // value.
    const float yawTime = HasKey("yawconvergencetime")
                              ? KeyOr("yawconvergencetime", 0.0f)
                              : KeyOr("convergencetime", weapDef->yawConvergenceTime);
    info->convergenceTime[1] = SecondsToMs(yawTime);
    info->convergenceTime[0] = SecondsToMs(KeyOr("pitchconvergencetime", weapDef->pitchConvergenceTime));
    info->suppressTime = SecondsToMs(KeyOr("suppressionTime", weapDef->suppressTime));
    const float range = KeyOr("maxrange", weapDef->maxRange);
    // Stored squared so that range tests need no square root. Zero or less means no limit, which
    // FLT_MAX expresses without a special case in the tests.
    info->maxRangeSquared = range > 0.0f ? range * range : FLT_MAX;
    // The rest pitch starts straight up and holds until turret_SetDefaultDropPitch or
    // turret_RestoreDefaultDropPitch replaces it.
    info->dropPitch = -90.0f;
    if (!ent->health)
        ent->health = 100;
    float accuracy = KeyOr("accuracy", weapDef->accuracy);
    info->accuracy = accuracy < 0.0f ? 0.0f : (accuracy > 1.0f ? 1.0f : accuracy);
    const float aiSpread = KeyOr("aiSpread", weapDef->aiSpread);
    info->aiSpread = aiSpread < 0.0f ? 0.0f : aiSpread;
    const float playerSpread = KeyOr("playerSpread", weapDef->playerSpread);
    info->playerSpread = playerSpread < 0.0f ? 0.0f : playerSpread;

    info->flags = TURRET_FLAG_USABLE | TURRET_FLAG_AUTO | TURRET_FLAG_AI;
    info->state = TURRET_STATE_IDLE;
    info->prevSentTarget = -1;
    info->eTeam = TEAM_NEUTRAL;

    ent->clipmask = 1;
    ent->r.contents = 0x200004;
    ent->r.svFlags = 0;
    ent->s.eType = ET_MG42;
    ent->flags |= 0x800;
    G_DObjUpdate(ent);
    ent->r.mins[0] = ent->r.mins[1] = -32.0f;
    ent->r.mins[2] = 0.0f;
    ent->r.maxs[0] = ent->r.maxs[1] = 32.0f;
    ent->r.maxs[2] = 56.0f;
    const float origin[3] = {ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2]};
    const float angles[3] = {ent->r.currentAngles[0], ent->r.currentAngles[1], ent->r.currentAngles[2]};
    G_SetOrigin(ent, origin);
    G_SetAngle(ent, angles);
    for (float& a : ent->s.lerp.u.turret.gunAngles)
        a = 0.0f;
    ent->handler = EH_TURRET_INIT;
    // The first think comes 66 ms after spawning, through the init handler set above.
    ent->nextthink = level.time + 66;
    ent->s.lerp.apos.trType = TR_LINEAR_STOP;
    ent->takedamage = 0;
    // Linking comes last because it places the entity in the world by the origin, bounds and
    // contents set before it.
    SV_LinkEntity(ent);
}

void SP_turret(gentity_s* ent)
{
    const char* weaponinfo;
    if (!G_LevelSpawnString("weaponinfo", "", &weaponinfo))
        Com_Error(ERR_DROP, "\x15no weaponinfo specified for turret");
    G_SpawnTurret(ent, weaponinfo);
}

// Prepares the anim script slot of the weapon this turret names. Slots go by weapon index, so
// turrets that share a weapon share one slot, and a weapon without a usable script name gets an
// emptied one.
void SP_turret_XAnimPrecache(ScriptFunctions* functions, const char* classname)
{
    const char* weaponinfo;
    G_LevelSpawnString("weaponinfo", "", &weaponinfo);
    const unsigned int weapon = G_GetWeaponIndexForName(weaponinfo);
    if (!weapon)
        Com_Error(ERR_DROP,
                  "\x15"
                  "could not find weapon info '%s' for %s",
                  weaponinfo, classname);
    const WeaponDef* def = BG_GetWeaponDef(weapon);
    if (def->weapClass != WEAPCLASS_TURRET)
        Com_Error(ERR_DROP, "\x15weapClass in weapon info '%s' for %s must be 'turret'", weaponinfo,
                  classname);
    scr_animscript_t* record = &g_scr_data.anim.weapons[weapon];
    // The weapon file names the anim script; it becomes a script path only when it is a plain name.
    if (def->szScript && def->szScript[0] && GScr_IsSafeScriptName(def->szScript))
        GScr_SetSingleAnimScript(functions, record, def->szScript);
    else
        *record = {};
}

void G_FreeTurret(gentity_s* ent)
{
    // Without an owner this is the ENTITYNUM_NONE entity, so the checks below need no null test.
    // The user is taken off first, while the turret still has its record.
    gentity_s* user = ent->r.ownerNum.isDefined() ? ent->r.ownerNum.ent() : &g_entities[ENTITYNUM_NONE];
    if (user->client)
        Turret_ClientStopUsing(ent, false); // the entity is being freed already
    else if (user->actor)
        Actor_StopUseTurret(user->actor);
    G_DeactivateTurret(ent);
    TurretInfo* info = ent->pTurretInfo;
    if (!info)
        return; // a deployed turret that its player's leaving already freed
    // The handles are emptied before the slot is offered again, so a free record refers to no
    // entity or sentient.
    info->manualTarget.setEnt(nullptr);
    info->target.setEnt(nullptr);
    info->detachSentient.setSentient(nullptr);
    info->inuse = false;
    // With the pointer cleared, a second call stops at the null check above and cannot release a
    // slot that another turret has claimed since.
    ent->pTurretInfo = nullptr;
}

void G_DeactivateTurret(gentity_s* ent)
{
    // Scripts hear of it only when the turret was in state 1 and the script system is running;
    // other values of active are cleared silently.
    if (ent->active == 1 && Scr_IsSystemActive(1, SCRIPTINSTANCE_SERVER))
        Scr_Notify(ent, scr_const.turret_deactivate, 0);
    ent->active = 0;
}

bool turret_IsFiringInternal(int state)
{
    // Both firing states count, so a gun still converging on its target is firing too.
    return state != TURRET_STATE_IDLE;
}

int turret_IsFiring(gentity_s* turret)
{
    return turret_IsFiringInternal(turret->pTurretInfo->state);
}

void turret_SetState(gentity_s* ent, int state)
{
    // Scripts are notified only when the gun starts or stops firing. Going from FIRING_FEET to
    // FIRING_HEAD changes the state without a notify.
    if (turret_IsFiring(ent) != turret_IsFiringInternal(state))
        Scr_Notify(ent, scr_const.turretstatechange, 0);
    ent->pTurretInfo->state = state;
}

// Takes effect the next time turret_ReturnToDefaultPos runs for an unmanned gun; nothing moves
// here.
void turret_SetDefaultDropPitch(gentity_s* turret, float pitch)
{
    turret->pTurretInfo->dropPitch = pitch;
}

// Finds how far the gun can tip before its butt meets something, and makes that the rest pitch. If
// a tag is missing or no step hits anything, the old drop pitch stays.
void turret_RestoreDefaultDropPitch(gentity_s* turret)
{
    const DObjAnimMat* aim = G_DObjGetLocalTagMatrix(turret, scr_const.tag_aim);
    if (!aim)
        return;
    // Copied before the second tag lookup, so nothing later depends on the first pointer.
    const float aimPos[3] = {aim->trans[0], aim->trans[1], aim->trans[2]};
    const DObjAnimMat* butt = G_DObjGetLocalTagMatrix(turret, scr_const.tag_butt);
    if (!butt)
        return;
    const float dir[3] = {butt->trans[0] - aimPos[0], butt->trans[1] - aimPos[1], butt->trans[2] - aimPos[2]};
    float axis[3][3];
    AnglesToAxis(turret->r.currentAngles, axis);
    float start[3];
    LocalToWorld(turret, axis, aimPos, start);
    // Tries 0 to -90 degrees in steps of 3 and stops at the first hit, so the result is exact only
    // to one step.
    for (int i = 0; i < 31; ++i)
    {
        const float pitch[3] = {-3.0f * static_cast<float>(i), 0.0f, 0.0f};
        float rot[3][3];
        AnglesToAxis(pitch, rot);
        float local[3];
        // Swings the butt around the aim tag: the offset is rotated by the trial pitch and then
        // put back on the pivot.
        for (int k = 0; k < 3; ++k)
            local[k] = aimPos[k] + dir[0] * rot[0][k] + dir[1] * rot[1][k] + dir[2] * rot[2][k];
        float end[3];
        LocalToWorld(turret, axis, local, end);
        trace_t trace;
        G_LocationalTrace(&trace, start, end, turret->s.number, 0x800811, bulletPriorityMap);
        if (trace.fraction < 1.0f)
        {
            // The tags are read in the present pose, so the trial angle counts from the present
            // pitch. A hit at step 7 with the gun at -5 gives -21 - 5 = -26.
            turret->pTurretInfo->dropPitch =
                -3.0f * static_cast<float>(i) + turret->s.lerp.u.turret.gunAngles[0];
            return;
        }
    }
}

// Meant to be called repeatedly, because each call turns by one step and true means the gun has
// arrived. Unmanned and without the pitch snap, a drop from 0 to -45 at 13.2 degrees a call
// arrives on the fourth call.
bool turret_ReturnToDefaultPos(gentity_s* ent, int bManned)
{
    const float desired[2] = {bManned ? 0.0f : ent->pTurretInfo->dropPitch, 0.0f};
    turret_SetState(ent, TURRET_STATE_IDLE);
    return turret_UpdateTargetAngles(ent, desired, bManned);
}

void turret_controller(const gentity_s* ent, int* partBits)
{
    DObj_s* obj = Com_GetServerDObj(ent->s.number);
    if (!obj)
        return;
    const float* gun = ent->s.lerp.u.turret.gunAngles;
    // The pitch is split between two bones so that a capped gun can still point beyond the cap.
    // With pitch 20 and an excess of 5 in the third angle, the body turns 15 and the barrel 5,
    // which adds up to 20.
    float body[3] = {gun[0] - gun[2], gun[1], 0.0f};
    float barrel[3] = {gun[2], 0.0f, 0.0f};
    unsigned char bone;
    // Each bone is optional; a model without one simply skips that part of the turn.
    if (DObjGetBoneIndex(obj, scr_const.tag_aim, &bone))
        DObjSetControlTagAngles(obj, partBits, bone, body);
    if (DObjGetBoneIndex(obj, scr_const.tag_aim_animated, &bone))
        DObjSetControlTagAngles(obj, partBits, bone, body);
    if (DObjGetBoneIndex(obj, scr_const.tag_flash, &bone))
        DObjSetControlTagAngles(obj, partBits, bone, barrel);
}

bool Actor_IsTurretCloserThenCurrent(actor_s* actor, gentity_s* turret)
{
    const float* at = actor->ent->r.currentOrigin;
    return Dist2DSq(at, actor->pTurret->r.currentOrigin) < Dist2DSq(at, turret->r.currentOrigin);
}

bool turret_canuse(actor_s* actor, gentity_s* turret)
{
    // Tested before active, since a turret in use would otherwise be refused to the very actor who
    // is using it.
    if (Actor_IsUsingTurret(actor) && actor->pTurret == turret)
        return true;
    if (turret->active)
        return false;
    if (turret->pTurretInfo->flags & TURRET_FLAG_AUTO)
        return turret_canuse_auto(turret, actor);
    return turret_canuse_manual(turret, actor);
}

// Being less strict than the automatic test, this accepts the gun outright without an enemy or
// with one at least 256 units (65536 squared) from the actor. Only a closer enemy brings in the
// full test.
bool turret_canuse_manual(gentity_s* turret, actor_s* actor)
{
    sentient_s* enemy = Actor_GetTargetSentient(actor);
    if (!enemy)
        return true;
    float origin[3];
    Sentient_GetOrigin(enemy, origin);
    if (DistSq(actor->ent->r.currentOrigin, origin) >= 65536.0f)
        return true;
    return turret_canuse_auto(turret, actor);
}

bool turret_canuse_auto(gentity_s* turret, actor_s* actor)
{
    const TurretInfo* info = turret->pTurretInfo;
    if (Actor_IsUsingTurret(actor) && actor->pTurret != turret &&
        !Actor_IsTurretCloserThenCurrent(actor, turret))
        return false;
    sentient_s* enemy = Actor_GetTargetSentient(actor);
    if (!enemy)
        return true;
    // The knowledge table is indexed by the enemy's place in g_sentients, so the pointer must come
    // from that array.
    const sentient_info_t& known = actor->sentientInfo[enemy - g_sentients];
    // A sighting as old as the suppression time no longer counts against the gun: with 3000 ms,
    // one 3000 ms old accepts and one 2999 ms old goes on to the next tests.
    if (level.time - known.lastKnownPosTime >= info->suppressTime)
        return true;
    float origin[3];
    Sentient_GetOrigin(enemy, origin);
    if (DistSq(turret->r.currentOrigin, origin) >= info->maxRangeSquared)
        return true;
    // The enemy has moved 64 units or more, measured flat, from where the actor last knew it to
    // be.
    if (Dist2DSq(origin, known.vLastKnownPos) >= 4096.0f)
        return true;
    // A visible enemy is tested against the real arcs; for one out of sight the wider cone around
    // the turret's forward direction is enough.
    if (known.VisCache.bVisible)
    {
        float point[3];
        float muzzle[3];
        float local[2];
        if (turret_CanTargetSentient(turret, enemy, point, muzzle, local))
            return true;
    }
    else
    {
        float toEnemy[3] = {origin[0] - turret->r.currentOrigin[0], origin[1] - turret->r.currentOrigin[1],
                            origin[2] - turret->r.currentOrigin[2]};
        const float len = sqrtf(toEnemy[0] * toEnemy[0] + toEnemy[1] * toEnemy[1] + toEnemy[2] * toEnemy[2]);
        // An enemy exactly at the turret's origin leaves a zero vector here instead of dividing by
        // zero.
        if (len > 0.0f)
            for (float& c : toEnemy)
                c /= len;
        float forward[3];
        AngleVectors(turret->r.currentAngles, forward, nullptr, nullptr);
        if (toEnemy[0] * forward[0] + toEnemy[1] * forward[1] + toEnemy[2] * forward[2] >=
            info->forwardAngleDot)
            return true;
    }

    // The gun is worth manning only while the enemy cannot be seen from beside it.
    float weaponPos[3];
    float aimPos[3];
    if (!G_DObjGetWorldTagPos(turret, scr_const.tag_weapon, weaponPos) ||
        !G_DObjGetWorldTagPos(turret, scr_const.tag_aim, aimPos))
        return false;
    float out[2] = {weaponPos[0] - aimPos[0], weaponPos[1] - aimPos[1]};
    const float outLen = sqrtf(out[0] * out[0] + out[1] * out[1]);
    if (outLen > 0.0f)
    {
        out[0] /= outLen;
        out[1] /= outLen;
    }
    // A point 30 units past the weapon tag, away from the aim tag, at the height of the aim tag.
    const float point[3] = {weaponPos[0] + 30.0f * out[0], weaponPos[1] + 30.0f * out[1], aimPos[2]};
    float eye[3];
    Sentient_GetEyePosition(enemy, eye);
    // A nonzero trace means the view is blocked, so blocked is the answer that allows use.
    return turret_SightTrace(point, eye, actor->ent->s.number, enemy->ent->s.number);
}
