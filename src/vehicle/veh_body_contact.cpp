// The contact of a script vehicle's body with other entities: its collision-map box, the touches and
// pushes of what it runs into, the sticky missiles it carries, and the notify of a scripted move that
// hits the world.
#include "vehicle/veh_body_local.h"
#include "vehicle/veh_level.h"

#include "ai/actor_local.h"
#include "ai/ai_actor.h"
#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "anim/xmodel_trace.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "collision/cm_world.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "game/g_scr_entity.h"
#include "game/g_scr_entry.h"
#include "game/g_trace.h"
#include "game_script/scr_const.h"
#include "server/sv_game.h"

#include <cmath>

using namespace veh_body;

namespace
{

constexpr float VEH_PUSH_RADIUS = 20.0f;
constexpr float VEH_PUSH_FORCE = 1.0f;
constexpr float VEH_SQUEEZE_FORCE = 1.0f;
constexpr float VEH_PUSH_LIFT = 30.0f;
// The most entities one call can look at, as this sizes the list that the area query fills.
constexpr int VEH_MAX_CONTACTS = 1024;

constexpr int VEH_MASK_COLLISION_NOTIFY = 0x2081;
constexpr int VEH_MASK_CONTACT = 0x2006081;
constexpr int VEH_MASK_PUSH_LIFT = 0x81C011;
constexpr int VEH_MASK_PUSH_SETTLE = 0x831;

// Moves p to the nearest of the box's four vertical faces; y only when strictly nearer than x.
void MoveToNearestSide(float* p, const float* mins, const float* maxs)
{
    // In a box of -50 to 50 by -30 to 30, the point (40, 5) is 10 from the x face and 25 from the
    // y face, so it moves to (50, 5). Height is left alone.
    float face[2];
    float dist[2];
    for (int i = 0; i < 2; ++i)
    {
        const float toMax = maxs[i] - p[i];
        const float toMin = p[i] - mins[i];
        face[i] = toMax < toMin ? maxs[i] : mins[i];
        dist[i] = toMax < toMin ? toMax : toMin;
    }
    if (dist[1] < dist[0])
        p[1] = face[1];
    else
        p[0] = face[0];
}

bool InsideXY(const float* p, const float* mins, const float* maxs)
{
    return p[0] >= mins[0] && p[0] <= maxs[0] && p[1] >= mins[1] && p[1] <= maxs[1];
}

} // namespace

// The box is in the vehicle's own space, so callers rotate points into it first. Without collision
// brushes the model's own bounds are used, and without a model the box is zero and the result
// null.
const XModel* VEH_GetBoundingBoxFromCollmap(gentity_s* ent, float* mins, float* maxs)
{
    const DObj_s* obj = Com_GetServerDObj(ent->s.number);
    const XModel* model = obj ? DObjGetModel(obj, 0) : nullptr;
    if (!model)
    {
        for (int i = 0; i < 3; ++i)
            mins[i] = maxs[i] = 0.0f;
        return nullptr;
    }
    const PhysGeomList* collmap = model->collmap;
    // Tells whether a brush was really added. ClearBounds leaves an inside-out box, which must not
    // reach a caller when no geom has a brush.
    bool any = false;
    if (collmap)
    {
        ClearBounds(mins, maxs);
        for (unsigned int g = 0; g < collmap->count; ++g)
        {
            const BrushWrapper* brush = collmap->geoms[g].brush;
            if (!brush)
                continue;
            AddPointToBounds(brush->brush.mins, mins, maxs);
            AddPointToBounds(brush->brush.maxs, mins, maxs);
            any = true;
        }
    }
    if (!any)
        XModelGetBounds(model, mins, maxs);
    return model;
}

// Works in the body frame and turns the result back to world space. Returns true when the point
// was outside.
bool VEH_ClampPointToBoundingBox(gentity_s* ent, const float* point, float* out)
{
    float mins[3];
    float maxs[3];
    VEH_GetBoundingBoxFromCollmap(ent, mins, maxs);
    float axis[3][3];
    AnglesToAxis(ent->r.currentAngles, axis);
    float rel[3];
    for (int i = 0; i < 3; ++i)
        rel[i] = point[i] - ent->r.currentOrigin[i];
    float local[3];
    Vec3Rotate(rel, axis, local);
    // Only x and y decide this, so a point above the roof counts as inside: it goes to the nearest
    // side face and its height is cut to the top of the box.
    const bool inside = InsideXY(local, mins, maxs);
    if (inside)
    {
        MoveToNearestSide(local, mins, maxs);
    }
    else
    {
        local[0] = Clamp(local[0], mins[0], maxs[0]);
        local[1] = Clamp(local[1], mins[1], maxs[1]);
    }
    local[2] = Clamp(local[2], mins[2], maxs[2]);
    AxisTransformVec3(axis, local, out);
    for (int i = 0; i < 3; ++i)
        out[i] += ent->r.currentOrigin[i];
    return !inside;
}

