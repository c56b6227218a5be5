// Root motion: the delta tracks' turn and translation at a time, the motion between two times of one
// animation or from its start, and the blend of that motion over the weighted leaves of a subtree.
#include "anim/xanim_delta.h"

#include "core/com_print.h"

#include <cstring>

namespace
{
// Works out root motion as a turn about the vertical axis, held as the z and w of a quaternion,
// plus a translation. XAnim_CalcDeltaForTime samples one animation's delta tracks, choosing the
// table width by frame count. The Rel and Abs functions turn samples into weighted sums in an
// XAnimSimpleRotPos, and XAnimCalcDeltaTree blends those sums up through a subtree. The sums stay
// unnormalised until a parent or XAnim_OutputDelta finishes them, so rotation, position and
// posWeight must be accumulated together.
template <typename T> const T* XAnim_DeltaTable(const XAnimDynamicIndices* indices)
{
    if constexpr (sizeof(T) == 1)
        return indices->_1;
    else
        return indices->_2;
}

// Blends the stored keys first and then scales them into the track's box. With mins -10, size 0.5,
// keys 20 and 40 and frac 0.25, the blend is 25 and the result 2.5.
template <typename Key>
void XAnim_DecodeTrans(const XAnimPartTransFrames* f, const Key* q0, const Key* q1, float frac, float* out)
{
    for (int c = 0; c < 3; ++c)
        out[c] = f->mins[c] + f->size[c] * ((float)q0[c] + frac * (float)((int)q1[c] - (int)q0[c]));
}

// A track has size + 1 keys, so index size is the last one. Passing it twice with frac 0 decodes
// it exactly, without touching a key past the end.
void XAnim_LastTransKey(const XAnimPartTrans* trans, float* out)
{
    const XAnimPartTransFrames* f = &trans->u.frames;
    if (trans->smallTrans)
        XAnim_DecodeTrans(f, f->frames._1[trans->size], f->frames._1[trans->size], 0.0f, out);
    else
        XAnim_DecodeTrans(f, f->frames._2[trans->size], f->frames._2[trans->size], 0.0f, out);
}

// The translation of one whole cycle: the last key less the first.
void XAnim_CycleTrans(const XAnimPartTrans* trans, float* out)
{
    // mins is in both keys and cancels out, so only size is applied: keys 10 and 90 at size 0.5
    // give 40.
    const XAnimPartTransFrames* f = &trans->u.frames;
    for (int c = 0; c < 3; ++c)
    {
        int d = trans->smallTrans ? (int)f->frames._1[trans->size][c] - (int)f->frames._1[0][c]
                                  : (int)f->frames._2[trans->size][c] - (int)f->frames._2[0][c];
        out[c] = f->size[c] * (float)d;
    }
}

void XAnim_ClearRotPos(XAnimSimpleRotPos* rotPos)
{
    *rotPos = XAnimSimpleRotPos{};
}

float XAnim_NodeWeight(const XAnimInfo* info, bool bUseGoalWeight)
{
    return bUseGoalWeight ? info->state.goalWeight : info->state.weight;
}

// Tests the given child itself before moving on, so callers pass the next sibling to continue.
// Returns 0 when no weighted sibling is left.
unsigned int XAnim_NextDeltaWeighted(unsigned int child, bool bUseGoalWeight)
{
    while (child && XAnim_NodeWeight(GetAnimInfo((int)child), bUseGoalWeight) == 0.0f)
        child = GetAnimInfo((int)child)->next;
    return child;
}

void XAnim_OutputDelta(const XAnimSimpleRotPos* rotPos, bool unlessBothZero, float* rot, float* trans)
{
    // With both parts zero no rotation was summed, and the result must still be a usable
    // quaternion, so it becomes 0, 1.
    bool identity = unlessBothZero ? (rotPos->rot[0] == 0.0f && rotPos->rot[1] == 0.0f)
                                   : (rotPos->rot[0] == 0.0f || rotPos->rot[1] == 0.0f);
    rot[0] = identity ? 0.0f : rotPos->rot[0];
    rot[1] = identity ? 1.0f : rotPos->rot[1];
    for (int c = 0; c < 3; ++c)
        trans[c] = rotPos->pos[c];
}

void XAnim_NoDelta(float* rot, float* trans)
{
    rot[0] = 0.0f;
    rot[1] = 1.0f;
    trans[0] = trans[1] = trans[2] = 0.0f;
}

const XAnimParts* XAnim_DeltaLeafParts(const XAnim_s* anims, unsigned int animIndex)
{
    // The range test has to come before the entry is addressed. The message's escape is kept apart
    // because the "a" that follows is a hex digit.
    if (animIndex >= anims->size)
        Com_Error(ERR_DROP,
                  "\x15"
                  "anim index %u is out of range of its anim tree of %u",
                  animIndex, anims->size);
    const XAnimEntry* anim = &anims->entries[animIndex];
    // A blend node has no parts to read, so the leaf test comes first. Callers turn the null into
    // no motion.
    if (!IsLeafNode(anim) || !anim->parts->bDelta)
        return nullptr;
    return anim->parts;
}
} // namespace

