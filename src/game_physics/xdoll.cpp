// Articulated bodies: the bones named by a piece model's constraint set become physics objects, joined to
// each other, to the world or to an animated tag by the set's constraints, which come and go with the
// piece's health and their time-outs. Main thread only.
#include "game_physics/xdoll.h"

#include "anim/dobj.h"
#include "anim/xmodel.h"
#include "cgame/cg_local.h"
#include "cgame/cg_view.h"
#include "collision/cm_physconstraint.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/q_shared.h"
#include "database/xasset.h"
#include "game_physics/destructible.h"
#include "game_physics/game_physics.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_object.h"
#include "game_physics/phys_pose.h"
#include "game_physics/ragdoll_pose.h"
#include "physics/phys_broad_phase.h"
#include "physics/physics_system.h"
#include "physics/rbc_angular_actuator.h"
#include "physics/rbc_hinge.h"
#include "physics/rbc_point.h"
#include "physics/rigid_body.h"
#include "script/scr_stringlist.h"

#include <cstring>

namespace
{
// Static storage starts zeroed, so each slot begins with references 0, which is free. Slots are
// reused in place and handles are computed from the slot's position, so a body must not be moved
// within the array.
XDollBody xdollBodies[XDOLL_MAX_BODIES];

constexpr const char* USER_BODY_TAG = "body_animate_jnt";
// The surface type of a bone box whose model has no collision surface.
constexpr int XDOLL_DEFAULT_SURFACE_TYPE = 13;
// Pi / 180: the set gives hinge limits in degrees and the hinge takes radians, so 90 becomes about
// 1.5708.
constexpr float XDOLL_DEG_TO_RAD = 0.017453292f;
const float kZeroVelocity[3] = {0.0f, 0.0f, 0.0f};

// Slot 0 has handle 1 and slot 15 has handle 16, which leaves 0 free to mean that no body was
// made.
int XDoll_BodyHandle(const XDollBody* body)
{
    return int(body - xdollBodies) + 1;
}

// Bone and tag names are canonical strings of the server instance on both sides; a name no string has
// yet names no bone of any model.
uint32_t XDoll_NameHash(const char* name)
{
    return SL_FindLowercaseString(name, SCRIPTINSTANCE_SERVER);
}

// "parent" in any letter case is a reserved name: it stands for the destructible piece's own rigid
// body and not for a bone. A null name is not the parent.
bool XDoll_IsParent(const char* name)
{
    return name && !I_stricmp(name, "parent");
}

// Numbers below CG_MAX_ENTITIES index the client's entity array directly. Numbers from there up to
// CG_MAX_ENTITY_NUMBERS index the fake entities, counted again from 0, so CG_MAX_ENTITIES + 2 is
// fake entity 2. Null when the number is out of range or the array is not there.
const cpose_t* XDoll_EntityPose(int client_index, int entity_index)
{
    if (client_index < 0 || client_index >= CG_MAX_LOCAL_CLIENTS || entity_index < 0)
        return nullptr;
    if (entity_index < CG_MAX_ENTITIES)
        return cg_entitiesArray[client_index] ? &cg_entitiesArray[client_index][entity_index].pose : nullptr;
    if (entity_index < CG_MAX_ENTITY_NUMBERS && cg_fakeEntitiesArray)
        return &cg_fakeEntitiesArray[client_index][entity_index - CG_MAX_ENTITIES].cent.pose;
    return nullptr;
}

DObj_s* XDoll_EntityDObj(int client_index, int entity_index)
{
    if (entity_index < 0 || entity_index >= CG_MAX_ENTITY_NUMBERS)
        return nullptr;
    return Com_GetClientDObj(entity_index, client_index);
}

// Both with their pose, or neither.
bool XDoll_TagWorldMatrix(const XDollBody& body, uint32_t tag, float (*axis)[3], float* origin)
{
    if (!tag)
        return false;
    const cpose_t* pose = XDoll_EntityPose(body.client_index, body.entity_index);
    DObj_s* obj = XDoll_EntityDObj(body.client_index, body.entity_index);
    return pose && obj && CG_DObjGetWorldTagMatrix(pose, obj, tag, axis, origin);
}

// Keeps each bone once, in the order of first mention. Constraints (parent, a) and (a, b) give
// bones a, b. The order matters, because bone 0 gets the model's own collision shape and a bone's
// number goes into its geometry id. Names beyond XDOLL_MAX_BONES are dropped without a message,
// and a constraint that needs one later finds no rigid body.
void XDoll_AddBone(XDollBody& body, const char* name)
{
    if (!name || XDoll_IsParent(name) || body.numBones >= XDOLL_MAX_BONES)
        return;
    const uint32_t hash = XDoll_NameHash(name);
    if (!hash)
        return;
    for (int i = 0; i < body.numBones; ++i)
    {
        if (body.bones[i].name_hash == hash)
            return;
    }
    XDollBone& bone = body.bones[body.numBones++];
    bone.index = XDOLL_BONE_NOT_FOUND;
    bone.name_hash = hash;
    bone.rigidBody = 0;
}

// Clearing bits 1 and 2 keeps the bone out of the world query's brushes, terrain and entity bodies: it
// hangs among the object's own models.
void XDoll_ClearEnvironmentFlags(int handle)
{
    broad_phase_base* bpb = Phys_GetUserData(handle)->m_bpb;
    if (!bpb)
        return;
    constexpr unsigned int ignored = 1u | 2u;
    // The broad phase entry is either a single info or a group. A group's flags are held by its
    // members, so the whole list is walked. Only the two low bits go: flags 7 become 4.
    if (bpb->is_bpi())
    {
        bpb->m_env_collision_flags &= ~ignored;
        return;
    }
    for (broad_phase_info* bpi = bpb->get_bpg()->m_list_bpi_head; bpi; bpi = bpi->get_next_bpi())
        bpi->m_env_collision_flags &= ~ignored;
}

// A bone the object lacks has no world tag: it gets no physics object, and the constraints that need it
// are not made.
int XDoll_CreatePhysObj(const XDollBody& body, const cpose_t* pose, DObj_s* obj, const XModel* model,
                        int bone)
{
    float axis[3][3];
    float origin[3];
    if (!pose || !CG_DObjGetWorldTagMatrix(pose, obj, body.bones[bone].name_hash, axis, origin))
        return 0;
    if (!model->physPreset)
    {
        Com_PrintWarning(CON_CHANNEL_CLIENT, "XDoll: Failed to model physPreset\n");
        return 0;
    }
    // Each pair of slot and bone has its own id within the XDoll range: handle 3, bone 5 gives 2 *
    // 16 + 5 = 37. A stride smaller than XDOLL_MAX_BONES would let neighbouring bodies share ids.
    const unsigned int id =
        phys_geom_id(PHYS_GEOM_ID_XDOLL,
                     unsigned(XDoll_BodyHandle(&body) - 1) * unsigned(XDOLL_MAX_BONES) + unsigned(bone));
    gjk_base_t* geom = nullptr;
    // Only the first bone takes the model's real collision shape. The others, and bone 0 of a
    // model without one, get a box of the whole model's bounds, with the surface type of the first
    // collision surface.
    if (bone == 0 && model->physGeoms)
        geom = create_gjk_geom(model, id, false);
    else
    {
        const int surfaceType = model->numCollSurfs > 0
                                    ? Phys_SurfaceTypeOfFlags(model->collSurfs[0].surfFlags)
                                    : XDOLL_DEFAULT_SURFACE_TYPE;
        geom = create_aabb_gjk_geom(model->mins, model->maxs, id, surfaceType, false);
    }
    // A failed geometry gives handle 0 here, so both kinds of failure end in the one warning
    // below. The object starts at the tag's current world placement and at rest.
    const int handle = geom ? Phys_ObjCreateAxis(PHYS_WORLD_EFFECTS, origin, axis, kZeroVelocity,
                                                 model->physPreset, geom, -1)
                            : 0;
    if (!handle)
    {
        Com_PrintWarning(CON_CHANNEL_CLIENT, "XDoll: Failed to create rigid body\n");
        return 0;
    }
    XDoll_ClearEnvironmentFlags(handle);
    return handle;
}

// Turns a constraint's bone name into a rigid body. Null covers a missing name, a name that is not
// a known string, a bone not in the list and a bone whose physics object could not be made;
// XDoll_CreateConstraint then makes no joint. The first match decides, as XDoll_AddBone lets no
// name in twice.
rigid_body* XDoll_GetRigidBody(const XDollBody& body, const char* name)
{
    if (!name)
        return nullptr;
    if (XDoll_IsParent(name))
        return Destructible_GetRigidBody(body.client_index, body.entity_index, body.piece_index);
    const uint32_t hash = XDoll_NameHash(name);
    if (!hash)
        return nullptr;
    for (int i = 0; i < body.numBones; ++i)
    {
        if (body.bones[i].name_hash == hash)
            return body.bones[i].rigidBody ? Phys_GetUserData(body.bones[i].rigidBody)->body : nullptr;
    }
    return nullptr;
}

// A body's own frame: the direction in it of a world direction, and of a world point.
math::Dir3 XDoll_WorldDirToLocal(const rigid_body* rb, const math::Dir3& d)
{
    // The rows x, y and z are the body's axes in the world, so the three dot products undo its
    // rotation. This holds only while the rows are perpendicular and of unit length. For a body
    // turned a quarter about z, with x row (0, 1, 0) and y row (-1, 0, 0), world (0, 1, 0) becomes
    // local (1, 0, 0).
    return math::Dir3(Dot(d, rb->m_mat.x), Dot(d, rb->m_mat.y), Dot(d, rb->m_mat.z));
}

// The body's position has to come off before the rotation is undone. For an unturned body at (10,
// 0, 0), world (12, 0, 0) becomes local (2, 0, 0).
math::Dir3 XDoll_WorldPointToLocal(const rigid_body* rb, const math::Dir3& p)
{
    return XDoll_WorldDirToLocal(rb, p - toDir3(rb->m_mat.w));
}

// The inverse of XDoll_WorldPointToLocal. The vector is made a position first so that the matrix's
// translation applies, whereas XDoll_LocalDirToWorld multiplies a direction and gets the rotation
// alone.
math::Dir3 XDoll_LocalPointToWorld(const rigid_body* rb, const math::Dir3& p)
{
    return toDir3(toPosition3(p) * rb->m_mat);
}

math::Dir3 XDoll_LocalDirToWorld(const rigid_body* rb, const math::Dir3& d)
{
    return d * rb->m_mat;
}

// The anchor is given in body 1's frame and carried through the world into body 2's. Both sides
// therefore name the same world point at the moment of creation, and the joint starts without an
// error to pull in. Null when the library has no point constraint left.
rigid_body_constraint_point* XDoll_CreatePointConstraint(rigid_body* rb1, rigid_body* rb2,
                                                         const math::Dir3& b1_anchor_loc)
{
    rigid_body_constraint_point* point = phys_sys::create_rbc_point(rb1, rb2, 1);
    if (!point)
    {
        Com_PrintWarning(CON_CHANNEL_PHYS, "Physics: Out of point constraints\n");
        return nullptr;
    }
    const math::Dir3 world = XDoll_LocalPointToWorld(rb1, b1_anchor_loc);
    point->set(b1_anchor_loc, XDoll_WorldPointToLocal(rb2, world));
    return point;
}

// The anchor, hinge axis and reference axis are all given in body 1's frame and converted to body
// 2's through the world, so the two bodies agree on them in the pose they have now. The stops are
// in radians.
rigid_body_constraint_hinge* XDoll_CreateHingeConstraint(rigid_body* rb1, rigid_body* rb2,
                                                         const math::Dir3& b1_anchor_loc,
                                                         const math::Dir3& b1_hinge_axis_loc,
                                                         const math::Dir3& b1_ref_axis_loc, float damp,
                                                         float lowStop, float highStop)
{
    rigid_body_constraint_hinge* hinge = phys_sys::create_rbc_hinge(rb1, rb2, 1);
    if (!hinge)
    {
        Com_PrintWarning(CON_CHANNEL_PHYS, "Physics: Out of hinge constraints\n");
        return nullptr;
    }
    const math::Dir3 anchor = XDoll_LocalPointToWorld(rb1, b1_anchor_loc);
    const math::Dir3 axis = XDoll_LocalDirToWorld(rb1, b1_hinge_axis_loc);
    const math::Dir3 ref = XDoll_LocalDirToWorld(rb1, b1_ref_axis_loc);
    hinge->set(b1_anchor_loc, XDoll_WorldPointToLocal(rb2, anchor), b1_hinge_axis_loc,
               XDoll_WorldDirToLocal(rb2, axis), b1_ref_axis_loc, XDoll_WorldDirToLocal(rb2, ref), lowStop,
               highStop, damp);
    return hinge;
}

// The strength divides by body 1's inverse mass, so body 1 must move: the caller never passes the
// environment body.
rigid_body_constraint_angular_actuator* XDoll_CreateActuatorConstraint(rigid_body* rb1, rigid_body* rb2,
                                                                       float power)
{
    rigid_body_constraint_angular_actuator* actuator = phys_sys::create_rbc_angular_actuator(rb1, rb2, 1);
    if (!actuator)
    {
        Com_PrintWarning(CON_CHANNEL_PHYS, "Physics: Out of actuator constraints\n");
        return nullptr;
    }
    math::Mat43 target = PHYS_IDENTITY_MATRIX;
    const math::Dir3* rows2[3] = {&rb2->m_mat.x, &rb2->m_mat.y, &rb2->m_mat.z};
    math::Dir3* out[3] = {&target.x, &target.y, &target.z};
    // Writes body 2's axes in body 1's frame, which is the relative rotation the two have now.
    // That becomes the actuator's target, so it works to keep the pose in which it was made.
    for (int i = 0; i < 3; ++i)
        *out[i] = math::Dir3(Dot(*rows2[i], rb1->m_mat.x), Dot(*rows2[i], rb1->m_mat.y),
                             Dot(*rows2[i], rb1->m_mat.z));
    target.w = math::Position3(0.0f, 0.0f, 0.0f);
    // Dividing by the inverse mass multiplies by the mass, so heavy bodies get a proportionally
    // stronger actuator: power 10 with inverse mass 0.5 gives 20.
    actuator->set(power / rb1->get_inv_mass(), target);
    return actuator;
}

// Leaves info.constraint null whenever the joint can't be made. XDoll_UpdateHealth reads that as
// not live and tries again on its next call, provided the health still fits.
void XDoll_CreateConstraint(const XDollBody& body, const PhysConstraint& constraint,
                            XDoll_ConstraintInfo& info)
{
    rigid_body* rb1 = XDoll_GetRigidBody(body, constraint.target_bone1);
    rigid_body* rb2 = XDoll_GetRigidBody(body, constraint.target_bone2);
    rigid_body* const environment = phys_sys::get_environment_rigid_body();
    // A second body that resolves to the fixed world is swapped for the user body when there is
    // one, so the joint hangs from the animated tag and moves with it. Without a user body it
    // stays joined to the world.
    if (rb2 && rb2 == environment && body.userBody)
        rb2 = Phys_GetUserData(body.userBody)->body;
    // The type must be stored with the pointer: info.constraint is a void pointer, and
    // XDoll_DestroyConstraint uses the type to cast it back. Resetting the timer gives a remade
    // constraint its full time-out again.
    info.type = constraint.type;
    info.timer = 0;
    // Body 1 carries the anchor and, for an actuator, the strength's inverse mass: the world has neither.
    if (!rb1 || !rb2 || rb1 == environment || !rb1->m_userdata)
        return;
    const PhysObjUserData* record1 = static_cast<const PhysObjUserData*>(rb1->m_userdata);
    // The set's offset is not in the rigid body's own frame, which the joints expect, so cg2rb
    // converts it. The hinge's axis (z) and reference (y) go through the same matrix, as
    // directions.
    const math::Mat43& cg2rb = record1->cg2rb;
    const math::Dir3 offset(constraint.offset[0], constraint.offset[1], constraint.offset[2]);
    const math::Dir3 anchor = toDir3(toPosition3(offset) * cg2rb);
    switch (constraint.type)
    {
    case CONSTRAINT_POINT:
        info.constraint = XDoll_CreatePointConstraint(rb1, rb2, anchor);
        break;
    case CONSTRAINT_ACTUATOR:
        // An immovable body has inverse mass 0, and the strength is divided by it.
        if (rb1->get_inv_mass() > 0.0f)
            info.constraint = XDoll_CreateActuatorConstraint(rb1, rb2, constraint.power);
        break;
    case CONSTRAINT_HINGE:
        info.constraint = XDoll_CreateHingeConstraint(
            rb1, rb2, anchor, math::UnitDirZ() * cg2rb, math::UnitDirY() * cg2rb, constraint.damp,
            constraint.minAngle * XDOLL_DEG_TO_RAD, constraint.maxAngle * XDOLL_DEG_TO_RAD);
        break;
    default:
        break;
    }
}

// The library's destroy is chosen by the static type of its argument, hence the cast for each
// kind. The timer is left as it is: after a time-out, its value is what keeps XDoll_UpdateHealth
// from making the constraint again.
void XDoll_DestroyConstraint(XDoll_ConstraintInfo& info)
{
    if (info.constraint)
    {
        switch (info.type)
        {
        case CONSTRAINT_POINT:
            phys_sys::destroy(static_cast<rigid_body_constraint_point*>(info.constraint));
            break;
        case CONSTRAINT_HINGE:
            phys_sys::destroy(static_cast<rigid_body_constraint_hinge*>(info.constraint));
            break;
        case CONSTRAINT_ACTUATOR:
            phys_sys::destroy(static_cast<rigid_body_constraint_angular_actuator*>(info.constraint));
            break;
        default:
            break;
        }
    }
    info.constraint = nullptr;
}

// Checks the range alone. A handle in range may still name a free slot, so callers that need a
// live body also test references.
bool XDoll_ValidHandle(int handle)
{
    return handle >= 1 && handle <= XDOLL_MAX_BODIES;
}
} // namespace

