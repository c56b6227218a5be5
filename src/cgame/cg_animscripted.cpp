// Linked entities placed from their parents and scripted animations placed by their root motion; the
// jump left when an animation hands an entity back to its networked placement is blended away.
#include "cgame/cg_animscripted.h"

#include "anim/xanim.h"
#include "anim/xanim_delta.h"
#include "bgame/bg_public.h"
#include "cgame/cg_ik.h"
#include "cgame/cg_view.h"
#include "client/cl_parse.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game/g_configstring_index.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"

#include <cmath>
#include <cstring>

namespace
{
// Places entities that follow a parent or play a scripted animation, by means of two optional
// records on the entity. CG_LinkedEntUpdate and CG_ScriptedAnimUpdate create, refresh and free
// these records from the networked state, and the transform functions read them to compute an
// origin and angles. When both records exist the animation plays in the parent's frame and the
// link adds no offset of its own. When an animation starts or ends, the distance between the drawn
// and the new placement goes into originError and anglesError. Both records come from the server
// instance's script memory and must go back there.
constexpr int SCRIPT_RECORD_MEMORY = 18;
constexpr int CON_CHANNEL_WARNINGS = 14;

void IdentityAxis(float (*axis)[3])
{
    // Clears twelve floats, so the argument must have four rows, the last being the origin; a
    // plain 3x3 axis would be overrun.
    std::memset(axis, 0, sizeof(float) * 12);
    axis[0][0] = axis[1][1] = axis[2][2] = 1.0f;
}

// The frame a link's offset or an animation's start is networked in: axes from the angle trajectory's
// delta, origin from the position trajectory's delta.
void NetworkedFrame(const centity_s* cent, float (*axis)[3])
{
    AnglesToAxis(cent->nextState.lerp.apos.trDelta, axis);
    axis[3][0] = cent->nextState.lerp.pos.trDelta[0];
    axis[3][1] = cent->nextState.lerp.pos.trDelta[1];
    axis[3][2] = cent->nextState.lerp.pos.trDelta[2];
}

const actorInfo_t* ActorInfo(const centity_s* cent)
{
    const int index = cent->nextState.lerp.u.actor.actorNum;
    return index >= 0 && index < CG_MAX_ACTOR_INFOS ? &cgArray[0].bgs.actorinfo[index] : nullptr;
}

const clientInfo_t* ClientInfo(const centity_s* cent)
{
    const int index = cent->nextState.clientNum;
    return index >= 0 && index < MAX_ANIM_CLIENTINFO ? &cgArray[0].bgs.clientinfo[index] : nullptr;
}

const char* TagText(int localClientNum, int tagIndex)
{
    // Index 0 names no tag. The empty text stands for no tag, and CG_LinkedEntUpdate tests for it
    // by the first character.
    return tagIndex > 0 && tagIndex < MAX_TAGS ? CL_GetConfigString(localClientNum, CS_TAGS + tagIndex) : "";
}

void FreeLink(centity_s* cent)
{
    // The size must match the one used for the allocation. The pointer is cleared because other
    // functions take its being set as the sign that the entity has a link.
    MT_Free(cent->linkInfo, sizeof(cLinkInfo_s), SCRIPTINSTANCE_SERVER);
    cent->linkInfo = nullptr;
}

void FreeScripted(centity_s* cent)
{
    MT_Free(cent->scripted, sizeof(canimscripted_s), SCRIPTINSTANCE_SERVER);
    cent->scripted = nullptr;
}

float WrapPitch(float a)
{
    // Gives -180..180, so 350 becomes -10 and 180 becomes -180.
    return 360.0f * (a / 360.0f - floorf(0.5f + a / 360.0f));
}

// Three axes and an origin as angles and origin.
void FrameToOriginAngles(const float (*frame)[3], float* origin, float* angles)
{
    // Either result may be null when the caller needs only the other.
    if (angles)
        AxisToAngles(frame, angles);
    if (origin)
    {
        origin[0] = frame[3][0];
        origin[1] = frame[3][1];
        origin[2] = frame[3][2];
    }
}
} // namespace

// ---- what the networked state says ----

int GetAttachedEntNum(int localClientNum, const centity_s* cent)
{
    switch (cent->nextState.eType)
    {
    case ET_SCRIPTMOVER:
        return cent->nextState.lerp.u.scriptMover.attachedEntNum;
    case ET_ACTOR:
    {
        const actorInfo_t* ai = ActorInfo(cent);
        return ai ? ai->attachedEntNum : CG_ENTNUM_NONE;
    }
    case ET_PLAYER:
    {
        const clientInfo_t* ci = ClientInfo(cent);
        return ci ? ci->attachedEntNum : CG_ENTNUM_NONE;
    }
    default:
        // Corpses end up here too, so CG_LinkedEntUpdate drops any link that a corpse still has.
        return CG_ENTNUM_NONE;
    }
}

