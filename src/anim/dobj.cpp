// Animated objects: the joining of a model list into one skeleton (attachments by bone name, melds whose
// bones duplicate earlier ones), the shared record of duplicate bones, and the object's small state.
#include "anim/dobj.h"
#include "anim/anim.h"
#include "anim/dobj_ik.h"
#include "anim/xmodel_trace.h"

#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/q_shared.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"

#include <cstring>

namespace
{
// Tags handed to the script allocator with each request, separating duplicate records from model
// blocks.
constexpr int DOBJ_DUPLICATE_PARTS_USE_TAG = 12;
constexpr int DOBJ_MODELS_USE_TAG = 13;
// Sixteen bytes of bone bits plus one zero byte that ends an empty pair list.
constexpr unsigned int DOBJ_EMPTY_PARTS_SIZE = 17;
// The record's size is 8-bit: 17 + 2 * 119 is the largest that fits.
constexpr int DOBJ_MAX_DUPLICATE_PAIRS = 119;

// The one record shared by objects without duplicate bones. DObjInit makes it and DObjShutdown
// releases it. Objects borrow it without a reference, so DObjFree must not release it.
unsigned int g_empty;

struct SavedDObjModel
{
    uint16_t boneName;
};

// What DObjArchive leaves in the object's own memory until DObjUnarchive rebuilds the object. It
// takes over the model block, and with it the block's references to names.
struct SavedDObj
{
    SavedDObjModel dobjModels[DOBJ_MAX_MODELS];
    XModel** models;
    uint32_t ignoreCollision;
    uint16_t numModels;
    uint16_t entnum;
    uint8_t flags;
    int8_t localClientNum;
    XAnimTree_s* tree;
    uint32_t hidePartBits[4];
};
// The archive is copied over the object in place, so it must never grow larger than the object.
static_assert(sizeof(SavedDObj) <= sizeof(DObj_s));

// The model block: numModels pointers, numModels parent bytes, then numModels 16-bit names (unaligned),
// each the bone name an attachment asked for when no earlier model had that bone, else 0. Such a model
// keeps no parent, so without the name the archive would hand it back as a meld, and its bones that
// share names with earlier ones would turn into duplicates across a fast-file change. The block holds a
// reference to each name.
// The memory tree's 12-byte nodes are only 4-aligned: the block takes 4 bytes more and starts at the
// first pointer-aligned byte, which tells on release where its nodes begin.
int DObjModelBlockSize(unsigned int numModels)
{
    // With 8-byte pointers each model takes 8 + 1 + 2 = 11 bytes and the padding is 8 - 12 % 8 =
    // 4, so three models need 37 bytes. Allocation and release must both use this function, since
    // the size is passed again when freeing.
    return (int)(numModels * (sizeof(XModel*) + 1 + sizeof(uint16_t)) + alignof(XModel*) -
                 sizeof(MemoryNode) % alignof(XModel*));
}

uint16_t DObjGetMissingAttachName(XModel* const* models, unsigned int numModels, unsigned int i)
{
    uint16_t name;
    // Copied by bytes because the names can start at an odd address: with three models and 8-byte
    // pointers they begin at offset 24 + 3 = 27.
    std::memcpy(&name, (const uint8_t*)(models + numModels) + numModels + i * sizeof(uint16_t), sizeof(name));
    return name;
}

void DObjSetMissingAttachName(XModel** models, unsigned int numModels, unsigned int i, uint16_t name)
{
    // Stores the number only. Taking the reference that DObjReleaseMissingAttachNames later gives
    // back is the caller's task.
    std::memcpy((uint8_t*)(models + numModels) + numModels + i * sizeof(uint16_t), &name, sizeof(name));
}

// Drops the block's references to its missing attachment names.
void DObjReleaseMissingAttachNames(XModel* const* models, unsigned int numModels)
{
    for (unsigned int i = 0; i < numModels; ++i)
        if (uint16_t name = DObjGetMissingAttachName(models, numModels, i))
            SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, name);
}

XModel** DObjAllocModelBlock(unsigned int numModels)
{
    char* p = (char*)MT_Alloc(DObjModelBlockSize(numModels), DOBJ_MODELS_USE_TAG, SCRIPTINSTANCE_SERVER);
    // Moves up to the next pointer-aligned byte. The extra bytes in the block size pay for this
    // shift.
    if ((uintptr_t)p % alignof(XModel*))
        p += alignof(XModel*) - (uintptr_t)p % alignof(XModel*);
    return (XModel**)p;
}

