// Least behaviour of the icon lookups until the precache builtins are built: an icon counts as precached
// when its name already stands, in any case, in a slot of its configuration-string range; any other
// non-empty name is the lookup's script error.
#include "game_script/gscr_precache.h"

#include "game/g_configstring_index.h"

#include "core/q_shared.h"
#include "script/scr_error.h"
#include "server/server.h"

namespace
{
int GScr_FindIconIndex(const char* iconName, int first, int count, const char* kind)
{
    if (!iconName[0])
        return 0;
    for (int i = 0; i < count; ++i)
    {
        char name[1024];
        SV_GetConfigstring(first + i, name, sizeof(name));
        if (!I_stricmp(name, iconName))
            return i + 1;
    }
    Scr_ErrorF(SCRIPTINSTANCE_SERVER, "%s '%s' was not precached\n", kind, iconName);
    return 0;
}
} // namespace

int GScr_GetStatusIconIndex(const char* iconName)
{
    return GScr_FindIconIndex(iconName, CS_STATUS_ICONS, MAX_CS_STATUS_ICONS, "Status icon");
}

int GScr_GetHeadIconIndex(const char* iconName)
{
    return GScr_FindIconIndex(iconName, CS_HEAD_ICONS, MAX_CS_HEAD_ICONS, "Head icon");
}
