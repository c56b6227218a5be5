// The compass layers that show where the player is: the rose, the back plate, the level map (a turning
// window around the player on the in-play compass, the whole level on the full map), the player arrow,
// the script's battle markers, the full map's border and the location selector.
#include "hud/cg_compass.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_ik.h" // CG_EntityByNumber
#include "cgame/cg_local.h"
#include "client/cl_draw.h"
#include "client/cl_main.h" // CL_IsRenderingSplitScreen
#include "client/client.h"
#include "core/dvar.h"
#include "hud/cg_draw_tools.h"
#include "hud/cg_hud_fade.h"
#include "render/render.h"

#include <cmath>

namespace
{
// The config strings that name the location selectors' materials, indexed by the selector kind 1..3.
constexpr int CS_LOCATION_SELECTOR_BASE = 1432;

// Holds a layer's rectangle after the dimensions call has worked it out. AsRect leaves both
// alignment fields at 0, so callers that draw must take the alignment from the menu's own rect.
struct LayerRect
{
    float x, y, w, h;
    rectDef_s AsRect() const { return {x, y, w, h, 0, 0}; }
    float CenterX() const { return x + w * 0.5f; }
    float CenterY() const { return y + h * 0.5f; }
};

// Turns the four out-parameters into one value. The fields hold nothing until
// CG_CompassCalcDimensions has written them, so no LayerRect should be read before this call.
LayerRect Dimensions(CompassType compassType, const cg_s* cgameGlob, const rectDef_s* parentRect,
                     const rectDef_s* rect)
{
    LayerRect r;
    CG_CompassCalcDimensions(compassType, cgameGlob, parentRect, rect, &r.x, &r.y, &r.w, &r.h);
    return r;
}

// The player arrow's size on the in-play compass, which the battle markers take as well.
void PartialPlayerSize(float* w, float* h)
{
    *w = compassPlayerWidth->current.value * compassSize->current.value;
    *h = compassPlayerHeight->current.value * compassSize->current.value;
    // Two factors apply in split screen, one after the other: the element scale, then the compass
    // scale. The position pointers are null because this is a size only; callers centre the icon
    // themselves.
    if (CL_IsRenderingSplitScreen())
    {
        *w *= cg_hudSplitscreenCompassElementScale->current.value;
        *h *= cg_hudSplitscreenCompassElementScale->current.value;
        CG_ApplySplitScreenCompassScale(COMPASS_TYPE_PARTIAL, nullptr, nullptr, w, h);
    }
}

// Where a world point lies on the full map, pulled in to the map's edge, from the map's centre.
void FullMapOffset(const cg_s* cgameGlob, const LayerRect& r, const float* worldPos, float* offset)
{
    const rectDef_s layer = r.AsRect();
    // The offset starts at zero, which means the map's centre. Callers add it to a position that
    // is already centred.
    offset[0] = 0.0f;
    offset[1] = 0.0f;
    CG_WorldPosToCompass(COMPASS_TYPE_FULL, cgameGlob, &layer, nullptr, nullptr, worldPos, nullptr, offset);
}
} // namespace

void CG_CompassDraw(int localClientNum, const rectDef_s* parentRect, const rectDef_s* rect,
                    Material* material, float* color)
{
    const cg_s* cgameGlob = &cgArray[0];
    // The rose has its own fade setting, turned into whole milliseconds by rounding to nearest:
    // 0.25 becomes floor(250.5) = 250. The result overwrites the alpha in the caller's colour
    // array.
    color[3] = CG_FadeHudMenu(localClientNum, hud_fade_compass, cgameGlob->compassFadeTime,
                              static_cast<int>(std::floor(0.5f + 1000.0f * hud_fade_compass->current.value)));
    // Leaving here also skips the heading update below, so the heading stands still while the rose
    // is invisible. If the gap grows beyond 500 ms, the next update snaps to the view direction
    // instead of swinging there.
    if (color[3] == 0.0f)
        return;
    const LayerRect r = Dimensions(COMPASS_TYPE_PARTIAL, cgameGlob, parentRect, rect);
    // The only place the heading advances: the other layers see this frame's heading when the rose is
    // drawn before them.
    CG_UpdateCompassOrientation(localClientNum);
    // cgameGlob points at the same state the update has just written, so this reads the new
    // compassYaw.
    CG_DrawRotatedPic(&scrPlaceView[localClientNum], r.x, r.y, r.w, r.h, rect->horzAlign, rect->vertAlign,
                      cgameGlob->compassYaw, color, material);
}

