// Animation lists as the hunk's file-data cache releases them.
#pragma once

#include "script/scr_memorytree.h"

#include <cstdint>

struct XAnim_s;

// An animation tree. The full tree comes with the animation system; memory-tree blocks are only 4-byte
// aligned, so its record can hold no native pointer.
struct XAnimTree_s
{
    int32_t size; // bytes of the record
};

// Releases the list's debug-name storage and clears those pointers.
void XAnimFreeList(XAnim_s* anims);

// A zero-filled tree for the list, from the given allocator.
XAnimTree_s* XAnimCreateTree(XAnim_s* anims, void* (*Alloc)(int));
// Clears the tree and gives its memory back.
void XAnimFreeTree(XAnimTree_s* tree, void (*Free)(void*, int, scriptInstance_t), scriptInstance_t inst);