void DObjFreeModelBlock(XModel** models, unsigned int numModels)
{
    char* p = (char*)models;
    // Undoes the alignment shift. The allocation began on a node boundary and the shift is smaller
    // than a node, so the distance from the node array modulo 12 is exactly the shift, 0 or 4.
    p -= (p - (char*)gScrMemTreeGlob[SCRIPTINSTANCE_SERVER].nodes) % sizeof(MemoryNode);
    MT_Free(p, DObjModelBlockSize(numModels), SCRIPTINSTANCE_SERVER);
}

uint8_t* DObjParents(const DObj_s* obj)
{
    // The parent bytes follow the last pointer, so both models and numModels must be set before
    // this is called.
    return (uint8_t*)(obj->models + obj->numModels);
}

// The object-wide number of the model's bone of that name, or -1.
int DObjFindModelBone(const XModel* model, unsigned int name, int firstBone)
{
    for (int j = 0; j < model->numBones; ++j)
        if (model->boneNames[j] == name)
            return firstBone + j;
    return -1;
}

// The nearest earlier model's bone of that name, or -1.
int DObjFindEarlierBone(const DObjModel_s* dobjModels, const int* firstBones, unsigned int model,
                        unsigned int name)
{
    // Counts down from the model just before this one, so the latest earlier model wins when
    // several have the name. For model 0 the loop does not run and the result is -1.
    for (unsigned int k = model; k-- > 0;)
    {
        int bone = DObjFindModelBone(dobjModels[k].model, name, firstBones[k]);
        if (bone >= 0)
            return bone;
    }
    return -1;
}

