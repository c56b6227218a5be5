// The spawn functions of the map's AI classes: actors, turrets, grenade hints and path nodes.
#pragma once

struct gentity_s;

void SP_actor(gentity_s* ent);
// "misc_mg42" and "misc_turret".
void SP_turret(gentity_s* ent);
void SP_info_grenade_hint(gentity_s* ent);
// Makes a path node from the current spawn block.
void G_SpawnPathnodeDynamic();
