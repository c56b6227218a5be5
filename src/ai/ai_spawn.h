// The spawn functions of the map's AI classes: actors, turrets, grenade hints and path nodes.
#pragma once

struct gentity_s;

// 1 when an actor was made; otherwise the entity is freed and 0 returned.
int SP_actor(gentity_s* ent);
// "misc_mg42" and "misc_turret".
void SP_turret(gentity_s* ent);
void SP_info_grenade_hint(gentity_s* ent);
// Makes a path node from the current spawn block.
void G_SpawnPathnodeDynamic();
// 0: a checked spawn; any other value skips the telefrag and player-sight checks.
enum enumForceSpawn
{
    FORCESPAWN_NONE = 0,
    FORCESPAWN_FORCE = 1,
};
// Spawns an actor from the spawner, with the target name (0: none); null when refused.
gentity_s* SpawnActor(gentity_s* ent, unsigned int targetname, enumForceSpawn force, int getEnemyInfo);
// The spawn of an actor spawner (spawn flag 1): 1 when the spawner was set up.
int SP_actor_spawner(gentity_s* ent);
// Whether the point could be seen from the eye, ignoring the two entities.
int PointCouldSeeSpawn(const float* viewOrigin, const float* spawnpoint, int ignoreEnt1, int ignoreEnt2);
