// A player body's lerp frames and animated object: the legs and torso switch animations with blend
// times, keep looping locomotion in phase and play at the measured ground speed; the object is rebuilt
// when the body, the weapon or the attachments change.
#include "bgame/bg_lerp.h"

#include "anim/dobj.h"
#include "anim/xanim.h"
#include "anim/xanim_goal.h"
#include "bgame/bg_body.h"
#include "bgame/bg_public.h"
#include "bgame/bg_vec.h"
#include "core/com_print.h"
#include "script/scr_stringlist.h"

#include <algorithm>
#include <cmath>

namespace
{
// Turns the animation numbers in an entity state into weights, times and rates on the player's
// animation tree. BG_PlayerAnimation refreshes angles and conditions, drops frames whose animation
// has faded out, then runs legs and torso through BG_RunLerpFrameRate, which calls
// BG_SetNewAnimation on a change and then sets the rate. BG_UpdatePlayerDObj builds the object
// those calls need; the two sides meet in clientInfo_t, where dobjDirty asks for a rebuild. A
// clear to animation 0 starts from this blend time, and the minimums below can raise it.
constexpr int BG_CLEAR_ANIM_BLEND_MSEC = 200;  // a change to animation 0 starts from this
constexpr int BG_MIN_BLEND_NEW_MOVES = 120;    // the new animation moves
constexpr int BG_MIN_BLEND_OLD_MOVES = 250;    // the old one moved
constexpr int BG_MIN_BLEND_STILL = 170;        // neither moves
constexpr int BG_STANCE_TRANSITION_MSEC = 400; // crouched, prone and other legs hold a minimum this long
constexpr float BG_PHASE_PER_CLIENT = 0.36f;   // phase offset of a fresh locomotion loop per client
constexpr int BG_PHASE_NON_LEAF_MSEC = 1000;   // phase period when the old animation is no leaf
constexpr int BG_PHASE_LEAF_EXTRA_MSEC = 200;
constexpr float BG_TORSO_LEGS_NODE_WEIGHT = 0.01f; // a torso animation leaves the legs node just alive
constexpr int BG_NOTE_TYPE_CLIENT = 0x2;

float BG_BlendSeconds(int msec)
{
    return 0.001f * static_cast<float>(msec);
}

bool BG_Moves(const animation_s* anim)
{
    return anim && anim->moveSpeed != 0.0f;
}

// The toggle bit lets the same animation be sent as a new number, so it must be stripped before
// the number serves as an index.
unsigned int BG_AnimIndex(int animNumber)
{
    return static_cast<unsigned int>(animNumber & ~ANIM_TOGGLEBIT);
}

// Where in its cycle a new locomotion loop starts: in step with a moving loop it replaces, else spread by
// client so that players do not walk in lockstep.
float BG_NewLoopPhase(const clientInfo_t* ci, const animation_s* oldAnim, int oldNumber,
                      const animation_s* newAnim, unsigned int newIndex)
{
    const XAnim_s* anims = bgs->animScriptData.animTree.anims;
    if (!BG_Moves(newAnim) || !XAnimIsLooped(anims, newIndex))
        return 0.0f;
    const unsigned int oldIndex = BG_AnimIndex(oldNumber);
    if (BG_Moves(oldAnim) && XAnimIsLooped(anims, oldIndex))
        return XAnimGetTime(ci->pXAnimTree, oldIndex);
    // Without a moving loop to follow, the phase comes from the clock, wrapped at this period. The
    // extra 200 ms keeps the divisor above zero for a leaf of length 0.
    int period = BG_PHASE_NON_LEAF_MSEC;
    if (oldAnim && XAnimIsPrimitive(anims, oldIndex))
        period = XAnimGetLengthMsec(anims, oldIndex) + BG_PHASE_LEAF_EXTRA_MSEC;
    // Client 3 at time 5250 with period 1000 gets 1.08 + 0.25 = 1.33, and the floor leaves 0.33.
    // The modulo runs on integers, so a large clock loses no precision.
    const float phase = BG_PHASE_PER_CLIENT * static_cast<float>(ci->clientNum) +
                        static_cast<float>(bgs->time % period) / static_cast<float>(period);
    return phase - std::floor(phase);
}

// A stance change holds its minimum blend for the rest of the transition.
bool BG_StanceChanged(const clientInfo_t* ci, int oldNumber, int newNumber)
{
    return BG_IsCrouchingAnim(ci, oldNumber) != BG_IsCrouchingAnim(ci, newNumber) ||
           BG_IsProneAnim(ci, oldNumber) != BG_IsProneAnim(ci, newNumber);
}

void BG_StartDeathAnim(DObj_s* obj, XAnimTree_s* tree, const animation_s* anim, unsigned int index,
                       const entityState_s* es, float blend)
{
    // A death ends in a held last pose, which a loop does not have.
    if (XAnimIsLooped(bgs->animScriptData.animTree.anims, index))
        Com_Error(ERR_DROP, "death animation '%s' is looping", anim->name);
    if (es->lerp.eFlags & EF_DEATH_BLEND)
    {
        XAnimSetCompleteGoalWeight(obj, index, 1.0f, blend, 1.0f, 0, 0, false);
        return;
    }
    // The final pose at once.
    XAnimSetGoalWeightKnobAll(obj, index, 0, 1.0f, 0.0f, 1.0f, 0, 0, false);
    // With a blend of 0 above, time 1.0 shows the body already lying in its end pose instead of
    // replaying the fall.
    XAnimSetTime(tree, index, 1.0f);
}
} // namespace