void XAnim_CalcRotDeltaEntire(const XAnimDeltaPart* deltaPart, float* rotDelta)
{
    const XAnimDeltaPartQuat* quat = deltaPart ? deltaPart->quat : nullptr;
    // The end of the motion is the last key, or the single inline key when size is 0. Without a
    // track, the defaults below are the identity turn at the scale of the 16-bit keys.
    const int16_t* key = !quat ? nullptr : quat->size ? quat->u.frames.frames[quat->size] : quat->u.frame0;
    rotDelta[0] = key ? (float)key[0] : 0.0f;
    rotDelta[1] = key ? (float)key[1] : 32767.0f;
}

void XAnim_CalcPosDeltaEntire(const XAnimDeltaPart* deltaPart, float* posDelta)
{
    const XAnimPartTrans* trans = deltaPart ? deltaPart->trans : nullptr;
    if (!trans)
        posDelta[0] = posDelta[1] = posDelta[2] = 0.0f;
    else if (!trans->size)
        std::memcpy(posDelta, trans->u.frame0, 3 * sizeof(float));
    else
        XAnim_LastTransKey(trans, posDelta);
}

template <typename T>
void XAnim_CalcRotDeltaDuring(const XAnimDeltaPart* deltaPart, float time, int numframes, float* rotDelta)
{
    const XAnimDeltaPartQuat* quat = deltaPart ? deltaPart->quat : nullptr;
    // A missing or constant track has no frame table to search and is the same at every time.
    if (!quat || !quat->size)
    {
        XAnim_CalcRotDeltaEntire(deltaPart, rotDelta);
        return;
    }
    XAnimTime animTime;
    XAnim_SetTime(time, numframes, &animTime);
    int i;
    float frac;
    XAnim_GetTimeIndex(&animTime, XAnim_DeltaTable<T>(&quat->u.frames.indices), quat->size, &i, &frac);
    const int16_t* k0 = quat->u.frames.frames[i];
    const int16_t* k1 = quat->u.frames.frames[i + 1];
    // The key parts are subtracted as ints and blended linearly, so the result may fall a little
    // short of full length; later steps divide the length out or normalise.
    for (int c = 0; c < 2; ++c)
        rotDelta[c] = (float)k0[c] + frac * (float)((int)k1[c] - (int)k0[c]);
}

template <typename T>
void XAnim_CalcPosDeltaDuring(const XAnimDeltaPart* deltaPart, float time, int numframes, float* posDelta)
{
    const XAnimPartTrans* trans = deltaPart ? deltaPart->trans : nullptr;
    if (!trans || !trans->size)
    {
        XAnim_CalcPosDeltaEntire(deltaPart, posDelta);
        return;
    }
    XAnimTime animTime;
    XAnim_SetTime(time, numframes, &animTime);
    const XAnimPartTransFrames* f = &trans->u.frames;
    int i;
    float frac;
    XAnim_GetTimeIndex(&animTime, XAnim_DeltaTable<T>(&f->indices), trans->size, &i, &frac);
    // smallTrans gives the width of the keys, while T gives the width of the frame table; the two
    // are independent.
    if (trans->smallTrans)
        XAnim_DecodeTrans(f, f->frames._1[i], f->frames._1[i + 1], frac, posDelta);
    else
        XAnim_DecodeTrans(f, f->frames._2[i], f->frames._2[i + 1], frac, posDelta);
}

