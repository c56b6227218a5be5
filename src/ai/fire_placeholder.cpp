// The weapon code's calls into turrets, with the least behaviour until they are
// built: a spawned turret is a bare entity with a turret record from a
// small pool and the player mounted on it holds it as his view-locked turret.
#include "game/fire_placeholder.h"
#include "ai/ai_actor.h"
#include "ai/ai_turret.h"
#include "game/g_entity.h"
#include "game/g_fire.h"

#include "core/q_angles.h"

gentity_s* SpawnTurretInternal(unsigned int classname, float* origin, const char* weaponinfo)
{
    static TurretInfo pool[4];
    TurretInfo* info = nullptr;
    for (TurretInfo& slot : pool)
        if (!slot.inuse)
        {
            info = &slot;
            break;
        }
    if (!info)
        return nullptr;
    gentity_s* ent = G_Spawn();
    *info = {};
    info->inuse = true;
    ent->classname = static_cast<uint16_t>(classname);
    ent->pTurretInfo = info;
    G_SetOrigin(ent, origin);
    ++g_firePlaceholder.turretCount;
    g_firePlaceholder.turretWeapon = weaponinfo;
    g_firePlaceholder.turret = ent;
    return ent;
}

void turret_use(gentity_s* turret, gentity_s* owner, gentity_s* activator)
{
    if (!owner->client)
        return;
    turret->r.ownerNum.setEnt(owner);
    owner->client->ps.eFlags |= 0x300;
    owner->client->ps.viewlocked_entNum = turret->s.number;
}
