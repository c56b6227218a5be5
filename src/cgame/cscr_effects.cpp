// The client scripts' effect builtins: one-shot effects, effect entities a script triggers, looping
// effects on client-only entities, bullet tracers, the water's surface and sheeting, the sun's colour and
// the volumetric fog. An effect is named by its effect number: its place among the effect config strings
// the server precached.
#include "cgame/cscr_effects.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_event.h"
#include "cgame/cg_fullscreen_fx.h"
#include "cgame/cg_local.h"
#include "cgame/cg_predict.h"
#include "cgame/cg_servercmds.h"
#include "cgame/cscr_builtins.h"
#include "cgame/cscr_entity.h"
#include "client/cl_parse.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "effects/fx_wind.h"
#include "game/g_configstring_index.h"
#include "render/r_water_sim.h"
#include "render/render.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"
#include "server/server.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;
// CScr_SpawnFX pushes its entities under this class and CScr_TriggerFX accepts no other, so the
// two have to agree.
constexpr unsigned int CLASS_ENTITY = 0;
constexpr int EFFECT_NAME_CHARS = 1024;

// The whole number nearest below x, saturated at the ends of the int range; NaN gives 0.
int SaturatingFloor(float x)
{
    const float f = std::floor(x);
    // NaN must be caught before the range tests: it compares false with both ends and would reach
    // the cast, which is undefined for it.
    if (std::isnan(f))
        return 0;
    // The bound is 2 to the 31st, which a float holds exactly; INT_MAX itself has no exact float.
    // The test is therefore >=, and the largest float below it still fits an int.
    if (f >= 2147483648.0f)
        return INT_MAX;
    if (f <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(f);
}

// Seconds to milliseconds rounded to the nearest.
int RoundedMsec(float seconds)
{
    // Adding a half before the floor rounds to the nearest: 0.25 s gives 250.5 and then 250, while
    // 0.0004 s gives 0.9 and then 0.
    return SaturatingFloor(seconds * 1000.0f + 0.5f);
}

// Both ends are allowed. The error is raised here, so a caller has only to return on false.
bool HasCountBetween(unsigned int low, unsigned int high, const char* error)
{
    const unsigned int count = Scr_GetNumParam(CL);
    if (count >= low && count <= high)
        return true;
    Scr_Error(CL, error, false);
    return false;
}

// The unit direction of argument `index`; a zero vector is the effect's parameter error.
void ReadDirection(unsigned int index, int effectNum, const char* zeroError, float* dir)
{
    Scr_GetVector(index, dir, CL);
    const float length = I_sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    // Written as a negated test so that a NaN length is refused along with zero; length <= 0 would
    // let it through to the division.
    if (!(length > 0.0f))
    {
        CScr_FxParamError(index, zeroError, effectNum);
        return;
    }
    const float scale = 1.0f / length;
    for (int c = 0; c < 3; ++c)
        dir[c] *= scale;
}

// False after raising the error for a number no effect slot holds.
bool CheckEffectNum(int effectNum)
{
    // Has to pass before the number indexes the loaded effects, as in CScr_PlayFX.
    if (G_IsValidEffectId(effectNum))
        return true;
    char text[64];
    std::snprintf(text, sizeof(text), "CScr_PlayFX: invalid effect id %d", effectNum);
    Scr_Error(CL, text, false);
    return false;
}

// The effect angles of the directions at `forwardIndex` and the one after it, as many as `given`.
void ReadFxAngles(unsigned int forwardIndex, unsigned int given, int effectNum, const char* forwardError,
                  const char* upError, float* angles)
{
    // Row 0 is forward, row 1 left and row 2 up. Rows not given stay zero, and CScr_SetFxAngles
    // works out the left row itself when both directions are there.
    float axis[3][3] = {};
    if (given >= 1)
        ReadDirection(forwardIndex, effectNum, forwardError, axis[0]);
    if (given >= 2)
        ReadDirection(forwardIndex + 1, effectNum, upError, axis[2]);
    CScr_SetFxAngles(given, axis, angles);
}

float WrapAngle180(float a)
{
    return a - 360.0f * std::floor(a / 360.0f + 0.5f);
}
} // namespace