const char* GetAttachedTagName(int localClientNum, const centity_s* cent)
{
    switch (cent->nextState.eType)
    {
    case ET_SCRIPTMOVER:
        return TagText(localClientNum, cent->nextState.lerp.u.scriptMover.attachedTagIndex);
    case ET_ACTOR:
    {
        const actorInfo_t* ai = ActorInfo(cent);
        return ai ? ai->attachedTagName : "";
    }
    case ET_PLAYER:
    {
        // The client info keeps the tag as its index into the tag config strings.
        const clientInfo_t* ci = ClientInfo(cent);
        return ci ? TagText(localClientNum, ci->attachedTagName) : "";
    }
    default:
        return "";
    }
}

int GetScriptedAnim(int localClientNum, const centity_s* cent)
{
    if (cent->nextState.eType == ET_SCRIPTMOVER)
        return cent->nextState.lerp.u.scriptMover.animScriptedAnim;
    // Entities that are not actors have no actor record and give 0, which means no animation.
    return CG_ActorEntityScriptedAnim(localClientNum, cent->nextState.number);
}

bool GetShouldStartScriptedAnim(int localClientNum, const centity_s* cent)
{
    return GetScriptedAnim(localClientNum, cent) != 0;
}

DObj_s* GetLinkEntDObj(int localClientNum, int entityNum)
{
    return Com_GetClientDObj(entityNum, localClientNum);
}

// ---- links ----

bool CG_EntityLinked(int localClientNum, const centity_s* cent)
{
    const cLinkInfo_s* link = cent->linkInfo;
    return link && link->linkEnt >= 0 && link->linkEnt < CG_ENTNUM_NONE &&
           CG_EntityByNumber(localClientNum, link->linkEnt)->nextValid;
}

void CG_LinkedEntUpdate(int localClientNum, centity_s* cent)
{
    const int eType = cent->nextState.eType;
    if (eType != ET_SCRIPTMOVER && eType != ET_ACTOR && eType != ET_PLAYER && eType != ET_ACTOR_CORPSE)
        return;
    const int parent = GetAttachedEntNum(localClientNum, cent);
    // A number past the network entities names no parent any more than 1023 does.
    if (parent < 0 || parent >= CG_ENTNUM_NONE)
    {
        if (cent->linkInfo)
            FreeLink(cent);
        return;
    }
    if (!cent->linkInfo)
    {
        // The new record names no parent, so the comparison below sees a change and fills in the
        // tag and the offset.
        cent->linkInfo = static_cast<cLinkInfo_s*>(
            MT_Alloc(sizeof(cLinkInfo_s), SCRIPT_RECORD_MEMORY, SCRIPTINSTANCE_SERVER));
        std::memset(cent->linkInfo, 0, sizeof(cLinkInfo_s));
        cent->linkInfo->linkEnt = CG_ENTNUM_NONE;
    }
    cLinkInfo_s* link = cent->linkInfo;
    // Tag and offset are read when the parent changes and then kept. To have them read again for
    // the same parent, the record must be freed first, as CG_ScriptedAnimUpdate does.
    if (link->linkEnt == parent)
        return;
    link->linkEnt = parent;
    const char* tag = GetAttachedTagName(localClientNum, cent);
    // -1 means the link follows the parent's own origin and angles instead of a tag.
    link->linkTag = tag[0] ? static_cast<int>(SL_FindString(tag, SCRIPTINSTANCE_SERVER)) : -1;
    // The trajectory deltas carry either a link offset or an animation's start frame. While an
    // animation plays they hold the latter, so they must not be taken as the offset.
    if (cent->scripted)
        IdentityAxis(link->axis);
    else
        NetworkedFrame(cent, link->axis);
}

// Falls back to the identity when the parent is missing from the snapshot, has no object or lacks
// the tag, so the result is filled in on each path. Only the missing parent prints a warning.
void CG_GetTagMatrix(int localClientNum, int entityNum, unsigned short tagName, float resultTagMat[4][3])
{
    centity_s* parent =
        entityNum >= 0 && entityNum < CG_ENTNUM_NONE ? CG_EntityByNumber(localClientNum, entityNum) : nullptr;
    if (parent && parent->nextValid)
    {
        if (DObj_s* obj = GetLinkEntDObj(localClientNum, entityNum))
        {
            // The first three rows receive the tag's axes and the fourth its origin.
            if (CG_DObjGetWorldTagMatrix(&parent->pose, obj, tagName, resultTagMat, resultTagMat[3]))
                return;
        }
    }
    else
    {
        Com_PrintWarning(CON_CHANNEL_WARNINGS,
                         "An actor is linking to an entity that was not included in latest snapshot.\n");
    }
    IdentityAxis(resultTagMat);
}

