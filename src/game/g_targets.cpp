// Script targets: the list of 32 slots, its mirror in configuration strings 299 to 330 (rewritten key by
// key, so a save restores the list from them), the screen tests the scripts ask for and the reticle's
// lock-on commands.
#include "game/g_targets.h"

#include "game/g_configstring_index.h"
#include "game/g_frame_services.h"
#include "game/g_scr_entity.h"

#include "core/info_string.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"
#include "server/server.h"
#include "server/sv_game.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Holds the target list and keeps each slot's configuration string in step with it. Scr_Target_Set
// claims a slot and writes its whole string, later setters change one field and rewrite one key,
// and G_LoadTargets goes the other way, from strings to list. A slot is free when its ent is null,
// and slots are never moved, since the slot number also picks the configuration string.
// GetTargetIdx is the lookup the rest builds on, with MAX_TARGETS as its answer for no target. The
// rectangle and circle tests share ScrGetTargetScreenPos, which projects the aim point onto a 640
// x 480 screen.
targGlob_t targGlob;

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
// What is read of a target's configuration string before a key is changed.
constexpr int TARGET_CONFIGSTRING_READ = 1024;
constexpr float DEG_TO_RAD = 0.017453292f;
constexpr float SCREEN_HALF_WIDTH = 320.0f;
constexpr float SCREEN_HALF_HEIGHT = 240.0f;
// 240 / 320: the tangent of half the vertical view angle is this share of the horizontal one,
// which gives both axes the same scale in pixels.
constexpr float SCREEN_ASPECT_Y = 0.75f;

int G_EntNum(const gentity_s* ent)
{
    return static_cast<int>(ent - g_entities);
}

// Reads the configuration string, sets the one key and writes it back.
void G_SetConfigstringKey(int index, const char* key, const char* value)
{
    char info[MAX_INFO_STRING];
    SV_GetConfigstring(index, info, TARGET_CONFIGSTRING_READ);
    Info_SetValueForKey(info, key, value);
    SV_SetConfigstring(index, info);
}

// Changes the string only; the caller stores the same value in targGlob, or the list and a later
// load would differ.
void Targ_SetKey(int slot, const char* key, const char* value)
{
    G_SetConfigstringKey(CS_SCRIPT_TARGETS + slot, key, value);
}

// Starts from an empty text, so no key of the slot's former target survives. The offset is written
// in whole units, truncated toward zero: 12.7 becomes 12 and -12.7 becomes -12.
void Targ_WriteAll(int slot)
{
    const target_t& t = targGlob.targets[slot];
    char info[MAX_INFO_STRING] = "";
    Info_SetValueForKey(info, "ent", va("%i", G_EntNum(t.ent)));
    Info_SetValueForKey(info, "offs",
                        va("%i %i %i", static_cast<int>(t.offset[0]), static_cast<int>(t.offset[1]),
                           static_cast<int>(t.offset[2])));
    Info_SetValueForKey(info, "mat", va("%i", t.materialIndex));
    Info_SetValueForKey(info, "offmat", va("%i", t.offscreenMaterialIndex));
    Info_SetValueForKey(info, "flags", va("%i", t.flags));
    SV_SetConfigstring(CS_SCRIPT_TARGETS + slot, info);
}

// The slot must be in use, because the count drops unconditionally. The other fields keep their
// old values until Scr_Target_Set fills the slot again.
void Targ_ClearSlot(int slot)
{
    targGlob.targets[slot].ent = nullptr;
    --targGlob.targetCount;
    SV_SetConfigstring(CS_SCRIPT_TARGETS + slot, "");
}

// The target slot of entity parameter 0, or MAX_TARGETS after the script error for a non-target.
int Targ_ParamSlot(gentity_s* ent)
{
    const int slot = GetTargetIdx(ent);
    if (slot == MAX_TARGETS)
        Scr_Error(va("Entity %i is not a target", G_EntNum(ent)), false);
    return slot;
}

// Raises the script error itself; a caller that gets false just returns. More parameters than
// count are accepted.
bool Targ_CheckParams(unsigned int count)
{
    if (Scr_GetNumParam(SV) >= count)
        return true;
    Scr_Error("Too few arguments\n", false);
    return false;
}

