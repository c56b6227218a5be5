// Bone maps from an animation's bones to an object's, and the allocation of tree nodes for an object
// (leaves carry the map of the object's models).
#include "anim/dobj.h"

#include "script/scr_stringlist.h"

#include <cstring>

namespace
{
// Ties the bones of an animation to those of an object by name, and builds tree nodes that carry
// the result. The object's bone names go into a small hash table on the stack, from which each
// leaf gets a map stored as a shared string. Allocating a node first creates its missing
// ancestors, up to the root. When the object's models change, the maps of a subtree can be rebuilt
// in place.
constexpr int XANIM_MODEL_NAME_MAP_SIZE = 256;
constexpr int XANIM_MAP_USE_TAG = 11;
} // namespace

// Fills an open hash table keyed by the low 8 bits of the name, a name of 0 marking a free slot.
// Names 0x105 and 0x205 both want slot 5, so the second moves on to 6. The models together need
// fewer than 256 bones, as a search for an absent name ends only at a free slot.
void XAnimInitModelMap(XModel* const* models, unsigned int numModels, XModelNameMap* modelMap)
{
    std::memset(modelMap, 0, sizeof(XModelNameMap) * XANIM_MODEL_NAME_MAP_SIZE);
    // Runs on across the models, so the stored index is that of the bone in the whole object.
    unsigned int bone = 0;
    for (unsigned int m = 0; m < numModels; ++m)
    {
        const XModel* model = models[m];
        for (int l = 0; l < model->numBones; ++l, ++bone)
        {
            uint16_t name = model->boneNames[l];
            unsigned int slot = name & 255;
            while (modelMap[slot].name)
                slot = (slot + 1) & 255;
            modelMap[slot].name = name;
            modelMap[slot].index = (uint16_t)bone;
        }
    }
}

unsigned int XAnimGetAnimMap(const XAnimParts* parts, const XModelNameMap* modelMap)
{
    // Zeroed first, because the map is stored by its bytes and equal maps must match in each of
    // them.
    XAnimToXModel map = {};
    unsigned int boneCount = parts->boneCount[XANIM_BONE_TOTAL];
    map.boneCount = (uint8_t)boneCount;
    for (unsigned int k = 0; k < boneCount; ++k)
    {
        uint16_t name = parts->names[k];
        unsigned int slot = name & 255;
        // 127 stays in place for a bone the object does not have.
        map.boneIndex[k] = 127;
        while (modelMap[slot].name)
        {
            if (modelMap[slot].name == name)
            {
                map.boneIndex[k] = (uint8_t)modelMap[slot].index;
                map.partBits.setBit(modelMap[slot].index);
                break;
            }
            slot = (slot + 1) & 255;
        }
    }
    // The size is 16 bytes of part bits, 1 byte of count and one byte per bone, so a map of 20
    // bones takes 37 bytes.
    return SL_GetStringOfSize(SCRIPTINSTANCE_SERVER, (const char*)&map, 0, boneCount + 17, XANIM_MAP_USE_TAG);
}

// Returns the node of a blend entry, creating it and its missing ancestors from the root down. The
// root starts at full weight, as no setter need ever touch it.
unsigned int XAnimEnsureGoalWeightParent(DObj_s* obj, unsigned int animIndex)
{
    XAnimTree_s* tree = obj->tree;
    if (animIndex == 0)
    {
        if (!tree->children)
        {
            unsigned int root = XAnimAllocInfoWithParent(tree, 0, 0, 0, 0);
            XAnimInfo* info = GetAnimInfo((int)root);
            XAnimInitInfo(info);
            info->state.goalWeight = 1.0f;
            info->state.weight = 1.0f;
            info->state.goalTime = 0.0f;
            info->state.rate = 1.0f;
        }
        return tree->children;
    }
    unsigned int parent = XAnimEnsureGoalWeightParent(obj, tree->anims->entries[animIndex].parent);
    for (unsigned int child = GetAnimInfo((int)parent)->children; child;
         child = GetAnimInfo((int)child)->next)
        if (GetAnimInfo((int)child)->animIndex == animIndex)
            return child;
    // Map 0 marks the node as a blend node and not a leaf.
    unsigned int infoIndex = XAnimAllocInfoWithParent(tree, 0, animIndex, parent, 0);
    XAnimInitInfo(GetAnimInfo((int)infoIndex));
    return infoIndex;
}

// Only leaves get a bone map; parents are made first because the new node is linked under one.
unsigned int XAnimAllocInfoIndex(DObj_s* obj, unsigned int animIndex, int after)
{
    XAnimTree_s* tree = obj->tree;
    if (animIndex == 0)
        return XAnimAllocInfoWithParent(tree, 0, 0, 0, after);
    unsigned int parent = XAnimEnsureGoalWeightParent(obj, tree->anims->entries[animIndex].parent);
    unsigned int animToModel = 0;
    const XAnimEntry* anim = &tree->anims->entries[animIndex];
    if (IsLeafNode(anim))
    {
        XModelNameMap modelMap[XANIM_MODEL_NAME_MAP_SIZE];
        XAnimInitModelMap(obj->models, obj->numModels, modelMap);
        animToModel = XAnimGetAnimMap(anim->parts, modelMap);
    }
    return XAnimAllocInfoWithParent(tree, animToModel, animIndex, parent, after);
}

XAnimInfo* XAnimAllocInfo(DObj_s* obj, unsigned int animIndex, int after)
{
    return GetAnimInfo((int)XAnimAllocInfoIndex(obj, animIndex, after));
}

namespace
{
void XAnimResetAnimMap_r(const XModelNameMap* modelMap, unsigned int infoIndex)
{
    XAnimInfo* info = GetAnimInfo((int)infoIndex);
    if (info->animToModel)
    {
        unsigned int old = info->animToModel;
        // The new map is fetched before the old one is released, so an unchanged map keeps its
        // string alive throughout.
        info->animToModel = XAnimGetAnimMap(info->parts, modelMap);
        // The release needs the size the map was stored with, so the bone count is read back from
        // byte 16, just after the part bits. The cast keeps counts above 127 from turning
        // negative.
        unsigned int boneCount = (uint8_t)SL_ConvertToString(old, SCRIPTINSTANCE_SERVER)[16];
        SL_RemoveRefToStringOfSize(SCRIPTINSTANCE_SERVER, old, boneCount + 17);
        return;
    }
    for (unsigned int child = info->children; child; child = GetAnimInfo((int)child)->next)
        XAnimResetAnimMap_r(modelMap, child);
}
} // namespace

// The name table is built once and serves all leaves below the node.
void XAnimResetAnimMap(const DObj_s* obj, unsigned int infoIndex)
{
    XModelNameMap modelMap[XANIM_MODEL_NAME_MAP_SIZE];
    XAnimInitModelMap(obj->models, obj->numModels, modelMap);
    XAnimResetAnimMap_r(modelMap, infoIndex);
}
