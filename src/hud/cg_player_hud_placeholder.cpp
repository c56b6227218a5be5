// The HUD fade and the menus' drawing services with the least behaviour until they are built: the fade
// follows its rule, pictures are stretched as they stand, text has no height, wrapped text is one line,
// and a key prompt names the key of that binding, "Unbound" when there is none.
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "client/cl_draw.h"
#include "client/client.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "hud/cg_hud_services.h"
#include "hud/cg_player_hud_services.h"
#include "ui/ui_menus.h"

#include <cstring>

int UI_GetKeyBindingLocalizedString(int localClientNum, const char* command, char* keys, int bindNum)
{
    char names[2][128];
    const int count = CL_GetKeyBinding(localClientNum, command, names, bindNum);
    const int which = bindNum ? 1 : 0;
    I_strncpyz(keys, count > which ? names[which] : "Unbound", 256);
    return count;
}
