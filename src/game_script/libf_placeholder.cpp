// Least behaviour of the entity references and the weapon-name check until they are built: the entity
// of an entity reference ("not an entity" otherwise), players only for the player form, and the two
// texts of an unresolved weapon name.
#include "game_script/gscr_entity_ref.h"

#include "game/g_local.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"

#include "core/q_shared.h"

#include <strings.h>

gentity_s* GetEntity(scr_entref_t entref)
{
    if (entref.classnum != 0)
        Scr_ObjectError("not an entity", SCRIPTINSTANCE_SERVER);
    return &g_entities[entref.entnum];
}

gentity_s* GetPlayerEntity(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (!ent->client)
        Scr_Error(
            va("only valid on players; called on entity %i at %.0f %.0f %.0f classname %s targetname %s\n",
               entref.entnum, ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2],
               SL_ConvertToString(ent->classname, SCRIPTINSTANCE_SERVER),
               ent->targetname ? SL_ConvertToString(ent->targetname, SCRIPTINSTANCE_SERVER) : "<undefined>"),
            false);
    return ent;
}

void Scr_VerifyWeaponIndex(int weaponIndex, const char* weaponName)
{
    if (weaponIndex)
        return;
    if (!strcasecmp(weaponName, "none"))
        Scr_ParamError(0, va("Weapon name \"%s\" is not valid.\n", weaponName), SCRIPTINSTANCE_SERVER);
    Scr_ParamError(0,
                   va("Unknown weapon name \"%s\": script may need to call PreCacheItem(\"%s\") during level "
                      "init.\n",
                      weaponName, weaponName),
                   SCRIPTINSTANCE_SERVER);
}
