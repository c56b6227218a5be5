// The level scripts' control of mounted guns. The methods only set what the turret's own thinking reads
// each frame (its mode, targets, spreads, times, team and flags); a shot on request is the one thing done
// at once.
#include "game_script/gscr_turret.h"

#include "ai/ai_turret.h"
#include "core/com_print.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "game/g_scr_entity.h"
#include "game_script/gscr_field_setters.h"
#include "game_script/scr_const.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"

#include <cstdio>
#include <cstring>

namespace
{
// Resolves the turret's record through TurretOf, which raises the script error for an entity
// without one, then reads or changes fields of that record. Most of the state is bits in one flags
// word: the mode, script firing, usability, ignoring goals and target validity share it, so a
// setter must touch only its own bits. Times arrive in seconds and are stored in milliseconds.
// Getters push no value when there is nothing to report.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;

// The turret record of the entity; anything else is the not-a-turret error.
TurretInfo* TurretOf(gentity_s* ent)
{
    if (!ent->pTurretInfo)
    {
        const char* classname = ent->classname ? SL_ConvertToString(ent->classname, SV) : "";
        char text[256];
        std::snprintf(text, sizeof(text), "entity type '%s' is not a turret", classname);
        Scr_Error(SV, text, false);
        return nullptr;
    }
    return ent->pTurretInfo;
}

TurretInfo* Turret(scr_entref_t entref)
{
    return TurretOf(GetEntity(entref));
}

// Milliseconds of script seconds, truncated.
int SecondsToMs(float seconds)
{
    return Q_ClampedInt(seconds * 1000.0f);
}
} // namespace

void GScr_IsTurretActive()
{
    if (Scr_GetNumParam(SV) != 1)
    {
        Scr_Error(SV, "illegal call to isturretactive()\n", false);
        return;
    }
    gentity_s* ent = Scr_GetEntity(0);
    if (!ent)
    {
        Scr_Error(SV, "NULL turret passed to isturretactive", false);
        return;
    }
    Scr_AddBool(ent->active != 0, SV);
}

void GScr_IsTurretFiring()
{
    gentity_s* ent = Scr_GetEntity(0);
    const TurretInfo* info = TurretOf(ent);
    // Any one of three signs is enough: the entity's firing flag, a nonzero state or a script's
    // request to fire. The answer is therefore yes straight after GScr_StartFiring, even before a
    // shot.
    Scr_AddBool((ent->s.lerp.eFlags & EF_FIRING) || info->state || (info->flags & TURRET_FLAG_SCRIPT_FIRE), SV);
}

void GScr_StartFiring(scr_entref_t entref)
{
    // The request stays set until GScr_StopFiring clears it.
    Turret(entref)->flags |= TURRET_FLAG_SCRIPT_FIRE;
}

void GScr_StopFiring(scr_entref_t entref)
{
    Turret(entref)->flags &= ~TURRET_FLAG_SCRIPT_FIRE;
}

void GScr_ShootTurret(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    // Called only for its not-a-turret error; the shot itself takes the entity.
    TurretOf(ent);
    turret_shoot(ent);
}

void GScr_StopShootTurret(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    TurretOf(ent);
    // Clears the entity's flag but not the script's request, so after GScr_StartFiring the turret
    // still reports as firing.
    ent->s.lerp.eFlags &= ~EF_FIRING;
}

void GScr_SetMode(scr_entref_t entref)
{
    TurretInfo* info = Turret(entref);
    const unsigned int mode = Scr_GetConstString(0, SV);
    // Bit 0 is set in the two modes ending in _ai and bit 1 in the two auto modes, giving 0 to 3.
    int bits;
    if (mode == scr_const.manual)
        bits = 0;
    else if (mode == scr_const.manual_ai)
        bits = 1;
    else if (mode == scr_const.auto_nonai)
        bits = 2;
    else if (mode == scr_const.auto_ai)
        bits = 3;
    else
    {
        Scr_Error(SV, "Error setting the mode of a turret.\n", false);
        return;
    }
    // The old mode is cleared before the new one is merged: going from auto_ai (3) to manual_ai
    // (1) by OR alone would stay at 3. The other flags are kept.
    info->flags = (info->flags & ~TURRET_MODE_MASK) | bits;
}

