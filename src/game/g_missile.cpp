// A missile's flight step, its impacts and explosions, and the bounce of grenades.
#include "game/g_missile.h"

#include "ai/ai_actor.h"
#include "anim/xmodel_trace.h"
#include "bgame/bg_public.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/packed.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "ai/actor_local.h"
#include "game/g_combat.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_events.h"
#include "game/g_main.h"
#include "game/g_missile_steer.h"
#include "game/g_model.h"
#include "game/g_random.h"
#include "game/g_scr_entity.h"
#include "game/g_trace.h"
#include "game/g_trigger.h"
#include "game/g_weapon.h"
#include "game/g_weapon_launch.h"
#include "game_script/scr_const.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"

#include <cmath>

namespace
{
constexpr float STEP_SECONDS = 0.05f; // server-integrated flight step
// A contact probe starts this far off the surface and ends CONTACT_REACH behind it, 1.635 units in
// all. G_RunMissile uses the same sum to check that a resting missile still has its support, so
// the three numbers belong together.
constexpr float CONTACT_LIFT = 0.135f;
constexpr float CONTACT_REACH = 1.5f;
// The z of a unit normal: above 0.7 the surface leans less than about 45 degrees and counts as
// floor.
constexpr float FLOOR_NORMAL_Z = 0.7f;
// Units per second left after a bounce; below this, a missile on a floor comes to rest.
constexpr float REST_SPEED = 20.0f;
constexpr float HARD_BOUNCE_CHANGE = 100.0f;
constexpr float CRUMPLE_SPEED = 500.0f;
// Cosine of 45 degrees, compared with the angle between the incoming path and the surface normal.
constexpr float CRUMPLE_COS = 0.707f;
constexpr int SURF_TYPE_FLESH = 7;
constexpr int SURF_TYPE_GLASS = 9;
constexpr int SURF_TYPE_WATER = 20;
// A full flags word with just the surface type set: 0x700000 >> 20 is 7, the flesh type.
// CheckCrumpleMissile compares the whole word, so one more flag makes it something else.
constexpr int SURF_FLESH_ONLY = 0x700000;
constexpr int SURF_SKY_FLAG = 0x4;
constexpr int CONTENTS_SKY_BIT = 0x800;
constexpr int CONTENTS_WATER_BIT = 0x20;
constexpr int GRENADE_PING_MS = 250;
constexpr int SMOKE_AIRBORNE_MS = 60000;
constexpr int SMOKE_CLOUD_MS = 61000;
constexpr int EF_NODRAW_MODEL = 0x20;
constexpr int EF_TELEPORT_TOGGLE = 0x2;
constexpr int EF_FREE_AFTER_TIME2 = 0x4000;
constexpr int EF_TIMED_FRESH = 0x10;

int SurfType(const trace_t* trace)
{
    // The surface type sits in bits 20 to 24 of the flags, which gives 0..31. BounceMissile uses
    // the result as an index into the weapon's bounce tables.
    return (trace->surfaceFlags >> 20) & 0x1F;
}

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float Length(const float* v)
{
    return sqrtf(Dot(v, v));
}

void Copy(const float* in, float* out)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

void Lerp(const float* a, const float* b, float f, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + f * (b[i] - a[i]);
}

WeaponDef* WeapDef(const gentity_s* ent)
{
    return BG_GetWeaponDef(ent->s.weapon);
}

int HitTime(float fraction)
{
    // Maps a trace fraction onto the frame just simulated: with frames at 1000 and 1050, a
    // fraction of 0.5 gives 1025. The bounce and landing code evaluates trajectories at this time,
    // not at the frame's end.
    return level.previousTime +
           static_cast<int>(static_cast<float>(level.time - level.previousTime) * fraction);
}

gentity_s* Owner(const gentity_s* ent)
{
    return ent->r.ownerNum.isDefined() ? ent->r.ownerNum.ent() : nullptr;
}

gentity_s* Parent(const gentity_s* ent)
{
    return ent->parent.isDefined() ? ent->parent.ent() : nullptr;
}

// Without an owner the missile passes itself: its own box would otherwise stop every trace it starts.
int PassEntityNum(const gentity_s* ent)
{
    gentity_s* owner = Owner(ent);
    if (!owner)
        return ent->s.number;
    // A trace can pass just one entity. For an owner who is linked to a parent while this flag is
    // set, that one is the parent, so the parent does not stop the missile.
    if (owner->client && (owner->client->ps.eFlags & 0x4000) && owner->tagInfo && owner->tagInfo->parent)
        return owner->tagInfo->parent->s.number;
    return owner->s.number;
}

// Raises a script notify by name. The caller must have pushed exactly paramcount values with the
// Scr_Add functions beforehand.
void NotifyNamed(gentity_s* ent, const char* name, unsigned int paramcount)
{
    const unsigned int notify = SL_GetString(name, 0, SCRIPTINSTANCE_SERVER);
    // Holds the string reference for the length of the call; the destructor gives it back on every
    // way out of the scope, so repeated notifies do not pile up references.
    struct Release
    {
        unsigned int value;
        ~Release() { SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, value); }
    } release{notify};
    Scr_Notify(ent, static_cast<uint16_t>(notify), paramcount);
}

void NotifyDeath(gentity_s* ent, unsigned int paramcount)
{
    Scr_Notify(ent, scr_const.death, paramcount);
}

float AngleWrap180(float a)
{
    // The result lies in -180 up to but not including 180: 270 gives 0.75 - 1 = -0.25 turns, so
    // -90, and 180 itself gives -180.
    const float x = a / 360.0f;
    return 360.0f * (x - floorf(x + 0.5f));
}

// The deep-water test of an explosion: whether the water surface lies within missileWaterMaxDepth above
// the point, and if so its normal and point.
bool WaterSurfaceNear(const gentity_s* ent, const float* point, float* normal, float* surface)
{
    // The trace runs down from the maximum depth above the point. Starting inside water means the
    // surface is higher still, and an unobstructed trace means there is none on the way; both give
    // false and leave the outputs unwritten, so callers may read them only after true.
    const float start[3] = {point[0], point[1], point[2] + missileWaterMaxDepth->current.value};
    trace_t tr;
    G_TraceCapsule(&tr, start, vec3_origin, vec3_origin, point, ent->s.number, CONTENTS_WATER_BIT, nullptr,
                   0);
    if (tr.startsolid || tr.fraction >= 1.0f)
        return false;
    Copy(tr.normal.xyz(), normal);
    Lerp(start, point, tr.fraction, surface);
    return true;
}
} // namespace

float RunMissile_GetPerturbation(float value)
{
    return value;
}

// The missile's trace against the world and entities. A trace that begins in solid is turned into
// a hit at fraction 0 whose normal points back along the move, so the impact and bounce code has a
// direction to work with. The move must have a length; G_RunMissile drops steps under 0.001 before
// tracing.
void G_MissileTrace(trace_t* results, const float* start, const float* end, int passEntNum, int contentMask)
{
    G_LocationalTrace(results, start, end, passEntNum, contentMask, bulletPriorityMap);
    if (results->startsolid)
    {
        results->fraction = 0.0f;
        float back[3] = {start[0] - end[0], start[1] - end[1], start[2] - end[2]};
        Vec3NormalizeTo(back, results->normal.xyz());
    }
}

