// Assignments to an entity's origin, angles and health, which must keep the entity's placement and its
// life consistent rather than store a raw value.
#include "game_script/gscr_field_setters.h"

#include "ai/ai_sentient.h"
#include "bgame/bg_public.h"
#include "collision/sv_world.h"
#include "core/com_print.h"
#include "core/q_shared.h"
#include "game/g_entity.h"
#include "game/g_scr_entity.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"

#include <cmath>
#include <cstdio>

// Takes the new origin from script parameter 0 and does not use the offset. The value is checked
// and clipped for the entity type before it is stored, and only then is whatever depended on the
// old place refreshed.
void Scr_SetOrigin(gentity_s* ent, int offset)
{
    if (ent->actor)
        Scr_Error("cannot directly set the origin on AI.  Use the teleport command instead.\n", false);
    float origin[3];
    Scr_GetVector(0, origin, SCRIPTINSTANCE_SERVER);
    // Infinite components are refused as well as NaN, before the clip and the link can use them.
    if (!std::isfinite(origin[0]) || !std::isfinite(origin[1]) || !std::isfinite(origin[2]))
        Scr_Error("origin being set to NAN.", false);
    BG_ClipOriginForEType(origin, ent->s.eType, SV_GetMapCenter());
    G_SetOrigin(ent, origin);
    // The remembered nearest path node belonged to the old position.
    if (ent->sentient)
        Sentient_InvalidateNearestNode(ent->sentient);
    // Only an entity that is already linked is relinked, so moving an unlinked one does not bring
    // it into the collision world.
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

// Sets health and maximum together, so a non-player given 150 then reads as 150 of 150, a normal
// health of 1.
void Scr_SetHealth(gentity_s* ent, int offset)
{
    const int health = Scr_GetInt(0, SCRIPTINSTANCE_SERVER);
    const char* name =
        ent->targetname ? SL_ConvertToString(ent->targetname, SCRIPTINSTANCE_SERVER) : "<not set>";
    if (health < 1)
        Scr_ErrorF(SCRIPTINSTANCE_SERVER,
                   "self.health must be greater than 0 (tried to set %i on ent %i, name %s)", health,
                   ent->s.number, name);
    // A non-player with a maximum but no health left counts as dead and is not revived. A maximum
    // of 0 means that health was never set up, so the first assignment passes.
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

gentity_s* GetEntity(scr_entref_t entref)
{
    // Class 0 is the entity class, and only for it is entnum an index into g_entities.
    if (entref.classnum != 0)
    {
        Scr_ObjectError("not an entity", SCRIPTINSTANCE_SERVER);
        return nullptr;
    }
    return &g_entities[entref.entnum];
}

gentity_s* GetPlayerEntity(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    // A null from GetEntity passes straight through, since its error has already been raised.
    if (!ent || ent->client)
        return ent;
    Scr_ErrorF(SCRIPTINSTANCE_SERVER,
               "only valid on players; called on entity %i at %.0f %.0f %.0f classname %s targetname %s\n",
               ent->s.number, ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2],
               SL_ConvertToString(ent->classname, SCRIPTINSTANCE_SERVER),
               ent->targetname ? SL_ConvertToString(ent->targetname, SCRIPTINSTANCE_SERVER) : "<undefined>");
    return nullptr;
}

void Scr_VerifyWeaponIndex(int weaponIndex, const char* weaponName)
{
    if (weaponIndex)
        return;
    char text[1100];
    // The name "none" gets its own message, because the advice to precache would not help there.
    if (!I_stricmp(weaponName, "none"))
        std::snprintf(text, sizeof(text), "Weapon name \"%s\" is not valid.\n", weaponName);
    else
        std::snprintf(text, sizeof(text),
                      "Unknown weapon name \"%s\": script may need to call PreCacheItem(\"%s\") during level "
                      "init.\n",
                      weaponName, weaponName);
    Scr_ParamError(0, text, SCRIPTINSTANCE_SERVER);
}

// A null vector becomes undefined, so the script receives a value either way.
void GScr_AddVector(const float* v)
{
    if (v)
        Scr_AddVector(v, SCRIPTINSTANCE_SERVER);
    else
        Scr_AddUndefined(SCRIPTINSTANCE_SERVER);
}

// A missing entity likewise reaches the script as undefined.
void GScr_AddEntity(gentity_s* ent)
{
    if (ent)
        Scr_AddEntity(ent);
    else
        Scr_AddUndefined(SCRIPTINSTANCE_SERVER);
}