// The match ignores case and the first one wins. 0 is also the answer when nothing matches, so a
// caller has to treat 0 as not found, as CScr_LoadedFX does.
int Effect_Index(int localClientNum, const char* name)
{
    (void)localClientNum; // the effect config strings are local client 0's
    for (int index = 0; index < MAX_EFFECTS; ++index)
    {
        if (!I_stricmp(CL_GetConfigString(0, CS_EFFECTS + index), name))
            return index;
    }
    return 0;
}

// Count is the number of directions given: 0, 1 for forward, or 2 for forward and up. With two,
// forward must have unit length, and the axis is changed in place: up is made perpendicular to
// forward and left is filled in.
void CScr_SetFxAngles(unsigned int count, float (*axis)[3], float* angles)
{
    if (count == 0)
    {
        // A pitch of 270 points straight up, since positive pitch looks down; the wrap at the end
        // turns it into -90.
        angles[0] = 270.0f;
        angles[1] = 0.0f;
        angles[2] = 0.0f;
    }
    else if (count == 1)
    {
        vectoangles(axis[0], angles);
    }
    else
    {
        const float* forward = axis[0];
        float* up = axis[2];
        // Takes out of up the part that lies along forward, then brings the rest back to unit
        // length. With forward (1, 0, 0) and up (0.6, 0, 0.8), along is 0.6, up becomes (0, 0,
        // 0.8) and then (0, 0, 1), and left comes out as (0, 1, 0).
        const float along = forward[0] * up[0] + forward[1] * up[1] + forward[2] * up[2];
        for (int c = 0; c < 3; ++c)
            up[c] -= along * forward[c];
        const float length = I_sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
        // Nothing is left of up when it is parallel to forward: up (-1, 0, 0) against forward (1,
        // 0, 0) leaves the zero vector, which gives no roll and cannot be scaled.
        if (!(length > 0.0f))
        {
            // The angles are set before the error is raised, so the caller's array never stays
            // uninitialised on this path.
            angles[0] = angles[1] = angles[2] = 0.0f;
            Scr_Error(CL, "forward and up vectors are the same direction or exact opposite directions",
                      false);
            return;
        }
        const float scale = 1.0f / length;
        for (int c = 0; c < 3; ++c)
            up[c] *= scale;
        // left = up x forward
        axis[1][0] = up[1] * forward[2] - up[2] * forward[1];
        axis[1][1] = up[2] * forward[0] - up[0] * forward[2];
        axis[1][2] = up[0] * forward[1] - up[1] * forward[0];
        AxisToAngles(axis, angles);
    }
    for (int c = 0; c < 3; ++c)
        angles[c] = WrapAngle180(angles[c]);
}

// Raises a parameter error on argument `index` with the effect's name added, so that a script's
// author can tell which effect was meant.
void CScr_FxParamError(unsigned int index, const char* text, int effectNum)
{
    char name[EFFECT_NAME_CHARS];
    // A number no effect slot holds names none, rather than reaching past the config strings.
    if (G_IsValidEffectId(effectNum))
        SV_GetConfigstring(CS_EFFECTS + effectNum, name, sizeof(name));
    else
        std::snprintf(name, sizeof(name), "%s", "not successfully loaded");
    // Leaves 256 characters beyond the longest name for the text and the words around it; snprintf
    // cuts off what goes past that.
    char message[EFFECT_NAME_CHARS + 256];
    std::snprintf(message, sizeof(message), "%s (effect = %s)\n", text, name);
    Scr_ParamError(index, message, CL);
}

// ---- effects ----------------------------------------------------------------------------------------------

