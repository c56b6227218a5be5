// The client props' physics objects, their presets, and the level's constraints between props and the
// world: built when the first end gets a body, broken by damage, forgotten when either body goes.
#include "effects/fx_dynent.h"

#include "collision/cm_physconstraint.h"
#include "collision/collision.h"
#include "core/com_print.h"
#include "core/q_angles.h"
#include "database/xasset.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_object.h"
#include "physics/physics_system.h"

#include <utility>

namespace
{
constexpr float DEG_TO_RAD = 0.017453292f;

float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

PhysConstraint& ConstraintAt(uint8_t index)
{
    return cm.constraints[index];
}

// One end of a constraint: its body and its anchor (in the body's frame for a prop, else in the world).
struct ConstraintEnd
{
    rigid_body* body;
    math::Dir3 anchor;
};

// Gives the end a body. False when the constraint cannot be built now: the prop could not get a physics
// object, or its damage has already broken the constraint.
bool ResolveEnd(const PhysConstraint& constraint, AttachPointType type, int targetIndex, const float* pos,
                ConstraintEnd* end)
{
    end->body = phys_sys::get_environment_rigid_body();
    end->anchor = math::Dir3(pos[0], pos[1], pos[2]);
    if (type != ATTACH_POINT_DYNENT)
        return true;
    const uint16_t absId = static_cast<uint16_t>(targetIndex);
    const DynEntityDef* def = DynEnt_GetEntityDef(absId);
    DynEntityClient* client = DynEnt_GetClientEntity(absId);
    if (!client->physObjId)
    {
        if (!DynEntCl_CreatePhysObj(def, client, &DynEnt_GetClientPose(absId)->pose))
            return false;
    }
    const PhysObjUserData* record = Phys_GetUserData(client->physObjId);
    end->body = record->body;
    if (constraint.min_health != 0 && constraint.min_health < DynEnt_GetDamage(client, def))
        return false;
    const math::Position3& shift = record->cg2rb.w;
    end->anchor = math::Dir3(pos[0] + shift.v.x, pos[1] + shift.v.y, pos[2] + shift.v.z);
    return true;
}

// The hinge's axis (R's third row) and reference (its first row) in a spawn frame.
void HingeFrameIn(const float (*r)[3], const float* spawnQuat, math::Dir3* axis, math::Dir3* reference)
{
    float q[3][3];
    UnitQuatToAxis(spawnQuat, q);
    *axis = math::Dir3(Dot3(r[2], q[0]), Dot3(r[2], q[1]), Dot3(r[2], q[2]));
    *reference = math::Dir3(Dot3(r[0], q[0]), Dot3(r[0], q[1]), Dot3(r[0], q[2]));
}

// The library constraint of the constraint's kind, set up between the two ends; null when the library has
// none free or the kind builds nothing.
uintptr_t BuildConstraint(const DynEntityDef* def, const PhysConstraint& constraint, const ConstraintEnd& e1,
                          const ConstraintEnd& e2)
{
    switch (constraint.type)
    {
    case CONSTRAINT_POINT:
    {
        rigid_body_constraint_point* point = phys_sys::create_rbc_point(e1.body, e2.body, 1);
        if (point)
            point->set(e1.anchor, e2.anchor);
        return PhysConstraint_Handle(point);
    }
    case CONSTRAINT_DISTANCE:
    case CONSTRAINT_ROPE:
    {
        rigid_body_constraint_distance* dist = phys_sys::create_rbc_dist(e1.body, e2.body, 1);
        if (dist)
            dist->set(e1.anchor, e2.anchor, 0.0f, constraint.distance);
        return PhysConstraint_Handle(dist);
    }
    case CONSTRAINT_HINGE:
    {
        rigid_body_constraint_hinge* hinge = phys_sys::create_rbc_hinge(e1.body, e2.body, 1);
        if (!hinge)
            return 0;
        float r[3][3];
        AnglesToAxis(constraint.dir, r);
        math::Dir3 axis1, reference1, axis2, reference2;
        HingeFrameIn(r, def->pose.quat, &axis1, &reference1);
        if (constraint.attach_point_type2 == ATTACH_POINT_DYNENT)
        {
            const DynEntityDef* other = DynEnt_GetEntityDef(static_cast<uint16_t>(constraint.target_index2));
            HingeFrameIn(r, other->pose.quat, &axis2, &reference2);
        }
        else
        {
            axis2 = math::Dir3(r[2][0], r[2][1], r[2][2]);
            reference2 = math::Dir3(r[0][0], r[0][1], r[0][2]);
        }
        hinge->set(e1.anchor, e2.anchor, axis1, axis2, reference1, reference2,
                   constraint.minAngle * DEG_TO_RAD, constraint.maxAngle * DEG_TO_RAD, constraint.damp);
        return PhysConstraint_Handle(hinge);
    }
    default:
        return 0;
    }
}

void DestroyLibraryConstraint(PhysConstraint& constraint)
{
    switch (constraint.type)
    {
    case CONSTRAINT_POINT:
        phys_sys::destroy(PhysConstraint_Get<rigid_body_constraint_point>(constraint));
        break;
    case CONSTRAINT_HINGE:
        phys_sys::destroy(PhysConstraint_Get<rigid_body_constraint_hinge>(constraint));
        break;
    case CONSTRAINT_DISTANCE:
    case CONSTRAINT_ROPE:
        // A forgotten rope would keep pulling: it goes like the other kinds.
        phys_sys::destroy(PhysConstraint_Get<rigid_body_constraint_distance>(constraint));
        break;
    default:
        break;
    }
}
} // namespace

