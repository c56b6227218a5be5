// The client game's animation trees. They live in the server's script instance, which a server in this
// process shares: the client starts a tree load there and precaches the trees the level's config strings
// name; the player's anim script then finds its trees in the same load.
#include "cgame/cg_animtree.h"

#include "cgame/cg_local.h"
#include "cgame/cg_main_services.h"
#include "client/client.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "game/g_configstring_index.h"
#include "game_script/gscr_setup.h"
#include "script/scr_animtree.h"

#include <cstring>

namespace
{
// Every level's player trees; the anim script loads it by itself.
constexpr const char* PLAYER_TREE = "multiplayer";
} // namespace

void* Hunk_AllocXAnimCreate(int size)
{
    return Hunk_AllocLowAlignInternal(size, CG_XANIM_ALIGN);
}

void CGScr_LoadAnimTrees()
{
    Scr_BeginLoadAnimTrees(SCRIPTINSTANCE_SERVER, 0);
    for (int i = 0; i < MAX_CS_ANIMTREES; ++i)
    {
        const char* name = CL_GetConfigString(0, CS_ANIMTREES + i);
        if (!name[0] || !std::strcmp(name, PLAYER_TREE))
            continue;
        Scr_ClientUsingTree(SCRIPTINSTANCE_SERVER, name);
        Scr_PrecacheAnimTrees(SCRIPTINSTANCE_SERVER, Hunk_AllocXAnimCreate, 0, 1);
    }
}

XAnim_s* CGScr_FindAnimTree(const char* filename, int bEnforceExists)
{
    XAnim_s* tree = Scr_FindAnimTree(SCRIPTINSTANCE_SERVER, filename);
    if (!tree && bEnforceExists)
        Com_Error(ERR_DROP, PLAIN_TEXT "Could not find animation tree '%s'", filename);
    return tree;
}

void CGScr_FindAnimTrees(int localClientNum)
{
    if (Dvar_BoolValue(com_sv_running))
        cgsArray[localClientNum].generic_human.tree = *Scr_HACKGetGameGenericHumanTree();
    else if (localClientNum == 0)
        cgsArray[localClientNum].generic_human.tree.anims = CGScr_FindAnimTree("generic_human", 1);
}
