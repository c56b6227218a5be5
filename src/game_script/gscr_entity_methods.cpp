// Small entity methods: each checks the kind of entity it is called on and writes one or two of its
// fields or of its turret's.
#include "game_script/gscr_entity_methods.h"

#include "ai/ai_actor.h"
#include "ai/ai_turret.h"
#include "collision/sv_world.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "game/g_entity.h"
#include "game/g_local.h"
#include "game/g_scr_entity.h"
#include "game_script/gscr_field_setters.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"

#include <cstdio>

namespace
{
// Gives scripts small operations on one entity: its number, coordinates, trigger and turret
// settings, missile target, look-at texts and spawner team. Where a method suits one kind of
// entity only, it refuses others with a script error before writing anything. Paired methods share
// a helper, GrenadeTouchDamage, SetArc or FireSwitch, and differ in the flag or index they pass.
// The turret methods reach their data through pTurretInfo, and a null there is what marks an
// entity as no turret.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr int FL_GRENADE_TOUCH_DAMAGE = 0x4000;
constexpr int FL_SCRIPT_MODEL = 0x2000;
constexpr int CONTENTS_FAKE_AI = 0x8000;
constexpr int SURF_TYPE_FLESH = 7;

void Error(const char* text)
{
    Scr_Error(SV, text, false);
}

// After raising the error this still returns null, so callers must test the result before using
// it.
TurretInfo* Turret(gentity_s* ent)
{
    if (!ent->pTurretInfo)
        Error("entity is not a turret");
    return ent->pTurretInfo;
}

void GrenadeTouchDamage(scr_entref_t entref, bool enable)
{
    gentity_s* ent = GetEntity(entref);
    if (!G_StringIs(ent->classname, "trigger_damage"))
    {
        Error("Currently on supported on damage triggers");
        return;
    }
    if (enable)
        ent->flags |= FL_GRENADE_TOUCH_DAMAGE;
    else
        ent->flags &= ~FL_GRENADE_TOUCH_DAMAGE;
}

// arc is the turret limit the method writes; sign and the clamp side follow the table of the methods.
void SetArc(scr_entref_t entref, int limit, int axis)
{
    gentity_s* ent = GetEntity(entref);
    TurretInfo* turret = Turret(ent);
    if (!turret)
        return;
    const float degrees = Scr_GetFloat(0, SV);
    // Scripts pass both limits as positive degrees, but the lower one is stored negated: 45
    // becomes arcmin -45 or arcmax 45. A negative parameter is clamped to 0, so arcmin stays at or
    // below 0 and arcmax at or above it.
    if (limit < 0)
    {
        const float value = -degrees;
        turret->arcmin[axis] = value > 0.0f ? 0.0f : value;
    }
    else
    {
        turret->arcmax[axis] = degrees < 0.0f ? 0.0f : degrees;
    }
}

void FireSwitch(scr_entref_t entref, bool disable)
{
    gentity_s* ent = GetEntity(entref);
    if (!ent->pTurretInfo)
    {
        char text[256];
        snprintf(text, sizeof(text), "entity type '%s' is not a turret",
                 SL_ConvertToString(ent->classname, SV));
        Error(text);
        return;
    }
    if (disable)
        ent->pTurretInfo->flags |= TURRET_FLAG_NO_FIRE;
    else
        ent->pTurretInfo->flags &= ~TURRET_FLAG_NO_FIRE;
}
} // namespace

void GScr_GetEntNum(scr_entref_t entref)
{
    // The number is taken straight from the reference without resolving it, whereas
    // GScr_GetEntityNumber goes through GetEntity first.
    Scr_AddInt(entref.entnum, SV);
}

void GScr_GetEntityNumber(scr_entref_t entref)
{
    Scr_AddInt(GetEntity(entref)->s.number, SV);
}

void GScr_LocalToWorldCoords(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    float local[3];
    Scr_GetVector(0, local, SV);
    float axis[3][3];
    AnglesToAxis(ent->r.currentAngles, axis);
    float world[3];
    // Each local component scales one axis and the sum is offset by the entity's origin. An entity
    // at (100, 0, 0) with yaw 90 has its forward axis along (0, 1, 0), so local (10, 0, 0) becomes
    // (100, 10, 0).
    for (int i = 0; i < 3; ++i)
        world[i] =
            ent->r.currentOrigin[i] + local[0] * axis[0][i] + local[1] * axis[1][i] + local[2] * axis[2][i];
    Scr_AddVector(world, SV);
}

