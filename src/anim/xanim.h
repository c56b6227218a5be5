// Animation sets (the static shape of a blend tree), anim trees and the shared pool of tree nodes.
#pragma once

#include "anim/xanim_parts.h"

#include <cstdint>

struct XAnimParent
{
    uint16_t flags;
    uint16_t children;
};

struct XAnimEntry
{
    uint16_t bCreated;
    uint16_t numAnims;
    uint16_t parent;
    union
    {
        XAnimParts* parts;
        XAnimParent animParent;
    };
};

struct XAnim_s
{
    const char* debugName;
    unsigned int size;
    const char** debugAnimNames;
    XAnimEntry entries[1];
};

struct XAnimTree_s
{
    XAnim_s* anims;
    uint16_t children;
};

struct XAnimState
{
    float currentAnimTime;
    float oldTime;
    int16_t cycleCount;
    int16_t oldCycleCount;
    float goalTime;
    float goalWeight;
    float weight;
    float rate;
    bool instantWeightChange;
};

struct XAnimInfo
{
    uint16_t notifyChild;
    int16_t notifyIndex;
    uint16_t notifyName;
    uint16_t notifyType;
    uint16_t prev;
    uint16_t next;
    uint16_t children;
    uint16_t parent;
    uint16_t animIndex;
    uint16_t animToModel;
    union
    {
        XAnimParts* parts;
        XAnimParent animParent;
    };
    XAnimState state;
};

// Blend-node flags.
constexpr uint16_t XANIM_FLAG_LOOPSYNC = 0x01;
constexpr uint16_t XANIM_FLAG_NONLOOPSYNC = 0x02;
constexpr uint16_t XANIM_FLAG_SYNC_ROOT = 0x04;
constexpr uint16_t XANIM_FLAG_COMPLETE = 0x08;
constexpr uint16_t XANIM_FLAG_ADDITIVE = 0x10;
constexpr uint16_t XANIM_FLAG_FORCELOAD = 0x20;

constexpr int XANIM_INFO_COUNT = 4096;

// A caller's memory for sets and trees (the hunk, a script memory tree...).
using XAnimAlloc = void* (*)(int size);
using XAnimFree = void (*)(void* data, int size, int inst);

// Releases the list's debug-name storage and clears those pointers.
void XAnimFreeList(XAnim_s* anims);

XAnim_s* XAnimCreateAnims(const char* name, int size, XAnimAlloc alloc);
void XAnimCreate(XAnim_s* anims, unsigned int animIndex, const char* name);
void XAnimBlend(XAnim_s* anims, unsigned int animIndex, const char* name, unsigned int children,
                unsigned int numAnims, unsigned int flags);
void XAnimSetupSyncNodes(XAnim_s* anims);
void XAnimDisableLeakCheck();

unsigned int XAnimGetNumChildren(const XAnim_s* anims, unsigned int animIndex);
unsigned int XAnimGetChildAt(const XAnim_s* anims, unsigned int animIndex, unsigned int childIndex);
bool XAnimIsLeafNode(const XAnim_s* anims, unsigned int animIndex);
bool XAnimIsPrimitive(const XAnim_s* anims, unsigned int animIndex);
bool IsLeafNode(const XAnimEntry* anim);
bool IsNodeAdditive(const XAnimEntry* anim);
bool XAnimHasTime(const XAnim_s* anims, unsigned int animIndex);
bool XAnimIsLooped(const XAnim_s* anims, unsigned int animIndex);
float XAnimGetLength(const XAnim_s* anims, unsigned int animIndex);
int XAnimGetFrameCount(const XAnim_s* anims, unsigned int animIndex);
int XAnimGetLengthMsec(const XAnim_s* anims, unsigned int animIndex);
const char* XAnimGetAnimName(const XAnim_s* anims, unsigned int animIndex);
const char* XAnimGetAnimDebugName(const XAnim_s* anims, unsigned int animIndex);
const char* XAnimGetAnimTreeDebugName(const XAnim_s* anims);
unsigned int XAnimGetAnimTreeSize(const XAnim_s* anims);
// Notetracks by canonical name (server strings). A blend node has none and plays no asset: it answers
// false, adds nothing and has asset type 0.
bool XAnimNotetrackExists(const XAnim_s* anims, unsigned int animIndex, unsigned int name);
// Pushes the time of each notetrack of that name, in stored order, and appends it to the array the
// caller made on top of the server's script stack.
void XAnimAddNotetrackTimesToScriptArray(const XAnim_s* anims, unsigned int animIndex, unsigned int name);
uint8_t XAnimGetAssetType(const XAnimTree_s* tree, unsigned int animIndex);
unsigned int XAnimTreeSize();

XAnimTree_s* XAnimCreateTree(XAnim_s* anims, XAnimAlloc alloc);
void XAnimFreeTree(XAnimTree_s* tree, XAnimFree freeFunc, int inst);
void XAnimClearTree(XAnimTree_s* tree);
XAnim_s* XAnimGetAnims(const XAnimTree_s* tree);
unsigned int XAnimGetInfoIndex(const XAnimTree_s* tree, unsigned int animIndex);
XAnimInfo* GetAnimInfo(int infoIndex);
unsigned int XAnimAllocInfoWithParent(XAnimTree_s* tree, unsigned int animToModel, unsigned int animIndex,
                                      unsigned int parentInfoIndex, int after);
void XAnimInitInfo(XAnimInfo* info);
void XAnimFreeInfo(XAnimTree_s* tree, unsigned int infoIndex);
void XAnimClearServerNotify(XAnimInfo* info);
float XAnimGetTime(const XAnimTree_s* tree, unsigned int animIndex);
float XAnimGetWeight(const XAnimTree_s* tree, unsigned int animIndex);
bool XAnimHasFinished(const XAnimTree_s* tree, unsigned int animIndex);

// The default (missing) asset of a type is told by the database.
bool XAnimIsDefaultParts(const XAnimParts* parts);
