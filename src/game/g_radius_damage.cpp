// Blasts: radius damage to everything an explosion can reach, and the flashbang's report of how close
// each entity was and how directly it looked at the flash.
#include "game/g_combat.h"

#include "ai/actor_local.h"
#include "game/g_client.h"
#include "game/g_model.h"
#include "game/g_scr_entity.h"
#include "game/g_trace.h"
#include "game/g_weapon.h"
#include "ai/sentient_local.h"

#include "ai/ai_actor.h"
#include "ai/ai_sentient.h"
#include "anim/dobj.h"
#include "bgame/bg_shock.h"
#include "collision/cm_world.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "effects/fx_server.h"
#include "game_physics/phys_destructible.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"

#include <cmath>
#include <cstring>

namespace
{
// Finds the entities a blast reaches and either damages them or tells their scripts how strongly
// they were flashed. G_RadiusDamage and G_FlashbangBlast both gather candidates with a box query,
// narrow them by distance and then ask G_CanRadiusDamage whether a trace gets through to one of
// five sample points on the target. The damage path scales its points by distance and calls
// G_Damage; the flash path sends a notify with four values. G_ClientFlashbanged stands apart and
// reads a player's current shellshock state.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr int MAX_BLAST_ENTITIES = 1024;
constexpr int RADIUS_DAMAGE_MASK = 0x802013;
constexpr int FLASHBANG_MASK = 0x2801;
// Trigger volumes of vehicles, the three teams, other entities and players are reached wherever they are.
constexpr int TRIGGER_CONTENTS = 0x405C0008;
// Makes the query box larger than the blast: radius 100 searches 141 units each way. The callers'
// own distance tests drop what lies beyond the radius.
constexpr float BLAST_BOX_SCALE = 1.4142135f;
constexpr float SENTIENT_HALF_WIDTH = 15.0f;
constexpr float PLAYER_HALF_WIDTH = 8.0f;
// Raises the direction of the damage, not its point: a target level with the blast and 100 units
// away gets (100, 0, 24).
constexpr float BLAST_LIFT = 24.0f;
constexpr int ENTITYNUM_NONE_ = 1023;

// Indexed by team_t from TEAM_FREE to TEAM_DEAD, so the order must match the enum.
const char* const teamNames[] = {"free", "axis", "allies", "neutral", "dead"};

float DistanceSquared(const float* a, const float* b)
{
    float d2 = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float d = a[i] - b[i];
        d2 += d * d;
    }
    return d2;
}

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// A zero vector is left as it is, which happens when the two points coincide; a dot product with
// it is then 0.
void Normalize(float* v)
{
    const float len = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len != 0.0f)
    {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}

int GatherBlastEntities(const float* origin, float radius, int* list)
{
    float mins[3], maxs[3];
    for (int i = 0; i < 3; ++i)
    {
        mins[i] = origin[i] - BLAST_BOX_SCALE * radius;
        maxs[i] = origin[i] + BLAST_BOX_SCALE * radius;
    }
    return CM_AreaEntities(mins, maxs, list, MAX_BLAST_ENTITIES, -1);
}

bool IsScriptModel(const gentity_s* ent)
{
    return ent->classname && !std::strcmp(SL_ConvertToString(ent->classname, SV), "script_model");
}