XDollBody* XDoll_HandleBody(int handle)
{
    return &xdollBodies[handle - 1];
}

// True when at least one constraint would hold at this health. The lower bound is exclusive and
// the upper inclusive: with a range of 0 to 100, health 100 counts and health 0 does not. A piece
// with nothing to hang on gets no body.
bool XDoll_Activate(const PhysConstraints& constraints, int health)
{
    const unsigned int count =
        constraints.count < XDOLL_MAX_CONSTRAINTS ? constraints.count : XDOLL_MAX_CONSTRAINTS;
    for (unsigned int i = 0; i < count; ++i)
    {
        if (constraints.data[i].min_health < health && health <= constraints.data[i].max_health)
            return true;
    }
    return false;
}

// Makes the bones and the user body but no constraints; those wait for XDoll_UpdateHealth. Returns
// 0 when the object or model is missing, no constraint fits the health or the pool is full. A bone
// without a physics object does not make the call fail.
int XDoll_CreateXDoll(int client_index, int entity_index, int model_index, int piece_index,
                      const char* attach_bone, int health)
{
    DObj_s* obj = XDoll_EntityDObj(client_index, entity_index);
    if (!obj || model_index < 0 || model_index >= DObjGetNumModels(obj))
        return 0;
    const XModel* model = DObjGetModel(obj, model_index);
    if (!model || !model->physConstraints || !XDoll_Activate(*model->physConstraints, health))
        return 0;
    // A live body of the same entity and piece is shared: it gains a reference and keeps the bones
    // and state it has.
    for (XDollBody& shared : xdollBodies)
    {
        if (shared.references > 0 && shared.piece_index == piece_index && shared.entity_index == entity_index)
        {
            ++shared.references;
            return XDoll_BodyHandle(&shared);
        }
    }
    XDollBody* body = nullptr;
    for (XDollBody& candidate : xdollBodies)
    {
        if (candidate.references <= 0)
        {
            body = &candidate;
            break;
        }
    }
    if (!body)
        return 0;
    // Besides the old bones, this clears the constraint pointers and timers of the slot's last
    // user. A stale timer could otherwise keep a new constraint with a time-out from being made.
    std::memset(body, 0, sizeof(*body));
    body->references = 1;
    body->entity_index = entity_index;
    body->client_index = client_index;
    body->model_index = model_index;
    body->piece_index = piece_index;
    body->attach_bone_hash = attach_bone ? XDoll_NameHash(attach_bone) : 0;
    body->constraintsDef = model->physConstraints;
    const PhysConstraints& set = *model->physConstraints;
    // The cap keeps each constraint's number inside constraintInfos, which runs parallel to the
    // set. The other loops over the set use the same cap, and constraints past it are ignored.
    const unsigned int count = set.count < XDOLL_MAX_CONSTRAINTS ? set.count : XDOLL_MAX_CONSTRAINTS;
    for (unsigned int i = 0; i < count; ++i)
    {
        XDoll_AddBone(*body, set.data[i].target_bone1);
        XDoll_AddBone(*body, set.data[i].target_bone2);
    }
    const cpose_t* pose = XDoll_EntityPose(client_index, entity_index);
    for (int i = 0; i < body->numBones; ++i)
    {
        XDollBone& bone = body->bones[i];
        // The lookup is in the object's first model, and the resulting index is what
        // XDoll_DoControllers writes the pose to.
        if (!DObjGetModelBoneIndex(obj, 0, bone.name_hash, &bone.index))
            bone.index = XDOLL_BONE_NOT_FOUND;
        bone.rigidBody = XDoll_CreatePhysObj(*body, pose, obj, model, i);
    }
    body->userBodyBoneHash = XDoll_NameHash(USER_BODY_TAG);
    float axis[3][3];
    float origin[3];
    // The user body exists only for objects that have the animated tag. Otherwise userBody stays 0
    // and joints to the world remain fixed.
    if (XDoll_TagWorldMatrix(*body, body->userBodyBoneHash, axis, origin))
    {
        body->userBody = Phys_CreateUserBody(origin, entity_index);
        if (body->userBody)
            Phys_SetUserBody(body->userBody, origin);
    }
    return XDoll_BodyHandle(body);
}

