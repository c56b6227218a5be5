// The 2-D pass: which overlays, indicators, HUD elements and menus are drawn this frame and in which
// order (later ones cover earlier ones), and the hand-off of the frame's aiming values.
#include "hud/cg_draw2d.h"

#include "bgame/bg_player.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_servercmds.h"
#include "client/cl_console.h"
#include "client/cl_draw.h"
#include "client/cl_main.h"
#include "client/cl_parse.h"
#include "client/cl_scrplace.h"
#include "client/client.h"
#include "core/dvar.h"
#include "core/localization.h"
#include "core/q_shared.h"
#include "hud/cg_draw_tools.h"
#include "hud/cg_hud_services.h"
#include "hud/cg_hud_timers.h"
#include "hud/cg_ownerdraw_drawers.h"
#include "hud/cg_screen_effects.h"
#include "platform/wii_zapper.h"
#include "render/render.h"
#include "server/net_chan.h"
#include "ui/ui.h"
#include "ui/ui_menus.h"

#include <climits>
#include <cmath>
#include <optional>

namespace
{
// Runs the frame's 2-D drawing and passes the client game's state on to the client layer.
// CG_Draw2D is the sequence: it first decides whether to draw at all, then calls the pieces
// defined below and in other modules, where the call order determines what covers what.
// CG_DrawActive is separate: it sends sensitivity, weapons, aim and buttons onward, completes the
// refdef and renders the scene. The functions share the per-client cgArray entry, and centred
// messages live in s_centerPrint, where a zero time means there is none.
constexpr int CS_FRIEND_OVERLAY = 273;
constexpr int kUiMenuInGame = 2;
constexpr int kUiMenuScriptPopup = 12;
constexpr float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};

bool HudDrawn()
{
    return cg_drawHUD->current.enabled && hud_drawHUD->current.enabled;
}

bool Paused()
{
    return cl_paused->current.integer != 0;
}

// Dereferences name, so callers test for null first. An empty string counts as no name too.
bool IsNoneName(const char* name)
{
    return !*name || !I_stricmp(name, "none");
}

void DrawCrosshairAndIndicators(int localClientNum, const cg_s* cg)
{
    if (cg_drawFriendlyFireCrosshair->current.enabled)
    {
        // CG_DrawFriendlyFire returns 0 when it drew nothing, so exactly one of the two crosshair
        // routines is left to act.
        if (!CG_DrawFriendlyFire(cg))
            CG_DrawCrosshair(localClientNum);
    }
    else
    {
        CG_DrawCrosshair(localClientNum);
    }
    // The active menu counts only while bit 0x10 of the key catchers is set. Only the grenade
    // indicators are held back by it; timed menus are checked either way.
    const bool inGameMenu =
        (clientUIActives[0].keyCatchers & 0x10) && UI_GetActiveMenu(localClientNum) == kUiMenuInGame;
    if (!inGameMenu)
        CG_DrawGrenadeIndicators(localClientNum);
    CG_CheckTimedMenus(localClientNum);
}
} // namespace