void CScr_LoadedFX()
{
    const char* name = Scr_GetString(0, CL);
    // Effect config strings are compared without the folder, so a name with it is refused with its
    // own message, not reported as an effect that was not precached.
    if (!std::strncmp(name, "fx/", 3))
    {
        Scr_ParamError(0, "effect name should start after the 'fx' folder.", CL);
        return;
    }
    const int effectNum = Effect_Index(0, name);
    // Number 0 stands for not found, so it is never handed to a script as a loaded effect.
    if (!effectNum)
    {
        char text[512];
        std::snprintf(
            text, sizeof(text),
            "loadedfx could not find effect %s - ensure that effect is precached in the server script, "
            "and included in appropriate CSVs.\n",
            name);
        Scr_Error(CL, text, false);
        return;
    }
    Scr_AddInt(effectNum, CL);
}

void CScr_PlayFX()
{
    if (!HasCountBetween(3, 5, "Incorrect number of parameters"))
        return;
    const unsigned int count = Scr_GetNumParam(CL);
    const int localClientNum = CScr_ReadLocalClientParam(0);
    const int effectNum = Scr_GetInt(1, CL);
    float origin[3];
    Scr_GetVector(2, origin, CL);
    if (!CheckEffectNum(effectNum))
        return;
    float angles[3];
    // The three fixed arguments come first, so count - 3 is the number of directions: 0, 1 or 2.
    ReadFxAngles(3, count - 3, effectNum, "playFx called with (0 0 0) forward direction",
                 "playFx called with (0 0 0) up direction", angles);
    // Going through angles and back gives a full perpendicular axis even when the script gave one
    // direction, none, or two that were not at right angles.
    float axis[3][3];
    AnglesToAxis(angles, axis);
    // The loaded effects and the time come from element 0 for whichever local client plays the
    // effect.
    FX_PlayOrientedEffect(localClientNum, cgsArray[0].fxs[effectNum], cgArray[0].time, origin, axis);
}

void CScr_SpawnFX()
{
    if (!HasCountBetween(4, 6, "Incorrect number of parameters"))
        return;
    const unsigned int count = Scr_GetNumParam(CL);
    const int localClientNum = CScr_ReadLocalClientParam(0);
    const int effectNum = Scr_GetInt(1, CL);
    float origin[3];
    Scr_GetVector(2, origin, CL);
    if (!CheckEffectNum(effectNum))
        return;
    // The delay is a number the entity does not keep: "triggerfx" gives the start.
    Scr_GetFloat(3, CL);
    float angles[3];
    ReadFxAngles(4, count - 4, effectNum, "playFx called with (0 0 0) forward direction",
                 "playFx called with (0 0 0) up direction", angles);
    // Taken only after the arguments have been read and the effect number checked, so a refused
    // number uses up no entity. When no entity is to be had, no result is pushed.
    centity_s* cent = CG_Spawn(localClientNum);
    if (!cent)
        return;
    cent->nextState.eType = ET_FX;
    cent->nextState.un1.fxId = static_cast<uint8_t>(effectNum);
    for (int c = 0; c < 3; ++c)
    {
        cent->pose.origin[c] = origin[c];
        cent->nextState.lerp.apos.trBase[c] = angles[c];
    }
    // The local client goes with the entity number, as the same number can exist on each client;
    // CScr_TriggerFX looks the entity up by both.
    Scr_AddEntityNum(cent->nextState.number, CLASS_ENTITY, CL, localClientNum);
}

void CScr_TriggerFX()
{
    if (!HasCountBetween(1, 2, "Incorrect number of parameters"))
        return;
    const scr_entref_t entref = Scr_GetEntityRef(0, CL);
    // The class and the client are tested before the lookup, so that a reference of another kind
    // or an out-of-range client counts as no entity.
    centity_s* cent = entref.classnum == CLASS_ENTITY && entref.client < CG_MAX_LOCAL_CLIENTS
                          ? CG_EntityByNumber(entref.client, entref.entnum)
                          : nullptr;
    if (!cent || cent->nextState.eType != ET_FX)
    {
        Scr_ParamError(0, "entity wasn't created with 'newFx'", CL);
        return;
    }
    // A given time is a point on the client clock, not a delay from now: 2.5 is stored as 2500
    // milliseconds.
    cent->nextState.time2 = Scr_GetNumParam(CL) == 2 ? RoundedMsec(Scr_GetFloat(1, CL)) : cgArray[0].time;
}

