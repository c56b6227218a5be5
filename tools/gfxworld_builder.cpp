#include "tools/gfxworld_builder.h"

#include "core/q_angles.h"
#include "render/r_dpvs_planes.h"
#include "tools/geomstream_writer.h"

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
    int lodInfo = -1; // the level of detail that draws it; -1 for one always drawn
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

// The parts of a face no opaque brush covers: one covers where the solid just in front of the face is its
// own (the face lies inside it or against it), and where it has a face of its own on the same plane
// facing the same way and comes first in the list (two boxes that overlap or stand flush, whose faces
// there are one surface and drawn once, as the first's). Drawn twice, the second copy fights the first for
// the depth on every pixel; drawn against a solid, it is a face no one sees that still costs its draw.
// owner is the face's brush's index; brushes.size() for a face of no brush.
std::vector<Polygon> UncoveredParts(const Polygon& face, const DVec3& normal, size_t owner,
                                    const std::vector<CMB_Brush>& brushes)
{
    std::vector<Polygon> parts = {face};
    const DVec3 onPlane = face.front();
    for (size_t j = 0; j < brushes.size() && !parts.empty(); ++j)
    {
        if (j == owner || !Opaque(brushes[j]))
            continue;
        const std::vector<Side> sides = BrushSides(brushes[j]);
        // The sides parallel to the face's plane tell whether the brush reaches it: through it, from in
        // front of it, or behind it with a face of its own there.
        bool front = true, behind = true;
        std::vector<const Side*> across;
        for (const Side& side : sides)
        {
            const double along = Dot(side.normal, normal);
            if (std::fabs(along) < 1.0 - 1e-9)
            {
                across.push_back(&side);
                continue;
            }
            const double off = Dot(side.normal, onPlane) - side.dist;
            if (off > ON_PLANE)
                front = behind = false;
            else if (off >= -ON_PLANE)
                (along < 0 ? behind : front) = false;
        }
        if (!(front || (behind && j < owner)))
            continue;
        // Inside the brush's other sides the face is covered; what lies outside any of them is kept.
        std::vector<Polygon> kept;
        for (const Polygon& part : parts)
        {
            Polygon inside = part;
            std::vector<Polygon> pieces;
            for (const Side* side : across)
            {
                if (inside.empty())
                    break;
                const DVec3 out = {-side->normal[0], -side->normal[1], -side->normal[2]};
                Polygon outside = ClipBehind(inside, out, -side->dist);
                if (!outside.empty() && Area(outside, normal) > ON_PLANE)
                    pieces.push_back(std::move(outside));
                inside = ClipBehind(inside, side->normal, side->dist);
            }
            // A brush that only touches the part along an edge or not at all leaves it whole.
            if (inside.empty() || Area(inside, normal) <= ON_PLANE)
                kept.push_back(part);
            else
                kept.insert(kept.end(), pieces.begin(), pieces.end());
        }
        parts = std::move(kept);
    }
    return parts;
}

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::invalid_argument(what);
}

// The faces' patches outgrew the lightmap at the texel size tried.
struct LightmapFull : std::invalid_argument
{
    using std::invalid_argument::invalid_argument;
};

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

SunLightParseParams SunSettings();

// ---- the lightmap --------------------------------------------------------------------------------------

// The sun's light at a point: the way toward the sun, from the world's sun settings.
DVec3 TowardSun()
{
    const SunLightParseParams sun = SunSettings();
    float forward[3];
    AngleVectors(sun.angles, forward, nullptr, nullptr);
    return Normalized({-double(forward[0]), -double(forward[1]), -double(forward[2])});
}

// Whether the segment from a to b meets the brush: the part of it inside every side is not empty.
bool SegmentHitsBrush(const CMB_Brush& b, const DVec3& a, const DVec3& dir, double length)
{
    double enter = 0.0, leave = length;
    for (const Side& side : BrushSides(b))
    {
        const double start = Dot(side.normal, a) - side.dist;
        const double along = Dot(side.normal, dir);
        if (std::fabs(along) < 1e-12)
        {
            if (start > 0.0)
                return false;
            continue;
        }
        const double t = -start / along;
        if (along < 0.0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        if (enter > leave)
            return false;
    }
    return true;
}

// Whether the segment meets the triangle (either face).
bool SegmentHitsTriangle(const float* v0, const float* v1, const float* v2, const DVec3& a, const DVec3& dir,
                         double length)
{
    const DVec3 p0 = {v0[0], v0[1], v0[2]};
    const DVec3 e1 = Sub({v1[0], v1[1], v1[2]}, p0), e2 = Sub({v2[0], v2[1], v2[2]}, p0);
    const DVec3 h = Cross(dir, e2);
    const double det = Dot(e1, h);
    if (std::fabs(det) < 1e-12)
        return false;
    const DVec3 s = Sub(a, p0);
    const double u = Dot(s, h) / det;
    if (u < 0.0 || u > 1.0)
        return false;
    const DVec3 q = Cross(s, e1);
    const double v = Dot(dir, q) / det;
    if (v < 0.0 || u + v > 1.0)
        return false;
    const double t = Dot(e2, q) / det;
    return t > 0.0 && t < length;
}

// Whether the sun reaches the point: nothing solid of the collision world lies on the way toward it
// (a pane of glass lets it through, as water does).
bool SunReaches(const CMB_Description& d, const DVec3& from, const DVec3& toward)
{
    constexpr double SUN_RAY = 16384.0;
    for (const CMB_Brush& b : d.brushes)
        if ((b.contents & CONTENTS_SOLID) && !(b.contents & CONTENTS_GLASS) &&
            SegmentHitsBrush(b, from, toward, SUN_RAY))
            return false;
    for (const CMB_Mesh& mesh : d.meshes)
        for (size_t t = 0; t + 2 < mesh.tris.size(); t += 3)
            if (SegmentHitsTriangle(&mesh.verts[3 * size_t(mesh.tris[t])], &mesh.verts[3 * size_t(mesh.tris[t + 1])],
                                    &mesh.verts[3 * size_t(mesh.tris[t + 2])], from, toward, SUN_RAY))
                return false;
    return true;
}

// Where a face lies in the lightmap: its patch's corner and size in texels, the two axes of the face's
// plane it is laid along and the face's least coordinates on them, and the units a texel spans.
struct LightmapPatch
{
    int x, y, width, height;
    int axes[2];
    double mins[2];
    double texel;
};

// Lays the face's patch on the lightmap's shelves, a texel of border round it so that filtering never
// reaches a neighbour's light, and bakes its light: the sun's ambient everywhere, and the sun where it
// falls on the face unshadowed, by the cosine of its angle. A texel of 1 shows the texture as it is: the
// sun straight on gives what the ambient's share leaves of it, so that the light stays below 1 and the
// faces' angles to the sun still tell.
LightmapPatch BakePatch(const CMB_Description& d, const Face& face, GWB_World* w)
{
    const int axis = [&]
    {
        int best = 0;
        for (int k = 1; k < 3; ++k)
            if (std::fabs(face.normal[k]) > std::fabs(face.normal[best]))
                best = k;
        return best;
    }();
    LightmapPatch patch{};
    patch.axes[0] = (axis + 1) % 3;
    patch.axes[1] = (axis + 2) % 3;
    double maxs[2];
    for (int a = 0; a < 2; ++a)
    {
        patch.mins[a] = FAR_AWAY;
        maxs[a] = -FAR_AWAY;
        for (const DVec3& p : face.points)
        {
            patch.mins[a] = std::min(patch.mins[a], p[size_t(patch.axes[a])]);
            maxs[a] = std::max(maxs[a], p[size_t(patch.axes[a])]);
        }
    }
    const double extent = std::max(maxs[0] - patch.mins[0], maxs[1] - patch.mins[1]);
    patch.texel = std::max(w->lightmapTexel, extent / double(GWB_LIGHTMAP_PATCH - 2));
    patch.width = int(std::ceil((maxs[0] - patch.mins[0]) / patch.texel)) + 2;
    patch.height = int(std::ceil((maxs[1] - patch.mins[1]) / patch.texel)) + 2;

    int* shelf = w->lightmapShelf;
    if (shelf[0] + patch.width > GWB_LIGHTMAP_SIZE)
    {
        shelf[0] = 0;
        shelf[1] += shelf[2];
        shelf[2] = 0;
    }
    if (shelf[1] + patch.height > GWB_LIGHTMAP_SIZE)
        throw LightmapFull("the world's faces do not fit its lightmap");
    patch.x = shelf[0];
    patch.y = shelf[1];
    shelf[0] += patch.width;
    shelf[2] = std::max(shelf[2], patch.height);

    const SunLightParseParams sun = SunSettings();
    const DVec3 toward = TowardSun();
    const DVec3 normal = Normalized(face.normal);
    const double facing = Dot(normal, toward);
    const double planeDist = Dot(normal, face.points[0]);
    if (w->lightmapLight.empty())
        w->lightmapLight.assign(size_t(GWB_LIGHTMAP_SIZE) * GWB_LIGHTMAP_SIZE * 3, 0.0f);
    for (int j = 0; j < patch.height; ++j)
        for (int i = 0; i < patch.width; ++i)
        {
            // The texel's middle on the face's plane, kept within the face's box so that the border
            // texels take the light of the face's edge rather than of what lies past it.
            DVec3 at = {0, 0, 0};
            at[size_t(patch.axes[0])] =
                std::clamp(patch.mins[0] + (i - 0.5) * patch.texel, patch.mins[0], maxs[0]);
            at[size_t(patch.axes[1])] =
                std::clamp(patch.mins[1] + (j - 0.5) * patch.texel, patch.mins[1], maxs[1]);
            at[size_t(axis)] = (planeDist - normal[size_t(patch.axes[0])] * at[size_t(patch.axes[0])] -
                                normal[size_t(patch.axes[1])] * at[size_t(patch.axes[1])]) /
                               normal[size_t(axis)];
            double lit = 0.0;
            if (facing > 0.0)
            {
                const DVec3 from = {at[0] + normal[0], at[1] + normal[1], at[2] + normal[2]};
                if (SunReaches(d, from, toward))
                    lit = facing * (1.0 - sun.ambientScale);
            }
            float* texel = &w->lightmapLight[(size_t(patch.y + j) * GWB_LIGHTMAP_SIZE + size_t(patch.x + i)) * 3];
            for (int c = 0; c < 3; ++c)
                texel[c] = float(sun.ambientScale * sun.ambientColor[c] + lit * sun.sunColor[c]);
        }
    return patch;
}

// The lightmap's image: RGBA8 in 4 x 4 tiles (32 bytes of alpha and red, then 32 of green and blue),
// every level down to 1 x 1 each the mean of the four texels under it, light above 1 kept at 1. A world
// whose builder laid no face has none.
void BuildLightmapImage(GWB_World* w)
{
    if (w->lightmapLight.empty())
        return;
    std::vector<float> level = w->lightmapLight;
    int size = GWB_LIGHTMAP_SIZE;
    int levels = 0;
    for (;;)
    {
        const int tiles = (size + 3) / 4;
        const size_t base = w->lightmapTexels.size();
        w->lightmapTexels.resize(base + size_t(tiles) * size_t(tiles) * 64, 0);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                uint8_t* tile = &w->lightmapTexels[base + (size_t(y / 4) * size_t(tiles) + size_t(x / 4)) * 64];
                const int i = (y % 4) * 4 + x % 4;
                const float* light = &level[(size_t(y) * size_t(size) + size_t(x)) * 3];
                auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
                tile[2 * i] = 255;
                tile[2 * i + 1] = byte(light[0]);
                tile[32 + 2 * i] = byte(light[1]);
                tile[32 + 2 * i + 1] = byte(light[2]);
            }
        ++levels;
        if (size == 1)
            break;
        const int half = size / 2;
        std::vector<float> next(size_t(half) * size_t(half) * 3);
        for (int y = 0; y < half; ++y)
            for (int x = 0; x < half; ++x)
                for (int c = 0; c < 3; ++c)
                {
                    float sum = 0.0f;
                    for (int k = 0; k < 4; ++k)
                        sum += level[(size_t(2 * y + k / 2) * size_t(size) + size_t(2 * x + k % 2)) * 3 + size_t(c)];
                    next[(size_t(y) * size_t(half) + size_t(x)) * 3 + size_t(c)] = 0.25f * sum;
                }
        level = std::move(next);
        size = half;
    }
    w->lightmapName = "*lightmap0_" + w->name;
    GfxImage& image = w->lightmapImage;
    image = {};
    image.mapType = MAPTYPE_2D;
    image.texture.Width = GWB_LIGHTMAP_SIZE;
    image.texture.Height = GWB_LIGHTMAP_SIZE;
    image.texture.TexelFormat = uint8_t(GX_TF_RGBA8);
    image.texture.Levels = uint8_t(levels);
    image.cardMemory.platform = int(w->lightmapTexels.size());
    image.width = GWB_LIGHTMAP_SIZE;
    image.height = GWB_LIGHTMAP_SIZE;
    image.depth = 1;
    image.pixels = w->lightmapTexels.data();
    image.baseSize = unsigned(w->lightmapTexels.size());
    image.streamSlot = 65535;
    image.name = w->lightmapName.c_str();
    w->lightmaps = {&image};
}