// Brings the live constraints in line with the piece's health. It is also the only place that
// makes them, so a new body's bones stay unjoined until this is called.
void XDoll_UpdateHealth(int handle, int health)
{
    if (!XDoll_ValidHandle(handle))
        return;
    XDollBody& body = *XDoll_HandleBody(handle);
    if (body.references <= 0 || !body.constraintsDef)
        return;
    const PhysConstraints& set = *body.constraintsDef;
    const unsigned int count = set.count < XDOLL_MAX_CONSTRAINTS ? set.count : XDOLL_MAX_CONSTRAINTS;
    for (unsigned int i = 0; i < count; ++i)
    {
        const PhysConstraint& constraint = set.data[i];
        XDoll_ConstraintInfo& info = body.constraintInfos[i];
        if (!info.constraint)
        {
            if (constraint.min_health < health && health <= constraint.max_health &&
                (constraint.timeout == 0 || info.timer < constraint.timeout * 1000))
            {
                XDoll_CreateConstraint(body, constraint, info);
                // Said as the client's breaks are, so that a run shows what hung and what fell.
                if (info.constraint)
                {
                    ++destructible_runCounts.constraintsMade;
                    Com_Printf(CON_CHANNEL_FX, "destructible %i: piece %i hangs on constraint %u\n",
                               body.entity_index, body.piece_index, i);
                }
            }
        }
        else if (health < constraint.min_health || health >= constraint.max_health)
        {
            XDoll_DestroyConstraint(info);
            ++destructible_runCounts.constraintsLetGo;
            Com_Printf(CON_CHANNEL_FX, "destructible %i: piece %i lets go of constraint %u\n", body.entity_index,
                       body.piece_index, i);
        }
    }
}

