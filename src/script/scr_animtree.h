// Animation trees of the scripts: "#using_animtree" and %name references collected while scripts
// compile, the ".atr" files parsed into script objects, the animation sets built from them and every
// waiting reference filled with its animation.
#pragma once

#include "script/scr_stringlist.h"

#include <cstdint>

struct XAnim_s;

constexpr int SCR_ANIMTREE_ROWS = 2;
constexpr int SCR_ANIMTREE_ROW_SIZE = 128;

// An animation of a tree: the node's index and the tree's index in its row.
struct scr_anim_s
{
    uint16_t index;
    uint16_t tree;
};

struct scr_animtree_t
{
    XAnim_s* anims;
};

struct scrAnimPub_t
{
    unsigned int animtrees;     // tree file name -> tree object, during anim-tree loading
    unsigned int animtree_node; // the array being parsed, 0 when none
    unsigned int animTreeNames; // names array of the tree of the last #using_animtree, 0 when none
    scr_animtree_t xanim_lookup[SCR_ANIMTREE_ROWS][SCR_ANIMTREE_ROW_SIZE];
    unsigned int xanim_num[SCR_ANIMTREE_ROWS];
    unsigned int animTreeIndex;
    bool animtree_loading;
};

struct scrAnimGlob_t
{
    const char* start;
    const char* pos;
    uint16_t using_xanim_lookup[SCR_ANIMTREE_ROWS][SCR_ANIMTREE_ROW_SIZE];
    int bAnimCheck;
};

extern scrAnimPub_t gScrAnimPub[SCRIPT_INSTANCE_MAX];
extern scrAnimGlob_t gScrAnimGlob[SCRIPT_INSTANCE_MAX];
extern bool g_bChangeCheckSum;

void Scr_BeginLoadAnimTrees(scriptInstance_t inst, int user);
void Scr_PrecacheAnimTrees(scriptInstance_t inst, void* (*Alloc)(int), int user, int modChecksum);
void Scr_EndLoadAnimTrees(scriptInstance_t inst);

void Scr_UsingTree(scriptInstance_t inst, const char* filename, unsigned int sourcePos);
void Scr_ClientUsingTree(scriptInstance_t inst, const char* filename);
unsigned int Scr_UsingTreeInternal(scriptInstance_t inst, const char* filename, unsigned int* index,
                                   int user);
void Scr_EmitAnimation(scriptInstance_t inst, char* pos, unsigned int animName, unsigned int sourcePos);
void Scr_EmitAnimationInternal(scriptInstance_t inst, char* pos, unsigned int animName, unsigned int names);
void Scr_FindAnim(scriptInstance_t inst, const char* filename, const char* animName, scr_anim_s* anim,
                  int user);
void Scr_LoadAnimTreeAtIndex(scriptInstance_t inst, unsigned int index, void* (*Alloc)(int), int user,
                             int modChecksum);
bool Scr_LoadAnimTreeInternal(scriptInstance_t inst, const char* filename, unsigned int parentNode,
                              unsigned int names);
void Scr_AnimTreeParse(scriptInstance_t inst, const char* pos, unsigned int parentNode, unsigned int names);
int Scr_GetAnimTreeSize(scriptInstance_t inst, unsigned int parentNode);
void Scr_SetServerAnimTree(const char* filename);
XAnim_s* Scr_FindAnimTree(scriptInstance_t inst, const char* filename);
XAnim_s* Scr_GetAnims(unsigned int index, scriptInstance_t inst);
XAnim_s* Scr_GetClientAnims(unsigned int index, scriptInstance_t inst);
unsigned int Scr_GetAnimsIndex(const XAnim_s* anims, scriptInstance_t inst);
