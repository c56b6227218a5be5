// Least behaviour of script-made turrets, actor spawns and sentient eyes until the AI builds them:
// turret records are always free and making a turret changes nothing; an actor spawner whose count is
// spent refuses, any other spawns a plain entity of its class at its place with the target name; a
// sentient's eye is its entity's origin raised by the player's view height (actors: the origin).
#include "ai/ai_sentient.h"
#include "ai/ai_spawn.h"
#include "ai/ai_turret.h"

#include "game/g_entity.h"
#include "game/sentient_local.h"
#include "script/scr_stringlist.h"

bool G_CanSpawnTurret()
{
    return true;
}

void G_SpawnTurret(gentity_s* ent, const char* weaponinfoname) {}

gentity_s* SpawnActor(gentity_s* ent, unsigned int targetname, enumForceSpawn force, int getEnemyInfo)
{
    if (!ent->count)
        return nullptr;
    gentity_s* actor = G_Spawn();
    Scr_SetString(&actor->classname, ent->classname, SCRIPTINSTANCE_SERVER);
    Scr_SetString(&actor->targetname, targetname, SCRIPTINSTANCE_SERVER);
    G_SetOrigin(actor, ent->r.currentOrigin);
    return actor;
}

void Sentient_GetEyePosition(const sentient_s* self, float* pos)
{
    const gentity_s* ent = self->ent;
    pos[0] = ent->r.currentOrigin[0];
    pos[1] = ent->r.currentOrigin[1];
    pos[2] = ent->r.currentOrigin[2] + (ent->client ? ent->client->ps.viewHeightCurrent : 0.0f);
}

void Sentient_GetDebugEyePosition(const sentient_s* self, float* pos)
{
    Sentient_GetEyePosition(self, pos);
}
