// The pool of ragdoll bodies: reference-counted handles, sharing by entity, the entry points the client
// game calls to start, flag, query, rebind and release a ragdoll, and start-up and shut-down.
#include "game_physics/ragdoll.h"

#include "anim/dobj.h"
#include "cgame/cg_entities.h"
#include "client/client.h"
#include "core/call_trace.h"
#include "core/cmd.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "game_physics/game_physics.h"
#include "game_physics/phys_cg.h"
#include "game_physics/phys_cgame.h"
#include "game_physics/phys_client_start.h"

#include <cassert>
#include <cstring>

// Hands out slots of a fixed pool as ragdoll handles and tracks them by reference count: a slot
// whose count is 0 or less is free, whatever else it holds. Creating a ragdoll binds the
// definition, checks the simulation limit, shares or allocates a slot and moves a dead body on to
// wait for its animated object. Removing one drops a reference, and the last reference puts the
// body back to dead and frees the slot. Registration must come before the first creation, which
// reads a variable registered there.
RagdollBody ragdollBodies[RAGDOLL_MAX_BODIES];
bool ragdollInited;
int ragdollCount;

namespace
{
// The first three bone definitions must be in every skeleton a ragdoll drives, whatever the count.
constexpr int RAGDOLL_REQUIRED_BONES = 3;

bool Ragdoll_BodyIsSimulating(const RagdollBody* body)
{
    return body->state == BS_TUNNEL_TEST || body->state == BS_RUNNING;
}

bool Ragdoll_FindAnimBone(const DObj_s* obj, unsigned int name, uint8_t* index)
{
    // The object's lookup takes the index as a first guess, and a guess of 0xFF as known to be missing.
    unsigned char found = 0;
    // A lookup that succeeds but yields 0xFF also counts as missing, so callers have a single
    // value to test for.
    if (!DObjGetBoneIndex(obj, name, &found) || found == RAGDOLL_NO_ANIM_BONE)
    {
        *index = RAGDOLL_NO_ANIM_BONE;
        return false;
    }
    *index = found;
    return true;
}
} // namespace

// ---- handles and accessors -----------------------------------------------------------------------------

RagdollBody* Ragdoll_HandleBody(int handle)
{
    // Handle 0 stands for no ragdoll and must be turned away by the caller, since it would index
    // slot -1; handle 1 is slot 0 and handle 32 is slot 31.
    assert(handle >= 1 && handle <= RAGDOLL_MAX_BODIES);
    return &ragdollBodies[handle - 1];
}

int Ragdoll_BodyHandle(const RagdollBody* body)
{
    return static_cast<int>(body - ragdollBodies) + 1;
}

RagdollDef* Ragdoll_BodyDef(const RagdollBody* body)
{
    return &ragdollDefs[body->ragdollDef];
}

DObj_s* Ragdoll_BodyDObj(const RagdollBody* body)
{
    return Com_GetClientDObj(body->dobj, body->localClientNum);
}

cpose_t* Ragdoll_BodyPose(const RagdollBody* body)
{
    return CG_GetPose(body->localClientNum, body->dobj);
}

BoneOrientation* Ragdoll_BodyBoneOrientations(RagdollBody* body)
{
    return body->boneOrientations[body->curOrientationBuffer];
}

BoneOrientation* Ragdoll_BodyPrevBoneOrientations(RagdollBody* body)
{
    // The exclusive-or swaps 0 and 1, so this is the snapshot buffer that is not current.
    return body->boneOrientations[body->curOrientationBuffer ^ 1];
}

// ---- the pool ------------------------------------------------------------------------------------------

int Ragdoll_GetUnusedBody()
{
    for (RagdollBody& body : ragdollBodies)
    {
        if (body.references > 0)
            continue;
        // Wipes what the slot's last owner left, flags and stored launches included. The reference
        // count has to be set after this, or it would be wiped as well.
        std::memset(&body, 0, sizeof(body));
        Ragdoll_BodyNewState(&body, BS_DEAD);
        body.references = 1;
        return Ragdoll_BodyHandle(&body);
    }
    return 0;
}

int Ragdoll_ReferenceDObjBody(int dobj)
{
    // If two bodies belong to the same entity, the one in the lower slot is found.
    for (RagdollBody& body : ragdollBodies)
    {
        if (body.references > 0 && body.dobj == dobj)
        {
            ++body.references;
            return Ragdoll_BodyHandle(&body);
        }
    }
    return 0;
}