void Targ_SetShader(bool offscreen)
{
    if (!Targ_CheckParams(2))
        return;
    gentity_s* ent = Scr_GetEntity(0);
    const char* name = Scr_GetString(1, SV);
    const int slot = Targ_ParamSlot(ent);
    // Targ_ParamSlot has already raised the error; going on would index one past the array.
    if (slot == MAX_TARGETS)
        return;
    // An empty name takes the marker away: -1 stands for no material.
    const int index = name[0] ? G_MaterialIndex(name) : -1;
    target_t& t = targGlob.targets[slot];
    (offscreen ? t.offscreenMaterialIndex : t.materialIndex) = index;
    Targ_SetKey(slot, offscreen ? "offmat" : "mat", va("%i", index));
}

void Player_SetOffscreenMaterial(int configstring)
{
    if (!Targ_CheckParams(2))
        return;
    const int player = Scr_GetInt(0, SV);
    const char* name = Scr_GetString(1, SV);
    // Only player 0 is accepted. The number is added to the string index, and the two callers'
    // strings are neighbours, so a player 1 here would write to the other caller's string.
    if (player != 0)
    {
        Scr_Error(va("%i is not a valid player number", player), false);
        return;
    }
    G_SetConfigstringKey(configstring + player, "material", name);
}

// An empty key reads as the default.
int Targ_InfoInt(const char* info, const char* key, int defaultValue)
{
    const char* value = Info_ValueForKey(info, key);
    return value[0] ? atoi(value) : defaultValue;
}
} // namespace

// ---- the list ------------------------------------------------------------------------------------------

void G_InitTargets()
{
    targGlob.targetCount = 0;
    for (int i = 0; i < MAX_TARGETS; ++i)
    {
        // A null ent is enough to free the slot, as the other fields are set when it is claimed.
        // The string is emptied with it so that a later load finds no target there.
        targGlob.targets[i].ent = nullptr;
        SV_SetConfigstring(CS_SCRIPT_TARGETS + i, "");
    }
}

void G_LoadTargets()
{
    targGlob.targetCount = 0;
    for (int i = 0; i < MAX_TARGETS; ++i)
    {
        target_t& t = targGlob.targets[i];
        char info[TARGET_CONFIGSTRING_READ];
        SV_GetConfigstring(CS_SCRIPT_TARGETS + i, info, sizeof(info));
        // An empty string is a free slot; anything else counts as a target.
        if (!info[0])
        {
            t.ent = nullptr;
            continue;
        }
        ++targGlob.targetCount;
        const char* entText = Info_ValueForKey(info, "ent");
        t.ent = nullptr;
        if (entText[0])
        {
            // The number comes from the save: it must name a slot of the entity array.
            const int number = atoi(entText);
            if (number < 0 || number >= MAX_GENTITIES)
                Com_Error(ERR_DROP, "\x15G_LoadTargets: entitynum out of range (%i, MAX = %i)", number,
                          MAX_GENTITIES);
            t.ent = &level.gentities[number];
        }
        // Zeroed first because sscanf leaves the components it cannot read untouched: "5 6" gives
        // 5, 6, 0, and a missing key gives the zero vector.
        t.offset[0] = t.offset[1] = t.offset[2] = 0.0f;
        const char* offs = Info_ValueForKey(info, "offs");
        if (offs[0])
            sscanf(offs, "%f %f %f", &t.offset[0], &t.offset[1], &t.offset[2]);
        // The defaults for missing keys are those Scr_Target_Set gives a new target.
        t.materialIndex = Targ_InfoInt(info, "mat", -1);
        t.offscreenMaterialIndex = Targ_InfoInt(info, "offmat", -1);
        t.flags = Targ_InfoInt(info, "flags", 0);
    }
}

int TargetIndex(gentity_s* ent)
{
    return GetTargetIdx(ent);
}

int GetTargetIdx(const gentity_s* ent)
{
    // Without this test a null entity would match the first free slot.
    if (!ent)
        return MAX_TARGETS;
    for (int i = 0; i < MAX_TARGETS; ++i)
        if (targGlob.targets[i].ent == ent)
            return i;
    return MAX_TARGETS;
}

bool G_TargetGetOffset(const gentity_s* ent, float* result)
{
    const int slot = GetTargetIdx(ent);
    if (slot == MAX_TARGETS)
    {
        // The result is written in this case too, so a caller that ignores the return value still
        // reads a defined vector.
        result[0] = result[1] = result[2] = 0.0f;
        return false;
    }
    for (int i = 0; i < 3; ++i)
        result[i] = targGlob.targets[slot].offset[i];
    return true;
}

int G_TargetAttackProfileTop(const gentity_s* ent)
{
    const int slot = GetTargetIdx(ent);
    // The flag is bit 0, so the masked value is already 1 or 0.
    return slot == MAX_TARGETS ? 0 : targGlob.targets[slot].flags & TARGET_TOP_ATTACK;
}

