// Model-space bone matrices from local poses: parents before children, across every model of an
// object, with duplicates copied, attached models hung from their bones, control rotations about the
// axes of bone 0, and the inverse-kinematics layer's two hook points.
#include "anim/dobj.h"
#include "anim/dobj_ik.h"

#include "script/scr_stringlist.h"

#include <cstring>

namespace
{
// Bone 0 is the top bit of word 0, so bone 33 is 0x40000000 in word 1. ForEachCalcBone's count of
// leading zeros and DuplicateSet's byte order depend on this.
constexpr uint32_t BoneBit(unsigned bone)
{
    return 0x80000000u >> (bone & 31);
}

bool HasBone(const int* set, unsigned bone)
{
    return ((uint32_t)set[bone >> 5] & BoneBit(bone)) != 0;
}

// Stores 2 / |q|² so that TransformPoint can use a quaternion of any length: (0, 0, 0, 2) gets
// weight 0.5. A zero quaternion becomes the identity, which avoids the division by zero.
void FinishRotation(DObjAnimMat* m)
{
    float s =
        m->quat[0] * m->quat[0] + m->quat[1] * m->quat[1] + m->quat[2] * m->quat[2] + m->quat[3] * m->quat[3];
    if (s == 0.0f)
    {
        m->quat[3] = 1.0f;
        m->transWeight = 2.0f;
    }
    else
        m->transWeight = 2.0f / s;
}

// The product turns by q first, then by p. It is built in r because ComposeBone passes an input as
// out.
void QuatMultiply(const float* p, const float* q, float* out)
{
    float r[4] = {p[3] * q[0] + p[0] * q[3] + p[1] * q[2] - p[2] * q[1],
                  p[3] * q[1] - p[0] * q[2] + p[1] * q[3] + p[2] * q[0],
                  p[3] * q[2] + p[0] * q[1] - p[1] * q[0] + p[2] * q[3],
                  p[3] * q[3] - p[0] * q[0] - p[1] * q[1] - p[2] * q[2]};
    std::memcpy(out, r, sizeof(r));
}

// parent.trans + R(parent) . v
void TransformPoint(const DObjAnimMat* parent, const float* v, float* out)
{
    const float* q = parent->quat;
    // The parent's weight must already be set by FinishRotation, since it takes the quaternion's
    // length out of the matrix terms.
    float s = parent->transWeight;
    float xx = s * q[0] * q[0], xy = s * q[0] * q[1], xz = s * q[0] * q[2], xw = s * q[0] * q[3];
    float yy = s * q[1] * q[1], yz = s * q[1] * q[2], yw = s * q[1] * q[3];
    float zz = s * q[2] * q[2], zw = s * q[2] * q[3];
    float r[3];
    r[0] = parent->trans[0] + v[0] * (1 - (yy + zz)) + v[1] * (xy - zw) + v[2] * (xz + yw);
    r[1] = parent->trans[1] + v[0] * (xy + zw) + v[1] * (1 - (xx + zz)) + v[2] * (yz - xw);
    r[2] = parent->trans[2] + v[0] * (xz - yw) + v[1] * (yz + xw) + v[2] * (1 - (xx + yy));
    std::memcpy(out, r, sizeof(r));
}

// Composes bone b (holding its local pose) under parent; the rotation of a control bone turns about the
// axes of bone 0.
void ComposeBone(DObjAnimMat* mats, unsigned b, unsigned parent, bool control)
{
    DObjAnimMat* m = &mats[b];
    const DObjAnimMat* p = &mats[parent];
    if (control)
    {
        // Gives root * local * conj(root) * parent: the parent's rotation comes first, then the
        // control turn about bone 0's axes. A root that is not of unit length only scales the
        // result, and FinishRotation's weight cancels that.
        const float* root = mats[0].quat;
        float conjRoot[4] = {-root[0], -root[1], -root[2], root[3]};
        float q[4];
        QuatMultiply(root, m->quat, q);
        QuatMultiply(q, conjRoot, q);
        QuatMultiply(q, p->quat, m->quat);
    }
    else
        QuatMultiply(p->quat, m->quat, m->quat);
    FinishRotation(m);
    // Replaces the local offset with a model-space position in place, so composing a bone twice
    // would apply its parent twice.
    TransformPoint(p, m->trans, m->trans);
}

// Visits the bones of calc in [first, first + count) in ascending order, removing each from calc.
template <typename F> void ForEachCalcBone(int* calc, unsigned first, unsigned count, F&& visit)
{
    // With a count of 0, last would fall below first, and for first 0 it would wrap to the largest
    // unsigned value and run past the set.
    if (!count)
        return;
    unsigned last = first + count - 1;
    for (unsigned word = first >> 5; word <= last >> 5; ++word)
    {
        while (calc[word])
        {
            unsigned bone = (word << 5) + (unsigned)__builtin_clz((uint32_t)calc[word]);
            // The bit stays set for the next range. With first 10 and count 30, last is 39, so
            // bone 40 in the same word ends the walk and is left for a later call.
            if (bone > last)
                return;
            // Cleared before the range test, so a bone below first is dropped unvisited and the
            // loop still advances.
            calc[word] &= ~(int)BoneBit(bone);
            if (bone >= first)
                visit(bone);
        }
    }
}

// The record is kept as a string: 16 bytes of bone set, then pairs of one-based bone numbers
// (copy, source), closed by a 0 byte.
const unsigned char* DuplicateRecord(const DObj_s* obj)
{
    if (!obj->duplicateParts)
        return nullptr;
    return (const unsigned char*)SL_ConvertToString(obj->duplicateParts, SCRIPTINSTANCE_SERVER);
}

// Without a parent the local pose already is the model-space pose, so only the weight is missing.
void CalcSkelRootBonesNoParentOrDuplicate(const XModel* model, DSkel* skel, int firstBone, int* calc)
{
    ForEachCalcBone(calc, (unsigned)firstBone, model->numRootBones,
                    [&](unsigned bone) { FinishRotation(&skel->mat[bone]); });
}

void CalcSkelRootBonesWithParent(const XModel* model, DSkel* skel, unsigned firstBone, unsigned parentBone,
                                 int* calc, const int* control)
{
    ForEachCalcBone(calc, firstBone, model->numRootBones,
                    [&](unsigned bone) { ComposeBone(skel->mat, bone, parentBone, HasBone(control, bone)); });
}

void CalcSkelNonRootBones(const XModel* model, DSkel* skel, int firstNonRootBone, int* calc,
                          const int* control)
{
    unsigned first = (unsigned)firstNonRootBone;
    unsigned count = (unsigned)(model->numBones - model->numRootBones);
    ForEachCalcBone(calc, first, count,
                    [&](unsigned bone)
                    {
                        unsigned nonRoot = bone - first;
                        DObjAnimMat* m = &skel->mat[bone];
                        // The pose holds only the offset from the model's base translation, which
                        // is stored for non-root bones alone.
                        for (int c = 0; c < 3; ++c)
                            m->trans[c] += model->trans[3 * nonRoot + c];
                        // parentList holds the distance back to the parent: with first 11, bone 14
                        // reads entry 3, and a value of 2 gives parent 12. Ascending order has
                        // finished that parent by then.
                        unsigned parent = bone - model->parentList[nonRoot];
                        ComposeBone(skel->mat, bone, parent, HasBone(control, bone));
                    });
}

// Copies the pairs whose bone lies below this model's end and returns where the next model
// resumes, so pairs must ascend by copy. The pair (13, 5) copies bone 4 to bone 12. The source
// must already be final.
const unsigned char* CalcSkelDuplicateBones(const XModel* model, DSkel* skel, int firstBone,
                                            const unsigned char* pairs)
{
    if (!pairs)
        return nullptr;
    unsigned end = (unsigned)firstBone + model->numBones;
    // The final 0 byte reads as the largest bone number and stops the walk.
    while ((unsigned)(pairs[0] - 1) < end)
    {
        skel->mat[pairs[0] - 1] = skel->mat[pairs[1] - 1];
        pairs += 2;
    }
    return pairs;
}

void CalcModels(const DObj_s* obj, DSkel* skel, int* calc, const int* control, bool runIK, const int* ikBits)
{
    const unsigned char* record = DuplicateRecord(obj);
    const unsigned char* pairs = record ? record + 16 : nullptr;
    const unsigned char* parents = (const unsigned char*)(obj->models + obj->numModels);
    bool ikDone = false;
    int first = 0;
    for (int i = 0; i < obj->numModels; ++i)
    {
        const XModel* model = obj->models[i];
        // Copies come before the model's own bones, because those may have a duplicate as parent.
        pairs = CalcSkelDuplicateBones(model, skel, first, pairs);
        if (runIK && i == 0 && IKImport_GetVar_IK_Optimization() && IKImport_IsIKEntity(obj) &&
            !DobjHasAnyPartBits(control))
        {
            // This hook runs while the first model's bones still hold local poses; the later one
            // gets them in model space, before further models are attached. ikDone keeps both from
            // running in one pass.
            IK_UpdateEntity(obj->entnum - 1, (unsigned char*)obj, true, (int*)ikBits);
            ikDone = true;
        }
        if (parents[i] == 255)
            CalcSkelRootBonesNoParentOrDuplicate(model, skel, first, calc);
        else
            CalcSkelRootBonesWithParent(model, skel, (unsigned)first, parents[i], calc, control);
        CalcSkelNonRootBones(model, skel, first + model->numRootBones, calc, control);
        if (runIK && i == 0 && !ikDone && IKImport_IsIKEntity(obj))
            IK_UpdateEntity(obj->entnum - 1, (unsigned char*)obj, false, (int*)ikBits);
        first += model->numBones;
    }
}

void DuplicateSet(const DObj_s* obj, int* duplicates)
{
    const unsigned char* record = DuplicateRecord(obj);
    for (int w = 0; w < 4; ++w)
    {
        uint32_t v = 0;
        // The first byte is the most significant, so 0x80 there means bone 0. Without a record the
        // set is empty.
        if (record)
            v = (uint32_t)record[4 * w] << 24 | (uint32_t)record[4 * w + 1] << 16 |
                (uint32_t)record[4 * w + 2] << 8 | record[4 * w + 3];
        duplicates[w] = (int)v;
    }
}
} // namespace

