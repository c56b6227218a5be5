// Placeholder until the script deletion of entities is built: the delayed free runs the delete script's
// main on the entity when that script is loaded.
#include "game/g_entity.h"
#include "game/g_scr_entity.h"

#include "game_script/scr_data.h"
#include "script/scr_vm.h"

void G_FreeEntityDelay(gentity_s* ed)
{
    if (!g_scr_data.delete_)
        return;
    Scr_FreeThread(Scr_ExecEntThread(ed, g_scr_data.delete_, 0), SCRIPTINSTANCE_SERVER);
}