// Joins the models into one run of bone numbers. A model with a bone name is attached to that bone
// as a whole. A model without one is melded: each of its bones that an earlier model already has
// is recorded as a duplicate of that bone. Everything is gathered in local arrays first, so the
// errors for too many bones or duplicates are raised before the block is allocated.
void DObjCreateDuplicateParts(DObj_s* obj, DObjModel_s* dobjModels, unsigned int numModels)
{
    XModel* models[DOBJ_MAX_MODELS];
    uint8_t parents[DOBJ_MAX_MODELS];
    uint16_t missing[DOBJ_MAX_MODELS] = {};
    int firstBones[DOBJ_MAX_MODELS];
    // Zero-filled with one byte to spare, so the pair list ends in a zero even when full.
    uint8_t record[16 + 2 * DOBJ_MAX_DUPLICATE_PAIRS + 1] = {};
    int pairs = 0;
    int numBones = 0;
    const char* rootName = dobjModels[0].model->name;
    for (unsigned int i = 0; i < numModels; ++i)
    {
        XModel* model = dobjModels[i].model;
        // Object-wide number of the model's first bone. With models of 30, 5 and 8 bones these are
        // 0, 30 and 35.
        firstBones[i] = numBones;
        numBones += model->numBones;
        if (numBones > DOBJ_MAX_BONES)
        {
            DObjDumpCreationInfo(dobjModels, numModels);
            Com_Error(ERR_DROP,
                      "\x15"
                      "dobj for xmodel '%s' has more than %d bones (see console for details)",
                      rootName, DOBJ_MAX_BONES);
        }
        models[i] = model;
        parents[i] = DOBJ_NO_PARENT;
        if (dobjModels[i].ignoreCollision)
            obj->ignoreCollision |= 1u << i;
        // The first model is the root: it has nothing earlier to attach to or meld with.
        if (i == 0)
            continue;
        unsigned int boneName = dobjModels[i].boneName;
        // A name that is an empty string is treated like no name, so the model is melded.
        if (boneName && *SL_ConvertToString(boneName, SCRIPTINSTANCE_SERVER))
        {
            int bone = DObjFindEarlierBone(dobjModels, firstBones, i, boneName);
            if (bone >= 0)
            {
                parents[i] = (uint8_t)bone;
                // An attached model skips the meld step, so its bones stay its own even where
                // names match earlier ones.
                continue;
            }
            Com_PrintWarning(CON_CHANNEL_ANIM,
                             "WARNING: Part '%s' not found in model '%s' or any of its descendants\n",
                             SL_ConvertToString(boneName, SCRIPTINSTANCE_SERVER), rootName);
            // Remembered so that DObjArchive can hand the name back later. The model itself stays
            // without a parent.
            missing[i] = (uint16_t)boneName;
            continue;
        }
        for (int j = 0; j < model->numBones; ++j)
        {
            int found = DObjFindEarlierBone(dobjModels, firstBones, i, model->boneNames[j]);
            if (found < 0)
            {
                // Only a missing root bone is worth a warning. Other unmatched bones are simply
                // new bones of the skeleton.
                if (j == 0)
                    Com_PrintWarning(
                        CON_CHANNEL_ANIM,
                        "WARNING: Attempting to meld model, but root part '%s' of model '%s' not found "
                        "in model '%s' or any of its descendants\n",
                        SL_ConvertToString(model->boneNames[0], SCRIPTINSTANCE_SERVER), model->name,
                        rootName);
                continue;
            }
            if (pairs == DOBJ_MAX_DUPLICATE_PAIRS)
                Com_Error(ERR_DROP,
                          "\x15"
                          "dobj for xmodel '%s' has more than %d duplicate parts",
                          rootName, DOBJ_MAX_DUPLICATE_PAIRS);
            int dup = firstBones[i] + j;
            // Bits run from the top of each byte. Duplicate bone 10 sets bit 0x20 of byte 1.
            record[dup >> 3] |= (uint8_t)(0x80u >> (dup & 7));
            // Both bone numbers are stored one higher, because a zero byte ends the list. Bone 10
            // duplicating bone 4 is written as 11, 5.
            record[16 + 2 * pairs] = (uint8_t)(dup + 1);
            record[17 + 2 * pairs] = (uint8_t)(found + 1);
            ++pairs;
        }
    }
    obj->numModels = (uint8_t)numModels;
    obj->numBones = (uint8_t)numBones;
    // numModels has to be set before this point, as DObjParents finds the parent bytes through it.
    obj->models = DObjAllocModelBlock(numModels);
    std::memcpy(obj->models, models, numModels * sizeof(XModel*));
    std::memcpy(DObjParents(obj), parents, numModels);
    for (unsigned int i = 0; i < numModels; ++i)
    {
        DObjSetMissingAttachName(obj->models, numModels, i, missing[i]);
        // This reference belongs to the block and is given back by DObjReleaseMissingAttachNames,
        // or by DObjUnarchive after an archive.
        if (missing[i])
            SL_AddRefToString(missing[i], SCRIPTINSTANCE_SERVER);
    }
    if (pairs)
    {
        // Two pairs give 17 + 4 = 21 bytes. The size is kept in the object because the release
        // needs it again.
        unsigned int size = DOBJ_EMPTY_PARTS_SIZE + 2 * (unsigned int)pairs;
        obj->duplicateParts = (uint16_t)SL_GetStringOfSize(SCRIPTINSTANCE_SERVER, (const char*)record, 0,
                                                           size, DOBJ_DUPLICATE_PARTS_USE_TAG);
        obj->duplicatePartsSize = (uint8_t)size;
    }
    else
    {
        obj->duplicateParts = (uint16_t)DObjGetEmptyDuplicateParts();
        obj->duplicatePartsSize = DOBJ_EMPTY_PARTS_SIZE;
    }
}
// The creation list and the archive hold at most this many; a longer list would overrun them.
void DObjCheckModelCount(unsigned int numModels)
{
    // Zero is refused too: the first model is read as the root without a further check.
    if (numModels == 0 || numModels > DOBJ_MAX_MODELS)
        Com_Error(ERR_DROP,
                  "\x15"
                  "dobj has %u models (1 to %d allowed)",
                  numModels, DOBJ_MAX_MODELS);
}
} // namespace

void DObjInit()
{
    COM_TRACE_CALL();
    // No bits set and an immediate end of the pair list, so code that reads records needs no
    // special case for an object without duplicates.
    static const char zeros[DOBJ_EMPTY_PARTS_SIZE] = {};
    g_empty = SL_GetStringOfSize(SCRIPTINSTANCE_SERVER, zeros, 0, DOBJ_EMPTY_PARTS_SIZE,
                                 DOBJ_DUPLICATE_PARTS_USE_TAG);
}

void DObjShutdown()
{
    COM_TRACE_CALL();
    // Clearing the number afterwards makes a second shutdown harmless.
    if (g_empty)
        SL_RemoveRefToStringOfSize(SCRIPTINSTANCE_SERVER, g_empty, DOBJ_EMPTY_PARTS_SIZE);
    g_empty = 0;
}

unsigned int DObjGetEmptyDuplicateParts()
{
    return g_empty;
}

