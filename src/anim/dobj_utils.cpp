// The small operations every pose is built with: the frame's matrix buffer, claiming bones for the
// frame, writing a bone's local pose, bone lookup with caches, parents and children, completing a bone
// set with its ancestors, and the level-of-detail and surface queries made before an object is drawn.
#include "anim/dobj.h"
#include "anim/dobj_ik.h"
#include "anim/xmodel_trace.h"

#include "core/q_math.h"
#include "render/r_xsurface.h"
#include "script/scr_stringlist.h"

#include <cstring>

namespace
{
// Part sets count bones from the top bit down: bone 0 is 0x80000000 of word 0, and bone 33 is
// 0x40000000 of word 1.
constexpr uint32_t Bit(unsigned bone)
{
    return 0x80000000u >> (bone & 31);
}

bool InSet(const int* set, unsigned bone)
{
    return ((uint32_t)set[bone >> 5] & Bit(bone)) != 0;
}

void AddToSet(int* set, unsigned bone)
{
    set[bone >> 5] |= (int)Bit(bone);
}

const uint8_t* DObjParentBytes(const DObj_s* obj)
{
    // One parent byte per model sits directly behind the array of model pointers, so its position
    // depends on numModels and both must be laid out together.
    return (const uint8_t*)(obj->models + obj->numModels);
}

// The model holding an object-wide bone (numBones or above: -1), with its first bone number.
int DObjModelOfBone(const DObj_s* obj, int bone, int* first)
{
    // With models of 40 and 20 bones, bone 45 fails 45 < 40, start becomes 40, 45 < 60 holds, and
    // the result is model 1 with first 40. On -1, first is left unset.
    int start = 0;
    for (int i = 0; i < obj->numModels; ++i)
    {
        int count = obj->models[i]->numBones;
        if (bone < start + count)
        {
            *first = start;
            return i;
        }
        start += count;
    }
    return -1;
}

// Bones 254 and 255 are never bones, and no buffer holds a bone beyond the object's.
bool DObjIsBone(const DObj_s* obj, int bone)
{
    return bone >= 0 && bone < obj->numBones;
}
} // namespace

// Null once DObjSkelExists has met a new time stamp, until DObjCreateSkel attaches a buffer.
DObjAnimMat* DObjGetRotTransArray(const DObj_s* obj)
{
    return obj->skel.mat;
}

DObjAnimMat* I_dmaGetDObjSkel(const DObj_s* obj)
{
    return obj->skel.mat;
}

int DObjGetNumModels(const DObj_s* obj)
{
    return obj->numModels;
}

int DObjNumBones(const DObj_s* obj)
{
    return obj->numBones;
}

int DObjGetEntNum(const DObj_s* obj)
{
    return obj->entnum;
}

XModel* DObjGetModel(const DObj_s* obj, int modelIndex)
{
    return obj->models[modelIndex];
}

int DObjGetRootBoneCount(const DObj_s* obj)
{
    return obj->models[0]->numRootBones;
}

void DObjGetSetBones(const DObj_s* obj, int* setPartBits)
{
    std::memcpy(setPartBits, obj->skel.partBits.anim, sizeof(obj->skel.partBits.anim));
}

void DObjGetHidePartBits(const DObj_s* obj, unsigned int* partBits)
{
    std::memcpy(partBits, obj->hidePartBits, sizeof(obj->hidePartBits));
}

int DObjGetAllocSkelSize(const DObj_s* obj)
{
    return obj->numBones * (int)sizeof(DObjAnimMat);
}

// Not a pure query: a time stamp other than the stored one wipes the whole skeleton state, so no
// bone claimed for the earlier time still counts as posed.
bool DObjSkelExists(DObj_s* obj, int timeStamp)
{
    if (obj->skel.timeStamp != timeStamp)
    {
        std::memset(&obj->skel, 0, sizeof(obj->skel));
        return false;
    }
    // A wipe leaves the stamp at zero, so a query for time 0 can match while no buffer is
    // attached; the pointer decides.
    return obj->skel.mat != nullptr;
}

// Attaches the caller's memory without clearing it or touching the part sets. The buffer needs
// DObjGetAllocSkelSize bytes and must stay valid as long as the pose is used.
void DObjCreateSkel(DObj_s* obj, char* buf, int timeStamp)
{
    obj->skel.mat = reinterpret_cast<DObjAnimMat*>(buf);
    obj->skel.timeStamp = timeStamp;
}

