// Placeholder until damage and the script deletion of entities are built: damage only lowers the health
// of an entity that takes damage and calls its pain handler, or its die handler once the health is gone;
// the delayed free runs the delete script's main on the entity when that script is loaded.
#include "game/g_combat.h"
#include "game/g_entity.h"
#include "game/g_scr_entity.h"

#include "game_script/scr_data.h"
#include "script/scr_vm.h"

void G_Damage(gentity_s* targ, gentity_s* inflictor, gentity_s* attacker, const float* dir,
              const float* point, int damage, int dflags, int mod, int weapon, hitLocation_t hitLoc,
              unsigned int modelIndex, unsigned int partName)
{
    if (!targ->takedamage)
        return;
    targ->health -= damage;
    const entityHandler_t& row = entityHandlers[targ->handler];
    if (targ->health <= 0)
    {
        if (row.die)
            row.die(targ, inflictor, attacker, damage, mod, weapon, dir, hitLoc);
    }
    else if (row.pain)
        row.pain(targ, attacker, damage, point, mod, dir, hitLoc, weapon);
}

void G_FreeEntityDelay(gentity_s* ed)
{
    if (!g_scr_data.delete_)
        return;
    Scr_FreeThread(Scr_ExecEntThread(ed, g_scr_data.delete_, 0), SCRIPTINSTANCE_SERVER);
}