void CG_Draw2D(int localClientNum)
{
    cg_s* cg = &cgArray[localClientNum];
    // Comes before every early return, so the time scale is updated even on frames that draw
    // nothing.
    CG_UpdateTimeScale(cg);
    if (CG_IsViewHiding2DElements(localClientNum) || cg->cubemapShot != CUBEMAPSHOT_NONE)
        return;
    // Turning off cg_draw2D does not blank everything: the first group of HUD elements and the
    // flash fade are still drawn.
    if (!cg_draw2D->current.enabled)
    {
        if (HudDrawn())
            CG_Draw2dHudElems(localClientNum, 0);
        CG_DrawFlashFade(localClientNum);
        return;
    }
    // The dvar pointer may be null. A nonzero value drops the rest of the pass, flash fade
    // included.
    if (net_showprofile && net_showprofile->current.integer)
        return;
    // Without a next snapshot the type is taken as 0, which means no intermission handling and no
    // block on the crosshair.
    const int pmType = cg->nextSnap ? cg->nextSnap->ps.pm_type : 0;
    if (pmType == 5)
        DrawIntermission(localClientNum);
    CG_DrawNightVisionOverlay(localClientNum);
    CG_DrawFadeInCinematic(localClientNum);
    CG_DrawFriendOverlay(localClientNum);
    CG_ScreenBurn(localClientNum);
    CG_DrawFlashDamage(cg);
    CG_DrawBanzaiIndicators(localClientNum);
    if (cg_debugDrawSafeAreas->current.enabled)
        CG_DrawSafeArea(localClientNum);
    if (HudDrawn())
    {
        CG_DrawDamageDirectionIndicators(localClientNum);
        CG_ScanForPlayersInView(localClientNum);
        // Types 8 and above lose the crosshair, grenade indicators and timed menu check, but keep
        // the damage indicators and HUD elements.
        if (pmType < 8)
            DrawCrosshairAndIndicators(localClientNum, cg);
        CG_Draw2dHudElems(localClientNum, 0);
    }
    if (wii_forceBuddyPointer && wii_forceBuddyPointer->current.enabled)
        CG_DrawCrosshair_Buddy(localClientNum);
    // The menus are painted between two groups of HUD elements: group 0 was drawn earlier and lies
    // beneath them, group 1 follows and lies on top. Only group 0 depends on HudDrawn.
    Menu_PaintAll(&cgDC[localClientNum]);
    CG_Draw2dHudElems(localClientNum, 1);
    CG_DrawFPS();
    if (!cg->showScores)
        CG_DrawMiniConsole(localClientNum);
    if (cg_drawErrorMessages->current.enabled)
        CG_DrawErrorMessages(localClientNum);
    // Drawn this late so that the flash covers menus, HUD elements and console text. Only the
    // pause handling comes after it.
    CG_DrawFlashFade(localClientNum);
    CG_DrawPaused(localClientNum);
}

void CG_DrawActive(int localClientNum)
{
    cg_s* cg = &cgArray[localClientNum];
    float sensitivity = cg->zoomSensitivity;
    // Zero means no shellshock scaling, not zero sensitivity. A zoom factor of 0.5 with a
    // shellshock factor of 0.5 gives 0.25; with 0 it stays 0.5.
    if (cg->shellshock.sensitivity != 0.0f)
        sensitivity *= cg->shellshock.sensitivity;
    CL_SetFOVSensitivityScale(localClientNum, sensitivity);
    CL_SetUserCmdWeapons(localClientNum, static_cast<int>(cg->weaponSelect), cg->equippedOffHand);
    CL_SetUserCmdWeapons_Buddy(localClientNum, static_cast<int>(cg->weaponSelect_buddy));
    const float kickAngles[3] = {0.0f, 0.0f, 0.0f};
    CL_SetUserCmdAimValues(localClientNum, kickAngles, cg->gunPitch, cg->gunYaw);
    // Extra buttons go out in one command only.
    CL_SetExtraButtons(localClientNum, cg->extraButtons);
    // Must follow the hand-off above; clearing first would lose the buttons.
    cg->extraButtons = 0;
    cg->refdef.hideMatureContent = cg_blood->current.enabled ? 0 : 1;
    cg->refdef.splitscreen = splitscreen && splitscreen->current.enabled ? 1 : 0;
    cg->refdef.splitscreenUsesFullFrameBuffer = 1;
    CL_RenderScene(&cg->refdef, cg->frametime);
}

// One entry only, so localClientNum must be 0 wherever it indexes this array.
CenterPrint s_centerPrint[1];