// The entity must have a link record. The link's offset is included only for a tag; without one
// the result is the parent's plain frame, and the caller has to apply the offset itself.
void CG_CalcTagParentAxis(int localClientNum, centity_s* cent, float parentAxis[4][3])
{
    const cLinkInfo_s* link = cent->linkInfo;
    if (link->linkTag == -1)
    {
        const centity_s* parent = CG_EntityByNumber(localClientNum, link->linkEnt);
        AnglesToAxis(parent->pose.angles, parentAxis);
        parentAxis[3][0] = parent->pose.origin[0];
        parentAxis[3][1] = parent->pose.origin[1];
        parentAxis[3][2] = parent->pose.origin[2];
        return;
    }
    float tagMat[4][3];
    CG_GetTagMatrix(localClientNum, link->linkEnt, static_cast<unsigned short>(link->linkTag), tagMat);
    // Offset first, then tag: an offset of 10 along x on an unrotated tag at x = 100 gives x =
    // 110.
    MatrixMultiply43(link->axis, tagMat, parentAxis);
}

void CG_LinkTransformForEntity(int localClientNum, centity_s* cent, float* resultOrigin, float* resultAngles)
{
    float parentAxis[4][3];
    CG_CalcTagParentAxis(localClientNum, cent, parentAxis);
    if (cent->scripted)
    {
        // The animation plays in the parent's frame, rebuilt from its angles and origin.
        float angles[3];
        float frame[4][3];
        AxisToAngles(parentAxis, angles);
        AnglesToAxis(angles, frame);
        frame[3][0] = parentAxis[3][0];
        frame[3][1] = parentAxis[3][1];
        frame[3][2] = parentAxis[3][2];
        CG_CalcEntityScriptedAnimTransform(localClientNum, cent, frame, resultOrigin, resultAngles);
        return;
    }
    // CG_CalcTagParentAxis has already included the offset for a tag, so applying it here would
    // count it twice.
    if (cent->linkInfo->linkTag != -1)
    {
        FrameToOriginAngles(parentAxis, resultOrigin, resultAngles);
        return;
    }
    float frame[4][3];
    // With the parent at (100, 0, 0) facing yaw 90, an offset of (10, 0, 0) places the entity at
    // (100, 10, 0).
    MatrixMultiply43(cent->linkInfo->axis, parentAxis, frame);
    FrameToOriginAngles(frame, resultOrigin, resultAngles);
}

// ---- scripted animations ----

void CG_CalcEntityScriptedAnimTransform(int localClientNum, centity_s* cent, float matrix[4][3],
                                        float* origin, float* angles)
{
    DObj_s* obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    // Without an object, a tree or a scripted record the results stay as they were, so callers
    // pass in values that are already meaningful.
    if (!obj || !DObjGetTree(obj) || !cent->scripted)
        return;
    float rot[2];
    float trans[3];
    XAnimCalcAbsDelta(obj, cent->scripted->anim, rot, trans);
    // Computed into locals because the caller may pass null for either result.
    float placedOrigin[3];
    float placedAngles[3];
    CG_LocalToWorldOriginAndAngles(matrix, trans, rot, placedOrigin, placedAngles);
    for (int i = 0; i < 3; ++i)
    {
        if (origin)
            origin[i] = placedOrigin[i];
        if (angles)
            angles[i] = placedAngles[i];
    }
}

void LerpFrame(const trajectory_t* current, int currentTime, const trajectory_t* next, int nextTime, float f,
               float* result)
{
    // Each trajectory is evaluated at its own snapshot's time and the two results are mixed: 10
    // and 20 with f = 0.25 give 12.5.
    float a[3];
    float b[3];
    BG_EvaluateTrajectory(current, currentTime, a);
    BG_EvaluateTrajectory(next, nextTime, b);
    for (int i = 0; i < 3; ++i)
        result[i] = a[i] + f * (b[i] - a[i]);
}

