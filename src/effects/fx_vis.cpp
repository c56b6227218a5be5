// The sight test through the effects' visibility blockers (smoke), for the client's and the server's
// game.
#include "effects/effects.h"
#include "effects/fx_system.h"

#include "core/dvar.h"
#include "core/kx_glue.h"

#include <cmath>

int fx_serverVisClient;
int fx_maxLocalClients = 1;

float FX_GetClientVisibility(int localClientNum, const float* start, const float* end)
{
    // The toggle swaps the buffers under the same section, so the blockers read are one whole frame's.
    CriticalSectionLock lock(CRITSECT_FX_VIS);
    const FxVisState* visState = FX_GetSystem(localClientNum)->visStateBufferRead;
    if (!visState || visState->blockerCount == 0)
        return 1.0f;

    const float delta[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    const float len = sqrtf(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
    if (len < fx_visMinTraceDist->current.value)
        return 1.0f;
    const float invLen = len == 0.0f ? 1.0f : 1.0f / len;
    const float dir[3] = {delta[0] * invLen, delta[1] * invLen, delta[2] * invLen};
    const float halfLen = 0.5f * len;

    float visibility = 1.0f;
    for (int i = 0; i < visState->blockerCount; ++i)
    {
        const FxVisBlocker& blocker = visState->blocker[i];
        const float toBlocker[3] = {blocker.origin[0] - start[0], blocker.origin[1] - start[1],
                                    blocker.origin[2] - start[2]};
        const float t = toBlocker[0] * dir[0] + toBlocker[1] * dir[1] + toBlocker[2] * dir[2];
        // Only a blocker whose centre projects onto the segment, its ends included, can stand in the way.
        if (fabsf(t - halfLen) > halfLen)
            continue;
        float distSq = 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            const float off = start[k] + t * dir[k] - blocker.origin[k];
            distSq += off * off;
        }
        const float radius = (float)blocker.radius * (1.0f / 16.0f);
        if (distSq >= radius * radius)
            continue;
        visibility *= (float)blocker.visibility * (1.0f / 65536.0f);
    }
    return visibility;
}

float FX_GetServerVisibility(const float* start, const float* end)
{
    return FX_GetClientVisibility(fx_serverVisClient, start, end);
}