void CG_CompassDrawPlayerBack(int localClientNum, CompassType compassType, const rectDef_s* parentRect,
                              const rectDef_s* rect, Material* material, float* color)
{
    const cg_s* cgameGlob = &cgArray[0];
    color[3] = CG_FadeCompass(localClientNum, cgameGlob->compassFadeTime, compassType);
    // The plate belongs to partial type 0 alone. The caller's alpha has been overwritten by this
    // point even when nothing is drawn.
    if (color[3] == 0.0f || compassPartialType->current.integer != 0)
        return;
    const LayerRect r = Dimensions(compassType, cgameGlob, parentRect, rect);
    CL_DrawStretchPic(&scrPlaceView[localClientNum], r.x, r.y, r.w, r.h, rect->horzAlign, rect->vertAlign,
                      0.0f, 0.0f, 1.0f, 1.0f, color, material);
}

void CG_CompassDrawPlayerMap(int localClientNum, CompassType compassType, const rectDef_s* parentRect,
                             const rectDef_s* rect, Material* material, float* color)
{
    (void)material;
    const cg_s* cgameGlob = &cgArray[0];
    color[3] = CG_FadeCompass(localClientNum, cgameGlob->compassFadeTime, compassType);
    if (color[3] == 0.0f)
        return;
    const ScreenPlacement* scrPlace = &scrPlaceView[localClientNum];
    if (compassType == COMPASS_TYPE_FULL)
    {
        // The full map shows the whole image unturned, so texture coordinates run from 0 to 1 and
        // neither the player's position nor the heading matters.
        const LayerRect r = Dimensions(compassType, cgameGlob, parentRect, rect);
        CL_DrawStretchPic(scrPlace, r.x, r.y, r.w, r.h, rect->horzAlign, rect->vertAlign, 0.0f, 0.0f, 1.0f,
                          1.0f, color, cgameGlob->compassMapMaterial);
        return;
    }
    // East and south are north turned by a quarter and a half circle, the same axes
    // CG_MiniMapChanged measures the map's size along. With north at yaw 90, north is (0, 1), east
    // (1, 0) and south (0, -1).
    const float* north = cgameGlob->compassNorth;
    const float east[2] = {north[1], -north[0]};
    const float south[2] = {-north[0], -north[1]};
    const float* size = cgameGlob->compassMapWorldSize;
    const float d[2] = {cgameGlob->refdef.vieworg[0] - cgameGlob->compassMapUpperLeft[0],
                        cgameGlob->refdef.vieworg[1] - cgameGlob->compassMapUpperLeft[1]};
    // The player's place in the image's texture space.
    const float centerS = (d[0] * east[0] + d[1] * east[1]) / size[0];
    // For a 4000 by 2000 map with its upper left at (0, 2000) and north at yaw 90, a player at
    // (1000, 1500) gives d = (1000, -500), so S = 1000 / 4000 = 0.25 and T = 500 / 2000 = 0.25.
    // CG_MiniMapChanged replaces a zero size, so the divisions hold.
    const float centerT = (d[0] * south[0] + d[1] * south[1]) / size[1];
    // The window spans compassMaxRange world units edge to edge along both axes.
    float radius, scaleS, scaleT;
    // The radius is a share of the longer side, and the shorter side is scaled up to cover the
    // same world distance. On a 4000 by 2000 map with a range of 1000, the radius is 0.125 and
    // scaleT is 2: 0.125 of 4000 and 0.25 of 2000 are both 500 units.
    if (size[0] > size[1])
    {
        radius = 0.5f * compassMaxRange->current.value / size[0];
        scaleS = 1.0f;
        scaleT = size[0] / size[1];
    }
    else
    {
        // Equal sides come here too, and both scales are then 1.
        radius = 0.5f * compassMaxRange->current.value / size[1];
        scaleS = size[1] / size[0];
        scaleT = 1.0f;
    }
    // The map turns with the raw view yaw, not the damped compassYaw, so the rose can trail behind
    // it for a moment. With rotation off north stays up, and CG_CompassDrawPlayer turns the arrow
    // instead.
    const float angle =
        compassRotation->current.enabled ? cgameGlob->compassNorthYaw - cgameGlob->refdefViewAngles[1] : 0.0f;
    const LayerRect r = Dimensions(compassType, cgameGlob, parentRect, rect);
    CL_DrawStretchPicRotatedST(scrPlace, r.x, r.y, r.w, r.h, rect->horzAlign, rect->vertAlign, centerS,
                               centerT, radius, scaleS, scaleT, angle, color, cgameGlob->compassMapMaterial);
}