// Builds the object in memory the caller supplies. The count is checked before anything in that
// memory is touched. Earlier contents are overwritten, not released, so a live object must go
// through DObjFree first.
void DObjCreate(DObjModel_s* dobjModels, unsigned int numModels, XAnimTree_s* tree, void* buf,
                unsigned int entnum)
{
    DObjCheckModelCount(numModels);
    DObj_s* obj = (DObj_s*)buf;
    obj->skel = DSkel{};
    obj->duplicatePartsSize = 0;
    obj->duplicateParts = 0;
    // Must be cleared before the join, which only adds bits to it.
    obj->ignoreCollision = 0;
    obj->locked = 0;
    obj->entnum = (uint16_t)entnum;
    std::memset(obj->hidePartBits, 0, sizeof(obj->hidePartBits));
    obj->tree = nullptr;
    DObjCreateDuplicateParts(obj, dobjModels, numModels);
    DObjComputeBounds(obj);
    // The tree comes after the join, so that the models and bones are in place when the animation
    // map is reset.
    DObjSetTree(obj, tree);
    // With -1 here DObjIsServer reports true until DObjCreateExt sets a real client index.
    obj->localClientIndex = -1;
    obj->ikStateIndex = 0;
    obj->flags = 0;
}

void DObjCreateExt(DObjModel_s* dobjModels, unsigned int numModels, XAnimTree_s* tree, void* buf,
                   unsigned int entnum, bool isServer, bool isLocalPlayer, int localClientIndex)
{
    DObjCreate(dobjModels, numModels, tree, buf, entnum);
    DObj_s* obj = (DObj_s*)buf;
    if (isServer)
        obj->flags |= DOBJ_FLAG_SERVER;
    if (isLocalPlayer)
        obj->flags |= DOBJ_FLAG_LOCAL_PLAYER;
    obj->localClientIndex = (int8_t)localClientIndex;
}

// Releases what the object holds but neither the object's memory nor the animation tree, which is
// only forgotten. A second call finds nothing to release.
void DObjFree(DObj_s* obj)
{
    if (obj->models)
    {
        // The names sit inside the block, so their references must go before the block does.
        DObjReleaseMissingAttachNames(obj->models, obj->numModels);
        DObjFreeModelBlock(obj->models, obj->numModels);
    }
    obj->models = nullptr;
    obj->numModels = 0;
    obj->tree = nullptr;
    // The shared empty record is left alone, since other objects use it without holding a
    // reference.
    if (obj->duplicateParts && obj->duplicateParts != g_empty)
        SL_RemoveRefToStringOfSize(SCRIPTINSTANCE_SERVER, obj->duplicateParts, obj->duplicatePartsSize);
    obj->duplicateParts = 0;
    obj->duplicatePartsSize = 0;
}

// A null tree detaches the current one. The object does not own either of them.
void DObjSetTree(DObj_s* obj, XAnimTree_s* tree)
{
    obj->tree = tree;
    if (tree && tree->children)
        XAnimResetAnimMap(obj, tree->children);
}

XAnimTree_s* DObjGetTree(const DObj_s* obj)
{
    return obj->tree;
}

// The radius is the largest reach of any model from the root's origin. An attached model reaches
// its own radius plus the base-pose distance of its bone: radius 5 on a bone at (3, 4, 0) reaches
// about 10.
void DObjComputeBounds(DObj_s* obj)
{
    float radius = 0.0f;
    if (obj->numModels)
    {
        const XModel* root = obj->models[0];
        const uint8_t* parents = DObjParents(obj);
        for (int i = 0; i < obj->numModels; ++i)
        {
            float candidate = obj->models[i]->radius;
            if (parents[i] != DOBJ_NO_PARENT)
            {
                // Only the root model's base pose is consulted, so a model attached to a bone of
                // another model adds nothing.
                if (parents[i] >= root->numBones)
                    continue;
                const float* t = root->baseMat[parents[i]].trans;
                float x = t[0] * t[0] + t[1] * t[1] + t[2] * t[2];
                // x times its reciprocal square root is the distance. Zero is left out because its
                // reciprocal root is not finite.
                if (x != 0.0f)
                    candidate += x * XAnim_Rsqrt(x);
            }
            if (candidate > radius)
                radius = candidate;
        }
    }
    obj->radius = radius;
}

float DObjGetRadius(const DObj_s* obj)
{
    return obj->radius;
}

void DObjGetBounds(const DObj_s* obj, float* mins, float* maxs)
{
    // A cube around the origin, so it holds whichever way the object is turned.
    for (int c = 0; c < 3; ++c)
    {
        mins[c] = -obj->radius;
        maxs[c] = obj->radius;
    }
}