// Forgets which bones are posed but keeps the buffer and its time stamp, so the pose can be
// rebuilt in place.
void DObjClearSkel(DObj_s* obj)
{
    std::memset(&obj->skel.partBits, 0, sizeof(obj->skel.partBits));
}

bool DObjSkelAreBonesUpToDate(const DObj_s* obj, const int* partBits)
{
    // The wanted set must lie within the finished one. Wanted 0xC0000000 against finished
    // 0x80000000 leaves 0x40000000, hence false; an empty set is up to date.
    for (int w = 0; w < 4; ++w)
        if (partBits[w] & ~obj->skel.partBits.skel[w])
            return false;
    return true;
}

// Claims a bone for the caller, who should write its matrix only on true. The first claim wins,
// since the anim bit turns later ones away. The range test must come first because InSet indexes
// the words unchecked.
bool DObjSetRotTransIndex(DObj_s* obj, const int* partBits, int bone)
{
    if (!DObjIsBone(obj, bone) || !InSet(partBits, bone) || InSet(obj->skel.partBits.anim, bone))
        return false;
    AddToSet(obj->skel.partBits.anim, bone);
    return true;
}

bool DObjSetControlRotTransIndex(DObj_s* obj, const int* partBits, int bone)
{
    if (!DObjIsBone(obj, bone) || !InSet(partBits, bone) || InSet(obj->skel.partBits.anim, bone))
        return false;
    // The control bit records who posed the bone; the anim bit is what blocks later claims through
    // any of the three claiming functions.
    AddToSet(obj->skel.partBits.control, bone);
    AddToSet(obj->skel.partBits.anim, bone);
    return true;
}

bool DObjSetSkelRotTransIndex(DObj_s* obj, const int* partBits, int bone)
{
    if (!DObjIsBone(obj, bone))
        return false;
    // True does not prove a claim here: a bone nobody asked for also answers true, with no bit
    // set. False means the bone is outside the object or already claimed.
    if (!InSet(partBits, bone))
        return true;
    if (InSet(obj->skel.partBits.anim, bone))
        return false;
    AddToSet(obj->skel.partBits.anim, bone);
    // This bit is what DObjSkelAreBonesUpToDate reads, so the caller has to finish the bone's
    // matrix after the claim.
    AddToSet(obj->skel.partBits.skel, bone);
    return true;
}

void DObjSetAngles(DObjAnimMat* mat, const float* angles)
{
    float sp, cp, sy, cy, sr, cr;
    // The factor is pi / 360: degrees to radians and halved, as a quaternion needs half angles.
    // Angles (0, 90, 0) give sy = cy = 0.7071 and the quaternion (0, 0, 0.7071, 0.7071), already
    // of unit length.
    math::SinCos(angles[0] * 0.008726646f, &sp, &cp);
    math::SinCos(angles[1] * 0.008726646f, &sy, &cy);
    math::SinCos(angles[2] * 0.008726646f, &sr, &cr);
    mat->quat[0] = sr * cp * cy - cr * sp * sy;
    mat->quat[1] = cr * sp * cy + sr * cp * sy;
    mat->quat[2] = cr * cp * sy - sr * sp * cy;
    mat->quat[3] = cr * cp * cy + sr * sp * sy;
}

void DObjClearAngles(DObjAnimMat* mat)
{
    mat->quat[0] = mat->quat[1] = mat->quat[2] = 0.0f;
    mat->quat[3] = 1.0f;
}

void DObjSetTrans(DObjAnimMat* mat, const float* trans)
{
    mat->trans[0] = trans[0];
    mat->trans[1] = trans[1];
    mat->trans[2] = trans[2];
    mat->transWeight = 0.0f;
}

// Writes without claiming or checking the bone, so callers claim it first. Null angles mean no
// rotation.
void DObjSetLocalTagInternal(const DObj_s* obj, const float* trans, const float* angles, int bone)
{
    if (!obj->skel.mat)
        return;
    DObjAnimMat* mat = &obj->skel.mat[bone];
    if (angles)
        DObjSetAngles(mat, angles);
    else
        DObjClearAngles(mat);
    DObjSetTrans(mat, trans);
}