// Draws the current message centred on rect->x; the rectangle's width is not used. While paused it
// returns before the expiry test, so a message is not discarded then.
void CG_DrawCenterString(int localClientNum, const rectDef_s* rect, Font_s* font, float scale, float* color,
                         int textStyle)
{
    CenterPrint& print = s_centerPrint[localClientNum];
    if (!print.time || Paused())
        return;
    const cg_s* cg = &cgArray[localClientNum];
    // The cheat-protected setting may be as large as a float goes; the lifetime stays within the int range.
    const float lifeMs = cg_centertime->current.value * 1000.0f;
    // The limit is the largest float below 2^31. Converting anything larger to int would be
    // undefined, so such values become INT_MAX; 2.5 seconds gives 2500.
    const int totalMsec = lifeMs < 2147483520.0f ? static_cast<int>(lifeMs) : INT_MAX;
    // The last 100 ms fade out: with a lifetime of 2500, alpha is 0.5 at 2450 ms. At 2500 there is
    // no colour, and the time is zeroed so that later frames leave at the first test.
    const std::optional<CgColor> fade = CG_FadeColor(cg->time, print.time, totalMsec, 100);
    if (!fade)
    {
        print.time = 0;
        return;
    }
    for (int i = 0; i < 4; ++i)
        color[i] *= fade->rgba[i];
    const int width = UI_TextWidth(print.text, 0, font, scale);
    // Rounds half the width to a whole unit: a width of 100 shifts by 50, and 101 shifts by 51.
    const float x = rect->x - std::floor(0.5f * static_cast<float>(width) + 0.5f);
    UI_DrawText(&scrPlaceView[localClientNum], print.text, INT_MAX, font, x, rect->y, rect->horzAlign,
                rect->vertAlign, scale, color, textStyle);
}

void CG_UpdatePlayerNames(int localClientNum)
{
    CG_DrawCrosshairNames(localClientNum);
    CG_DrawFriendlyNames(localClientNum);
}

// Returns 1 only if the picture was queued, which tells the caller to omit the normal crosshair.
int CG_DrawFriendlyFire(const cg_s* cgameGlob)
{
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    if ((ps->eFlags & 0x4000) || !(ps->weapFlags & 0x8) || (ps->weapFlags & 0x4000) || Paused())
        return 0;
    const WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(BG_GetViewmodelWeaponIndex(ps)));
    // A weapon with an overlay gives way as soon as fWeaponPosFrac rises above zero, not only when
    // it reaches its end.
    if (def && def->overlayMaterial && ps->fWeaponPosFrac > 0.0f)
        return 0;
    float x = 0.0f;
    float y = 0.0f;
    CG_CalcCrosshairPosition(cgameGlob, &x, &y);
    float w = 40.0f;
    float h = 40.0f;
    ScrPlace_ApplyRect(&scrPlaceFull, &x, &y, &w, &h, SCRPLACE_CENTER, SCRPLACE_CENTER);
    // Centring has to use the size after placement; subtracting a fixed 20 beforehand would be off
    // at any other scale.
    x -= 0.5f * w;
    y -= 0.5f * h;
    CL_DrawStretchPicPhysical(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, nullptr, cgMedia.friendlyFireMaterial);
    return 1;
}

void CG_DrawSafeArea(int localClientNum)
{
    if (!CL_IsLocalClientActive(localClientNum))
        return;
    const ScreenPlacement* place = &scrPlaceView[localClientNum];
    const float* min = place->realViewableMin;
    const float* max = place->realViewableMax;
    const float w = max[0] - min[0];
    const float h = max[1] - min[1];
    Material* white = cgMedia.whiteMaterial;
    // Horizontal edges are vertical strips turned by 90 degrees about their centre. For a minimum
    // of 10, 20 and a width of 100, the strip starts at 60, -30 with size 1 by 100; its centre is
    // 60.5, 20, so with equal axis scales it ends up lying along y 20.
    CG_DrawRotatedPicPhysical(place, min[0] + 0.5f * w, min[1] - 0.5f * w, 1.0f, w, 90.0f, kRed, white);
    CG_DrawRotatedPicPhysical(place, min[0], min[1], 1.0f, h, 0.0f, kRed, white);
    CG_DrawRotatedPicPhysical(place, min[0] + 0.5f * w, max[1] - 0.5f * w, 1.0f, w, 90.0f, kRed, white);
    CG_DrawRotatedPicPhysical(place, max[0], min[1], 1.0f, h, 0.0f, kRed, white);
}