bool DobjHasAnyPartBits(const int* set)
{
    return set[1] || set[2] || set[3];
}

// Brings the wanted bones up to date in the object's cached skeleton, hence the cast from const.
// partBits must include the parents of its bones, because ComposeBone reads a parent's matrix
// without checking it.
void DObjCalcSkel(const DObj_s* obj, int* partBits)
{
    DSkel* skel = (DSkel*)&obj->skel;
    int needed[4];
    bool any = false;
    for (int w = 0; w < 4; ++w)
    {
        // Finished bones are left out, as their matrices are no longer local poses. Wanted
        // 0xE0000000 with 0x80000000 done leaves bones 1 and 2.
        needed[w] = partBits[w] & ~skel->partBits.skel[w];
        any = any || needed[w];
    }
    if (!any)
        return;
    DObjCalcAnim(obj, partBits);
    int duplicates[4], calc[4], control[4], ikBits[4];
    DuplicateSet(obj, duplicates);
    for (int w = 0; w < 4; ++w)
    {
        skel->partBits.skel[w] |= partBits[w];
        control[w] = skel->partBits.control[w];
        // Duplicates are marked done above but not calculated, since their matrices are copied
        // from their sources.
        calc[w] = needed[w] & ~duplicates[w];
        // A separate copy, because the walk empties calc as it goes.
        ikBits[w] = calc[w];
    }
    CalcModels(obj, skel, calc, control, true, ikBits);
}