const char* DObjGetBoneName(const DObj_s* obj, int boneIndex)
{
    if (boneIndex < 0 || boneIndex >= obj->numBones)
        return nullptr;
    // Takes each model's bone count off the index until it falls inside a model. With 30 and 5
    // bones, index 32 becomes bone 2 of the second model.
    for (int i = 0; i < obj->numModels; ++i)
    {
        const XModel* model = obj->models[i];
        if (boneIndex < model->numBones)
            return SL_ConvertToString(model->boneNames[boneIndex], SCRIPTINSTANCE_SERVER);
        boneIndex -= model->numBones;
    }
    return nullptr;
}

const char* DObjGetName(const DObj_s* obj)
{
    return obj->models[0]->name;
}

bool DObjSkelIsBoneUpToDate(const DObj_s* obj, int boneIndex)
{
    // Bits run from the top of each word: bone 33 is 0x40000000 in word 1. The index is not
    // checked, so it must be a bone of the object.
    return (obj->skel.partBits.skel[boneIndex >> 5] & (int)(0x80000000u >> (boneIndex & 31))) != 0;
}

void DObjSkelClear(DObj_s* obj)
{
    obj->skel = DSkel{};
}

void DObjSetHidePartBits(DObj_s* obj, const uint32_t* partBits)
{
    std::memcpy(obj->hidePartBits, partBits, sizeof(obj->hidePartBits));
}

bool DObjHasFlag(const DObj_s* obj, uint8_t flag)
{
    return (obj->flags & flag) != 0;
}

void DObjSetFlag(DObj_s* obj, uint8_t flag, int on)
{
    obj->flags = on ? (uint8_t)(obj->flags | flag) : (uint8_t)(obj->flags & ~flag);
}

bool DObjIsServer(const DObj_s* obj)
{
    // Without a client index an object counts as the server's, even if the flag is not set.
    return (obj->flags & DOBJ_FLAG_SERVER) || obj->localClientIndex < 0;
}

bool DObjIsLocalPlayer(const DObj_s* obj)
{
    return (obj->flags & DOBJ_FLAG_LOCAL_PLAYER) != 0;
}

int DObjGetLocalClientIndex(const DObj_s* obj)
{
    return obj->localClientIndex;
}

int DObjGetIKStateIndex(const DObj_s* obj)
{
    return obj->ikStateIndex;
}

void DObjSetIKStateIndex(DObj_s* obj, int index)
{
    // Stored one higher, so that the 0 set at creation stays distinct from index 0.
    // DObjGetIKStateIndex returns the stored number, which is 1 for index 0.
    obj->ikStateIndex = (uint16_t)(index + 1);
}

void DObjDumpCreationInfo(const DObjModel_s* dobjModels, unsigned int numModels)
{
    int bone = 0;
    for (unsigned int i = 0; i < numModels; ++i)
    {
        const XModel* model = dobjModels[i].model;
        Com_Printf(CON_CHANNEL_ANIM, "Model '%s':\n", model->name);
        // The counter runs on across models, so the printed numbers are object-wide. It works from
        // the creation list because it is called before the object is complete.
        for (int j = 0; j < model->numBones; ++j)
            Com_Printf(CON_CHANNEL_ANIM, "Bone %d: '%s'\n", bone++,
                       SL_ConvertToString(model->boneNames[j], SCRIPTINSTANCE_SERVER));
    }
}

// Turns an object back into the list it could be created from. The caller's array needs room for
// DOBJ_MAX_MODELS entries. A model without a parent comes back with name 0, even if it once asked
// for a bone that was not found. DObjArchive fills in that case itself.
void DObjGetCreateParms(const DObj_s* obj, DObjModel_s* dobjModels, uint16_t* numModels, XAnimTree_s** tree,
                        uint16_t* entnum)
{
    const uint8_t* parents = DObjParents(obj);
    int firstBones[DOBJ_MAX_MODELS];
    int first = 0;
    for (int i = 0; i < obj->numModels; ++i)
    {
        firstBones[i] = first;
        first += obj->models[i]->numBones;
        dobjModels[i].model = obj->models[i];
        dobjModels[i].ignoreCollision = (obj->ignoreCollision >> i) & 1;
        dobjModels[i].boneName = 0;
        if (parents[i] == DOBJ_NO_PARENT)
            continue;
        // Going down from the model before, the first one that starts at or below the parent bone
        // contains it. With first bones 0 and 30, parent 32 is bone 2 of the second model.
        for (int j = i; j-- > 0;)
        {
            if (firstBones[j] <= parents[i])
            {
                dobjModels[i].boneName = obj->models[j]->boneNames[parents[i] - firstBones[j]];
                break;
            }
        }
    }
    *numModels = obj->numModels;
    *tree = obj->tree;
    *entnum = obj->entnum;
}