bool AttachedStickyMissile(gentity_s* vehicle, gentity_s* missile)
{
    if (missile->s.groundEntityNum != vehicle->s.number || missile->s.eType != ET_MISSILE)
        return false;
    const WeaponDef* weapDef = BG_GetWeaponDef(missile->s.weapon);
    return weapDef && weapDef->stickiness == WEAPSTICKINESS_ALL;
}

// Carries the missile as if it were fixed to the body, working from the vehicle's old and new
// placement rather than the deltas. A missile 10 units ahead ends 10 units to the left of the old
// heading after a turn of 90 degrees left.
void PushAttachedStickyMissile(gentity_s* vehicle, gentity_s* missile, float* deltaOrigin, float* deltaAngles)
{
    (void)deltaOrigin;
    (void)deltaAngles;
    const vehicle_physic_t& phys = vehicle->scr_vehicle->phys;
    float oldAxis[3][3];
    float newAxis[3][3];
    AnglesToAxis(phys.prevAngles, oldAxis);
    AnglesToAxis(phys.angles, newAxis);
    // A world vector turns with the body: into the old body frame, back out of the new one.
    auto turn = [&](const float* in, float* out)
    {
        float local[3];
        Vec3Rotate(in, oldAxis, local);
        AxisTransformVec3(newAxis, local, out);
    };
    float offset[3];
    for (int i = 0; i < 3; ++i)
        offset[i] = missile->r.currentOrigin[i] - phys.prevOrigin[i];
    float turned[3];
    turn(offset, turned);
    float origin[3];
    for (int i = 0; i < 3; ++i)
        origin[i] = phys.origin[i] + turned[i];

    float axis[3][3];
    AnglesToAxis(missile->r.currentAngles, axis);
    float newMissileAxis[3][3];
    for (int r = 0; r < 3; ++r)
        turn(axis[r], newMissileAxis[r]);
    float angles[3];
    AxisToAngles(newMissileAxis, angles);

    Copy(origin, missile->r.currentOrigin);
    // The trajectory base moves along with the current origin, so a position worked out from the
    // trajectory agrees with the server's.
    Copy(origin, missile->s.lerp.pos.trBase);
    Copy(angles, missile->r.currentAngles);
    Copy(angles, missile->s.lerp.apos.trBase);
}

