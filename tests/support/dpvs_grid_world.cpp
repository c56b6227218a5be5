/*
 * Builds random square grids of cells joined by rectangular openings, and the views to look
 * through them. RandomGrid draws a window for each inner wall, BuildGrid turns the open ones into
 * a layout that the world adopts, and ViewAt fills the matrices for one viewpoint. All randomness
 * comes from the caller's generator, so an equal generator state gives an equal grid.
 */
#include "support/dpvs_grid_world.h"

#include "core/q_math.h"

namespace dpvs_grid
{

Window RandomWindow(std::mt19937& rng)
{
    Window w{};
    // Two walls in three are open on average. The extents are drawn for closed ones too, and in
    // separate statements, which fixes the order of the draws.
    w.open = rng() % 3 != 0;
    const float a = Uniform(rng, 5.0f, 90.0f);
    const float b = Uniform(rng, 5.0f, 90.0f);
    const float c = Uniform(rng, 5.0f, 90.0f);
    const float d = Uniform(rng, 5.0f, 90.0f);
    w.lo0 = std::min(a, b);
    // The added 5 keeps the window at least that wide even when both draws are equal.
    w.hi0 = std::max(a, b) + 5.0f;
    w.lo1 = std::min(c, d);
    w.hi1 = std::max(c, d) + 5.0f;
    return w;
}

Grid RandomGrid(std::mt19937& rng, int n)
{
    Grid grid;
    grid.n = n;
    // Each of n rows has n - 1 inner walls, so n = 3 gives 6 per direction and n = 1 gives none.
    grid.xWalls.resize(static_cast<size_t>(grid.n * (grid.n - 1)));
    grid.yWalls.resize(static_cast<size_t>(grid.n * (grid.n - 1)));
    for (Window& w : grid.xWalls)
        w = RandomWindow(rng);
    for (Window& w : grid.yWalls)
        w = RandomWindow(rng);
    return grid;
}

void BuildGrid(WalkWorld& world, const Grid& grid)
{
    const int n = grid.n;
    GWB_Layout layout;
    layout.bounds = {{0.0f, 0.0f, 0.0f}, {n * CELL, n * CELL, HEIGHT}};
    // The grid's cells reach past its edges, as the walk's views never leave it.
    layout.unbounded = true;
    // Cells are pushed row by row, so cell (x, y) has index x + n * y, which the openings below
    // rely on.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            layout.cells.push_back({{x * CELL, y * CELL, 0.0f}, {(x + 1) * CELL, (y + 1) * CELL, HEIGHT}});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x + 1 < n; ++x)
        {
            // With n = 3, x = 1, y = 2 this wall joins cells 7 and 8 on the plane at 2 * CELL.
            const Window& w = grid.XWall(y, x);
            if (w.open)
                layout.openings.push_back({{x + n * y, x + 1 + n * y},
                                           0,
                                           (x + 1) * CELL,
                                           {y * CELL + w.lo0, w.lo1},
                                           {y * CELL + w.hi0, w.hi1}});
        }
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const Window& w = grid.YWall(y, x);
            // An opening on a y wall spans z, then x.
            if (w.open)
                layout.openings.push_back({{x + n * y, x + n * (y + 1)},
                                           1,
                                           (y + 1) * CELL,
                                           {w.lo1, x * CELL + w.lo0},
                                           {w.hi1, x * CELL + w.hi0}});
        }
    world.Adopt(GWB_Build(CMB_Description{}, layout, {}));
}

GfxViewParms ViewAt(const Vec3& origin, const Vec3& forward, float tanHalfFovX, float tanHalfFovY)
{
    const Vec3 f = Normalized(forward);
    // A forward close to vertical would make the cross product with z almost vanish, so x serves
    // as the helper axis there.
    const Vec3 up0 = std::fabs(f[2]) < 0.99f ? Vec3{0.0f, 0.0f, 1.0f} : Vec3{1.0f, 0.0f, 0.0f};
    const Vec3 left = Normalized(Cross(up0, f));
    // Already of unit length, since f and left are perpendicular unit vectors.
    const Vec3 up = Cross(f, left);
    GfxViewParms params{};
    for (int k = 0; k < 3; ++k)
    {
        params.origin[k] = origin[k];
        params.axis[0][k] = f[k];
        params.axis[1][k] = left[k];
        params.axis[2][k] = up[k];
    }
    params.origin[3] = 1.0f;
    MatrixForViewer(params.viewMatrix.m, params.origin, params.axis);
    InfinitePerspectiveMatrix(params.projectionMatrix.m, tanHalfFovX, tanHalfFovY, 1.0f);
    // The combined matrix needs both matrices above, and the inverse needs the combined one.
    MatrixMultiply44(params.viewMatrix.m, params.projectionMatrix.m, params.viewProjectionMatrix.m);
    MatrixInverse44(params.viewProjectionMatrix.m, params.inverseViewProjectionMatrix.m);
    return params;
}

} // namespace dpvs_grid
