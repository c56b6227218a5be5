// The client game's frame: advances the clock, takes in the newest snapshots, predicts the local player,
// adds the entities, places the camera, feeds it to sound, effects, foliage and aim assist, and hands the
// frame to the HUD, which submits the scene.
#include "cgame/cg_frame.h"

#include "aim_assist/aim_assist.h"
#include "aim_assist/aim_target.h"
#include "anim/xanim_copy.h"
#include "bgame/bg_fire.h"
#include "bgame/bg_shock.h"
#include "bgame/bg_weapons_def.h"
#include "bgame/bg_wind.h"
#include "bgame/bgame.h"
#include "cgame/cg_local.h"
#include "cgame/cg_main_services.h"
#include "client/cl_console.h"
#include "client/cl_input.h"
#include "client/cl_parse.h"
#include "client/client.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/curve_manager.h"
#include "core/dvar.h"
#include "effects/fx_cgame.h"
#include "game_script/gscr_camera.h"
#include "hud/hud_cgame.h"
#include "ik/ik.h"
#include "platform/sys_services.h"
#include "render/r_cgame.h"
#include "render/r_draw2d.h"
#include "script/scr_vm.h"
#include "sound/snd_cgame.h"
#include "sound/sound.h"

namespace
{
constexpr int SNAPFLAG_NOT_ACTIVE = 0x2;
constexpr int KEYCATCH_LOCATION_SELECTION = 0x8;
constexpr int CON_CHANNEL_STREAMING = 14;
constexpr int CON_CHANNEL_WEAPON_WARNING = 17;
// Marks a cached tag index as not looked up; the player entity's tags are set to it before it is
// processed each frame.
constexpr unsigned char TAG_LOOK_AGAIN = 254;

// A dvar that is not registered reads as 0, so callers cannot tell a missing one from one set to
// 0.
int DvarInt(const char* name)
{
    const dvar_s* dvar = Dvar_FindVar(name);
    return dvar ? dvar->current.integer : 0;
}

// Profiling markers: nothing is recorded.
void PIXBeginNamedEvent(const char*) {}
void PIXEndNamedEvent() {}

// Clears the global animation context on every way out of the frame after it was pointed at this client.
struct FrameBgs
{
    explicit FrameBgs(bgs_t* own) { bgs = own; }
    // The pointer goes back to null, not to its former value, so two of these must not be nested.
    ~FrameBgs() { bgs = nullptr; }
};

// Only a number outside the weapon table is repaired; one in range is kept without asking whether
// the player holds it. The warning must be a format taking two integers, the bad number and the
// highest valid one.
void CheckWeaponSelect(unsigned int* select, const unsigned int* weaponBits, const char* warning)
{
    const unsigned int count = BG_GetNumWeapons();
    if (*select < count)
        return;
    Com_PrintWarning(CON_CHANNEL_WEAPON_WARNING, warning, *select, static_cast<int>(count) - 1);
    *select = 0;
    // The search starts at 1 because 0 means no weapon, and stops at 128, the bits held by four
    // 32-bit words. The lowest-numbered weapon held wins; with none held, the selection stays 0.
    for (unsigned int i = 1; i < count && i < 128; ++i)
    {
        // The upper bits of the number pick the word and the lower five the bit: weapon 37 is bit
        // 5 of word 1.
        if (weaponBits[i >> 5] & (1u << (i & 31)))
        {
            *select = i;
            return;
        }
    }
}

void UpdateGeomStreaming(cg_s* cgameGlob, int localClientNum)
{
    // Once streaming has been seen idle, this latch ends the work, so the server is told
    // "geomstreamdone" a single time for as long as the flag stays set.
    if (cgameGlob->geomStreamDone)
        return;
    if (R_GeomStreamIdle())
    {
        cgameGlob->geomStreamDone = true;
        SND_UnpauseAndFadeIn();
        R_StreamUpdateResume();
        CL_AddReliableCommand(localClientNum, "geomstreamdone");
        Com_Printf(CON_CHANNEL_STREAMING,
                   "Geometry streaming idle, game should be active or fading in from black\n");
    }
    else
    {
        // Until then this branch repeats each frame, so the fade and suspend calls must tolerate
        // being made again while already in effect.
        SND_FadeOutAndPause();
        R_StreamUpdateSuspend();
        Com_Printf(CON_CHANNEL_STREAMING, "Geometry streaming active, game should be at a black screen\n");
    }
}

void UpdateLocationSelection(cg_s* cgameGlob, int localClientNum)
{
    // This runs before the frame's prediction, so it acts on the predicted state left from
    // earlier. It also runs before CL_Input, so the key catcher is already right when input is
    // read.
    const playerState_s& ps = cgameGlob->predictedPlayerState;
    if (ps.locationSelectionInfo && !(ps.otherFlags & 0x2))
    {
        // The catcher's own state marks the change, so the selection is centred once on entering.
        // Without this test the cursor would jump back to the middle on every frame.
        if (!Key_IsCatcherActive(localClientNum, KEYCATCH_LOCATION_SELECTION))
        {
            Key_AddCatcher(localClientNum, KEYCATCH_LOCATION_SELECTION);
            cgameGlob->selectedLocation[0] = 0.5f;
            cgameGlob->selectedLocation[1] = 0.5f;
        }
    }
    else if (Key_IsCatcherActive(localClientNum, KEYCATCH_LOCATION_SELECTION))
    {
        // The removal call is given the catchers to keep, hence the complement: every bit but 0x8
        // stays.
        Key_RemoveCatcher(localClientNum, ~KEYCATCH_LOCATION_SELECTION);
        cgameGlob->selectedLocation[0] = 0.5f;
        cgameGlob->selectedLocation[1] = 0.5f;
    }
}
} // namespace