// The world's vertex: position, normal, the texture's coordinate and the lightmap's, each as floats, by
// one 16-bit index into one pool.
constexpr uint32_t WORLD_VERTEX_BYTES = 40;
constexpr uint8_t GX_VA_POS = 9;
constexpr uint8_t GX_VA_NRM = 10;
constexpr uint8_t GX_VA_TEX0 = 13;
constexpr uint8_t GX_VA_TEX1 = 14;
// Slot 0's attribute formats: positions xyz and normals as floats, texture coordinate 0 st as floats
// (word A); texture coordinate 1 st as floats (word B).
constexpr uint32_t WORLD_VAT_A = 0x9u | 4u << 10 | 1u << 21 | 4u << 22;
constexpr uint32_t WORLD_VAT_B = 0x9u;
constexpr uint32_t WORLD_VCD_LO = 3u << 9 | 3u << 11;
constexpr uint32_t WORLD_VCD_HI = 3u | 3u << 2;
// One normal, two texture coordinates.
constexpr uint32_t WORLD_INVTXSPEC = 1u << 2 | 2u << 4;
// The world units one repeat of a surface's texture spans.
constexpr double TEXTURE_REPEAT = 128.0;

void PutWorldFloat(std::vector<uint8_t>& out, double value)
{
    const float f = float(value);
    uint32_t v;
    std::memcpy(&v, &f, 4);
    for (int b = 0; b < 4; ++b)
        out.push_back(uint8_t(v >> (24 - 8 * b)));
}

// The face's geometry: its corners with the face's normal, its texture laid along the two axes of its
// plane's patch, its lightmap coordinates inside the patch, and a fan of triangles over them.
void BuildFaceGeometry(const Face& face, const LightmapPatch& patch, XSurfaceGeometry* g, GfxWiiSurface* wiiSurf,
                       bool lightmapped = true, double repeat = TEXTURE_REPEAT, const double* textureOrigin = nullptr)
{
    const size_t count = face.points.size();
    g->vertices.clear();
    const DVec3 normal = Normalized(face.normal);
    for (const DVec3& p : face.points)
    {
        for (int k = 0; k < 3; ++k)
            PutWorldFloat(g->vertices, p[size_t(k)]);
        for (int k = 0; k < 3; ++k)
            PutWorldFloat(g->vertices, normal[size_t(k)]);
        const double origin[2] = {textureOrigin ? textureOrigin[0] : 0.0, textureOrigin ? textureOrigin[1] : 0.0};
        PutWorldFloat(g->vertices, (p[size_t(patch.axes[0])] - origin[0]) / repeat);
        PutWorldFloat(g->vertices, -(p[size_t(patch.axes[1])] - origin[1]) / repeat);
        for (int a = 0; a < 2; ++a)
        {
            const int corner = a ? patch.y : patch.x;
            PutWorldFloat(g->vertices, lightmapped ? (corner + 1 + (p[size_t(patch.axes[a])] - patch.mins[a]) / patch.texel) /
                                                         double(GWB_LIGHTMAP_SIZE)
                                                   : 0.0);
        }
    }
    // (A - C) x (A - B) along the outward normal: the model builder's winding of its box faces.
    std::vector<uint16_t> tris;
    for (size_t i = 1; i + 1 < count; ++i)
        tris.insert(tris.end(), {0, uint16_t(i + 1), uint16_t(i)});
    std::vector<uint8_t>& dl = g->displayList;
    const uint32_t corners = uint32_t(tris.size());
    dl = {0x90, uint8_t(corners >> 8), uint8_t(corners)};
    for (uint16_t v : tris)
        for (int a = 0; a < 4; ++a)
            dl.insert(dl.end(), {uint8_t(v >> 8), uint8_t(v)});
    dl.resize((dl.size() + 31) / 32 * 32);
    g->pools.assign(1, GfxPool{});
    GfxVertexPool& pool = g->pools[0].vertex;
    pool.Type = GFX_POOL_TYPE_VERTEX;
    pool.NVerts = uint16_t(count);
    pool.Stride = WORLD_VERTEX_BYTES;
    pool.NComps = 4;
    pool.Base = g->vertices.data();
    uint8_t* base = g->vertices.data();
    g->components = {{GX_VA_POS, 0, WORLD_VERTEX_BYTES, base},
                     {GX_VA_NRM, 12, WORLD_VERTEX_BYTES, base + 12},
                     {GX_VA_TEX0, 24, WORLD_VERTEX_BYTES, base + 24},
                     {GX_VA_TEX1, 32, WORLD_VERTEX_BYTES, base + 32}};
    vrxVtxDef& def = g->vtxDef;
    def = {};
    def.VatA = WORLD_VAT_A;
    def.VatB = WORLD_VAT_B;
    def.MaskA = def.MaskB = def.MaskC = 0xFFFFFFFFu;
    def.NComponents = uint16_t(g->components.size());
    def.invtxspec = WORLD_INVTXSPEC;
    def.Components = g->components.data();
    def.DisplayList = dl.data();
    def.DLSize = uint32_t(dl.size());
    def.VCD = {WORLD_VCD_LO, WORLD_VCD_HI};
    def.nTriangles = uint32_t(tris.size() / 3);
    wiiSurf->numPools = int(g->pools.size());
    wiiSurf->pools = g->pools.data();
    wiiSurf->vtxDef = &def;
}