void CScr_PlayLoopedFX()
{
    if (!HasCountBetween(5, 8, "Incorrect number of parameters"))
        return;
    const unsigned int count = Scr_GetNumParam(CL);
    int localClientNum;
    int slot;
    fake_centity_s* fake = CScr_ReadFakeEntityParams(0, 1, &localClientNum, &slot);
    const int effectNum = Scr_GetInt(2, CL);
    // The number is kept in a byte that later picks the loaded effect: one outside the ids the server
    // hands out would pick another effect or none.
    if (!G_IsValidEffectId(effectNum))
    {
        char text[64];
        std::snprintf(text, sizeof(text), "playLoopedFx: invalid effect id %d", effectNum);
        Scr_ParamError(2, text, CL);
        return;
    }
    float axis[3][3] = {};
    unsigned int directions = 0;
    // Up is the eighth argument and can only come with the seventh, forward. Hence count - 6 below
    // gives 1 direction for seven arguments and 2 for eight.
    if (count == 8)
        ReadDirection(7, effectNum, "playLoopedFx called with (0 0 0) up direction", axis[2]);
    if (count >= 7)
    {
        ReadDirection(6, effectNum, "playLoopedFx called with (0 0 0) forward direction", axis[0]);
        directions = count - 6;
    }
    const float cullDist = count >= 6 ? Scr_GetFloat(5, CL) : 0.0f;
    float origin[3];
    Scr_GetVector(4, origin, CL);
    const int period = RoundedMsec(Scr_GetFloat(3, CL));
    // Tested after rounding, on whole milliseconds: 0.0004 s has become 0 and is refused, while
    // 0.001 s gives 1 and passes.
    if (period <= 0)
    {
        CScr_FxParamError(3, "playLoopedFx called with repeat < 0.001 seconds", effectNum);
        return;
    }
    // The entity is written only from here on, after the effect number and the period have passed
    // their checks; a call refused by either leaves it as it was.
    centity_s& cent = fake->cent;
    cent.nextState.eType = ET_LOOP_FX;
    cent.nextState.un1.fxId = static_cast<uint8_t>(effectNum);
    for (int c = 0; c < 3; ++c)
        cent.pose.origin[c] = origin[c];
    CScr_SetFxAngles(directions, axis, cent.nextState.lerp.apos.trBase);
    cent.nextState.lerp.u.loopFx.cullDist = cullDist;
    cent.nextState.lerp.u.loopFx.period = period;
}

void CScr_BulletTracer()
{
    float start[3];
    float end[3];
    Scr_GetVector(0, start, CL);
    Scr_GetVector(1, end, CL);
    // The flag counts only when exactly three arguments were given, so that a missing one is not
    // read.
    const bool force = Scr_GetNumParam(CL) == 3 && Scr_GetInt(2, CL) != 0;
    const float chance = cg_tracerchance ? cg_tracerchance->current.value : 0.0f;
    // The chance is scaled to the random number: 0.25 lets through draws below 8192. A forced
    // tracer skips the draw, so it does not advance the random sequence.
    if (force || static_cast<float>(Q_rand()) < 32768.0f * chance)
        CG_SpawnTracer(0, start, end);
}

// ---- water, sun and fog -----------------------------------------------------------------------------------

void CScr_WaterPlop()
{
    if (Scr_GetNumParam(CL) != 4)
    {
        Scr_Error(CL, "waterplop() called with wrong params.\n", false);
        return;
    }
    const int localClientNum = CScr_ReadLocalClientParam(0);
    float origin[3];
    Scr_GetVector(1, origin, CL);
    CG_ParseWaterPlopCommand(localClientNum, origin, Scr_GetInt(2, CL), Scr_GetFloat(3, CL));
}

void CScr_GetWaterHeight()
{
    float point[3];
    Scr_GetVector(0, point, CL);
    Scr_AddFloat(R_WaterSimulationGetHeight(point), CL);
}

