// The level restarted in place on the server: everything of the old run is dropped (effects, local
// entities, animation state, client-only entities, script state), the level's assets stay, and the HUD
// comes back to its start values. The next snapshot is taken as a new first one.
#include "bgame/bg_fire.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_fullscreen_fx.h"
#include "cgame/cg_localents.h"
#include "cgame/cg_main.h"
#include "cgame/cg_main_services.h"
#include "cgame/cg_map_restart_services.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_scripts.h"
#include "cgame/cg_servercmd_services.h"
#include "cgame/cg_servercmds.h"
#include "cgame/cg_services.h"
#include "cgame/cg_spawn.h"
#include "client/cl_input.h"
#include "client/cl_parse.h"
#include "client/client.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "effects/effects.h"
#include "effects/fx_cgame.h"
#include "game/g_spawn_vars.h"
#include "render/r_cgame.h"
#include "script/scr_gamevars.h"
#include "script/scr_vm.h"
#include "sound/sound.h"

#include <cstring>

namespace
{
constexpr scriptInstance_t CL = SCRIPTINSTANCE_CLIENT;
constexpr int CHANNEL_CLIENT = 14;
constexpr int CS_OBJECTIVES_FIRST = 275;
constexpr int OBJECTIVE_COUNT = 16;

void RestartClientScripts()
{
    Scr_ShutdownSystem(CL, 1, 0);
    Scr_InitSystem(CL, 1);
    Scr_SetLoading(1, CL);
    Scr_AllocGameVariable(CL);
    CScr_LoadStructs();
    CScr_LoadLevel();
    Scr_SetLoading(0, CL);
    if (cg_scr_data.maprestart)
        Scr_FreeThread(Scr_ExecThread(CL, cg_scr_data.maprestart, 0), CL);
}
} // namespace

void CG_MapRestart(int localClientNum, int savepersist, bool loadsavegame)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    // The hint, health and stream states restart.
    if (cg_showmiss && cg_showmiss->current.integer)
        Com_Printf(CHANNEL_CLIENT, "CG_MapRestart\n");
    cgameGlob->cursorHintFade = 0;
    cgameGlob->lastHealthLerpDelay = 1;
    cgameGlob->geomStreamDone = false;
    // The level's client-side entities, models, lights, streams and effects start again.
    CG_InitLocalEntities(localClientNum);
    DynEntCl_InitEntities(localClientNum);
    CG_ClearAnimTreeInstances(localClientNum);
    CG_FreeClientDObjInfo(localClientNum);
    CG_FreeEntityDObjInfo(localClientNum);
    R_InitPrimaryLights(cgameGlob->refdef.primaryLights);
    R_GeomStreamNotifyLevelRestart();
    FX_KillAllEffects(localClientNum);
    FX_InitSystem(localClientNum);
    // The effects were all killed: no effect entity keeps a handle to one.
    for (int entnum = 0; entnum < CG_MAX_ENTITIES; ++entnum)
    {
        centity_s& cent = cg_entitiesArray[localClientNum][entnum];
        if (cent.nextState.eType != ET_FX && cent.nextState.eType != ET_LOOP_FX)
            continue;
        if (!UniqueHandleToEffect(localClientNum, cent.pose.fx.effect))
            continue;
        cent.pose.fx.effect = 0;
        cent.pose.fx.triggerTime = 0;
    }
    // The vision-set consumers do nothing in this game; the death vision goes off.
    CG_DisableDeathVision(localClientNum);
    // The restart is marked, the sound restarts and the view's damage, stance and notify lines clear.
    cgameGlob->mapRestart = 1;
    SND_MapRestart();
    cgameGlob->v_dmg_time = 0;
    std::memset(cgameGlob->viewDamage, 0, sizeof(cgameGlob->viewDamage));
    cgameGlob->bgs.clientinfo[0].stanceTransitionTime = 0;
    Con_ClearNotify(localClientNum);
    if (clients)
        std::memset(clients[localClientNum].cmds, 0, sizeof(clients[localClientNum].cmds));
    // The view goes back to first person with the HUD on, standing and not aiming down the sight.
    if (cg_thirdPerson)
        Dvar_SetInt(cg_thirdPerson, 0);
    if (hud_drawHUD)
        Dvar_SetBool(hud_drawHUD, true);
    CL_SetStance(localClientNum, CL_STANCE_STAND);
    CL_SetADS(localClientNum, false);
    // Without saved state to keep, the script's and the UI's menus close.
    if (!savepersist)
    {
        CG_CloseScriptMenu(localClientNum, false);
        UI_CloseAllMenus(localClientNum);
    }
    // The objective text clears and the client's clock follows the server's again.
    cgameGlob->objectiveText[0] = 0;
    CL_SyncTimes(localClientNum);
    CG_StopAllRumbles(localClientNum);
    G_LoadMapEntity();
    // A saved game brings its own client-only entities and script state.
    if (!loadsavegame)
    {
        CG_InitFakeEntities(localClientNum);
        if (CL_IsClientSplitscreenHost(localClientNum))
            RestartClientScripts();
        if (cg_scr_data.localclientconnect)
        {
            Scr_AddInt(localClientNum, CL);
            Scr_FreeThread(Scr_ExecThread(CL, cg_scr_data.localclientconnect, 1), CL);
        }
    }
    // The first client's flames and fire restart, then the client's own fire.
    if (localClientNum == 0)
    {
        Flame_Init();
        BG_ResetFire();
    }
    CG_InitClientFire(localClientNum);
    CG_ResetWeaponAnimTrees(localClientNum, &cgameGlob->predictedPlayerState);
    // A loaded game's client data returns; the objectives and the full-screen effects follow the level.
    if (loadsavegame)
        CL_RestoreClientData(localClientNum);
    for (int i = 0; i < OBJECTIVE_COUNT; ++i)
        CG_ParseObjectiveChange(localClientNum, CS_OBJECTIVES_FIRST + i);
    CG_ResetFullscreenFX(localClientNum);
    G_FreeMapEntity();
}
