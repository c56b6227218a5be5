// Client physics objects and ragdolls: entities on a physics trajectory get a physics object that the
// server's sequenced impulses push and whose interpolated state is their pose, hanging from the level's
// ropes; entities on a ragdoll trajectory take their origin from the ragdoll's root.
#include "cgame/cg_physics.h"

#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_entities.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_local.h"
#include "collision/cm_physconstraint.h"
#include "collision/cm_types.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/kx_glue.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "database/xasset.h"
#include "game_physics/phys_cg.h"
#include "game_physics/phys_object.h"

#include <utility>

namespace
{
constexpr int PHYS_NO_OBJECT = -1; // creation failed: neither drawn nor linked until reset
constexpr int BRUSH_MODEL_SOLID = 0xFFFFFF;
// An item number packs the weapon (low 7 bits) and the world model; numbers from this are invalid.
constexpr int ITEM_NUMBER_COUNT = 2048;
constexpr int RAGDOLL_FLAG_SCRIPTMOVER = 1;

// Critical section 18 held across a call that may unwind.
class PhysicsLock
{
  public:
    PhysicsLock() { Sys_EnterCriticalSection(CRITSECT_PHYSICS); }
    ~PhysicsLock() { Sys_LeaveCriticalSection(CRITSECT_PHYSICS); }
    PhysicsLock(const PhysicsLock&) = delete;
    PhysicsLock& operator=(const PhysicsLock&) = delete;
};

// The push the server encoded: at the latest impulse's point, along its scaled direction.
void ApplyImpulse(int id, const centity_s* cent, float bulletForceScale)
{
    float dir[3];
    const float speed = Vec3NormalizeTo(cent->currentState.apos.trDelta, dir);
    Phys_ObjBulletImpact(id, cent->currentState.pos.trDelta, dir, speed, bulletForceScale);
}

// The world model of an item entity, null for a bad item number or a weapon without that model.
XModel* ItemWorldModel(const centity_s* cent)
{
    const int item = cent->nextState.index.item;
    if (item < 0 || item >= ITEM_NUMBER_COUNT)
        return nullptr;
    const WeaponDef* weapDef = BG_GetWeaponDef(static_cast<unsigned int>(item % 128));
    const int model = item / 128;
    return weapDef ? weapDef->worldModel[model] : nullptr;
}

XModel* GameModel(int localClientNum, const centity_s* cent)
{
    const int model = cent->nextState.index.xmodel;
    return model >= 0 && model < CG_MAX_MODELS ? cgsArray[localClientNum].gameModels[model] : nullptr;
}

// A rope's end: the body of the entity's physics object and the anchor in the world, or the world body
// and the anchor as it stands; false when the entity has no physics object yet.
bool ConstraintEnd(int localClientNum, AttachPointType type, int target, const float* pos, rigid_body** body,
                   math::Dir3* anchor)
{
    *body = phys_sys::get_environment_rigid_body();
    if (type != ATTACH_POINT_ENT)
    {
        *anchor = math::Dir3(pos[0], pos[1], pos[2]);
        return true;
    }
    if (target < 0 || target >= CG_MAX_ENTITIES)
        return false;
    const int id = cg_entitiesArray[localClientNum][target].pose.physObjId;
    if (id == 0 || id == PHYS_NO_OBJECT)
        return false;
    const PhysObjUserData* data = Phys_GetUserData(id);
    *body = data->body;
    float cg2rb[4][3];
    const math::Dir3* rows[4] = {&data->cg2rb.x, &data->cg2rb.y, &data->cg2rb.z, &toDir3(data->cg2rb.w)};
    for (int r = 0; r < 4; ++r)
        for (unsigned long c = 0; c < 3; ++c)
            cg2rb[r][c] = (*rows[r])[c];
    float local[3];
    MatrixTransformVector43(pos, cg2rb, local);
    *anchor = math::Dir3(local[0], local[1], local[2]);
    return true;
}
} // namespace

void CreateConstraint(int localClientNum, PhysConstraint* constraint)
{
    if (constraint->type != CONSTRAINT_ROPE || constraint->constraintHandle)
        return;
    // Ropes are constraints of the physics world, which the game physics starts; before it, none is made.
    if (!g_physics_system)
        return;
    rigid_body* body1;
    rigid_body* body2;
    math::Dir3 anchor1;
    math::Dir3 anchor2;
    if (!ConstraintEnd(localClientNum, constraint->attach_point_type1, constraint->target_index1,
                       constraint->pos, &body1, &anchor1) ||
        !ConstraintEnd(localClientNum, constraint->attach_point_type2, constraint->target_index2,
                       constraint->pos2, &body2, &anchor2))
        return;
    // The first body is a dynamic one.
    if (body1 == phys_sys::get_environment_rigid_body())
    {
        std::swap(body1, body2);
        std::swap(anchor1, anchor2);
    }
    rigid_body_constraint_distance* rope = phys_sys::create_rbc_dist(body1, body2, 1);
    if (rope)
        rope->set(anchor1, anchor2, 0.0f, constraint->distance);
    constraint->constraintHandle = PhysConstraint_Handle(rope);
}

