// Assignments to an entity's origin, angles and health, which must keep the entity's placement and its
// life consistent rather than store a raw value.
#include "game_script/gscr_field_setters.h"

#include "ai/ai_sentient.h"
#include "bgame/bg_public.h"
#include "collision/sv_world.h"
#include "core/com_print.h"
#include "game/g_entity.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"

#include <cmath>

void Scr_SetOrigin(gentity_s* ent, int offset)
{
    if (ent->actor)
        Scr_Error("cannot directly set the origin on AI.  Use the teleport command instead.\n", false);
    float origin[3];
    Scr_GetVector(0, origin, SCRIPTINSTANCE_SERVER);
    if (!std::isfinite(origin[0]) || !std::isfinite(origin[1]) || !std::isfinite(origin[2]))
        Scr_Error("origin being set to NAN.", false);
    BG_ClipOriginForEType(origin, ent->s.eType, SV_GetMapCenter());
    G_SetOrigin(ent, origin);
    if (ent->sentient)
        Sentient_InvalidateNearestNode(ent->sentient);
    if (ent->r.linked)
        SV_LinkEntity(ent);
}

void Scr_SetAngles(gentity_s* ent, int offset)
{
    if (ent->actor)
        Scr_Error("cannot directly set the angles on AI.  Use the teleport command instead.\n", false);
    float angles[3];
    Scr_GetVector(0, angles, SCRIPTINSTANCE_SERVER);
    G_SetAngle(ent, angles);
}

void Scr_SetHealth(gentity_s* ent, int offset)
{
    const int health = Scr_GetInt(0, SCRIPTINSTANCE_SERVER);
    const char* name =
        ent->targetname ? SL_ConvertToString(ent->targetname, SCRIPTINSTANCE_SERVER) : "<not set>";
    if (health < 1)
        Scr_ErrorF(SCRIPTINSTANCE_SERVER,
                   "self.health must be greater than 0 (tried to set %i on ent %i, name %s)", health,
                   ent->s.number, name);
    if (!ent->client && ent->health < 1 && ent->maxHealth)
    {
        Com_DPrintf(CON_CHANNEL_PARSERSCRIPT,
                    "^2Cannot set health on dead entities (health %i, max %i, ent %i, name %s)\n",
                    ent->health, ent->maxHealth, ent->s.number, name);
        return;
    }
    ent->health = health;
    ent->maxHealth = health;
}