// Replaces the object in place with what is needed to build it again. Until DObjUnarchive runs,
// the memory must not be used as an object.
void DObjArchive(DObj_s* obj)
{
    DObjModel_s dobjModels[DOBJ_MAX_MODELS];
    SavedDObj saved{};
    DObjGetCreateParms(obj, dobjModels, &saved.numModels, &saved.tree, &saved.entnum);
    for (int i = 0; i < saved.numModels; ++i)
    {
        uint16_t missing = DObjGetMissingAttachName(obj->models, saved.numModels, (unsigned int)i);
        // The remembered name wins, so an attachment whose bone was missing is tried again as an
        // attachment and not melded.
        saved.dobjModels[i].boneName = missing ? missing : dobjModels[i].boneName;
    }
    saved.ignoreCollision = obj->ignoreCollision;
    saved.models = obj->models;
    saved.flags = obj->flags;
    saved.localClientNum = obj->localClientIndex;
    std::memcpy(saved.hidePartBits, obj->hidePartBits, sizeof(saved.hidePartBits));
    obj->models = nullptr; // the block, and its references to names, live on in the archive
    // Now releases just the duplicate record, which is built anew on return. The parameters had to
    // be read before this clears them.
    DObjFree(obj);
    std::memcpy((void*)obj, &saved, sizeof(saved));
}

void DObjUnarchive(DObj_s* obj)
{
    SavedDObj saved;
    // Copied out first, because the new object is built over the same memory.
    std::memcpy(&saved, (const void*)obj, sizeof(saved));
    // Checked before the count is used to walk the fixed-size arrays.
    DObjCheckModelCount(saved.numModels);
    DObjModel_s dobjModels[DOBJ_MAX_MODELS];
    uint16_t missing[DOBJ_MAX_MODELS];
    for (int i = 0; i < saved.numModels; ++i)
    {
        dobjModels[i] = {saved.models[i], saved.dobjModels[i].boneName,
                         ((saved.ignoreCollision >> i) & 1) != 0};
        missing[i] = DObjGetMissingAttachName(saved.models, saved.numModels, (unsigned int)i);
    }
    // The models and names were copied to local arrays above, so the old block can go before the
    // new one is allocated.
    DObjFreeModelBlock(saved.models, saved.numModels);
    // The archive's references to missing attachment names go once the new object holds its own.
    struct ReleaseNames
    {
        const uint16_t* names;
        int count;
        // A destructor also runs when the creation below is left by an exception. Releasing
        // earlier could free a name that the new object is still to look up and reference.
        ~ReleaseNames()
        {
            for (int i = 0; i < count; ++i)
                if (names[i])
                    SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, names[i]);
        }
    } release{missing, saved.numModels};
    // The join is done afresh, since bone numbers may differ now. Of the saved flags, the server
    // and local-player ones are carried over.
    DObjCreateExt(dobjModels, saved.numModels, saved.tree, obj, saved.entnum,
                  (saved.flags & DOBJ_FLAG_SERVER) != 0, (saved.flags & DOBJ_FLAG_LOCAL_PLAYER) != 0,
                  saved.localClientNum);
    // Has to follow the creation, which clears these bits.
    DObjSetHidePartBits(obj, saved.hidePartBits);
}