void DObjSetLocalTag(DObj_s* obj, int* partBits, unsigned int bone, const float* trans, const float* angles)
{
    // The unsigned bound is tested before the cast to int, and the claim before the write, so a
    // second tag for the same bone leaves the first pose alone.
    if (bone < 254 && DObjSetRotTransIndex(obj, partBits, (int)bone))
        DObjSetLocalTagInternal(obj, trans, angles, (int)bone);
}

void DObjSetControlTagAngles(DObj_s* obj, int* partBits, unsigned int bone, float* angles)
{
    // A control tag contributes a rotation alone, so its local translation is zero.
    static const float origin[3] = {0, 0, 0};
    if (bone < 254 && DObjSetControlRotTransIndex(obj, partBits, (int)bone))
        DObjSetLocalTagInternal(obj, origin, angles, (int)bone);
}

// The index is both input and output: it carries the caller's cached bone from call to call. A
// failed search stores DOBJ_NO_PARENT, which ends later calls at once, so the cache has to be
// reset when the object's models change.
bool DObjGetBoneIndex(const DObj_s* obj, unsigned int name, unsigned char* index)
{
    if (*index == DOBJ_NO_PARENT)
        return false;
    int first;
    int m = DObjModelOfBone(obj, *index, &first);
    // The cached bone is trusted only if its name still matches. If two models share a name, a
    // cached bone in the later one is kept, although a fresh search would find the earlier.
    if (m >= 0 && obj->models[m]->boneNames[*index - first] == name)
        return true;
    first = 0;
    for (int i = 0; i < obj->numModels; ++i)
    {
        if (XModelGetBoneIndex(obj->models[i], (uint16_t)name, first, index))
            return true;
        first += obj->models[i]->numBones;
    }
    *index = DOBJ_NO_PARENT;
    return false;
}

bool DObjGetModelBoneIndex(const DObj_s* obj, int modelIndex, unsigned int name, unsigned char* index)
{
    int first = 0;
    for (int i = 0; i < obj->numModels; ++i)
    {
        if (i == modelIndex)
        {
            if (XModelGetBoneIndex(obj->models[i], (uint16_t)name, first, index))
                return true;
            // Bone names may repeat across models, so the search ends with the requested model,
            // found or not. A model index outside the object also ends in DOBJ_NO_PARENT.
            break;
        }
        first += obj->models[i]->numBones;
    }
    *index = DOBJ_NO_PARENT;
    return false;
}

bool DObjGetModelIndexFromBone(const DObj_s* obj, unsigned int name, int* modelIndex)
{
    for (int i = 0; i < obj->numModels; ++i)
    {
        uint8_t unused;
        if (XModelGetBoneIndex(obj->models[i], (uint16_t)name, 0, &unused))
        {
            *modelIndex = i;
            return true;
        }
    }
    return false;
}

unsigned char DObjGetParentBone(const DObj_s* obj, unsigned char bone)
{
    int first;
    int m = DObjModelOfBone(obj, bone, &first);
    if (m < 0)
        return 0;
    const XModel* model = obj->models[m];
    int l = bone - first;
    // A root bone has no entry in the parent list: it hangs from its model's attach bone.
    if (l < model->numRootBones)
        return DObjParentBytes(obj)[m];
    // The list holds distances back, not bone numbers, and starts after the roots. With first 40,
    // one root and bone 45, l is 5; if entry 4 holds 2, the parent is 43, with no model offset to
    // add.
    return (unsigned char)(bone - model->parentList[l - model->numRootBones]);
}

int DObjGetChildBones(const DObj_s* obj, unsigned char bone, unsigned char* children, int maxChildren)
{
    int first;
    int m = DObjModelOfBone(obj, bone, &first);
    if (m < 0)
        return 0;
    const XModel* model = obj->models[m];
    int l = bone - first, count = 0;
    // Roots have no list entry, so the scan starts behind them. Models attached to this bone are
    // not reported as children, and the scan stops when the array is full.
    for (int j = model->numRootBones; j < model->numBones && count < maxChildren; ++j)
        if (j - model->parentList[j - model->numRootBones] == l)
            children[count++] = (unsigned char)(first + j);
    return count;
}

