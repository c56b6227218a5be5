// Entity fields as script fields.
#include "game/g_scr_entity.h"

#include "script/scr_error.h"

void Scr_ReadOnlyField(gentity_s* ent, int offset)
{
    Scr_Error("Tried to set a read only entity field", false);
}