// Stores how far the drawn pose lies from the interpolated networked placement. An entity drawn at
// x = 120 whose networked place is x = 100 gets an error of 20; adding it to the networked place
// gives the drawn one again.
void CG_CalcCurrentOriginAnglesError(int localClientNum, centity_s* cent)
{
    const cg_s& cgameGlob = cgArray[0];
    // The interpolation below takes no notice of the wrap at 360. Pitches of 350 and 10 would pass
    // through 180, while -10 and 10 pass through 0. The wrapped values are written back to the
    // entity's state.
    cent->currentState.apos.trBase[0] = WrapPitch(cent->currentState.apos.trBase[0]);
    cent->nextState.lerp.apos.trBase[0] = WrapPitch(cent->nextState.lerp.apos.trBase[0]);
    const int currentTime = cgameGlob.snap ? cgameGlob.snap->serverTime : 0;
    // Without a next snapshot both trajectories are evaluated at the same time.
    const int nextTime = cgameGlob.nextSnap ? cgameGlob.nextSnap->serverTime : currentTime;
    const float f = cgameGlob.frameInterpolation;
    float origin[3];
    float angles[3];
    LerpFrame(&cent->currentState.pos, currentTime, &cent->nextState.lerp.pos, nextTime, f, origin);
    LerpFrame(&cent->currentState.apos, currentTime, &cent->nextState.lerp.apos, nextTime, f, angles);
    for (int i = 0; i < 3; ++i)
        cent->originError[i] = cent->pose.origin[i] - origin[i];
    AnglesSubtract(cent->pose.angles, angles, cent->anglesError);
    cent->originAnglesError = true;
}

// Handles three cases: an entity type that cannot play scripted animations loses its record, a new
// animation starts, and an animation that is no longer networked ends. It compares against the
// record from earlier calls to tell them apart.
void CG_ScriptedAnimUpdate(int localClientNum, centity_s* cent)
{
    const int eType = cent->nextState.eType;
    if (eType != ET_SCRIPTMOVER && eType != ET_ACTOR)
    {
        if (cent->scripted)
            FreeScripted(cent);
        return;
    }
    const int anim =
        GetShouldStartScriptedAnim(localClientNum, cent) ? GetScriptedAnim(localClientNum, cent) : 0;
    if (anim)
    {
        if (!cent->scripted)
        {
            cent->scripted = static_cast<canimscripted_s*>(
                MT_Alloc(sizeof(canimscripted_s), SCRIPT_RECORD_MEMORY, SCRIPTINSTANCE_SERVER));
            std::memset(cent->scripted, 0, sizeof(canimscripted_s));
        }
        canimscripted_s* scripted = cent->scripted;
        // The same animation still running keeps its start frame; taking the frame again would
        // also measure a new error at each call.
        if (scripted->bStarted && scripted->anim == anim)
            return;
        scripted->bStarted = 1;
        scripted->anim = static_cast<unsigned short>(anim);
        NetworkedFrame(cent, scripted->axis);
        // Starts from the drawn pose, so that the error comes out as zero if the transform below
        // cannot be computed and leaves these values alone.
        float origin[3] = {cent->pose.origin[0], cent->pose.origin[1], cent->pose.origin[2]};
        float angles[3] = {cent->pose.angles[0], cent->pose.angles[1], cent->pose.angles[2]};
        CG_CalcEntityScriptedAnimTransform(localClientNum, cent, scripted->axis, origin, angles);
        for (int i = 0; i < 3; ++i)
            cent->originError[i] = cent->pose.origin[i] - origin[i];
        AnglesSubtract(cent->pose.angles, angles, cent->anglesError);
        cent->originAnglesError = true;
        if (cent->linkInfo)
            IdentityAxis(cent->linkInfo->axis);
        return;
    }
    if (!cent->scripted)
        return;
    // The scripted record has to go first, because CG_LinkedEntUpdate chooses between the identity
    // and the networked offset by whether it exists.
    FreeScripted(cent);
    if (cent->linkInfo)
    {
        // Freed and made anew because an unchanged parent would otherwise keep the identity offset
        // set during the animation.
        FreeLink(cent);
        CG_LinkedEntUpdate(localClientNum, cent);
    }
    // The pose still holds the last animated placement, so the error measured here is the jump
    // back to the networked one.
    CG_CalcCurrentOriginAnglesError(localClientNum, cent);
}

void CG_ScriptedAnimTransformForEntity(int localClientNum, centity_s* cent)
{
    if (!cent->scripted)
        return;
    // A linked entity plays in its parent's moving frame; without a parent in the next snapshot
    // the start frame stored with the animation is used. Both ways write straight into the pose.
    if (CG_EntityLinked(localClientNum, cent))
        CG_LinkTransformForEntity(localClientNum, cent, cent->pose.origin, cent->pose.angles);
    else
        CG_CalcEntityScriptedAnimTransform(localClientNum, cent, cent->scripted->axis, cent->pose.origin,
                                           cent->pose.angles);
}

// Calling this again does no harm, since both pointers are null after the first time.
void CG_FreeEntityScriptRecords(int localClientNum, centity_s* cent)
{
    if (cent->scripted)
        FreeScripted(cent);
    if (cent->linkInfo)
        FreeLink(cent);
}
