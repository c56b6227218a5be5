// Placeholder until the HUD elements and the save field tables are built: HUD elements have no fields to
// set or read and hold no script strings, and freeing an entity releases only the script strings of its
// generic fields.
#include "game/g_hudelem.h"
#include "game/g_scr_entity.h"

#include "script/scr_stringlist.h"

#include <cstdint>
#include <cstring>

game_hudelem_s g_hudelems[MAX_GAME_HUDELEMS];

void Scr_SetHudElemField(int hudelemIndex, int offset, scriptInstance_t inst) {}

void Scr_GetHudElemField(int hudelemIndex, int offset, scriptInstance_t inst) {}

void Scr_FreeHudElemConstStrings(game_hudelem_s* hud) {}

void Scr_FreeEntityFields(gentity_s* ent)
{
    for (int i = 0; fields[i].name; ++i)
    {
        if (fields[i].type != F_STRING)
            continue;
        uint16_t* member = reinterpret_cast<uint16_t*>(reinterpret_cast<unsigned char*>(ent) + fields[i].ofs);
        Scr_SetString(member, 0, SCRIPTINSTANCE_SERVER);
    }
}