// Damages the glass that was hit and then replaces the trace with one that ignores it, so the
// missile meets whatever lies behind in the same step. The trace stays as it was if the world was
// hit, the entity takes no damage, the weapon deals none or the missile hardly moves. With
// predicted set, the damage is left out but the new trace is still made.
void Missile_PenetrateGlass(trace_t* results, gentity_s* ent, const float* start, const float* end,
                            int damage, bool predicted)
{
    const int hitNum = Trace_GetEntityHitId(results);
    if (hitNum >= ENTITYNUM_WORLD)
        return;
    gentity_s* hit = &g_entities[hitNum];
    if (!hit->takedamage || damage == 0)
        return;
    float velocity[3];
    BG_EvaluateTrajectoryDelta(&ent->s.lerp.pos, level.time, velocity);
    if (Dot(velocity, velocity) < 1.0f)
        return;
    if (!predicted)
        G_Damage(hit, ent, Owner(ent), velocity, ent->r.currentOrigin, damage, 0, MOD_IMPACT, ent->s.weapon,
                 static_cast<hitLocation_t>(results->partGroup), results->modelIndex, results->partName);
    // Contents of 0 hide the glass from the second trace. They must be put back right after it, or
    // the entity would stay without collision.
    const int contents = hit->r.contents;
    hit->r.contents = 0;
    gentity_s* owner = Owner(ent);
    G_MissileTrace(results, start, end, owner ? owner->s.number : ent->s.number, ent->clipmask);
    hit->r.contents = contents;
}

// The splash is a temporary entity of its own with a bounce event, so the missile flies on
// undisturbed. The trace has to be the one that hit the water, since its normal and surface type
// go into the event.
void RunMissile_CreateWaterSplash(const gentity_s* missile, const float* hitPos, const trace_t* trace)
{
    gentity_s* tent = G_TempEntity(hitPos, EV_GRENADE_BOUNCE);
    tent->s.eventParm = static_cast<uint16_t>(DirToByte(trace->normal.xyz()));
    tent->s.un1.eventParm2 = 0;
    tent->s.surfType = static_cast<uint8_t>(SurfType(trace));
    tent->s.otherEntityNum = static_cast<uint16_t>(missile->s.number);
    tent->s.weapon = missile->s.weapon;
}

void RunMissile_BroadcastActorEvents(gentity_s* missile)
{
    // Grenades, told apart by their handler's method of death, are announced at intervals, and
    // just those of an offhand class. Everything else is announced on each flight step.
    if (entityHandlers[missile->handler].methodOfDeath == MOD_GRENADE)
    {
        if (WeapDef(missile)->offhandClass != OFFHAND_CLASS_NONE &&
            level.time - missile->missile.timestamp >= GRENADE_PING_MS)
        {
            // The timestamp is renewed with each ping, so with 50 ms steps a grenade pings on
            // every fifth step.
            Actor_BroadcastPointEvent(missile, AI_EV_GRENADE_PING, -1, missile->r.currentOrigin, 0.0f);
            missile->missile.timestamp = level.time;
        }
        return;
    }
    Actor_BroadcastPointEvent(missile, AI_EV_PROJECTILE_PING, -1, missile->r.currentOrigin, 0.0f);
}

// Makes an unguided rocket wander. Once the first period has run out, it draws random turn rates,
// renews them each period and turns the flight direction a little on every step. Moving the
// position to TR_INTERPOLATE takes the rocket off its linear path, so from the next step on
// MissileTrajectory integrates it.
void RunMissile_Destabilize(gentity_s* missile)
{
    const WeaponDef* weapDef = WeapDef(missile);
    trajectory_t* pos = &missile->s.lerp.pos;
    // trTime doubles as the start of the current period and missile.time is its length in
    // milliseconds. Until the first period ends, the missile keeps its straight course through the
    // return below.
    if (pos->trTime + static_cast<int>(missile->missile.time) < level.time)
    {
        const float max = RunMissile_GetPerturbation(weapDef->destabilizationCurvatureMax);
        float rates[3];
        if (!(missile->flags & MISSILE_FL_DESTABILIZED))
        {
            // The first draw may turn either way on each axis.
            for (float& rate : rates)
                rate = max * G_flrand(-1.0f, 1.0f);
        }
        else
        {
            for (float& rate : rates)
                rate = max * G_flrand(0.0f, 1.0f);
            if (missile->missile.curvature[1] < 0.0f)
                rates[0] = -rates[0];
            if (missile->missile.curvature[0] > 0.0f)
                rates[1] = -rates[1];
        }
        Copy(rates, missile->missile.curvature);
        pos->trTime = level.time;
        missile->missile.time = 1000.0f * weapDef->destabilizationRateTime;
        missile->flags |= MISSILE_FL_DESTABILIZED;
    }
    else if (!(missile->flags & MISSILE_FL_DESTABILIZED))
        return;
    float angles[3];
    // The rates are degrees per second, so a rate of 10 turns the missile by half a degree in one
    // step.
    for (int i = 0; i < 3; ++i)
        angles[i] = missile->s.lerp.apos.trBase[i] + STEP_SECONDS * missile->missile.curvature[i];
    G_SetAngle(missile, angles);
    float forward[3];
    AngleVectors(angles, forward, nullptr, nullptr);
    // The velocity is rebuilt from the new direction at the weapon's full speed, so turning
    // neither slows nor speeds up the rocket.
    for (int i = 0; i < 3; ++i)
        pos->trDelta[i] = forward[i] * static_cast<float>(weapDef->iProjectileSpeed);
    // The integration in MissileTrajectory adds to trBase, so it has to hold the present position
    // before the type changes.
    Copy(missile->r.currentOrigin, pos->trBase);
    pos->trType = TR_INTERPOLATE;
    missile->s.lerp.apos.trType = TR_INTERPOLATE;
    Missile_ApplyAttractorsRepulsors(missile);
}

