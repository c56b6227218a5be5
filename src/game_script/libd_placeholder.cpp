// How methods resolve the object they are called on, with the least behaviour until the shared entity
// reference helpers are built: the entity of an entity reference, the object error "not an entity"
// for any other class.
#include "game_script/gscr_field_setters.h"

#include "game/g_local.h"
#include "game/g_scr_entity.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"

gentity_s* GetEntity(scr_entref_t entref)
{
    if (entref.classnum != CLASS_NUM_ENTITY)
    {
        Scr_ObjectError("not an entity", SCRIPTINSTANCE_SERVER);
        return nullptr;
    }
    return &g_entities[entref.entnum];
}