// Marks a bone and all bones its position depends on, so that only these need computing. For a
// bone number outside the object all bits stay clear. Otherwise bone 0 is always included, along
// with whatever inverse kinematics needs.
void DObjGetHierarchyBits(const DObj_s* obj, int boneIndex, int* partBits)
{
    std::memset(partBits, 0, 4 * sizeof(int));
    int firstBones[DOBJ_MAX_MODELS];
    int first = 0, m = -1;
    for (int i = 0; i < obj->numModels; ++i)
    {
        firstBones[i] = first;
        // The last model that starts at or below the bone is the one holding it.
        if (boneIndex >= first)
            m = i;
        first += obj->models[i]->numBones;
    }
    if (boneIndex < 0 || boneIndex >= obj->numBones || m < 0)
        return;
    auto set = [partBits](int b) { partBits[b >> 5] |= (int)(0x80000000u >> (b & 31)); };
    set(0);
    if (IKImport_IsIKEntity(obj))
        IKImport_SetIKPartBits(obj, partBits);
    const uint8_t* record = (const uint8_t*)SL_ConvertToString(obj->duplicateParts, SCRIPTINSTANCE_SERVER);
    const uint8_t* parents = DObjParents(obj);
    int bone = boneIndex;
    // Each step goes to a lower bone number, so the walk ends.
    for (;;)
    {
        set(bone);
        int next;
        // A duplicate has no place of its own: the walk goes on from the bone it repeats, found
        // through the pairs, which hold numbers one higher.
        if (record[bone >> 3] & (0x80u >> (bone & 7)))
        {
            const uint8_t* pair = record + 16;
            while (pair[0] && pair[0] != bone + 1)
                pair += 2;
            if (!pair[0])
                return;
            next = pair[1] - 1;
        }
        else
        {
            const XModel* model = obj->models[m];
            int l = bone - firstBones[m];
            // Parents are stored as distances backwards, and root bones have no entry. For bone 33
            // in a model starting at 30 with one root bone, l is 3, and a parentList[2] of 2 leads
            // to bone 31.
            if (l >= model->numRootBones)
                next = bone - model->parentList[l - model->numRootBones];
            else if (parents[m] == DOBJ_NO_PARENT)
                return;
            else
                next = parents[m];
        }
        // Keeps the walk strictly downwards, so unexpected data cannot make it loop.
        if (next < 0 || next >= bone)
            return;
        bone = next;
        // Moves m back to the model holding the new bone. It stops at model 0 at the latest, whose
        // first bone is 0.
        while (firstBones[m] > bone)
            --m;
    }
}

// The index is both a hint and the result. A hint that still fits is confirmed without a search.
// Otherwise all models of that name are searched and the first with the bone wins. A failure
// stores DOBJ_NO_PARENT, which makes later calls fail at once, so a caller must reset the index to
// search again after the models change.
bool DObjGetModelBoneIndex(const DObj_s* obj, const char* modelName, uint16_t name, uint8_t* index)
{
    if (*index == DOBJ_NO_PARENT)
        return false;
    int first = 0;
    for (int i = 0; i < obj->numModels; ++i)
    {
        const XModel* model = obj->models[i];
        // The cheap range and name-number tests come before the string comparison.
        if (*index >= first && *index < first + model->numBones && model->boneNames[*index - first] == name &&
            !I_stricmp(model->name, modelName))
            return true;
        first += model->numBones;
    }
    first = 0;
    for (int i = 0; i < obj->numModels; ++i)
    {
        const XModel* model = obj->models[i];
        if (!I_stricmp(model->name, modelName))
        {
            int bone = DObjFindModelBone(model, name, first);
            if (bone >= 0)
            {
                *index = (uint8_t)bone;
                return true;
            }
        }
        first += model->numBones;
    }
    *index = DOBJ_NO_PARENT;
    return false;
}

void DObjDumpInfo(const DObj_s* obj)
{
    if (!obj)
    {
        Com_Printf(CON_CHANNEL_ANIM, "No Dobj\n");
        return;
    }
    Com_Printf(CON_CHANNEL_ANIM, "\nModels:\n");
    int first = 0;
    for (int i = 0; i < obj->numModels; ++i)
    {
        // The number printed is the model's first bone in the object, not its place in the list.
        Com_Printf(CON_CHANNEL_ANIM, "%d: '%s'\n", first, obj->models[i]->name);
        first += obj->models[i]->numBones;
    }
    Com_Printf(CON_CHANNEL_ANIM, "\nBones:\n");
    for (int b = 0; b < obj->numBones; ++b)
        Com_Printf(CON_CHANNEL_ANIM, "Bone %d: '%s'\n", b, DObjGetBoneName(obj, b));
    if (obj->duplicateParts)
    {
        Com_Printf(CON_CHANNEL_ANIM, "\nPart duplicates:\n");
        const uint8_t* record =
            (const uint8_t*)SL_ConvertToString(obj->duplicateParts, SCRIPTINSTANCE_SERVER);
        // A zero byte ends the pairs, and the stored numbers are brought down by one to give real
        // bones.
        for (const uint8_t* pair = record + 16; pair[0]; pair += 2)
            Com_Printf(CON_CHANNEL_ANIM, "%d ('%s') -> %d ('%s')\n", pair[0] - 1,
                       DObjGetBoneName(obj, pair[0] - 1), pair[1] - 1, DObjGetBoneName(obj, pair[1] - 1));
    }
    else
        Com_Printf(CON_CHANNEL_ANIM, "\nNo part duplicates.\n");
    Com_Printf(CON_CHANNEL_ANIM, "\n");
}