void BG_PlayerAnimation_VerifyAnim(XAnimTree_s* pAnimTree, lerpFrame_t* lf)
{
    // A record without a tree has no object, so its frames never started anything.
    if (!pAnimTree || !lf->animationNumber)
        return;
    // Forgetting the number makes the next BG_RunLerpFrameRate see a change and start the
    // animation again, even if the entity state still sends the same one.
    if (XAnimGetWeight(pAnimTree, BG_AnimIndex(lf->animationNumber)) == 0.0f)
    {
        lf->animationNumber = 0;
        lf->animation = nullptr;
    }
}

void BG_SetNewAnimation(int localClientNum, clientInfo_t* ci, lerpFrame_t* lf, int newAnimation,
                        const entityState_s* es)
{
    DObj_s* obj = bgs->GetDObj(es->number, localClientNum);
    // Returns before the frame is touched, so the number still differs and the switch is tried
    // again on the next run.
    if (!obj)
        return;
    animScriptData_t* data = &bgs->animScriptData;
    XAnimTree_s* tree = ci->pXAnimTree;
    const animation_s* oldAnim = lf->animation;
    const int oldNumber = lf->animationNumber;
    // Decided by address, so lf must point into this same ci; a copy of the legs frame would be
    // handled as a torso.
    const bool legs = lf == &ci->legs;

    lf->animationNumber = newAnimation;
    const unsigned int index = BG_AnimIndex(newAnimation);
    if (index >= data->numAnimations)
        Com_Error(ERR_DROP, PLAIN_TEXT "Player animation index out of range (%i): %i", data->numAnimations,
                  index);
    animation_s* newAnim = nullptr;
    if (index)
    {
        newAnim = &data->animations[index];
        lf->animation = newAnim;
        lf->animationTime = newAnim->initialLerp;
        // Stored on the client and not on the frame, so the torso, which runs after the legs, is
        // held to the same minimum.
        if (legs && BG_StanceChanged(ci, oldNumber, newAnimation))
            ci->stanceTransitionTime = bgs->time + BG_STANCE_TRANSITION_MSEC;
    }
    else
    {
        lf->animation = nullptr;
        lf->animationTime = BG_CLEAR_ANIM_BLEND_MSEC;
    }

    if (legs && !oldAnim)
    {
        lf->animationTime = 0; // the first legs animation snaps in
    }
    else
    {
        // -1 leaves a positive initialLerp as it is; the blend minimums apply just to a clear or
        // to an animation without its own blend time. Clearing a moving animation thus takes 250
        // ms, a still one 200.
        int minimum = -1;
        if (!newAnim || lf->animationTime <= 0)
            minimum = BG_Moves(newAnim)   ? BG_MIN_BLEND_NEW_MOVES
                      : BG_Moves(oldAnim) ? BG_MIN_BLEND_OLD_MOVES
                                          : BG_MIN_BLEND_STILL;
        // The time left in a stance change: 400 ms at its start, 250 after 150 ms. Once it is over
        // the difference is zero or negative and loses to any positive blend time.
        minimum = std::max(minimum, ci->stanceTransitionTime - bgs->time);
        lf->animationTime = std::max(lf->animationTime, minimum);
    }

    // Read before the goals change below, while the old loop still holds the time to carry over.
    const float start = BG_NewLoopPhase(ci, oldAnim, oldNumber, newAnim, index);
    const float blend = BG_BlendSeconds(lf->animationTime);
    if (oldAnim)
        XAnimClearTreeGoalWeights(tree, BG_AnimIndex(oldNumber), blend);

    if (!newAnim)
    {
        if (!legs)
        {
            // The legs animation drives the whole body again.
            XAnimSetCompleteGoalWeight(obj, data->torsoAnim, 0.0f, blend, 1.0f, 0, 0, false);
            XAnimSetCompleteGoalWeight(obj, data->legsAnim, 1.0f, blend, 1.0f, 0, 0, false);
        }
        return;
    }
    // A new torso animation ends the left-hand gun, and the object must be rebuilt to show it.
    if (!legs && ci->leftHandGun)
    {
        ci->leftHandGun = 0;
        ci->dobjDirty = 1;
    }
    if (newAnim->flags & ANIMFL_DEATHANIM)
    {
        BG_StartDeathAnim(obj, tree, newAnim, index, es, blend);
    }
    else
    {
        // Tested before the goal is set. An animation still fading out has weight left and keeps
        // its own time, so it does not jump when it comes back.
        const bool restart = BG_Moves(newAnim) && XAnimGetWeight(tree, index) == 0.0f;
        const unsigned int noteType = static_cast<unsigned int>(
            localClientNum < 0 ? newAnim->noteType : newAnim->noteType | BG_NOTE_TYPE_CLIENT);
        XAnimSetCompleteGoalWeight(obj, index, 1.0f, blend, 1.0f, 0, noteType, !legs);
        if (restart)
            XAnimSetTime(tree, index, start);
    }
    if (!legs)
    {
        const unsigned int noteType = static_cast<unsigned int>(newAnim->noteType);
        // Hands the upper body to the torso node; the branch for animation 0 above reverses these
        // two weights.
        XAnimSetCompleteGoalWeight(obj, data->torsoAnim, 1.0f, blend, 1.0f, 0, noteType, false);
        XAnimSetCompleteGoalWeight(obj, data->legsAnim, BG_TORSO_LEGS_NODE_WEIGHT, blend, 1.0f, 0, noteType,
                                   false);
    }
}

