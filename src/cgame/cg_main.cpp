// The client game's start-up for one local client when a level's game state arrives, and its shutdown
// when the client leaves the level. The order is fixed: later steps read what earlier ones built.
#include "cgame/cg_main.h"

#include "game/g_configstring_index.h"

#include "aim_assist/aim_assist.h"
#include "aim_assist/aim_target.h"
#include "anim/dobj.h"
#include "anim/xanim.h"
#include "bgame/bg_animation.h"
#include "bgame/bg_clouds.h"
#include "bgame/bg_fire.h"
#include "bgame/bg_local.h"
#include "bgame/bg_vehicle_anim.h"
#include "bgame/bg_weapons_def.h"
#include "bgame/bgame.h"
#include "cgame/cg_animtree.h"
#include "cgame/cg_ents.h"
#include "cgame/cg_event.h"
#include "cgame/cg_localents.h"
#include "cgame/cg_main_services.h"
#include "cgame/cg_predict.h"
#include "client/cl_input.h"
#include "client/client.h"
#include "core/cmd.h"
#include "core/com_config.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/common.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "effects/fx_cgame.h"
#include "game/g_server.h"
#include "game_physics/phys_cgame.h"
#include "game_script/game_script.h"
#include "hud/hud_cgame.h"
#include "platform/wii_zapper.h"
#include "render/r_cgame.h"
#include "render/render.h"
#include "script/scr_array.h"
#include "script/scr_gamevars.h"
#include "script/scr_load.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "sound/snd_cgame.h"
#include "sound/sound.h"
#include "ui/ui.h"
#include "ui/ui_cgame.h"
#include "ui/ui_menus.h"

#include <cstring>

cg_level_t cg_level;

namespace
{
constexpr const char* GAME_VERSION = "brv-sp";
// A DObj created afresh takes its model position anew.
constexpr float ENTITY_ORIGIN_UNSET = 131072.0f;

bool s_worldLoaded; // the world loads once until local client 0 shuts down

bool SvRunning()
{
    const dvar_s* dvar = Dvar_FindVar("sv_running");
    return dvar && dvar->current.enabled;
}

// Starts a client-script callback with the local client number, when the label was found.
void CG_RunLocalClientCallback(int handle, int localClientNum)
{
    if (!handle)
        return;
    Scr_AddInt(localClientNum, SCRIPTINSTANCE_CLIENT);
    Scr_FreeThread(Scr_ExecThread(SCRIPTINSTANCE_CLIENT, handle, 1), SCRIPTINSTANCE_CLIENT);
}

// The short map name: "maps/" and the extension stripped from the world file name.
void ShortMapName(const char* mapname, char* out, int size)
{
    const char* start = std::strlen(mapname) > 5 ? mapname + 5 : "";
    int len = 0;
    for (; start[len] && start[len] != '.' && len < size - 1; ++len)
        out[len] = start[len];
    out[len] = 0;
}

void RegisterEarlyMedia()
{
    cgMedia.whiteMaterial = Material_RegisterHandle("white", 3);
    cgMedia.cinematicMaterial = Material_RegisterHandle("cinematic", 3);
    cgMedia.friendlyFireMaterial = Material_RegisterHandle("hudfriendlyfire", 3);
    cgMedia.smallDevFont = CL_RegisterFont("fonts/smallDevFont", 1);
    cgMedia.bigDevFont = CL_RegisterFont("fonts/bigDevFont", 1);
    Material_RegisterHandle("net_disconnect", 3);
    cgMedia.nightVisionOverlay = Material_RegisterHandle("nightvision_overlay_goggles", 3);
    cgMedia.hudDpadArrow = Material_RegisterHandle("hud_dpad_arrow", 3);
    cgMedia.ammoCounterBullet = Material_RegisterHandle("ammo_counter_bullet", 3);
    cgMedia.ammoCounterBeltBullet = Material_RegisterHandle("ammo_counter_beltbullet", 3);
    cgMedia.ammoCounterRifleBullet = Material_RegisterHandle("ammo_counter_riflebullet", 3);
    cgMedia.ammoCounterRocket = Material_RegisterHandle("ammo_counter_rocket", 3);
    cgMedia.ammoCounterShotgunShell = Material_RegisterHandle("ammo_counter_shotgunshell", 3);
    cgMedia.textDecodeCharacters = Material_RegisterHandle("decode_characters", 3);
    cgMedia.textDecodeCharactersGlow = Material_RegisterHandle("decode_characters_glow", 3);
    for (const char* name : {"killicondied", "killiconcrush", "killiconfalling", "killiconsuicide",
                             "killiconheadshot", "killiconmelee"})
        Material_RegisterHandle(name, 3);
}
} // namespace