void CG_CreatePhysicsObject(int localClientNum, centity_s* cent)
{
    const float velocity[3] = {0.0f, 0.0f, 0.0f};
    const float* position = cent->currentState.pos.trBase;
    float quat[4];
    AnglesToQuat(cent->currentState.apos.trBase, quat);

    float mins[3] = {}, maxs[3] = {}, size[3];
    PhysPreset computed{};
    const PhysPreset* preset = nullptr;
    const char* name = "";
    if (cent->nextState.solid == BRUSH_MODEL_SOLID)
    {
        const auto model = static_cast<unsigned int>(cent->nextState.index.brushmodel);
        CM_ModelBounds(model, mins, maxs);
        for (int c = 0; c < 3; ++c)
            size[c] = maxs[c] - mins[c];
        Phys_CalcPreset(&computed, size, Phys_SurfaceTypeOfFlags(CM_ModelSurfaceFlags(model)));
        preset = &computed;
    }
    else
    {
        XModel* model =
            cent->nextState.eType == ET_ITEM ? ItemWorldModel(cent) : GameModel(localClientNum, cent);
        const DObj_s* obj =
            CG_PreProcess_GetDObj(localClientNum, cent->nextState.number, cent->nextState.eType, model,
                                  cent->nextState.animtreeIndex);
        if (obj)
        {
            name = DObjGetName(obj);
            preset = Phys_PresetOfDObj(obj, mins, maxs, &computed);
        }
    }
    if (!preset)
    {
        cent->pose.physObjId = PHYS_NO_OBJECT;
        Com_PrintWarning(CON_CHANNEL_ERROR, "Failed to create physics object for '%s'.  No physics preset.\n",
                         name);
        return;
    }

    int id;
    {
        PhysicsLock lock;
        gjk_base_t* shape = create_gjk_geom(localClientNum, cent, false);
        id = Phys_ObjCreate(PHYS_WORLD_ENTITIES, position, quat, velocity, preset, shape,
                            cent->nextState.number);
        if (!id)
        {
            Com_PrintWarning(CON_CHANNEL_ERROR, "Failed to create physics object for '%s'.\n", name);
            cent->pose.physObjId = PHYS_NO_OBJECT;
            return;
        }
        // A shared object is already moving: only a new one gets the creation push.
        if (Phys_GetUserData(id)->refcount == 1)
            ApplyImpulse(id, cent, preset->bulletForceScale);
    }
    cent->pose.physObjId = id;

    const int entnum = cent->nextState.number;
    for (int i = 0; i < cm.num_constraints; ++i)
    {
        PhysConstraint* constraint = &cm.constraints[i];
        if ((constraint->attach_point_type1 == ATTACH_POINT_ENT && constraint->target_index1 == entnum) ||
            (constraint->attach_point_type2 == ATTACH_POINT_ENT && constraint->target_index2 == entnum))
            CreateConstraint(localClientNum, constraint);
    }
}

void CG_UpdatePhysicsPose(centity_s* cent)
{
    float quat[4];
    {
        PhysicsLock lock;
        Phys_ObjGetInterpolatedState(cent->pose.physObjId, cent->pose.origin, quat);
    }
    UnitQuatToAngles(quat, cent->pose.angles);
}

void CG_CalcEntityPhysicsPositions(int localClientNum, centity_s* cent)
{
    DObj_s* obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    if (!obj)
        return;
    if (cent->pose.physObjId == 0)
    {
        CG_CreatePhysicsObject(localClientNum, cent);
        if (cent->pose.physObjId == 0 || cent->pose.physObjId == PHYS_NO_OBJECT)
            return;
        Phys_GetUserData(cent->pose.physObjId)->trDuration = 0;
    }
    else if (cent->pose.physObjId == PHYS_NO_OBJECT)
    {
        for (int i = 0; i < 3; ++i)
        {
            cent->pose.origin[i] = cent->currentState.pos.trBase[i];
            cent->pose.angles[i] = cent->currentState.apos.trBase[i];
        }
        return;
    }
    PhysObjUserData* data = Phys_GetUserData(cent->pose.physObjId);
    // The object keeps 16 bits of the sequence, so the sequence is compared in 16 bits: one that does not
    // grow past the applied one (or wraps below it) is old, and an old one is never applied again.
    const auto sequence = static_cast<uint16_t>(cent->currentState.pos.trDuration);
    if (sequence > data->trDuration)
    {
        data->trDuration = sequence;
        if (const PhysPreset* preset = DObjGetPhysPreset(obj))
            ApplyImpulse(cent->pose.physObjId, cent, preset->bulletForceScale);
    }
    CG_UpdatePhysicsPose(cent);
}

// ---- ragdolls ----

void CG_CreateRagdollObject(int localClientNum, centity_s* cent)
{
    cent->pose.ragdollHandle =
        Ragdoll_CreateRagdollForDObj(localClientNum, 0, cent->nextState.number, false, true);
    cent->pose.isRagdoll = true;
    if (cent->pose.ragdollHandle >= 1 && cent->nextState.eType == ET_SCRIPTMOVER)
        Ragdoll_SetFlag(cent->pose.ragdollHandle, RAGDOLL_FLAG_SCRIPTMOVER, true);
}

void CG_UpdateRagdollPose(int localClientNum, centity_s* cent)
{
    Ragdoll_GetRootOrigin(cent->pose.ragdollHandle, cent->pose.origin);
}

void CG_CalcEntityRagdollPositions(int localClientNum, centity_s* cent)
{
    if (cent->pose.ragdollHandle == 0)
        CG_CreateRagdollObject(localClientNum, cent);
    if (cent->pose.ragdollHandle >= 1)
        CG_UpdateRagdollPose(localClientNum, cent);
}