// The template bodies are in this source file, so other files can link only against the instances
// made here.
template void XAnim_CalcRotDeltaDuring<uint8_t>(const XAnimDeltaPart*, float, int, float*);
template void XAnim_CalcRotDeltaDuring<uint16_t>(const XAnimDeltaPart*, float, int, float*);
template void XAnim_CalcPosDeltaDuring<uint8_t>(const XAnimDeltaPart*, float, int, float*);
template void XAnim_CalcPosDeltaDuring<uint16_t>(const XAnimDeltaPart*, float, int, float*);

void XAnim_CalcDeltaForTime(const XAnimParts* parts, float time, float* rotDelta, float* posDelta)
{
    const XAnimDeltaPart* deltaPart = parts->deltaPart;
    // Callers must pass four floats: the functions below write just the first three.
    posDelta[3] = 0.0f;
    // The end of the animation is the last key itself, with no next key to blend towards, and an
    // animation of 0 frames has no step to divide.
    if (time == 1.0f || parts->numframes == 0)
    {
        XAnim_CalcRotDeltaEntire(deltaPart, rotDelta);
        XAnim_CalcPosDeltaEntire(deltaPart, posDelta);
    }
    else if (parts->numframes < 256)
    {
        XAnim_CalcRotDeltaDuring<uint8_t>(deltaPart, time, parts->numframes, rotDelta);
        XAnim_CalcPosDeltaDuring<uint8_t>(deltaPart, time, parts->numframes, posDelta);
    }
    else
    {
        XAnim_CalcRotDeltaDuring<uint16_t>(deltaPart, time, parts->numframes, rotDelta);
        XAnim_CalcPosDeltaDuring<uint16_t>(deltaPart, time, parts->numframes, posDelta);
    }
}

// Turns trans backwards by rot's angle, which expresses it in rot's frame; height is untouched.
// Dividing by the squared length lets rot have any scale, such as raw keys. For rot 1, 1, a
// quarter turn, k is 1 and both products are 1, so the vector 1, 0 becomes 0, -1.
void TransformToQuatRefFrame(const float* rot, float* trans)
{
    float n = rot[0] * rot[0] + rot[1] * rot[1];
    if (n == 0.0f)
        return;
    float k = 2.0f / n;
    float zz = rot[0] * rot[0] * k;
    float zw = rot[0] * rot[1] * k;
    float x = trans[0], y = trans[1];
    trans[0] = (1.0f - zz) * x + zw * y;
    trans[1] = y - (zw * x + zz * y);
}

void XAnimCalcRelDeltaParts(const XAnimParts* parts, float weightScale, float time1, float time2,
                            XAnimSimpleRotPos* rotPos, int quatIndex)
{
    float r1[2], p1[4], r2[2], p2[4];
    XAnim_CalcDeltaForTime(parts, time1, r1, p1);
    XAnim_CalcDeltaForTime(parts, time2, r2, p2);
    const XAnimPartTrans* trans = parts->deltaPart ? parts->deltaPart->trans : nullptr;
    // A loop that wrapped ends before it started, so one full cycle is added. On a track running
    // from 0 to 100, going from 0.9 to 0.1 gives 10 + 100 - 90 = 20 instead of -80.
    if (parts->bLoop && time2 < time1 && trans && trans->size)
    {
        float cycle[3];
        XAnim_CycleTrans(trans, cycle);
        for (int c = 0; c < 3; ++c)
            p2[c] += cycle[c];
    }
    // 1 / 32767^2: the turn from r1 to r2 at unit scale.
    float s = weightScale * 9.3137942e-10f;
    // This is the inverse of r1 times r2, which leaves only the turn between the two times.
    rotPos->rot[0] += s * (r2[0] * r1[1] - r2[1] * r1[0]);
    rotPos->rot[1] += s * (r2[0] * r1[0] + r2[1] * r1[1]);
    float d[3];
    for (int c = 0; c < 3; ++c)
        d[c] = weightScale * (p2[c] - p1[c]);
    // The move is expressed in the frame of the end turn if quatIndex is set, as the tree blend
    // asks, or of the start turn, as XAnimGetRelDelta asks.
    TransformToQuatRefFrame(quatIndex ? r2 : r1, d);
    rotPos->posWeight += weightScale;
    for (int c = 0; c < 3; ++c)
        rotPos->pos[c] += d[c];
}