// The five points on the rectangle of a body facing the blast.
void SentientSamplePoints(gentity_s* targ, const float* targetPos, const float* centerPos, float height,
                          bool useEyeOffset, float points[5][3])
{
    const float halfWidth = targ->client ? PLAYER_HALF_WIDTH : SENTIENT_HALF_WIDTH;
    // Flattened to the horizontal, so the rectangle stands upright whatever the height of the
    // blast. For a blast straight above or below, the sideways vector is zero and the corners fall
    // on the body's vertical middle line.
    float dir[3] = {centerPos[0] - targetPos[0], centerPos[1] - targetPos[1], 0.0f};
    Normalize(dir);
    const float right[3] = {-dir[1], dir[0], 0.0f};
    float eye[3];
    Sentient_GetEyePosition(targ->sentient, eye);
    // A height of 0 means measure it from the eye: an eye 60 units above the origin gives a half
    // height of 30.
    const float halfHeight = height != 0.0f ? height * 0.5f : (eye[2] - targ->r.currentOrigin[2]) * 0.5f;
    float centre[3];
    // With the eye offset the centre lies halfway between eye and target position; without it, the
    // target position is the bottom and is raised by half the height. For the eye 60 units up, the
    // default call samples heights 0, 30 and 60.
    for (int i = 0; i < 3; ++i)
        centre[i] = useEyeOffset ? (eye[i] + targetPos[i]) * 0.5f : targetPos[i];
    if (!useEyeOffset)
        centre[2] += halfHeight;
    const float sides[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    std::memcpy(points[0], centre, sizeof(centre));
    for (int p = 0; p < 4; ++p)
    {
        for (int i = 0; i < 3; ++i)
            points[p + 1][i] = centre[i] + sides[p][0] * halfWidth * right[i];
        points[p + 1][2] += sides[p][1] * halfHeight;
    }
}

// The centre and corners of an entity's box projected onto the plane facing the blast.
void BoxSamplePoints(gentity_s* targ, const float* centerPos, float points[5][3])
{
    float centre[3];
    float farCorner[3];
    // Script models with a model take their bounds from the physics of the DObj; other entities,
    // and those without a DObj, use their absolute box.
    const DObj_s* obj = IsScriptModel(targ) && targ->model ? Com_GetServerDObj(targ->s.number) : nullptr;
    if (obj)
    {
        float mins[3], maxs[3];
        DObjPhysicsGetBounds(obj, mins, maxs);
        G_EntityCentroidWithBounds(targ, mins, maxs, centre);
        for (int i = 0; i < 3; ++i)
            farCorner[i] = targ->r.currentOrigin[i] + maxs[i];
    }
    else
    {
        G_EntityCentroid(targ, centre);
        std::memcpy(farCorner, targ->r.absmax, sizeof(farCorner));
    }
    float forward[3] = {centerPos[0] - centre[0], centerPos[1] - centre[1], centerPos[2] - centre[2]};
    Normalize(forward);
    // When the blast is directly above or below the centre, right and up both become zero and all
    // five points meet at the centre.
    float right[3] = {-forward[1], forward[0], 0.0f};
    Normalize(right);
    float up[3];
    Cross(forward, right, up);
    const float c[3] = {farCorner[0] - centre[0], farCorner[1] - centre[1], farCorner[2] - centre[2]};
    // Absolute values give the half size of the box along each axis; right has no vertical part,
    // so its third term is left out. For half sizes 10, 20, 30 and a blast along x, the extents
    // are 20 sideways and 30 up.
    const float rightExtent = fabsf(right[0] * c[0]) + fabsf(right[1] * c[1]);
    const float upExtent = fabsf(up[0] * c[0]) + fabsf(up[1] * c[1]) + fabsf(up[2] * c[2]);
    const float sides[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    std::memcpy(points[0], centre, sizeof(centre));
    for (int p = 0; p < 4; ++p)
    {
        for (int i = 0; i < 3; ++i)
            points[p + 1][i] =
                centre[i] + sides[p][0] * right[i] * rightExtent + sides[p][1] * up[i] * upExtent;
    }
}

float RadiusDamageDistance(const float* origin, gentity_s* ent)
{
    return sqrtf(G_GetRadiusDamageDistanceSquared(origin, ent));
}
} // namespace

// Brush models are measured to the nearest point of their box, giving 0 inside it; other entities
// to their origin. With a box from 100 to 200 on x and a blast at 70, level on the other axes, the
// result is 900.
float G_GetRadiusDamageDistanceSquared(const float* origin, gentity_s* ent)
{
    if (!ent->r.bmodel)
        return DistanceSquared(origin, ent->r.currentOrigin);
    float d2 = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        float d = 0.0f;
        if (origin[i] < ent->r.absmin[i])
            d = ent->r.absmin[i] - origin[i];
        else if (origin[i] > ent->r.absmax[i])
            d = origin[i] - ent->r.absmax[i];
        d2 += d * d;
    }
    return d2;
}

// Takes the radius already squared, and a target exactly on the radius is outside.
int G_WithinDamageRadius(const float* origin, float radiusSquared, gentity_s* ent)
{
    return G_GetRadiusDamageDistanceSquared(origin, ent) < radiusSquared;
}

