// Synthetic worlds for the portal walk: box cells and portals with windings, hull axes and planes, made
// by hand, and square grids of such cells with a random window or a solid wall between each two
// neighbours, made by the world builder. The walk's property tests and its benchmark build the same worlds.
#pragma once

#include "collision/cm_types.h"
#include "render/r_backend_data.h"
#include "render/r_dpvs_planes.h"
#include "render/r_world.h"
#include "tools/gfxworld_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace dpvs_grid
{
using Vec3 = std::array<float, 3>;

inline float Dot(const Vec3& a, const Vec3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

inline Vec3 Normalized(Vec3 v)
{
    const float length = std::sqrt(Dot(v, v));
    return {v[0] / length, v[1] / length, v[2] / length};
}

// A world of box cells and portals with windings, hull axes and planes, current while it lives: cells and
// portals are added first, then Finish links them; or it adopts a built world's cells, portals and node
// stream.
class WalkWorld
{
  public:
    explicit WalkWorld(int cellCount) : saved_(rgp.world), cells_(cellCount), portals_(cellCount)
    {
        world_.name = "walk";
        world_.models = models_;
        world_.modelCount = 1;
        world_.dpvsPlanes.cellCount = cellCount;
        world_.cells = cells_.data();
        world_.sunLight = &sun_;
        casterBits_.assign(static_cast<size_t>(cellCount) * ((cellCount + 31) >> 5), 0xFFFFFFFFu);
        world_.cellCasterBits = casterBits_.data();
        // The cells' entity rows, which the visited cells' commands read (no entity is linked).
        entCellBits_.assign(static_cast<size_t>(cellCount) * 512, 0u);
        world_.dpvsPlanes.sceneEntCellBits = entCellBits_.data();
        leaf_ = {1};
        world_.dpvsPlanes.nodes = leaf_.data();
        rgp.world = &world_;
    }
    ~WalkWorld() { rgp.world = saved_; }
    WalkWorld(const WalkWorld&) = delete;
    WalkWorld& operator=(const WalkWorld&) = delete;

    // Takes the cells, portals and node stream of a built world in place of its own, keeping its sun,
    // caster rows and entity rows.
    void Adopt(std::unique_ptr<GWB_World> built)
    {
        built_ = std::move(built);
        world_.cells = built_->world.cells;
        world_.planeCount = built_->world.planeCount;
        world_.nodeCount = built_->world.nodeCount;
        world_.dpvsPlanes.planes = built_->world.dpvsPlanes.planes;
        world_.dpvsPlanes.nodes = built_->world.dpvsPlanes.nodes;
        cellData_ = built_->world.cells;
    }

    void SetBox(int cell, const Vec3& mins, const Vec3& maxs)
    {
        std::memcpy(cells_[cell].mins, mins.data(), sizeof(cells_[cell].mins));
        std::memcpy(cells_[cell].maxs, maxs.data(), sizeof(cells_[cell].maxs));
    }

    // A portal of cell from into cell to, on the plane through the winding whose normal faces into to.
    // The winding is laid down clockwise in its hull axes (counter-clockwise as an eye in from sees it);
    // with flipAxes the hull axes turn the other way round the normal.
    int AddPortal(int from, int to, const std::vector<Vec3>& winding, const Vec3& normal,
                  bool flipAxes = false)
    {
        PortalDef def;
        def.to = to;
        def.normal = Normalized(normal);
        const Vec3 n = def.normal;
        const Vec3 helper = std::fabs(n[2]) < 0.9f ? Vec3{0.0f, 0.0f, 1.0f} : Vec3{1.0f, 0.0f, 0.0f};
        def.axis[0] = Normalized(Cross(helper, n));
        def.axis[1] = Cross(n, def.axis[0]);
        def.verts = winding;
        float area = 0.0f;
        for (size_t i = 0; i < winding.size(); ++i)
        {
            const Vec3& a = winding[i];
            const Vec3& b = winding[(i + 1) % winding.size()];
            area += Dot(a, def.axis[0]) * Dot(b, def.axis[1]) - Dot(b, def.axis[0]) * Dot(a, def.axis[1]);
        }
        if (area > 0.0f)
            def.verts.assign(winding.rbegin(), winding.rend());
        if (flipAxes)
            std::swap(def.axis[0], def.axis[1]);
        def.dist = -Dot(n, winding[0]);
        portals_[from].push_back(def);
        return static_cast<int>(portals_[from].size()) - 1;
    }

    // An axis-aligned rectangle on the plane coordinate axis = at, spanning lo..hi on the other two axes.
    static std::vector<Vec3> Rect(int axis, float at, float lo0, float hi0, float lo1, float hi1)
    {
        const int a = (axis + 1) % 3;
        const int b = (axis + 2) % 3;
        std::vector<Vec3> w(4);
        const float c[4][2] = {{lo0, lo1}, {hi0, lo1}, {hi0, hi1}, {lo0, hi1}};
        for (int i = 0; i < 4; ++i)
        {
            w[i][axis] = at;
            w[i][a] = c[i][0];
            w[i][b] = c[i][1];
        }
        return w;
    }

    void Finish()
    {
        for (size_t c = 0; c < cells_.size(); ++c)
        {
            auto& defs = portals_[c];
            linked_.emplace_back(defs.size());
            verts_.emplace_back();
            auto& store = verts_.back();
            for (auto& def : defs)
                store.emplace_back(def.verts.begin(), def.verts.end());
            for (size_t p = 0; p < defs.size(); ++p)
            {
                GfxPortal& portal = linked_.back()[p];
                portal = {};
                portal.plane = {
                    {defs[p].normal[0], defs[p].normal[1], defs[p].normal[2], defs[p].dist}, {}, 0};
                R_SetDpvsPlaneSides(&portal.plane);
                portal.cell = &cells_[defs[p].to];
                portal.vertices = reinterpret_cast<float(*)[3]>(store[p].data());
                portal.vertexCount = static_cast<uint8_t>(defs[p].verts.size());
                for (int k = 0; k < 3; ++k)
                {
                    portal.hullAxis[0][k] = defs[p].axis[0][k];
                    portal.hullAxis[1][k] = defs[p].axis[1][k];
                }
            }
            cells_[c].portalCount = static_cast<int>(defs.size());
            cells_[c].portals = linked_.back().data();
        }
    }

    GfxWorld& world() { return world_; }
    GfxCell& cell(int i) { return cellData_[i]; }
    GfxPortal& portal(int cell, int i) { return cellData_[cell].portals[i]; }
    int CellOf(const GfxCell* cell) const { return static_cast<int>(cell - cellData_); }
    std::vector<uint32_t>& casterBits() { return casterBits_; }
    GfxLight& sun() { return sun_; }

  private:
    struct PortalDef
    {
        int to;
        Vec3 normal;
        float dist;
        Vec3 axis[2];
        std::vector<Vec3> verts;
    };

    GfxWorld* saved_;
    GfxWorld world_{};
    GfxBrushModel models_[1] = {};
    GfxLight sun_{};
    std::vector<GfxCell> cells_;
    GfxCell* cellData_ = cells_.data(); // its own cells, or those of the world it adopted
    std::unique_ptr<GWB_World> built_;
    std::vector<std::vector<PortalDef>> portals_;
    std::deque<std::vector<GfxPortal>> linked_;
    std::deque<std::vector<std::vector<Vec3>>> verts_;
    std::vector<uint32_t> casterBits_;
    std::vector<uint32_t> entCellBits_;
    std::vector<uint16_t> leaf_;
};

// The grids' cells are CELL square and HEIGHT high, from the origin up.
constexpr float CELL = 100.0f;
constexpr float HEIGHT = 100.0f;

struct Window
{
    bool open;
    float lo0, hi0, lo1, hi1; // along the wall and up
};

// A square of n by n cells (cell x + n y).
struct Grid
{
    int n;
    // The wall at x = (x + 1) CELL between cells (x, y) and (x + 1, y), and the one at y = (y + 1) CELL
    // between cells (x, y) and (x, y + 1).
    std::vector<Window> xWalls;
    std::vector<Window> yWalls;
    const Window& XWall(int y, int x) const { return xWalls[static_cast<size_t>(y * (n - 1) + x)]; }
    const Window& YWall(int y, int x) const { return yWalls[static_cast<size_t>(y * n + x)]; }
};

// A number from lo to hi, from the top 24 bits of one draw.
inline float Uniform(std::mt19937& rng, float lo, float hi)
{
    return lo + (hi - lo) * static_cast<float>(rng() >> 8) / 16777216.0f;
}

// A window open two times in three, each side 5 to 90 units in from its wall's corner.
Window RandomWindow(std::mt19937& rng);
// A grid of n by n cells, its x walls drawn before its y walls.
Grid RandomGrid(std::mt19937& rng, int n);
// The grid's cells, a portal each way through each open window, and the node stream over the cells, as the
// world builder makes them.
void BuildGrid(WalkWorld& world, const Grid& grid);

// The view parameters of an eye at origin looking along forward (any length), with the given half-angle
// tangents and an infinite projection.
GfxViewParms ViewAt(const Vec3& origin, const Vec3& forward, float tanHalfFovX, float tanHalfFovY);

} // namespace dpvs_grid
