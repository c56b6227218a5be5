// Least behaviour until the weapon builtins are built: a weapon name of index 0 is refused.
#include "core/q_shared.h"
#include "game_script/gscr_weapons.h"
#include "script/scr_error.h"

void Scr_VerifyWeaponIndex(int weaponIndex, const char* weaponName)
{
    if (weaponIndex)
        return;
    if (!I_stricmp(weaponName, "none"))
        Scr_ParamError(0, va("Weapon name \"%s\" is not valid.\n", weaponName), SCRIPTINSTANCE_SERVER);
    else
        Scr_ParamError(
            0,
            va("Unknown weapon name \"%s\": script may need to call PreCacheItem(\"%s\") during level "
               "init.\n",
               weaponName, weaponName),
            SCRIPTINSTANCE_SERVER);
}