int G_CanRadiusDamageFromPos(gentity_s* targ, const float* targetPos, gentity_s* inflictor,
                             const float* centerPos, float radius, float coneAngleCos, float* coneDirection,
                             float height, bool useEyeOffset, int contentMask)
{
    if (!(targ->r.contents & TRIGGER_CONTENTS) && DistanceSquared(centerPos, targetPos) >= radius * radius)
        return 0;
    // With no inflictor the trace gets the number that stands for no entity.
    const int inflictorNum = inflictor ? inflictor->s.number : ENTITYNUM_NONE_;
    float points[5][3];
    if (targ->sentient)
        SentientSamplePoints(targ, targetPos, centerPos, height, useEyeOffset, points);
    else
        BoxSamplePoints(targ, centerPos, points);
    // One point inside the cone with a clear trace is enough, so partial cover does not protect a
    // target.
    for (const float* point : points)
    {
        // A cosine of -1 or a null direction turns the cone off. The direction must have unit
        // length, as the dot product is compared with the cosine: 0.5 admits points within 60
        // degrees.
        if (coneAngleCos != -1.0f && coneDirection)
        {
            float toPoint[3] = {point[0] - centerPos[0], point[1] - centerPos[1], point[2] - centerPos[2]};
            Normalize(toPoint);
            if (Dot(toPoint, coneDirection) < coneAngleCos)
                continue;
        }
        if (G_LocationalTracePassed(centerPos, point, targ->s.number, inflictorNum, contentMask, nullptr))
            return 1;
    }
    return 0;
}

// Tests the target where it stands, with its height taken from its eye if it is a sentient.
int G_CanRadiusDamage(gentity_s* targ, gentity_s* inflictor, const float* centerPos, float radius,
                      float coneAngleCos, float* coneDirection, int contentMask)
{
    return G_CanRadiusDamageFromPos(targ, targ->r.currentOrigin, inflictor, centerPos, radius, coneAngleCos,
                                    coneDirection, 0.0f, true, contentMask);
}

// Returns 1 if LogAccuracyHit accepted at least one target for the attacker, not whether damage
// was done.
int G_RadiusDamage(const float* origin, gentity_s* inflictor, gentity_s* attacker, float fInnerDamage,
                   float fOuterDamage, float radius, float coneAngleCos, float* coneDirection,
                   gentity_s* ignore, int mod, int weapon)
{
    Actor_BroadcastPointEvent(attacker, AI_EV_EXPLOSION, 0xE, origin, 0.0f);
    // Keeps the division by the radius below from meeting zero.
    if (radius < 1.0f)
        radius = 1.0f;
    int list[MAX_BLAST_ENTITIES];
    const int count = GatherBlastEntities(origin, radius, list);
    int hitClient = 0;
    for (int e = 0; e < count; ++e)
    {
        gentity_s* ent = &g_entities[list[e]];
        if (ent == ignore || !ent->takedamage || (ent->client && level.bPlayerIgnoreRadiusDamage))
            continue;
        const float d2 = G_GetRadiusDamageDistanceSquared(origin, ent);
        if (d2 >= radius * radius)
            continue;
        const float d = d2 != 0.0f ? sqrtf(d2) : 0.0f;
        // Falls in a straight line from inner to outer damage: 300 inner, 50 outer and radius 200
        // give 237.5 at distance 50, which the cast below cuts to 237.
        float points = fOuterDamage + (fInnerDamage - fOuterDamage) * (1.0f - d / radius);
        if (!G_CanRadiusDamage(ent, inflictor, origin, radius, coneAngleCos, coneDirection,
                               RADIUS_DAMAGE_MASK))
            continue;
        // Asked before G_Damage, while the target is still as the blast found it.
        if (attacker && LogAccuracyHit(ent, attacker))
            hitClient = 1;
        float dir[3] = {ent->r.currentOrigin[0] - origin[0], ent->r.currentOrigin[1] - origin[1],
                        ent->r.currentOrigin[2] - origin[2] + BLAST_LIFT};
        // Destructibles replace the linear value with their own calculation.
        if (ent->destructible)
            points = DestructibleRadiusDamage(ent, origin, fInnerDamage, fOuterDamage, radius, mod, attacker);
        G_Damage(ent, inflictor, attacker, dir, origin, static_cast<int>(points),
                 DFLAGS_RADIUS | DFLAGS_NO_KNOCKBACK, mod, weapon, HITLOC_NONE, 0, 0);
    }
    // Dynamic entities are not in the list above, so they are handled once for the whole blast,
    // even when it is empty.
    DynEntSv_RadiusDamage(origin, radius, coneAngleCos, coneDirection, fInnerDamage, fOuterDamage);
    return hitClient;
}

