// The world's levels of detail. The tables come from the hunk when a world loads and go with it.
#include "render/r_world_lod.h"

#include "core/call_trace.h"
#include "core/dvar.h"
#include "core/hunk.h"
#include "render/r_backend_data.h"
#include "render/r_dvars.h"
#include "render/r_surfaces.h"

#include <cmath>
#include <cstring>

namespace
{
// Turns the camera's distance to each chain into a level once per frame, steps that chain's fade
// towards it, and stores the result as one byte per surface for the draw query to read back. The
// init has to run for a world before the frame update, which uses both tables unchecked.
// Neighbouring levels blend over time, while larger jumps switch at once.
constexpr uint8_t LOD_HIDDEN = 0;
constexpr uint8_t LOD_VISIBLE = 255;

uint8_t* s_lodVals;
LodChainState* s_lodState;
// Starting at -2 makes a first update at time 0 see a step of 2, enough to finish any fade at
// once. A world load leaves this value alone.
float s_lastTime = -2.0f;

int InfoCount(const GfxWorldLodChain* chain)
{
    return chain->lodInfoCount;
}

// The info a level draws: level k draws info k - 1 of the chain.
int InfoOfLevel(const GfxWorldLodChain* chain, int level)
{
    return static_cast<int>(chain->firstLodInfo) + level - 1;
}
} // namespace

void SetFadeForSortedSurfaces(float fade, int lodInfoIndex, int)
{
    const GfxWorld* world = rgp.world;
    const GfxWorldLodInfo& info = world->worldLodInfos[lodInfoIndex];
    // The fade must lie in 0 to 1 to fit the byte. The fraction is cut off, so 0.5 gives 127 and
    // only a full 1 gives 255.
    const uint8_t value = static_cast<uint8_t>(static_cast<int>(255.0f * fade));
    for (unsigned int i = 0; i < info.surfCount; ++i)
        s_lodVals[world->dpvs.sortedSurfIndex[world->worldLodSurfaces[info.firstSurf + i]]] = value;
}

void LodChainState::Init(const GfxWorldLodChain* chain, int clientIdx)
{
    m_lodChain = chain;
    m_fade = 0.0f;
    m_curLevel = 1;
    m_lastLevel = 1;
    // Starts at the second info: the first stays visible from the table's initial fill, matching
    // level 1.
    for (int i = 1; i < InfoCount(chain); ++i)
        SetFadeForSortedSurfaces(0.0f, static_cast<int>(chain->firstLodInfo) + i, clientIdx);
}

void LodChainState::UpdateLevel(int newLevel, int clientIdx)
{
    if (newLevel == m_curLevel)
        return;
    // An oversized step completes the running fade, so no info is left half faded when its levels
    // are forgotten.
    if (m_lastLevel != m_curLevel)
        UpdateFade(1000.0f, clientIdx);
    m_lastLevel = m_curLevel;
    m_curLevel = static_cast<uint8_t>(newLevel);
    const int n = InfoCount(m_lodChain);
    if (std::abs(m_curLevel - m_lastLevel) > 1)
    {
        // Levels 0 and n + 1 match no k, so a jump to either hides the whole chain.
        for (int k = 1; k <= n; ++k)
            SetFadeForSortedSurfaces(k == m_curLevel ? 1.0f : 0.0f, InfoOfLevel(m_lodChain, k), clientIdx);
        m_lastLevel = m_curLevel;
        return;
    }
    if (m_curLevel > m_lastLevel)
    {
        // The last info fades out, or the farther one in over the nearer.
        m_fade = m_curLevel == n + 1 ? 1.0f : 0.0f;
        return;
    }
    if (m_lastLevel == n + 1)
    {
        m_fade = 0.0f; // the last info fades in
        return;
    }
    m_fade = 1.0f; // the farther info fades out over the nearer, which is there at once
    if (m_curLevel != 0)
        SetFadeForSortedSurfaces(1.0f, InfoOfLevel(m_lodChain, m_curLevel), clientIdx);
}