// No fade is worked out here: the arrow is drawn with the alpha the caller passes in.
void CG_CompassDrawPlayer(int localClientNum, CompassType compassType, const rectDef_s* parentRect,
                          const rectDef_s* rect, Material* material, float* color)
{
    const cg_s* cgameGlob = &cgArray[0];
    const LayerRect r = Dimensions(compassType, cgameGlob, parentRect, rect);
    float w, h;
    float offset[2] = {0.0f, 0.0f};
    if (compassType == COMPASS_TYPE_FULL)
    {
        w = cg_hudMapPlayerWidth->current.value;
        h = cg_hudMapPlayerHeight->current.value;
        // On the full map the arrow moves over a fixed image. On the in-play compass the map moves
        // under the arrow, so the offset stays zero there.
        FullMapOffset(cgameGlob, r, cgameGlob->refdef.vieworg, offset);
    }
    else
    {
        PartialPlayerSize(&w, &h);
    }
    float angle = 0.0f;
    // Either the map turns or the arrow does. If both did, the view direction would be counted
    // twice.
    if (compassType != COMPASS_TYPE_PARTIAL || !compassRotation->current.enabled)
    {
        // Wraps the angle into -180 up to but not including 180. With north 90 and view 350, u is
        // -0.722, floor(u + 0.5) is -1, and the angle is 0.278 * 360 = 100.
        const float u = (cgameGlob->compassNorthYaw - cgameGlob->refdefViewAngles[1]) / 360.0f;
        angle = 360.0f * (u - std::floor(u + 0.5f));
    }
    CG_DrawRotatedPic(&scrPlaceView[localClientNum], r.CenterX() - w * 0.5f + offset[0],
                      r.CenterY() - h * 0.5f + offset[1], w, h, rect->horzAlign, rect->vertAlign, angle,
                      color, material);
}

void CG_CompassDrawBattleMarkers(int localClientNum, CompassType compassType, const rectDef_s* parentRect,
                                 const rectDef_s* rect, float* color)
{
    const cg_s* cgameGlob = &cgArray[0];
    const LayerRect r = Dimensions(compassType, cgameGlob, parentRect, rect);
    for (int slot = 0; slot < CG_MAX_MARKERS; ++slot)
    {
        const markerInfo_t& marker = cgameGlob->markers[slot];
        if (marker.state == MRKST_EMPTY)
            continue;
        // The material is looked up by name on each draw, and its handle is also kept in cgMedia
        // under the marker's slot number.
        Material* material = Material_RegisterHandle(marker.shader, 7);
        cgMedia.battlemap_markers[slot] = material;
        float w, h;
        float offset[2] = {0.0f, 0.0f};
        if (compassType == COMPASS_TYPE_FULL)
        {
            w = CG_GetPicWidth(material) * marker.scale;
            h = CG_GetPicHeight(material) * marker.scale;
            const float* point = marker.vector;
            // An entity marker follows the base of the entity's current trajectory; the other
            // markers in use stand at their stored vector.
            if (marker.state == MRKST_ACTIVE_ENTITY)
            {
                const centity_s* cent = CG_EntityByNumber(localClientNum, marker.entityNum);
                if (!cent)
                    continue; // no such entity: nothing to mark
                point = cent->currentState.pos.trBase;
            }
            FullMapOffset(cgameGlob, r, point, offset);
        }
        else
        {
            PartialPlayerSize(&w, &h);
        }
        CG_DrawRotatedPic(&scrPlaceView[localClientNum], r.CenterX() - w * 0.5f + offset[0],
                          r.CenterY() - h * 0.5f + offset[1], w, h, 0, 0, 0.0f, color, material);
    }
}