// Makes a surface of the face: a fan of triangles wound as the model builder winds its box faces, every
// vertex with the face's normal, lit by its patch of the world's lightmap. A face of a level of detail is
// listed as that level's.
void AddSurface(const CMB_Description& d, const GWB_Options& options, const Face& face, GWB_World* w,
                std::vector<std::vector<unsigned int>>* lodSurfaces = nullptr)
{
    if (face.lodInfo >= 0 && lodSurfaces)
        (*lodSurfaces)[size_t(face.lodInfo)].push_back(unsigned(w->surfaces.size()));
    Check(face.points.size() <= 0xFFFF / 3, "a face has too many corners");
    GfxSurface surf{};
    const std::string& name = d.materials.at(size_t(face.material)).name;
    surf.material = options.findMaterial ? options.findMaterial(name.c_str()) : nullptr;
    SetBounds(face.points, surf.bounds[0], surf.bounds[1]);
    std::memcpy(surf.topMipMins, surf.bounds[0], sizeof(surf.topMipMins));
    std::memcpy(surf.topMipMaxs, surf.bounds[1], sizeof(surf.topMipMaxs));
    surf.flags = 1;
    surf.lightmapIndex = 0;
    const LightmapPatch patch = BakePatch(d, face, w);
    w->geometry.emplace_back();
    BuildFaceGeometry(face, patch, &w->geometry.back(), &surf.wiiSurf);
    w->surfaces.push_back(surf);
}

// The sky: the five inner faces (all but the floor) of a box round the level, each one repeat of the sky
// material's texture wide and high with its bottom row at the box's foot, unlit (no lightmap). The sky
// technique draws them infinitely far off, so their size only sets where the texture's rows fall.
void AddSkySurfaces(const GWB_Layout& layout, Material* sky, GWB_World* w)
{
    CMB_Brush box{};
    for (int k = 0; k < 3; ++k)
    {
        box.mins[k] = layout.bounds.mins[k];
        box.maxs[k] = layout.bounds.maxs[k];
    }
    for (Face face : BrushFaces(box))
    {
        if (face.normal[2] < -0.5)
            continue; // the floor's, seen from inside the box it would face up at the level's underside
        std::reverse(face.points.begin(), face.points.end());
        for (int k = 0; k < 3; ++k)
            face.normal[size_t(k)] = -face.normal[size_t(k)];
        GfxSurface surf{};
        surf.material = sky;
        SetBounds(face.points, surf.bounds[0], surf.bounds[1]);
        std::memcpy(surf.topMipMins, surf.bounds[0], sizeof(surf.topMipMins));
        std::memcpy(surf.topMipMaxs, surf.bounds[1], sizeof(surf.topMipMaxs));
        surf.lightmapIndex = 31;
        LightmapPatch patch{};
        const int axis = AxisOf(face.normal);
        patch.axes[0] = (axis + 1) % 3;
        patch.axes[1] = (axis + 2) % 3;
        double mins[2], repeat = 0;
        for (int a = 0; a < 2; ++a)
        {
            mins[a] = box.mins[patch.axes[a]];
            repeat = std::max(repeat, double(box.maxs[patch.axes[a]] - box.mins[patch.axes[a]]));
        }
        // The texture's rows run down from the top: its origin at the face's top edge along the second axis.
        const double origin[2] = {mins[0], patch.axes[1] == 2 ? double(box.maxs[2]) : mins[1]};
        w->geometry.emplace_back();
        BuildFaceGeometry(face, patch, &w->geometry.back(), &surf.wiiSurf, false, repeat, origin);
        w->skyStartSurfs.push_back(int(w->surfaces.size()));
        w->surfaces.push_back(surf);
    }
}

// An item of a cell's box tree: a face, a static model (face null) or a water cell (neither).
struct TreeItem
{
    const Face* face;
    int smodel;
    float mins[3];
    float maxs[3];
    int water = -1;
    float Centre(int k) const { return 0.5f * (mins[k] + maxs[k]); }
};

// What each node of the trees lists besides its run of surfaces.
struct TreeLists
{
    std::vector<std::vector<uint16_t>> smodels;
    std::vector<std::vector<uint16_t>> water;
    void Resize(size_t n)
    {
        smodels.resize(n);
        water.resize(n);
    }
};

class TreeBuilder
{
  public:
    TreeBuilder(const CMB_Description& d, const GWB_Options& options, GWB_World* w, TreeLists* lists,
                std::vector<std::vector<unsigned int>>* lodSurfaces)
        : d_(d), options_(options), w_(w), lists_(lists), lodSurfaces_(lodSurfaces)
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
        std::vector<uint16_t> smodels, water;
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
                    AddSurface(d_, options_, *item.face, w_, lodSurfaces_);
                else if (item.smodel >= 0)
                    smodels.push_back(uint16_t(item.smodel));
                else
                    water.push_back(uint16_t(item.water));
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
            lists_->Resize(first + 2);
            n.childCount = 2;
            n.childIndex = int(first - root);
            Fill(root, first, std::vector<TreeItem>(items.begin(), items.begin() + long(half)));
            Fill(root, first + 1, std::vector<TreeItem>(items.begin() + long(half), items.end()));
            for (size_t child = first; child < first + 2; ++child)
            {
                smodels.insert(smodels.end(), lists_->smodels[child].begin(), lists_->smodels[child].end());
                water.insert(water.end(), lists_->water[child].begin(), lists_->water[child].end());
            }
        }
        const size_t count = w_->surfaces.size() - firstSurf;
        Check(firstSurf <= 0xFFFF && count <= 0xFFFF && smodels.size() <= 0xFFFF && water.size() <= 0xFFFF,
              "a cell's tree holds more surfaces, static models or water cells than its counts hold");
        n.startSurfIndex = uint16_t(firstSurf);
        n.surfaceCount = uint16_t(count);
        n.smodelIndexCount = uint16_t(smodels.size());
        n.simpleWaterIndexCount = uint16_t(water.size());
        lists_->smodels[node] = std::move(smodels);
        lists_->water[node] = std::move(water);
        w_->trees[node] = n;
    }

  private:
    const CMB_Description& d_;
    const GWB_Options& options_;
    GWB_World* w_;
    TreeLists* lists_;
    std::vector<std::vector<unsigned int>>* lodSurfaces_;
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

// ---- the options' features ----------------------------------------------------------------------------

// The water's grid: its vertices 1,600 / 12 apart, 13 a side.
constexpr float WATER_CELL_SIZE = 1600.0f;
constexpr int WATER_GRID_SIDE = 13;
// A point's light references and the four points a position blends must fit a lookup's twelve.
constexpr size_t GRID_POINT_LIGHTS = 3;
// A cached setting programs at most the grid's four hardware lights.
constexpr size_t CACHED_LIGHTS = 4;
// A point light weaker than this at a point does not reach it.
constexpr float LEAST_ATTEN = 1.0f / 256.0f;

// The highest top of a solid brush over (x, y) that reaches below the sea; the sea itself raised a
// little (dry ground, no water seen) where none does.
float GroundUnderWater(const CMB_Description& d, float x, float y, float seaLevel)
{
    float top = -FAR_AWAY;
    for (const CMB_Brush& b : d.brushes)
        if ((b.contents & CONTENTS_SOLID) && b.mins[2] < seaLevel && b.mins[0] <= x && x <= b.maxs[0] &&
            b.mins[1] <= y && y <= b.maxs[1])
            top = std::max(top, b.maxs[2]);
    return top > -FAR_AWAY ? top : seaLevel + 8.0f;
}

