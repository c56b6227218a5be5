// Entity methods through which level scripts test contact, delete entities and change models, shadows,
// health, visibility, collision contents and path blocking. Each checks what it needs before it changes
// anything, so a refused call leaves the entity as it was.
#include "game_script/gscr_entity_state.h"

#include "ai/ai_path.h"
#include "collision/sv_world.h"
#include "core/com_print.h"
#include "core/q_math.h"
#include "game/g_configstring_index.h"
#include "game/g_dobj.h"
#include "game/g_entity.h"
#include "game/g_local.h"
#include "game/g_model.h"
#include "game/g_scr_entity.h"
#include "game_script/gscr_field_setters.h"
#include "game_script/scr_const.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"
#include "server/sv_local.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

constexpr int EF_HIDDEN = 0x20;
// Three bits holding one code. Each value chosen in GScr_SetShadowHint must fit inside this mask.
constexpr int EF_SHADOW_HINT_MASK = 0xE000;
constexpr int SVF_BRUSH_OR_CYLINDER = 0x60;

// Tells shapes with their own collision form from plain boxes. GScr_IsTouching uses it to decide
// which entity can serve as the box.
bool IsBrushOrCylinder(const gentity_s* ent)
{
    return ent->r.bmodel || (ent->r.svFlags & SVF_BRUSH_OR_CYLINDER);
}

// The entity's target name for messages, "<not set>" when it has none.
const char* TargetNameOf(const gentity_s* ent)
{
    return ent->targetname ? SL_ConvertToString(ent->targetname, SV) : "<not set>";
}

const char* ClassNameOf(const gentity_s* ent)
{
    return ent->classname ? SL_ConvertToString(ent->classname, SV) : "";
}

// Connects or disconnects only entities that the path code accepts as dynamic blockers. A refused
// brush model gets its own message, because there the level can set DYNAMICPATH; for other
// entities the message names the class.
void ChangePaths(scr_entref_t entref, bool connect)
{
    gentity_s* ent = GetEntity(entref);
    if (!Path_IsDynamicBlockingEntity(ent))
    {
        if (ent->classname == scr_const.script_brushmodel)
        {
            Scr_Error(SV,
                      connect ? "script_brushmodel must have DYNAMICPATH set to connect paths"
                              : "script_brushmodel must have DYNAMICPATH set to disconnect paths",
                      false);
            return;
        }
        char text[256];
        std::snprintf(text, sizeof(text),
                      connect ? "entity of type '%s' cannot connect paths \n\n"
                              : "entity of type '%s' cannot disconnect paths.\n \n ",
                      ClassNameOf(ent));
        Scr_Error(SV, text, false);
        return;
    }
    if (connect)
        Path_ConnectPathsForEntity(ent);
    else
        Path_DisconnectPathsForEntity(ent);
}
} // namespace

// Sets the model, swaps in the default if needed, then rebuilds and relinks the entity. Only
// actors and players get the default; other entities keep the model that was asked for even when
// it is bad.
void SetModelInternal(gentity_s* ent, const char* modelName)
{
    G_SetModel(ent, modelName);
    if (ent->model && G_XModelBad(ent->model) && (ent->actor || ent->client))
    {
        Com_Printf(CON_CHANNEL_PARSERSCRIPT,
                   ent->actor
                       ? "WARNING: actor model '%s' couldn't be found! switching to default actor model.\n"
                       : "WARNING: player model '%s' couldn't be found! switching to default actor model.\n",
                   modelName);
        // The override is keyed by the model index, not by the entity.
        G_OverrideModel(ent->model, "defaultactor");
    }
    // Comes after the fallback so that the object is built from the final model. Linking follows
    // last, once the entity is complete.
    G_DObjUpdate(ent);
    SV_LinkEntity(ent);
}

// One entity supplies a box in world space and the other is tested with its own shape. Two plain
// entities use the caller as the box. If the caller is a brush or cylinder the roles swap, and if
// both are, neither can be the box and the call is an error.
void GScr_IsTouching(scr_entref_t entref)
{
    gentity_s* self = GetEntity(entref);
    gentity_s* other = Scr_GetEntity(0);
    gentity_s* boxEnt = self;
    if (IsBrushOrCylinder(self))
    {
        if (IsBrushOrCylinder(other))
        {
            Scr_Error(SV, "istouching cannot be called on 2 brush/cylinder entities", false);
            return;
        }
        boxEnt = other;
        other = self;
    }
    float mins[3];
    float maxs[3];
    for (int i = 0; i < 3; ++i)
    {
        // Bounds are relative to the origin: an origin of 100 with mins of -15 and maxs of 15
        // spans 85 to 115.
        mins[i] = boxEnt->r.currentOrigin[i] + boxEnt->r.mins[i];
        maxs[i] = boxEnt->r.currentOrigin[i] + boxEnt->r.maxs[i];
    }
    ExpandBoundsToWidth(mins, maxs);
    Scr_AddInt(SV_EntityContact(mins, maxs, other) ? 1 : 0, SV);
}

void GScr_Delete(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (ent->client)
    {
        Scr_Error(SV, "Cannot delete a client entity", false);
        return;
    }
    // An entity may not free itself while its own think is running, because that think is still
    // working with it.
    if (ent->s.number == level.currentEntityThink)
    {
        Scr_Error(SV, "Cannot delete entity during its think", false);
        return;
    }
    // The notify must come before the free, so that threads waiting on the death see it while the
    // entity still exists.
    Scr_Notify(ent, scr_const.death, 0);
    G_FreeEntity(ent);
}

void GScr_SetModel(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    SetModelInternal(ent, Scr_GetString(0, SV));
}

