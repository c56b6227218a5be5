// Placeholder until the save field tables are built: freeing an entity releases only the script strings
// of its generic fields.
#include "game/g_scr_entity.h"

#include "script/scr_stringlist.h"

#include <cstdint>
#include <cstring>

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
