// The level values the server publishes as config strings, turned into client and renderer settings.
#include "cgame/cg_local.h"

#include "cgame/cg_server_dvar.h"
#include "cgame/cg_servercmd_services.h"
#include "cgame/cg_servercmds.h"
#include "client/cl_parse.h"
#include "client/client.h"
#include "core/com_names.h"
#include "core/com_parse.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/files.h"
#include "core/info_string.h"
#include "core/q_shared.h"
#include "effects/effects.h"
#include "game/g_configstring_index.h"
#include "render/render.h"
#include "ui/ui.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Indexed by surface type, then by kind: 0 is the jeep's effect, 1 the tank's.
// CG_InitTreadmarkEffects fills six surfaces and leaves the others null, so a reader has to expect
// a null entry.
const FxEffectDef* cg_treadmarkEffects[CG_TREADMARK_SURFACE_TYPES][CG_TREADMARK_KINDS];

namespace
{

// Turns a colour channel written as 0 to 1 into a byte. Adding 0.5 before floor rounds to the
// nearest step: "0.5" gives 127.5 + 0.5 = 128. An empty token reads as 0.
unsigned char ColorByte(const char* token)
{
    const double value = floor(atof(token) * 255.0 + 0.5);
    // The clamp comes before the cast because converting a double outside the byte range is
    // undefined: "1.2" gives 306 and ends as 255.
    return static_cast<unsigned char>(value < 0.0 ? 0.0 : (value > 255.0 ? 255.0 : value));
}
} // namespace

bool CG_IsPlainFileName(const char* name)
{
    return Com_IsSafeName(name, COM_NAME_PLAIN);
}

void CG_ParseServerInfo(int localClientNum)
{
    cgs_t* cgs = &cgsArray[localClientNum];
    const char* info = CL_GetConfigString(localClientNum, CS_SERVERINFO);
    I_strncpyz(cgs->szHostName, Info_ValueForKey(info, "sv_hostname"), sizeof(cgs->szHostName));
    I_strncpyz(cgs->gametype, Info_ValueForKey(info, "g_gametype"), sizeof(cgs->gametype));
    // With a local server the variable is left alone; a client of a remote server takes the game
    // type from the info string.
    if (!cgs->localServer)
        Dvar_SetStringByName("g_gametype", cgs->gametype);
    cgs->maxclients = atoi(Info_ValueForKey(info, "sv_maxclients"));
    Com_GetBspFilename(cgs->mapname, sizeof(cgs->mapname), Info_ValueForKey(info, "mapname"));
}

void CG_ParseBrvInfo(int localClientNum)
{
    if (cgsArray[localClientNum].localServer)
        return;
    // Keys and values are paired by index, and the first empty key ends the list, so a gap would
    // hide the entries after it.
    for (int i = 0; i < MAX_CONFIG_DVARS; ++i)
    {
        const char* name = CL_GetConfigString(localClientNum, CS_CONFIG_KEYS + i);
        if (!*name)
            return;
        CG_SetClientDvarFromServer(name, CL_GetConfigString(localClientNum, CS_CONFIG_VALUES + i));
    }
}

// The fog string is an info string keyed by client number, so each client can have its own fog.
void CG_ParseFog(int localClientNum)
{
    const cg_s* cg = &cgArray[localClientNum];
    char value[BIG_INFO_KEY];
    I_strncpyz(value,
               Info_ValueForKey(CL_GetConfigString(localClientNum, CS_FOGVARS), va("%i", cg->clientNum)),
               sizeof(value));
    const char* p = value;
    const float start = static_cast<float>(atof(Com_Parse(&p)));
    const char* token = Com_Parse(&p);
    // A lone number means fog off, and that number is then the transition time, not a distance:
    // "2000" switches fog off over 2000.
    if (!*token)
    {
        R_SwitchFog(0, cg->time, static_cast<int>(start));
        return;
    }
    // Each Com_Parse call moves p on, so these reads must keep the string's order. Folded into the
    // arguments of one call, they would run in an unspecified order.
    const float density = static_cast<float>(atof(token));
    const float heightDensity = static_cast<float>(atof(Com_Parse(&p)));
    const float baseHeight = static_cast<float>(atof(Com_Parse(&p)));
    const unsigned char r = ColorByte(Com_Parse(&p));
    const unsigned char g = ColorByte(Com_Parse(&p));
    const unsigned char b = ColorByte(Com_Parse(&p));
    const int transitionTime = atoi(Com_Parse(&p));
    R_SetFogFromServer(start, r, g, b, density, heightDensity, baseHeight);
    R_SwitchFog(1, cg->time, transitionTime);
}