// Pushes exactly one value in either case, so the parameter count of the caller's notify holds
// even for an unknown team.
void AddScrTeamName(team_t team)
{
    if (team >= TEAM_FREE && team <= TEAM_DEAD)
    {
        Scr_AddString(teamNames[team], SV);
        return;
    }
    Com_Printf(15, "AddScrTeamName(): Unhandled team name %i.\n", static_cast<int>(team));
    Scr_AddUndefined(SV);
}

void G_FlashbangBlast(const float* origin, float radius_max, float radius_min, gentity_s* attacker,
                      team_t team)
{
    // These two limits leave radius_min at 1 or more and radius_max no smaller than radius_min.
    if (radius_min < 1.0f)
        radius_min = 1.0f;
    if (radius_max < radius_min)
        radius_max = radius_min;
    int list[MAX_BLAST_ENTITIES];
    const int count = GatherBlastEntities(origin, radius_max, list);
    for (int e = 0; e < count; ++e)
    {
        gentity_s* ent = &g_entities[list[e]];
        if (!ent->takedamage)
            continue;
        const float dist = RadiusDamageDistance(origin, ent);
        if (dist > radius_max)
            continue;
        // The null direction turns the cone off, so the 1.0 has no effect. The attacker is not
        // skipped and can be flashed by his own blast.
        if (!G_CanRadiusDamage(ent, attacker, origin, radius_max, 1.0f, nullptr, FLASHBANG_MASK))
            continue;
        // Full strength inside radius_min, then a straight fall to 0: radii 200 and 600 give 0.75
        // at distance 300. With equal radii the first case takes every distance that gets here, so
        // there is no division by zero.
        const float percentDistance =
            dist <= radius_min ? 1.0f : 1.0f - (dist - radius_min) / (radius_max - radius_min);
        float forward[3];
        float eye[3];
        if (ent->client)
        {
            G_GetPlayerViewDirection(ent, forward, nullptr, nullptr);
            G_GetPlayerViewOrigin(&ent->client->ps, eye);
            if (ent->sentient)
                Actor_ClearAllSuppressionFromEnemySentient(ent->sentient);
        }
        else if (ent->actor)
        {
            Actor_GetEyeDirection(ent->actor, forward);
            Actor_GetEyePosition(ent->actor, eye);
        }
        else
        {
            AngleVectors(ent->r.currentAngles, forward, nullptr, nullptr);
            G_EntityCentroid(ent, eye);
        }
        float toBlast[3] = {origin[0] - eye[0], origin[1] - eye[1], origin[2] - eye[2]};
        Normalize(toBlast);
        // Maps the cosine to 0 to 1: looking straight at the blast gives 1, side-on 0.5 and facing
        // away 0.
        const float percentAngle = (1.0f + Dot(forward, toBlast)) * 0.5f;

        // Scripts depend on the order of these four pushes, and their number must match the count
        // given to Scr_Notify. A missing attacker is therefore pushed as undefined, not left out.
        AddScrTeamName(team);
        if (attacker)
            Scr_AddEntity(attacker);
        else
            Scr_AddUndefined(SV);
        Scr_AddFloat(percentAngle, SV);
        Scr_AddFloat(percentDistance, SV);
        const unsigned int notify = SL_GetString("flashbang", 0, SV);
        // The destructor drops the name's reference at the end of each pass, however the block is
        // left.
        struct Release
        {
            unsigned int value;
            ~Release() { SL_RemoveRefToString(SV, value); }
        } release{notify};
        Scr_Notify(ent, static_cast<unsigned short>(notify), 4);
    }
}

int G_ClientFlashbanged(gclient_s* client)
{
    const playerState_s* ps = &client->ps;
    // The end time itself is already over: a shock from 1000 lasting 4000 counts until 4999.
    if (!(ps->pm_flags & PMF_SHELLSHOCKED) || level.time >= ps->shellshockTime + ps->shellshockDuration)
        return 0;
    // The index comes back from saves and snapshots: one that names no slot is no flash.
    const unsigned int index = static_cast<unsigned int>(ps->shellshockIndex);
    // The unsigned cast turns a negative index into a huge one, so a single comparison covers both
    // ends. It must stay ahead of the lookup, which is then skipped for a bad index.
    return index < BG_SHELLSHOCK_SLOTS &&
           BG_GetShellshockParms(static_cast<int>(index))->screenBlend.type == SHELLSHOCK_VIEWTYPE_FLASHED;
}