void BuildWater(const CMB_Description& d, const GWB_WaterDescription& desc, GWB_World* w)
{
    Check(desc.waveGens.size() <= 2, "the water has at most two wave generators");
    Check(desc.maxAlpha != desc.minAlpha && desc.maxAlphaDepth != desc.minAlphaDepth,
          "the water's alphas and their depths differ");
    Check(desc.boxExtent[0] > 0 && desc.boxExtent[0] <= WATER_CELL_SIZE && desc.boxExtent[1] > 0 &&
              desc.boxExtent[1] <= WATER_CELL_SIZE,
          "a water cell's box lies in its square");
    float waveHeight = 0;
    for (const GfxSimpleWaterWaveGen& gen : desc.waveGens)
        waveHeight += std::fabs(gen.amplitude);
    for (const auto& origin : desc.cellOrigins)
    {
        GfxSimpleWaterCell cell{};
        float lowest = desc.seaLevel;
        const float step = WATER_CELL_SIZE / float(WATER_GRID_SIDE - 1);
        for (int row = 0; row < WATER_GRID_SIDE; ++row)
            for (int column = 0; column < WATER_GRID_SIDE; ++column)
            {
                const float h = GroundUnderWater(d, origin[0] + float(column) * step,
                                                 origin[1] + float(row) * step, desc.seaLevel);
                cell.underSurfaceHeight[row * WATER_GRID_SIDE + column] = h;
                lowest = std::min(lowest, h);
            }
        cell.mins[0] = origin[0];
        cell.mins[1] = origin[1];
        cell.mins[2] = lowest;
        cell.maxs[0] = origin[0] + desc.boxExtent[0];
        cell.maxs[1] = origin[1] + desc.boxExtent[1];
        cell.maxs[2] = desc.seaLevel + waveHeight;
        w->waterCells.push_back(cell);
    }
    w->waveGens = desc.waveGens;
    w->waterVisData.assign(w->waterCells.size(), 0);
}

void SetWater(const GWB_WaterDescription& desc, const GWB_Options& options, GWB_World* w)
{
    GfxSimpleWaterData& water = w->world.simpleWaterData;
    water = {};
    float lo[2] = {FAR_AWAY, FAR_AWAY}, hi[2] = {-FAR_AWAY, -FAR_AWAY};
    for (const GfxSimpleWaterCell& cell : w->waterCells)
        for (int k = 0; k < 2; ++k)
        {
            lo[k] = std::min(lo[k], cell.mins[k]);
            hi[k] = std::max(hi[k], cell.maxs[k]);
        }
    if (!w->waterCells.empty())
    {
        water.minx = int(std::floor(lo[0]));
        water.miny = int(std::floor(lo[1]));
        water.maxx = int(std::ceil(hi[0]));
        water.maxy = int(std::ceil(hi[1]));
    }
    water.seaLevel = desc.seaLevel;
    water.minAlpha = desc.minAlpha;
    water.maxAlpha = desc.maxAlpha;
    water.minAlphaDepth = desc.minAlphaDepth;
    water.maxAlphaDepth = desc.maxAlphaDepth;
    water.animFadeBegin = desc.animFadeBegin;
    water.animFadeEnd = desc.animFadeEnd;
    water.cullDist = desc.cullDist;
    std::memcpy(water.minColor, desc.minColor, sizeof(water.minColor));
    std::memcpy(water.maxColor, desc.maxColor, sizeof(water.maxColor));
    water.depthAmpReduceSlope = desc.depthAmpReduceSlope;
    water.depthAmpReduceIntercept = desc.depthAmpReduceIntercept;
    water.waterMaterial = options.findMaterial ? options.findMaterial(desc.material.c_str()) : nullptr;
    water.numCells = int(w->waterCells.size());
    water.cells = DataOrNull(w->waterCells);
    water.cellVisData = DataOrNull(w->waterVisData);
    water.numWaveGens = int(w->waveGens.size());
    water.waveGens = DataOrNull(w->waveGens);
}

// Each detail object a chain of its levels; a level's surfaces by their places in the sorted surfaces.
void BuildLodChains(const GWB_Options& options, const std::vector<std::vector<unsigned int>>& lodSurfaces,
                    GWB_World* w)
{
    std::vector<int> sortedPlace(w->surfaces.size(), -1);
    for (size_t i = 0; i < w->sortedSurfIndex.size(); ++i)
        sortedPlace[w->sortedSurfIndex[i]] = int(i);
    size_t info = 0;
    for (const GWB_LodObject& object : options.lodObjects)
    {
        GfxWorldLodChain chain{};
        std::memcpy(chain.origin, object.origin, sizeof(chain.origin));
        chain.lastDist = object.lastDist;
        chain.firstLodInfo = unsigned(w->lodInfos.size());
        chain.lodInfoCount = uint16_t(object.levels.size());
        for (const GWB_LodLevel& level : object.levels)
        {
            const std::vector<unsigned int>& surfs = lodSurfaces[info++];
            Check(!surfs.empty() && surfs.size() <= 0xFFFF, "a level of detail draws 1 to 65,535 surfaces");
            GfxWorldLodInfo lod{};
            lod.dist = level.dist;
            lod.firstSurf = unsigned(w->lodSurfaces.size());
            lod.surfCount = uint16_t(surfs.size());
            for (unsigned int s : surfs)
            {
                Check(sortedPlace[s] >= 0, "a level of detail's surface is in no tree");
                w->lodSurfaces.push_back(unsigned(sortedPlace[s]));
            }
            w->lodInfos.push_back(lod);
        }
        w->lodChains.push_back(chain);
    }
    GfxWorld& world = w->world;
    world.worldLodChainCount = int(w->lodChains.size());
    world.worldLodChains = DataOrNull(w->lodChains);
    world.worldLodInfoCount = unsigned(w->lodInfos.size());
    world.worldLodInfos = DataOrNull(w->lodInfos);
    world.worldLodSurfaceCount = unsigned(w->lodSurfaces.size());
    world.worldLodSurfaces = DataOrNull(w->lodSurfaces);
}

GfxColor Color(const std::array<int, 3>& rgb)
{
    GfxColor c{};
    for (int k = 0; k < 3; ++k)
        c.array[k] = uint8_t(std::clamp(rgb[size_t(k)], 0, 255));
    c.array[3] = 255;
    return c;
}