int DynEntCl_CreatePhysObj(const DynEntityDef* def, DynEntityClient* client, const GfxPlacement* pose)
{
    // The definition's form picks the model's physics geometry, else the physics brush model, else a box
    // of the local bounds; its base id is the prop's own, typed, so that a list's members never meet the
    // neighbouring props' ids in the GJK cache.
    gjk_base_t* shape = create_gjk_geom(def, false);
    const float still[3] = {0.0f, 0.0f, 0.0f};
    const int handle =
        Phys_ObjCreate(PHYS_WORLD_ENTITIES, pose->origin, pose->quat, still, def->physPreset, shape, -1);
    client->physObjId = handle;
    if (!handle)
    {
        Com_PrintWarning(CON_CHANNEL_ERROR, "DynEntCl_CreatePhysObj: Unable to create physics object.\n");
        return 0;
    }
    ++dynEnt_runCounts.bodies;
    DynEnt_SetupConstraints(def);
    if (client->flags & DYNENT_CL_WATERLOGGED)
        Phys_ObjSetWaterLogged(handle);
    if (def->physPreset->gravityScale != 1.0f)
        Phys_ObjSetGravityScale(handle, def->physPreset->gravityScale);
    return handle;
}

void DynEnt_DestroyPhysics(PhysWorld, const DynEntityDef* def, DynEntityClient* client)
{
    if (client->physObjId)
    {
        if (Phys_ObjIsWaterLogged(client->physObjId))
            client->flags |= DYNENT_CL_WATERLOGGED;
        // Takes every constraint on its body with it.
        Phys_ObjDestroy(PHYS_WORLD_ENTITIES, client->physObjId);
    }
    client->physObjId = 0;
    for (const uint8_t index : def->physConstraints)
    {
        if (index != DYNENT_NO_CONSTRAINT)
            ConstraintAt(index).constraintHandle = 0;
    }
}

void DynEnt_CalcPhysPreset(const DynEntityDef* def)
{
    float mins[3];
    float maxs[3];
    DynEnt_GetLocalBounds(def, mins, maxs);
    const float size[3] = {maxs[0] - mins[0], maxs[1] - mins[1], maxs[2] - mins[2]};
    Phys_CalcPreset(def->physPreset, size, DynEnt_GetSurfaceType(def));
}

void DynEnt_SetupConstraints(const DynEntityDef* def)
{
    for (const uint8_t index : def->physConstraints)
    {
        if (index == DYNENT_NO_CONSTRAINT)
            continue;
        PhysConstraint& constraint = ConstraintAt(index);
        if (constraint.constraintHandle != 0)
            continue;
        // Marked so that the set-up of an end's new physics object, which comes back here, leaves it alone.
        constraint.constraintHandle = PHYS_CONSTRAINT_IN_PROGRESS;
        ConstraintEnd e1;
        ConstraintEnd e2;
        uintptr_t built = 0;
        if (ResolveEnd(constraint, constraint.attach_point_type1, constraint.target_index1, constraint.pos,
                       &e1) &&
            ResolveEnd(constraint, constraint.attach_point_type2, constraint.target_index2, constraint.pos2,
                       &e2))
        {
            // The first body is always a simulated one.
            if (e1.body == phys_sys::get_environment_rigid_body())
                std::swap(e1, e2);
            // Two world ends hold nothing together.
            if (e1.body != phys_sys::get_environment_rigid_body())
                built = BuildConstraint(def, constraint, e1, e2);
        }
        constraint.constraintHandle = built;
    }
}

void DynEnt_UpdateConstraints(DynEntityClient* client, const DynEntityDef* def)
{
    const int damage = DynEnt_GetDamage(client, def);
    if (damage == 0)
        return;
    for (const uint8_t index : def->physConstraints)
    {
        if (index == DYNENT_NO_CONSTRAINT)
            continue;
        PhysConstraint& constraint = ConstraintAt(index);
        if (constraint.constraintHandle == 0 || constraint.constraintHandle == PHYS_CONSTRAINT_IN_PROGRESS ||
            constraint.min_health == 0 || constraint.min_health >= damage)
            continue;
        DestroyLibraryConstraint(constraint);
        constraint.constraintHandle = 0;
        ++dynEnt_runCounts.constraintsBroken;
    }
}

int DynEnt_GetDamage(const DynEntityClient* client, const DynEntityDef* def)
{
    return def->health > 0 ? def->health - client->health : 0;
}
