// The stance icon beside the compass with its change flash, the optional prints of the buttons that change
// stance, the prone-blocked warning, and the sprint meter with its backing.
#include "bgame/bg_local.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "client/cl_bindings.h"
#include "client/cl_draw.h"
#include "core/dvar.h"
#include "hud/cg_hud_services.h"
#include "hud/cg_player_hud.h"
#include "hud/cg_player_hud_services.h"
#include "ui/ui_menus.h"

#include <algorithm>
#include <cmath>

namespace
{
// Draws the stance and sprint items from the predicted player state in cgArray[0]; each item
// leaves early when the player rides a vehicle or its fade alpha is zero. The stance item stores
// the time of the last stance change in cg_s, and both the hint prints and the flash count down
// from it, so it must be updated before either is drawn. The sprint meter takes its length and
// colour from the sprint time left, while the backing ignores it.
constexpr int kStanceBits = 0x3;
constexpr int kStanceProne = 0x1;
constexpr int kStanceCrouch = 0x2;
constexpr int kPmfProneBlocked = 0x1000;
constexpr int kEFlagInVehicle = 0x4000;
constexpr int kStanceFlashMs = 1000;
constexpr int kStanceHintMs = 3000;
constexpr int kProneBlockedMs = 1500;
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

enum StanceMaterial
{
    STANCE_STAND = 0,
    STANCE_CROUCH = 1,
    STANCE_PRONE = 2,
    STANCE_FLASH = 3,
    STANCE_SWIM = 4,
};

constexpr int kHintCandidates = 6;
// Per current stance (standing, prone, crouched: the stance bits 0, 1, 2) and target stance (stand, crouch,
// prone), the commands that change to it; the first bound one is printed.
const char* const kStanceHintCommands[3][3][kHintCandidates] = {
    {{}, {"lowerstance"}, {}},
    {{}, {"raisestance"}, {}},
    {{"raisestance"}, {}, {"lowerstance"}},
};
// Indexed by target stance, the table's second index: crouch is entry 1 here but row 2 when it is
// the current stance.
const char* const kStanceHintKeys[3] = {"PLATFORM_STANCEHINT_STAND", "PLATFORM_STANCEHINT_CROUCH",
                                        "PLATFORM_STANCEHINT_PRONE"};

// The stance bits as a row of the hint table; both bits set reads as prone, as the icon does.
int StanceRow(int stanceBits)
{
    if (stanceBits & kStanceProne)
        return 1;
    return (stanceBits & kStanceCrouch) ? 2 : 0;
}

int MaxSprintMs(const playerState_s* ps)
{
    // Without a weapon definition the time is unscaled. A player_sprintTime of 4 with a scale of
    // 1.5 gives 6000 ms; a result of 0 is possible, so callers test for it before dividing.
    const WeaponDef* def = CG_HudWeaponDef(ps->weapon);
    const float scale = def ? def->sprintDurationScale : 1.0f;
    return static_cast<int>(1000.0f * Dvar_GetFloat("player_sprintTime") * scale);
}

void DvarColor(const char* name, float* color)
{
    const dvar_s* dvar = Dvar_FindVar(name);
    for (int i = 0; i < 4; ++i)
        color[i] = dvar ? dvar->current.vector[i] : 1.0f;
}

float CompassShift()
{
    // Zero at size 1. With a compass width of 100, size 1.5 moves the icon 35 units right and size
    // 0.5 moves it 35 left.
    const dvar_s* compassSize = Dvar_FindVar("compassSize");
    const float size = compassSize ? compassSize->current.value : 1.0f;
    return 0.7f * cgsArray[0].compassWidth * (size - 1.0f);
}
} // namespace

