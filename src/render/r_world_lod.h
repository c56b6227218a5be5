// The world's levels of detail: chains of alternative surface sets that replace each other with the
// camera's distance, fading over a second of scene time, and the byte per surface that says whether and
// how faded the world's draw surfaces draw it.
#pragma once

#include "render/r_surfaces.h" // R_WorldLod_GetFadeForDrawSurf
#include "render/r_world.h"

#include <cstdint>

// The running state of one chain, for local client 0 (the only one the updates receive).
struct LodChainState
{
    float m_fade;
    uint8_t m_lastLevel;
    uint8_t m_curLevel;
    const GfxWorldLodChain* m_lodChain;

    void Init(const GfxWorldLodChain* chain, int clientIdx);
    void UpdateLevel(int newLevel, int clientIdx);
    void UpdateFade(float dt, int clientIdx);
};

// Level k (1..n) of a chain draws info k - 1; level 0 (nearer than the first info) and n + 1 (beyond the
// chain's last distance) draw nothing of it.
void UpdateChain(int chainIndex, const float* camPos, float dt, int clientIdx);
// The fade of every surface of the info's slice: 0 hidden, 1 fully visible.
void SetFadeForSortedSurfaces(float fade, int lodInfoIndex, int clientIdx);
