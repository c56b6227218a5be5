// Entities that scripts spawn during play. Each of them grows the next snapshot, so spawns are counted
// between snapshots, and an origin must lie where the network's origin encoding reaches.
#include "game_script/gscr_spawning.h"

#include "game_script/game_script.h"
#include "game_script/gscr_entity_ref.h"
#include "game_script/scr_const.h"

#include "ai/ai_spawn.h"
#include "ai/ai_turret.h"
#include "bgame/bg_public.h"
#include "game/g_entity.h"
#include "game/g_local.h"
#include "game/g_model.h"
#include "game/g_scr_entity.h"
#include "game/g_spawn.h"
#include "game/g_spawn_funcs.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "server/sv_game.h"
#include "vehicle/veh_spawn.h"

namespace
{
// Turns script calls into entities. The builtins for plain entities, vehicles and turrets read
// their parameters, check the origin through ReadOrigin, count the spawn with TrackSpawn, fill the
// new entity's fields before its spawn function runs and hand the entity back to the script. Actor
// spawns go through DoSpawn instead and take class and origin from the spawner. Two counters are
// shared: the spawns counted and the largest message size reported, each since its own reset.
// GScr_OkToSpawn joins them into advice which the spawning builtins do not consult themselves.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
// Signed ranges around the map centre: 18 bits reach 131072 units to either side in x and y, 17
// bits reach 65536 in z. The check and the error text must be given the same widths.
constexpr int ORIGIN_BITS_XY = 18;
constexpr int ORIGIN_BITS_Z = 17;

int g_NumSpawns;
// A maximum, not a sum: TrackMessage only ever raises it, so one large message keeps
// GScr_OkToSpawn cautious until Reset_MessageTracker runs.
unsigned int g_LastSnapBytes;

void ReadOrigin(unsigned int index, float* origin, const char* entityName)
{
    Scr_GetVector(index, origin, SV);
    if (!BG_ValidateOrigin(origin, ORIGIN_BITS_XY, ORIGIN_BITS_Z, SV_GetMapCenter()))
        NetworkOriginError(entityName, origin, ORIGIN_BITS_XY, ORIGIN_BITS_Z);
}

// Shared by both actor builtins, which differ only in the force value. A call refused by the time
// test, or one that yields no actor, pushes nothing for the script.
void DoSpawn(scr_entref_t entref, enumForceSpawn force)
{
    gentity_s* self = GetEntity(entref);
    if (self->s.eType != ET_ACTOR_SPAWNER)
    {
        Scr_ErrorF(SV,
                   "dospawn can only be called on actor spawners\nattempted to call dospawn on entity with "
                   "name '%s' of type '%s' at (%.0f %.0f %.0f)\n",
                   self->targetname ? SL_ConvertToString(self->targetname, SV) : "<unnamed>",
                   SL_ConvertToStringSafe(self->classname, SV), self->r.currentOrigin[0],
                   self->r.currentOrigin[1], self->r.currentOrigin[2]);
        return;
    }
    // One spawn per spawner per server frame.
    if (self->spawner.timestamp >= level.time)
        return;
    const unsigned int params = Scr_GetNumParam(SV);
    // Both parameters are optional. The first is phrased negatively and is inverted for
    // SpawnActor, so leaving it out asks for enemy info.
    const int noEnemyInfo = params > 0 ? Scr_GetInt(0, SV) : 0;
    const unsigned int targetname = params > 1 ? Scr_GetConstString(1, SV) : 0;
    // Counted before the attempt, so a spawn that yields no actor still weighs on GScr_OkToSpawn.
    TrackSpawn(self->classname, self->r.currentOrigin);
    gentity_s* actor = SpawnActor(self, targetname, force, noEnemyInfo == 0);
    if (!actor)
        return;
    // Stamped only on success, so a failed attempt does not use up the spawner's turn in this
    // frame.
    self->spawner.timestamp = level.time;
    Scr_AddEntity(actor);
}
} // namespace

void Reset_MessageTracker()
{
    g_LastSnapBytes = 0;
}

void TrackMessage(unsigned int bytes)
{
    if (bytes > g_LastSnapBytes)
        g_LastSnapBytes = bytes;
}

void ReportSpawnBuffer(int bytes) {}

void Reset_SpawnTrackBuffer()
{
    g_NumSpawns = 0;
}

void TrackSpawn(unsigned int classname, float* origin)
{
    if (classname != scr_const.script_origin)
        ++g_NumSpawns;
}