// The light grid's sun and ambient are the lightmap's: a model stands in the light of the floor under it.
// Light 0 travels as the sun does with the colour the lightmap gives a face the sun falls on straight,
// and it reaches a point only where nothing of the collision world stands between the point and the
// sun; every point's ambient starts from the sun's ambient term.
void BuildLightGrid(const CMB_Description& d, const GWB_Layout& layout, const GWB_LightGridDescription& desc,
                    GWB_World* w)
{
    const int cellCount = layout.CellCount();
    Check(desc.spacing > 0 && !desc.lights.empty() && desc.lights[0].directional,
          "a light grid's points are apart and its light 0 is the sun");
    const SunLightParseParams sun = SunSettings();
    const DVec3 toward = TowardSun();
    std::array<int, 3> sunAmbient{};
    for (int k = 0; k < 3; ++k)
        sunAmbient[size_t(k)] = int(std::lround(255.0f * sun.ambientScale * sun.ambientColor[k]));
    for (const GWB_GridLight& light : desc.lights)
    {
        GfxLightGrid2dLight out{};
        if (light.directional)
        {
            for (int k = 0; k < 3; ++k)
            {
                out.pos[k] = w->sunLight.dir[k];
                out.color[k] = (1.0f - sun.ambientScale) * sun.sunColor[k];
            }
        }
        else
        {
            Check(light.radius > 0, "a point light reaches some way");
            std::memcpy(out.pos, light.pos, sizeof(light.pos));
            out.pos[3] = 1.0f;
            std::memcpy(out.color, light.color, sizeof(out.color));
        }
        w->gridLights.push_back(out);
    }
    std::map<uint32_t, uint8_t> ambientIndex;
    for (int c = 0; c < cellCount; ++c)
    {
        const GWB_Box& box = CellBox(layout, c);
        const int columns = std::max(1, int(std::ceil((box.maxs[0] - box.mins[0]) / desc.spacing)));
        const int rows = std::max(1, int(std::ceil((box.maxs[1] - box.mins[1]) / desc.spacing)));
        GfxLightGrid2dCell cell{};
        std::memcpy(cell.mins, box.mins, sizeof(cell.mins));
        std::memcpy(cell.maxs, box.maxs, sizeof(cell.maxs));
        cell.columnDelta = (box.maxs[0] - box.mins[0]) / float(columns);
        cell.rowDelta = (box.maxs[1] - box.mins[1]) / float(rows);
        Check(cell.columnDelta > 0 && cell.rowDelta > 0, "a light grid's cell has room for its points");
        cell.minRowCoord = box.mins[1];
        Check(w->gridRows.size() + size_t(rows) + 1 <= 0xFFFF,
              "the light grid has more rows than a cell reaches");
        cell.firstRow = uint16_t(w->gridRows.size());
        cell.numRows = uint16_t(rows + 1);
        for (int r = 0; r <= rows; ++r)
        {
            GfxLightGrid2dRow row{};
            row.minColumnCoord = box.mins[0];
            row.firstGridPoint = unsigned(w->gridPoints.size());
            row.numGridPoints = unsigned(columns + 1);
            const float y = box.mins[1] + float(r) * cell.rowDelta;
            for (int i = 0; i <= columns; ++i)
            {
                const float p[3] = {box.mins[0] + float(i) * cell.columnDelta, y, desc.sampleHeight};
                Check(w->gridIndices.size() + GRID_POINT_LIGHTS <= 0xFFFF,
                      "the light grid has more light references than a point reaches");
                GfxLightGrid2dPoint point{};
                point.first = uint16_t(w->gridIndices.size());
                std::array<int, 3> ambient = sunAmbient;
                if (SunReaches(d, {p[0], p[1], p[2]}, toward))
                    w->gridIndices.push_back({0, 1.0f});
                for (size_t l = 1; l < desc.lights.size(); ++l)
                {
                    const GWB_GridLight& light = desc.lights[l];
                    if (light.directional || (light.cell >= 0 && light.cell != c))
                        continue;
                    float d2 = 0;
                    for (int k = 0; k < 3; ++k)
                        d2 += (p[k] - light.pos[k]) * (p[k] - light.pos[k]);
                    const float left = 1.0f - std::sqrt(d2) / light.radius;
                    const float atten = left > 0 ? left * left : 0.0f;
                    if (atten < LEAST_ATTEN)
                        continue;
                    w->gridIndices.push_back({unsigned(l), atten});
                    // Light thrown about the room: a quarter of it, in steps of 4 so that few ambients do.
                    for (int k = 0; k < 3; ++k)
                        ambient[size_t(k)] += int(64.0f * atten * light.color[k]) / 4 * 4;
                }
                point.count = uint8_t(w->gridIndices.size() - point.first);
                Check(point.count <= GRID_POINT_LIGHTS, "a light grid point holds at most three lights");
                const GfxColor color = Color(ambient);
                const auto found = ambientIndex.find(color.packed);
                if (found != ambientIndex.end())
                    point.ambientIndex = found->second;
                else
                {
                    Check(w->gridAmbients.size() < 256,
                          "the light grid has more ambients than a point reaches");
                    point.ambientIndex = uint8_t(w->gridAmbients.size());
                    ambientIndex[color.packed] = point.ambientIndex;
                    w->gridAmbients.push_back(color);
                }
                w->gridPoints.push_back(point);
            }
            w->gridRows.push_back(row);
        }
        w->gridCells.push_back(cell);
    }
    GfxLightGrid2d& grid = w->lightGrid;
    grid = {};
    grid.numLights = unsigned(w->gridLights.size());
    grid.lights = DataOrNull(w->gridLights);
    grid.numIndices = unsigned(w->gridIndices.size());
    grid.indices = DataOrNull(w->gridIndices);
    grid.numRows = unsigned(w->gridRows.size());
    grid.rows = DataOrNull(w->gridRows);
    grid.numPoints = unsigned(w->gridPoints.size());
    grid.points = DataOrNull(w->gridPoints);
    grid.numCells = unsigned(w->gridCells.size());
    grid.cells = DataOrNull(w->gridCells);
    grid.numAmbients = unsigned(w->gridAmbients.size());
    grid.ambients = DataOrNull(w->gridAmbients);
    w->world.lightGrid2d = &grid;
}

// A grid point and its share of a position's light.
struct GridSample
{
    const GfxLightGrid2dPoint* point;
    float weight;
};

// The lookup's blend along one line of the grid: the nearer two entries by their distances, the edge one
// up to four spacings past either end, none farther out.
bool Blend(float coord, float first, float delta, unsigned int count, int* i0, int* i1, float* blend)
{
    if (!count)
        return false;
    const float f = (coord - first) / delta;
    if (!(f > -4.0f && f < float(count) + 3.0f))
        return false;
    const int index = int(f);
    if (index < -3 || index > int(count) + 2)
        return false;
    *i0 = std::clamp(index, 0, int(count) - 1);
    *i1 = std::min(*i0 + 1, int(count) - 1);
    *blend = f - float(*i0);
    return true;
}

bool RowSamples(const GfxLightGrid2d& grid, float x, const GfxLightGrid2dCell& cell,
                const GfxLightGrid2dRow& row, std::vector<GridSample>* out)
{
    int c0, c1;
    float blend;
    if (!Blend(x, row.minColumnCoord, cell.columnDelta, row.numGridPoints, &c0, &c1, &blend))
        return false;
    const GfxLightGrid2dPoint* points = grid.points + row.firstGridPoint;
    if (c0 == c1 || blend <= 0.0f || blend >= 1.0f)
        out->push_back({points + c0, 1.0f});
    else
    {
        out->push_back({points + c0, 1.0f - blend});
        out->push_back({points + c1, blend});
    }
    return true;
}

std::vector<GridSample> GridSamples(const GfxLightGrid2d& grid, int cellIndex, const float* pos)
{
    std::vector<GridSample> samples;
    if (cellIndex < 0)
        return samples;
    const GfxLightGrid2dCell& cell = grid.cells[cellIndex];
    int r0, r1;
    float blend;
    if (!cell.numRows || !Blend(pos[1], cell.minRowCoord, cell.rowDelta, cell.numRows, &r0, &r1, &blend))
        return samples;
    const GfxLightGrid2dRow* rows = grid.rows + cell.firstRow;
    if (r0 == r1 || blend <= 0.0f || blend >= 1.0f)
    {
        RowSamples(grid, pos[0], cell, rows[r0], &samples);
        return samples;
    }
    std::vector<GridSample> near, far;
    const bool hasNear = RowSamples(grid, pos[0], cell, rows[r0], &near);
    const bool hasFar = RowSamples(grid, pos[0], cell, rows[r1], &far);
    for (GridSample& s : near)
        s.weight *= hasFar ? 1.0f - blend : 1.0f;
    for (GridSample& s : far)
        s.weight *= hasNear ? blend : 1.0f;
    samples = near;
    samples.insert(samples.end(), far.begin(), far.end());
    return samples;
}

