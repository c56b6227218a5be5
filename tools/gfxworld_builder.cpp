#include "tools/gfxworld_builder.h"

#include "render/r_dpvs_planes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <utility>

namespace
{
using DVec3 = std::array<double, 3>;
using Polygon = std::vector<DVec3>;

// The cell bits, the further-cell list and the box queries' visited bits hold this many cells.
constexpr int MAX_CELLS = 1024;
// A point on a plane within this lies on it.
constexpr double ON_PLANE = 1e-3;
// The side length of the square a sloped side's face is cut from.
constexpr double FACE_EXTENT = 1e5;
// A cell's faces of at least this area are seen or not as one cull group rather than through its tree.
constexpr double CULL_GROUP_AREA = 256.0 * 256.0;
// Items of a box-tree leaf, at most.
constexpr size_t TREE_LEAF_ITEMS = 4;
// Farther than any level reaches.
constexpr float FAR_AWAY = 1e30f;
// Room above the highest brush a level's cells keep, for a player standing on it.
constexpr float HEADROOM = 256.0f;

DVec3 Sub(const DVec3& a, const DVec3& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

double Dot(const DVec3& a, const DVec3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

DVec3 Cross(const DVec3& a, const DVec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

DVec3 Normalized(const DVec3& v)
{
    const double length = std::sqrt(Dot(v, v));
    return {v[0] / length, v[1] / length, v[2] / length};
}

// The axis of an axial normal, or -1.
int AxisOf(const DVec3& n)
{
    for (int k = 0; k < 3; ++k)
        if (std::fabs(n[k]) == 1.0)
            return k;
    return -1;
}

// The part of the polygon where n.p <= dist. Points cut on an axial plane take its coordinate exactly, so
// that faces meet where their planes do.
Polygon ClipBehind(const Polygon& poly, const DVec3& n, double dist)
{
    const int axis = AxisOf(n);
    Polygon out;
    for (size_t i = 0; i < poly.size(); ++i)
    {
        const DVec3& a = poly[i];
        const DVec3& b = poly[(i + 1) % poly.size()];
        const double da = Dot(n, a) - dist;
        const double db = Dot(n, b) - dist;
        if (da <= ON_PLANE)
            out.push_back(a);
        if ((da < -ON_PLANE && db > ON_PLANE) || (da > ON_PLANE && db < -ON_PLANE))
        {
            const double t = da / (da - db);
            DVec3 p = {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
            if (axis >= 0)
                p[axis] = dist * n[axis];
            out.push_back(p);
        }
    }
    return out.size() >= 3 ? out : Polygon{};
}

double Area(const Polygon& poly, const DVec3& normal)
{
    DVec3 sum = {0, 0, 0};
    for (size_t i = 1; i + 1 < poly.size(); ++i)
    {
        const DVec3 c = Cross(Sub(poly[i], poly[0]), Sub(poly[i + 1], poly[0]));
        for (int k = 0; k < 3; ++k)
            sum[k] += c[k];
    }
    return 0.5 * Dot(sum, normal);
}

DVec3 Centre(const Polygon& poly)
{
    DVec3 c = {0, 0, 0};
    for (const DVec3& p : poly)
        for (int k = 0; k < 3; ++k)
            c[k] += p[k] / double(poly.size());
    return c;
}

// A side of a brush: its points have n.p <= dist.
struct Side
{
    DVec3 normal;
    double dist;
    int material;
};

std::vector<Side> BrushSides(const CMB_Brush& b)
{
    std::vector<Side> sides;
    for (int k = 0; k < 3; ++k)
        for (int row = 0; row < 2; ++row)
        {
            DVec3 n = {0, 0, 0};
            n[k] = row ? 1.0 : -1.0;
            const int own = b.axialMaterials[row][k];
            sides.push_back({n, row ? b.maxs[k] : -double(b.mins[k]), own >= 0 ? own : b.material});
        }
    for (const CMB_Plane& cut : b.cuts)
        sides.push_back({{cut.normal[0], cut.normal[1], cut.normal[2]}, cut.dist, b.material});
    return sides;
}

// A face of a brush, wound counter-clockwise as seen from outside.
struct Face
{
    Polygon points;
    DVec3 normal;
    int material;
};

std::vector<Face> BrushFaces(const CMB_Brush& b)
{
    const std::vector<Side> sides = BrushSides(b);
    std::vector<Face> faces;
    for (size_t s = 0; s < sides.size(); ++s)
    {
        const DVec3& n = sides[s].normal;
        const DVec3 helper = std::fabs(n[2]) < 0.9 ? DVec3{0, 0, 1} : DVec3{1, 0, 0};
        const DVec3 u = Normalized(Cross(helper, n));
        const DVec3 v = Cross(n, u);
        Polygon poly;
        const int axis = AxisOf(n);
        if (axis >= 0)
        {
            // An axial side starts from the box's own face, exact.
            const int a = (axis + 1) % 3;
            const int c = (axis + 2) % 3;
            const double corners[4][2] = {{b.mins[a], b.mins[c]},
                                          {b.maxs[a], b.mins[c]},
                                          {b.maxs[a], b.maxs[c]},
                                          {b.mins[a], b.maxs[c]}};
            for (const auto& corner : corners)
            {
                DVec3 p;
                p[axis] = n[axis] > 0 ? b.maxs[axis] : b.mins[axis];
                p[a] = corner[0];
                p[c] = corner[1];
                poly.push_back(p);
            }
            // Counter-clockwise about the normal.
            if (Dot(Cross(Sub(poly[1], poly[0]), Sub(poly[2], poly[0])), n) < 0)
                std::reverse(poly.begin(), poly.end());
        }
        else
        {
            const DVec3 o = {n[0] * sides[s].dist, n[1] * sides[s].dist, n[2] * sides[s].dist};
            const double e = FACE_EXTENT;
            const double quad[4][2] = {{-e, -e}, {e, -e}, {e, e}, {-e, e}};
            for (const auto& q : quad)
                poly.push_back({o[0] + u[0] * q[0] + v[0] * q[1], o[1] + u[1] * q[0] + v[1] * q[1],
                                o[2] + u[2] * q[0] + v[2] * q[1]});
        }
        for (size_t other = 0; other < sides.size() && !poly.empty(); ++other)
            if (other != s)
                poly = ClipBehind(poly, sides[other].normal, sides[other].dist);
        if (!poly.empty() && Area(poly, n) > ON_PLANE)
            faces.push_back({poly, n, sides[s].material});
    }
    return faces;
}

bool Drawn(const CMB_Brush& b)
{
    return (b.contents & (CONTENTS_SOLID | CONTENTS_WATER)) != 0;
}

// Solid and not to be seen through: a face inside it is never seen.
bool Opaque(const CMB_Brush& b)
{
    return (b.contents & CONTENTS_SOLID) && !(b.contents & CONTENTS_GLASS);
}

bool StrictlyInside(const CMB_Brush& b, const DVec3& p)
{
    for (const Side& side : BrushSides(b))
        if (Dot(side.normal, p) - side.dist >= -ON_PLANE)
            return false;
    return true;
}

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::invalid_argument(what);
}

bool Overlap(const GWB_Box& a, const GWB_Box& b)
{
    for (int k = 0; k < 3; ++k)
        if (!(a.mins[k] < b.maxs[k] && a.maxs[k] > b.mins[k]))
            return false;
    return true;
}

bool Within(const GWB_Box& inner, const GWB_Box& outer)
{
    for (int k = 0; k < 3; ++k)
        if (inner.mins[k] < outer.mins[k] || inner.maxs[k] > outer.maxs[k])
            return false;
    return true;
}

// The node stream over the layout's cells: axial splits on the cells' and the level's box faces, each
// through the middle of the candidates of the axis that has most, until a region lies in one cell or
// outside the level.
class NodeBuilder
{
  public:
    NodeBuilder(const GWB_Layout& layout, GWB_World* out) : layout_(layout), out_(out)
    {
        boxes_ = layout.cells;
        if (!layout.unbounded)
            boxes_.push_back(layout.bounds);
    }

    void Build()
    {
        const GWB_Box everywhere = {{-FAR_AWAY, -FAR_AWAY, -FAR_AWAY}, {FAR_AWAY, FAR_AWAY, FAR_AWAY}};
        Node(everywhere);
    }

  private:
    void Node(const GWB_Box& region)
    {
        std::vector<float> candidates[3];
        for (const GWB_Box& box : boxes_)
        {
            if (!Overlap(box, region))
                continue;
            for (int k = 0; k < 3; ++k)
                for (float v : {box.mins[k], box.maxs[k]})
                    if (v > region.mins[k] && v < region.maxs[k] &&
                        (!layout_.unbounded || (v > layout_.bounds.mins[k] && v < layout_.bounds.maxs[k])))
                        candidates[k].push_back(v);
        }
        int axis = -1;
        size_t most = 0;
        for (int k = 0; k < 3; ++k)
        {
            std::sort(candidates[k].begin(), candidates[k].end());
            candidates[k].erase(std::unique(candidates[k].begin(), candidates[k].end()), candidates[k].end());
            if (candidates[k].size() > most)
                most = candidates[k].size(), axis = k;
        }
        const int cellCount = layout_.CellCount();
        if (axis < 0)
        {
            out_->nodes.push_back(uint16_t(LeafCell(region) + 1));
            return;
        }
        const float dist = candidates[axis][candidates[axis].size() / 2];
        const size_t at = out_->nodes.size();
        const int word = cellCount + 1 + Plane(axis, dist);
        Check(word <= 0xFFFF, "the cells need more planes than a node word holds");
        out_->nodes.push_back(uint16_t(word));
        out_->nodes.push_back(0);
        GWB_Box front = region;
        front.mins[axis] = dist;
        Node(front);
        Check(out_->nodes.size() - at <= 0xFFFF, "the node stream is longer than a child offset reaches");
        out_->nodes[at + 1] = uint16_t(out_->nodes.size() - at);
        GWB_Box back = region;
        back.maxs[axis] = dist;
        Node(back);
    }

    // The cell of a region no box face cuts, or -1 outside the level.
    int LeafCell(const GWB_Box& region) const
    {
        GWB_Box inside = region;
        // Every split lies inside the box, so every region meets it.
        if (layout_.unbounded)
            for (int k = 0; k < 3; ++k)
            {
                inside.mins[k] = std::max(inside.mins[k], layout_.bounds.mins[k]);
                inside.maxs[k] = std::min(inside.maxs[k], layout_.bounds.maxs[k]);
            }
        for (size_t c = 0; c < layout_.cells.size(); ++c)
            if (Overlap(layout_.cells[c], inside))
                return int(c);
        if (layout_.outerCell && Within(region, layout_.bounds))
            return int(layout_.cells.size());
        return -1;
    }

    int Plane(int axis, float dist)
    {
        const auto key = std::make_pair(axis, dist);
        const auto found = planeIndex_.find(key);
        if (found != planeIndex_.end())
            return found->second;
        cplane_s plane{};
        plane.normal[axis] = 1.0f;
        plane.dist = dist;
        plane.type = uint8_t(axis);
        plane.signbits = 0;
        out_->planes.push_back(plane);
        const int index = int(out_->planes.size()) - 1;
        planeIndex_[key] = index;
        return index;
    }

    const GWB_Layout& layout_;
    GWB_World* out_;
    std::vector<GWB_Box> boxes_;
    std::map<std::pair<int, float>, int> planeIndex_;
};

// The cell of a point through the built stream, as the renderer finds it; -1 outside every cell.
int CellOfPoint(const GWB_World& w, int cellCount, const DVec3& p)
{
    const uint16_t* node = w.nodes.data();
    while (*node >= cellCount + 1)
    {
        const cplane_s& plane = w.planes[*node - (cellCount + 1)];
        node = p[plane.type] - plane.dist > 0.0 ? node + 2 : node + node[1];
    }
    return *node - 1;
}

// Cuts the face down the stream into the cells it faces into: a part lying on a split plane goes to
// the side its normal faces.
void CutIntoCells(const GWB_World& w, int cellCount, const uint16_t* node, const Face& face,
                  std::vector<std::vector<Face>>* perCell)
{
    if (*node < cellCount + 1)
    {
        if (*node)
            (*perCell)[*node - 1].push_back(face);
        return;
    }
    const cplane_s& plane = w.planes[*node - (cellCount + 1)];
    const int axis = plane.type;
    double lo = 1e30, hi = -1e30;
    for (const DVec3& p : face.points)
    {
        lo = std::min(lo, p[axis] - plane.dist);
        hi = std::max(hi, p[axis] - plane.dist);
    }
    const uint16_t* front = node + 2;
    const uint16_t* back = node + node[1];
    if (lo >= -ON_PLANE && hi <= ON_PLANE)
    {
        CutIntoCells(w, cellCount, face.normal[axis] > 0 ? front : back, face, perCell);
        return;
    }
    if (lo >= -ON_PLANE)
    {
        CutIntoCells(w, cellCount, front, face, perCell);
        return;
    }
    if (hi <= ON_PLANE)
    {
        CutIntoCells(w, cellCount, back, face, perCell);
        return;
    }
    DVec3 n = {0, 0, 0};
    n[axis] = 1.0;
    Face part = face;
    part.points = ClipBehind(face.points, {-n[0], -n[1], -n[2]}, -double(plane.dist));
    if (!part.points.empty())
        CutIntoCells(w, cellCount, front, part, perCell);
    part.points = ClipBehind(face.points, n, plane.dist);
    if (!part.points.empty())
        CutIntoCells(w, cellCount, back, part, perCell);
}

void SetBounds(const Polygon& poly, float* mins, float* maxs)
{
    for (int k = 0; k < 3; ++k)
    {
        mins[k] = FAR_AWAY;
        maxs[k] = -FAR_AWAY;
    }
    for (const DVec3& p : poly)
        for (int k = 0; k < 3; ++k)
        {
            mins[k] = std::min(mins[k], float(p[k]));
            maxs[k] = std::max(maxs[k], float(p[k]));
        }
}

void AddBox(float* mins, float* maxs, const float* otherMins, const float* otherMaxs)
{
    for (int k = 0; k < 3; ++k)
    {
        mins[k] = std::min(mins[k], otherMins[k]);
        maxs[k] = std::max(maxs[k], otherMaxs[k]);
    }
}

// Makes a surface of the face: a fan of triangles wound as the model builder winds its box faces, every
// vertex with the face's normal.
void AddSurface(const CMB_Description& d, const GWB_Options& options, const Face& face, GWB_World* w)
{
    Check(face.points.size() <= 0xFFFF / 3, "a face has too many corners");
    GfxSurface surf{};
    const std::string& name = d.materials.at(size_t(face.material)).name;
    surf.material = options.findMaterial ? options.findMaterial(name.c_str()) : nullptr;
    SetBounds(face.points, surf.bounds[0], surf.bounds[1]);
    std::memcpy(surf.topMipMins, surf.bounds[0], sizeof(surf.topMipMins));
    std::memcpy(surf.topMipMaxs, surf.bounds[1], sizeof(surf.topMipMaxs));
    surf.flags = 1;
    surf.lightmapIndex = 31;
    std::vector<std::array<float, 3>> positions, normals;
    for (const DVec3& p : face.points)
    {
        positions.push_back({float(p[0]), float(p[1]), float(p[2])});
        normals.push_back({float(face.normal[0]), float(face.normal[1]), float(face.normal[2])});
    }
    // (A - C) x (A - B) along the outward normal.
    std::vector<uint16_t> tris;
    for (size_t i = 1; i + 1 < face.points.size(); ++i)
        tris.insert(tris.end(), {0, uint16_t(i + 1), uint16_t(i)});
    w->geometry.emplace_back();
    XBuildRigidGeometry(reinterpret_cast<const float(*)[3]>(positions.data()),
                        reinterpret_cast<const float(*)[3]>(normals.data()), int(positions.size()),
                        tris.data(), int(tris.size() / 3), &w->geometry.back(), &surf.wiiSurf);
    w->surfaces.push_back(surf);
}

// An item of a cell's box tree: a face, or a static model (face null).
struct TreeItem
{
    const Face* face;
    int smodel;
    float mins[3];
    float maxs[3];
    float Centre(int k) const { return 0.5f * (mins[k] + maxs[k]); }
};

class TreeBuilder
{
  public:
    TreeBuilder(const CMB_Description& d, const GWB_Options& options, GWB_World* w,
                std::vector<std::vector<uint16_t>>* smodelLists)
        : d_(d), options_(options), w_(w), smodelLists_(smodelLists)
    {
    }

    // Fills node (already in the tree array) over the items, its surfaces added in the tree's order; its
    // cell's tree starts at root.
    void Fill(size_t root, size_t node, std::vector<TreeItem> items)
    {
        GfxAabbTree n{};
        for (int k = 0; k < 3; ++k)
        {
            n.mins[k] = FAR_AWAY;
            n.maxs[k] = -FAR_AWAY;
        }
        for (const TreeItem& item : items)
            AddBox(n.mins, n.maxs, item.mins, item.maxs);
        const size_t firstSurf = w_->surfaces.size();
        std::vector<uint16_t> smodels;
        int axis = 0;
        float extent = -1.0f;
        for (int k = 0; k < 3; ++k)
        {
            float lo = FAR_AWAY, hi = -FAR_AWAY;
            for (const TreeItem& item : items)
            {
                lo = std::min(lo, item.Centre(k));
                hi = std::max(hi, item.Centre(k));
            }
            if (hi - lo > extent)
                extent = hi - lo, axis = k;
        }
        if (items.size() <= TREE_LEAF_ITEMS || extent <= 0.0f)
        {
            for (const TreeItem& item : items)
            {
                if (item.face)
                    AddSurface(d_, options_, *item.face, w_);
                else
                    smodels.push_back(uint16_t(item.smodel));
            }
        }
        else
        {
            std::stable_sort(items.begin(), items.end(),
                             [axis](const TreeItem& a, const TreeItem& b)
                             { return a.Centre(axis) < b.Centre(axis); });
            const size_t half = items.size() / 2;
            const size_t first = w_->trees.size();
            w_->trees.resize(first + 2);
            smodelLists_->resize(first + 2);
            n.childCount = 2;
            n.childIndex = int(first - root);
            Fill(root, first, std::vector<TreeItem>(items.begin(), items.begin() + long(half)));
            Fill(root, first + 1, std::vector<TreeItem>(items.begin() + long(half), items.end()));
            for (size_t child = first; child < first + 2; ++child)
                smodels.insert(smodels.end(), (*smodelLists_)[child].begin(), (*smodelLists_)[child].end());
        }
        const size_t count = w_->surfaces.size() - firstSurf;
        Check(firstSurf <= 0xFFFF && count <= 0xFFFF && smodels.size() <= 0xFFFF,
              "a cell's tree holds more surfaces or static models than its counts hold");
        n.startSurfIndex = uint16_t(firstSurf);
        n.surfaceCount = uint16_t(count);
        n.smodelIndexCount = uint16_t(smodels.size());
        (*smodelLists_)[node] = std::move(smodels);
        w_->trees[node] = n;
    }

  private:
    const CMB_Description& d_;
    const GWB_Options& options_;
    GWB_World* w_;
    std::vector<std::vector<uint16_t>>* smodelLists_;
};

// Our sun: a mild ambient, a warm sun high in the south-east.
SunLightParseParams SunSettings()
{
    SunLightParseParams sun{};
    std::strncpy(sun.name, "sample sun", sizeof(sun.name) - 1);
    sun.ambientScale = 0.4f;
    sun.ambientColor[0] = 0.75f;
    sun.ambientColor[1] = 0.8f;
    sun.ambientColor[2] = 1.0f;
    sun.diffuseFraction = 0.3f;
    sun.sunLight = 1.4f;
    sun.sunColor[0] = 1.0f;
    sun.sunColor[1] = 0.93f;
    sun.sunColor[2] = 0.8f;
    sun.diffuseColor[0] = 0.8f;
    sun.diffuseColor[1] = 0.85f;
    sun.diffuseColor[2] = 1.0f;
    sun.angles[0] = 55.0f;
    sun.angles[1] = 135.0f;
    return sun;
}

template <class T> T* DataOrNull(std::vector<T>& v)
{
    return v.empty() ? nullptr : v.data();
}

size_t CacheLines(size_t bytes)
{
    return (bytes + 31) / 32 * 32;
}

// Both directions of each opening: the normal into the cell led to, the hull axes turning towards it
// (axis 0 x axis 1 = the normal), the winding clockwise in the hull axes, so counter-clockwise as an eye
// in the cell it leaves sees it.
struct PortalDef
{
    int to;
    DVec3 normal;
    DVec3 axis[2];
    std::vector<DVec3> winding;
};

PortalDef MakePortal(int to, const DVec3& normal, const std::vector<DVec3>& rect)
{
    PortalDef def;
    def.to = to;
    def.normal = normal;
    const DVec3 helper = std::fabs(normal[2]) < 0.9 ? DVec3{0, 0, 1} : DVec3{1, 0, 0};
    def.axis[0] = Normalized(Cross(helper, normal));
    def.axis[1] = Cross(normal, def.axis[0]);
    def.winding = rect;
    double area = 0;
    for (size_t i = 0; i < rect.size(); ++i)
    {
        const DVec3& a = rect[i];
        const DVec3& b = rect[(i + 1) % rect.size()];
        area += Dot(a, def.axis[0]) * Dot(b, def.axis[1]) - Dot(b, def.axis[0]) * Dot(a, def.axis[1]);
    }
    if (area > 0)
        std::reverse(def.winding.begin(), def.winding.end());
    return def;
}

const GWB_Box& CellBox(const GWB_Layout& layout, int cell)
{
    return cell < int(layout.cells.size()) ? layout.cells[size_t(cell)] : layout.bounds;
}

void BuildPortals(const GWB_Layout& layout, GWB_World* w)
{
    const int cellCount = layout.CellCount();
    std::vector<std::vector<PortalDef>> defs(static_cast<size_t>(cellCount));
    for (const GWB_Opening& o : layout.openings)
    {
        Check(o.cells[0] >= 0 && o.cells[0] < cellCount && o.cells[1] >= 0 && o.cells[1] < cellCount &&
                  o.cells[0] != o.cells[1] && o.axis >= 0 && o.axis < 3,
              "an opening joins cells the layout does not have");
        const int a = (o.axis + 1) % 3;
        const int b = (o.axis + 2) % 3;
        std::vector<DVec3> rect(4);
        const double corners[4][2] = {
            {o.lo[0], o.lo[1]}, {o.hi[0], o.lo[1]}, {o.hi[0], o.hi[1]}, {o.lo[0], o.hi[1]}};
        for (int i = 0; i < 4; ++i)
        {
            rect[size_t(i)][size_t(o.axis)] = o.at;
            rect[size_t(i)][size_t(a)] = corners[i][0];
            rect[size_t(i)][size_t(b)] = corners[i][1];
        }
        // The side of the plane cell 0 lies on: the outer cell's is the other side from its neighbour.
        const bool firstIsBox = o.cells[0] < int(layout.cells.size());
        const GWB_Box& box = CellBox(layout, firstIsBox ? o.cells[0] : o.cells[1]);
        const bool boxBelow = 0.5f * (box.mins[o.axis] + box.maxs[o.axis]) < o.at;
        const bool firstBelow = firstIsBox ? boxBelow : !boxBelow;
        DVec3 n = {0, 0, 0};
        n[size_t(o.axis)] = firstBelow ? 1.0 : -1.0;
        defs[size_t(o.cells[0])].push_back(MakePortal(o.cells[1], n, rect));
        defs[size_t(o.cells[1])].push_back(MakePortal(o.cells[0], {-n[0], -n[1], -n[2]}, rect));
    }
    size_t portalCount = 0;
    for (const auto& cellDefs : defs)
        portalCount += cellDefs.size();
    w->portals.assign(portalCount, GfxPortal{});
    w->portalVertices.assign(portalCount * 4 * 3, 0.0f);
    size_t next = 0;
    for (int c = 0; c < cellCount; ++c)
    {
        GfxCell& cell = w->cells[size_t(c)];
        cell.portalCount = int(defs[size_t(c)].size());
        cell.portals = cell.portalCount ? &w->portals[next] : nullptr;
        for (const PortalDef& def : defs[size_t(c)])
        {
            GfxPortal& portal = w->portals[next];
            float* verts = &w->portalVertices[next * 12];
            for (size_t v = 0; v < def.winding.size(); ++v)
                for (int k = 0; k < 3; ++k)
                    verts[v * 3 + size_t(k)] = float(def.winding[v][size_t(k)]);
            portal.vertices = reinterpret_cast<float(*)[3]>(verts);
            portal.vertexCount = uint8_t(def.winding.size());
            portal.cell = &w->cells[size_t(def.to)];
            for (int k = 0; k < 3; ++k)
            {
                portal.plane.coeffs[k] = float(def.normal[size_t(k)]);
                portal.hullAxis[0][k] = float(def.axis[0][size_t(k)]);
                portal.hullAxis[1][k] = float(def.axis[1][size_t(k)]);
            }
            portal.plane.coeffs[3] = float(-Dot(def.normal, def.winding[0]));
            R_SetDpvsPlaneSides(&portal.plane);
            ++next;
        }
    }
}

void CheckLayout(const GWB_Layout& layout)
{
    const int cellCount = layout.CellCount();
    Check(cellCount >= 1 && cellCount <= MAX_CELLS, "a world has 1 to 1,024 cells");
    for (size_t c = 0; c < layout.cells.size(); ++c)
    {
        Check(Within(layout.cells[c], layout.bounds), "a cell reaches outside the level's box");
        for (size_t other = c + 1; other < layout.cells.size(); ++other)
            Check(!Overlap(layout.cells[c], layout.cells[other]), "two cells overlap");
    }
}
} // namespace

GWB_Box GWB_BrushBounds(const CMB_Description& d)
{
    GWB_Box box = {{FAR_AWAY, FAR_AWAY, FAR_AWAY}, {-FAR_AWAY, -FAR_AWAY, -FAR_AWAY}};
    for (const CMB_Brush& b : d.brushes)
        AddBox(box.mins, box.maxs, b.mins, b.maxs);
    return box;
}

namespace
{
GWB_Box LevelBox(const CMB_Description& d)
{
    GWB_Box box = GWB_BrushBounds(d);
    box.maxs[2] += HEADROOM;
    return box;
}
} // namespace

GWB_Layout GWB_YardLayout(const CMB_Description& d)
{
    GWB_Layout layout;
    layout.bounds = LevelBox(d);
    // Each room holds its east wall and is open at the top of its walls; the south room holds the wall
    // between the rooms.
    layout.cells = {{{-1008, -256, 0}, {-464, 256, 160}}, {{-1008, 256, 0}, {-464, 640, 160}}};
    layout.outerCell = true;
    const int south = 0, north = 1, yard = 2;
    layout.openings = {
        {{south, yard}, 0, -464, {-32, 0}, {32, 112}},    // the door
        {{north, yard}, 0, -464, {400, 40}, {480, 112}},  // the window over the sill
        {{south, north}, 1, 256, {0, -760}, {160, -680}}, // the doorway between the rooms
        // The rooms have no roofs: from above their walls the yard sees into them, and they see it.
        {{south, yard}, 2, 160, {-1008, -256}, {-464, 256}},
        {{north, yard}, 2, 160, {-1008, 256}, {-464, 640}},
    };
    return layout;
}

GWB_Layout GWB_QuartersLayout(const CMB_Description& d)
{
    GWB_Layout layout;
    layout.bounds = LevelBox(d);
    const float* lo = layout.bounds.mins;
    const float* hi = layout.bounds.maxs;
    const float mx = 0.5f * (lo[0] + hi[0]);
    const float my = 0.5f * (lo[1] + hi[1]);
    // Quarter x + 2 y: x 0 west, 1 east; y 0 south, 1 north.
    layout.cells = {{{lo[0], lo[1], lo[2]}, {mx, my, hi[2]}},
                    {{mx, lo[1], lo[2]}, {hi[0], my, hi[2]}},
                    {{lo[0], my, lo[2]}, {mx, hi[1], hi[2]}},
                    {{mx, my, lo[2]}, {hi[0], hi[1], hi[2]}}};
    layout.openings = {
        {{0, 1}, 0, mx, {lo[1], lo[2]}, {my, hi[2]}},
        {{2, 3}, 0, mx, {my, lo[2]}, {hi[1], hi[2]}},
        {{0, 2}, 1, my, {lo[2], lo[0]}, {hi[2], mx}},
        {{1, 3}, 1, my, {lo[2], mx}, {hi[2], hi[0]}},
    };
    return layout;
}

GWB_Layout GWB_SingleCellLayout(const CMB_Description& d)
{
    GWB_Layout layout;
    layout.bounds = LevelBox(d);
    layout.cells = {layout.bounds};
    return layout;
}

std::unique_ptr<GWB_World> GWB_Build(const CMB_Description& d, const GWB_Layout& layout,
                                     const GWB_Options& options)
{
    CheckLayout(layout);
    auto w = std::make_unique<GWB_World>();
    const int cellCount = layout.CellCount();
    w->name = d.name;
    NodeBuilder(layout, w.get()).Build();
    w->cells.assign(size_t(cellCount), GfxCell{});
    for (int c = 0; c < cellCount; ++c)
    {
        const GWB_Box& box = CellBox(layout, c);
        std::memcpy(w->cells[size_t(c)].mins, box.mins, sizeof(box.mins));
        std::memcpy(w->cells[size_t(c)].maxs, box.maxs, sizeof(box.maxs));
    }
    BuildPortals(layout, w.get());

    // The world's faces, cut into the cells they face into; a part behind an opaque brush is never seen.
    std::vector<std::vector<Face>> perCell(static_cast<size_t>(cellCount));
    for (const CMB_Brush& b : d.brushes)
    {
        if (!Drawn(b))
            continue;
        for (const Face& face : BrushFaces(b))
            CutIntoCells(*w, cellCount, w->nodes.data(), face, &perCell);
    }
    for (auto& faces : perCell)
    {
        std::vector<Face> seen;
        for (Face& face : faces)
        {
            DVec3 probe = Centre(face.points);
            for (int k = 0; k < 3; ++k)
                probe[size_t(k)] += 0.5 * face.normal[size_t(k)];
            bool hidden = false;
            for (const CMB_Brush& b : d.brushes)
                hidden = hidden || (Opaque(b) && StrictlyInside(b, probe));
            if (!hidden && Area(face.points, face.normal) > ON_PLANE)
                seen.push_back(std::move(face));
        }
        faces = std::move(seen);
    }

    // Static models, each in the cell of its box's middle.
    const size_t smodelCount = d.staticModels.size();
    Check(smodelCount <= 0xFFFF, "too many static models");
    std::vector<std::vector<int>> cellSmodels(static_cast<size_t>(cellCount));
    for (size_t i = 0; i < smodelCount; ++i)
    {
        const CMB_StaticModel& placed = d.staticModels[i];
        GfxStaticModelInst inst{};
        CMB_StaticModelBounds(placed, inst.mins, inst.maxs);
        w->smodelInsts.push_back(inst);
        GfxStaticModelDrawInst draw{};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                draw.scaledAxes[r][k] = placed.axis[r][k] * placed.scale;
        std::memcpy(draw.origin, placed.origin, sizeof(draw.origin));
        draw.scale = placed.scale;
        const XModel* model = placed.xmodel;
        // Culled where its last level of detail ends.
        draw.cullDist = model->lodInfo[model->numLods ? model->numLods - 1 : 0].dist;
        draw.model = placed.xmodel;
        draw.cachedLightSettingIndex = 0xFFFF;
        w->smodelDrawInsts.push_back(draw);
        const DVec3 middle = {0.5 * (inst.mins[0] + inst.maxs[0]), 0.5 * (inst.mins[1] + inst.maxs[1]),
                              0.5 * (inst.mins[2] + inst.maxs[2])};
        const int cell = CellOfPoint(*w, cellCount, middle);
        if (cell >= 0)
            cellSmodels[size_t(cell)].push_back(int(i));
    }

    // Per cell: its tree over its smaller faces and its static models, then its large faces as a cull group.
    std::vector<std::vector<uint16_t>> smodelLists;
    std::vector<size_t> treeStart(static_cast<size_t>(cellCount)), treeCount(static_cast<size_t>(cellCount));
    std::vector<int> cullGroupOf(size_t(cellCount), -1);
    TreeBuilder trees(d, options, w.get(), &smodelLists);
    for (int c = 0; c < cellCount; ++c)
    {
        std::vector<TreeItem> items;
        std::vector<const Face*> large;
        for (const Face& face : perCell[size_t(c)])
        {
            if (Area(face.points, face.normal) >= CULL_GROUP_AREA)
            {
                large.push_back(&face);
                continue;
            }
            TreeItem item{&face, -1, {}, {}};
            SetBounds(face.points, item.mins, item.maxs);
            items.push_back(item);
        }
        for (int smodel : cellSmodels[size_t(c)])
        {
            TreeItem item{nullptr, smodel, {}, {}};
            std::memcpy(item.mins, w->smodelInsts[size_t(smodel)].mins, sizeof(item.mins));
            std::memcpy(item.maxs, w->smodelInsts[size_t(smodel)].maxs, sizeof(item.maxs));
            items.push_back(item);
        }
        treeStart[size_t(c)] = w->trees.size();
        if (!items.empty())
        {
            w->trees.emplace_back();
            smodelLists.resize(w->trees.size());
            trees.Fill(treeStart[size_t(c)], treeStart[size_t(c)], std::move(items));
        }
        treeCount[size_t(c)] = w->trees.size() - treeStart[size_t(c)];
        if (!large.empty())
        {
            GfxCullGroup group{};
            group.startSurfIndex = int(w->surfaces.size());
            group.surfaceCount = int(large.size());
            for (int k = 0; k < 3; ++k)
            {
                group.mins[k] = FAR_AWAY;
                group.maxs[k] = -FAR_AWAY;
            }
            for (const Face* face : large)
            {
                AddSurface(d, options, *face, w.get());
                AddBox(group.mins, group.maxs, w->surfaces.back().bounds[0], w->surfaces.back().bounds[1]);
            }
            cullGroupOf[size_t(c)] = int(w->cullGroups.size());
            w->cullGroups.push_back(group);
        }
    }
    const size_t worldSurfaceCount = w->surfaces.size();
    // The world's surfaces were made in the order of the trees' and groups' runs.
    for (size_t i = 0; i < worldSurfaceCount; ++i)
        w->sortedSurfIndex.push_back(uint16_t(i));

    // Inline models: every face of their brushes, in their own frames.
    w->models.assign(1 + d.models.size(), GfxBrushModel{});
    w->models[0].startSurfIndex = 0;
    w->models[0].surfaceCount = unsigned(worldSurfaceCount);
    std::memcpy(w->models[0].bounds[0], layout.bounds.mins, sizeof(layout.bounds.mins));
    std::memcpy(w->models[0].bounds[1], layout.bounds.maxs, sizeof(layout.bounds.maxs));
    for (size_t m = 0; m < d.models.size(); ++m)
    {
        GfxBrushModel& model = w->models[m + 1];
        model.startSurfIndex = unsigned(w->surfaces.size());
        GWB_Box box = {{FAR_AWAY, FAR_AWAY, FAR_AWAY}, {-FAR_AWAY, -FAR_AWAY, -FAR_AWAY}};
        for (const CMB_Brush& b : d.models[m])
        {
            AddBox(box.mins, box.maxs, b.mins, b.maxs);
            if (Drawn(b))
                for (const Face& face : BrushFaces(b))
                    AddSurface(d, options, face, w.get());
        }
        if (d.models[m].empty())
            box = {};
        model.surfaceCount = unsigned(w->surfaces.size()) - model.startSurfIndex;
        std::memcpy(model.bounds[0], box.mins, sizeof(box.mins));
        std::memcpy(model.bounds[1], box.maxs, sizeof(box.maxs));
    }
    const size_t surfaceCount = w->surfaces.size();
    Check(surfaceCount <= 0xFFFF, "more surfaces than a sorted surface index holds");

    // Now that no array grows, the records point into them.
    std::vector<size_t> listStart(smodelLists.size());
    for (size_t i = 0; i < smodelLists.size(); ++i)
    {
        listStart[i] = w->treeSmodels.size();
        w->treeSmodels.insert(w->treeSmodels.end(), smodelLists[i].begin(), smodelLists[i].end());
    }
    for (size_t i = 0; i < w->trees.size(); ++i)
        w->trees[i].smodelIndexes = smodelLists[i].empty() ? nullptr : &w->treeSmodels[listStart[i]];
    for (int c = 0; c < cellCount; ++c)
    {
        GfxCell& cell = w->cells[size_t(c)];
        cell.aabbTreeCount = int(treeCount[size_t(c)]);
        cell.aabbTree = treeCount[size_t(c)] ? &w->trees[treeStart[size_t(c)]] : nullptr;
        if (cullGroupOf[size_t(c)] >= 0)
            w->cellCullGroups.push_back(cullGroupOf[size_t(c)]);
    }
    for (int c = 0, next = 0; c < cellCount; ++c)
    {
        GfxCell& cell = w->cells[size_t(c)];
        cell.cullGroupCount = cullGroupOf[size_t(c)] >= 0 ? 1 : 0;
        cell.cullGroups = cell.cullGroupCount ? &w->cellCullGroups[size_t(next++)] : nullptr;
    }

    // What the renderer writes at run time, zeroed.
    w->sceneEntCellBits.assign(size_t(cellCount) * 512, 0);
    w->cellCasterBits.assign(size_t(cellCount) * size_t((cellCount + 31) >> 5), 0);
    for (auto& row : w->smodelVisData)
        row.assign(smodelCount, 0);
    for (auto& row : w->surfaceVisData)
        row.assign(surfaceCount, 0);
    w->lodData.assign((smodelCount + 127) / 128 * 8, 0);
    w->surfaceMaterials.assign(surfaceCount, GfxDrawSurf{});
    w->surfaceCastsSunShadow.assign((surfaceCount + 31) / 32, 0);
    w->dlightSurfaceEffects.assign(CacheLines((surfaceCount + 1) / 2), 0);
    w->dlightSModelEffects.assign(CacheLines((smodelCount + 1) / 2), 0);
    w->shadowedSurfBits.assign((surfaceCount + 7) / 8, 0);

    w->sunLight = {};
    GfxWorld& world = w->world;
    world = {};
    world.name = w->name.c_str();
    world.planeCount = int(w->planes.size());
    world.nodeCount = int(w->nodes.size());
    world.dpvsPlanes.cellCount = cellCount;
    world.dpvsPlanes.planes = DataOrNull(w->planes);
    world.dpvsPlanes.nodes = w->nodes.data();
    world.dpvsPlanes.sceneEntCellBits = w->sceneEntCellBits.data();
    world.cells = w->cells.data();
    world.sunParse = SunSettings();
    R_InterpretSunLightParseParamsIntoLights(&world.sunParse, &w->sunLight);
    world.sunLight = &w->sunLight;
    std::memcpy(world.sunColorFromBsp, world.sunParse.sunColor, sizeof(world.sunColorFromBsp));
    world.sunPrimaryLightIndex = 0;
    world.primaryLightCount = options.primaryLightCount;
    world.modelCount = unsigned(w->models.size());
    world.models = w->models.data();
    world.cellCasterBits = w->cellCasterBits.data();

    GfxWorldDpvsStatic& dpvs = world.dpvs;
    dpvs.smodelCount = unsigned(smodelCount);
    dpvs.litSurfsBegin = 0;
    dpvs.litSurfsEnd = unsigned(worldSurfaceCount);
    dpvs.decalSurfsBegin = dpvs.decalSurfsEnd = unsigned(worldSurfaceCount);
    dpvs.emissiveSurfsBegin = dpvs.emissiveSurfsEnd = unsigned(worldSurfaceCount);
    dpvs.smodelVisDataCount = unsigned(smodelCount);
    for (int v = 0; v < 3; ++v)
    {
        dpvs.smodelVisData[v] = DataOrNull(w->smodelVisData[v]);
        dpvs.surfaceVisData[v] = DataOrNull(w->surfaceVisData[v]);
    }
    dpvs.lodData = DataOrNull(w->lodData);
    dpvs.sortedSurfIndex = DataOrNull(w->sortedSurfIndex);
    dpvs.smodelInsts = DataOrNull(w->smodelInsts);
    dpvs.surfaces = DataOrNull(w->surfaces);
    dpvs.cullGroups = DataOrNull(w->cullGroups);
    dpvs.smodelDrawInsts = DataOrNull(w->smodelDrawInsts);
    dpvs.surfaceMaterials = DataOrNull(w->surfaceMaterials);
    dpvs.surfaceCastsSunShadow = DataOrNull(w->surfaceCastsSunShadow);
    dpvs.dlightSurfaceEffectCount = unsigned(w->dlightSurfaceEffects.size());
    dpvs.dlightSurfaceEffects = DataOrNull(w->dlightSurfaceEffects);
    dpvs.dlightSModelEffectCount = unsigned(w->dlightSModelEffects.size());
    dpvs.dlightSModelEffects = DataOrNull(w->dlightSModelEffects);
    dpvs.shadowedSurfByteCount = unsigned(w->shadowedSurfBits.size());
    dpvs.shadowedSurfBits = DataOrNull(w->shadowedSurfBits);
    dpvs.surfaceCount = unsigned(surfaceCount);
    dpvs.sortedSurfIndexCount = unsigned(w->sortedSurfIndex.size());
    dpvs.cullGroupCount = unsigned(w->cullGroups.size());
    return w;
}
