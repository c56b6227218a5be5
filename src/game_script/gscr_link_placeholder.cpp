// The entity link methods of the game script library, with the least behaviour until the library is
// built: "linkto" links an entity that may be linked to its parent (with an optional tag and offsets) and
// raises "failed to link entity" when the link is refused, without telling why; "unlink" unlinks, with
// nothing more for a player.
#include "game_script/gscr_link.h"

#include "game/g_entity.h"
#include "game/g_link.h"
#include "game/g_scr_entity.h"

#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"

#include <cstdio>

namespace
{
constexpr scriptInstance_t G_SCRIPT = SCRIPTINSTANCE_SERVER;

gentity_s* GScr_LinkSelf(scr_entref_t entref)
{
    if (entref.classnum != 0)
    {
        Scr_ObjectError("not an entity", G_SCRIPT);
        return nullptr;
    }
    return &g_entities[entref.entnum];
}
} // namespace

void GScr_LinkTo(scr_entref_t entref)
{
    gentity_s* ent = GScr_LinkSelf(entref);
    if (!ent)
        return;
    gentity_s* parent = Scr_GetEntity(0);
    if (!parent)
        return;
    if (!(ent->flags & FL_LINKTO_ALLOWED))
    {
        char text[256];
        std::snprintf(text, sizeof(text),
                      "entity (classname: '%s', type: '%s') does not currently support linkTo",
                      SL_ConvertToString(ent->classname, G_SCRIPT), G_GetEntityTypeName(ent));
        Scr_ObjectError(text, G_SCRIPT);
        return;
    }
    const unsigned int params = Scr_GetNumParam(G_SCRIPT);
    const unsigned int tag = params > 1 ? Scr_GetConstLowercaseString(1, G_SCRIPT) : 0;
    const unsigned int tagName = tag && SL_ConvertToString(tag, G_SCRIPT)[0] ? tag : 0;
    int linked;
    if (params <= 2)
        linked = G_EntLinkTo(ent, parent, tagName);
    else
    {
        float originOffset[3];
        float anglesOffset[3] = {};
        Scr_GetVector(2, originOffset, G_SCRIPT);
        if (params == 4)
            Scr_GetVector(3, anglesOffset, G_SCRIPT);
        linked = G_EntLinkToWithOffset(ent, parent, tagName, originOffset, anglesOffset);
    }
    if (!linked)
        Scr_Error("failed to link entity", false);
}

void GScr_Unlink(scr_entref_t entref)
{
    if (gentity_s* ent = GScr_LinkSelf(entref))
        G_EntUnlink(ent);
}