void DObjCalcBaseAnim(const DObj_s* obj, DObjAnimMat* mat, int* partBits)
{
    int bone = 0;
    for (int m = 0; m < obj->numModels; ++m)
    {
        const XModel* model = obj->models[m];
        for (int l = 0; l < model->numBones; ++l, ++bone)
        {
            DObjAnimMat* out = &mat[bone];
            // Roots are reset even when not wanted; other bones only when they are in partBits.
            if (l < model->numRootBones)
            {
                out->quat[0] = out->quat[1] = out->quat[2] = 0.0f;
                out->quat[3] = 1.0f;
            }
            else if (HasBone(partBits, (unsigned)bone))
                for (int c = 0; c < 4; ++c)
                    out->quat[c] = (float)model->quats[4 * (l - model->numRootBones) + c] * 3.0518509e-05f;
            else
                continue;
            // Zero because CalcSkelNonRootBones adds the base translation itself.
            out->trans[0] = out->trans[1] = out->trans[2] = 0.0f;
        }
    }
}

void DObjCalcBaseSkel(const DObj_s* obj, DObjAnimMat* mat, int* partBits)
{
    // A temporary skeleton over the caller's matrices leaves the object's own cached one
    // untouched. mat needs room for every bone of the object.
    DSkel skel = {};
    std::memcpy(skel.partBits.anim, partBits, sizeof(skel.partBits.anim));
    std::memcpy(skel.partBits.skel, partBits, sizeof(skel.partBits.skel));
    skel.mat = mat;
    DObjCalcBaseAnim(obj, mat, partBits);
    int duplicates[4], calc[4];
    DuplicateSet(obj, duplicates);
    for (int w = 0; w < 4; ++w)
        calc[w] = partBits[w] & ~duplicates[w];
    const int noControl[4] = {};
    CalcModels(obj, &skel, calc, noControl, false, nullptr);
}
