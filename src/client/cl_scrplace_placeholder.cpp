// Until the client's screen placement is built, the single full screen of the 640x480 virtual layout:
// every alignment but "noscale" scales by the 4:3 area without a safe area or side offsets.
#include "client/cl_scrplace.h"

#include "client/client.h"

#include <algorithm>

ScreenPlacement scrPlaceView[1] = {{{1.0f, 1.0f}, {640.0f, 480.0f}}};
float cg_hudSplitscreenScale = 1.0f;

void ScrPlace_ApplyRect(const ScreenPlacement* scrPlace, float* x, float* y, float* w, float* h,
                        int horzAlign, int vertAlign)
{
    *x *= cg_hudSplitscreenScale;
    *y *= cg_hudSplitscreenScale;
    *w *= cg_hudSplitscreenScale;
    *h *= cg_hudSplitscreenScale;
    if (horzAlign != 5)
    {
        *x *= scrPlace->scaleVirtualToReal[0];
        *w *= scrPlace->scaleVirtualToReal[0];
    }
    if (vertAlign != 5)
    {
        *y *= scrPlace->scaleVirtualToReal[1];
        *h *= scrPlace->scaleVirtualToReal[1];
    }
}

void ScrPlace_SetupViewport(ScreenPlacement* scrPlace, int x, int y, int width, int height, float aspect)
{
    const float w = float(width);
    const float h = float(height);
    const float pixelAspect =
        cls.vidConfig.aspectRatioDisplayPixel > 0.0f ? cls.vidConfig.aspectRatioDisplayPixel : 1.0f;
    const float adjustedWidth = std::min(w, (4.0f / 3.0f) * h / pixelAspect);
    scrPlace->scaleVirtualToReal[0] = adjustedWidth / 640.0f;
    scrPlace->scaleVirtualToReal[1] = h / 480.0f;
    scrPlace->realViewportSize[0] = w;
    scrPlace->realViewportSize[1] = h;
}