// Gives the position the missile wants to reach in this step, without any collision. Accelerating,
// curving or guided rockets are integrated step by step; other missiles are read from their
// trajectory. A missile outside the valid range is freed and result is left unwritten, so the
// caller must check that the entity is still a missile first.
void MissileTrajectory(gentity_s* ent, float* result)
{
    if (!BG_ValidateOrigin(ent->r.currentOrigin, 18, 17, SV_GetMapCenter()))
    {
        Com_Printf(15, "Removing missile at position  ( %f, %f, %f )\n", ent->r.currentOrigin[0],
                   ent->r.currentOrigin[1], ent->r.currentOrigin[2]);
        // The notify comes before the free, while the entity can still carry it.
        NotifyDeath(ent, 0);
        G_FreeEntity(ent);
        return;
    }
    const WeaponDef* weapDef = WeapDef(ent);
    trajectory_t* pos = &ent->s.lerp.pos;
    // The integrated path starts once the launch time has passed. Linear rockets, bombs and
    // missiles with another handler keep the closed-form trajectory at the end.
    if (ent->s.lerp.u.missile.launchTime < level.time && pos->trType != TR_LINEAR &&
        ent->handler == EH_ROCKET && weapDef->weapType != WEAPTYPE_BOMB)
    {
        if (weapDef->timeToAccelerate > 0.0f)
        {
            float forward[3];
            AngleVectors(ent->r.currentAngles, forward, nullptr, nullptr);
            const float v = Dot(forward, pos->trDelta);
            const float speed = static_cast<float>(weapDef->iProjectileSpeed);
            // Speed along the nose grows by an equal share each step: 1000 units per second over 2
            // seconds gives 25 per step. Above the target the gain is negative and brings it back
            // to exactly that speed.
            const float gain = v < speed ? STEP_SECONDS * speed / weapDef->timeToAccelerate : speed - v;
            for (int i = 0; i < 3; ++i)
                pos->trDelta[i] += forward[i] * gain;
        }
        if (weapDef->projectileCurvature > 0.0f)
        {
            // Curvature is a change of velocity per second here; RunMissile_Destabilize stores
            // turn rates in the same field.
            for (int i = 0; i < 3; ++i)
                pos->trDelta[i] += STEP_SECONDS * ent->missile.curvature[i];
        }
        GuidedMissileSteering(ent);
        // During its soft launch a Javelin follows the plain trajectory, and trBase must stay its
        // starting point. In the other branch trBase is the running position.
        if (weapDef->guidedMissileType == MISSILE_GUIDANCE_JAVELIN &&
            ent->missile.stage == MISSILESTAGE_SOFTLAUNCH)
            BG_EvaluateTrajectory(pos, level.time, result);
        else
        {
            for (int i = 0; i < 3; ++i)
                pos->trBase[i] += STEP_SECONDS * pos->trDelta[i];
            Copy(pos->trBase, result);
        }
        // The model turns to face the velocity once steering is allowed. The type is set after
        // G_SetAngle so that TR_INTERPOLATE is what remains, because this test needs it again on
        // the next step.
        if (ent->s.lerp.apos.trType == TR_INTERPOLATE && MissileIsReadyForSteering(ent))
        {
            vectoangles(pos->trDelta, ent->r.currentAngles);
            G_SetAngle(ent, ent->r.currentAngles);
            ent->s.lerp.apos.trType = TR_INTERPOLATE;
        }
        return;
    }
    BG_EvaluateTrajectory(pos, level.time, result);
}

// One server frame of a missile: check its support, get the wanted position from
// MissileTrajectory, trace towards it, deal with water and glass, settle on a nearby surface, then
// hand a hit to MissileImpact and run the think function. Both MissileTrajectory and MissileImpact
// can end the missile, so its entity type is checked again after each.
void G_RunMissile(gentity_s* ent)
{
    const int passEntNum = PassEntityNum(ent);
    RunMissile_BroadcastActorEvents(ent);
    WeaponDef* weapDef = WeapDef(ent);
    trajectory_t* pos = &ent->s.lerp.pos;
    const int ground = ent->s.groundEntityNum;
    // Stuck to a vehicle, the missile takes over the vehicle's trajectory type and does no flight
    // or trace of its own; its think function still runs, so a fuse goes on burning.
    if (ground != ENTITYNUM_WORLD && ground != ENTITYNUM_NONE && weapDef->stickiness == WEAPSTICKINESS_ALL &&
        g_entities[ground].scr_vehicle)
    {
        pos->trType = g_entities[ground].s.lerp.pos.trType;
        G_RunThink(ent);
        SV_LinkEntity(ent);
        return;
    }
    trace_t tr;
    // A missile at rest on something other than the world looks for its support each frame. It
    // rests 1.5 units off the surface, so the probe reaches 0.135 past it; a trace that hits
    // nothing means the support has gone, and the missile falls from standstill.
    if (pos->trType == TR_STATIONARY && ground != ENTITYNUM_WORLD)
    {
        float below[3];
        for (int i = 0; i < 3; ++i)
            below[i] = ent->r.currentOrigin[i] - 1.635f * ent->missile.surfaceNormal[i];
        G_MissileTrace(&tr, ent->r.currentOrigin, below, passEntNum, ent->clipmask);
        if (tr.fraction == 1.0f)
        {
            pos->trType = TR_GRAVITY;
            pos->trTime = level.time;
            pos->trDuration = 0;
            Copy(ent->r.currentOrigin, pos->trBase);
            pos->trDelta[0] = pos->trDelta[1] = pos->trDelta[2] = 0.0f;
        }
    }
    float oldOrigin[3];
    Copy(ent->r.currentOrigin, oldOrigin);
    float origin[3];
    MissileTrajectory(ent, origin);
    if (ent->s.eType != ET_MISSILE)
        return;
    float dir[3] = {origin[0] - ent->r.currentOrigin[0], origin[1] - ent->r.currentOrigin[1],
                    origin[2] - ent->r.currentOrigin[2]};
    const float dist = Vec3NormalizeTo(dir, dir);
    // Too short a step gives no usable direction. This is the usual case for a missile at rest,
    // whose think function is all that is left to run.
    if (dist < 0.001f)
    {
        G_RunThink(ent);
        return;
    }
    int mask = ent->clipmask;
    // Water joins the trace just for a step of more than 20 units that begins outside it, so slow
    // or submerged missiles are not stopped at the surface.
    if (dist > 20.0f &&
        !(SV_PointContents(ent->r.currentOrigin, -1, CONTENTS_WATER_BIT) & CONTENTS_WATER_BIT))
        mask |= CONTENTS_WATER_BIT;
    G_MissileTrace(&tr, ent->r.currentOrigin, origin, passEntNum, mask);
    if (SurfType(&tr) == SURF_TYPE_WATER)
    {
        float hitPos[3];
        Lerp(ent->r.currentOrigin, origin, tr.fraction, hitPos);
        RunMissile_CreateWaterSplash(ent, hitPos, &tr);
        // The splash is made, so the step is traced again without water; otherwise the surface
        // would count as an impact.
        G_MissileTrace(&tr, ent->r.currentOrigin, origin, passEntNum, ent->clipmask);
    }
    // Under water the trajectory restarts on every step from the stored velocity, halved: 400
    // becomes 200, then 100. Gravity acts for one step at a time, because its share is not carried
    // into trDelta.
    if (weapDef->weapType == WEAPTYPE_GRENADE && origin[2] <= SV_GetWaterHeight(origin))
    {
        pos->trType = TR_GRAVITY;
        pos->trTime = level.time;
        pos->trDuration = 0;
        Copy(origin, pos->trBase);
        for (int i = 0; i < 3; ++i)
        {
            pos->trDelta[i] *= 0.5f;
            ent->s.lerp.apos.trDelta[i] *= 0.5f;
        }
        // A fire grenade goes off as soon as it is under water, even if the trace hit nothing;
        // MissileImpact decides there what becomes of it.
        if (weapDef->projExplosion == WEAPPROJEXP_FIRE)
        {
            float end[3];
            Lerp(ent->r.currentOrigin, origin, tr.fraction, end);
            Copy(end, ent->r.currentOrigin);
            MissileImpact(ent, &tr, dir, end);
            return;
        }
    }
    if (SurfType(&tr) == SURF_TYPE_GLASS)
        Missile_PenetrateGlass(&tr, ent, ent->r.currentOrigin, origin, weapDef->damage, false);
    float endpos[3];
    Lerp(ent->r.currentOrigin, origin, tr.fraction, endpos);
    Copy(endpos, ent->r.currentOrigin);
    if (ent->s.lerp.eFlags & MISSILE_EF_BOUNCE)
    {
        const bool floorHit = tr.normal[2] > FLOOR_NORMAL_Z;
        // Decides how the surface is probed: sticky missiles along the normal of what they hit,
        // others straight down. The ground kinds stick just to floors.
        const bool sticky = weapDef->stickiness == WEAPSTICKINESS_ALL ||
                            ((weapDef->stickiness == WEAPSTICKINESS_GROUND ||
                              weapDef->stickiness == WEAPSTICKINESS_GROUND_WITH_YAW) &&
                             floorHit);
        trace_t contact;
        if (sticky && tr.fraction < 1.0f)
        {
            float start[3];
            float end[3];
            for (int i = 0; i < 3; ++i)
            {
                // The probe crosses the surface from just outside to 1.5 units inside, which gives
                // a firm contact for the missile to settle on.
                start[i] = endpos[i] + CONTACT_LIFT * tr.normal[i];
                end[i] = endpos[i] - CONTACT_REACH * tr.normal[i];
            }
            G_MissileTrace(&contact, start, end, passEntNum, ent->clipmask);
            if (contact.fraction != 1.0f)
            {
                // From here tr is the probe's trace, so its fraction is a share of the 1.635 units
                // and no longer of the flight step; endpos is worked out anew to match.
                tr = contact;
                float point[3];
                Lerp(start, end, contact.fraction, point);
                for (int i = 0; i < 3; ++i)
                {
                    // This keeps the missile 1.5 units off the surface. With a floor at z 0 the
                    // probe ends at -1.5 and hits at 0, so the offset is 1.5 and the missile is
                    // placed at 1.5. trBase moves by the same amount, to keep the trajectory in
                    // line with the entity.
                    const float offset = point[i] - end[i];
                    pos->trBase[i] += offset;
                    ent->r.currentOrigin[i] = point[i] + offset;
                }
                Copy(point, endpos);
            }
        }
        else if (!sticky && (tr.fraction == 1.0f || floorHit))
        {
            // Also done when the step hit nothing, so a missile skimming within 1.5 units of the
            // floor gets a contact and can lose speed or come to rest. A hit on a wall skips this,
            // since the floor would replace the wall's normal.
            const float start[3] = {endpos[0], endpos[1], endpos[2] + CONTACT_LIFT};
            const float end[3] = {endpos[0], endpos[1], endpos[2] - CONTACT_REACH};
            G_MissileTrace(&contact, start, end, passEntNum, ent->clipmask);
            if (contact.fraction != 1.0f)
            {
                tr = contact;
                Lerp(start, end, contact.fraction, endpos);
                pos->trBase[2] += (endpos[2] + CONTACT_REACH) - ent->r.currentOrigin[2];
                ent->r.currentOrigin[0] = endpos[0];
                ent->r.currentOrigin[1] = endpos[1];
                ent->r.currentOrigin[2] = endpos[2] + CONTACT_REACH;
            }
        }
    }
    SV_LinkEntity(ent);
    if (weapDef->iProjectileActivateDist > 0)
    {
        const float moved[3] = {endpos[0] - oldOrigin[0], endpos[1] - oldOrigin[1], endpos[2] - oldOrigin[2]};
        // Adds up the path flown, bounces included, and not the distance from the launcher.
        // GrenadeDud compares the sum with the weapon's activation distance.
        ent->missile.travelDist += Length(moved);
    }
    if (entityHandlers[ent->handler].methodOfDeath == MOD_GRENADE)
        G_GrenadeTouchTriggerDamage(ent, oldOrigin, ent->r.currentOrigin, weapDef->iExplosionInnerDamage,
                                    MOD_GRENADE);
    if (tr.fraction == 1.0f)
    {
        // Moving with nothing touched means airborne. A resting missile has no velocity and keeps
        // its ground entity. G_ExplodeMissile relies on this to tell whether a smoke grenade has
        // landed.
        if (pos->trDelta[0] != 0.0f || pos->trDelta[1] != 0.0f || pos->trDelta[2] != 0.0f)
            ent->s.groundEntityNum = ENTITYNUM_NONE;
        // Only a rocket's path is integrated by the server; a grenade-handled projectile (a launcher's
        // grenade) put on an integrated path would hang where it is.
        if (weapDef->weapType == WEAPTYPE_PROJECTILE && !(ent->flags & MISSILE_FL_STABLE) &&
            weapDef->guidedMissileType == MISSILE_GUIDANCE_NONE && ent->handler == EH_ROCKET)
            RunMissile_Destabilize(ent);
    }
    else
    {
        // Sky is no obstacle: the missile goes on to the end of its full step without an impact.
        if ((tr.surfaceFlags & SURF_SKY_FLAG) || (tr.contents & CONTENTS_SKY_BIT))
        {
            Copy(origin, ent->r.currentOrigin);
            return;
        }
        MissileImpact(ent, &tr, dir, endpos);
        // An explosion turns the entity into a general one that just carries the event, and its
        // think function must not run as a missile's. After a bounce it is still a missile and
        // goes on to think.
        if (ent->s.eType != ET_MISSILE)
            return;
    }
    G_RunThink(ent);
}