void BG_RunLerpFrameRate(int localClientNum, clientInfo_t* ci, lerpFrame_t* lf, int newAnimation,
                         const entityState_s* es)
{
    // Taken before a possible switch, since the distance measured below was covered under the
    // animation that was playing on entry.
    const animation_s* entryAnim = lf->animation;
    const bool ladder = entryAnim && (entryAnim->flags & ANIMFL_LADDERANIM);
    const bool fixedRate = entryAnim && (entryAnim->flags & ANIMFL_SCRIPTEVENT);
    // The second test restarts a frame that has a number but lost its animation pointer, which a
    // comparison of numbers alone would miss.
    if (newAnimation != lf->animationNumber || (!lf->animation && BG_AnimIndex(newAnimation)))
        BG_SetNewAnimation(localClientNum, ci, lf, newAnimation, es);
    if (!BG_AnimIndex(newAnimation) || !lf->animation)
        return;

    const animation_s* anim = lf->animation;
    const float* pos = es->lerp.pos.trBase;
    // A still animation plays at normal speed. A snapshot time of 0 means no earlier position
    // exists, so this pass just records one.
    if (anim->moveSpeed == 0.0f || !lf->oldFrameSnapshotTime)
    {
        lf->animSpeedScale = 1.0f;
        lf->oldFrameSnapshotTime = bgs->latestSnapshotTime;
        BG_Copy(pos, lf->oldFramePos);
    }
    else if (bgs->latestSnapshotTime != lf->oldFrameSnapshotTime)
    {
        float distance;
        // Climbing is measured by height alone, other movement by ground distance alone, so
        // falling or stairs do not speed up the legs.
        if (ladder)
        {
            distance = std::fabs(lf->oldFramePos[2] - pos[2]);
        }
        else
        {
            const float dx = lf->oldFramePos[0] - pos[0];
            const float dy = lf->oldFramePos[1] - pos[1];
            distance = std::sqrt(dx * dx + dy * dy);
        }
        const float seconds = 0.001f * static_cast<float>(bgs->latestSnapshotTime - lf->oldFrameSnapshotTime);
        // 10 units in 50 ms are 200 per second; an animation made for 160 then plays at 1.25.
        float rate = distance / seconds / anim->moveSpeed;
        lf->oldFrameSnapshotTime = bgs->latestSnapshotTime;
        if (fixedRate)
            rate = 1.0f;
        BG_Copy(pos, lf->oldFramePos);
        if (rate < 0.1f)
        {
            // Slow movement keeps the animation creeping at a tenth of its speed, but a player
            // hanging still on a ladder freezes.
            rate = (rate < 0.01f && ladder) ? 0.0f : 0.1f;
        }
        else if (rate > 2.0f)
        {
            float limit;
            if (anim->flags & ANIMFL_LADDERANIM)
                limit = 4.0f;
            else if (anim->moveSpeed > 150.0f)
                limit = 2.0f;
            else if (anim->moveSpeed < 20.0f)
                limit = 3.0f;
            else
                limit = 3.0f - (anim->moveSpeed - 20.0f) / 130.0f;
            rate = std::min(rate, limit);
        }
        lf->animSpeedScale = rate;
    }
    if (lf->animationNumber && ci->pXAnimTree)
        XAnimSetAnimRate(ci->pXAnimTree, BG_AnimIndex(lf->animationNumber), lf->animSpeedScale);
}