void CG_ParseSunLight(int localClientNum)
{
    const char* str = CL_GetConfigString(localClientNum, CS_SUN_LIGHT);
    if (!*str)
    {
        R_ResetSunLightOverride();
        return;
    }
    // Zeroed first, so a component that sscanf cannot read stays 0.
    float light[3] = {};
    sscanf(str, "%g %g %g", &light[0], &light[1], &light[2]);
    R_SetSunLightOverride(light);
}

void CG_ParseSunDirection(int localClientNum)
{
    const char* str = CL_GetConfigString(localClientNum, CS_SUN_DIRECTION);
    if (!*str)
    {
        R_ResetSunDirectionOverride();
        return;
    }
    float from[3] = {};
    float to[3] = {};
    int times[2] = {};
    const int read = sscanf(str, "%g %g %g %g %g %g %d %d", &from[0], &from[1], &from[2], &to[0], &to[1],
                            &to[2], &times[0], &times[1]);
    // Exactly three numbers are a fixed direction. Other counts go to the interpolation, which
    // takes two directions and two times; whatever was not read is 0.
    if (read == 3)
        R_SetSunDirectionOverride(from);
    else
        R_LerpSunDirectionOverride(from, to, times[0], times[1]);
}

void CG_ParseCullDist(int localClientNum)
{
    R_SetCullDist(static_cast<float>(atof(CL_GetConfigString(localClientNum, CS_CULL_DIST))));
}

void CG_PrecacheScriptMenu(int localClientNum, int index)
{
    const char* name = CL_GetConfigString(localClientNum, index);
    if (!*name)
        return;
    // The name comes from the server, so it is checked before it is used to load a file.
    if (!CG_IsPlainFileName(name))
    {
        Com_Printf(CON_CHANNEL_CLIENT, "Script menu name '%s' is no plain file name\n", name);
        Com_Error(ERR_DROP,
                  "\x15"
                  "Could not load script menu file '%s'\n",
                  name);
    }
    if (!Load_ScriptMenu(localClientNum, name, 7))
        Com_Error(ERR_DROP,
                  "\x15"
                  "Could not load script menu file '%s'\n",
                  name);
}

void CG_RegisterServerMaterial(int localClientNum, int index)
{
    const char* name = CL_GetConfigString(localClientNum, index);
    if (*name)
        Material_RegisterHandle(name, 7);
}

// These five do nothing yet; CG_SetConfigValues calls them where the vision set strings would be
// applied.
void CG_VisionSetConfigString_Naked(int) {}
void CG_VisionSetConfigString_Night(int) {}
void CG_VisionSetConfigString_Vampire(int) {}
void CG_VisionSetConfigString_Berserker(int) {}
void CG_VisionSetConfigString_LastStand(int) {}

void CG_SetConfigValues(int localClientNum)
{
    CL_ParseMapCenter(localClientNum);
    CG_ParseCullDist(localClientNum);
    CG_NorthDirectionChanged(localClientNum);
    R_SwitchFog(0, cgArray[localClientNum].time, 0);
    for (int index = CS_SCRIPT_MENUS; index < CS_SCRIPT_MENUS + 32; ++index)
        CG_PrecacheScriptMenu(localClientNum, index);
    // One loop covers the status icons and 15 head icons, which relies on the two index blocks
    // being adjacent.
    for (int index = CS_STATUS_ICONS; index < CS_HEAD_ICONS + 15; ++index)
        Material_RegisterHandle(CL_GetConfigString(localClientNum, index), 7);
    // Starts at 1, so slot 0 is never registered here; slots 1 to 127 are.
    for (int index = CS_MATERIALS + 1; index < CS_MATERIALS + 128; ++index)
        CG_RegisterServerMaterial(localClientNum, index);
    CG_VisionSetConfigString_Naked(localClientNum);
    CG_VisionSetConfigString_Night(localClientNum);
    CG_VisionSetConfigString_Vampire(localClientNum);
    CG_VisionSetConfigString_Berserker(localClientNum);
    CG_VisionSetConfigString_LastStand(localClientNum);
}

// An empty text ends the loading state; a non-empty one starts it and is printed. The load screen
// is redrawn in both cases.
void CG_LoadingString(int localClientNum, const char* text)
{
    cgArray[localClientNum].isLoading = *text != 0;
    if (*text)
        Com_Printf(CON_CHANNEL_CLIENT, "LOADING... %s\n", text);
    SCR_UpdateLoadScreen();
}

// Clears the table first, so effect pointers from an earlier call do not survive.
void CG_InitTreadmarkEffects()
{
    memset(cg_treadmarkEffects, 0, sizeof(cg_treadmarkEffects));
    const FxEffectDef* tank = FX_Register("temp_effects/fx_tmp_tank_tred_test");
    const FxEffectDef* jeep = FX_Register("temp_effects/fx_tmp_jeep_tred_test");
    for (const int surface : {5, 6, 12, 14, 18, 19})
    {
        cg_treadmarkEffects[surface][0] = jeep;
        cg_treadmarkEffects[surface][1] = tank;
    }
}