// Places the eye between the two snapshots, both of which must exist. With origins 100 and 110 on
// an axis and an interpolation of 0.25, the offset there is 102.5.
void CG_UpdateViewOffset(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[0];
    const float* s = cgameGlob->snap->ps.origin;
    const float* n = cgameGlob->nextSnap->ps.origin;
    for (int i = 0; i < 3; ++i)
        cgameGlob->refdef.viewOffset[i] = s[i] + cgameGlob->frameInterpolation * (n[i] - s[i]);
    // The eye height comes whole from the newer snapshot and is not interpolated, unlike the
    // origin.
    cgameGlob->refdef.viewOffset[2] += cgameGlob->nextSnap->ps.viewHeightCurrent;
    CL_ResetSkeletonCache(localClientNum);
}

void CG_UpdateThirdPerson(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[0];
    cgameGlob->renderingThirdPerson = DvarInt("cg_thirdPerson") != 0;
    // The flag can only turn third person on, whatever the dvar says. A missing next snapshot is
    // allowed here and leaves the dvar's choice.
    if (cgameGlob->nextSnap && (cgameGlob->nextSnap->ps.eFlags & 0x10000))
        cgameGlob->renderingThirdPerson = 1;
}

// Needs a next snapshot. Entities without an animated object are passed over; for the others the
// animation info is updated before their note tracks are processed, the same order
// CG_DrawActiveFrame keeps for the player's own object.
void CG_UpdateEntInfo(int localClientNum)
{
    PIXBeginNamedEvent("update ent info");
    cg_s* cgameGlob = &cgArray[0];
    const snapshot_s* snap = cgameGlob->nextSnap;
    for (int i = 0; i < snap->numEntities; ++i)
    {
        const entityState_s* es = CL_GetSnapshotEntity(snap, i);
        if (!es)
            continue;
        DObj_s* obj = Com_GetClientDObj(es->number, localClientNum);
        if (!obj)
            continue;
        CG_DObjUpdateInfo(cgameGlob, obj, 2);
        CG_ProcessClientNoteTracks(localClientNum, es->number);
    }
    PIXEndNamedEvent();
}

