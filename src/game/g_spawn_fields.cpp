// The map keys that are members of the entity record, shared by the spawners and by script field access.
#include "game/g_scr_entity.h"
#include "game/g_spawn.h"

#include "game_script/gscr_field_setters.h"

#include <cstddef>

// Ties map keys to members of gentity_s, so that spawning can write them by byte offset and script
// access can go by row index. A row's type must fit the member's real width, because the parser
// and the duplicator write through a pointer cast chosen by it. Both stop at the null name, so
// that row stays last, and G_ENTITY_FIELD_COUNT must grow with each new row.
const ent_field_t fields[G_ENTITY_FIELD_COUNT + 1] = {
    {"classname", offsetof(gentity_s, classname), F_STRING, Scr_ReadOnlyField},
    {"origin", offsetof(gentity_s, r.currentOrigin), F_VECTOR, Scr_SetOrigin},
    {"model", offsetof(gentity_s, model), F_MODEL, Scr_ReadOnlyField},
    {"spawnflags", offsetof(gentity_s, spawnflags), F_INT, Scr_ReadOnlyField},
    {"target", offsetof(gentity_s, target), F_STRING, nullptr},
    {"targetname", offsetof(gentity_s, targetname), F_STRING, nullptr},
    {"count", offsetof(gentity_s, count), F_INT, nullptr},
    {"health", offsetof(gentity_s, health), F_INT, Scr_SetHealth},
    {"dmg", offsetof(gentity_s, damage), F_INT, nullptr},
    {"angles", offsetof(gentity_s, r.currentAngles), F_VECTOR, Scr_SetAngles},
    {"birthtime", offsetof(gentity_s, birthTime), F_INT, Scr_ReadOnlyField},
    {"script_linkname", offsetof(gentity_s, script_linkName), F_STRING, nullptr},
    {"script_noteworthy", offsetof(gentity_s, script_noteworthy), F_STRING, nullptr},
    {"maxhealth", offsetof(gentity_s, maxHealth), F_INT, nullptr},
    {"anglelerprate", offsetof(gentity_s, angleLerpRate), F_FLOAT, nullptr},
    {"activator", offsetof(gentity_s, activator), F_ENTITY, Scr_ReadOnlyField},
    {nullptr, 0, F_INT, nullptr},
};