void CScr_StartWaterSheetFX()
{
    const int localClientNum = CScr_ReadLocalClientParam(0);
    CG_StartWaterSheetFX(localClientNum, Scr_GetInt(1, CL));
}

void CScr_StopWaterSheetFX()
{
    Scr_GetInt(0, CL);
    CG_StopWaterSheetFX(0);
}

void CScr_EnableWaterSheetFX()
{
    // Any nonzero number turns the dvar on, negative ones included.
    Dvar_SetBoolByName("r_waterSheetingFX_enable", Scr_GetInt(0, CL) != 0);
}

void CScr_SetSunLight()
{
    const float light[3] = {Scr_GetFloat(0, CL), Scr_GetFloat(1, CL), Scr_GetFloat(2, CL)};
    R_SetSunLightOverride(light);
}

void CScr_ResetSunLight()
{
    if (Scr_GetNumParam(CL) != 0)
    {
        Scr_Error(CL, "Incorrect number of parameters\n", false);
        return;
    }
    R_ResetSunLightOverride();
}

void CScr_SetVolumetricFog()
{
    if (Scr_GetNumParam(CL) != 8)
    {
        Scr_Error(
            CL,
            "Incorrect number of parameters\nUSAGE: setVolFog(<startDist>, <halfwayDist>, <halfwayHeight>, "
            "<baseHeight>, <red>, <green>, <blue>, <transition time>)\n",
            false);
        return;
    }
    const float startDist = Scr_GetFloat(0, CL);
    const float halfwayDist = Scr_GetFloat(1, CL);
    const float halfwayHeight = Scr_GetFloat(2, CL);
    const float baseHeight = Scr_GetFloat(3, CL);
    const float color[3] = {Scr_GetFloat(4, CL), Scr_GetFloat(5, CL), Scr_GetFloat(6, CL)};
    const float transitionSeconds = Scr_GetFloat(7, CL);
    if (startDist < 0.0f)
    {
        Scr_Error(CL, "setExpFog: startDist must be greater or equal to 0", false);
        return;
    }
    // This check has to come before the division by halfwayDist below.
    if (halfwayDist <= 0.0f)
    {
        Scr_Error(CL, "setVolFog: halfwayDist must be greater than 0", false);
        return;
    }
    if (halfwayHeight < 0.0f)
    {
        Scr_Error(CL, "setVolFog: halfwayHeight must be greater or equal to 0", false);
        return;
    }
    const float distanceDensity = 1.0f / halfwayDist;
    // A halfway height below 1 turns the density by height off instead of dividing by a tiny
    // number or zero: 0.5 gives 0, while 4 gives 0.25.
    const float heightDensity = halfwayHeight >= 1.0f ? 1.0f / halfwayHeight : 0.0f;
    unsigned char bytes[3];
    // Each colour is rounded to the nearest step of 255: 0.5 gives 128 and 1.0 gives 255. The mask
    // keeps the low eight bits and does not clamp, so 2.0 gives 510 and ends as 254.
    for (int c = 0; c < 3; ++c)
        bytes[c] = static_cast<unsigned char>(SaturatingFloor(255.0f * color[c] + 0.5f) & 0xFF);
    const float transitionMsec = transitionSeconds * 1000.0f;
    // The ends and NaN are sorted out first because casting a float outside the int range is
    // undefined. The cast drops the fraction, unlike RoundedMsec: 1.9 milliseconds become 1.
    const int transition = std::isnan(transitionMsec)         ? 0
                           : transitionMsec >= 2147483648.0f  ? INT_MAX
                           : transitionMsec <= -2147483648.0f ? INT_MIN
                                                              : static_cast<int>(transitionMsec);
    // The fog's values are handed over before the switch, which starts at the current client time
    // and carries the transition in milliseconds.
    R_SetFogFromServer(startDist, bytes[0], bytes[1], bytes[2], distanceDensity, heightDensity, baseHeight);
    R_SwitchFog(1, cgArray[0].time, transition);
}