// ---- impact and explosion ------------------------------------------------------------------------------

bool GrenadeDud(gentity_s* ent, WeaponDef* weapDef)
{
    // With an activation distance of 256, a missile that has flown 200 units is a dud. A distance
    // of 0 turns the check off.
    return weapDef->iProjectileActivateDist > 0 &&
           ent->missile.travelDist < static_cast<float>(weapDef->iProjectileActivateDist);
}

// Tells whether a projectile breaks up instead of bouncing: on plain flesh at any speed, elsewhere
// at 500 units per second or more and within 45 degrees of head-on. The speed is tested first,
// which also keeps the division away from zero.
bool CheckCrumpleMissile(gentity_s* ent, trace_t* trace)
{
    if (WeapDef(ent)->weapType != WEAPTYPE_PROJECTILE)
        return false;
    if (trace->surfaceFlags == SURF_FLESH_ONLY)
        return true;
    float v[3];
    BG_EvaluateTrajectoryDelta(&ent->s.lerp.pos, HitTime(trace->fraction), v);
    const float speed = Length(v);
    return speed >= CRUMPLE_SPEED && -Dot(v, trace->normal.xyz()) / speed > CRUMPLE_COS;
}

int GetSplashMethodOfDeath(gentity_s* ent)
{
    const int mod = entityHandlers[ent->handler].splashMethodOfDeath;
    // Heavy explosives thrown as grenades are reported as explosives; other weapons use their
    // handler's entry.
    if (mod == MOD_GRENADE_SPLASH && WeapDef(ent)->projExplosion == WEAPPROJEXP_HEAVY)
        return MOD_EXPLOSIVE;
    return mod;
}

void G_TimedObjectThink(gentity_s* ent)
{
    // Runs once, a millisecond or more after the smoke or fire object was made, so the flag marks
    // just the object's first moment.
    ent->s.lerp.eFlags &= ~EF_TIMED_FRESH;
}

namespace
{
bool IsJavelin(const gentity_s* ent)
{
    return ent->s.eType == ET_MISSILE && WeapDef(ent)->guidedMissileType == MISSILE_GUIDANCE_JAVELIN;
}

void SendBounceEvent(gentity_s* ent, const trace_t* trace)
{
    G_AddEvent(ent, EV_GRENADE_BOUNCE, static_cast<unsigned int>(SurfType(trace)));
}

float ConeCos(const WeaponDef* weapDef)
{
    // Cosine of the damage cone: 60 degrees gives 0.5. From 180 up it is fixed at -1, which takes
    // in every direction; beyond 180 the cosine would rise again and narrow the cone.
    return weapDef->damageConeAngle < 180.0f ? cosf(weapDef->damageConeAngle * DEG2RAD_F) : -1.0f;
}
} // namespace

