// Save records of anim trees. Loading rebuilds the nodes through ordinary allocation, so links, parts
// and bone maps come from the set and the object's current models, never from the file.
#include "anim/xanim_save.h"

#include "anim/dobj.h"
#include "core/com_print.h"
#include "core/memfile.h"
#include "script/scr_stringlist.h"

#include <cstring>

namespace
{
constexpr uint16_t XANIM_SAVE_END = 0xFFFF;

void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = (uint8_t)(v >> 8);
    p[1] = (uint8_t)v;
}

void PutU32(uint8_t* p, uint32_t v)
{
    PutU16(p, (uint16_t)(v >> 16));
    PutU16(p + 2, (uint16_t)v);
}

uint16_t GetU16(const uint8_t* p)
{
    return (uint16_t)(p[0] << 8 | p[1]);
}

uint32_t GetU32(const uint8_t* p)
{
    return (uint32_t)GetU16(p) << 16 | GetU16(p + 2);
}

uint32_t FloatBits(float f)
{
    uint32_t v;
    std::memcpy(&v, &f, sizeof(v));
    return v;
}

float BitsFloat(uint32_t v)
{
    float f;
    std::memcpy(&f, &v, sizeof(f));
    return f;
}

void WriteU16(MemoryFile* memFile, uint16_t v)
{
    uint8_t b[2];
    PutU16(b, v);
    MemFile_WriteData(memFile, 2, b);
}

uint16_t ReadU16(MemoryFile* memFile)
{
    uint8_t b[2];
    MemFile_ReadData(memFile, 2, b);
    return GetU16(b);
}

void XAnimSaveAnimInfo(const XAnimInfo* info, MemoryFile* memFile)
{
    WriteU16(memFile, (uint16_t)info->notifyIndex);
    WriteU16(memFile, info->notifyChild);
    WriteU16(memFile, info->notifyType);
    uint8_t flag = info->notifyName ? 1 : 0;
    MemFile_WriteData(memFile, 1, &flag);
    if (flag)
    {
        const char* name = SL_ConvertToString(info->notifyName, SCRIPTINSTANCE_SERVER);
        MemFile_WriteData(memFile, (int)std::strlen(name) + 1, name);
    }
    XAnimArchiveAnimState((XAnimState*)&info->state, memFile);
}

void XAnimSaveAnimTree_r(const XAnimTree_s* tree, MemoryFile* memFile, unsigned int infoIndex)
{
    const XAnimInfo* info = GetAnimInfo((int)infoIndex);
    WriteU16(memFile, info->animIndex);
    XAnimSaveAnimInfo(info, memFile);
    for (unsigned int child = info->children; child; child = GetAnimInfo((int)child)->next)
        XAnimSaveAnimTree_r(tree, memFile, child);
}

void XAnimLoadAnimInfo(const XAnim_s* anims, XAnimInfo* info, MemoryFile* memFile)
{
    // The node's own name goes first, so every notify field below is the record's.
    XAnimClearServerNotify(info);
    const int16_t notifyIndex = (int16_t)ReadU16(memFile);
    uint16_t notifyChild = ReadU16(memFile);
    // The notetrack source is read as a leaf's parts later: it must be a leaf entry of this set.
    if (notifyChild && (notifyChild >= anims->size || !IsLeafNode(&anims->entries[notifyChild])))
        Com_Error(ERR_DROP,
                  "\x15"
                  "anim tree save record has a bad notetrack source %d",
                  notifyChild);
    // The index is the next notetrack of the parts the node's notifies come from (a leaf's own, else
    // the notetrack source's), -1 when not looked up yet; it is read only where there are notetracks.
    const XAnimParts* parts = info->animToModel ? info->parts
                              : notifyChild     ? anims->entries[notifyChild].parts
                                                : nullptr;
    if (parts && parts->notifyCount && (notifyIndex < -1 || notifyIndex >= (int)parts->notifyCount))
        Com_Error(ERR_DROP,
                  "\x15"
                  "anim tree save record has a bad notetrack index %d",
                  notifyIndex);
    info->notifyIndex = notifyIndex;
    info->notifyChild = notifyChild;
    info->notifyType = ReadU16(memFile);
    uint8_t flag;
    MemFile_ReadData(memFile, 1, &flag);
    if (flag)
        info->notifyName = (uint16_t)SL_GetString(MemFile_ReadCString(memFile), 0, SCRIPTINSTANCE_SERVER);
    XAnimArchiveAnimState(&info->state, memFile);
}
} // namespace

void XAnimArchiveAnimState(XAnimState* state, MemoryFile* memFile)
{
    uint8_t b[32] = {};
    if (memFile->is_writing)
    {
        PutU32(b, FloatBits(state->currentAnimTime));
        PutU32(b + 4, FloatBits(state->oldTime));
        PutU16(b + 8, (uint16_t)state->cycleCount);
        PutU16(b + 10, (uint16_t)state->oldCycleCount);
        PutU32(b + 12, FloatBits(state->goalTime));
        PutU32(b + 16, FloatBits(state->goalWeight));
        PutU32(b + 20, FloatBits(state->weight));
        PutU32(b + 24, FloatBits(state->rate));
        b[28] = state->instantWeightChange ? 1 : 0;
        MemFile_WriteData(memFile, 32, b);
        return;
    }
    MemFile_ReadData(memFile, 32, b);
    state->currentAnimTime = BitsFloat(GetU32(b));
    state->oldTime = BitsFloat(GetU32(b + 4));
    state->cycleCount = (int16_t)GetU16(b + 8);
    state->oldCycleCount = (int16_t)GetU16(b + 10);
    state->goalTime = BitsFloat(GetU32(b + 12));
    state->goalWeight = BitsFloat(GetU32(b + 16));
    state->weight = BitsFloat(GetU32(b + 20));
    state->rate = BitsFloat(GetU32(b + 24));
    state->instantWeightChange = b[28] != 0;
}

void XAnimSaveAnimTree(const DObj_s* obj, MemoryFile* memFile)
{
    if (!obj->tree)
        return;
    if (obj->tree->children)
        XAnimSaveAnimTree_r(obj->tree, memFile, obj->tree->children);
    WriteU16(memFile, XANIM_SAVE_END);
}

void XAnimLoadAnimTree(DObj_s* obj, MemoryFile* memFile)
{
    if (!obj->tree)
        return;
    const XAnim_s* anims = obj->tree->anims;
    for (;;)
    {
        uint16_t animIndex = ReadU16(memFile);
        if (animIndex == XANIM_SAVE_END)
            return;
        // An entry outside the set, a second root or a leaf the set never made would corrupt the tree.
        if (animIndex >= anims->size || (animIndex == 0 && obj->tree->children) ||
            (IsLeafNode(&anims->entries[animIndex]) && !anims->entries[animIndex].parts))
            Com_Error(ERR_DROP,
                      "\x15"
                      "anim tree save record names a bad entry %d",
                      animIndex);
        XAnimLoadAnimInfo(anims, XAnimAllocInfo(obj, animIndex, 1), memFile);
    }
}