void GScr_EnableGrenadeTouchDamage(scr_entref_t entref)
{
    GrenadeTouchDamage(entref, true);
}

void GScr_DisableGrenadeTouchDamage(scr_entref_t entref)
{
    GrenadeTouchDamage(entref, false);
}

void GScr_MissileSetTarget(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    gentity_s* target = Scr_GetType(0, SV) == VAR_UNDEFINED ? nullptr : Scr_GetEntity(0);
    if (!G_StringIs(ent->classname, "rocket"))
    {
        char text[64];
        snprintf(text, sizeof(text), "Entity %i is not a rocket\n", ent->s.number);
        Error(text);
        return;
    }
    ent->missileTargetEnt.setEnt(target);
    // Zero stands for a missing second parameter, so a new target does not inherit the offset of
    // the last one.
    float offset[3] = {0.0f, 0.0f, 0.0f};
    if (Scr_GetNumParam(SV) >= 2)
        Scr_GetVector(1, offset, SV);
    for (int i = 0; i < 3; ++i)
        ent->missile.targetOffset[i] = offset[i];
}

void GScr_MakeFakeAI(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (ent->s.eType != ET_SCRIPTMOVER || !(ent->flags & FL_SCRIPT_MODEL))
    {
        Error("makeFakeAI must be applied to a script_model");
        return;
    }
    ent->r.svFlags = static_cast<uint16_t>((ent->r.svFlags & ~4) | 2);
    for (int i = 0; i < 3; ++i)
    {
        ent->r.mins[i] = actorMins[i];
        ent->r.maxs[i] = actorMaxs[i];
    }
    ent->r.contents |= CONTENTS_FAKE_AI;
    ent->s.surfType = SURF_TYPE_FLESH;
    // Linking comes last because it takes the bounds and contents just set into the collision
    // world; linked earlier, the entity would still be found with its old size.
    SV_LinkEntity(ent);
}

void GScr_SetLookAtText(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    // The entity holds its texts, as its save fields say, and lets them go when it is freed.
    Scr_SetString(&ent->lookAtText0, Scr_GetConstString(0, SV), SV);
    if (Scr_GetNumParam(SV) > 1)
        Scr_SetString(&ent->lookAtText1, Scr_GetConstIString(1, SV), SV);
}

void GScr_SetRightArc(scr_entref_t entref)
{
    // Axis 1 holds left and right, axis 0 top and bottom; -1 picks the lower limit, so right and
    // top are the negative sides.
    SetArc(entref, -1, 1);
}

void GScr_SetLeftArc(scr_entref_t entref)
{
    SetArc(entref, 1, 1);
}

void GScr_SetTopArc(scr_entref_t entref)
{
    SetArc(entref, -1, 0);
}

void GScr_SetBottomArc(scr_entref_t entref)
{
    SetArc(entref, 1, 0);
}

void GScr_SetDefaultDropPitch(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    // The count is checked before the entity, so a bad call on something that is no turret raises
    // one error, not two.
    if (Scr_GetNumParam(SV) != 1)
    {
        Error("illegal call to setdefaultdroppitch()\n");
        return;
    }
    if (Turret(ent))
        turret_SetDefaultDropPitch(ent, Scr_GetFloat(0, SV));
}

void GScr_RestoreDefaultDropPitch(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (Scr_GetNumParam(SV))
    {
        Error("illegal call to restoredefaultdroppitch()\n");
        return;
    }
    if (Turret(ent))
        turret_RestoreDefaultDropPitch(ent);
}

void GScr_TurretFireDisable(scr_entref_t entref)
{
    FireSwitch(entref, true);
}

void GScr_TurretFireEnable(scr_entref_t entref)
{
    FireSwitch(entref, false);
}

void GScr_SetSpawnerTeam(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    if (ent->s.eType != ET_ACTOR_SPAWNER)
    {
        Error("setspawnerteam can only be applied to AI spawners");
        return;
    }
    const char* name = Scr_GetString(0, SV);
    // Left unset here because each branch below either assigns it or returns before it is used.
    // Names match without regard to case, so "Axis" works.
    team_t team;
    if (!I_stricmp(name, "axis"))
        team = TEAM_AXIS;
    else if (!I_stricmp(name, "allies"))
        team = TEAM_ALLIES;
    else if (!I_stricmp(name, "neutral"))
        team = TEAM_NEUTRAL;
    else
    {
        char text[128];
        snprintf(text, sizeof(text), "unknown team '%s', should be axis, allies, or neutral", name);
        Scr_ParamError(0, text, SV);
        return;
    }
    ent->spawner.team = team;
}