void GScr_SetShadowHint(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    const unsigned int hint = Scr_GetConstString(0, SV);
    // These are codes in one field, not separate flags: high_priority (0x6000) is the bits of
    // never and low_priority together.
    int bits;
    if (hint == scr_const.normal)
        bits = 0x0000;
    else if (hint == scr_const.never)
        bits = 0x2000;
    else if (hint == scr_const.low_priority)
        bits = 0x4000;
    else if (hint == scr_const.high_priority)
        bits = 0x6000;
    else if (hint == scr_const.always)
        bits = 0x8000;
    else if (hint == scr_const.receiver)
        bits = 0xA000;
    else
    {
        Scr_Error(
            SV,
            "setshadowhint argument must be \"normal\", \"never\", \"high_priority\", \"low_priority\", "
            "\"always\", or \"receiver\".",
            false);
        return;
    }
    // The old code is cleared first. Adding low_priority to a leftover never would otherwise read
    // as high_priority.
    ent->s.lerp.eFlags = (ent->s.lerp.eFlags & ~EF_SHADOW_HINT_MASK) | bits;
}

// Health as a fraction of the maximum, so 50 of 200 gives 0.25. Players take their maximum from
// the session and other entities from the entity. The fraction is not limited to 1. With no
// maximum the result is 0, and a result is added in every case.
void GScr_GetNormalHealth(scr_entref_t entref)
{
    const gentity_s* ent = GetEntity(entref);
    float normal = 0.0f;
    if (ent->client)
    {
        // A player without a maximum reads as dead rather than as an infinite fraction.
        if (ent->health && ent->client->sess.maxHealth > 0)
            normal = static_cast<float>(ent->health) / static_cast<float>(ent->client->sess.maxHealth);
    }
    else if (ent->maxHealth)
        normal = static_cast<float>(ent->health) / static_cast<float>(ent->maxHealth);
    else
        Com_Printf(CON_CHANNEL_PARSERSCRIPT, "WARNING: GetNormalHealth called on entity with 0 maxHealth.\n");
    Scr_AddFloat(normal, SV);
}

void GScr_SetNormalHealth(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    float fraction = Scr_GetFloat(0, SV);
    // Anything above 1 counts as full health and is not an error.
    if (fraction > 1.0f)
        fraction = 1.0f;
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(fraction > 0.0f))
    {
        char text[512];
        std::snprintf(text, sizeof(text),
                      "setNormalHealth must be greater than 0 (tried to set %g on ent %i, name %s)\n",
                      static_cast<double>(fraction), ent->s.number, TargetNameOf(ent));
        Scr_Error(SV, text, false);
        return;
    }
    int health;
    if (ent->client)
    {
        // Rounds to the nearest whole point: 0.5 of 75 is 37.5, which becomes 38.
        health = Q_ClampedInt(floorf(fraction * static_cast<float>(ent->client->sess.maxHealth) + 0.5f));
        char command[32];
        std::snprintf(command, sizeof(command), "%c \"%i\"", 'J', 0);
        SV_GameSendServerCommand(ent->s.number, SV_CMD_CAN_IGNORE, command);
    }
    else
    {
        if (ent->maxHealth <= 0)
        {
            char text[512];
            std::snprintf(
                text, sizeof(text),
                "entity's max health must be greater than 0 to call setNormalHealth (ent %i, name %s)\n",
                ent->s.number, TargetNameOf(ent));
            Scr_Error(SV, text, false);
            return;
        }
        if (ent->health <= 0)
            Com_DPrintf(CON_CHANNEL_PARSERSCRIPT,
                        "^2Cannot setNormalHealth on dead entities (health %i, max %i, ent %i, name %s)\n",
                        ent->health, ent->maxHealth, ent->s.number, TargetNameOf(ent));
        health = Q_ClampedInt(floorf(fraction * static_cast<float>(ent->maxHealth) + 0.5f));
    }
    // A tiny fraction can round to 0: 0.001 of 100 is 0.1. The floor of 1 means that this method
    // never sets health to zero.
    ent->health = health < 1 ? 1 : health;
}

// A player carries the hidden bit in both its entity state and its player state. Show and hide
// must change both, or the two copies would disagree.
void GScr_Show(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    ent->s.lerp.eFlags &= ~EF_HIDDEN;
    if (ent->client)
        ent->client->ps.eFlags &= ~EF_HIDDEN;
}

void GScr_Hide(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    ent->s.lerp.eFlags |= EF_HIDDEN;
    if (ent->client)
        ent->client->ps.eFlags |= EF_HIDDEN;
}

void GScr_LaserOn(scr_entref_t entref) {}

void GScr_LaserOff(scr_entref_t entref) {}

void GScr_SetContents(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    const int contents = Scr_GetInt(0, SV);
    const int previous = ent->r.contents;
    ent->r.contents = contents;
    // Relinking lets the collision world take up the new contents.
    SV_LinkEntity(ent);
    // The old contents are returned so that a script can save them and put them back later.
    Scr_AddInt(previous, SV);
}

void GScr_SetStableMissile(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    // The check uses the entity's type, so only actors, vehicles and players can carry the flag.
    if (ent->s.eType != ET_ACTOR && ent->s.eType != ET_VEHICLE && ent->s.eType != ET_PLAYER)
    {
        Scr_Error(SV, "Type should be a sentient or a vehicle", false);
        return;
    }
    if (Scr_GetInt(0, SV))
        ent->flags |= FL_STABLE_MISSILE;
    else
        ent->flags &= ~FL_STABLE_MISSILE;
}

void GScr_DisconnectPaths(scr_entref_t entref)
{
    ChangePaths(entref, false);
}

void GScr_ConnectPaths(scr_entref_t entref)
{
    ChangePaths(entref, true);
}