void CG_DrawPlayerStance(int localClientNum, const rectDef_s* rect, float* color, Font_s* font, float scale,
                         int textStyle)
{
    if (!Dvar_BoolValue(hud_showStance))
        return;
    cg_s* cg = &cgArray[0];
    const float fadeAlpha = CG_HudPieceFade("hud_fade_stance", cg->stanceFadeTime);
    if (fadeAlpha == 0.0f)
        return;
    const playerState_s* ps = &cg->predictedPlayerState;
    if (ps->eFlags & kEFlagInVehicle)
        return;
    const int stance = ps->pm_flags & kStanceBits;
    // A stored time later than now is pulled back to now, or the flash and hints would run too
    // long. The vehicle and fade returns come before this, so a stance changed meanwhile counts as
    // new when drawing resumes.
    if (cg->lastStanceChangeTime > cg->time || stance != cg->lastStance)
        cg->lastStanceChangeTime = cg->time;
    cg->lastStance = stance;
    const float x = rect->x + CompassShift();
    const float y = rect->y;
    // The hints come first because they take their red, green and blue from color, which the icon
    // overwrites while its flash runs.
    if (Dvar_BoolValue(cg_hudStanceHintPrints) && cg->time < cg->lastStanceChangeTime + kStanceHintMs)
        CG_DrawStanceHintPrints(localClientNum, rect, x, color, fadeAlpha, font, scale, textStyle);
    color[3] *= fadeAlpha;
    CG_DrawStanceIcon(localClientNum, rect, color, x, y, fadeAlpha);
    // Rearmed only after it has run out, so a flag that stays set gives whole 1500 ms warnings
    // instead of restarting the pulse each frame.
    if ((ps->pm_flags & kPmfProneBlocked) && cg->proneBlockedEndTime < cg->time)
        cg->proneBlockedEndTime = cg->time + kProneBlockedMs;
    if (cg->proneBlockedEndTime > cg->time)
    {
        const char* text = UI_SafeTranslateString(
            BG_WeaponBlocksProne(ps->weapon) ? "CGAME_PRONE_BLOCKED_WEAPON" : "CGAME_PRONE_BLOCKED");
        const float width = static_cast<float>(UI_TextWidth(text, 0, font, scale));
        // 540 degrees over the warning's life make three half waves, so the text pulses three
        // times, 500 ms each: with 1250 ms left the angle is 450 degrees and alpha is 1, with 1000
        // ms left alpha is back at 0.
        color[3] =
            std::fabs(std::sin(540.0f * kDegToRad * static_cast<float>(cg->proneBlockedEndTime - cg->time) /
                               static_cast<float>(kProneBlockedMs)));
        UI_DrawText(&scrPlaceView[localClientNum], text, 0x7FFFFFFF, font, -(width / 2.0f), -260.0f, 7, 3,
                    scale, color, textStyle);
    }
}

void CG_DrawStanceIcon(int localClientNum, const rectDef_s* rect, float* drawColor, float x, float y,
                       float fadeAlpha)
{
    const cg_s* cg = &cgArray[0];
    const playerState_s* ps = &cg->predictedPlayerState;
    int icon;
    if (ps->pm_flags & kStanceProne)
        icon = STANCE_PRONE;
    else if (ps->pm_flags & kStanceCrouch)
        icon = STANCE_CROUCH;
    else
        icon = ps->waterlevel >= 3 ? STANCE_SWIM : STANCE_STAND;
    const ScreenPlacement* place = &scrPlaceView[localClientNum];
    UI_DrawHandlePic(place, x, y, rect->w, rect->h, rect->horzAlign, rect->vertAlign, drawColor,
                     cgMedia.stanceMaterials[icon]);
    if (cg->time < cg->lastStanceChangeTime + kStanceFlashMs)
    {
        Dvar_GetUnpackedColor(cg_hudStanceFlash, drawColor);
        // Replaces the dvar's own alpha: the flash starts at 0.8 and falls to zero in a second,
        // capped by the item's fade. 250 ms after the change it is 0.8 * 0.75 = 0.6.
        drawColor[3] =
            std::min(0.8f * static_cast<float>(cg->lastStanceChangeTime + kStanceFlashMs - cg->time) /
                         static_cast<float>(kStanceFlashMs),
                     fadeAlpha);
        UI_DrawHandlePic(place, x, y, rect->w, rect->h, rect->horzAlign, rect->vertAlign, drawColor,
                         cgMedia.stanceMaterials[STANCE_FLASH]);
    }
}

void CG_DrawStanceHintPrints(int localClientNum, const rectDef_s* rect, float x, const float* color,
                             float fadeAlpha, Font_s* font, float scale, int textStyle)
{
    const cg_s* cg = &cgArray[0];
    const int remaining = cg->lastStanceChangeTime + kStanceHintMs - cg->time;
    float drawColor[4] = {color[0], color[1], color[2], remaining > 1000 ? 1.0f : 0.001f * remaining};
    drawColor[3] = std::min(drawColor[3], fadeAlpha);

    const int row = StanceRow(cg->predictedPlayerState.pm_flags & kStanceBits);
    const char* commands[3] = {};
    const char* hintKeys[3] = {};
    int lines = 0;
    for (int target = 0; target < 3; ++target)
    {
        for (const char* command : kStanceHintCommands[row][target])
        {
            // The first bound command settles this target, so a target gives one line at most, and
            // none when nothing is bound. Unused table slots are null and are skipped.
            if (command && Key_IsCommandBound(localClientNum, command, 0))
            {
                commands[lines] = command;
                hintKeys[lines] = kStanceHintKeys[target];
                ++lines;
                break;
            }
        }
    }
    if (!lines)
        return;
    const float lineHeight = static_cast<float>(UI_TextHeight(font, scale));
    // Centres the lines on the icon. With rect y 0, height 40 and a line height of 10, a single
    // line goes at 23.5, two at 18.5 and 30.
    float y = rect->y + 0.5f * rect->h - 1.5f;
    if (lines == 3)
        y -= 1.5f + 0.5f * lineHeight;
    else if (lines == 1)
        y += 0.5f * lineHeight;
    for (int i = 0; i < lines; ++i)
    {
        char key[256];
        UI_GetKeyBindingLocalizedString(localClientNum, commands[i], key, 0);
        const char* text = UI_ReplaceConversionString(UI_SafeTranslateString(hintKeys[i]), key);
        UI_DrawText(&scrPlaceView[localClientNum], text, 0x7FFFFFFF, font, x + rect->w, y, rect->horzAlign,
                    rect->vertAlign, scale, drawColor, textStyle);
        y += 1.5f + lineHeight;
    }
}