void CG_InitDof(GfxDepthOfField* dof)
{
    dof->nearStart = 0.0f;
    dof->nearEnd = 0.0f;
    dof->farStart = 5000.0f;
    dof->farEnd = 5000.0f;
    dof->nearBlur = 6.0f;
    dof->farBlur = 0.0f;
}

void CG_ClearVariousServerCommands(int localClientNum)
{
    if (localClientNum == 0)
        SND_FadeIn();
    CG_Fade(localClientNum, 0, 0, 0, 0, 0, 0);
    CG_ClearBlur(localClientNum);
    CG_ClearBurn(localClientNum);
    CG_AlterTimescale(localClientNum, 0, 1.0f, 1.0f);
    cgArray[localClientNum].deadquoteStartTime = 0;
}

void CG_InitLevelStruct()
{
    cg_level = {};
}

void CG_InitVote(int localClientNum) {}

void CG_RestartSmokeGrenades(int localClientNum) {}

void CG_InitViewDimensions(int localClientNum)
{
    cgs_t& cgs = cgsArray[localClientNum];
    cgs.viewX = 0;
    cgs.viewY = 0;
    CL_GetScreenDimensions(&cgs.viewWidth, &cgs.viewHeight, &cgs.viewAspect);
    CG_InitViewDefaults();
}

void CG_InitEntities(int localClientNum)
{
    for (int i = 0; i < CG_MAX_ENTITIES; ++i)
        cg_entitiesArray[localClientNum][i].pose.localClientNum = static_cast<uint8_t>(localClientNum);
    std::memset(cg_fakeEntitiesArray[localClientNum], 0, sizeof(cg_fakeEntitiesArray[localClientNum]));
    CG_InitFakeEntities(localClientNum);
    cgArray[localClientNum].predictedPlayerEntity.pose.localClientNum = static_cast<uint8_t>(localClientNum);
}

void CG_FreeWeapons(int localClientNum)
{
    weaponInfo_s* infos = cg_weaponsArray[localClientNum];
    const int count = static_cast<int>(BG_GetNumWeapons());
    for (int index = 1; index < count && index < CG_MAX_WEAPON_INFOS; ++index)
    {
        Com_SafeClientDObjFree(CG_WeaponDObjHandle(index), localClientNum);
        if (infos[index].tree)
        {
            XAnimFreeTree(infos[index].tree, nullptr, SCRIPTINSTANCE_CLIENT);
            infos[index].tree = nullptr;
        }
    }
    std::memset(infos, 0, sizeof(weaponInfo_s) * CG_MAX_WEAPON_INFOS);
}

XModel* CG_GetXModel(const char* name)
{
    return R_RegisterModel(name);
}

DObj_s* CG_GetDObj(int handle, int localClientNum)
{
    return Com_GetClientDObj(handle, localClientNum);
}

void CG_CreateDObj(DObjModel_s* models, uint16_t numModels, XAnimTree_s* tree, int handle, int localClientNum,
                   clientInfo_t* ci)
{
    Com_ClientDObjCreate(models, numModels, tree, handle, localClientNum);
    if (ci->clientNum >= 0 && ci->clientNum < CG_MAX_ENTITY_NUMBERS)
    {
        float* origin = cg_entityOriginArray[localClientNum][ci->clientNum];
        origin[0] = origin[1] = origin[2] = ENTITY_ORIGIN_UNSET;
    }
}

unsigned int CG_GetWeaponAttachBone(clientInfo_t* ci, weapType_t type)
{
    const char* bone;
    if (type == WEAPTYPE_GRENADE || type == WEAPTYPE_MINE)
        bone = "tag_inhand";
    else
    {
        const dvar_s* dvar = Dvar_FindVar(ci->leftHandGun ? "cg_weaponleftbone" : "cg_weaponrightbone");
        bone = dvar ? dvar->current.string : (ci->leftHandGun ? "tag_weapon_left" : "tag_weapon_right");
    }
    return SL_FindString(bone, SCRIPTINSTANCE_SERVER);
}