// The slot keeps its contents until the next allocation zeroes it.
void Ragdoll_FreeBody(int handle)
{
    RagdollBody* body = Ragdoll_HandleBody(handle);
    // The state change runs while the body still has its contents and its count. The count then
    // drops to 0 whatever it was, so other holders of this handle lose the body too.
    Ragdoll_BodyNewState(body, BS_DEAD);
    body->references = 0;
}

int Ragdoll_CountPhysicsBodies()
{
    int count = 0;
    // Bodies that are waiting, capturing velocity or idle do not count towards the limit on
    // simulating ragdolls.
    for (const RagdollBody& body : ragdollBodies)
        if (body.references > 0 && Ragdoll_BodyIsSimulating(&body))
            ++count;
    return count;
}

void Ragdoll_ResetBodiesUsingDef(int)
{
    // Relies on the order of the state values: capture (2) up to idle (5) go back to the wait,
    // while dead (0) and already waiting (1) bodies are left alone.
    for (RagdollBody& body : ragdollBodies)
        if (body.state >= BS_VELOCITY_CAPTURE)
            Ragdoll_BodyNewState(&body, BS_DOBJ_WAIT);
}

// ---- the animated object -------------------------------------------------------------------------------

bool Ragdoll_ValidateBodyObj(RagdollBody* body)
{
    const DObj_s* obj = Ragdoll_BodyDObj(body);
    if (!obj)
        return false;
    const RagdollDef* def = Ragdoll_BodyDef(body);
    uint8_t index;
    for (int i = 0; i < RAGDOLL_REQUIRED_BONES; ++i)
    {
        const BoneDef& bone = def->boneDefs[i];
        if (!Ragdoll_FindAnimBone(obj, bone.animBoneNames[0], &index))
            return false;
        // An end id of 0 is a bone typed with "none" as its end, which has nothing to look up.
        if (bone.animBoneNames[1] && !Ragdoll_FindAnimBone(obj, bone.animBoneNames[1], &index))
            return false;
    }
    for (int i = 0; i < body->numLerpBones; ++i)
        if (!Ragdoll_FindAnimBone(obj, def->baseLerpBoneDefs[i].animBoneName, &index))
            return false;
    return true;
}

bool Ragdoll_BindBodyBones(RagdollBody* body)
{
    const DObj_s* obj = Ragdoll_BodyDObj(body);
    if (!obj)
        return false;
    const RagdollDef* def = Ragdoll_BodyDef(body);
    for (int i = 0; i < body->numBones; ++i)
    {
        const BoneDef& boneDef = def->boneDefs[i];
        Bone& bone = body->bones[i];
        bone.parentBone = boneDef.parentBone;
        // An end index left at 0 tells the simulation that there is no end bone, so it must be
        // reset here on a rebind.
        bone.animBones[0] = 0;
        bone.animBones[1] = 0;
        if (!Ragdoll_FindAnimBone(obj, boneDef.animBoneNames[0], &bone.animBones[0]))
            continue;
        // A bone whose start exists but whose named end does not is marked missing as a whole,
        // through its start index, and binding carries on with the next one.
        if (boneDef.animBoneNames[1] &&
            !Ragdoll_FindAnimBone(obj, boneDef.animBoneNames[1], &bone.animBones[1]))
            bone.animBones[0] = RAGDOLL_NO_ANIM_BONE;
    }
    for (int i = 0; i < body->numLerpBones; ++i)
    {
        const BaseLerpBoneDef& lerpDef = def->baseLerpBoneDefs[i];
        LerpBone& lerp = body->lerpBones[i];
        // Unlike a capsule bone, a missing follower fails the whole binding; entries written
        // before it stay as they are.
        if (!Ragdoll_FindAnimBone(obj, lerpDef.animBoneName, &lerp.animBone))
            return false;
        lerp.parentBone = static_cast<int>(lerpDef.parentBoneIndex);
    }
    // Must follow both loops, because the offsets are taken between the bones whose indices were
    // just stored.
    Ragdoll_SnapshotBaseLerpOffsets(body);
    return true;
}