void DObjCompleteHierarchyBits(const DObj_s* obj, int* partBits)
{
    int firstBones[DOBJ_MAX_MODELS];
    int first = 0, last = -1;
    for (int i = 0; i < obj->numModels && first < obj->numBones; ++i)
    {
        firstBones[i] = first;
        last = i;
        first += obj->models[i]->numBones;
    }
    // Bone 0 and the IK bones go in before the walk, so that their ancestors are completed too.
    AddToSet(partBits, 0);
    if (IKImport_IsIKEntity(obj))
        IKImport_SetIKPartBits(obj, partBits);
    if (last < 0)
        return;
    // The record is 16 bytes of bone bits, top bit first, then byte pairs of bone and source. Both
    // are stored plus one because a zero byte ends the list: the pair (6, 3) ties bone 5 to bone
    // 2.
    const uint8_t* record = (const uint8_t*)SL_ConvertToString(obj->duplicateParts, SCRIPTINSTANCE_SERVER);
    const uint8_t* parents = DObjParentBytes(obj);
    int m = last;
    // Parents are numbered below their children, so a downward walk still meets each parent it
    // adds, and one pass completes the chain.
    for (int bone = obj->numBones - 1; bone >= 0; --bone)
    {
        // Bones descend, so the model index only ever moves down; it stops at model 0, whose first
        // bone is 0.
        while (firstBones[m] > bone)
            --m;
        if (!InSet(partBits, bone))
            continue;
        if (record && (record[bone >> 3] & (0x80u >> (bone & 7))))
        {
            for (const uint8_t* pair = record + 16; pair[0]; pair += 2)
                if (pair[0] == bone + 1)
                {
                    AddToSet(partBits, pair[1] - 1);
                    break;
                }
            // A duplicate needs its source bone instead of its own parent; the source brings in
            // its ancestors when the walk reaches it.
            continue;
        }
        const XModel* model = obj->models[m];
        int l = bone - firstBones[m];
        if (l >= model->numRootBones)
            AddToSet(partBits, bone - model->parentList[l - model->numRootBones]);
        else if (parents[m] != DOBJ_NO_PARENT)
            AddToSet(partBits, parents[m]);
    }
}

// The caller's array needs room for DObjNumBones pointers, which point into the models and follow
// object-wide bone order.
void DObjGetBoneInfo(const DObj_s* obj, XBoneInfo** boneInfo)
{
    int bone = 0;
    for (int i = 0; i < obj->numModels; ++i)
    {
        const XModel* model = obj->models[i];
        for (int l = 0; l < model->numBones; ++l)
            boneInfo[bone++] = &model->boneInfo[l];
    }
}

bool DObjHasSkin(const DObj_s* obj)
{
    for (int i = 0; i < obj->numModels; ++i)
    {
        const XModel* model = obj->models[i];
        for (int s = 0; s < model->numsurfs; ++s)
            if (model->surfs[s].deformed || model->surfs[s].vertListCount > 1)
                return true;
    }
    return false;
}

int DObjGetLodForDist(const DObj_s* obj, int modelIndex, float dist)
{
    return XModelGetLodForDist(obj->models[modelIndex], dist, nullptr);
}

void DObjGetSurfaceData(const DObj_s* obj, const float* origin, float lodScale, char* lods)
{
    // A division, not the processor's reciprocal estimate, whose bits differ between makers' processors.
    float recip = 1.0f / lodScale;
    // A larger scale brings the object nearer: distance 600 with scale 2 is judged as 300. The
    // scale must not be zero.
    float dist = R_GetBaseLodDist(origin) * recip;
    for (int i = 0; i < obj->numModels; ++i)
    {
        const XModel* model = obj->models[i];
        lods[i] = (char)DObjGetLodForDist(obj, i, R_GetAdjustedLodDist(dist, XModelGetLodRampType(model)));
    }
}

int DObjGetSurfaces(const DObj_s* obj, int* partBits, const char* lods)
{
    std::memset(partBits, 0, 4 * sizeof(int));
    int count = 0, first = 0;
    for (int i = 0; i < obj->numModels; ++i)
    {
        const XModel* model = obj->models[i];
        if (lods[i] >= 0 && lods[i] < XMODEL_MAX_LODS)
        {
            const XModelLodInfo& lod = model->lodInfo[(int)lods[i]];
            count += lod.numsurfs;
            // Model bone numbers become object-wide ones: bit 3 of a model starting at bone 40
            // sets bone 43. Ancestors are not added here; DObjCompleteHierarchyBits does that.
            for (int b = 0; first + b < DOBJ_MAX_BONES; ++b)
                if (InSet(lod.partBits, b))
                    AddToSet(partBits, first + b);
        }
        // Also needed for a model without a valid level, or the bones of later models would shift.
        first += model->numBones;
    }
    return count;
}