uint16_t CG_AttachWeapon(DObjModel_s* models, uint16_t numModels, clientInfo_t* ci)
{
    if (!ci->iDObjWeapon)
        return numModels;
    const WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(ci->iDObjWeapon));
    if (!ci->hideWeapon)
    {
        models[numModels].model = def->worldModel[ci->weaponModel & 15];
        models[numModels].boneName = static_cast<uint16_t>(CG_GetWeaponAttachBone(ci, def->weapType));
        models[numModels].ignoreCollision = false;
        ++numModels;
    }
    if (def->worldKnifeModel && ci->usingKnife)
    {
        models[numModels].model = def->worldKnifeModel;
        models[numModels].boneName =
            static_cast<uint16_t>(SL_FindString("tag_inhand", SCRIPTINSTANCE_SERVER));
        models[numModels].ignoreCollision = false;
        ++numModels;
    }
    return numModels;
}

void* Hunk_AllocXAnimClient(int size)
{
    return Hunk_AllocLowAlignInternal(size, CG_XANIM_ALIGN);
}

void CG_Init(int localClientNum, int serverMessageNum, int serverCommandSequence, int clientNum)
{
    const bool svRunning = SvRunning();
    const bool host = CL_IsClientSplitscreenHost(localClientNum);
    cg_s* cgameGlob = &cgArray[localClientNum];
    cgs_t* cgs = &cgsArray[localClientNum];

    // Nothing survives from the previous level but the vehicle infos and the allocation.
    *cgs = {};
    *cgameGlob = {};
    cgDC[localClientNum] = {};
    cgDC[localClientNum].localClientNum = localClientNum;
    std::memset(cg_entitiesArray[localClientNum], 0, sizeof(centity_s) * CG_MAX_ENTITIES);
    std::memset(cg_weaponsArray[localClientNum], 0, sizeof(weaponInfo_s) * CG_MAX_WEAPON_INFOS);
    // The compass pings, overhead fades, player details, depth of field and server-command state clear.
    CG_ClearCompassPingData();
    CG_ClearOverheadFade();
    CG_ClearPlayerDetails();
    CG_InitDof(&cgameGlob->refdef.dof);
    CG_ClearVariousServerCommands(localClientNum);
    // The first client starts the physics, the ragdolls and the client game's sound.
    if (localClientNum == 0)
    {
        Phys_Init();
        Ragdoll_Init();
        SND_CgInit();
    }
    if (CL_IsClientHosting(localClientNum))
        CG_InitLevelStruct();
    // The client's own number, its view model's pose, its stance and its objective text.
    cgameGlob->localClientNum = localClientNum;
    cgameGlob->viewModelPose.eType = ET_EVENTS;
    cgameGlob->viewModelPose.localClientNum = static_cast<uint8_t>(localClientNum);
    CL_SetStance(localClientNum, CL_STANCE_STAND);
    CL_SetADS(localClientNum, false);
    cgameGlob->objectiveText[0] = 0;
    // The shared animation code's callbacks on the client side.
    bgs_t& bgsRef = cgameGlob->bgs;
    bgsRef.animScriptData.soundAlias = Com_FindSoundAlias;
    bgsRef.animScriptData.playSoundAlias = CG_PlayAnimScriptSoundAlias;
    bgsRef.GetXModel = CG_GetXModel;
    bgsRef.CreateDObj = CG_CreateDObj;
    bgsRef.AttachWeapon = CG_AttachWeapon;
    bgsRef.GetDObj = CG_GetDObj;
    bgsRef.SafeDObjFree = Com_SafeClientDObjFree;
    bgsRef.AllocXAnim = Hunk_AllocXAnimClient;
    bgsRef.anim_user = 0;
    // What the client was given on connecting: its number, the HUD, the snapshot and command sequences.
    cgameGlob->clientNum = clientNum;
    cgameGlob->drawHud = 1;
    Dvar_SetBoolByName("r_grassEnable", true);
    cgameGlob->currTarget = nullptr;
    cgameGlob->lastHealthLerpDelay = 1;
    cgs->processedSnapshotNum = serverMessageNum;
    cgs->serverCommandSequence = serverCommandSequence;
    // The server info, the module's info, the objectives, markers and targets from the config strings.
    CG_ParseServerInfo(localClientNum);
    CG_ParseBrvInfo(localClientNum);
    CG_ParseAllObjectives(localClientNum);
    CG_ParseAllMarkers(localClientNum);
    CG_ParseAllTargets(localClientNum);
    // 12-32 run inside a remote screen update: the render thread keeps the loading screen alive. An error
    // on the way ends it too.
    R_BeginRemoteScreenUpdate();
    struct RemoteScreenUpdate
    {
        bool open = true;
        ~RemoteScreenUpdate()
        {
            if (open)
            {
                bgs = nullptr;
                R_EndRemoteScreenUpdate();
            }
        }
    } remoteUpdate;
    UI_LoadIngameMenus(localClientNum);
    SCR_UpdateLoadScreen();
    RegisterEarlyMedia();
    CG_AntiBurnInHUD_RegisterDvars();
    CG_InitConsoleCommands();
    CG_InitViewDimensions(localClientNum);
    // Client and server must run the same game.
    const char* gameName = CL_GetConfigString(localClientNum, CS_GAME_VERSION);
    if (std::strcmp(gameName, GAME_VERSION) != 0)
        Com_Error(ERR_DROP,
                  "\x15"
                  "Client/Server game mismatch: %s/%s",
                  GAME_VERSION, gameName);
    // The loading screen moves on; without a server the mantle and vehicle animations are made here.
    SCR_UpdateLoadScreen();
    if (!svRunning)
        Mantle_CreateAnims(Hunk_AllocXAnimClient);
    VehAnim_Init();
    cgs->localServer = svRunning;
    if (bg_lastParsedWeaponIndex == 0)
    {
        Com_SetWeaponInfoMemory(2);
        BG_ClearWeaponDef();
    }
    CG_SetupWeaponDef(localClientNum);
    CG_Veh_Init(localClientNum);
    // Scripts and anim trees.
    if (host)
    {
        if (!svRunning)
            CGScr_LoadScriptsAndAnims();
        Scr_InitSystem(SCRIPTINSTANCE_CLIENT, 1);
        Scr_SetLoading(1, SCRIPTINSTANCE_CLIENT);
        Scr_AllocGameVariable(SCRIPTINSTANCE_CLIENT);
        CGScr_LoadClientScriptsAndAnims();
        Scr_SetLoading(0, SCRIPTINSTANCE_CLIENT);
    }
    if (!host || svRunning)
        CGScr_LoadAnimTrees();
    CGScr_FindAnimTrees(localClientNum);
    // The level's player animations, anim-tree instances and cloud setup.
    char mapName[64];
    ShortMapName(cgs->mapname, mapName, sizeof(mapName));
    bgs = &cgameGlob->bgs;
    BG_LoadAnim(mapName);
    CG_LoadAnimTreeInstances(localClientNum);
    CG_LoadCloudSetup(mapName);
    // Without a local server, the server's scripts go and the script constants and penetration table load here.
    if (localClientNum == 0 && !svRunning)
        Scr_FreeScripts(SCRIPTINSTANCE_SERVER, 1);
    if (!cgs->localServer)
    {
        GScr_LoadConsts();
        BG_LoadPenetrationDepthTable();
    }
    // The collision map before the world.
    CG_LoadingString(localClientNum, "collision map");
    CL_CM_LoadMap(cgs->mapname);
    Menu_Setup(&cgDC[localClientNum]);
    CG_LoadingString(localClientNum, "graphics");
    if (!s_worldLoaded)
    {
        CG_LoadingString(localClientNum, cgs->mapname);
        const int checksum = LoadWorld(cgs->mapname);
        s_worldLoaded = true;
        const dvar_s* mapcrc = Dvar_FindVar("mapcrc");
        if (!cgs->localServer && mapcrc && checksum != mapcrc->current.integer)
            Com_Error(ERR_DROP, "MP_MAPDIFFERSFROMSERVER");
    }
    // The effects, the map's entities, the level's graphics and the HUD menus.
    CG_LoadingString(localClientNum, "game media");
    FX_InitSystem(localClientNum);
    SCR_UpdateLoadScreen();
    G_LoadMapEntity();
    CG_RegisterGraphics(localClientNum, mapName);
    CG_LoadingString(localClientNum, "clients");
    CG_LoadHudMenu(localClientNum);
    CG_InitEntities(localClientNum);
    // A new level reports its first bad event index and item-list overflow anew.
    CG_ResetEventIndexWarnings();
    CG_ResetItemListWarning();
    CG_InitLocalEntities(localClientNum);
    DynEntCl_InitEntities(localClientNum);
    CG_InitVisionSets(localClientNum);
    // Streaming starts and loading ends: config values, the compass's north, the models and the fog.
    R_StreamAllocThreadAndMemory(0.25f);
    cgameGlob->isLoading = false;
    CG_SetConfigValues(localClientNum);
    CG_LoadingString(localClientNum, "");
    CG_NorthDirectionChanged(localClientNum);
    CL_FinishLoadingModels();
    CG_ParseFog(localClientNum);
    R_WaterSimulationRestart();
    R_InitPrimaryLights(cgameGlob->refdef.primaryLights);
    CL_SetADS(localClientNum, false);
    AimTarget_Init(localClientNum);
    AimAssist_Init(localClientNum);
    CG_InitVote(localClientNum);
    Flame_Init_DVars();
    // The remote screen update ends: the render thread gives back the loading screen.
    remoteUpdate.open = false;
    bgs = nullptr;
    R_EndRemoteScreenUpdate();
    // Fire, then the client scripts' structs and level.
    if (localClientNum == 0)
        BG_InitFire();
    CG_InitClientFire(localClientNum);
    if (host)
    {
        CScr_LoadStructs();
        CScr_LoadLevel();
    }
    CG_RunLocalClientCallback(cg_scr_data.localclientconnect, localClientNum);
    // Each insertion goes to the front: the gesture bindings run first.
    if (Wii_ZapperIsEnabled())
    {
        Cbuf_InsertText(0, "exec buttons_zapper_sp\n");
        Cbuf_InsertText(0, "exec gestures_zapper\n");
    }
    // The map entity's text is no longer needed; the scorch and sidebar textures start.
    G_FreeMapEntity();
    R_InitTerrainScorchTextures();
    R_InitSidebarTextures();
}

