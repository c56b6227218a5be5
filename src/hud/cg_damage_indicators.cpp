// The damage flash follows the damage kick; each of the eight damage arrows holds full strength for the
// first half of its time and then fades out.
#include "hud/cg_damage_indicators.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_shellshock.h"
#include "client/cl_draw.h"
#include "client/cl_scrplace.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "hud/cg_ads_overlay.h"
#include "hud/cg_draw_tools.h"
#include "hud/cg_hud_services.h"

#include <cmath>
#include <iterator>

namespace
{
// Turns the damage state in cg_s into a full-screen tint and a ring of arrows, changing none of
// that state. Both are computed afresh on each call from the current time. The arrows are laid out
// in real screen units, around the crosshair when a weapon reticle is in use and around the screen
// centre otherwise.
constexpr float kFlashMaxRed = 5.0f;
constexpr float kFlashMaxAlpha = 0.7f;
} // namespace

void CG_DrawFlashDamage(const cg_s* cgameGlob)
{
    if (!cgameGlob->nextSnap || cgameGlob->v_dmg_time <= cgameGlob->time)
        return;
    // The kick may be negative, so its size is taken. A pitch of 4 with 250 ms left gives 2, which
    // becomes an alpha of 0.28 below.
    float red =
        fabsf(cgameGlob->v_dmg_pitch * static_cast<float>(cgameGlob->v_dmg_time - cgameGlob->time) / 500.0f);
    if (red > kFlashMaxRed)
        red = kFlashMaxRed;
    // Despite its name, red drives only the opacity; the colour itself is fixed.
    const float color[4] = {0.2f, 0.0f, 0.0f, kFlashMaxAlpha * red / kFlashMaxRed};
    int width = 0;
    int height = 0;
    float aspect = 0.0f;
    CL_GetScreenDimensions(&width, &height, &aspect);
    UI_FillRectPhysical(-10.0f, -10.0f, static_cast<float>(width) + 10.0f, static_cast<float>(height) + 10.0f,
                        color);
}

void CG_DrawDamageDirectionIndicators(int localClientNum)
{
    const cg_s* cg = &cgArray[localClientNum];
    if (!cg->nextSnap || CG_Flashbanged(localClientNum))
        return;
    const ScreenPlacement* place = &scrPlaceView[localClientNum];
    float centerX = 0.0f;
    float centerY = 0.0f;
    float zoom = 0.0f;
    // Only the yes or no answer matters here; the zoom amount is not used.
    if (CG_GetWeapReticleZoom(cg, &zoom))
    {
        if (!cg_hudDamageIconInScope->current.enabled)
            return;
        CG_CalcCrosshairPosition(cg, &centerX, &centerY);
        // The crosshair position is an offset in virtual units and must be converted before it is
        // combined with the scaled sizes below.
        centerX = ScrPlace_ApplyX(place, centerX, SCRPLACE_CENTER);
        centerY = ScrPlace_ApplyY(place, centerY, SCRPLACE_CENTER);
    }
    else
    {
        centerX = ScrPlace_ApplyX(place, 0.0f, SCRPLACE_CENTER);
        centerY = ScrPlace_ApplyY(place, 0.0f, SCRPLACE_CENTER);
    }
    const float k = cg_hudSplitscreenScale;
    const float halfWidth = 0.5f * cg_hudDamageIconWidth->current.value * k * place->scaleVirtualToReal[0];
    const float height = cg_hudDamageIconHeight->current.value * k * place->scaleVirtualToReal[1];
    const float radius = cg_hudDamageIconOffset->current.value * k * place->scaleVirtualToReal[1];
    // Unrotated, the icon lies below the centre with its near edge at the radius.
    const float verts[4][2] = {{halfWidth, radius + height},
                               {-halfWidth, radius + height},
                               {-halfWidth, radius},
                               {halfWidth, radius}};
    // Subtracting the damage yaw from the view yaw makes the arrows swing round as the player
    // turns.
    const float viewYaw = vectoyaw(cg->refdef.viewaxis[0]);
    for (const viewDamage_t& damage : cg->viewDamage)
    {
        const int t = cg->time - damage.time;
        // Also skips an entry whose duration is zero, which keeps the division below from dividing
        // by zero.
        if (t <= 0 || t >= damage.duration)
            continue;
        // With a duration of 1000, 250 ms gives 1.5, cut to 1, and 750 ms gives 0.5.
        float alpha = 2.0f - 2.0f * static_cast<float>(t) / static_cast<float>(damage.duration);
        if (alpha > 1.0f)
            alpha = 1.0f;
        const float color[4] = {1.0f, 1.0f, 1.0f, alpha};
        CG_DrawRotatedQuadPic(place, centerX, centerY, verts, viewYaw - damage.yaw, color,
                              cgMedia.damageMaterial);
    }
}
