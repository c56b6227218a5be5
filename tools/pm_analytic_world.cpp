// Box sweeps against convex brushes by clipping the swept box's reference point against each side,
// moved out by the box's extent along the side's normal.
#include "tools/pm_analytic_world.h"

#include <cmath>
#include <utility>

namespace
{
// Hits stop this far short of a surface, so the next trace does not start inside it.
constexpr float PMW_SURFACE_EPSILON = 0.125f;
// The entity number the movement level's brushes carry; a trace told to pass this entity skips
// them.
constexpr int PMW_WORLD = 1022;

// Shared by the trace and the water query; PMW_SetWorld replaces it whole, which ends any
// reference PMW_World gave to the old brushes.
std::vector<PMW_Brush> g_world;

// The side's distance for the box's reference point: the box touches the side when its nearest
// corner does.
float OffsetDist(const float* normal, float dist, const float* mins, const float* maxs)
{
    // Picks the box corner lowest along the normal. For a floor normal (0, 0, 1) at 0 and mins z
    // of -24 the sum is -24, so the reference point is stopped at height 24.
    float nearest = 0.0f;
    for (int i = 0; i < 3; ++i)
        nearest += normal[i] < 0.0f ? normal[i] * maxs[i] : normal[i] * mins[i];
    return dist - nearest;
}

// The part of one sweep that lies inside a brush, narrowed side by side: enter is the latest
// crossing inwards, leave the earliest crossing outwards. The -1 in enter means that no side has
// been crossed inwards yet.
struct Clip
{
    float enter = -1.0f;
    float leave = 1.0f;
    float normal[3] = {0.0f, 0.0f, 0.0f};
    bool startout = false;
    bool getout = false;

    // False when the sweep misses the brush on this side.
    bool Side(const float* n, float dist, const float* start, const float* end)
    {
        float d1 = n[0] * start[0] + n[1] * start[1] + n[2] * start[2] - dist;
        float d2 = n[0] * end[0] + n[1] * end[1] + n[2] * end[2] - dist;
        if (d2 > 0.0f)
            getout = true;
        if (d1 > 0.0f)
            startout = true;
        // Starting in front and ending at least the epsilon in front, or not coming nearer, cannot
        // touch a convex brush. This also takes out equal positive distances, so the divisions
        // below never see d1 equal to d2.
        if (d1 > 0.0f && (d2 >= PMW_SURFACE_EPSILON || d2 >= d1))
            return false;
        if (d1 <= 0.0f && d2 <= 0.0f)
            return true;
        if (d1 > d2)
        {
            // From 10 in front to 10 behind, f is 9.875 / 20 = 0.49375, just short of the
            // midpoint. A start already within the epsilon gives a negative value, which becomes
            // 0.
            float f = (d1 - PMW_SURFACE_EPSILON) / (d1 - d2);
            if (f < 0.0f)
                f = 0.0f;
            if (f > enter)
            {
                enter = f;
                normal[0] = n[0];
                normal[1] = n[1];
                normal[2] = n[2];
            }
        }
        else
        {
            float f = (d1 + PMW_SURFACE_EPSILON) / (d1 - d2);
            if (f > 1.0f)
                f = 1.0f;
            if (f < leave)
                leave = f;
        }
        return true;
    }
};

void TraceBrush(const PMW_Brush& b, const float* start, const float* mins, const float* maxs,
                const float* end, trace_t* trace)
{
    Clip clip;
    for (int axis = 0; axis < 3; ++axis)
    {
        for (int sign = 0; sign < 2; ++sign)
        {
            float n[3] = {0.0f, 0.0f, 0.0f};
            n[axis] = sign ? -1.0f : 1.0f;
            float dist = sign ? -b.mins[axis] : b.maxs[axis];
            if (!clip.Side(n, OffsetDist(n, dist, mins, maxs), start, end))
                return;
        }
    }
    for (const PMW_Plane& p : b.cuts)
        if (!clip.Side(p.normal, OffsetDist(p.normal, p.dist, mins, maxs), start, end))
            return;
    // The start is behind all sides, so it lies inside the brush. If the end is inside too, the
    // move is blocked whole; otherwise the fraction is left alone and the box may move out.
    if (!clip.startout)
    {
        trace->startsolid = true;
        trace->contents |= b.contents;
        trace->hitType = TRACE_HITTYPE_ENTITY;
        trace->hitId = static_cast<uint16_t>(b.entityNum);
        if (!clip.getout)
        {
            trace->allsolid = true;
            trace->fraction = 0.0f;
        }
        return;
    }
    // The brush is hit when the sweep enters before it leaves. Comparing with the fraction so far
    // keeps the nearest hit over several brushes, and the earlier brush on a tie.
    if (clip.enter < clip.leave && clip.enter > -1.0f && clip.enter < trace->fraction)
    {
        trace->fraction = clip.enter < 0.0f ? 0.0f : clip.enter;
        trace->normal = hybrid_vector(clip.normal);
        trace->surfaceFlags = b.surfaceFlags;
        trace->contents = b.contents;
        trace->hitType = TRACE_HITTYPE_ENTITY;
        trace->hitId = static_cast<uint16_t>(b.entityNum);
    }
}
} // namespace