// Pushes target away from the nearest side of the box. With onlyPushOut it acts only on one
// already inside and adds no sideways slide. Otherwise it also keeps those within 20 units at a
// distance.
void VEH_PushEntityOut(gentity_s* ent, gentity_s* target, bool onlyPushOut)
{
    float mins[3];
    float maxs[3];
    VEH_GetBoundingBoxFromCollmap(ent, mins, maxs);
    if (onlyPushOut)
    {
        for (int i = 0; i < 3; ++i)
        {
            // Growing the box by half the target's size lets the target's origin alone stand for
            // its whole body in the inside test.
            const float half = (target->r.maxs[i] - target->r.mins[i]) * 0.5f;
            mins[i] -= half;
            maxs[i] += half;
        }
    }
    float axis[3][3];
    AnglesToAxis(ent->r.currentAngles, axis);
    float rel[3];
    for (int i = 0; i < 3; ++i)
        rel[i] = target->r.currentOrigin[i] - ent->r.currentOrigin[i];
    float local[3];
    Vec3Rotate(rel, axis, local);
    // The height is kept as it is, so the difference taken below has no vertical part and the push
    // is level in the body's frame.
    float clamped[3] = {Clamp(local[0], mins[0], maxs[0]), Clamp(local[1], mins[1], maxs[1]), local[2]};

    const bool inside = InsideXY(local, mins, maxs);
    float sign;
    if (inside)
    {
        if (local[2] > (maxs[2] - mins[2]) * 0.5f)
            return; // on the roof
        MoveToNearestSide(clamped, mins, maxs);
        // Inside, the way from the face to the target points inwards, so the sign turns the push
        // outwards. Outside, it already points away.
        sign = -1.0f;
    }
    else
    {
        if (onlyPushOut)
            return;
        float d[3];
        for (int i = 0; i < 3; ++i)
            d[i] = local[i] - clamped[i];
        if (LengthSq(d) > VEH_PUSH_RADIUS * VEH_PUSH_RADIUS)
            return;
        sign = 1.0f;
    }

    float localPush[3];
    for (int i = 0; i < 3; ++i)
        localPush[i] = sign * (local[i] - clamped[i]);
    float push[3];
    AxisTransformVec3(axis, localPush, push);
    const float len = Vec3NormalizeTo(push, push);
    // A target outside is pushed harder the closer it is: 5 units from the side gives 15, and 20
    // gives nothing. One inside moves by a single unit per call and so comes out gradually.
    const float pushDist = inside ? 1.0f : VEH_PUSH_RADIUS * VEH_PUSH_FORCE - len;
    // Level and at right angles to the push, so the target slips round the vehicle instead of
    // being driven along in front of it.
    const float side[3] = {push[1], -push[0], 0.0f};
    float pushVec[3];
    for (int i = 0; i < 3; ++i)
        pushVec[i] = push[i] * VEH_PUSH_FORCE + (onlyPushOut ? 0.0f : side[i] * VEH_SQUEEZE_FORCE);

    float end[3];
    Mad(target->r.currentOrigin, pushDist, pushVec, end);
    if (LengthSq(pushVec) > 0.001f)
    {
        trace_t tr;
        // Moves up by 30 while going sideways and is then lowered again, which takes the target
        // over low obstacles. Both traces stop at what they hit, so the push cannot carry it
        // through a wall that their masks include.
        end[2] += VEH_PUSH_LIFT;
        {
            // The lift's mask holds an actor's own contents and its trace passes over only the vehicle:
            // the actor's box would start solid in itself and no actor would ever be pushed. Its own
            // contents are set aside for that trace.
            struct SetAside
            {
                gentity_s* ent;
                int contents;
                ~SetAside() { ent->r.contents = contents; }
            } aside{target, target->r.contents};
            target->r.contents = 0;
            G_TraceCapsule(&tr, target->r.currentOrigin, target->r.mins, target->r.maxs, end, ent->s.number,
                           VEH_MASK_PUSH_LIFT, nullptr, 0);
        }
        float lifted[3];
        Lerp(target->r.currentOrigin, end, tr.fraction, lifted);
        const float lowered[3] = {lifted[0], lifted[1], lifted[2] - VEH_PUSH_LIFT};
        G_TraceCapsule(&tr, lifted, target->r.mins, target->r.maxs, lowered, target->s.number,
                       VEH_MASK_PUSH_SETTLE, nullptr, 0);
        Lerp(lifted, lowered, tr.fraction, end);
    }
    Copy(end, target->r.currentOrigin);
    // A player's position is also held in the player state, and the two must agree or the push
    // would be lost when the player next moves.
    if (target->client)
        Copy(end, target->client->ps.origin);
}

// The order of the tests matters. A linked entity is left alone, a vehicle at rest only frees what
// is stuck inside it, and a sticky missile is carried before the test for damage, which decides
// whether anything else is pushed. Actors in a scripted state are not pushed by a moving vehicle.
void VEH_PushEntity(gentity_s* ent, gentity_s* target, float* pushDir, float* deltaOrigin, float* deltaAngles)
{
    (void)pushDir;
    if (target->tagInfo)
        return;
    if (LengthSq(deltaOrigin) < 0.001f && LengthSq(deltaAngles) < 0.001f)
    {
        VEH_PushEntityOut(ent, target, true);
        return;
    }
    if (AttachedStickyMissile(ent, target))
    {
        PushAttachedStickyMissile(ent, target, deltaOrigin, deltaAngles);
        return;
    }
    if (target->takedamage && !(target->actor && Actor_InScriptedState(target->actor)))
        VEH_PushEntityOut(ent, target, false);
}