// Decides what a hit does: bounce, or damage and explode. A bounce returns early and leaves a live
// missile. Otherwise the entity gives its death notify, becomes a hidden general entity at the
// impact point to carry the explosion event, and is freed afterwards.
void MissileImpact(gentity_s* ent, trace_t* trace, float* dir, float* endpos)
{
    WeaponDef* weapDef = WeapDef(ent);
    const int otherNum = Trace_GetEntityHitId(trace);
    gentity_s* other = &g_entities[otherNum];
    bool explode = weapDef->bProjImpactExplode != 0;
    int kind = weapDef->projExplosion;
    int damage = weapDef->damage;
    ent->s.surfType = static_cast<uint8_t>(SurfType(trace));
    // A missile that has not flown far enough, or a Javelin still in its soft launch, does not
    // explode. It deals its direct hit as an impact and then bounces or ends as a dud.
    const bool dud =
        GrenadeDud(ent, weapDef) || (IsJavelin(ent) && ent->missile.stage == MISSILESTAGE_SOFTLAUNCH);
    int mod;
    if (dud)
    {
        kind = WEAPPROJEXP_DUD;
        explode = false;
        ent->missile.travelDist = MISSILE_DUD_DIST;
        mod = MOD_IMPACT;
    }
    else
        mod = explode ? entityHandlers[ent->handler].methodOfDeath : MOD_IMPACT;
    // The body part matters for a direct hit; an explosion is not tied to one.
    const hitLocation_t hitLoc =
        mod == MOD_IMPACT ? static_cast<hitLocation_t>(trace->partGroup) : HITLOC_NONE;
    gentity_s* owner = Owner(ent);
    if (owner)
        Actor_BroadcastLineEvent(owner, AI_EV_PROJECTILE_IMPACT, 0, owner->s.lerp.pos.trBase, endpos, 0.0f);
    // A bouncing missile that neither explodes nor crumples takes this way out before any direct
    // damage is dealt.
    if ((ent->s.lerp.eFlags & MISSILE_EF_BOUNCE) && !explode && !CheckCrumpleMissile(ent, trace))
    {
        if (BounceMissile(ent, trace) && !trace->startsolid)
            SendBounceEvent(ent, trace);
        // A dud that has just come to rest is finished: it sends the change to a dud and is freed
        // once the event is out.
        if (dud && ent->s.lerp.pos.trType == TR_STATIONARY)
        {
            G_AddEvent(ent, EV_CHANGE_TO_DUD, static_cast<unsigned int>(DirToByte(trace->normal.xyz())));
            G_FreeEntityAfterEvent(ent);
        }
        return;
    }
    float waterNormal[3] = {0.0f, 0.0f, 1.0f};
    float waterPoint[3];
    Copy(ent->r.currentOrigin, waterPoint);
    bool inWater = false;
    const float waterHeight = SV_GetWaterHeight(ent->r.currentOrigin);
    // Two tests for water: the height of the water at this place, which also gives the surface
    // point, or else the contents at the missile's position.
    if (ent->r.currentOrigin[2] <= waterHeight)
    {
        inWater = true;
        waterPoint[2] = waterHeight;
    }
    else if (SV_PointContents(ent->r.currentOrigin, -1, CONTENTS_WATER_BIT) & CONTENTS_WATER_BIT)
        inWater = true;
    // Water puts out a fire weapon, so its direct damage goes too.
    if (inWater && kind == WEAPPROJEXP_FIRE)
        damage = 0;
    bool hitClient = false;
    if (other->takedamage)
    {
        if (damage != 0)
        {
            hitClient = LogAccuracyHit(other, owner ? owner : &g_entities[ENTITYNUM_NONE]);
            float velocity[3];
            BG_EvaluateTrajectoryDelta(&ent->s.lerp.pos, level.time, velocity);
            // The damage needs a direction, so a missile without velocity is treated as pushing
            // straight up.
            if (velocity[0] == 0.0f && velocity[1] == 0.0f && velocity[2] == 0.0f)
                velocity[2] = 1.0f;
            // A grenade or mine that merely rolls against someone does no direct damage; fire
            // weapons are exempt from this speed limit.
            const bool slowGrenade =
                (weapDef->weapType == WEAPTYPE_GRENADE || weapDef->weapType == WEAPTYPE_MINE) &&
                kind != WEAPPROJEXP_FIRE && Length(velocity) <= g_minGrenadeDamageSpeed->current.value;
            if (!slowGrenade)
                G_Damage(other, ent, owner, velocity, ent->r.currentOrigin, damage,
                         weapDef->armorPiercing ? 2 : 0, mod, ent->s.weapon, hitLoc, trace->modelIndex,
                         trace->partName);
        }
        if (!explode)
        {
            // A living target without surface flags counts as flesh, so a projectile crumples on
            // it and a bounce uses the flesh factors.
            if (other->sentient && trace->surfaceFlags == 0)
                trace->surfaceFlags = SURF_FLESH_ONLY;
            if (!CheckCrumpleMissile(ent, trace))
            {
                if (BounceMissile(ent, trace) && !trace->startsolid)
                    SendBounceEvent(ent, trace);
                return;
            }
        }
    }
    if (damage != 0)
        G_CheckHitTriggerDamage(owner ? owner : &g_entities[ENTITYNUM_WORLD], ent->r.currentOrigin, endpos,
                                damage, mod);
    // A hit on a client or on a named model part picks the explosion events without surface marks.
    const bool onCharacter = hitClient || trace->partName != 0;
    bool visible = true;
    // An explosion too far below the surface has no visible effect. Fire skips the test because it
    // has its own event for water.
    if (inWater && kind != WEAPPROJEXP_FIRE)
        visible = WaterSurfaceNear(ent, endpos, waterNormal, waterPoint);
    float normal[3];
    // The effect faces along the water surface if there is one, straight up for a Javelin's top
    // attack on its own target or a weapon that demands it, and otherwise along the surface that
    // was hit.
    if (inWater && visible)
        Copy(waterNormal, normal);
    else if ((IsJavelin(ent) && ent->missile.flightMode == MISSILEFLIGHTMODE_TOP &&
              ent->missileTargetEnt.isDefined() && ent->missileTargetEnt.ent() == other) ||
             weapDef->projExplosionEffectForceNormalUp)
    {
        normal[0] = normal[1] = 0.0f;
        normal[2] = 1.0f;
    }
    else
        Copy(trace->normal.xyz(), normal);
    const unsigned int dirByte = static_cast<unsigned int>(DirToByte(normal));
    gentity_s* blob = nullptr;
    bool radiusDamage = explode;
    bool stayAtEnd = false;
    // Too deep to be seen: a dud event replaces the explosion's, while the radius damage further
    // down still applies.
    if (inWater && !visible && kind != WEAPPROJEXP_FIRE)
        G_AddEvent(ent, EV_DUD_EXPLODE, dirByte);
    else
    {
        switch (kind)
        {
        case WEAPPROJEXP_GRENADE:
        case WEAPPROJEXP_HEAVY:
            G_AddEvent(ent, EV_GRENADE_EXPLODE, dirByte);
            break;
        case WEAPPROJEXP_ROCKET:
            G_AddEvent(ent, onCharacter ? EV_ROCKET_EXPLODE_NOMARKS : EV_ROCKET_EXPLODE, dirByte);
            break;
        case WEAPPROJEXP_NONE:
            G_AddEvent(ent, onCharacter ? EV_CUSTOM_EXPLODE_NOMARKS : EV_CUSTOM_EXPLODE, dirByte);
            break;
        case WEAPPROJEXP_FLASHBANG:
            G_AddEvent(ent, EV_FLASHBANG_EXPLODE, dirByte);
            break;
        case WEAPPROJEXP_DUD:
            if (IsJavelin(ent))
            {
                // A Javelin dud points its effect back along its flight path, not along the
                // surface.
                float back[3] = {-ent->s.lerp.pos.trDelta[0], -ent->s.lerp.pos.trDelta[1],
                                 -ent->s.lerp.pos.trDelta[2]};
                Vec3NormalizeTo(back, back);
                G_AddEvent(ent, EV_DUD_IMPACT, static_cast<unsigned int>(DirToByte(back)));
            }
            else
                G_AddEvent(ent, EV_DUD_EXPLODE, dirByte);
            break;
        case WEAPPROJEXP_FIRE:
            if (!inWater)
            {
                Weapon_Napalm_Flame(ent, trace, missileMolotovBlobNum->current.integer);
                G_AddEvent(ent, EV_FIRE_EXPLODE, dirByte);
            }
            else
            {
                // In water the fire weapon floats: no radius damage, and the entity stays at the
                // impact point and is not raised to the surface.
                G_AddEvent(ent, EV_MOLOTOV_FLOAT, dirByte);
                radiusDamage = false;
                stayAtEnd = true;
            }
            break;
        case WEAPPROJEXP_NAPALMBLOB:
        {
            // The blob outlives the missile as an entity of its own. It carries the fire event and
            // its end time, and the missile is freed at the bottom without an event.
            blob = G_Spawn();
            blob->s.eType = ET_GENERAL;
            blob->s.lerp.eFlags |= EF_NODRAW_MODEL;
            blob->s.weapon = ent->s.weapon;
            blob->s.weaponModel = ent->s.weaponModel;
            blob->r.contents = ent->r.contents;
            G_SetOrigin(blob, endpos);
            G_BroadcastEntity(blob);
            G_AddEvent(blob, EV_FIRE_EXPLODE, dirByte);
            float whole[3];
            // Cuts the fractions off towards zero: 12.7 becomes 12 and -12.7 becomes -12.
            for (int i = 0; i < 3; ++i)
                whole[i] = truncf(blob->r.currentOrigin[i]);
            G_SetOrigin(blob, whole);
            blob->s.lerp.eFlags |= EF_FREE_AFTER_TIME2;
            blob->s.lerp.u.customExplode.startTime = level.time;
            // The console variable is in seconds: 4.5 gives an end time 4500 ms from now.
            blob->s.time2 = level.time + static_cast<int>(1000.0f * missileMolotovBlobTime->current.value);
            blob->s.lerp.eFlags |= EF_TIMED_FRESH;
            blob->handler = EH_TIMED_OBJECT;
            blob->nextthink = level.time + 1;
            break;
        }
        default: // smoke: no event
            break;
        }
    }
    ent->s.surfType = static_cast<uint8_t>(inWater ? SURF_TYPE_WATER : SurfType(trace));
    // Scripts get the owner as the notify's argument if there is one; the count must match what
    // was pushed.
    if (owner)
    {
        Scr_AddEntity(owner);
        NotifyDeath(ent, 1);
    }
    else
        NotifyDeath(ent, 0);
    ent->s.eType = ET_GENERAL;
    // Flipped and not set, so that the flag differs from its former value whatever that was, as
    // the origin is about to jump.
    ent->s.lerp.eFlags ^= EF_TELEPORT_TOGGLE;
    ent->s.lerp.eFlags |= EF_NODRAW_MODEL;
    G_SetOrigin(ent, inWater && visible && !stayAtEnd ? waterPoint : endpos);
    gentity_s* parent = Parent(ent);
    // Without a parent there is neither radius damage nor the notify. The blast is centred on the
    // impact point, even if the visible effect was moved up to the water surface.
    if (radiusDamage && weapDef->iExplosionInnerDamage != 0 && parent)
    {
        G_RadiusDamage(endpos, ent, parent, static_cast<float>(weapDef->iExplosionInnerDamage),
                       static_cast<float>(weapDef->iExplosionOuterDamage),
                       static_cast<float>(weapDef->iExplosionRadius), ConeCos(weapDef), dir, other,
                       GetSplashMethodOfDeath(ent), ent->s.weapon);
        Scr_AddInt(weapDef->iExplosionRadius, SCRIPTINSTANCE_SERVER);
        Scr_AddVector(endpos, SCRIPTINSTANCE_SERVER);
        Scr_AddString(weapDef->szInternalName, SCRIPTINSTANCE_SERVER);
        NotifyNamed(parent, "projectile_impact", 3);
    }
    if (kind == WEAPPROJEXP_FLASHBANG)
        G_FlashbangBlast(endpos, static_cast<float>(weapDef->iExplosionRadius),
                         static_cast<float>(weapDef->iExplosionRadiusMin), parent, ent->missile.team);
    if (blob)
    {
        G_FreeEntity(ent);
        SV_LinkEntity(blob);
        return;
    }
    G_FreeEntityAfterEvent(ent);
    SV_LinkEntity(ent);
}