// A dead player or a zero maximum gets the full colour but keeps the caller's alpha; this case
// must come first because the blend divides by the maximum. With no sprint left all four channels
// take the disabled colour, otherwise they are blended from empty to full.
void CG_CalcPlayerSprintColor(const cg_s* cgameGlob, const playerState_s* ps, float* color)
{
    const int maxSprint = MaxSprintMs(ps);
    if (ps->pm_type == PM_DEAD || maxSprint == 0)
    {
        float full[4];
        DvarColor("cg_sprintMeterFullColor", full);
        color[0] = full[0];
        color[1] = full[1];
        color[2] = full[2];
        return;
    }
    const int sprintLeft =
        PM_IsSprinting(ps) ? PM_GetSprintLeft(ps, cgameGlob->time) : PM_GetSprintLeftLastTime(ps);
    if (sprintLeft == 0)
    {
        DvarColor("cg_sprintMeterDisabledColor", color);
        return;
    }
    float full[4];
    float empty[4];
    DvarColor("cg_sprintMeterFullColor", full);
    DvarColor("cg_sprintMeterEmptyColor", empty);
    const float frac = static_cast<float>(sprintLeft) / static_cast<float>(maxSprint);
    for (int i = 0; i < 4; ++i)
        color[i] = empty[i] + frac * (full[i] - empty[i]);
}

void CG_DrawPlayerSprintMeter(int localClientNum, const rectDef_s* rect, Material* material, float* color)
{
    const cg_s* cg = &cgArray[0];
    const playerState_s* ps = &cg->predictedPlayerState;
    if (ps->eFlags & kEFlagInVehicle)
        return;
    const float fadeAlpha = CG_HudPieceFade("hud_fade_sprint", cg->sprintFadeTime);
    if (fadeAlpha == 0.0f)
        return;
    const int maxSprint = MaxSprintMs(ps);
    if (maxSprint == 0)
        return;
    const float fraction = static_cast<float>(PM_GetSprintLeft(ps, cg->time)) / static_cast<float>(maxSprint);
    if (!(fraction > 0.0f))
        return;
    if (!material)
        material = cgMedia.whiteMaterial;
    CG_CalcPlayerSprintColor(cg, ps, color);
    const float drawColor[4] = {color[0], color[1], color[2], color[3] * fadeAlpha};
    // Width and right texture coordinate shrink by the same fraction, so the picture is cut off
    // rather than squeezed: at 0.25 a 200-wide meter draws 50 units showing the first quarter of
    // the material.
    CL_DrawStretchPic(&scrPlaceView[localClientNum], rect->x, rect->y, rect->w * fraction, rect->h,
                      rect->horzAlign, rect->vertAlign, 0.0f, 0.0f, fraction, 1.0f, drawColor, material);
}

void CG_DrawPlayerSprintBack(int localClientNum, const rectDef_s* rect, Material* material, float* color)
{
    const cg_s* cg = &cgArray[0];
    // The vehicle and fade tests match the meter's, so both vanish together; running out of sprint
    // hides only the meter.
    if (cg->predictedPlayerState.eFlags & kEFlagInVehicle)
        return;
    const float fadeAlpha = CG_HudPieceFade("hud_fade_sprint", cg->sprintFadeTime);
    if (fadeAlpha == 0.0f)
        return;
    const float drawColor[4] = {color[0], color[1], color[2], color[3] * fadeAlpha};
    CL_DrawStretchPic(&scrPlaceView[localClientNum], rect->x, rect->y, rect->w, rect->h, rect->horzAlign,
                      rect->vertAlign, 0.0f, 0.0f, 1.0f, 1.0f, drawColor, material);
}