// Gathers what lies along this think's move, informs both sides of a contact and pushes players
// and living actors. It compares the position with the saved one, so it needs VEH_BackupPosition
// earlier in the think.
void VEH_TouchEntities(gentity_s* ent)
{
    if (!ent->r.bmodel)
        return;
    scr_vehicle_s* veh = ent->scr_vehicle;
    const vehicle_physic_t& phys = veh->phys;
    float deltaOrigin[3];
    float deltaAngles[3];
    float pushDir[3];
    for (int i = 0; i < 3; ++i)
    {
        deltaOrigin[i] = phys.origin[i] - phys.prevOrigin[i];
        deltaAngles[i] = AngleNormalize180(phys.angles[i] - phys.prevAngles[i]);
    }
    Vec3NormalizeTo(phys.vel, pushDir);

    // A radius covers the box at any rotation. The area starts round the old position and is
    // stretched by the move, so nothing passed on the way is missed.
    const float radius = RadiusFromBounds(ent->r.mins, ent->r.maxs);
    float mins[3];
    float maxs[3];
    for (int i = 0; i < 3; ++i)
    {
        mins[i] = phys.prevOrigin[i] - radius;
        maxs[i] = phys.prevOrigin[i] + radius;
    }
    ExtendBounds(mins, maxs, deltaOrigin);
    int list[VEH_MAX_CONTACTS];
    const int count = CM_AreaEntities(mins, maxs, list, VEH_MAX_CONTACTS, VEH_MASK_CONTACT);
    for (int n = 0; n < count; ++n)
    {
        gentity_s* other = &g_entities[list[n]];
        if (other == ent || !other->r.inuse)
            continue;
        const int type = other->s.eType;
        if (type != ET_PLAYER && type != ET_SCRIPTMOVER && type != ET_MISSILE && type != ET_ACTOR)
            continue;
        // What stands on the vehicle goes straight to the push, with no contact test and no touch
        // event.
        if (other->s.groundEntityNum == ent->s.number && !veh->ferroxVehicle)
        {
            VEH_PushEntity(ent, other, pushDir, deltaOrigin, deltaAngles);
            continue;
        }
        float bmins[3];
        float bmaxs[3];
        if (other->classname == scr_const.script_model)
        {
            const DObj_s* obj = Com_GetServerDObj(other->s.number);
            if (!obj)
                continue;
            // These bounds are relative to the model, so the entity's origin is added before they
            // are compared in the world.
            DObjPhysicsGetBounds(obj, bmins, bmaxs);
            for (int i = 0; i < 3; ++i)
            {
                bmins[i] += other->r.currentOrigin[i];
                bmaxs[i] += other->r.currentOrigin[i];
            }
        }
        else
        {
            Copy(other->r.absmin, bmins);
            Copy(other->r.absmax, bmaxs);
        }
        ExpandBoundsToWidth(bmins, bmaxs);
        if (!SV_EntityContact(bmins, bmaxs, ent))
            continue;
        if (ScriptsRun())
        {
            // Each notify takes the entity pushed just before it as its one argument, so both
            // sides learn who touched them.
            Scr_AddEntity(ent);
            Scr_Notify(other, scr_const.touch, 1);
            Scr_AddEntity(other);
            Scr_Notify(ent, scr_const.touch, 1);
        }
        if (auto touch = entityHandlers[other->handler].touch)
            touch(other, ent, 1);
        if (auto touch = entityHandlers[ent->handler].touch)
            touch(ent, other, 1);
        // A touch callback may have freed either side.
        if (!ent->r.inuse || !ent->scr_vehicle)
            return;
        // Losing the other side ends only this entry, while losing the vehicle, tested just above,
        // ends the whole pass because phys would no longer be valid.
        if (!other->r.inuse)
            continue;
        if (other->client || (other->actor && other->actor->Physics.bIsAlive))
            VEH_PushEntity(ent, other, pushDir, deltaOrigin, deltaAngles);
    }
}

// Traces from the old position to the new one and tells the vehicle's script when the world lies
// between. It only reports and never moves the body.
void VEH_MoveTrace(gentity_s* ent)
{
    if (!ScriptsRun())
        return;
    const vehicle_physic_t& phys = ent->scr_vehicle->phys;
    if (phys.origin[0] == phys.prevOrigin[0] && phys.origin[1] == phys.prevOrigin[1] &&
        phys.origin[2] == phys.prevOrigin[2])
        return;
    float mins[3];
    float maxs[3];
    Copy(ent->r.mins, mins);
    Copy(ent->r.maxs, maxs);
    // A capsule cannot be lower than it is wide, so a flat box is raised: one of 200 by 100 by 60
    // is traced with a height of 200.
    const float width = std::fmax(maxs[0] - mins[0], maxs[1] - mins[1]);
    if (maxs[2] - mins[2] < width)
        maxs[2] = mins[2] + width;
    trace_t tr;
    G_TraceCapsule(&tr, phys.prevOrigin, mins, maxs, phys.origin, ent->s.number, VEH_MASK_COLLISION_NOTIFY,
                   nullptr, 0);
    // Hits on other entities are passed over here, as VEH_TouchEntities deals with those.
    if (tr.fraction < 1.0f && Trace_GetEntityHitId(&tr) == ENTITYNUM_WORLD)
    {
        ++veh_runCounts.collisions;
        Scr_AddVector(tr.normal.xyz(), SCRIPTINSTANCE_SERVER);
        Scr_Notify(ent, scr_const.script_vehicle_collision, 1);
    }
}