void LodChainState::UpdateFade(float dt, int clientIdx)
{
    if (m_lastLevel == m_curLevel)
        return;
    const int n = InfoCount(m_lodChain);
    // Copies, because finishing a fade overwrites m_lastLevel before the info to write is chosen.
    const int last = m_lastLevel;
    const int cur = m_curLevel;
    if (last == 0 || last == n + 1)
    {
        m_fade += dt;
        if (m_fade >= 1.0f)
        {
            m_fade = 1.0f;
            m_lastLevel = m_curLevel;
        }
        SetFadeForSortedSurfaces(m_fade, InfoOfLevel(m_lodChain, last == 0 ? 1 : n), clientIdx);
    }
    else if (cur == 0 || cur == n + 1)
    {
        m_fade -= dt;
        if (m_fade <= 0.0f)
        {
            m_fade = 0.0f;
            m_lastLevel = m_curLevel;
        }
        SetFadeForSortedSurfaces(m_fade, InfoOfLevel(m_lodChain, cur == 0 ? 1 : n), clientIdx);
    }
    else if (cur > last)
    {
        m_fade += dt;
        if (m_fade >= 1.0f)
        {
            m_fade = 1.0f;
            m_lastLevel = m_curLevel;
            // The nearer info stays fully drawn beneath until the farther one is complete, so no
            // gap shows during the blend.
            SetFadeForSortedSurfaces(0.0f, InfoOfLevel(m_lodChain, last), clientIdx);
        }
        SetFadeForSortedSurfaces(m_fade, InfoOfLevel(m_lodChain, cur), clientIdx);
    }
    else
    {
        m_fade -= dt;
        if (m_fade <= 0.0f)
        {
            m_fade = 0.0f;
            m_lastLevel = m_curLevel;
        }
        SetFadeForSortedSurfaces(m_fade, InfoOfLevel(m_lodChain, last), clientIdx);
    }
}

void UpdateChain(int chainIndex, const float* camPos, float dt, int clientIdx)
{
    LodChainState& state = s_lodState[chainIndex];
    const GfxWorldLodChain* chain = state.m_lodChain;
    const float delta[3] = {camPos[0] - chain->origin[0], camPos[1] - chain->origin[1],
                            camPos[2] - chain->origin[2]};
    const float d = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
    int level = 1;
    if (r_worldLod->current.enabled)
    {
        const int n = InfoCount(chain);
        level = 0;
        // Counts the infos whose start distance is below d, so they must be in ascending order.
        // With starts 0, 100 and 200 and a last distance of 300, d = 150 gives level 2, and d =
        // 350 gives 3, then 4 below.
        while (level < n && rgp.world->worldLodInfos[chain->firstLodInfo + level].dist < d)
            ++level;
        if (d > chain->lastDist)
            ++level;
    }
    // Level first, so a new transition takes its first step in this same frame.
    state.UpdateLevel(level, clientIdx);
    state.UpdateFade(dt, clientIdx);
}

bool R_WorldLod_GetFadeForDrawSurf(int surface, int& fade, int)
{
    const uint8_t value = s_lodVals[surface];
    // Fully visible and hidden both report 0, so only the return value tells them apart.
    fade = value == LOD_VISIBLE ? 0 : value;
    return value != LOD_HIDDEN;
}

void R_WorldLod_Init()
{
    COM_TRACE_CALL();
    const GfxWorld* world = rgp.world;
    const unsigned int surfaceCount = world->dpvs.surfaceCount;
    s_lodVals = static_cast<uint8_t*>(Hunk_AllocInternal(static_cast<int>(surfaceCount)));
    // Must precede the chain set-up, which only hides infos; surfaces outside every chain keep
    // this value and always draw.
    std::memset(s_lodVals, LOD_VISIBLE, surfaceCount);
    s_lodState = static_cast<LodChainState*>(
        Hunk_AllocInternal(static_cast<int>(sizeof(LodChainState)) * world->worldLodChainCount));
    for (int i = 0; i < world->worldLodChainCount; ++i)
        s_lodState[i].Init(&world->worldLodChains[i], 0);
}

void R_WorldLod_FrameUpdate(float time, const float* camPos, int clientIdx)
{
    COM_TRACE_CALL();
    float dt = time - s_lastTime;
    // A step back in time finishes every running fade at once.
    if (dt < 0.0f)
        dt = 1.0f;
    s_lastTime = time;
    for (int i = 0; i < rgp.world->worldLodChainCount; ++i)
        UpdateChain(i, camPos, dt, clientIdx);
}
