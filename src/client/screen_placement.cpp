// Placement of the virtual 640x480 screen on real viewports: the three global placements, the safe-area
// console variables and the mapping of anchored coordinates and rectangles.
#include "client/cl_scrplace.h"

#include "client/client.h"
#include "core/call_trace.h"
#include "core/dvar.h"

#include <algorithm>
#include <cfloat>

namespace
{
// A 640x480 display without safe margins, until the client sets the placements up when the renderer
// starts.
constexpr ScreenPlacement IDENTITY_PLACEMENT = {
    {1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f},     {0.0f, 0.0f}, {640.0f, 480.0f},
    {640.0f, 480.0f}, {0.0f, 0.0f}, {640.0f, 480.0f}, {0.0f, 0.0f},
};

// These are null until ScrPlace_Init runs. The two helpers below then fall back to a safe area of
// the whole screen and to scaled offsets.
const dvar_s* safeArea_horizontal;
const dvar_s* safeArea_vertical;
const dvar_s* cg_hudLegacySplitscreenScale;
const dvar_s* cg_hudSplitscreenOffsetsUseScale;

float SafeAreaFraction(const dvar_s* dvar)
{
    return dvar ? dvar->current.value : 1.0f;
}

bool OffsetsUseScale()
{
    return !cg_hudSplitscreenOffsetsUseScale || cg_hudSplitscreenOffsetsUseScale->current.enabled;
}

// Maps one coordinate by its alignment code; `axis` 0 is x, 1 is y.
float ApplyAxis(const ScreenPlacement* p, float v, int align, int axis)
{
    // Positions come out relative to the viewport's corner, without its x and y. On a 1280x720
    // viewport with square pixels, x = -100 with SCRPLACE_CENTER gives 640 - 150 = 490, and x = 10
    // with SCRPLACE_FULLSCREEN gives 20.
    switch (align)
    {
    case SCRPLACE_SAFE_MIN:
        return p->realViewableMin[axis] + v * p->scaleVirtualToReal[axis];
    case SCRPLACE_CENTER:
        return 0.5f * p->realViewportSize[axis] + v * p->scaleVirtualToReal[axis];
    case SCRPLACE_SAFE_MAX:
        return p->realViewableMax[axis] + v * p->scaleVirtualToReal[axis];
    case SCRPLACE_FULLSCREEN:
        return v * p->scaleVirtualToFull[axis];
    case SCRPLACE_NOSCALE:
        return v;
    case SCRPLACE_TO640:
        return v * p->scaleRealToVirtual[axis];
    case SCRPLACE_CENTER_SAFE:
        return v * p->scaleVirtualToReal[axis] + 0.5f * (p->realViewableMin[axis] + p->realViewableMax[axis]);
    // Other codes measure from the centred 4:3 area: in the same viewport x = 0 lands on 160 and x
    // = 640 on 1120.
    default:
        return p->subScreen[axis] + v * p->scaleVirtualToReal[axis];
    }
}

// A size has no anchor, so only the factor is chosen. It has to be the factor ApplyAxis uses for
// the same code, or positions and sizes in one rectangle would be scaled differently.
float SizeScale(const ScreenPlacement* p, int align, int axis)
{
    switch (align)
    {
    case SCRPLACE_FULLSCREEN:
        return p->scaleVirtualToFull[axis];
    case SCRPLACE_NOSCALE:
        return 1.0f;
    case SCRPLACE_TO640:
        return p->scaleRealToVirtual[axis];
    default:
        return p->scaleVirtualToReal[axis];
    }
}
} // namespace

ScreenPlacement scrPlaceFull = IDENTITY_PLACEMENT;
ScreenPlacement scrPlaceFullUnsafe = IDENTITY_PLACEMENT;
ScreenPlacement scrPlaceView[1] = {IDENTITY_PLACEMENT};
float cg_hudSplitscreenScale = 1.0f;