// Sets a missile off where it is, without an impact: in flight, at rest or still in an actor's
// hand. The effect goes to a separate entity, because the missile itself is freed at the end. The
// damage does not depend on that effect, so an explosion too deep in water to be seen still hurts.
void G_ExplodeMissile(gentity_s* ent)
{
    WeaponDef* weapDef = WeapDef(ent);
    // A smoke grenade waits until it has landed. One that finds no ground within a minute of its
    // birth is removed without smoke.
    if (weapDef->offhandClass == OFFHAND_CLASS_SMOKE_GRENADE && ent->s.groundEntityNum == ENTITYNUM_NONE)
    {
        if (level.time - ent->missile.timeOfBirth > SMOKE_AIRBORNE_MS)
        {
            NotifyDeath(ent, 0);
            G_FreeEntity(ent);
            return;
        }
        ent->nextthink = 50;
        return;
    }
    const bool inHand = ent->activator && ent->activator->actor && (ent->r.svFlags & 0x1);
    const unsigned int tagInHand = SL_GetString("tag_inhand", 0, SCRIPTINSTANCE_SERVER);
    struct Release
    {
        unsigned int value;
        ~Release() { SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, value); }
    } release{tagInHand};
    float position[3];
    // A grenade still held goes off at the hand's tag, since its own trajectory does not follow
    // the hand.
    if (inHand)
        G_DObjGetWorldTagPos_CheckTagExists(ent->activator, tagInHand, position);
    else
        BG_EvaluateTrajectory(&ent->s.lerp.pos, level.time, position);
    for (float& p : position)
        p = truncf(p);
    if (!BG_ValidateOrigin(position, 18, 17, SV_GetMapCenter()))
    {
        G_FreeEntity(ent);
        return;
    }
    G_SetOrigin(ent, position);
    if (inHand)
    {
        // The grenade leaves the hand: its flag is cleared and the model attached to the actor is
        // taken off, or the actor would go on holding it.
        ent->r.svFlags &= ~0x1;
        G_EntDetach(ent->activator, XModelGetName(weapDef->worldModel[ent->s.weaponModel]), tagInHand);
    }
    if (weapDef->weapType == WEAPTYPE_GRENADE || weapDef->weapType == WEAPTYPE_MINE)
        Actor_DissociateGrenade(ent);
    float waterNormal[3] = {0.0f, 0.0f, 1.0f};
    float waterPoint[3];
    const bool inWater = SV_PointContents(ent->r.currentOrigin, -1, CONTENTS_WATER_BIT) & CONTENTS_WATER_BIT;
    bool visible = true;
    if (inWater)
        visible = WaterSurfaceNear(ent, ent->r.currentOrigin, waterNormal, waterPoint);
    ent->s.lerp.eFlags |= EF_NODRAW_MODEL;
    Scr_AddVector(ent->r.currentOrigin, SCRIPTINSTANCE_SERVER);
    NotifyNamed(ent, "explode", 1);
    gentity_s* event = nullptr;
    if (visible)
    {
        event = G_Spawn();
        event->s.eType = ET_GENERAL;
        event->s.lerp.eFlags |= EF_NODRAW_MODEL;
        event->s.weapon = ent->s.weapon;
        event->s.weaponModel = ent->s.weaponModel;
        event->r.contents = ent->r.contents;
        G_BroadcastEntity(event);
        float normal[3];
        if (inWater)
        {
            G_SetOrigin(event, waterPoint);
            event->s.surfType = SURF_TYPE_WATER;
            Copy(waterNormal, normal);
        }
        else
        {
            G_SetOrigin(event, ent->r.currentOrigin);
            float end[3];
            // The effect takes its normal and surface type from a trace 16 units long: into the
            // surface the missile sticks to, which may be a wall, or else straight down.
            const bool alongSurface =
                weapDef->stickiness == WEAPSTICKINESS_ALL && ent->s.groundEntityNum != ENTITYNUM_NONE;
            for (int i = 0; i < 3; ++i)
                end[i] = ent->r.currentOrigin[i] -
                         16.0f * (alongSurface ? ent->missile.surfaceNormal[i] : (i == 2 ? 1.0f : 0.0f));
            trace_t tr;
            G_TraceCapsule(&tr, ent->r.currentOrigin, vec3_origin, vec3_origin, end, ent->s.number, 0x811,
                           nullptr, 0);
            if (weapDef->projExplosionEffectForceNormalUp)
            {
                normal[0] = normal[1] = 0.0f;
                normal[2] = 1.0f;
            }
            else
                Copy(tr.normal.xyz(), normal);
            event->s.surfType = static_cast<uint8_t>(SurfType(&tr));
        }
        const unsigned int dirByte = static_cast<unsigned int>(DirToByte(normal));
        switch (weapDef->projExplosion)
        {
        case WEAPPROJEXP_GRENADE:
        case WEAPPROJEXP_HEAVY:
            G_AddEvent(event, EV_GRENADE_EXPLODE, dirByte);
            break;
        case WEAPPROJEXP_ROCKET:
            G_AddEvent(event, EV_ROCKET_EXPLODE, dirByte);
            break;
        case WEAPPROJEXP_FLASHBANG:
            G_AddEvent(event, EV_FLASHBANG_EXPLODE, dirByte);
            break;
        default:
            G_AddEvent(event, EV_CUSTOM_EXPLODE, dirByte);
            event->s.lerp.u.customExplode.startTime = level.time;
            break;
        }
        // A smoke cloud keeps its entity for 61 seconds as a timed object, so it must not be freed
        // after its event as the others are.
        if (weapDef->projExplosion == WEAPPROJEXP_SMOKE && weapDef->projExplosionEffect)
        {
            float whole[3];
            for (int i = 0; i < 3; ++i)
                whole[i] = truncf(event->r.currentOrigin[i]);
            G_SetOrigin(event, whole);
            event->s.lerp.eFlags |= EF_FREE_AFTER_TIME2 | EF_TIMED_FRESH;
            event->s.lerp.u.customExplode.startTime = level.time;
            event->s.time2 = level.time + SMOKE_CLOUD_MS;
            event->handler = EH_TIMED_OBJECT;
            event->nextthink = level.time + 1;
            Com_Printf(15, "Sending smoke grenade that starts at %i and is at ( %f, %f, %f )\n", level.time,
                       event->r.currentOrigin[0], event->r.currentOrigin[1], event->r.currentOrigin[2]);
        }
        else
            G_FreeEntityAfterEvent(event);
    }
    gentity_s* parent = Parent(ent);
    if (weapDef->iExplosionInnerDamage != 0)
    {
        float forward[3];
        AngleVectors(ent->r.currentAngles, forward, nullptr, nullptr);
        // Unlike on impact, the blast goes ahead without a parent, and its cone follows the way
        // the missile faces.
        G_RadiusDamage(ent->r.currentOrigin, ent, parent, static_cast<float>(weapDef->iExplosionInnerDamage),
                       static_cast<float>(weapDef->iExplosionOuterDamage),
                       static_cast<float>(weapDef->iExplosionRadius), ConeCos(weapDef), forward, ent,
                       GetSplashMethodOfDeath(ent), ent->s.weapon);
    }
    if (weapDef->projExplosion == WEAPPROJEXP_FLASHBANG)
        G_FlashbangBlast(ent->r.currentOrigin, static_cast<float>(weapDef->iExplosionRadius),
                         static_cast<float>(weapDef->iExplosionRadiusMin), parent, ent->missile.team);
    if (event)
        SV_LinkEntity(event);
    NotifyDeath(ent, 0);
    G_FreeEntity(ent);
}