// Each bone that has a physics object gets the full force at the same point; it is not divided
// among them. A destroyed body needs no test of its own, since its bones' rigidBody fields were
// set to 0.
void XDoll_ApplyForce(int handle, const float* hitp, const float* force)
{
    if (!XDoll_ValidHandle(handle))
        return;
    const XDollBody& body = *XDoll_HandleBody(handle);
    for (int i = 0; i < body.numBones; ++i)
    {
        if (body.bones[i].rigidBody)
            Phys_ObjAddForce(body.bones[i].rigidBody, hitp, force);
    }
}

void XDoll_DestroyXDoll(int handle)
{
    if (!XDoll_ValidHandle(handle))
        return;
    XDollBody& body = *XDoll_HandleBody(handle);
    if (body.references <= 0)
        return;
    for (int i = 0; i < body.numBones; ++i)
    {
        if (body.bones[i].rigidBody)
            Phys_ObjDestroy(PHYS_WORLD_EFFECTS, body.bones[i].rigidBody);
        body.bones[i].rigidBody = 0;
    }
    // The bones were made in the effects world but the user body is removed from the entities
    // world, so the two need different calls.
    if (body.userBody)
        Phys_ObjDestroy(PHYS_WORLD_ENTITIES, body.userBody);
    body.userBody = 0;
    // The constraints went with their bodies.
    for (XDoll_ConstraintInfo& info : body.constraintInfos)
        info.constraint = nullptr;
    body.references = 0;
}

