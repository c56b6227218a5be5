// Where a missile will land: its path stepped forward with the flight's traces, glass, ground contact
// and bounce rules, on a copy, so that nothing in the world changes.
#include "game/g_missile_steer.h"

#include "bgame/bg_weapons_def.h"
#include "collision/collision.h"
#include "core/surface_types.h"
#include "game/g_missile.h"

#include <cmath>
#include <cstring>

namespace
{
// Simulates a missile in steps of 66 ms and reports where and when it stops. G_PredictMissile
// evaluates a local trajectory, traces from the last position to the next, settles contacts with a
// second short trace, and hands hits to PredictBounceMissile, which either rewrites that
// trajectory for the next leg or makes it stationary. The entity itself is saved first and written
// back when the function returns.
constexpr int PREDICT_STEP_MS = 66;
constexpr float CONTACT_LIFT = 0.135f;
constexpr float CONTACT_DEPTH = 1.5f;
constexpr float FLOOR_NORMAL_Z = 0.7f;
constexpr float REST_SPEED = 20.0f;
constexpr int EF_BOUNCING_MISSILE = 0x1000000;
constexpr int SURF_TYPE_GLASS = 9;

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float Length(const float* v)
{
    return std::sqrt(Dot(v, v));
}

int SurfaceType(const trace_t& trace)
{
    return (trace.surfaceFlags >> SURF_TYPE_SHIFT) & 0x1f;
}

// Puts the entity back as it was on every way out, errors included.
class EntityRestore
{
  public:
    explicit EntityRestore(gentity_s* ent) : ent_(ent)
    {
        std::memcpy(static_cast<void*>(&saved_), ent, sizeof(saved_));
    }
    ~EntityRestore() { std::memcpy(static_cast<void*>(ent_), &saved_, sizeof(saved_)); }
    EntityRestore(const EntityRestore&) = delete;
    EntityRestore& operator=(const EntityRestore&) = delete;

  private:
    gentity_s* ent_;
    gentity_s saved_;
};
} // namespace

void PredictBounceMissile(gentity_s* ent, trajectory_t* pos, trace_t* trace, int time, int velocityTime,
                          float* origin, float* endpos)
{
    const WeaponDef* weapDef = BG_GetWeaponDef(ent->s.weapon);
    const float* normal = trace->normal.xyz();
    float velocity[3];
    BG_EvaluateTrajectoryDelta(pos, velocityTime, velocity);
    const float dot = Dot(velocity, normal);
    // Mirrors the velocity about the surface: (100, 0, -100) on a floor with normal (0, 0, 1) has
    // a dot of -100 and becomes (100, 0, 100).
    for (int i = 0; i < 3; ++i)
        pos->trDelta[i] = velocity[i] - 2.0f * dot * normal[i];

    if (ent->s.lerp.eFlags & EF_BOUNCING_MISSILE)
    {
        const float speed = Length(velocity);
        // Zero speed would divide by zero below, and a positive dot means the missile is already
        // leaving the surface, so neither is damped.
        if (speed > 0.0f && dot <= 0.0f)
        {
            const int surface = SurfaceType(*trace);
            // Blends the two factors by the cosine of the impact angle: a grazing hit takes the
            // parallel one, a head-on hit the perpendicular one. At a cosine of 0.707, 0.5
            // parallel and 0.25 perpendicular give about 0.32.
            const float factor =
                weapDef->parallelBounce[surface] +
                (dot / -speed) * (weapDef->perpendicularBounce[surface] - weapDef->parallelBounce[surface]);
            for (float& c : pos->trDelta)
                c *= factor;
        }
        const bool floor = normal[2] > FLOOR_NORMAL_Z;
        const bool rests = weapDef->stickiness == WEAPSTICKINESS_ALL ||
                           (floor && (weapDef->stickiness == WEAPSTICKINESS_GROUND ||
                                      weapDef->stickiness == WEAPSTICKINESS_GROUND_WITH_YAW ||
                                      Length(pos->trDelta) < REST_SPEED));
        if (rests)
        {
            pos->trType = TR_STATIONARY;
            for (int i = 0; i < 3; ++i)
            {
                pos->trBase[i] = endpos[i];
                pos->trDelta[i] = 0.0f;
            }
            pos->trTime = 0;
            pos->trDuration = 0;
            return;
        }
    }
    float nudge[3] = {0.1f * normal[0], 0.1f * normal[1], 0.1f * normal[2]};
    // The base is moved 0.1 units off walls and ceilings but not raised, so a bounce off a flat
    // floor starts exactly at origin.
    if (nudge[2] > 0.0f)
        nudge[2] = 0.0f;
    for (int i = 0; i < 3; ++i)
        pos->trBase[i] = origin[i] + nudge[i];
    pos->trTime = time;
}