void XAnimCalcAbsDeltaParts(const XAnimParts* parts, float weightScale, float time, XAnimSimpleRotPos* rotPos)
{
    float r[2], p[4];
    XAnim_CalcDeltaForTime(parts, time, r, p);
    // One factor suffices here, as a single key is scaled; the relative turn multiplies two keys
    // and needs its square.
    float s = weightScale * 3.0518509e-05f; // 1 / 32767
    rotPos->rot[0] += s * r[0];
    rotPos->rot[1] += s * r[1];
    rotPos->posWeight += weightScale;
    for (int c = 0; c < 3; ++c)
        rotPos->pos[c] += weightScale * p[c];
}

// Leaves add their motion scaled by weightScale. A parent sums its weighted children at their own
// weights, normalises the sum and scales it by weightScale, so the children's weights count only
// relative to each other.
void XAnimCalcDeltaTree(const DObj_s* obj, unsigned int infoIndex, float weightScale,
                        XAnimDeltaInfo deltaInfo, XAnimSimpleRotPos* rotPos)
{
    const XAnimInfo* info = GetAnimInfo((int)infoIndex);
    if (info->animToModel)
    {
        // Clearing comes before the test for delta tracks, so a first child without root motion
        // still leaves zeros for its siblings to add to.
        if (deltaInfo.bClear)
            XAnim_ClearRotPos(rotPos);
        const XAnimParts* parts = info->parts;
        // Adds no posWeight either, so such a leaf does not dilute the others' translation.
        if (!parts->bDelta)
            return;
        if (deltaInfo.bAbs)
            XAnimCalcAbsDeltaParts(parts, weightScale, info->state.currentAnimTime, rotPos);
        else
            XAnimCalcRelDeltaParts(parts, weightScale, info->state.oldTime, info->state.currentAnimTime,
                                   rotPos, 1);
        return;
    }
    unsigned int first = XAnim_NextDeltaWeighted(info->children, deltaInfo.bUseGoalWeight);
    if (!first)
    {
        if (deltaInfo.bClear)
            XAnim_ClearRotPos(rotPos);
        return;
    }
    unsigned int child = XAnim_NextDeltaWeighted(GetAnimInfo((int)first)->next, deltaInfo.bUseGoalWeight);
    // A lone weighted child takes over the parent's scale and flags. Its own weight drops out, as
    // it would when averaging a single entry.
    if (!child)
    {
        XAnimCalcDeltaTree(obj, first, weightScale, deltaInfo, rotPos);
        return;
    }
    XAnimSimpleRotPos local{};
    // When clearing, rotPos can hold the children's sum itself. Otherwise it already contains
    // earlier siblings' motion, so this node needs a separate sum to normalise.
    XAnimSimpleRotPos* target = deltaInfo.bClear ? rotPos : &local;
    XAnimDeltaInfo childInfo = {true, true, deltaInfo.bAbs, deltaInfo.bUseGoalWeight};
    XAnimCalcDeltaTree(obj, first, XAnim_NodeWeight(GetAnimInfo((int)first), deltaInfo.bUseGoalWeight),
                       childInfo, target);
    // Only the first child may clear; from here on the children add to the same sum.
    childInfo.bClear = false;
    for (; child; child = XAnim_NextDeltaWeighted(GetAnimInfo((int)child)->next, deltaInfo.bUseGoalWeight))
        XAnimCalcDeltaTree(obj, child, XAnim_NodeWeight(GetAnimInfo((int)child), deltaInfo.bUseGoalWeight),
                           childInfo, target);

    float lenSq = target->rot[0] * target->rot[0] + target->rot[1] * target->rot[1];
    // The callers here that pass bNormQuat as false also ask for a clear, so the target is rotPos.
    // Position is averaged now, and the rotation keeps its summed length.
    if (!deltaInfo.bNormQuat)
    {
        if (target->posWeight != 0.0f)
            for (int c = 0; c < 3; ++c)
                target->pos[c] /= target->posWeight;
    }
    else if (deltaInfo.bClear)
    {
        if (lenSq != 0.0f)
        {
            float r = weightScale * XAnim_Rsqrt(lenSq);
            target->rot[0] *= r;
            target->rot[1] *= r;
        }
        // Moves of 8 at weight 1 and 4 at weight 3 sum to 20 with posWeight 4. At weightScale 0.5
        // this gives 2.5, the average of 5 times the scale, and posWeight becomes 0.5 for the
        // parent's own average.
        if (target->posWeight != 0.0f)
        {
            float r = weightScale / target->posWeight;
            for (int c = 0; c < 3; ++c)
                target->pos[c] *= r;
            target->posWeight = weightScale;
        }
    }
    else
    {
        // Opposite turns can cancel to zero length, which has no direction to normalise, so
        // nothing is added to the rotation.
        if (lenSq != 0.0f)
        {
            float r = weightScale * XAnim_Rsqrt(lenSq);
            rotPos->rot[0] += r * target->rot[0];
            rotPos->rot[1] += r * target->rot[1];
        }
        if (target->posWeight != 0.0f)
        {
            float r = weightScale / target->posWeight;
            for (int c = 0; c < 3; ++c)
                rotPos->pos[c] += r * target->pos[c];
            rotPos->posWeight += weightScale;
        }
    }
}