// For each live body, takes the bone snapshot that XDoll_DoControllers later poses the skeleton
// from, then ages the constraints, then moves the user body to its tag.
void XDoll_Update(int msec)
{
    for (XDollBody& body : xdollBodies)
    {
        if (body.references <= 0)
            continue;
        for (int i = 0; i < body.numBones; ++i)
        {
            if (body.bones[i].rigidBody)
                Phys_ObjGetInterpolatedState(body.bones[i].rigidBody, body.boneOrientations[i].origin,
                                             body.boneOrientations[i].orientation);
        }
        if (body.constraintsDef)
        {
            const PhysConstraints& set = *body.constraintsDef;
            const unsigned int count = set.count < XDOLL_MAX_CONSTRAINTS ? set.count : XDOLL_MAX_CONSTRAINTS;
            for (unsigned int i = 0; i < count; ++i)
            {
                XDoll_ConstraintInfo& info = body.constraintInfos[i];
                if (!info.constraint)
                    continue;
                // Time counts only while the constraint is live, and the limit itself still holds:
                // with a time-out of 3 it stays at 3000 ms and goes at the first update past that.
                info.timer += msec;
                if (set.data[i].timeout != 0 && info.timer > set.data[i].timeout * 1000)
                {
                    XDoll_DestroyConstraint(info);
                    ++destructible_runCounts.constraintsLetGo;
                    Com_Printf(CON_CHANNEL_FX, "destructible %i: piece %i lets go of constraint %u at its time-out\n",
                               body.entity_index, body.piece_index, i);
                }
            }
        }
        float axis[3][3];
        float origin[3];
        // Only the tag's position is passed on; its axes are not used. If the tag can't be found
        // this frame, the user body gets no new position.
        if (body.userBody && XDoll_TagWorldMatrix(body, body.userBodyBoneHash, axis, origin))
            Phys_SetUserBody(body.userBody, origin);
    }
}