// Each static model's lighting as the grid gives it at its origin: the samples' ambient blended in 8.8
// fixed point and their lights merged, the four strongest kept (ties to the lower index). Models lit
// alike share a setting.
void CacheStaticModelLighting(GWB_World* w)
{
    const GfxLightGrid2d& grid = w->lightGrid;
    const int cellCount = w->world.dpvsPlanes.cellCount;
    std::map<std::vector<uint32_t>, uint16_t> shared;
    for (GfxStaticModelDrawInst& draw : w->smodelDrawInsts)
    {
        DVec3 at = {draw.origin[0], draw.origin[1], draw.origin[2]};
        int cell = CellOfPoint(*w, cellCount, at);
        if (cell < 0)
        {
            at[2] += 10.0;
            cell = CellOfPoint(*w, cellCount, at);
        }
        const std::vector<GridSample> samples = GridSamples(grid, cell, draw.origin);
        std::vector<std::pair<unsigned int, float>> lights;
        uint32_t ambient[4] = {0, 0, 0, 0};
        for (const GridSample& s : samples)
        {
            const uint32_t weight = uint32_t(std::clamp(int(256.0f * s.weight), 0, 256));
            for (int k = 0; k < 4; ++k)
                ambient[k] += weight * grid.ambients[s.point->ambientIndex].array[k];
            for (int i = 0; i < s.point->count; ++i)
            {
                const GfxLightGrid2dIndex& ref = grid.indices[s.point->first + i];
                lights.emplace_back(ref.index, ref.atten * s.weight);
            }
        }
        GfxColor color{};
        for (int k = 0; k < 4; ++k)
            color.array[k] = uint8_t(ambient[k] >> 8);
        if (samples.empty())
        {
            // As the lookup falls back: the sun whole, the first ambient.
            lights = {{0u, 1.0f}};
            color = grid.ambients[0];
        }
        std::stable_sort(lights.begin(), lights.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::pair<unsigned int, float>> merged;
        for (const auto& light : lights)
        {
            if (!merged.empty() && merged.back().first == light.first)
                merged.back().second += light.second;
            else
                merged.push_back(light);
        }
        if (merged.size() > CACHED_LIGHTS)
        {
            std::stable_sort(merged.begin(), merged.end(),
                             [](const auto& a, const auto& b) { return a.second > b.second; });
            merged.resize(CACHED_LIGHTS);
        }
        std::vector<uint32_t> key = {color.packed};
        std::vector<GfxCachedLightEffect> effects;
        for (const auto& [index, atten] : merged)
        {
            const uint16_t fixed = uint16_t(std::min(65535.0f, atten * 256.0f + 0.5f));
            effects.push_back({uint16_t(index), fixed});
            key.push_back(uint32_t(index) << 16 | fixed);
        }
        const auto found = shared.find(key);
        if (found != shared.end())
        {
            draw.cachedLightSettingIndex = found->second;
            continue;
        }
        Check(w->cachedLightSettings.size() < 0xFFFF &&
                  w->cachedLightEffects.size() + effects.size() <= 0x7FFF,
              "more cached lighting than its indices reach");
        GfxCachedLightSetting setting{};
        setting.firstIndex = int16_t(w->cachedLightEffects.size());
        setting.count = int16_t(effects.size());
        setting.ambient = color;
        w->cachedLightEffects.insert(w->cachedLightEffects.end(), effects.begin(), effects.end());
        draw.cachedLightSettingIndex = uint16_t(w->cachedLightSettings.size());
        shared[key] = draw.cachedLightSettingIndex;
        w->cachedLightSettings.push_back(setting);
    }
    GfxWorldDpvsStatic& dpvs = w->world.dpvs;
    dpvs.cachedLightSettingCount = unsigned(w->cachedLightSettings.size());
    dpvs.cachedLightSettings = DataOrNull(w->cachedLightSettings);
    dpvs.cachedLightEffectCount = unsigned(w->cachedLightEffects.size());
    dpvs.cachedLightEffects = DataOrNull(w->cachedLightEffects);
}
// The stream groups of the options: each group's surfaces are its cell's; their geometry goes into the
// group's file and leaves the world, which keeps only their pool counts. One volume a group, its cell's
// box grown by the margin; the tree is one leaf over every group.
void BuildGeomStreams(const GWB_Layout& layout, const GWB_Options& options,
                      const std::vector<std::array<size_t, 2>>& cellSurfaces, GWB_World* w)
{
    const size_t groupCount = options.streamGroups.size();
    if (!groupCount)
        return;
    Check(groupCount <= 512, "more stream groups than a world holds");
    GfxStreamingAabbTree root{};
    root.itemCount = uint16_t(groupCount);
    for (int k = 0; k < 3; ++k)
    {
        root.mins[k] = FAR_AWAY;
        root.maxs[k] = -FAR_AWAY;
    }
    std::vector<unsigned int> fileSizes;
    std::vector<bool> streamed(w->surfaces.size(), false);
    for (size_t g = 0; g < groupCount; ++g)
    {
        const GWB_StreamGroupDescription& desc = options.streamGroups[g];
        Check(desc.cell >= 0 && desc.cell < layout.CellCount() && desc.margin >= 0.0f,
              "a stream group of a cell the layout does not have");
        const GWB_Box& box = CellBox(layout, desc.cell);
        GfxWorldGeomStreamVolume volume{};
        GfxWorldGeomStreamGroup group{};
        float radiusSq = 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            const float lo = box.mins[k] - desc.margin;
            const float hi = box.maxs[k] + desc.margin;
            volume.matrix[k][k] = 1.0f / (hi - lo);
            volume.translate[k] = -lo / (hi - lo);
            group.roughCenter[k] = 0.5f * (lo + hi);
            radiusSq += 0.25f * (hi - lo) * (hi - lo);
            root.mins[k] = std::min(root.mins[k], lo);
            root.maxs[k] = std::max(root.maxs[k], hi);
        }
        group.streamDist = std::sqrt(radiusSq);
        group.firstVolume = uint16_t(w->geomStreamVolumes.size());
        group.numVolumes = 1;
        w->geomStreamVolumes.push_back(volume);
        const auto& run = cellSurfaces[size_t(desc.cell)];
        std::vector<uint16_t>& surfs = w->geomStreamSurfs.emplace_back();
        std::vector<GeomStreamWriterSurface> geometry;
        for (size_t s = run[0]; s < run[1]; ++s)
        {
            Check(!streamed[s], "a surface in two stream groups");
            streamed[s] = true;
            surfs.push_back(uint16_t(s));
            geometry.push_back({uint32_t(s), &w->surfaces[s].wiiSurf});
        }
        Check(!surfs.empty() && surfs.size() <= 0xFFFF, "a stream group of 1 to 65,535 surfaces");
        w->geomStreamFiles.push_back(GeomStream_WriteGroupFile(geometry));
        for (uint16_t s : surfs)
        {
            w->surfaces[s].wiiSurf.pools = nullptr;
            w->surfaces[s].wiiSurf.vtxDef = nullptr;
        }
        group.surfs = surfs.data();
        group.surfCount = uint16_t(surfs.size());
        group.name = w->geomStreamNames.emplace_back(desc.name).c_str();
        group.fileSize = unsigned(w->geomStreamFiles.back().size());
        fileSizes.push_back(group.fileSize);
        w->geomStreamGroups.push_back(group);
        w->geomStreamGroupIndices.push_back(uint16_t(g));
    }
    w->geomStreamTrees.push_back(root);
    GfxWorldGeomStreamInfo& info = w->world.geomStreamInfo;
    info.aabbTreeCount = int(w->geomStreamTrees.size());
    info.aabbTrees = w->geomStreamTrees.data();
    info.groupIndexCount = int(w->geomStreamGroupIndices.size());
    info.groupIndices = w->geomStreamGroupIndices.data();
    info.groupCount = int(w->geomStreamGroups.size());
    info.groups = w->geomStreamGroups.data();
    info.volumeCount = int(w->geomStreamVolumes.size());
    info.volumes = w->geomStreamVolumes.data();
    info.streamBufSize = GWB_GeomStreamBufSize(fileSizes);
}
} // namespace

int GWB_GeomStreamBufSize(const std::vector<unsigned int>& fileSizes)
{
    // The map's entity text, which the collision model keeps in a block of the buffer until the level
    // has spawned, is well below this.
    constexpr uint64_t ENTITY_TEXT_ROOM = 32768;
    uint64_t bytes = ENTITY_TEXT_ROOM;
    for (unsigned int size : fileSizes)
        bytes += (uint64_t(size) + 31) / 32 * 32;
    if (bytes > uint64_t(INT32_MAX))
        throw std::invalid_argument("stream groups larger than a stream buffer holds");
    return int(bytes);
}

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

namespace
{
CMB_StaticModel Placed(XModel* model, float x, float y, float z, int quarterTurns)
{
    // Turned by whole quarters, exactly.
    static const float AXES[4][2][2] = {
        {{1, 0}, {0, 1}}, {{0, 1}, {-1, 0}}, {{-1, 0}, {0, -1}}, {{0, -1}, {1, 0}}};
    const auto& a = AXES[quarterTurns & 3];
    CMB_StaticModel placed{};
    placed.xmodel = model;
    placed.origin[0] = x;
    placed.origin[1] = y;
    placed.origin[2] = z;
    placed.axis[0][0] = a[0][0];
    placed.axis[0][1] = a[0][1];
    placed.axis[1][0] = a[1][0];
    placed.axis[1][1] = a[1][1];
    placed.axis[2][2] = 1;
    placed.scale = 1;
    return placed;
}
} // namespace

void GWB_AddYardStreamGroup(GWB_Options* options, const std::string& mapBaseName)
{
    // Cell 1 of the yard's layout; the margin lets the room load a step before the eye is in it.
    options->streamGroups.push_back({mapBaseName + "_north", 1, 64.0f});
}