void DObjPhysicsGetBounds(const DObj_s* obj, float* mins, float* maxs)
{
    XModelGetBounds(obj->models[0], mins, maxs);
}

void DObjCalcBounds(const DObj_s* obj, float* mins, float* maxs)
{
    // The result never gets smaller than this box, because the models can only widen it. An object
    // without models returns exactly this.
    const float startMins[3] = {-4, -4, 0}, startMaxs[3] = {4, 4, 10};
    std::memcpy(mins, startMins, sizeof(startMins));
    std::memcpy(maxs, startMaxs, sizeof(startMaxs));
    if (!obj->numModels)
        return;
    const XModel* root = obj->models[0];
    const uint8_t* parents = DObjParents(obj);
    for (int i = 0; i < obj->numModels; ++i)
    {
        float boxMins[3], boxMaxs[3];
        if (i == 0 || parents[i] == DOBJ_NO_PARENT)
            XModelGetBounds(root, boxMins, boxMaxs);
        else
        {
            if (parents[i] >= root->numBones)
                continue;
            // An attached model's box is turned by the bone's base-pose rotation first and then
            // moved by its translation.
            const DObjAnimMat& bone = root->baseMat[parents[i]];
            float axis[3][3];
            QuatToAxis(bone.quat, axis);
            if (XModelGetStaticBounds(obj->models[i], axis, boxMins, boxMaxs))
                for (int k = 0; k < 3; ++k)
                {
                    boxMins[k] += bone.trans[k];
                    boxMaxs[k] += bone.trans[k];
                }
            else
                for (int k = 0; k < 3; ++k)
                {
                    // An inside-out box: no minimum is below it and no maximum above it, so a
                    // model without static bounds leaves the result unchanged.
                    boxMins[k] = 3.4028235e38f;
                    boxMaxs[k] = -3.4028235e38f;
                }
        }
        for (int k = 0; k < 3; ++k)
        {
            if (boxMins[k] < mins[k])
                mins[k] = boxMins[k];
            if (boxMaxs[k] > maxs[k])
                maxs[k] = boxMaxs[k];
        }
    }
}

void DObjGetBasePoseMatrix(const DObj_s* obj, unsigned char boneIndex, DObjAnimMat* outMat)
{
    const XModel* root = obj->models[0];
    // The root model's bones are ready in its base pose, which avoids building a skeleton.
    if (boneIndex < root->numBones)
    {
        *outMat = root->baseMat[boneIndex];
        return;
    }
    if (boneIndex >= obj->numBones)
    {
        // Not a bone of the object: the identity rather than a read past its skeleton.
        *outMat = DObjAnimMat{{0, 0, 0, 1}, {0, 0, 0}, 2};
        return;
    }
    int partBits[4];
    // Only the bone and those it depends on are computed. The rest of mat stays uninitialised, so
    // no other entry may be read.
    DObjGetHierarchyBits(obj, boneIndex, partBits);
    DObjAnimMat mat[DOBJ_MAX_BONES];
    DObjCalcBaseSkel(obj, mat, partBits);
    *outMat = mat[boneIndex];
}

bool DObjSetLocalBoneIndex(DObj_s* obj, int* partBits, int boneIndex, const float* trans, const float* angles)
{
    // If the bone cannot be claimed, nothing is written and the caller learns it from the false.
    if (!DObjSetRotTransIndex(obj, partBits, boneIndex))
        return false;
    DObjSetLocalTagInternal(obj, trans, angles, boneIndex);
    return true;
}

PhysPreset* DObjGetPhysPreset(const DObj_s* obj)
{
    // The root model alone decides the preset, whatever is attached to it.
    return obj->numModels ? obj->models[0]->physPreset : nullptr;
}

bool DObjHasContents(const DObj_s* obj, int contentmask)
{
    // True when at least one bit of the mask occurs in some model. A mask of 0 never matches.
    return (DObjGetContents(obj) & contentmask) != 0;
}

int DObjGetContents(const DObj_s* obj)
{
    // The union over all models, attached ones included, and 0 for an object without models.
    int contents = 0;
    for (int i = 0; i < obj->numModels; ++i)
        contents |= XModelGetContents(obj->models[i]);
    return contents;
}

bool DObjHasCollmap(const DObj_s* obj)
{
    // Like DObjGetCollmap this looks at the root model only, so collision maps of attached models
    // are not reported.
    return obj->numModels && XModelHasCollmap(obj->models[0]);
}

PhysGeomList* DObjGetCollmap(const DObj_s* obj)
{
    return obj->numModels ? XModelGetCollmap(obj->models[0]) : nullptr;
}