void ScrPlace_Init()
{
    COM_TRACE_CALL();
    // The default 0.85 leaves 7.5 percent on each side: 96 pixels left and right on a display 1280
    // wide.
    safeArea_horizontal = Dvar_RegisterFloat("safeArea_horizontal", 0.85f, 0.0f, 1.0f, 0,
                                             "Horizontal safe area as a fraction of the screen width");
    safeArea_vertical = Dvar_RegisterFloat("safeArea_vertical", 0.85f, 0.0f, 1.0f, 0,
                                           "Vertical safe area as a fraction of the screen height");
    cg_hudLegacySplitscreenScale = Dvar_RegisterFloat("cg_hudLegacySplitscreenScale", 1.0f, 1.0f, FLT_MAX, 0,
                                                      "Screen scale for hud elements in splitscreen");
    cg_hudSplitscreenOffsetsUseScale = Dvar_RegisterBool("cg_hudSplitscreenOffsetsUseScale", true, 0,
                                                         "Use splitscreen scaling for element offsets");
    cg_hudSplitscreenScale = 1.0f;
}

void ScrPlace_SetupFloatViewport(ScreenPlacement* scrPlace, float x, float y, float width, float height,
                                 float aspect)
{
    (void)aspect; // the display's own pixel aspect ratio decides
    scrPlace->realViewportSize[0] = width;
    scrPlace->realViewportSize[1] = height;

    // A display that reports no pixel aspect ratio has square pixels.
    float pixelAspect = cls.vidConfig.aspectRatioDisplayPixel > 0.0f ? cls.vidConfig.aspectRatioDisplayPixel : 1.0f;
    // The width of a 4:3 picture of this height, in the display's own pixels, and at most the
    // viewport's width. For 1280x720 with square pixels it is 960, which makes aspectScale 1.333;
    // a viewport narrower than 4:3 keeps its full width.
    float adjustedWidth = std::min(width, (4.0f / 3.0f) * height / pixelAspect);
    // A zero-sized viewport maps nothing anywhere rather than to infinities.
    float aspectScale = adjustedWidth > 0.0f ? width / adjustedWidth : 1.0f;

    float marginX = 0.5f * (1.0f - SafeAreaFraction(safeArea_horizontal)) *
                    static_cast<float>(cls.vidConfig.displayWidth);
    float marginY = 0.5f * (1.0f - SafeAreaFraction(safeArea_vertical)) *
                    static_cast<float>(cls.vidConfig.displayHeight);

    // The limits are held inside the viewport and stored relative to its corner, which is why x
    // and y are subtracted again.
    scrPlace->realViewableMin[0] = std::max(x, x + marginX) - x;
    scrPlace->realViewableMin[1] = std::max(y, y + marginY) - y;
    scrPlace->realViewableMax[0] = std::min(x + width, x + width - marginX) - x;
    scrPlace->realViewableMax[1] = std::min(y + height, y + height - marginY) - y;

    float toVirtualX = width > 0.0f ? 640.0f / width : 0.0f;
    float toVirtualY = height > 0.0f ? 480.0f / height : 0.0f;
    // This equals the real limit divided by scaleVirtualToReal. With a margin of 96 at 1280x720,
    // 640 / 1280 * 96 * 1.333 = 64, as does 96 / 1.5. On a wide viewport the right limit can pass
    // 640: 1184 pixels become about 789 units.
    scrPlace->virtualViewableMin[0] = toVirtualX * scrPlace->realViewableMin[0] * aspectScale;
    scrPlace->virtualViewableMin[1] = toVirtualY * scrPlace->realViewableMin[1];
    scrPlace->virtualViewableMax[0] = toVirtualX * scrPlace->realViewableMax[0] * aspectScale;
    scrPlace->virtualViewableMax[1] = toVirtualY * scrPlace->realViewableMax[1];

    // With square pixels at 1280x720 this scale is 1.5 both ways, so shapes are kept, while the
    // full scale stretches x by 2 to cover the whole width.
    scrPlace->scaleVirtualToReal[0] = adjustedWidth / 640.0f;
    scrPlace->scaleVirtualToReal[1] = height / 480.0f;
    scrPlace->scaleVirtualToFull[0] = width / 640.0f;
    scrPlace->scaleVirtualToFull[1] = height / 480.0f;
    scrPlace->scaleRealToVirtual[0] = adjustedWidth > 0.0f ? 640.0f / adjustedWidth : 0.0f;
    scrPlace->scaleRealToVirtual[1] = toVirtualY;

    // Half of the width left beside the 4:3 area: (1280 - 960) / 2 = 160. Nothing is left
    // vertically, since the full height is used.
    scrPlace->subScreen[0] = 0.5f * (width - adjustedWidth);
    scrPlace->subScreen[1] = 0.0f;
}