// Writes the simulated bones over the animated pose, from the snapshot XDoll_Update took and not
// from the live physics state. Nothing is changed when the object or its bone matrices are not
// available.
void XDoll_DoControllers(int handle, int* partBits, int client_index)
{
    if (!XDoll_ValidHandle(handle))
        return;
    XDollBody& body = *XDoll_HandleBody(handle);
    if (body.references <= 0)
        return;
    DObj_s* obj = XDoll_EntityDObj(client_index, body.entity_index);
    if (!obj)
        return;
    DObjAnimMat* mats = DObjGetRotTransArray(obj);
    if (!mats)
        return;
    // The model that holds the attach bone can have another number by now, so it is looked up on
    // each call. If the bone is not found, the last number stays.
    if (body.attach_bone_hash)
    {
        int modelIndex;
        if (DObjGetModelIndexFromBone(obj, body.attach_bone_hash, &modelIndex))
            body.model_index = modelIndex;
    }
    const float* viewOffset = Ragdoll_ViewOffset();
    for (int i = 0; i < body.numBones; ++i)
    {
        // Bone 0 carries the object's placement, which the entity's pose owns. A bone whose physics
        // object could not be made has no snapshot worth the name and keeps its animated pose.
        if (body.bones[i].index != 0 && body.bones[i].rigidBody)
            Ragdoll_SetSkelBone(obj, partBits, mats, body.bones[i].index, &body.boneOrientations[i],
                                viewOffset);
    }
}