int G_PredictMissile(gentity_s* ent, int duration, float* vLandPos, int allowBounce, int* timeAtRest)
{
    const EntityRestore restore(ent);
    const WeaponDef* weapDef = BG_GetWeaponDef(ent->s.weapon);
    const bool bounces = allowBounce && (ent->s.lerp.eFlags & EF_BOUNCING_MISSILE);
    const int passEntNum = ent->r.ownerNum.isDefined() ? ent->r.ownerNum.number - 1 : ENTITYNUM_NONE;

    trajectory_t pos = ent->s.lerp.pos;
    float org[3];
    // Starts one step back, so the first trace covers the 66 ms that end at the current time.
    BG_EvaluateTrajectory(&pos, level.time - PREDICT_STEP_MS, org);
    *timeAtRest = ent->nextthink;

    int time = level.time;
    for (bool first = true; time < level.time + duration; first = false, time += PREDICT_STEP_MS)
    {
        float next[3];
        BG_EvaluateTrajectory(&pos, time, next);
        trace_t trace;
        G_MissileTrace(&trace, org, next, passEntNum, ent->clipmask);
        if (trace.startsolid)
        {
            // Starting in solid is tolerated in the first step only, which then goes on from next;
            // later it fails the prediction and vLandPos stays unwritten.
            if (!first)
                return 0;
            std::memcpy(org, next, sizeof(org));
            continue;
        }
        if (SurfaceType(trace) == SURF_TYPE_GLASS)
            Missile_PenetrateGlass(&trace, ent, org, next, weapDef->damage, true);
        float endpos[3];
        for (int i = 0; i < 3; ++i)
            endpos[i] = org[i] + trace.fraction * (next[i] - org[i]);
        std::memcpy(org, endpos, sizeof(org));

        if (weapDef->stickiness == WEAPSTICKINESS_ALL)
        {
            if (trace.fraction < 1.0f)
            {
                const float* normal = trace.normal.xyz();
                float start[3];
                float end[3];
                for (int i = 0; i < 3; ++i)
                {
                    start[i] = org[i] + CONTACT_LIFT * normal[i];
                    end[i] = org[i] - CONTACT_DEPTH * normal[i];
                }
                trace_t contact;
                G_MissileTrace(&contact, start, end, passEntNum, ent->clipmask);
                trace = contact;
                for (int i = 0; i < 3; ++i)
                    endpos[i] = start[i] + contact.fraction * (end[i] - start[i]);
                if (contact.fraction != 1.0f && Trace_GetEntityHitId(&contact) == ENTITYNUM_WORLD)
                {
                    // Mirrors the trace end through the contact point, which leaves the missile
                    // about 1.5 units outside the surface when the contact is at its old position.
                    for (int i = 0; i < 3; ++i)
                        org[i] = endpos[i] + (endpos[i] - end[i]);
                }
            }
        }
        else if (trace.fraction == 1.0f || trace.normal[2] > FLOOR_NORMAL_Z)
        {
            const float start[3] = {org[0], org[1], org[2] + CONTACT_LIFT};
            const float end[3] = {org[0], org[1], org[2] - CONTACT_DEPTH};
            trace_t contact;
            G_MissileTrace(&contact, start, end, passEntNum, ent->clipmask);
            // From here on the contact trace replaces the flight trace, so the tests after this
            // block judge the contact, and a miss lets the flight continue.
            trace = contact;
            for (int i = 0; i < 3; ++i)
                endpos[i] = start[i] + contact.fraction * (end[i] - start[i]);
            if (contact.fraction != 1.0f)
            {
                // With org at height 10 and ground at 9, the trace runs from 10.135 to 8.5, org
                // rises to 10.5 and the trajectory base by 0.5, so later steps keep the lift.
                pos.trBase[2] += (endpos[2] + CONTACT_DEPTH) - org[2];
                org[0] = endpos[0];
                org[1] = endpos[1];
                org[2] = endpos[2] + CONTACT_DEPTH;
            }
        }

        if (trace.fraction == 1.0f)
            continue;
        if (trace.surfaceFlags & SURF_SKY)
            return 0;
        if (bounces)
        {
            // The velocity time lies within the step, placed by the trace's fraction: 0.5 gives
            // time + 33 - 66, which is 33 ms before time.
            PredictBounceMissile(ent, &pos, &trace, time,
                                 time + static_cast<int>(PREDICT_STEP_MS * trace.fraction) - PREDICT_STEP_MS,
                                 org, endpos);
            pos.trTime = time;
            if (pos.trType != TR_STATIONARY)
                continue;
        }
        *timeAtRest = time;
        break;
    }
    std::memcpy(vLandPos, org, sizeof(org));
    // A bouncing missile gives its think time whether it came to rest or not; the rest time goes
    // out through timeAtRest, which keeps the think time if the loop runs out.
    return bounces ? ent->nextthink : time;
}