void PMW_SetWorld(std::vector<PMW_Brush> brushes)
{
    g_world = std::move(brushes);
}

const std::vector<PMW_Brush>& PMW_World()
{
    return g_world;
}

void PMW_Trace(trace_t* results, const float* start, const float* mins, const float* maxs, const float* end,
               int passEntityNum, int contentMask, const col_prim_t* prims, int nprims)
{
    *results = trace_t{};
    results->fraction = 1.0f;
    // The swept box's bounds are the same for every brush: worked out once per trace, not per brush.
    float lo[3];
    float hi[3];
    for (int i = 0; i < 3; ++i)
    {
        // The margin of 1 is wider than the surface epsilon. A box that ends 0.05 above a floor
        // still counts as a hit, and bare bounds would skip that brush.
        lo[i] = fminf(start[i], end[i]) + mins[i] - 1.0f;
        hi[i] = fmaxf(start[i], end[i]) + maxs[i] + 1.0f;
    }
    for (const PMW_Brush& b : g_world)
    {
        if (!(b.contents & contentMask) || b.entityNum == passEntityNum)
            continue;
        bool sweepMisses = false;
        for (int i = 0; i < 3 && !sweepMisses; ++i)
            sweepMisses = hi[i] < b.mins[i] || lo[i] > b.maxs[i];
        if (!sweepMisses)
            TraceBrush(b, start, mins, maxs, end, results);
        if (results->allsolid)
            break;
    }
    // A normal z of 0.7 is a slope of about 45.6 degrees. A trace that starts solid keeps the
    // reset value.
    if (!results->startsolid)
        results->walkable = results->fraction < 1.0f && results->normal[2] >= 0.7f;
}

float PMW_WaterHeight(const float* position)
{
    float height = -10000.0f;
    for (const PMW_Brush& b : g_world)
    {
        // The column test takes the brush's axial box with its edges included; cuts play no part.
        if (!(b.contents & CONTENTS_WATER) || position[0] < b.mins[0] || position[0] > b.maxs[0] ||
            position[1] < b.mins[1] || position[1] > b.maxs[1])
            continue;
        if (b.maxs[2] <= position[2] + 150.0f && b.maxs[2] >= position[2] - 1000.0f && b.maxs[2] > height)
            height = b.maxs[2];
    }
    return height;
}

std::vector<PMW_Brush> PMW_MovementWorld()
{
    std::vector<PMW_Brush> w;
    auto box = [&w](float x0, float y0, float z0, float x1, float y1, float z1, int surfaceFlags = 5 << 20) {
        w.push_back({{x0, y0, z0}, {x1, y1, z1}, CONTENTS_SOLID, surfaceFlags, PMW_WORLD, {}});
    };
    box(-1024, -1024, -16, 1024, 1024, 0);
    box(-1040, -1024, 0, -1024, 1024, 512);
    box(1024, -1024, 0, 1040, 1024, 512);
    box(-1024, -1040, 0, 1024, -1024, 512);
    box(-1024, 1024, 0, 1024, 1040, 512);
    box(128, -64, 0, 192, 64, 16);
    box(320, -64, 0, 384, 64, 24);
    box(0, -384, 0, 173.2f, -256, 100);
    // The cut applies to the box just added. It keeps z <= 0.577 x, a 30 degree slope that reaches
    // 100 at x = 173.2, where the ledge begins.
    w.back().cuts.push_back({{-0.5f, 0.0f, 0.8660254f}, 0.0f});
    box(173.2f, -384, 0, 400, -256, 100);
    box(372, -384, 100, 388, -256, 145);
    // Fills the same space as the wall before it, so that a trace masked for mantle contents alone
    // finds it.
    w.push_back({{372, -384, 100}, {388, -256, 145}, CONTENTS_MANTLE, SURF_MANTLEOVER, PMW_WORLD, {}});
    box(0, 600, 0, 57.7f, 700, 100);
    // Keeps z <= 1.732 x, a 60 degree slope; its normal z of 0.5 is below the walkable limit.
    w.back().cuts.push_back({{-0.8660254f, 0.0f, 0.5f}, 0.0f});
    box(-272, -64, 0, -256, 64, 300, (21 << 20) | SURF_LADDER);
    box(500, -64, 0, 700, 64, 1, (12 << 20) | SURF_SLICK);
    w.push_back({{-700, -100, 0}, {-500, 100, 100}, CONTENTS_WATER, 20 << 20, PMW_WORLD, {}});
    return w;
}