void GWB_AddYardFeatures(GWB_Options* options, XModel* flag, XModel* pole)
{
    // Two small slots and a large one: the yard's three streamed images fit at once.
    options->textureStreamSlots[0] = 2;
    options->textureStreamSlots[1] = 1;
    // Sandbags on the enemy's middle cover wall (x 600 to 616, y -40 to 40, 40 high): five bags near by,
    // one heap farther than 640, nothing past 1,600 (from deep in the rooms).
    GWB_LodObject bags;
    bags.origin[0] = 608;
    bags.origin[1] = 0;
    bags.origin[2] = 50;
    bags.lastDist = 1600;
    bags.material = "cushion";
    bags.levels = {{0,
                    {{{597, -39, 40}, {619, -14, 50}},
                     {{597, -12.5f, 40}, {619, 12.5f, 50}},
                     {{597, 14, 40}, {619, 39, 50}},
                     {{598, -26, 50}, {618, -1, 60}},
                     {{598, 1, 50}, {618, 26, 60}}}},
                   {640, {{{597, -39, 40}, {619, 39, 56}}}}};
    options->lodObjects.push_back(bags);

    // The sun, traced over the yard and into the roofless rooms, the lamp of the yard's spot light and a
    // lamp in the south room.
    GWB_LightGridDescription grid;
    grid.spacing = 128;
    grid.sampleHeight = 40;
    grid.lights = {{true, {0, 0, 0}, {0, 0, 0}, 0, -1},
                   {false, {200, 0, 320}, {1.0f, 0.95f, 0.85f}, 900, 2},
                   {false, {-736, 0, 140}, {1.0f, 0.8f, 0.55f}, 420, 0}};
    options->lightGrid = grid;

    // The pool (x 300 to 556, y -800 to -544, its floor at -96) under water at -8: its cell's square
    // starts at the pool's south-west wall and its box is the pool's, so it animates only near it.
    GWB_WaterDescription water{};
    water.material = "water";
    water.seaLevel = -8;
    water.minAlpha = 0.0f;
    water.maxAlpha = 0.8f;
    water.minAlphaDepth = 0;
    water.maxAlphaDepth = 64;
    water.animFadeBegin = 400;
    water.animFadeEnd = 800;
    water.cullDist = 4096;
    const float shallow[3] = {0.4f, 0.6f, 0.65f};
    const float deep[3] = {0.05f, 0.18f, 0.25f};
    std::memcpy(water.minColor, shallow, sizeof(shallow));
    std::memcpy(water.maxColor, deep, sizeof(deep));
    water.depthAmpReduceSlope = 1.0f / 32.0f;
    water.depthAmpReduceIntercept = 0;
    water.cellOrigins = {{284, -816}};
    water.boxExtent[0] = 288;
    water.boxExtent[1] = 288;
    water.waveGens = {{{300, -800, -8}, 1.5f, 96, 2.0f}, {{556, -544, -8}, 1.0f, 64, 3.0f}};
    options->water = water;

    // The pole by the south wall and the flag on it, its cloth along +x from the pole and facing the yard
    // (still: only a flag drawn as an entity waves).
    if (pole)
        options->drawnModels.push_back(Placed(pole, 0, -980, 0, 0));
    if (flag)
        options->drawnModels.push_back(Placed(flag, 2, -980, 0, 0));
}

void GWB_AddHillGrass(const CMB_Description& d, XModel* grass, GWB_Options* options)
{
    for (const CMB_Mesh& mesh : d.meshes)
    {
        if (d.materials.at(size_t(mesh.material)).name != "grass")
            continue;
        const size_t count = mesh.verts.size() / 3;
        size_t side = 1;
        while ((side + 1) * (side + 1) <= count)
            ++side;
        Check(side * side == count, "the hill's terrain is a square of vertices");
        // Every other vertex inside the hill's edge.
        for (size_t row = 1; row + 1 < side; row += 2)
            for (size_t column = 1; column + 1 < side; column += 2)
            {
                const float* v = &mesh.verts[(row * side + column) * 3];
                options->drawnModels.push_back(Placed(grass, v[0], v[1], v[2], int(row + column / 2)));
            }
    }
}

namespace
{
// The texture streamer's tree: a root over leaves of up to STREAM_TREE_LEAF_ITEMS items each, the
// surfaces in their order and then the static models, each leaf boxed by its items' full-resolution
// boxes.
constexpr size_t STREAM_TREE_LEAF_ITEMS = 16;

void BuildTextureStreamTree(const GWB_Options& options, GWB_World* w)
{
    struct Item
    {
        int ref;
        float mins[3], maxs[3];
    };
    std::vector<Item> items;
    for (size_t i = 0; i < w->surfaces.size(); ++i)
    {
        const GfxSurface& s = w->surfaces[i];
        Item item{int(i), {}, {}};
        std::memcpy(item.mins, s.topMipMins, sizeof(item.mins));
        std::memcpy(item.maxs, s.topMipMaxs, sizeof(item.maxs));
        items.push_back(item);
    }
    for (size_t i = 0; i < w->smodelInsts.size(); ++i)
    {
        const GfxStaticModelInst& inst = w->smodelInsts[i];
        Item item{~int(i), {}, {}};
        std::memcpy(item.mins, inst.mins, sizeof(item.mins));
        std::memcpy(item.maxs, inst.maxs, sizeof(item.maxs));
        items.push_back(item);
    }
    auto grow = [](GfxStreamingAabbTree& node, const float* mins, const float* maxs, bool first)
    {
        for (int a = 0; a < 3; ++a)
        {
            node.mins[a] = first ? mins[a] : std::min(node.mins[a], mins[a]);
            node.maxs[a] = first ? maxs[a] : std::max(node.maxs[a], maxs[a]);
        }
    };
    const size_t leaves = (items.size() + STREAM_TREE_LEAF_ITEMS - 1) / STREAM_TREE_LEAF_ITEMS;
    Check(items.size() <= 0xFFFF && leaves < 0xFFFF, "too many items for the texture stream tree");
    w->streamTrees.assign(leaves + 1, GfxStreamingAabbTree{});
    GfxStreamingAabbTree& root = w->streamTrees[0];
    root.firstChild = 1;
    root.childCount = uint16_t(leaves);
    for (size_t leaf = 0; leaf < leaves; ++leaf)
    {
        GfxStreamingAabbTree& node = w->streamTrees[leaf + 1];
        const size_t first = leaf * STREAM_TREE_LEAF_ITEMS;
        const size_t count = std::min(STREAM_TREE_LEAF_ITEMS, items.size() - first);
        node.firstItem = uint16_t(first);
        node.itemCount = uint16_t(count);
        for (size_t k = 0; k < count; ++k)
        {
            const Item& item = items[first + k];
            grow(node, item.mins, item.maxs, k == 0);
            w->streamLeafRefs.push_back(item.ref);
        }
        grow(root, node.mins, node.maxs, leaf == 0);
    }
    GfxWorldStreamInfo& info = w->world.streamInfo;
    info.aabbTreeCount = int(w->streamTrees.size());
    info.aabbTrees = w->streamTrees.data();
    info.leafRefCount = int(w->streamLeafRefs.size());
    info.leafRefs = w->streamLeafRefs.data();
    info.slotCount1 = options.textureStreamSlots[0];
    info.slotCount2 = options.textureStreamSlots[1];
}
} // namespace