bool Ragdoll_RebindBody(int handle)
{
    RagdollBody* body = Ragdoll_HandleBody(handle);
    // Validation comes first so that a skeleton lacking a required bone is refused before the
    // body's present indices are overwritten.
    if (!Ragdoll_ValidateBodyObj(body) || body->state == BS_DOBJ_WAIT)
        return false;
    return Ragdoll_BindBodyBones(body);
}

// ---- the client game's entry points --------------------------------------------------------------------

// Every body uses definition 1 and local client 0, whatever the caller passes.
int Ragdoll_CreateRagdollForDObj(int, int, int dobj, bool reset, bool share)
{
    if (!Ragdoll_BindDef(RAGDOLL_BODY_DEF))
        return 0;
    // The limit is tested before sharing, so at the limit even a request for an entity's existing
    // body gets 0. A limit of 0 turns creation off.
    if (Ragdoll_CountPhysicsBodies() >= ragdoll_max_simulating->current.integer)
        return 0;
    int handle = share ? Ragdoll_ReferenceDObjBody(dobj) : 0;
    if (!handle)
        handle = Ragdoll_GetUnusedBody();
    if (!handle)
    {
        Com_Printf(CON_CHANNEL_PHYS, "Ragdoll allocation failed, out of ragdoll bodies (obj %d)\n", dobj);
        return 0;
    }
    RagdollBody* body = Ragdoll_HandleBody(handle);
    // With a shared body this restarts the ragdoll for its other holders as well.
    if (reset)
        Ragdoll_BodyNewState(body, BS_DEAD);
    // A shared body that is already under way skips this and keeps its progress; the caller just
    // gets another reference to it.
    if (body->state == BS_DEAD)
    {
        body->dobj = dobj;
        body->ragdollDef = RAGDOLL_BODY_DEF;
        body->localClientNum = 0;
        Ragdoll_BodyNewState(body, BS_DOBJ_WAIT);
    }
    return handle;
}

void Ragdoll_Remove(int handle)
{
    COM_TRACE_CALL();
    RagdollBody* body = Ragdoll_HandleBody(handle);
    // The last reference ends the body; with more holders the state is untouched and only the
    // count falls, for example from 2 to 1.
    if (body->references == 1)
    {
        Ragdoll_BodyNewState(body, BS_DEAD);
        Ragdoll_FreeBody(handle);
        return;
    }
    --body->references;
}

void Ragdoll_SetFlag(int handle, int flag, bool value)
{
    RagdollBody* body = Ragdoll_HandleBody(handle);
    if (value)
        body->flags |= flag;
    else
        body->flags &= ~flag;
}

// Only a body whose snapshots hold a simulated or resting pose has a root to report.
void Ragdoll_GetRootOrigin(int handle, float* origin)
{
    RagdollBody* body = Ragdoll_HandleBody(handle);
    // In other states the output is left unwritten, so the caller has to give origin a value
    // beforehand.
    if (body->state != BS_TUNNEL_TEST && body->state != BS_RUNNING && body->state != BS_IDLE)
        return;
    const BoneOrientation& root = Ragdoll_BodyBoneOrientations(body)[0];
    origin[0] = root.origin[0];
    origin[1] = root.origin[1];
    origin[2] = root.origin[2];
}

// ---- start-up and shut-down ----------------------------------------------------------------------------

void Ragdoll_Register()
{
    COM_TRACE_CALL();
    // Variables and commands must exist before the config runs: its lines are those commands, and
    // a base-lerp line without a time reads ragdoll_baselerp_time.
    Ragdoll_RegisterDvars();
    Ragdoll_RegisterCommands();
    Cmd_ExecuteSingleCommand(0, CL_ControllerIndexFromLocalClient(0), "exec ragdoll.cfg");
}

// The definitions' lists stay as the config left them; clearing `bound` has them bound again on next
// use.
void Ragdoll_Init()
{
    COM_TRACE_CALL();
    // A second call without a shutdown in between does nothing, so live bodies are not wiped.
    if (ragdollInited)
        return;
    std::memset(ragdollBodies, 0, sizeof(ragdollBodies));
    for (RagdollDef& def : ragdollDefs)
    {
        def.inUse = false;
        def.bound = false;
    }
    ragdollInited = true;
}

void Ragdoll_Shutdown()
{
    COM_TRACE_CALL();
    // The pool keeps its contents here; the next initialisation zeroes it.
    ragdollInited = false;
}