bool Targ_Remove(gentity_s* ent)
{
    const int slot = GetTargetIdx(ent);
    if (slot == MAX_TARGETS)
        return false;
    Targ_ClearSlot(slot);
    return true;
}

void Targ_RemoveAll()
{
    for (int i = 0; i < MAX_TARGETS; ++i)
        if (targGlob.targets[i].ent)
            Targ_ClearSlot(i);
}

// ---- screen projection ---------------------------------------------------------------------------------

bool G_WorldDirToScreenPos(const gentity_s* player, float fov, const float* dir, float* screenPos)
{
    float axis[3][3];
    AnglesToAxis(player->s.lerp.apos.trBase, axis);
    float local[3];
    // Turns the direction into the player's frame: local[0] forward, local[1] to the left,
    // local[2] up.
    MatrixTransposeTransformVector(dir, axis, local);
    // Also keeps the divisions below from dividing by zero for a point exactly sideways; screenPos
    // is left unwritten.
    if (local[0] <= 0.0f)
        return false;
    // A point at the edge of the view has local[1] / local[0] equal to plus or minus t and lands
    // on 320 or -320. With a fov of 90, t is 1, and a local direction of (100, -50, 25) gives x =
    // 160 and y = -80: right of the centre and above it. The minus signs turn left and up into
    // right and down.
    const float t = tanf(fov * 0.5f * DEG_TO_RAD);
    screenPos[0] = -SCREEN_HALF_WIDTH * (local[1] / local[0]) / t;
    screenPos[1] = -SCREEN_HALF_HEIGHT * (local[2] / local[0]) / (SCREEN_ASPECT_Y * t);
    return true;
}

// False stands for a script error as well as for a target behind the player; the callers answer
// both with a false result. The script's own parameters start at index 3.
bool ScrGetTargetScreenPos(float* screenPos)
{
    if (!Targ_CheckParams(2))
        return false;
    gentity_s* target = Scr_GetEntity(0);
    gentity_s* player = Scr_GetEntity(1);
    if (!player->client)
    {
        Scr_ObjectError(va("entity %i is not a player", G_EntNum(player)), SV);
        return false;
    }
    const float fov = Scr_GetFloat(2, SV);
    if (fov <= 0.0f)
    {
        Scr_ParamError(2, "FOV must be positive", SV);
        return false;
    }
    const int slot = Targ_ParamSlot(target);
    if (slot == MAX_TARGETS)
        return false;
    float dir[3];
    for (int i = 0; i < 3; ++i)
        dir[i] = target->r.currentOrigin[i] + targGlob.targets[slot].offset[i] - player->r.currentOrigin[i];
    // The player's origin was subtracted above; taking off the view height as well measures the
    // direction from the eye.
    dir[2] -= player->client->ps.viewHeightCurrent;
    return G_WorldDirToScreenPos(player, fov, dir, screenPos);
}

// ---- builtins ------------------------------------------------------------------------------------------

void Scr_Target_Set()
{
    if (!Targ_CheckParams(1))
        return;
    gentity_s* ent = Scr_GetEntity(0);
    int slot = GetTargetIdx(ent);
    // An entity that is already a target keeps its slot, materials and flags, and only its offset
    // is set again.
    if (slot == MAX_TARGETS)
    {
        if (targGlob.targetCount == MAX_TARGETS)
        {
            Scr_Error("Maximum number of targets exceeded", false);
            return;
        }
        // The loop has no bound of its own: it ends because a count below MAX_TARGETS means a free
        // slot exists. That relies on targetCount matching the number of non-null ents.
        for (slot = 0; targGlob.targets[slot].ent; ++slot)
        {
        }
        target_t& t = targGlob.targets[slot];
        t.ent = ent;
        t.materialIndex = -1;
        t.offscreenMaterialIndex = -1;
        t.flags = 0;
        t.offset[0] = t.offset[1] = t.offset[2] = 0.0f;
        ent->flags |= FL_TARGET;
        ++targGlob.targetCount;
    }
    target_t& t = targGlob.targets[slot];
    // The offset is optional; setting a target again without it returns the offset to zero.
    if (Scr_GetNumParam(SV) > 1)
        Scr_GetVector(1, t.offset, SV);
    else
        t.offset[0] = t.offset[1] = t.offset[2] = 0.0f;
    Targ_WriteAll(slot);
}

void Scr_Target_Remove()
{
    if (!Targ_CheckParams(1))
        return;
    gentity_s* ent = Scr_GetEntity(0);
    if (!Targ_Remove(ent))
        Scr_Error(va("Entity %i is not a target", G_EntNum(ent)), false);
}