void CG_Shutdown(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    CG_ClearPredictionCollisionCache();
    if (localClientNum == 0)
    {
        R_TrackStatistics(nullptr);
        SND_CgShutdown();
        s_worldLoaded = false;
        Mantle_ShutdownAnims();
    }
    CG_StopAllRumbles(localClientNum);
    CG_FreeWeapons(localClientNum);
    CG_FreeClientDObjInfo(localClientNum);
    CG_FreeEntityDObjInfo(localClientNum);
    if (localClientNum == 0)
    {
        Com_FreeWeaponInfoMemory(2);
        Ragdoll_Shutdown();
        BG_ShutdownFire();
    }
    R_StreamFreeThreadAndMemory();
    CG_ShutdownEntities(localClientNum);
    CG_ShutdownEntity(localClientNum, &cgameGlob->predictedPlayerEntity);
    FX_KillAllEffects(localClientNum);
    FX_ShutdownSystem(localClientNum);
    DynEntCl_Shutdown(localClientNum);
    CG_ShutdownFakeEntities(localClientNum);
    CG_FreeAnimTreeInstances(localClientNum);
    CG_RunLocalClientCallback(cg_scr_data.localclientdisconnect, localClientNum);
    if (CL_IsClientSplitscreenHost(localClientNum))
    {
        Scr_ShutdownSystem(SCRIPTINSTANCE_CLIENT, 1, 0);
        CScr_FreeScripts();
        Scr_FreeScripts(SCRIPTINSTANCE_CLIENT, 1);
        Scr_ShutdownGameStrings(SCRIPTINSTANCE_CLIENT);
        Scr_FreeEntityList(SCRIPTINSTANCE_CLIENT);
        if (!cgsArray[localClientNum].localServer)
            Scr_ShutdownGameStrings(SCRIPTINSTANCE_SERVER);
        // The handles point into the program just freed: a client game that fails before the next
        // level's scripts load shuts down again and must start none of them.
        cg_scr_data = {};
    }
    cgameGlob->nextSnap = nullptr;
    *cgameGlob = {};
    CG_ClearCompassPingData();
    CG_ShutdownConsoleCommands();
}

#ifdef BRANDVELL_TEST_HOOKS
void CG_ResetForTest()
{
    s_worldLoaded = false;
}
#endif
