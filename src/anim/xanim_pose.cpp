// The pose of an object's anim tree: leaves add their weighted poses, blend nodes normalise what their
// children produce, additive children rotate and shift the result; unanimated wanted bones get their
// base pose. All scratch space is one stack object per evaluation.
#include "anim/dobj.h"

#include "core/com_print.h"
#include "script/scr_stringlist.h"

#include <cmath>
#include <cstring>

namespace
{
// A set bit means hands off: the bone was not asked for, already has its pose, or is slot 127.
// Every pass over a pose array tests it, so ignored slots are neither written nor trusted to hold
// valid numbers.
bool XAnim_Ignored(const XAnimCalcAnimInfo* info, int bone)
{
    return info->ignorePartBits.testBit((unsigned)bone);
}

float XAnim_QuatLengthSq(const float* q)
{
    return q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
}

// Zeroes each unbroken run of bones that are not ignored with one memset. Ignored slots must
// survive, because in the skeleton's own array they can hold poses finished by an earlier call.
void XAnimClearRotTransArray(const DObj_s* obj, DObjAnimMat* rotTransArray, const XAnimCalcAnimInfo* info)
{
    int bone = 0;
    while (bone < obj->numBones)
    {
        if (XAnim_Ignored(info, bone))
        {
            ++bone;
            continue;
        }
        int run = bone;
        while (run < obj->numBones && !XAnim_Ignored(info, run))
            ++run;
        std::memset(&rotTransArray[bone], 0, sizeof(DObjAnimMat) * (run - bone));
        bone = run;
    }
}

// Hands out one matrix per bone from the shared scratch array and moves *index past them. Nothing
// is given back explicitly: XAnimCalc keeps its index by value, so the space is free again once
// that call returns. On failure *index stays as it was.
DObjAnimMat* XAnimGetCalcBuffer(XAnimCalcAnimInfo* info, const DObj_s* obj, int* index)
{
    int start = *index;
    if (start + obj->numBones > XANIM_CALC_BUFFER_COUNT)
    {
        Com_PrintWarning(CON_CHANNEL_ANIM, "max calculation buffer exceeded\n");
        return nullptr;
    }
    *index = start + obj->numBones;
    return &info->rotTransArray[start];
}

// Turns the root's weighted sums into averages by dividing by the summed weight. With trans.x 10
// and transWeight 2 the result is 5; transWeight itself stays 2. A bone with no translation weight
// keeps its raw rotation sum.
void XAnimScaleRotTransArray(int numBones, const XAnimCalcAnimInfo* info, DObjAnimMat* rotTransArray)
{
    for (int bone = 0; bone < numBones; ++bone)
    {
        DObjAnimMat* m = &rotTransArray[bone];
        if (XAnim_Ignored(info, bone) || m->transWeight == 0.0f)
            continue;
        float inv = 1.0f / m->transWeight;
        for (int c = 0; c < 4; ++c)
            m->quat[c] *= inv;
        for (int c = 0; c < 3; ++c)
            m->trans[c] *= inv;
    }
}

// Rescales a blended pose in place so that a parent can add it as if it were one source of weight
// weightScale. With weightScale 0.5, trans.x 6 and transWeight 3, r is 1/6: trans.x becomes 1,
// half the mean of 2, and transWeight becomes 0.5.
void XAnimNormalizeRotScaleTransArray(int numBones, const XAnimCalcAnimInfo* info, float weightScale,
                                      DObjAnimMat* rotTransArray)
{
    for (int bone = 0; bone < numBones; ++bone)
    {
        if (XAnim_Ignored(info, bone))
            continue;
        DObjAnimMat* m = &rotTransArray[bone];
        float lenSq = XAnim_QuatLengthSq(m->quat);
        // A zero rotation means no child touched this bone. It stays zero, which adds nothing
        // further up and avoids dividing by zero.
        if (lenSq != 0.0f)
        {
            float r = weightScale / std::sqrt(lenSq);
            for (int c = 0; c < 4; ++c)
                m->quat[c] *= r;
        }
        if (m->transWeight != 0.0f)
        {
            float r = weightScale / m->transWeight;
            for (int c = 0; c < 3; ++c)
                m->trans[c] *= r;
            m->transWeight = weightScale;
        }
    }
}

// Same scaling as XAnimNormalizeRotScaleTransArray, but the result is added to dst and src is left
// unchanged. Used where dst already holds the sums of earlier siblings.
void XAnimMadRotTransArray(int numBones, const XAnimCalcAnimInfo* info, float weightScale,
                           const DObjAnimMat* src, DObjAnimMat* dst)
{
    for (int bone = 0; bone < numBones; ++bone)
    {
        if (XAnim_Ignored(info, bone))
            continue;
        const DObjAnimMat* s = &src[bone];
        DObjAnimMat* d = &dst[bone];
        float lenSq = XAnim_QuatLengthSq(s->quat);
        if (lenSq != 0.0f)
        {
            float r = weightScale / std::sqrt(lenSq);
            for (int c = 0; c < 4; ++c)
                d->quat[c] += r * s->quat[c];
        }
        if (s->transWeight != 0.0f)
        {
            float r = weightScale / s->transWeight;
            for (int c = 0; c < 3; ++c)
                d->trans[c] += r * s->trans[c];
            d->transWeight += weightScale;
        }
    }
}

// p (x) q, p applied after q.
void XAnim_QuatMultiply(const float* p, const float* q, float* out)
{
    // All four parts are computed before the first store because out may be one of the inputs, as
    // it is in XAnimApplyAdditives.
    float x = p[3] * q[0] + p[0] * q[3] + p[1] * q[2] - p[2] * q[1];
    float y = p[3] * q[1] - p[0] * q[2] + p[1] * q[3] + p[2] * q[0];
    float z = p[3] * q[2] + p[0] * q[1] - p[1] * q[0] + p[2] * q[3];
    float w = p[3] * q[3] - p[0] * q[0] - p[1] * q[1] - p[2] * q[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

// Combines each additive rotation, faded towards identity, with the base rotation. The length of
// the additive quaternion carries its weight: length 0.5 and weightScale 0.5 give f = 0.25, so a
// unit w of 0.8 becomes 0.75 + 0.2 = 0.95. Translations are added scaled by weightScale, without
// dividing by transWeight.
void XAnimApplyAdditives(DObjAnimMat* rotTransArray, DObjAnimMat* additive, float weightScale, int numBones,
                         const XAnimCalcAnimInfo* info)
{
    for (int bone = 0; bone < numBones; ++bone)
    {
        if (XAnim_Ignored(info, bone))
            continue;
        DObjAnimMat* base = &rotTransArray[bone];
        DObjAnimMat* add = &additive[bone];
        float lenSq = XAnim_QuatLengthSq(add->quat);
        if (lenSq != 0.0f)
        {
            float len = std::sqrt(lenSq);
            float f = len * weightScale;
            float a[4];
            for (int c = 0; c < 3; ++c)
                a[c] = f * (add->quat[c] / len);
            a[3] = (1.0f - f) + f * (add->quat[3] / len);
            std::memcpy(add->quat, a, sizeof(a));
            XAnim_QuatMultiply(base->quat, a, base->quat);
        }
        for (int c = 0; c < 3; ++c)
            base->trans[c] += weightScale * add->trans[c];
    }
}

// Adds one animation's pose to the array. The bone map is stored as the bytes of a script string,
// so animToModel is a string id here, and nonzero marks a leaf.
void XAnimCalcLeaf(const XAnimInfo* info, float weightScale, DObjAnimMat* rotTransArray,
                   XAnimCalcAnimInfo* animCalcInfo)
{
    const XAnimToXModel* map =
        (const XAnimToXModel*)SL_ConvertToString(info->animToModel, SCRIPTINSTANCE_SERVER);
    // Records which bones this leaf drives, so that DObjCalcAnim does not overwrite them with the
    // base pose.
    for (int w = 0; w < 4; ++w)
        animCalcInfo->animPartBits.array[w] |=
            map->partBits.array[w] & ~animCalcInfo->ignorePartBits.array[w];
    const XAnimParts* parts = info->parts;
    float time = info->state.currentAnimTime;
    // A finished or single-pose animation needs no interpolation position. Otherwise numframes
    // picks the index width: 255 takes the byte version, 256 the two-byte one.
    if (time == 1.0f || parts->numframes == 0)
        XAnimCalcNonLoopEnd(parts, map->boneIndex, weightScale, rotTransArray, &animCalcInfo->ignorePartBits);
    else if (parts->numframes < 256)
        XAnimCalcParts<unsigned char>(parts, map->boneIndex, time, weightScale, rotTransArray,
                                      &animCalcInfo->ignorePartBits);
    else
        XAnimCalcParts<unsigned short>(parts, map->boneIndex, time, weightScale, rotTransArray,
                                       &animCalcInfo->ignorePartBits);
}

// Returns child itself if it has weight, else the next sibling that has, or 0 at the end of the
// list.
unsigned int XAnim_NextWeighted(unsigned int child)
{
    while (child && GetAnimInfo((int)child)->state.weight == 0.0f)
        child = GetAnimInfo((int)child)->next;
    return child;
}
} // namespace

bool IsInfoAdditive(const XAnimInfo* info)
{
    return !info->animToModel && (info->animParent.flags & XANIM_FLAG_ADDITIVE);
}

// Writes (bClear) or adds (not bClear) the node's pose to rotTransArray at strength weightScale.
// rotTransArrayIndex is the first free scratch slot. bNormQuat is false only on the way down from
// the root, and there bClear is true. Once an additive child is met, all later weighted siblings
// are handled as additive too.
void XAnimCalc(const DObj_s* obj, XAnimInfo* info, float weightScale, bool bClear, bool bNormQuat,
               XAnimCalcAnimInfo* animCalcInfo, int rotTransArrayIndex, DObjAnimMat* rotTransArray)
{
    if (info->animToModel)
    {
        if (bClear)
            XAnimClearRotTransArray(obj, rotTransArray, animCalcInfo);
        XAnimCalcLeaf(info, weightScale, rotTransArray, animCalcInfo);
        return;
    }
    unsigned int first = XAnim_NextWeighted(info->children);
    // Without a base child there is nothing for additives to act on, so the node adds nothing. The
    // array must still be cleared when asked, since the caller reads it afterwards.
    if (!first || IsInfoAdditive(GetAnimInfo((int)first)))
    {
        if (bClear)
            XAnimClearRotTransArray(obj, rotTransArray, animCalcInfo);
        return;
    }
    DObjAnimMat* buffer = nullptr;
    bool scratch = false;
    int index = rotTransArrayIndex;
    int weighted = 1;
    unsigned int child = XAnim_NextWeighted(GetAnimInfo((int)first)->next);
    for (; child && !IsInfoAdditive(GetAnimInfo((int)child));
         child = XAnim_NextWeighted(GetAnimInfo((int)child)->next))
    {
        if (weighted == 1)
        {
            // When the target may be overwritten, the children sum straight into it. Otherwise it
            // holds other nodes' sums, which normalising would spoil, so a scratch buffer is
            // needed.
            if (bClear)
                buffer = rotTransArray;
            else
            {
                buffer = XAnimGetCalcBuffer(animCalcInfo, obj, &index);
                if (!buffer)
                    return;
                scratch = true;
            }
            XAnimInfo* f = GetAnimInfo((int)first);
            XAnimCalc(obj, f, f->state.weight, true, true, animCalcInfo, index, buffer);
        }
        XAnimInfo* c = GetAnimInfo((int)child);
        XAnimCalc(obj, c, c->state.weight, false, true, animCalcInfo, index, buffer);
        ++weighted;
    }
    // A lone child's own weight would be normalised away, so it is evaluated directly at the
    // parent's scale: weight 0.3 under scale 1 counts as 1.
    if (weighted == 1)
        XAnimCalc(obj, GetAnimInfo((int)first), weightScale, bClear, bNormQuat, animCalcInfo,
                  rotTransArrayIndex, rotTransArray);
    else if (!bNormQuat)
        XAnimScaleRotTransArray(obj->numBones, animCalcInfo, buffer);
    else if (bClear)
        XAnimNormalizeRotScaleTransArray(obj->numBones, animCalcInfo, weightScale, buffer);
    else
        XAnimMadRotTransArray(obj->numBones, animCalcInfo, weightScale, buffer, rotTransArray);
    if (!child)
        return;

    // The scratch buffer has already been merged into rotTransArray, so it can be reused; the
    // first additive child clears it.
    DObjAnimMat* additive = scratch ? buffer : XAnimGetCalcBuffer(animCalcInfo, obj, &index);
    if (!additive)
        return;
    bool firstAdditive = true;
    for (; child; child = XAnim_NextWeighted(GetAnimInfo((int)child)->next))
    {
        XAnimInfo* c = GetAnimInfo((int)child);
        XAnimCalc(obj, c, c->state.weight, firstAdditive, true, animCalcInfo, index, additive);
        firstAdditive = false;
    }
    XAnimApplyAdditives(rotTransArray, additive, weightScale, obj->numBones, animCalcInfo);
}

// Computes only bones that are wanted and not yet done, and caches them in the skeleton even
// though obj is const.
void DObjCalcAnim(const DObj_s* obj, int* partBits)
{
    DSkel* skel = (DSkel*)&obj->skel;
    bitarray<128> ignore;
    bool all = true;
    for (int w = 0; w < 4; ++w)
    {
        // With wanted bits 0110 and done bits 0010, only bit 0100 is left clear, so one bone is
        // computed.
        ignore.array[w] = ~(uint32_t)partBits[w] | (uint32_t)skel->partBits.anim[w];
        all = all && ignore.array[w] == 0xFFFFFFFFu;
    }
    if (all)
        return;
    // Must follow the ignore mask: marking the bones first would make them all look done.
    for (int w = 0; w < 4; ++w)
        skel->partBits.anim[w] |= partBits[w];

    XAnimCalcAnimInfo animCalcInfo;
    // Starts as the ignore set and gains the animated bones, so a bit still clear after the tree
    // has run means the bone needs its base pose.
    animCalcInfo.animPartBits = ignore;
    animCalcInfo.ignorePartBits = ignore;
    if (obj->tree && obj->tree->children)
    {
        animCalcInfo.ignorePartBits.setBit(127);
        XAnimCalc(obj, GetAnimInfo(obj->tree->children), 1.0f, true, false, &animCalcInfo, 0, skel->mat);
    }

    // Bones are numbered through all models in turn, so this count does not restart with each
    // model.
    int bone = 0;
    for (int m = 0; m < obj->numModels; ++m)
    {
        const XModel* model = obj->models[m];
        for (int l = 0; l < model->numBones; ++l, ++bone)
        {
            if (animCalcInfo.animPartBits.testBit((unsigned)bone))
                continue;
            DObjAnimMat* mat = &skel->mat[bone];
            std::memset(mat, 0, sizeof(*mat));
            // Root bones have no entry in quats, hence the offset: with one root bone, l = 3 reads
            // from element 8. The factor is about 1/32767, so 32767 becomes 1.0.
            if (l < model->numRootBones)
                mat->quat[3] = 1.0f;
            else
                for (int c = 0; c < 4; ++c)
                    mat->quat[c] = (float)model->quats[4 * (l - model->numRootBones) + c] * 3.0518509e-05f;
        }
    }
}