void Scr_Target_SetShader()
{
    Targ_SetShader(false);
}

void Scr_Target_SetOffscreenShader()
{
    Targ_SetShader(true);
}

// The entities come in slot order, which need not be the order they were set in; without targets
// the script gets an empty array.
void Scr_Target_GetArray()
{
    Scr_MakeArray(SV);
    for (int i = 0; i < MAX_TARGETS; ++i)
    {
        if (!targGlob.targets[i].ent)
            continue;
        Scr_AddEntity(targGlob.targets[i].ent, SV);
        Scr_AddArray(SV);
    }
}

void Scr_Target_IsTarget()
{
    if (!Targ_CheckParams(1))
        return;
    Scr_AddBool(GetTargetIdx(Scr_GetEntity(0)) != MAX_TARGETS, SV);
}

void Scr_Target_IsInRect()
{
    float pos[2];
    if (!ScrGetTargetScreenPos(pos))
    {
        Scr_AddBool(false, SV);
        return;
    }
    const float halfWidth = Scr_GetFloat(3, SV);
    const float halfHeight = Scr_GetFloat(4, SV);
    // Half extents in pixels of the 640 x 480 screen, measured from its centre. The edge is
    // outside: x = 30 with a half width of 30 fails.
    Scr_AddBool(fabsf(pos[0]) < halfWidth && fabsf(pos[1]) < halfHeight, SV);
}

void Scr_Target_IsInCircle()
{
    float pos[2];
    if (!ScrGetTargetScreenPos(pos))
    {
        Scr_AddBool(false, SV);
        return;
    }
    const float radius = Scr_GetFloat(3, SV);
    // Squares are compared to save the root. The circle itself is outside: (30, 40) with radius 50
    // compares 2500 < 2500 and fails.
    Scr_AddBool(pos[0] * pos[0] + pos[1] * pos[1] < radius * radius, SV);
}

// Sends the command to all clients without looking the entity up in the list. The duration goes
// out in thousandths, so 1.5 is sent as 1500.
void Scr_Target_StartLockOn()
{
    gentity_s* ent = Scr_GetEntity(0);
    const float duration = Scr_GetFloat(1, SV);
    SV_GameSendServerCommand(-1, SV_CMD_RELIABLE,
                             va("%c %i %i", 'T', G_EntNum(ent), Q_ClampedInt(duration * 1000.0f)));
}

void Scr_Target_ClearLockOn()
{
    // The same command as the start, with no entity and no duration.
    SV_GameSendServerCommand(-1, SV_CMD_RELIABLE, va("%c %i %i", 'T', ENTITYNUM_NONE, 0));
}

void Scr_Target_SetAttackMode()
{
    if (!Targ_CheckParams(2))
        return;
    gentity_s* ent = Scr_GetEntity(0);
    const char* mode = Scr_GetString(1, SV);
    const int slot = Targ_ParamSlot(ent);
    if (slot == MAX_TARGETS)
        return;
    target_t& t = targGlob.targets[slot];
    if (!strcmp(mode, "top"))
        t.flags |= TARGET_TOP_ATTACK;
    else if (!strcmp(mode, "direct"))
        t.flags &= ~TARGET_TOP_ATTACK;
    else
    {
        // An unknown mode returns before the key is written, with the flags unchanged.
        Scr_Error("Incorrect mode name passed to target_setAttackMode().\n", false);
        return;
    }
    Targ_SetKey(slot, "flags", va("%i", t.flags));
}

void Scr_Target_SetJavelinOnly()
{
    if (!Targ_CheckParams(2))
        return;
    gentity_s* ent = Scr_GetEntity(0);
    const int javelinOnly = Scr_GetInt(1, SV);
    const int slot = Targ_ParamSlot(ent);
    if (slot == MAX_TARGETS)
        return;
    target_t& t = targGlob.targets[slot];
    if (javelinOnly)
        t.flags |= TARGET_JAVELIN_ONLY;
    else
        t.flags &= ~TARGET_JAVELIN_ONLY;
    // Both flag bits share one key, so the whole value is written and the attack mode set earlier
    // is kept.
    Targ_SetKey(slot, "flags", va("%i", t.flags));
}

void Scr_Player_SetOffscreenMaterial()
{
    Player_SetOffscreenMaterial(CS_OFFSCREEN_TARGET_MATERIALS);
}

void Scr_Player_SetOffscreenDownMaterial()
{
    Player_SetOffscreenMaterial(CS_OFFSCREEN_TARGET_MATERIALS + 1);
}