void ScrPlace_SetupViewport(ScreenPlacement* scrPlace, int x, int y, int width, int height, float aspect)
{
    ScrPlace_SetupFloatViewport(scrPlace, static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                                static_cast<float>(height), aspect);
}

void ScrPlace_SetupUnsafeViewport(ScreenPlacement* scrPlace, int x, int y, int width, int height,
                                  float aspect)
{
    // The safe areas are lifted for this one set-up only; the user's configuration must not see a change.
    const int modifiedFlags = dvar_modifiedFlags;
    const float horizontal = SafeAreaFraction(safeArea_horizontal);
    const float vertical = SafeAreaFraction(safeArea_vertical);
    // A fraction of 1 makes the margins zero, so the set-up below takes the whole viewport as
    // viewable. The old values were copied above because the variables are overwritten here.
    if (safeArea_horizontal)
        Dvar_SetFloat(safeArea_horizontal, 1.0f);
    if (safeArea_vertical)
        Dvar_SetFloat(safeArea_vertical, 1.0f);
    ScrPlace_SetupViewport(scrPlace, x, y, width, height, aspect);
    if (safeArea_horizontal)
        Dvar_SetFloat(safeArea_horizontal, horizontal);
    if (safeArea_vertical)
        Dvar_SetFloat(safeArea_vertical, vertical);
    // Written last, so that flags raised by the restoring calls are undone as well.
    dvar_modifiedFlags = modifiedFlags;
}

float ScrPlace_ApplyX(const ScreenPlacement* scrPlace, float x, int horzAlign)
{
    // The factor applies to the offset before the anchor is added, so the anchor itself stays in
    // place.
    if (OffsetsUseScale())
        x *= cg_hudSplitscreenScale;
    return ApplyAxis(scrPlace, x, horzAlign, 0);
}

float ScrPlace_ApplyY(const ScreenPlacement* scrPlace, float y, int vertAlign)
{
    if (OffsetsUseScale())
        y *= cg_hudSplitscreenScale;
    return ApplyAxis(scrPlace, y, vertAlign, 1);
}

// Sizes are always scaled, positions only while OffsetsUseScale holds. With a factor of 2 and
// offsets left unscaled, a box at 10 with width 50 stays at 10 and becomes 100 wide.
void ApplySplitscreenScaling(float* x, float* y, float* w, float* h)
{
    if (OffsetsUseScale())
    {
        *x *= cg_hudSplitscreenScale;
        *y *= cg_hudSplitscreenScale;
    }
    *w *= cg_hudSplitscreenScale;
    *h *= cg_hudSplitscreenScale;
}

void ScrPlace_ApplyRect(const ScreenPlacement* scrPlace, float* x, float* y, float* w, float* h,
                        int horzAlign, int vertAlign)
{
    // Has to come before the mapping: afterwards the positions contain their anchors, and scaling
    // would move those too.
    ApplySplitscreenScaling(x, y, w, h);
    *x = ApplyAxis(scrPlace, *x, horzAlign, 0);
    *w *= SizeScale(scrPlace, horzAlign, 0);
    *y = ApplyAxis(scrPlace, *y, vertAlign, 1);
    *h *= SizeScale(scrPlace, vertAlign, 1);
}

void ScrPlace_SetLegacySplitscreenScaling()
{
    // Only local client 0 is ever active, so the screen is never split and the legacy scale never applies.
    cg_hudSplitscreenScale = 1.0f;
}

void ScrPlace_SetNormalSplitscreenScaling()
{
    cg_hudSplitscreenScale = 1.0f;
}