void GScr_GetTurretOwner(scr_entref_t entref)
{
    gentity_s* ent = GetEntity(entref);
    TurretOf(ent);
    // An unused turret pushes no value; one in use without an owner entity pushes ENTITYNUM_NONE
    // instead.
    if (!ent->active)
        return;
    const gentity_s* owner = ent->r.ownerNum.ent();
    Scr_AddEntityNum(owner ? owner->s.number : ENTITYNUM_NONE, CLASS_NUM_ENTITY, SV, 0);
}

void GScr_SetTargetEntity(scr_entref_t entref)
{
    TurretInfo* info = Turret(entref);
    info->manualTarget.setEnt(Scr_GetEntity(0));
}

void GScr_ClearTargetEntity(scr_entref_t entref)
{
    Turret(entref)->manualTarget.setEnt(nullptr);
}

void GScr_SetAiSpread(scr_entref_t entref)
{
    TurretInfo* info = Turret(entref);
    info->aiSpread = Scr_GetFloat(0, SV);
}

void GScr_SetPlayerSpread(scr_entref_t entref)
{
    TurretInfo* info = Turret(entref);
    info->playerSpread = Scr_GetFloat(0, SV);
}

void GScr_SetConvergenceTime(scr_entref_t entref)
{
    TurretInfo* info = Turret(entref);
    const float seconds = Scr_GetFloat(0, SV);
    // Index 1 is yaw, the default when no type is given, and index 0 is pitch. A call with 1.5 and
    // "pitch" stores 1500 in convergenceTime[0] and leaves yaw alone.
    int axis = 1;
    if (Scr_GetNumParam(SV) > 1)
    {
        const char* type = Scr_GetString(1, SV);
        if (!std::strcmp(type, "pitch"))
            axis = 0;
        else if (std::strcmp(type, "yaw"))
        {
            Scr_Error(SV, "Convergence type should be either 'pitch' or 'yaw'", false);
            return;
        }
    }
    info->convergenceTime[axis] = SecondsToMs(seconds);
}

void GScr_SetSuppressionTime(scr_entref_t entref)
{
    TurretInfo* info = Turret(entref);
    info->suppressTime = SecondsToMs(Scr_GetFloat(0, SV));
}

void GScr_SetTurretTeam(scr_entref_t entref)
{
    TurretInfo* info = Turret(entref);
    const char* name = Scr_GetString(0, SV);
    // Team names match in any letter case, unlike the convergence types above; an unknown name
    // leaves the team as it was.
    if (!I_stricmp(name, "axis"))
        info->eTeam = TEAM_AXIS;
    else if (!I_stricmp(name, "allies"))
        info->eTeam = TEAM_ALLIES;
    else
    {
        char text[256];
        std::snprintf(text, sizeof(text), "unknown team '%s', should be 'axis' or 'allies'\n", name);
        Scr_Error(SV, text, false);
    }
}

void GScr_MakeTurretUsable(scr_entref_t entref)
{
    Turret(entref)->flags |= TURRET_FLAG_USABLE;
}

void GScr_MakeTurretUnusable(scr_entref_t entref)
{
    Turret(entref)->flags &= ~TURRET_FLAG_USABLE;
}

void GScr_SetTurretIgnoreGoals(scr_entref_t entref)
{
    TurretInfo* info = Turret(entref);
    if (Scr_GetInt(0, SV))
        info->flags |= TURRET_FLAG_IGNORE_GOALS;
    else
        info->flags &= ~TURRET_FLAG_IGNORE_GOALS;
}

void GScr_SetTurretAccuracy(scr_entref_t entref)
{
    // Neither the entity nor the parameter is looked at, so old scripts keep running with only
    // this warning.
    Com_Printf(CON_CHANNEL_PARSERSCRIPT, "WARNING: Turret Accuracy no longer has any effect\n");
}

void GScr_GetTurretTarget(scr_entref_t entref)
{
    const TurretInfo* info = Turret(entref);
    // Both the handle and the valid flag must agree, because a handle can still be defined when
    // its target no longer counts. Otherwise nothing is pushed.
    if (info->target.isDefined() && (info->flags & TURRET_FLAG_TARGET_VALID))
        Scr_AddEntity(info->target.ent(), SV);
}
