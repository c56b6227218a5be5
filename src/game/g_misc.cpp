// Spawn functions of primary lights, volumes, placeholders, sound blends and use triggers, the sound
// blend setter, the player's teleport and the entity-information callbacks that draw nothing.
#include "game/g_misc.h"

#include "game/g_configstring_index.h"
#include "game/g_entity.h"
#include "game/g_spawn_funcs.h"
#include "game/g_spawn_vars.h"

#include "collision/cm_types.h"
#include "collision/sv_world.h"
#include "core/com_config.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "script/scr_stringlist.h"
#include "server/server.h"
#include "server/sv_game.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr int SPAWNFLAG_PRIMARY_LIGHT = 0x10; // the light is a primary light the game moves
constexpr int EF_NODRAW = 0x1;
constexpr int EF_NO_MODEL = 0x20;

constexpr int HINT_INHERIT = -1;
constexpr int HINT_ACTIVATE = 3;
// Cursor hint names by hint type; type 0 (no hint) has no name a map can give.
constexpr const char* hintStrings[] = {
    "", "HINT_NOICON", "HINT_SEAT", "HINT_ACTIVATE", "HINT_HEALTH", "HINT_FRIENDLY", "HINT_SPECTATOR",
};
constexpr int HINT_COUNT = static_cast<int>(sizeof(hintStrings) / sizeof(hintStrings[0]));
static_assert(HINT_COUNT == 7);

constexpr uint8_t HINTSTRING_NONE = 255;

// 0..255 from a component of 0..1.
uint8_t G_ColorByte(float c)
{
    const float f = floorf(c * 255.0f + 0.5f);
    if (!(f > 0.0f))
        return 0;
    if (f >= 255.0f)
        return 255;
    return static_cast<uint8_t>(f);
}

// The hint type of a cursor hint name, HINT_ACTIVATE for a name that is none.
int G_CursorHintForName(const char* name)
{
    if (!I_stricmp(name, "HINT_INHERIT"))
        return HINT_INHERIT;
    for (int i = 1; i < HINT_COUNT; ++i)
        if (!I_stricmp(name, hintStrings[i]))
            return i;
    return HINT_ACTIVATE;
}

// The slot 0..31 of the hint-string configuration strings that holds the text, taking the first empty
// one for a new text.
int G_TriggerHintStringIndex(const char* text)
{
    for (int i = 0; i < MAX_CS_HINTSTRINGS; ++i)
    {
        const unsigned int held = SV_GetConfigstringConst(CS_HINTSTRINGS + i);
        const char* current = held ? SL_ConvertToString(held, SCRIPTINSTANCE_SERVER) : "";
        if (!current[0])
        {
            SV_SetConfigstring(CS_HINTSTRINGS + i, text);
            return i;
        }
        if (!strcmp(current, text))
            return i;
    }
    Com_Error(ERR_DROP,
              PLAIN_TEXT
              "Too many different hintstring key values on trigger_use entities. Max allowed is %i "
              "different strings",
              MAX_CS_HINTSTRINGS);
    return 0; // not reached: the error ends the level
}
} // namespace

void SP_light(gentity_s* ent)
{
    int lightIndex;
    if (!G_SpawnInt("pl#", "0", &lightIndex))
    {
        G_FreeEntity(ent);
        return;
    }
    const char* spawnflags;
    G_LevelSpawnString("spawnflags", nullptr, &spawnflags);
    if (!((spawnflags ? atoi(spawnflags) : 0) & SPAWNFLAG_PRIMARY_LIGHT))
    {
        G_FreeEntity(ent);
        return;
    }
    const dvar_s* clientSideLights = Dvar_FindVar("g_client_side_lights");
    if (clientSideLights && !clientSideLights->current.enabled)
    {
        G_FreeEntity(ent);
        return;
    }
    // The number comes from the map: one the world does not have would read past its light list.
    if (lightIndex < 0 || static_cast<unsigned int>(lightIndex) >= comWorld.primaryLightCount)
        Com_Error(ERR_DROP, PLAIN_TEXT "SP_light: bad primary light index %i (the world has %u)", lightIndex,
                  comWorld.primaryLightCount);
    const ComPrimaryLight& light = comWorld.primaryLights[lightIndex];
    ent->s.index.primaryLight = static_cast<int16_t>(lightIndex);

    LerpEntityStatePrimaryLight& pl = ent->s.lerp.u.primaryLight;
    float color[3];
    pl.intensity = ColorNormalize(light.color, color);
    for (int i = 0; i < 3; ++i)
        pl.colorAndExp[i] = G_ColorByte(color[i]);
    pl.colorAndExp[3] = light.exponent;
    pl.radius = light.radius;
    pl.cosHalfFovOuter = light.cosHalfFovOuter;
    pl.cosHalfFovInner = light.cosHalfFovInner;

    const float shining[3] = {-light.dir[0], -light.dir[1], -light.dir[2]};
    float angles[3];
    vectoangles(shining, angles);
    G_SetAngle(ent, angles);
    G_SetOrigin(ent, light.origin);
    for (int i = 0; i < 3; ++i)
    {
        ent->r.mins[i] = -light.radius;
        ent->r.maxs[i] = light.radius;
    }
    ent->s.eType = ET_PRIMARY_LIGHT;
    ent->handler = EH_PRIMARY_LIGHT;
    ent->flags |= FL_LINKTO_ALLOWED;
    SV_LinkEntity(ent);
}

