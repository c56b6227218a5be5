// Animation lists and trees, with the least behaviour until animation is built: no list holds
// debug-name storage in this build, so there is nothing to release, and a tree is its record alone.
#include "anim/xanim.h"

#include <cstring>

void XAnimFreeList(XAnim_s* anims) {}

XAnimTree_s* XAnimCreateTree(XAnim_s* anims, void* (*Alloc)(int))
{
    auto* tree = static_cast<XAnimTree_s*>(Alloc(int(sizeof(XAnimTree_s))));
    std::memset(tree, 0, sizeof(*tree));
    tree->size = int32_t(sizeof(*tree));
    return tree;
}

void XAnimFreeTree(XAnimTree_s* tree, void (*Free)(void*, int, scriptInstance_t), scriptInstance_t inst)
{
    std::memset(tree, 0, sizeof(*tree));
    Free(tree, int(sizeof(XAnimTree_s)), inst);
}