void CG_UpdateIKTiming(int localClientNum)
{
    PIXBeginNamedEvent("update ik timing");
    IK_UpdateTime(cgArray[0].predictedPlayerState.clientNum, cgArray[0].time);
    PIXEndNamedEvent();
}

void DumpAnims(int localClientNum)
{
    const int entnum = DvarInt("cg_dumpAnims");
    // A negative number turns the dump off, since 0 is a valid entity number. Nothing is dumped
    // while paused, when the same poses would only repeat.
    if (entnum < 0 || DvarInt("cl_paused"))
        return;
    // The player's own number shows the view model's animations in place of the body's.
    if (entnum == CG_GetClientNumForLocalClient(localClientNum))
    {
        CG_DisplayViewmodelAnim(localClientNum);
        return;
    }
    const DObj_s* obj = Com_GetClientDObj(entnum, localClientNum);
    if (!obj)
        return;
    char header[64];
    snprintf(header, sizeof(header), "client %i %i:\n", localClientNum, cgArray[0].time);
    DObjDisplayAnim(obj, header);
}

// With the draw log going to a file, each frame's predicted player state is written there too, its floats
// exact, so that two runs can be compared prediction for prediction.
static void CG_LogPredictedPlayerState(const playerState_s& ps)
{
    if (!R_DrawLogFileOpen())
        return;
    char line[512];
    // Nine significant digits are enough to give back any 32-bit float exactly. The casts only
    // make explicit the promotion to double that a variadic call performs.
    snprintf(line, sizeof(line),
             "predicted time=%d origin %.9g %.9g %.9g velocity %.9g %.9g %.9g angles %.9g %.9g %.9g "
             "pm_flags 0x%x weapon %u weaponstate %d",
             ps.commandTime, static_cast<double>(ps.origin[0]), static_cast<double>(ps.origin[1]),
             static_cast<double>(ps.origin[2]), static_cast<double>(ps.velocity[0]),
             static_cast<double>(ps.velocity[1]), static_cast<double>(ps.velocity[2]),
             static_cast<double>(ps.viewangles[0]), static_cast<double>(ps.viewangles[1]),
             static_cast<double>(ps.viewangles[2]), static_cast<unsigned>(ps.pm_flags), ps.weapon,
             ps.weaponstate);
    R_LogFileLine(line);
}

// Sets up a first view from the snapshots without adding entities, in the order the frame uses:
// the offset, then prediction, the view weapon's animation and the view values. Both snapshots
// must already be present, because CG_UpdateViewOffset reads them without a test.
void CG_InitView(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[0];
    CG_UpdateThirdPerson(localClientNum);
    CG_UpdateViewOffset(localClientNum);
    CG_PredictPlayerState(localClientNum);
    CG_UpdateViewWeaponAnim(localClientNum);
    // The view weapon's animation was updated with the predicted weapon still in place; the view
    // values are worked out with weapon 0.
    cgameGlob->predictedPlayerState.weapon = 0;
    CG_CalcViewValues(localClientNum);
    FX_SetNextUpdateTime(localClientNum, cgameGlob->time);
    FX_SetNextUpdateCamera(localClientNum, &cgameGlob->refdef, R_GetFarPlaneDist());
}

