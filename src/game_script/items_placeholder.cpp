// Least behaviour until the use hints and the weapon builtins are built: hint texts are found or added
// in 32 slots kept here, and nothing is published to the clients; a weapon name of index 0 is refused.
#include "game_script/gscr_hintstring.h"

#include <cstring>
#include <string>

namespace
{
std::string hintStrings[32];
} // namespace

int G_GetHintStringIndex(int* piIndex, const char* pszString)
{
    for (int i = 0; i < 32; ++i)
    {
        if (hintStrings[i].empty())
            hintStrings[i] = pszString;
        if (hintStrings[i] == pszString)
        {
            *piIndex = i;
            return 1;
        }
    }
    *piIndex = -1;
    return 0;
}

// The weapon-name check, with its messages, until the weapon builtins are built.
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