void SP_info_notnull(gentity_s* ent)
{
    G_SetOrigin(ent, ent->r.currentOrigin);
}

void SP_info_volume(gentity_s* ent)
{
    SV_SetBrushModel(ent);
    ent->r.contents = 0;
    ent->r.svFlags = SVF_NOCLIENT;
    ent->s.lerp.eFlags |= EF_NODRAW;
    SV_LinkEntity(ent);
}

void SP_sound_blend(gentity_s* ent)
{
    ent->r.contents = 0;
    ent->s.eType = ET_SOUND_BLEND;
    ent->s.lerp.pos.trType = TR_STATIONARY;
    ent->s.lerp.apos.trType = TR_STATIONARY;
    ent->s.eventParms[0] = 0;
    ent->s.eventParms[1] = 0;
    ent->s.lerp.u.soundBlend.lerp = 0.0f;
    ent->s.lerp.u.soundBlend.volumeScale = 1.0f;
}

void trigger_use_shared(gentity_s* ent)
{
    SV_SetBrushModel(ent);
    ent->r.contents = CONTENTS_TRIGGER_USE;
    SV_LinkEntity(ent);
    ent->trigger.singleUserEntIndex = ENTITYNUM_NONE;
    ent->s.lerp.pos.trType = TR_STATIONARY;
    for (int i = 0; i < 3; ++i)
        ent->s.lerp.pos.trBase[i] = ent->r.currentOrigin[i];
    ent->r.svFlags = SVF_NOCLIENT;
    ent->s.lerp.eFlags |= EF_NODRAW;
    if (!ent->model)
        ent->s.lerp.eFlags |= EF_NO_MODEL;
    ent->handler = EH_TRIGGER_USE;

    // The hint type is the 32-bit entity-state field un3; the hint string's slot is the byte un1.
    const char* cursorHint;
    ent->s.un3.hintString =
        G_LevelSpawnString("cursorhint", "", &cursorHint) ? G_CursorHintForName(cursorHint) : HINT_ACTIVATE;

    ent->s.un1.scale = HINTSTRING_NONE;
    const char* hintString;
    if (G_LevelSpawnString("hintstring", "", &hintString))
        ent->s.un1.scale = static_cast<uint8_t>(G_TriggerHintStringIndex(hintString));
}

void trigger_use(gentity_s* ent)
{
    trigger_use_shared(ent);
}

void trigger_use_touch(gentity_s* ent)
{
    trigger_use_shared(ent);
}

void G_SetSoundBlend(gentity_s* ent, unsigned short alias0, unsigned short alias1, float lerp)
{
    ent->s.eventParms[0] = alias0;
    ent->s.eventParms[1] = alias1;
    ent->s.lerp.u.soundBlend.lerp = lerp;
    SV_LinkEntity(ent);
}

void TeleportPlayer(gentity_s* player, const float* origin, const float* angles)
{
    SetClientOrigin(player, origin);
    SetClientViewAngle(player, angles);
    // Linked to a tag, the parent decides the pitch.
    if (!player->tagInfo)
        player->r.currentAngles[0] = 0.0f;
    SV_LinkEntity(player);
}

void misc_EntInfo(gentity_s* ent, float* viewPos) {}

void EntInfo_Item(gentity_s* ent, float* viewPos) {}

void use_trigger_use(gentity_s* self, gentity_s* other, gentity_s* activator) {}