void XAnimCalcDelta(DObj_s* obj, unsigned int animIndex, float* rot, float* trans, bool bUseGoalWeight)
{
    // Index 0 stands for an animation with no node in the tree, and it also covers an object
    // without a tree.
    unsigned int infoIndex = obj->tree ? XAnimGetInfoIndex(obj->tree, animIndex) : 0;
    if (!infoIndex)
    {
        XAnim_NoDelta(rot, trans);
        return;
    }
    XAnimSimpleRotPos rotPos{};
    // Blends the motion of the last step, from each leaf's old time to its current time.
    XAnimCalcDeltaTree(obj, infoIndex, 1.0f, {true, false, false, bUseGoalWeight}, &rotPos);
    XAnim_OutputDelta(&rotPos, false, rot, trans);
}

void XAnimCalcAbsDelta(DObj_s* obj, unsigned int animIndex, float* rot, float* trans)
{
    unsigned int infoIndex = obj->tree ? XAnimGetInfoIndex(obj->tree, animIndex) : 0;
    if (!infoIndex)
    {
        XAnim_NoDelta(rot, trans);
        return;
    }
    XAnimSimpleRotPos rotPos{};
    // Takes the motion from the start up to each leaf's current time, weighted by goal weights
    // whatever the current blend.
    XAnimCalcDeltaTree(obj, infoIndex, 1.0f, {true, false, true, true}, &rotPos);
    XAnim_OutputDelta(&rotPos, true, rot, trans);
}

void XAnimGetRelDelta(const XAnim_s* anims, unsigned int animIndex, float* rot, float* trans, float time1,
                      float time2)
{
    const XAnimParts* parts = XAnim_DeltaLeafParts(anims, animIndex);
    if (!parts)
    {
        XAnim_NoDelta(rot, trans);
        return;
    }
    XAnimSimpleRotPos rotPos{};
    // Needs no tree: it works straight from the animation's data at full weight, with the move
    // given in the frame of the start time.
    XAnimCalcRelDeltaParts(parts, 1.0f, time1, time2, &rotPos, 0);
    XAnim_OutputDelta(&rotPos, true, rot, trans);
}

void XAnimGetAbsDelta(const XAnim_s* anims, unsigned int animIndex, float* rot, float* trans, float time)
{
    const XAnimParts* parts = XAnim_DeltaLeafParts(anims, animIndex);
    if (!parts)
    {
        XAnim_NoDelta(rot, trans);
        return;
    }
    XAnimSimpleRotPos rotPos{};
    // At weight 1 the sum is the sample itself, with its rotation scaled down from 16-bit keys.
    XAnimCalcAbsDeltaParts(parts, 1.0f, time, &rotPos);
    XAnim_OutputDelta(&rotPos, true, rot, trans);
}
