// Animation trees with the least behaviour until they are built: a load collects no trees, a
// #using_animtree chooses none, and animation references stay unfilled.
#include "script/scr_compiler.h"

namespace
{
bool g_animtreeLoading[SCRIPT_INSTANCE_MAX];
// Nothing here fills the slots but Scr_SetAnimTreeNames, so they read 0 until it is called.
unsigned int g_animTreeNames[SCRIPT_INSTANCE_MAX];
} // namespace

void Scr_BeginLoadAnimTrees(scriptInstance_t inst, int user)
{
    g_animtreeLoading[inst] = true;
    // The flag is cleared for the instance on each begin, and Scr_EndLoadAnimTrees does not put an
    // earlier value back.
    gScrCompilePub[inst].developer_statement = 0;
}

void Scr_EndLoadAnimTrees(scriptInstance_t inst)
{
    SL_ShutdownSystem(inst, 2);
    scrVarPub_t& pub = gScrVarPub[inst];
    // The end of the script code is recorded once: a second call finds endScriptBuffer set and
    // keeps it. With a programLen of 4096, it lies 4096 past programBuffer.
    if (pub.programHunkUser && !pub.endScriptBuffer)
        pub.endScriptBuffer = pub.programBuffer + gScrCompilePub[inst].programLen;
    g_animtreeLoading[inst] = false;
}

void Scr_PrecacheAnimTrees(scriptInstance_t inst, void* (*Alloc)(int), int user, int modChecksum) {}

void Scr_UsingTree(scriptInstance_t inst, const char* filename, unsigned int sourcePos) {}

void Scr_EmitAnimation(scriptInstance_t inst, char* pos, unsigned int animName, unsigned int sourcePos) {}

bool Scr_IsAnimTreeLoading(scriptInstance_t inst)
{
    return g_animtreeLoading[inst];
}

unsigned int Scr_GetAnimTreeNames(scriptInstance_t inst)
{
    return g_animTreeNames[inst];
}

void Scr_SetAnimTreeNames(scriptInstance_t inst, unsigned int animTreeNames)
{
    g_animTreeNames[inst] = animTreeNames;
}

// Index 0 is returned whichever instance asks, as no tree is numbered here.
unsigned int Scr_GetAnimTreeIndex(scriptInstance_t inst)
{
    return 0;
}