void CG_DrawFriendOverlay(int localClientNum)
{
    if (Paused() || CG_Flashbanged(localClientNum))
        return;
    const cg_s* cg = &cgArray[localClientNum];
    // Each client has two consecutive strings: client 3 uses 279 for the name and 280 for the
    // second line. Without a usable name the second line is not drawn either.
    const char* name = CL_GetConfigString(localClientNum, CS_FRIEND_OVERLAY + 2 * cg->clientNum);
    if (!name || IsNoneName(name) || hud_missionFailed->current.enabled)
        return;
    const char* text = SEH_LocalizeTextMessage(name, "Friend Name", LOCMSG_SAFE);
    if (!text)
        return;
    const bool hostile = (cg->predictedPlayerState.weapFlags & 0x10) != 0;
    const float* color =
        hostile ? hostileNameFontColor->current.vector : friendlyNameFontColor->current.vector;
    const float* glow =
        hostile ? hostileNameFontGlowColor->current.vector : friendlyNameFontGlowColor->current.vector;
    const ScreenPlacement* place = &scrPlaceView[localClientNum];
    const float scale = friendlyNameFontSize->current.value;
    Font_s* font = UI_GetFontHandle(place, friendlyNameFontObjective->current.enabled ? 6 : 0, scale);
    UI_DrawTextWithGlow(place, text, INT_MAX, font, 25.0f, -2.0f, SCRPLACE_CENTER, SCRPLACE_CENTER, scale,
                        color, 3, glow, false, false);
    const char* second = CL_GetConfigString(localClientNum, CS_FRIEND_OVERLAY + 1 + 2 * cg->clientNum);
    if (!second || IsNoneName(second))
        return;
    const float white[4] = {1.0f, 1.0f, 1.0f, 0.7f};
    UI_DrawTextWithGlow(place, UI_SafeTranslateString(second), INT_MAX, font, 25.0f, 20.0f, SCRPLACE_CENTER,
                        SCRPLACE_CENTER, scale, white, 3, glow, false, false);
}

// Starting and stopping playback happens even if the fullscreen dvar is off, since that dvar gates
// only the drawing. The started flag lets the starting frame draw without depending on the state
// queries.
void CG_DrawFadeInCinematic(int localClientNum)
{
    bool started = false;
    if (R_Cinematic_IsNextReady())
    {
        R_Cinematic_StartNextPlayback();
        started = true;
    }
    if (R_Cinematic_IsFinished())
        R_Cinematic_StopPlayback();
    if ((started || R_Cinematic_IsStarted() || R_Cinematic_IsPending()) &&
        cg_cinematicFullscreen->current.enabled)
        R_Cinematic_DrawStretchPic_Letterboxed();
}

void CG_DrawPaused(int localClientNum)
{
    if (Paused() && cg_drawpaused->current.enabled)
        CG_HudMenuShowAllTimed(localClientNum);
}

// Draws nothing itself. It moves scoreFadeTime up to the current time each frame, unless a named
// script popup is the active menu.
void DrawIntermission(int localClientNum)
{
    if (UI_GetActiveMenu(localClientNum) == kUiMenuScriptPopup && UI_GetTopActiveMenuName(localClientNum))
        return;
    cg_s* cg = &cgArray[localClientNum];
    // Keeps the objective display from timing out.
    cg->scoreFadeTime = cg->time;
}

void CG_DrawMiniConsole(int localClientNum)
{
    if (con_minicon->current.enabled)
        Con_DrawMiniConsole(localClientNum, 2, 4, 1.0f);
}

// Has no switch of its own, unlike CG_DrawMiniConsole; CG_Draw2D tests cg_drawErrorMessages before
// calling.
void CG_DrawErrorMessages(int localClientNum)
{
    Con_DrawErrors(localClientNum, 2, 300, 1.0f);
}