void NetworkOriginError(const char* entityName, const float* origin, unsigned int bitsXY, unsigned int bitsZ)
{
    const float* c = SV_GetMapCenter();
    // One bit of the width goes to the sign, hence the shift by one less: 18 bits give 1 << 17 =
    // 131072.
    const float rangeXY = static_cast<float>(1u << (bitsXY - 1));
    const float rangeZ = static_cast<float>(1u << (bitsZ - 1));
    Scr_ErrorF(
        SV,
        "Trying to spawn %s at position (%0.2f, %0.2f, %0.2f) will place it outside of map ranges that "
        "can be sent across the network.\n Which given a map center (%0.2f, %0.2f, %0.2f) should be "
        "between (%0.2f, %0.2f, %0.2f) to (%0.2f, %0.2f, %0.2f)\n",
        entityName, origin[0], origin[1], origin[2], c[0], c[1], c[2], c[0] - rangeXY, c[1] - rangeXY,
        c[2] - rangeZ, c[0] + rangeXY, c[1] + rangeXY, c[2] + rangeZ);
}

void GScr_Spawn()
{
    const unsigned int classname = Scr_GetConstString(0, SV);
    float origin[3];
    ReadOrigin(1, origin, "entity");
    const int spawnflags = Scr_GetNumParam(SV) > 2 ? Scr_GetInt(2, SV) : 0;
    TrackSpawn(classname, origin);
    gentity_s* ent = G_Spawn();
    Scr_SetString(&ent->classname, classname, SV);
    ent->r.currentOrigin[0] = origin[0];
    ent->r.currentOrigin[1] = origin[1];
    ent->r.currentOrigin[2] = origin[2];
    ent->spawnflags = spawnflags;
    // The spawn function works from the entity alone, so class name, origin and spawnflags have to
    // be in place before this call.
    if (!G_CallSpawnEntity(ent))
    {
        Scr_ErrorF(SV, "unable to spawn \"%s\" entity", SL_ConvertToString(classname, SV));
        return;
    }
    Scr_AddEntity(ent);
}

void GScr_SpawnVehicle()
{
    const char* model = Scr_GetString(0, SV);
    const unsigned int targetname = Scr_GetConstString(1, SV);
    const unsigned int type = Scr_GetConstString(2, SV);
    float origin[3];
    ReadOrigin(3, origin, "vehicle");
    float angles[3];
    Scr_GetVector(4, angles, SV);
    TrackSpawn(type, origin);
    gentity_s* ent = G_Spawn();
    // The entity's class is fixed; the type parameter goes only to TrackSpawn and G_SpawnVehicle.
    Scr_SetString(&ent->classname, scr_const.script_vehicle, SV);
    G_SetModel(ent, model);
    Scr_SetString(&ent->targetname, targetname, SV);
    for (int i = 0; i < 3; ++i)
    {
        ent->r.currentOrigin[i] = origin[i];
        ent->r.currentAngles[i] = angles[i];
    }
    if (Scr_GetNumParam(SV) > 5)
        G_SetupDestructible(ent, Scr_GetString(5, SV));
    G_SpawnVehicle(ent, SL_ConvertToString(type, SV), 0);
    Scr_AddEntity(ent);
}

void GScr_SpawnTurret()
{
    const unsigned int classname = Scr_GetConstString(0, SV);
    float origin[3];
    ReadOrigin(1, origin, "entity");
    const char* weaponinfo = Scr_GetString(2, SV);
    TrackSpawn(classname, origin);
    gentity_s* ent = G_Spawn();
    Scr_SetString(&ent->classname, classname, SV);
    ent->r.currentOrigin[0] = origin[0];
    ent->r.currentOrigin[1] = origin[1];
    ent->r.currentOrigin[2] = origin[2];
    G_SpawnTurret(ent, weaponinfo);
    Scr_AddEntity(ent);
}

void GScr_CanSpawnTurret()
{
    Scr_AddBool(G_CanSpawnTurret(), SV);
}

void GScr_PrecacheTurret()
{
    // Allowed only while the level initializes; a later call is refused before the weapon is
    // looked up.
    if (!level.initializing)
    {
        Scr_Error("precacheTurret must be called before any wait statements in the level script\n", false);
        return;
    }
    G_GetWeaponIndexForName(Scr_GetString(0, SV));
}

void GScr_OkToSpawn()
{
    // Each counted spawn is charged 50 bytes on top of the largest message. With 3 spawns, 640
    // bytes give 790 and pass, while 650 give exactly 800 and fail; a fourth counted spawn fails
    // whatever the size.
    Scr_AddBool(g_LastSnapBytes + 50u * static_cast<unsigned int>(g_NumSpawns) < 800u && g_NumSpawns < 4, SV);
}

void GScr_DoSpawn(scr_entref_t entref)
{
    DoSpawn(entref, FORCESPAWN_NONE);
}

void GScr_StalingradSpawn(scr_entref_t entref)
{
    DoSpawn(entref, FORCESPAWN_FORCE);
}

void GScr_PrecacheSpawner(scr_entref_t entref) {}