namespace
{
std::unique_ptr<GWB_World> BuildWithTexel(const CMB_Description& source, const GWB_Layout& layout,
                                          const GWB_Options& options, double lightmapTexel)
{
    // The detail objects' materials join the description's.
    CMB_Description d = source;
    std::vector<int> lodMaterials;
    for (const GWB_LodObject& object : options.lodObjects)
        lodMaterials.push_back(CMB_AddMaterial(&d, object.material.c_str(), 0, CONTENTS_SOLID));
    auto w = std::make_unique<GWB_World>();
    w->lightmapTexel = lightmapTexel;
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
    // A face cut into cells: only its parts no opaque brush covers.
    auto cutUncovered = [&](const Face& face, size_t owner)
    {
        for (Polygon& part : UncoveredParts(face.points, face.normal, owner, d.brushes))
        {
            Face piece = face;
            piece.points = std::move(part);
            CutIntoCells(*w, cellCount, w->nodes.data(), piece, &perCell);
        }
    };
    for (size_t i = 0; i < d.brushes.size(); ++i)
    {
        const CMB_Brush& b = d.brushes[i];
        // The water's cells draw its surface.
        if (!Drawn(b) || (options.water && !(b.contents & CONTENTS_SOLID)))
            continue;
        for (const Face& face : BrushFaces(b))
            cutUncovered(face, i);
    }
    // The detail objects' faces, each listed as its level's.
    size_t lodInfoCount = 0;
    for (size_t o = 0; o < options.lodObjects.size(); ++o)
    {
        const GWB_LodObject& object = options.lodObjects[o];
        Check(!object.levels.empty() && object.levels.size() <= 0xFFFF,
              "a detail object has 1 to 65,535 levels");
        for (const GWB_LodLevel& level : object.levels)
        {
            for (const GWB_Box& box : level.boxes)
            {
                CMB_Brush b{};
                std::memcpy(b.mins, box.mins, sizeof(b.mins));
                std::memcpy(b.maxs, box.maxs, sizeof(b.maxs));
                b.contents = CONTENTS_SOLID;
                b.material = lodMaterials[o];
                for (Face face : BrushFaces(b))
                {
                    face.lodInfo = int(lodInfoCount);
                    cutUncovered(face, d.brushes.size());
                }
            }
            ++lodInfoCount;
        }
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

    // Static models, each in the cell of its box's middle: the description's, then those only drawn.
    std::vector<CMB_StaticModel> placedModels = d.staticModels;
    placedModels.insert(placedModels.end(), options.drawnModels.begin(), options.drawnModels.end());
    const size_t smodelCount = placedModels.size();
    Check(smodelCount <= 0xFFFF, "too many static models");
    std::vector<std::vector<int>> cellSmodels(static_cast<size_t>(cellCount));
    for (size_t i = 0; i < smodelCount; ++i)
    {
        const CMB_StaticModel& placed = placedModels[i];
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
        // Only a cell's tree leads the visibility walk to a static model: one in no cell is never drawn.
        Check(cell >= 0, "a static model whose middle is in no cell");
        cellSmodels[size_t(cell)].push_back(int(i));
    }

    // The water's cells, each in the cell of its box's middle.
    std::vector<std::vector<int>> cellWater(static_cast<size_t>(cellCount));
    if (options.water)
    {
        BuildWater(d, *options.water, w.get());
        for (size_t i = 0; i < w->waterCells.size(); ++i)
        {
            const GfxSimpleWaterCell& cell = w->waterCells[i];
            const DVec3 middle = {0.5 * (cell.mins[0] + cell.maxs[0]), 0.5 * (cell.mins[1] + cell.maxs[1]),
                                  0.5 * (cell.mins[2] + cell.maxs[2])};
            const int in = CellOfPoint(*w, cellCount, middle);
            Check(in >= 0, "a water cell lies outside the level");
            cellWater[size_t(in)].push_back(int(i));
        }
    }

    // Per cell: its tree over its smaller faces, its static models and its water cells, then its large
    // faces as a cull group.
    TreeLists lists;
    std::vector<std::vector<unsigned int>> lodSurfaces(lodInfoCount);
    std::vector<size_t> treeStart(static_cast<size_t>(cellCount)), treeCount(static_cast<size_t>(cellCount));
    std::vector<int> cullGroupOf(size_t(cellCount), -1);
    TreeBuilder trees(d, options, w.get(), &lists, &lodSurfaces);
    // Each cell's surfaces are one run: its tree's, then its cull group's.
    std::vector<std::array<size_t, 2>> cellSurfaces(static_cast<size_t>(cellCount));
    for (int c = 0; c < cellCount; ++c)
    {
        cellSurfaces[size_t(c)][0] = w->surfaces.size();
        std::vector<TreeItem> items;
        std::vector<const Face*> large;
        for (const Face& face : perCell[size_t(c)])
        {
            // A level of detail is drawn as its tree finds it.
            if (Area(face.points, face.normal) >= CULL_GROUP_AREA && face.lodInfo < 0)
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
        for (int water : cellWater[size_t(c)])
        {
            TreeItem item{nullptr, -1, {}, {}, water};
            std::memcpy(item.mins, w->waterCells[size_t(water)].mins, sizeof(item.mins));
            std::memcpy(item.maxs, w->waterCells[size_t(water)].maxs, sizeof(item.maxs));
            items.push_back(item);
        }
        treeStart[size_t(c)] = w->trees.size();
        if (!items.empty())
        {
            w->trees.emplace_back();
            lists.Resize(w->trees.size());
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
        cellSurfaces[size_t(c)][1] = w->surfaces.size();
    }
    const size_t litSurfaceCount = w->surfaces.size();
    // The sky's surfaces follow the lit ones as the emissive run, when the zone has a sky material.
    if (Material* sky = options.findMaterial ? options.findMaterial("sky") : nullptr)
        AddSkySurfaces(layout, sky, w.get());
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
    std::vector<size_t> listStart(lists.smodels.size()), waterStart(lists.water.size());
    for (size_t i = 0; i < lists.smodels.size(); ++i)
    {
        listStart[i] = w->treeSmodels.size();
        w->treeSmodels.insert(w->treeSmodels.end(), lists.smodels[i].begin(), lists.smodels[i].end());
        waterStart[i] = w->treeWater.size();
        w->treeWater.insert(w->treeWater.end(), lists.water[i].begin(), lists.water[i].end());
    }
    for (size_t i = 0; i < w->trees.size(); ++i)
    {
        w->trees[i].smodelIndexes = lists.smodels[i].empty() ? nullptr : &w->treeSmodels[listStart[i]];
        w->trees[i].simpleWaterIndices = lists.water[i].empty() ? nullptr : &w->treeWater[waterStart[i]];
    }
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
    BuildLightmapImage(w.get());
    world.lightmapCount = int(w->lightmaps.size());
    world.lightmaps = DataOrNull(w->lightmaps);
    world.skySurfCount = int(w->skyStartSurfs.size());
    world.skyStartSurfs = DataOrNull(w->skyStartSurfs);
    world.sunParse = SunSettings();
    R_InterpretSunLightParseParamsIntoLights(&world.sunParse, &w->sunLight);
    world.sunLight = &w->sunLight;
    std::memcpy(world.sunColorFromBsp, world.sunParse.sunColor, sizeof(world.sunColorFromBsp));
    world.sunPrimaryLightIndex = 0;
    world.primaryLightCount = options.primaryLightCount;
    world.modelCount = unsigned(w->models.size());
    world.models = w->models.data();
    world.cellCasterBits = w->cellCasterBits.data();

    // A row of bits per cell for each draw type's props, a word for every 32 of them, so that every prop
    // can be filed into the cells it touches.
    GfxWorldDpvsDynamic& dyn = world.dpvsDyn;
    w->sceneDynModel.assign(options.dynEntCounts[DYNENT_DRAW_MODEL], GfxSceneDynModel{});
    world.sceneDynModel = DataOrNull(w->sceneDynModel);
    w->sceneDynBrush.assign(options.dynEntCounts[DYNENT_DRAW_BRUSH], GfxSceneDynBrush{});
    world.sceneDynBrush = DataOrNull(w->sceneDynBrush);
    for (int t = 0; t < DYNENT_DRAW_TYPES; ++t)
    {
        dyn.dynEntClientCount[t] = options.dynEntCounts[t];
        dyn.dynEntClientWordCount[t] = (options.dynEntCounts[t] + 31) / 32;
        w->dynEntCellBits[t].assign(size_t(world.dpvsPlanes.cellCount) * dyn.dynEntClientWordCount[t], 0);
        dyn.dynEntCellBits[t] = DataOrNull(w->dynEntCellBits[t]);
        for (int v = 0; v < DPVS_VIEW_COUNT; ++v)
        {
            w->dynEntVisData[t][v].assign(size_t(dyn.dynEntClientWordCount[t]) * 32, 0);
            dyn.dynEntVisData[t][v] = DataOrNull(w->dynEntVisData[t][v]);
        }
    }

    GfxWorldDpvsStatic& dpvs = world.dpvs;
    dpvs.smodelCount = unsigned(smodelCount);
    dpvs.litSurfsBegin = 0;
    dpvs.litSurfsEnd = unsigned(litSurfaceCount);
    dpvs.decalSurfsBegin = dpvs.decalSurfsEnd = unsigned(litSurfaceCount);
    dpvs.emissiveSurfsBegin = unsigned(litSurfaceCount);
    dpvs.emissiveSurfsEnd = unsigned(worldSurfaceCount);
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

    BuildLodChains(options, lodSurfaces, w.get());
    if (options.textureStreamSlots[0] || options.textureStreamSlots[1])
        BuildTextureStreamTree(options, w.get());
    if (options.water)
        SetWater(*options.water, options, w.get());
    if (options.lightGrid)
    {
        BuildLightGrid(d, layout, *options.lightGrid, w.get());
        CacheStaticModelLighting(w.get());
    }
    BuildGeomStreams(layout, options, cellSurfaces, w.get());
    world.xmodelStreamInfo.streamBufSize = options.xmodelStreamBufSize;
    return w;
}
} // namespace

std::unique_ptr<GWB_World> GWB_Build(const CMB_Description& source, const GWB_Layout& layout,
                                     const GWB_Options& options)
{
    CheckLayout(layout);
    // The build is the same each time, so a world that fits at the finest texel is the one it always was.
    double texel = GWB_LIGHTMAP_TEXEL;
    for (int coarser = 0;; ++coarser, texel *= 2.0)
        try
        {
            return BuildWithTexel(source, layout, options, texel);
        }
        catch (const LightmapFull&)
        {
            if (coarser == 8)
                throw;
        }
}
