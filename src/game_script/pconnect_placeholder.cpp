// The level script's player callbacks, with the least behaviour until the game script library is built:
// a callback the level's scripts define runs as a thread of the player and is let go at once; the
// script set-up loads none yet, so nothing runs.
#include "game_script/game_script.h"

#include "game/g_scr_entry.h"
#include "game_script/scr_data.h"
#include "script/scr_vm.h"

namespace
{
void Scr_RunPlayerCallback(gentity_s* ent, int handle)
{
    if (handle)
        Scr_FreeThread(Scr_ExecEntThread(ent, handle, 0), SCRIPTINSTANCE_SERVER);
}
} // namespace

void Scr_PlayerConnect(gentity_s* ent)
{
    Scr_RunPlayerCallback(ent, g_scr_data.coop_playerconnect);
}

void Scr_PlayerDisconnect(gentity_s* ent)
{
    Scr_RunPlayerCallback(ent, g_scr_data.coop_playerdisconnect);
}