// ---- bounce and landing --------------------------------------------------------------------------------

void MissileLandAngles(gentity_s* ent, trace_t* trace, float* vAngles, int bForceAlign)
{
    trajectory_t* apos = &ent->s.lerp.apos;
    const int hitTime = HitTime(trace->fraction);
    BG_EvaluateTrajectory(apos, hitTime, vAngles);
    const float* normal = trace->normal.xyz();
    // Walls and ceilings give no surface to lie on. A free bounce just changes the spin by a
    // random -63 to 64.
    if (normal[2] <= 0.1f)
    {
        if (!bForceAlign)
            apos->trDelta[0] =
                AngleNormalize360(apos->trDelta[0] + static_cast<float>((G_rand() & 127) - 63));
        return;
    }
    const float surfacePitch = PitchForYawOnNormal(vAngles[1], normal);
    const float delta = fabsf(AngleWrap180(surfacePitch - vAngles[0]));
    if (!bForceAlign)
    {
        Copy(vAngles, apos->trBase);
        apos->trTime = hitTime;
        apos->trDelta[0] *= 0.85f + 0.3f * G_random();
        // Within 80 degrees of the surface the tumble turns round, as if the end that touched had
        // been knocked back.
        if (delta < 80.0f)
            apos->trDelta[0] = -apos->trDelta[0];
    }
    vAngles[0] = AngleWrap180(vAngles[0]);
    // With a surface pitch of 0: a pitch of 30 snaps to 0, 60 moves by a quarter of the difference
    // to 75, and 100 stays. Forced, a pitch of 170 is nearer to upside down and becomes 180, so
    // the missile does not flip over as it lands.
    if (bForceAlign || delta < 45.0f)
        vAngles[0] = AngleNormalize360(fabsf(vAngles[0]) <= 90.0f ? surfacePitch : surfacePitch + 180.0f);
    else if (delta < 80.0f)
        vAngles[0] = AngleNormalize360(vAngles[0] + 0.25f * delta);
    else
        vAngles[0] = AngleNormalize360(vAngles[0]);
}

