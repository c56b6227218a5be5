// The script library's entity animation helpers, with the least behaviour until the animation methods
// are built: the tree and the update flag as they will be, and no debug log of animation commands.
#include "game_script/gscr_anim.h"

#include "game/g_dobj.h"
#include "game/g_entity.h"
#include "game/g_link.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"

#include "core/q_shared.h"

XAnimTree_s* GScr_GetEntAnimTree(gentity_s* ent)
{
    XAnimTree_s* tree = G_GetEntAnimTree(ent);
    if (!tree)
        Scr_Error(
            va("entity of type '%s', classname '%s', origin (%f, %f, %f) does not have an animation tree",
               G_GetEntityTypeName(ent), SL_ConvertToString(ent->classname, SCRIPTINSTANCE_SERVER),
               ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2]),
            false);
    return tree;
}

void G_FlagAnimForUpdate(gentity_s* ent)
{
    if (!(ent->flags & FL_NOPHYSICS_ANIM))
        ent->flags |= FL_ANIM_UPDATE;
}

void DumpAnimCommand(const char* funcName, XAnimTree_s* tree, unsigned int animIndex, unsigned int notifyName,
                     float weight, float time, float rate)
{
}