void CG_CompassDrawBorder(int localClientNum, CompassType compassType, const rectDef_s* parentRect,
                          const rectDef_s* rect, Material* material, float* color)
{
    const cg_s* cgameGlob = &cgArray[0];
    float b = cg_hudMapBorderWidth->current.value;
    // This test comes before the fade, so a border without width leaves the caller's alpha as it
    // was.
    if (b <= 0.0f)
        return;
    color[3] = CG_FadeCompass(localClientNum, cgameGlob->compassFadeTime, compassType);
    if (color[3] == 0.0f)
        return;
    const LayerRect r = Dimensions(compassType, cgameGlob, parentRect, rect);
    // Half the side is the limit, because the straight pieces are r.w - t and r.h - t long and
    // must not turn negative. On a map 100 wide a border of 60 becomes 50, and the top piece
    // shrinks to width 0.
    if (b > r.w * 0.5f)
        b = r.w * 0.5f;
    if (b > r.h * 0.5f)
        b = r.h * 0.5f;
    const float t = 2.0f * b;
    // A nine-slice image without its centre: corners are squares centred on the map's corners, edges
    // stretch the middle texel row or column, so the border straddles the map's edge.
    struct Piece
    {
        float x, y, w, h, s0, t0, s1, t1;
    };
    // Pieces touch but do not overlap, so a half-faded border shows no darker joints. With r.x =
    // 0, r.w = 100 and b = 4, the top piece runs from 4 to 96, where the upper right corner
    // begins.
    const Piece pieces[8] = {
        {r.x - b, r.y + r.h - b, t, t, 0.0f, 0.5f, 0.5f, 1.0f},       // lower left
        {r.x - b, r.y - b, t, t, 0.0f, 0.0f, 0.5f, 0.5f},             // upper left
        {r.x + r.w - b, r.y + r.h - b, t, t, 0.5f, 0.5f, 1.0f, 1.0f}, // lower right
        {r.x + r.w - b, r.y - b, t, t, 0.5f, 0.0f, 1.0f, 0.5f},       // upper right
        {r.x - b, r.y + b, t, r.h - t, 0.0f, 0.5f, 0.5f, 0.5f},       // left
        {r.x + r.w - b, r.y + b, t, r.h - t, 0.5f, 0.5f, 1.0f, 0.5f}, // right
        {r.x + b, r.y - b, r.w - t, t, 0.5f, 0.0f, 0.5f, 0.5f},       // top
        {r.x + b, r.y + r.h - b, r.w - t, t, 0.5f, 0.5f, 0.5f, 1.0f}, // bottom
    };
    for (const Piece& p : pieces)
        CL_DrawStretchPic(&scrPlaceView[localClientNum], p.x, p.y, p.w, p.h, rect->horzAlign, rect->vertAlign,
                          p.s0, p.t0, p.s1, p.t1, color, material);
}

void CG_CompassDrawPlayerMapLocationSelector(int localClientNum, CompassType compassType,
                                             const rectDef_s* parentRect, const rectDef_s* rect,
                                             Material* material, float* color)
{
    (void)material;
    const cg_s* cgameGlob = &cgArray[0];
    // One number packs two values: the low two bits hold the selector kind and the rest its size
    // in 63rds. For example 129 is 32 * 4 + 1, so kind 1 and size 32 / 63. Zero means there is
    // nothing to draw.
    const int info = cgameGlob->predictedPlayerState.locationSelectionInfo;
    if (!info)
        return;
    const LayerRect r = Dimensions(compassType, cgameGlob, parentRect, rect);
    Material* selector = Material_RegisterHandle(
        CL_GetConfigString(localClientNum, CS_LOCATION_SELECTOR_BASE + (info & 3)), 7);
    const float size = static_cast<float>(info >> 2) / 63.0f;
    // A value of 1 to 3 has a kind but no size. Stopping here keeps q from becoming the zero
    // divisor below.
    if (size <= 0.0f)
        return;
    // Both sides come from the map's height, so the selector stays square on a map that is not.
    const float q = size * r.h;
    const float px = r.x + r.w * cgameGlob->selectedLocation[0];
    const float py = r.y + r.h * cgameGlob->selectedLocation[1];
    // The selector is a q by q square centred on the selected point; only its part on the map is drawn.
    float x = r.x, y = r.y, w = r.w, h = r.h;
    // These are the selector image's coordinates at the map's four edges, with 0.5 at the selected
    // point. On a map 200 wide with q = 50 and the point in the middle, s0 is 0.5 - 100 / 50 =
    // -1.5 and s1 is 2.5.
    float s0 = 0.5f + (r.x - px) / q;
    float t0 = 0.5f + (r.y - py) / q;
    float s1 = 0.5f + (r.x + r.w - px) / q;
    float t1 = 0.5f + (r.y + r.h - py) / q;
    // Where the image begins inside the map, the quad's left edge moves in to it. In the same
    // example, cut = 1.5 / 4 * 200 = 75, which leaves w = 125 and s0 = 0.
    if (s0 < 0.0f)
    {
        const float cut = -s0 / (s1 - s0) * w;
        x += cut;
        w -= cut;
        s0 = 0.0f;
    }
    if (t0 < 0.0f)
    {
        const float cut = -t0 / (t1 - t0) * h;
        y += cut;
        h -= cut;
        t0 = 0.0f;
    }
    // This uses the s0 and w the left cut has already changed, so that cut must come first. In the
    // example w = 1 / 2.5 * 125 = 50, which is q again.
    if (s1 > 1.0f)
    {
        w = (1.0f - s0) / (s1 - s0) * w;
        s1 = 1.0f;
    }
    if (t1 > 1.0f)
    {
        h = (1.0f - t0) / (t1 - t0) * h;
        t1 = 1.0f;
    }
    CL_DrawStretchPic(&scrPlaceView[localClientNum], x, y, w, h, rect->horzAlign, rect->vertAlign, s0, t0, s1,
                      t1, color, selector);
}