namespace
{
float RollOnNormal(const float* angles, const float* normal)
{
    float right[3];
    float up[3];
    AngleVectors(angles, nullptr, right, up);
    // The roll, in degrees, between the missile's up axis and the surface normal, measured in the
    // plane of its right and up axes; 0 when they already line up.
    return atan2f(Dot(right, normal), Dot(up, normal)) * (180.0f / 3.14159265f);
}
} // namespace

void MissileLandAnglesFlat(gentity_s* ent, trace_t* trace, float* angles)
{
    BG_EvaluateTrajectory(&ent->s.lerp.apos, HitTime(trace->fraction), angles);
    NearestPitchAndYawOnPlane(angles, trace->normal.xyz(), angles);
    angles[2] = RollOnNormal(angles, trace->normal.xyz());
}

// Keeps the heading it landed with and works out just pitch and roll from the surface.
void MissileLandAnglesFlatMaintainingDirection(gentity_s* ent, trace_t* trace, float* angles)
{
    BG_EvaluateTrajectory(&ent->s.lerp.apos, HitTime(trace->fraction), angles);
    angles[0] = PitchForYawOnNormal(angles[1], trace->normal.xyz());
    // The roll must be cleared first, because RollOnNormal measures from axes that include the
    // roll already in the angles.
    angles[2] = 0.0f;
    angles[2] = RollOnNormal(angles, trace->normal.xyz());
}

// Warns each client within the explosion radius of a missile that has come to rest. BounceMissile
// calls it once the final position is set.
void CheckGrenadeDanger(gentity_s* grenadeEnt)
{
    const WeaponDef* weapDef = WeapDef(grenadeEnt);
    const float r = static_cast<float>(weapDef->iExplosionRadius);
    for (int i = 0; i < level.maxclients; ++i)
    {
        gentity_s* player = &g_entities[i];
        if (!player->r.inuse || !G_WithinDamageRadius(grenadeEnt->r.currentOrigin, r * r, player))
            continue;
        Scr_AddString(weapDef->szInternalName, SCRIPTINSTANCE_SERVER);
        if (gentity_s* parent = Parent(grenadeEnt))
            Scr_AddEntity(parent);
        else
            Scr_AddUndefined(SCRIPTINSTANCE_SERVER);
        Scr_AddEntity(grenadeEnt);
        NotifyNamed(player, "grenadedanger", 3);
    }
}

// Reflects the missile off the surface, slows it by the surface's bounce factors and either lays
// it to rest or restarts its flight from here. It returns true if the contact is worth a bounce
// event: on coming to rest, or on a hard enough knock outside water.
bool BounceMissile(gentity_s* ent, trace_t* trace)
{
    const WeaponDef* weapDef = WeapDef(ent);
    trajectory_t* pos = &ent->s.lerp.pos;
    const bool inWater = SV_PointContents(ent->r.currentOrigin, -1, CONTENTS_WATER_BIT) & CONTENTS_WATER_BIT;
    float velocity[3];
    BG_EvaluateTrajectoryDelta(pos, HitTime(trace->fraction), velocity);
    const float* normal = trace->normal.xyz();
    const float dot = Dot(velocity, normal);
    // Mirrors the velocity about the surface: (100, 0, -200) on a level floor has a dot of -200
    // and becomes (100, 0, 200).
    for (int i = 0; i < 3; ++i)
        pos->trDelta[i] = velocity[i] - 2.0f * dot * normal[i];
    const int hitNum = Trace_GetEntityHitId(trace);
    gentity_s* hit = &g_entities[hitNum];
    // A missile does not come to rest on another missile, which may move or vanish.
    const bool mayStop = hit->s.eType != ET_MISSILE;
    const bool floor = normal[2] > FLOOR_NORMAL_Z;
    const WeapStickinessType stick = weapDef->stickiness;
    if (mayStop && (stick == WEAPSTICKINESS_ALL || floor))
    {
        ent->s.groundEntityNum = static_cast<uint16_t>(hitNum);
        hit->flags |= MISSILE_FL_SUPPORTS;
    }
    if (ent->s.lerp.eFlags & MISSILE_EF_BOUNCE)
    {
        const float speed = Length(velocity);
        if (speed > 0.0f && dot <= 0.0f)
        {
            const int s = SurfType(trace);
            // Blends the two factors by the angle of the hit: 0 for grazing, 1 for head-on. With
            // 0.5 parallel and 0.25 perpendicular, a hit at 0.6 keeps 0.5 - 0.15 = 0.35 of the
            // speed.
            const float factor =
                weapDef->parallelBounce[s] +
                (dot / -speed) * (weapDef->perpendicularBounce[s] - weapDef->parallelBounce[s]);
            for (float& d : pos->trDelta)
                d *= factor;
        }
        const bool stickyStop =
            stick == WEAPSTICKINESS_ALL ||
            (floor && (stick == WEAPSTICKINESS_GROUND || stick == WEAPSTICKINESS_GROUND_WITH_YAW));
        // Sticky missiles stop at the first suitable contact, the others on a floor once the
        // bounce leaves less than 20 units per second.
        if (mayStop && (stickyStop || (floor && Length(pos->trDelta) < REST_SPEED)))
        {
            G_SetOrigin(ent, ent->r.currentOrigin);
            float angles[3];
            if (stick == WEAPSTICKINESS_GROUND_WITH_YAW)
                MissileLandAnglesFlatMaintainingDirection(ent, trace, angles);
            else if (stick == WEAPSTICKINESS_GROUND)
                MissileLandAnglesFlat(ent, trace, angles);
            else
                MissileLandAngles(ent, trace, angles, 1);
            G_SetAngle(ent, angles);
            // G_RunMissile probes against this normal to see whether the support is still there,
            // and G_ExplodeMissile to find the surface.
            Copy(normal, ent->missile.surfaceNormal);
            // Without a timed fuse the pending think is cancelled, so a missile at rest does not
            // go off by itself.
            if (!weapDef->timedDetonation)
                ent->nextthink = 0;
            CheckGrenadeDanger(ent);
            return true;
        }
    }
    float nudge[3] = {0.1f * normal[0], 0.1f * normal[1], 0.1f * normal[2]};
    // Pushes the missile 0.1 units off a wall or ceiling but does not raise it from a floor, where
    // G_RunMissile has already set its height.
    if (nudge[2] > 0.0f)
        nudge[2] = 0.0f;
    for (int i = 0; i < 3; ++i)
        ent->r.currentOrigin[i] += nudge[i];
    // The new velocity counts from here and now, so base and time must be reset together with it;
    // the old base would throw the missile back.
    Copy(ent->r.currentOrigin, pos->trBase);
    pos->trTime = level.time;
    float angles[3];
    MissileLandAngles(ent, trace, angles, 0);
    Copy(angles, ent->s.lerp.apos.trBase);
    ent->s.lerp.apos.trTime = level.time;
    Actor_GrenadeBounced(ent, hit);
    if (inWater)
        return false;
    const float change[3] = {pos->trDelta[0] - velocity[0], pos->trDelta[1] - velocity[1],
                             pos->trDelta[2] - velocity[2]};
    // Measures the whole change of velocity: from 200 down to 50 up is 250 and worth an event,
    // while a slow roll stays silent.
    return Length(change) > HARD_BOUNCE_CHANGE;
}