void BG_PlayerAnimation(int localClientNum, const entityState_s* es, clientInfo_t* ci)
{
    BG_PlayerAngles(es, ci);
    BG_AnimPlayerConditions(es, ci);
    // Must run before the left-hand gun test below, which relies on a faded torso having its
    // number reset to 0.
    BG_PlayerAnimation_VerifyAnim(ci->pXAnimTree, &ci->legs);
    BG_PlayerAnimation_VerifyAnim(ci->pXAnimTree, &ci->torso);
    if (ci->leftHandGun && !BG_AnimIndex(ci->torso.animationNumber))
    {
        ci->leftHandGun = 0;
        ci->dobjDirty = 1;
    }
    // Legs go first, because a stance change found there sets the minimum blend that the torso
    // reads.
    BG_RunLerpFrameRate(localClientNum, ci, &ci->legs, es->un2.anim.legsAnim, es);
    BG_RunLerpFrameRate(localClientNum, ci, &ci->torso, es->un2.anim.torsoAnim, es);
}

void BG_UpdatePlayerDObj(int localClientNum, DObj_s* obj, entityState_s* es, clientInfo_t* ci,
                         int attachIgnoreCollision)
{
    // On a turret or in a vehicle the body is built with weapon 0, so entering or leaving one
    // counts as a weapon change and rebuilds the object.
    const int weapon = (es->lerp.eFlags & (EF_TURRET_ACTIVE | EF_VEHICLE_ACTIVE)) ? 0 : es->weapon;
    if (!ci->infoValid || !ci->model[0])
    {
        // Without a body there is nothing to build; one that had a tree loses its object.
        if (ci->pXAnimTree)
        {
            XAnimClearTree(ci->pXAnimTree);
            bgs->SafeDObjFree(es->number, localClientNum);
        }
        return;
    }
    if (obj)
    {
        // Nothing the object was built from has changed, so it is kept.
        if (ci->iDObjWeapon == weapon && ci->weaponModel == es->weaponModel && !ci->dobjDirty)
            return;
        bgs->SafeDObjFree(es->number, localClientNum);
    }

    DObjModel_s models[DOBJ_MAX_MODELS];
    uint16_t count = 0;
    // The body is always model 0, the weapon callback appends after it, and the attachments
    // follow.
    models[count++] = {bgs->GetXModel(ci->model), 0, false};
    ci->iDObjWeapon = weapon;
    ci->weaponModel = es->weaponModel;
    if (bgs->AttachWeapon)
        count = bgs->AttachWeapon(models, count, ci);
    // Stops at the first empty name, so a gap in the list hides the attachments behind it. The
    // count check guards the fixed array, as the weapon callback may have used several slots.
    for (int i = 0; i < MAX_ANIM_ATTACH_MODELS && ci->attachModelNames[i][0] && count < DOBJ_MAX_MODELS; ++i)
    {
        // Bit i belongs to the attachment, not to the slot in models: a mask of 5 frees
        // attachments 0 and 2.
        const bool ignoreCollision = (attachIgnoreCollision >> i) & 1;
        const uint16_t tag =
            static_cast<uint16_t>(SL_FindString(ci->attachTagNames[i], SCRIPTINSTANCE_SERVER));
        models[count++] = {bgs->GetXModel(ci->attachModelNames[i]), tag, ignoreCollision};
    }
    if (ci->pXAnimTree)
    {
        bgs->CreateDObj(models, count, ci->pXAnimTree, es->number, localClientNum, ci);
        // Cleared just after an object was really created; without a tree the request for a
        // rebuild stays.
        ci->dobjDirty = 0;
    }
}