// Returns 1 when the whole frame ran and 0 when it stopped early, while loading or without an
// active snapshot. The scene is cleared and the clock moved in either case, so a caller must not
// read 0 as "nothing changed".
int CG_DrawActiveFrame(int localClientNum, int serverTime, DemoType demoType, CubemapShot cubemapShot,
                       int cubemapSize, int renderScreen)
{
    cg_s* cgameGlob = &cgArray[0];
    // The scene starts empty and the clock moves to the server's time.
    R_ClearScene(localClientNum);
    FX_BeginUpdate(localClientNum);
    cgCollWorldLocalClientNum = localClientNum;
    // The old time must be saved before the new one overwrites it, as frametime is their
    // difference: 1000 then 1016 gives 16 milliseconds.
    cgameGlob->oldTime = cgameGlob->time;
    cgameGlob->time = serverTime;
    cgameGlob->bgs.time = serverTime;
    cgameGlob->demoType = demoType;
    cgameGlob->cubemapShot = cubemapShot;
    cgameGlob->cubemapSize = cubemapSize;
    cgameGlob->renderScreen = renderScreen;
    cgameGlob->frametime = cgameGlob->time - cgameGlob->oldTime;
    // Time can run backwards. Going from 5000 to 4800 gives -200, so the effects are rewound to
    // 4800 and the frame counts as 0 long, with oldTime equal to time. Later steps can rely on a
    // frametime that is not negative.
    if (cgameGlob->frametime < 0)
    {
        FX_RewindTo(localClientNum, cgameGlob->time);
        cgameGlob->frametime = 0;
        cgameGlob->oldTime = cgameGlob->time;
    }
    CG_AddLagometerFrameInfo(cgameGlob);
    // Copied only after the correction above, so the shared game code never sees a negative frame
    // time either.
    cgameGlob->bgs.frametime = cgameGlob->frametime;
    // Nothing more while the level loads; the geometry streams follow the view.
    if (cgameGlob->isLoading)
        return 0;
    // This comes ahead of the snapshot test, so streaming can finish and be reported to the server
    // even while there is no active snapshot to draw.
    UpdateGeomStreaming(cgameGlob, localClientNum);
    // The snapshots the client has; without an active one only the loading screen draws.
    FrameBgs frameBgs(&cgameGlob->bgs);
    PIXBeginNamedEvent("CG_ProcessSnapshots");
    CG_ProcessSnapshots(localClientNum);
    PIXEndNamedEvent();
    // Tested after the snapshots are processed, since that step may have supplied the next one.
    // The null test must stay ahead of the flags. With renderScreen 0 the snapshots are still
    // taken in, but nothing is drawn.
    if (!renderScreen || !cgameGlob->nextSnap || (cgameGlob->nextSnap->snapFlags & SNAPFLAG_NOT_ACTIVE) ||
        CL_IsServerLoadingMap())
        return 0;
    // The provisional eye position.
    CL_SetWaitingOnServerToLoadMap(localClientNum, false);
    CG_UpdateIKTiming(localClientNum);
    CG_VisionSetsUpdate(localClientNum);
    // Prediction has not run yet, but the level-of-detail origin and the early effects need an eye
    // position, so one interpolated from the snapshots serves until CG_CalcViewValues.
    CG_UpdateViewOffset(localClientNum);
    for (int i = 0; i < 3; ++i)
        cgameGlob->refdef.vieworg[i] = cgameGlob->refdef.viewOffset[i];
    cgameGlob->refdef.time = cgameGlob->time;
    if (G_ScrCamActive(localClientNum))
        G_ScrCamCalcView(localClientNum);
    R_SetLodOrigin(&cgameGlob->refdef);
    // The effects' update, the wind and the first client's shared work for this frame.
    FX_SetNextUpdateTime(localClientNum, cgameGlob->time);
    FxCmd cmd;
    // The one command is filled here and used in three stages: independent effects before
    // prediction, the spot light once the camera is final, and the remaining effects after the
    // view weapon.
    FX_FillUpdateCmd(localClientNum, &cmd);
    BG_UpdateWind(cgameGlob->time);
    // Foliage models and curves are shared by the local clients. Advancing them for client 0 alone
    // keeps them from moving several times per frame. Both take seconds, so 16 milliseconds become
    // 0.016.
    if (localClientNum == 0)
    {
        R_UpdateFoliageModels(static_cast<float>(cgameGlob->frametime) * 0.001f);
        cCurveManager::Update(static_cast<float>(cgameGlob->frametime) * 0.001f);
    }
    // Shell shock from the current snapshot, refreshed every frame.
    const playerState_s& snapPs = cgameGlob->snap->ps;
    // Index 0 means the server has set no shock, so the test shock's time and duration are used
    // with the first parameters. A shock from the server therefore takes precedence over a test.
    if (snapPs.shellshockIndex == 0)
        CG_StartShellShock(cgameGlob, BG_GetShellshockParms(0), cgameGlob->testShock.time,
                           cgameGlob->testShock.duration);
    else
        CG_StartShellShock(cgameGlob, BG_GetShellshockParms(snapPs.shellshockIndex), snapPs.shellshockTime,
                           snapPs.shellshockDuration);
    UpdateTurretScopeZoom(cgameGlob);
    // Works on the values held in cgameGlob->shellshock, so it has to follow the start call above.
    CG_UpdateShellShock(localClientNum, cgameGlob->shellshock.parms, cgameGlob->shellshock.startTime,
                        cgameGlob->shellshock.duration);
    CG_UpdateThirdPerson(localClientNum);
    // The grenade hints and, below, the aim targets are emptied before the packet entities are
    // added, so nothing from the last frame is left among them.
    CG_ClearHudGrenades();
    CG_UpdateEntInfo(localClientNum);
    AimTarget_ClearTargetList(localClientNum);
    // The packet entities; the view may be locked to one of them.
    const int viewLockedEnt = CG_AddPacketEntities(localClientNum)
                                  ? cgameGlob->predictedPlayerState.viewlocked_entNum
                                  : CG_ENTNUM_NONE;
    // The client scripts' frame and the client save hand-off.
    if (localClientNum == 0)
    {
        gScrExecuteTime[SCRIPTINSTANCE_CLIENT] = 0;
        // The client scripts' clock stands still while the game is paused.
        if (!DvarInt("cl_paused"))
            Scr_IncTime(SCRIPTINSTANCE_CLIENT);
        // Each request flag is cleared before its call, so one request runs once. Saving comes
        // before committing, so when both are set in the same frame the new data is written before
        // the commit.
        if (cgameGlob->generateClientSave)
        {
            cgameGlob->generateClientSave = 0;
            CL_SaveClientData(localClientNum);
        }
        if (cgameGlob->commitClientSave)
        {
            cgameGlob->commitClientSave = 0;
            CL_CommitClientData(localClientNum);
        }
    }
    // The independent effects, rumble, location selection, the turn-rate cap and the input.
    R_UpdateNonDependentEffects(&cmd);
    CG_UpdateRumble(localClientNum);
    UpdateLocationSelection(cgameGlob, localClientNum);
    CG_ApplyWeaponTurnRateCap(localClientNum);
    // Input is read after the turn-rate cap is applied and before prediction, so the prediction
    // below can already include this frame's command.
    CL_Input(localClientNum);
    PIXBeginNamedEvent("player state");
    CG_PredictPlayerState(localClientNum);
    PIXEndNamedEvent();
    CG_LogPredictedPlayerState(cgameGlob->predictedPlayerState);
    // The local player entity, only while the view is its own.
    PIXBeginNamedEvent("player entity");
    const playerState_s& nextPs = cgameGlob->nextSnap->ps;
    // Either of the two bits is enough. Without them the player's entity is neither interpolated
    // nor processed in this frame.
    if (nextPs.otherFlags & 0x6)
    {
        // A missing animated object skips only the animation and its notes; the entity is still
        // positioned and processed.
        if (DObj_s* obj = Com_GetClientDObj(nextPs.clientNum, localClientNum))
        {
            CG_DObjUpdateInfo(cgameGlob, obj, 3);
            CG_ProcessClientNoteTracks(localClientNum, nextPs.clientNum);
        }
        CG_CalcEntityLerpPositions(localClientNum, &cgameGlob->predictedPlayerEntity);
        // Bone indices cached for an earlier model could point at the wrong bones, so they are
        // dropped before the entity is processed.
        for (unsigned char& tag : cgameGlob->predictedPlayerEntity.pose.player.tag)
            tag = TAG_LOOK_AGAIN;
        CG_ProcessEntity(localClientNum, &cgameGlob->predictedPlayerEntity);
    }
    // The entity the view is locked to is added on its own here, after the player's prediction and
    // before the camera is worked out.
    if (viewLockedEnt != CG_ENTNUM_NONE)
        CG_AddPacketEntity(localClientNum, viewLockedEnt);
    PIXEndNamedEvent();
    // The camera.
    CG_UpdateViewLerp(Sys_Milliseconds());
    PIXBeginNamedEvent("view anim");
    CG_UpdateViewWeaponAnim(localClientNum);
    PIXEndNamedEvent();
    PIXBeginNamedEvent("view values");
    CG_CalcViewValues(localClientNum);
    PIXEndNamedEvent();
    R_FoliageNotifyPlayerPosition(localClientNum, cgameGlob->predictedPlayerState.origin,
                                  cgameGlob->refdef.viewaxis);
    CG_DrawWaterTrail(localClientNum);
    // CG_CalcViewValues has just rewritten the view, so an active scripted camera must be applied
    // a second time. The effects, listener and rumble below then follow that camera and not the
    // player's eyes.
    if (G_ScrCamActive(localClientNum))
        G_ScrCamCalcView(localClientNum);
    // What the camera feeds.
    FX_SetNextUpdateCamera(localClientNum, &cgameGlob->refdef, R_GetFarPlaneDist());
    R_UpdateSpotLightEffect(&cmd);
    SND_SetListener(localClientNum, cgameGlob->nextSnap->ps.clientNum, cgameGlob->refdef.vieworg,
                    cgameGlob->refdef.viewaxis);
    CG_SetRumbleReceiver(localClientNum, cgameGlob->nextSnap->ps.clientNum, cgameGlob->refdef.vieworg);
    CG_AddViewWeapon(localClientNum);
    CG_UpdateTestFX(localClientNum);
    BG_UpdateFire(localClientNum);
    CG_Flame_Update_Source(localClientNum);
    if (localClientNum == 0)
    {
        // Before the client array exists the flames are aged to time 0.
        CG_Flame_Age_All_Objects(clients ? clients[localClientNum].serverTime : 0);
        DumpAnims(localClientNum);
    }
    PIXBeginNamedEvent("remaining fx");
    R_UpdateRemainingEffects(&cmd);
    PIXEndNamedEvent();
    // The aim assist's targets, then the motion blur.
    PIXBeginNamedEvent("aim assist");
    // The targets are brought up to date before they are placed on the screen, which uses the
    // final eye position, angles and field of view.
    AimTarget_UpdateClientTargets(localClientNum);
    AimAssist_UpdateScreenTargets(localClientNum, cgameGlob->refdef.vieworg, cgameGlob->refdefViewAngles,
                                  cgameGlob->refdef.tanHalfFovX, cgameGlob->refdef.tanHalfFovY);
    PIXEndNamedEvent();
    CG_UpdateMotionBlur(cgameGlob, localClientNum);
    CG_UpdateSceneDepthOfField(cgameGlob);
    CG_UpdateWaterSheetingFX(cgameGlob, localClientNum);
    CG_UpdateFlameFX(cgameGlob);
    CG_UpdatePoisonFX(cgameGlob);
    CG_GenerateFireSounds(localClientNum);
    // The 2-D layer over the view, then the weapon selection.
    PIXBeginNamedEvent("draw 2D");
    // The projection is switched before any 2-D drawing. The shell shock blend comes next, so the
    // HUD is drawn over it and stays readable.
    R_AddCmdProjectionSet2D();
    DrawShellshockBlend(localClientNum);
    CG_Draw2D(localClientNum);
    PIXEndNamedEvent();
    // Checked every frame, after the HUD has drawn, so a bad number is mended before the next
    // frame begins.
    CheckWeaponSelect(&cgameGlob->weaponSelect, cgameGlob->predictedPlayerState.weapons,
                      "WARNING: Invalid weaponSelect setting %i (out of range 0 - %i)\n");
    CheckWeaponSelect(&cgameGlob->weaponSelect_buddy, cgameGlob->predictedPlayerState.weapons_buddy,
                      "WARNING: Invalid weaponSelect_buddy setting %i (out of range 0 - %i)\n");
    CG_DrawActive(localClientNum);
    return 1;
}
