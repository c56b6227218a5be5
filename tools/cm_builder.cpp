// The clip-map builder: a kd node tree over the world's brushes, a brush tree per leaf, inline models.
#include "tools/cm_builder.h"

#include "collision/cm_db.h"
#include "collision/collision.h"

#include "anim/dobj.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Turns a description of boxes, cut planes, meshes, models and props into the arrays of a clip map
// and points the global cm at them. The CMB_Add functions edit the description; CMB_Build then
// fills a CMB_Map, keeping indices in its pointer fields because the arrays still grow.
// CMB_Install has to follow, turning these indices into pointers once, and CMB_MoveRecordsApart
// needs those real pointers. CMB_GivePropAssets adds models, presets and effects to the props of a
// built map. The last functions put together two ready descriptions.
void CMB_AddBox(CMB_Description* d, const float* mins, const float* maxs, int contents, int material)
{
    CMB_Brush b = {};
    for (int i = 0; i < 3; ++i)
    {
        b.mins[i] = mins[i];
        b.maxs[i] = maxs[i];
    }
    b.contents = contents;
    b.material = material;
    d->brushes.push_back(b);
}

// The box bounds the brush and the plane cuts it; what lies behind the plane stays. The normal is
// brought to unit length here but dist is stored as given, so the caller has to measure dist along
// the unit normal. The normal must not be zero.
void CMB_AddSlope(CMB_Description* d, const float* mins, const float* maxs, const float* normal, float dist,
                  int contents, int material)
{
    CMB_AddBox(d, mins, maxs, contents, material);
    float len = sqrtf(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    CMB_Plane p = {{normal[0] / len, normal[1] / len, normal[2] / len}, dist};
    d->brushes.back().cuts.push_back(p);
}

// Each step is a full box from the origin's z up to its own tread, not a slab, so nothing is
// hollow under the stairs. With depth 16 and rise 8, step 2 spans x 32 to 48 from the origin and
// is 24 high.
void CMB_AddStairs(CMB_Description* d, const float* origin, int count, float depth, float rise, float width,
                   int contents, int material)
{
    for (int s = 0; s < count; ++s)
    {
        float mins[3] = {origin[0] + s * depth, origin[1], origin[2]};
        float maxs[3] = {origin[0] + (s + 1) * depth, origin[1] + width, origin[2] + (s + 1) * rise};
        CMB_AddBox(d, mins, maxs, contents, material);
    }
}

// An entry is shared only when the name and both flag sets match; the same name with other flags
// gets an entry of its own. Brushes keep the returned index, so entries must not be removed or
// reordered later.
int CMB_AddMaterial(CMB_Description* d, const char* name, int surfaceFlags, int contentFlags)
{
    for (size_t i = 0; i < d->materials.size(); ++i)
        if (d->materials[i].name == name && d->materials[i].surfaceFlags == surfaceFlags &&
            d->materials[i].contentFlags == contentFlags)
            return (int)i;
    d->materials.push_back({name, surfaceFlags, contentFlags});
    return (int)d->materials.size() - 1;
}

// Two brushes fill the same box: a solid one, and a mantle one whose surface flag tells climbing
// onto from climbing over. Their contents differ, so a query can ask for either by itself.
void CMB_AddLedge(CMB_Description* d, const float* mins, const float* maxs, bool over)
{
    CMB_AddBox(d, mins, maxs, CONTENTS_SOLID, CMB_AddMaterial(d, "concrete", 5 << 20, CONTENTS_SOLID));
    int mantle = over ? CMB_AddMaterial(d, "mantleOver", SURF_MANTLEOVER, CONTENTS_MANTLE)
                      : CMB_AddMaterial(d, "mantleOn", SURF_MANTLEON, CONTENTS_MANTLE);
    CMB_AddBox(d, mins, maxs, CONTENTS_MANTLE, mantle);
}

void CMB_AddLadderWall(CMB_Description* d, const float* mins, const float* maxs, int row, int axis)
{
    CMB_AddBox(d, mins, maxs, CONTENTS_SOLID, CMB_AddMaterial(d, "concrete", 5 << 20, CONTENTS_SOLID));
    // Changes one axial side of the brush just added, so this has to come directly after
    // CMB_AddBox. Row 0 is the mins side and row 1 the maxs side of the axis.
    d->brushes.back().axialMaterials[row][axis] =
        CMB_AddMaterial(d, "ladder", SURF_LADDER | 21 << 20, CONTENTS_SOLID);
}

void CMB_AddWaterVolume(CMB_Description* d, const float* mins, const float* maxs)
{
    CMB_AddBox(d, mins, maxs, CONTENTS_WATER, CMB_AddMaterial(d, "water", 20 << 20, CONTENTS_WATER));
}

// Makes a grid of (cells + 1) squared vertices with heights from 0 to half a cell, two triangles
// to a cell. Vertex indices are 16 bits, which limits cells to 255. The heights follow from the
// seed alone, so the same seed gives the same ground.
void CMB_AddTerrain(CMB_Description* d, const float* origin, int cells, float cellSize, unsigned seed,
                    int material)
{
    CMB_Mesh mesh;
    mesh.material = material;
    unsigned state = seed * 2246822519u + 7;
    for (int y = 0; y <= cells; ++y)
        for (int x = 0; x <= cells; ++x)
        {
            state = state * 1664525u + 1013904223u;
            mesh.verts.push_back(origin[0] + x * cellSize);
            mesh.verts.push_back(origin[1] + y * cellSize);
            // Takes bits 8 to 23 of the state, as the lowest bits of such a sequence repeat after
            // short periods. A value of 0x8000 with cells of 40 gives a height of about 10.
            mesh.verts.push_back(origin[2] + (float)((state >> 8) & 0xFFFF) / 65535.0f * cellSize * 0.5f);
        }
    auto at = [&](int x, int y) { return (uint16_t)(y * (cells + 1) + x); };
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x)
        {
            uint16_t a = at(x, y), b = at(x + 1, y), c = at(x + 1, y + 1), e = at(x, y + 1);
            // Both triangles run clockwise seen from above. CMB_IsWalkableFace derives its normal
            // from this order, and turning it round would point the normal down and make the
            // ground unwalkable.
            for (uint16_t v : {a, c, b, a, e, c})
                mesh.tris.push_back(v);
        }
    d->meshes.push_back(mesh);
}

namespace
{

// Holds references to the description and the map, so both must outlive it. Brushes have to be
// added before a tree is built over them, since the trees read bounds and contents from m.brushes.
struct Builder
{
    const CMB_Description& d;
    CMB_Map& m;
    // Brush trees refer to leaf brush lists by index until every list is placed.
    std::vector<int> leafListStart;

    // Adds the plane without looking for an equal one. Bit i of signbits is set for a negative
    // component i, and type is the axis when a component is exactly 1, else 3: (-0.6, 0, 0.8)
    // gives signbits 1 and type 3, (0, 0, 1) gives type 2.
    int AddPlane(const float* normal, float dist)
    {
        cplane_s p = {};
        int type = 3;
        for (int i = 0; i < 3; ++i)
        {
            p.normal[i] = normal[i];
            if (normal[i] < 0.0f)
                p.signbits |= (uint8_t)(1 << i);
            if (normal[i] == 1.0f)
                type = i;
        }
        p.dist = dist;
        p.type = (uint8_t)type;
        m.planes.push_back(p);
        return (int)m.planes.size() - 1;
    }

    // A brush tree over the brushes in list; returns the index of its root.
    int BuildBrushTree(std::vector<int> list)
    {
        // The slot is taken before any recursion so that a root comes ahead of its children. It is
        // filled by index at the end, because the recursion may move the vector.
        int at = (int)m.leafbrushNodes.size();
        m.leafbrushNodes.push_back(cLeafBrushNode_s{});
        // The union covers the entire subtree, so a query can pass over it when it wants none of
        // these bits.
        int contents = 0;
        for (int b : list)
            contents |= m.brushes[b].contents;
        // A list within the limit becomes a leaf, and so does a longer one when the split leaves
        // nothing on one side.
        if ((int)list.size() > d.brushTreeLimit)
        {
            // Split on the axis of widest spread at the median of the brushes' centres.
            float lo[3] = {1e30f, 1e30f, 1e30f};
            float hi[3] = {-1e30f, -1e30f, -1e30f};
            for (int b : list)
                for (int i = 0; i < 3; ++i)
                {
                    float c = (m.brushes[b].mins[i] + m.brushes[b].maxs[i]) * 0.5f;
                    lo[i] = std::min(lo[i], c);
                    hi[i] = std::max(hi[i], c);
                }
            int axis = 0;
            for (int i = 1; i < 3; ++i)
                if (hi[i] - lo[i] > hi[axis] - lo[axis])
                    axis = i;
            std::vector<float> centres;
            for (int b : list)
                centres.push_back((m.brushes[b].mins[axis] + m.brushes[b].maxs[axis]) * 0.5f);
            std::sort(centres.begin(), centres.end());
            size_t half = centres.size() / 2;
            // Brushes spanning 0-10, 20-30, 40-50 and 60-70 have centres 5, 25, 45 and 65, so dist
            // is (25 + 45) / 2 = 35. Two go above and two below, and range ends as 5, the smallest
            // gap between the plane and a brush on either side.
            float dist = (centres[half - 1] + centres[half]) * 0.5f;
            std::vector<int> above;
            std::vector<int> below;
            std::vector<int> across;
            float range = 1e30f;
            for (int b : list)
            {
                // The comparisons are strict, so a brush that merely touches the plane counts as
                // across and range stays above zero.
                if (m.brushes[b].mins[axis] > dist)
                {
                    above.push_back(b);
                    range = std::min(range, m.brushes[b].mins[axis] - dist);
                }
                else if (m.brushes[b].maxs[axis] < dist)
                {
                    below.push_back(b);
                    range = std::min(range, dist - m.brushes[b].maxs[axis]);
                }
                else
                    across.push_back(b);
            }
            // Both sides need a brush. That also makes each of the three lists shorter than the
            // input, which is what ends the recursion.
            if (!above.empty() && !below.empty())
            {
                cLeafBrushNode_s node = {};
                node.axis = (uint8_t)axis;
                node.contents = contents;
                // A count of -1 says that some brushes cross the plane. Their tree is built first
                // and so lands right behind this node, at at + 1, which is why its index is not
                // stored; the two child trees follow and are kept as offsets from at.
                node.leafBrushCount = across.empty() ? 0 : -1;
                node.data.children.dist = dist;
                node.data.children.range = range;
                if (!across.empty())
                    BuildBrushTree(across);
                int child0 = BuildBrushTree(above);
                int child1 = BuildBrushTree(below);
                node.data.children.childOffset[0] = (uint16_t)(child0 - at);
                node.data.children.childOffset[1] = (uint16_t)(child1 - at);
                m.leafbrushNodes[at] = node;
                return at;
            }
        }
        cLeafBrushNode_s node = {};
        node.contents = contents;
        node.leafBrushCount = (int16_t)list.size();
        // leafListStart runs parallel to leafbrushNodes, with -1 where a node has no list. A
        // position is kept instead of a pointer because leafbrushes can still grow and move.
        leafListStart.resize(m.leafbrushNodes.size(), -1);
        leafListStart[at] = (int)m.leafbrushes.size();
        for (int b : list)
            m.leafbrushes.push_back((uint16_t)b);
        m.leafbrushNodes[at] = node;
        return at;
    }

    // An empty list leaves leafBrushNode at 0. CMB_Build puts a placeholder at that index before
    // it makes the first leaf, so a real tree starts at 1 or later.
    cLeaf_s MakeLeaf(const std::vector<int>& list, const float* mins, const float* maxs)
    {
        cLeaf_s leaf = {};
        leaf.cluster = -1;
        for (int i = 0; i < 3; ++i)
        {
            // A margin beyond the cell so that no brush in it is culled by the leaf bounds before the
            // clip epsilon has had its say.
            leaf.mins[i] = mins[i] - 1.0f;
            leaf.maxs[i] = maxs[i] + 1.0f;
        }
        if (!list.empty())
        {
            leaf.leafBrushNode = BuildBrushTree(list);
            leaf.brushContents = m.leafbrushNodes[leaf.leafBrushNode].contents;
        }
        return leaf;
    }

    // Touching counts as overlapping: a brush whose face lies exactly on a split plane goes to
    // both sides.
    static bool Overlaps(const cbrush_t& b, const float* mins, const float* maxs)
    {
        for (int i = 0; i < 3; ++i)
            if (b.mins[i] > maxs[i] || b.maxs[i] < mins[i])
                return false;
        return true;
    }

    // The node tree over the cell mins..maxs; returns the child value for the parent.
    int BuildNodes(const std::vector<int>& list, const float* mins, const float* maxs, int depth)
    {
        // The root splits even when the world is empty, so there is a node 0 to start from. Below
        // it a cell splits while it holds more than leafBrushLimit brushes, until depth 24 or
        // until its widest side is under 8 units.
        bool split = depth == 0 || ((int)list.size() > d.leafBrushLimit && depth < 24);
        int axis = 0;
        for (int i = 1; i < 3; ++i)
            if (maxs[i] - mins[i] > maxs[axis] - mins[axis])
                axis = i;
        if (maxs[axis] - mins[axis] < 8.0f && depth)
            split = false;
        if (!split)
        {
            m.leafs.push_back(MakeLeaf(list, mins, maxs));
            // The sign tells leaves from nodes: leaf 0 is returned as -1 and leaf 5 as -6, while
            // zero and up are node indices.
            return -1 - ((int)m.leafs.size() - 1);
        }
        // Rounding down puts the plane on a whole coordinate: a cell from -33 to 528 is split at
        // 247 rather than 247.5.
        float dist = std::floor((mins[axis] + maxs[axis]) * 0.5f);
        int at = (int)m.nodes.size();
        // Reserves the index ahead of the children, which makes the root node 0.
        m.nodes.push_back(cNode_t{});
        float unit[3] = {0.0f, 0.0f, 0.0f};
        unit[axis] = 1.0f;
        int plane = AddPlane(unit, dist);
        float childMins[3];
        float childMaxs[3];
        std::vector<int> sub;
        int children[2];
        // Side 0 is the half in front of the plane, from dist upwards, and side 1 the half behind
        // it. A brush reaching into both is listed in both, so one brush can appear in several
        // leaves.
        for (int side = 0; side < 2; ++side)
        {
            memcpy(childMins, mins, sizeof(childMins));
            memcpy(childMaxs, maxs, sizeof(childMaxs));
            if (side == 0)
                childMins[axis] = dist;
            else
                childMaxs[axis] = dist;
            sub.clear();
            for (int b : list)
                if (Overlaps(m.brushes[b], childMins, childMaxs))
                    sub.push_back(b);
            children[side] = BuildNodes(sub, childMins, childMaxs, depth + 1);
        }
        // Looked up by index again, since building the children may have moved the vector. Only
        // the plane's index goes into the pointer field here.
        m.nodes[at].plane = reinterpret_cast<cplane_s*>((intptr_t)plane);
        m.nodes[at].children[0] = (int16_t)children[0];
        m.nodes[at].children[1] = (int16_t)children[1];
        return at;
    }

    // The brush's corners: where three of its planes meet inside every other one, each once, in the order
    // the planes meet (the six axial sides first, then the cuts), so that a build gives the same run.
    // The physics' world query makes its convex shapes over these; a brush without them is not there.
    void AddCorners(const CMB_Brush& src, cbrush_t* b)
    {
        struct Face
        {
            double normal[3];
            double dist;
        };
        std::vector<Face> faces;
        // Each face has an outward normal, with normal . p <= dist on the inside. The low sides
        // are negated for this: a mins x of -4 becomes the normal (-1, 0, 0) with dist 4.
        for (int i = 0; i < 3; ++i)
        {
            Face lo = {{0.0, 0.0, 0.0}, -(double)src.mins[i]};
            Face hi = {{0.0, 0.0, 0.0}, (double)src.maxs[i]};
            lo.normal[i] = -1.0;
            hi.normal[i] = 1.0;
            faces.push_back(lo);
            faces.push_back(hi);
        }
        for (const CMB_Plane& cut : src.cuts)
            faces.push_back({{cut.normal[0], cut.normal[1], cut.normal[2]}, cut.dist});

        // Game inches: a corner this far outside a plane is still on it, and two this close are one.
        constexpr double kOnPlane = 0.01;
        constexpr float kSameCorner = 0.01f;
        size_t first = m.brushVerts.size();
        size_t n = faces.size();
        // Tries each set of three faces once. A plain box has 20 sets: 12 contain two opposite
        // sides and fall to the determinant test, and the other 8 give its corners.
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j)
                for (size_t k = j + 1; k < n; ++k)
                {
                    const double* a = faces[i].normal;
                    const double* c = faces[j].normal;
                    const double* e = faces[k].normal;
                    // p = (da (c x e) + dc (e x a) + de (a x c)) / (a . (c x e))
                    double ce[3] = {c[1] * e[2] - c[2] * e[1], c[2] * e[0] - c[0] * e[2],
                                    c[0] * e[1] - c[1] * e[0]};
                    double ea[3] = {e[1] * a[2] - e[2] * a[1], e[2] * a[0] - e[0] * a[2],
                                    e[0] * a[1] - e[1] * a[0]};
                    double ac[3] = {a[1] * c[2] - a[2] * c[1], a[2] * c[0] - a[0] * c[2],
                                    a[0] * c[1] - a[1] * c[0]};
                    double det = a[0] * ce[0] + a[1] * ce[1] + a[2] * ce[2];
                    // Near zero, two of the planes are parallel or all three run along a common
                    // direction, so they have no single meeting point.
                    if (std::fabs(det) < 1e-6)
                        continue;
                    double p[3];
                    for (int axis = 0; axis < 3; ++axis)
                        p[axis] =
                            (faces[i].dist * ce[axis] + faces[j].dist * ea[axis] + faces[k].dist * ac[axis]) /
                            det;
                    bool inside = true;
                    // The three planes that made the point are tested as well; the tolerance
                    // absorbs the rounding that may put the point slightly outside them.
                    for (const Face& f : faces)
                        if (f.normal[0] * p[0] + f.normal[1] * p[1] + f.normal[2] * p[2] - f.dist > kOnPlane)
                        {
                            inside = false;
                            break;
                        }
                    if (!inside)
                        continue;
                    float corner[3] = {(float)p[0], (float)p[1], (float)p[2]};
                    bool seen = false;
                    // When more than three planes pass through one point, several sets find it.
                    // The search begins at first, so a corner shared with another brush is still
                    // stored for each of them, and every brush keeps an unbroken run.
                    for (size_t v = first; v < m.brushVerts.size() && !seen; v += 3)
                        seen = std::fabs(m.brushVerts[v] - corner[0]) <= kSameCorner &&
                               std::fabs(m.brushVerts[v + 1] - corner[1]) <= kSameCorner &&
                               std::fabs(m.brushVerts[v + 2] - corner[2]) <= kSameCorner;
                    if (!seen)
                        m.brushVerts.insert(m.brushVerts.end(), corner, corner + 3);
                }
        b->numverts = (unsigned)((m.brushVerts.size() - first) / 3);
        // Placed later, as the sides are; the index of the first corner rides in the pointer until then.
        b->verts = reinterpret_cast<float(*)[3]>((intptr_t)(first / 3));
    }

    void AddBrush(const CMB_Brush& src, std::vector<int>* sidePlanes)
    {
        cbrush_t b = {};
        for (int i = 0; i < 3; ++i)
        {
            b.mins[i] = src.mins[i];
            b.maxs[i] = src.maxs[i];
            // A negative entry stands for the brush's own material, so a side needs a value only
            // where it differs.
            for (int row = 0; row < 2; ++row)
                b.axialMaterialNum[row][i] =
                    (int16_t)(src.axialMaterials[row][i] >= 0 ? src.axialMaterials[row][i] : src.material);
        }
        b.contents = src.contents;
        AddCorners(src, &b);
        // Only the cuts count as sides; the six axial ones are given by mins, maxs and
        // axialMaterialNum.
        b.numsides = (unsigned)src.cuts.size();
        // Sides are placed later; the index of the first rides in the pointer until then.
        b.sides = reinterpret_cast<cbrushside_t*>((intptr_t)m.brushsides.size());
        for (const CMB_Plane& cut : src.cuts)
        {
            cbrushside_t side = {};
            side.materialNum = (unsigned)src.material;
            // sidePlanes grows in step with brushsides, so entry i is the plane index of side i.
            // CMB_Build joins the two by position, and adding to one alone would give sides the
            // wrong planes.
            sidePlanes->push_back(AddPlane(cut.normal, cut.dist));
            m.brushsides.push_back(side);
        }
        m.brushes.push_back(b);
    }
};
} // namespace

namespace
{
// The mesh's edges, keyed by their two vertex indices (smaller first), with the triangles using them.
struct CMB_Edges
{
    std::vector<std::pair<uint32_t, int>> uses; // (key, triangle), sorted by key

    static uint32_t Key(uint16_t a, uint16_t b)
    {
        // Ordering the pair makes both directions of an edge equal: (5, 2) and (2, 5) both give 2
        // << 16 | 5 = 131077.
        return a < b ? (uint32_t)a << 16 | b : (uint32_t)b << 16 | a;
    }

    explicit CMB_Edges(const std::vector<uint16_t>& tris)
    {
        // Edge e is the one opposite corner e. The borders and the walkable bits in CMB_Build
        // number edges the same way and have to stay in line with this.
        for (size_t t = 0; t < tris.size() / 3; ++t)
            for (int e = 0; e < 3; ++e)
                uses.push_back({Key(tris[3 * t + (e + 1) % 3], tris[3 * t + (e + 2) % 3]), (int)t});
        std::sort(uses.begin(), uses.end());
    }

    // The triangles that use the edge.
    std::pair<size_t, size_t> Range(uint32_t key) const
    {
        // Triangle numbers start at 0, so -1 and 0x7fffffff enclose all entries of the key. The
        // result is a half-open range of positions in uses, empty for an edge that is not there.
        auto lo = std::lower_bound(uses.begin(), uses.end(), std::make_pair(key, -1));
        auto hi = std::upper_bound(uses.begin(), uses.end(), std::make_pair(key, 0x7fffffff));
        return {(size_t)(lo - uses.begin()), (size_t)(hi - uses.begin())};
    }
};

// Whether a ground contact on triangle t would count as walkable (its face leans less than 45 degrees).
bool CMB_IsWalkableFace(const std::vector<float>& verts, const uint16_t* tri)
{
    // The normal is (v0 - v2) x (v0 - v1), which points up when the corners run clockwise seen
    // from above. Its unit z has to reach 0.7; a triangle facing down or without area is not
    // walkable.
    const float* v0 = &verts[3 * tri[0]];
    const float* v1 = &verts[3 * tri[1]];
    const float* v2 = &verts[3 * tri[2]];
    float a[3] = {v0[0] - v2[0], v0[1] - v2[1], v0[2] - v2[2]};
    float b[3] = {v0[0] - v1[0], v0[1] - v1[1], v0[2] - v1[2]};
    float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    float len = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    return len > 0.0f && n[2] / len >= 0.7f;
}

// The border of the outer edge p0-p1 of a triangle whose third corner is inside: seen from above, its
// normal points away from the triangle. False for an edge that is vertical.
bool CMB_MakeBorder(const float* p0In, const float* p1In, const float* inside, CollisionBorder* border)
{
    // For p0 (0, 0, 0), p1 (10, 0, 5) and inside (5, 5, 0), the first normal (0, 1) faces the
    // triangle, so the ends are swapped. The normal becomes (0, -1), start -10, length 10, zBase 5
    // and zSlope -0.5.
    const float* p0 = p0In;
    const float* p1 = p1In;
    float tx = p1[0] - p0[0];
    float ty = p1[1] - p0[1];
    float len = sqrtf(tx * tx + ty * ty);
    // The length is measured in x and y only. Stopping here also keeps the divisions below from a
    // length of zero.
    if (len < 0.01f)
        return false;
    tx /= len;
    ty /= len;
    // T = (n.y, -n.x), so n = (-T.y, T.x).
    float nx = -ty;
    float ny = tx;
    if (nx * (inside[0] - p0[0]) + ny * (inside[1] - p0[1]) > 0.0f)
    {
        // Ends, normal and direction have to turn together, since start, zBase and zSlope are all
        // taken from p0 along the direction.
        std::swap(p0, p1);
        nx = -nx;
        ny = -ny;
        tx = -tx;
        ty = -ty;
    }
    border->distEq[0] = nx;
    border->distEq[1] = ny;
    border->distEq[2] = nx * p0[0] + ny * p0[1];
    border->start = tx * p0[0] + ty * p0[1];
    border->length = len;
    border->zBase = p0[2];
    border->zSlope = (p1[2] - p0[2]) / len;
    return true;
}

// Reorders the mesh's triangles into groups of at most one partition's worth, each compact in space
// (split in halves at the median of the centres along the widest spread); a mesh that fits one partition
// keeps its order. Returns the groups' sizes in order.
std::vector<int> CMB_GroupTriangles(CMB_Mesh* mesh, int partitionTris)
{
    int count = (int)(mesh->tris.size() / 3);
    std::vector<int> order((size_t)count);
    for (int i = 0; i < count; ++i)
        order[(size_t)i] = i;
    std::vector<int> sizes;
    auto centre = [&](int tri, int axis)
    {
        // The sum of the corners is three times the centre, which compares the same way and needs
        // no division.
        float c = 0.0f;
        for (int k = 0; k < 3; ++k)
            c += mesh->verts[3 * mesh->tris[3 * (size_t)tri + k] + axis];
        return c;
    };
    auto split = [&](auto&& self, int first, int n) -> void
    {
        if (n <= partitionTris)
        {
            if (n)
                sizes.push_back(n);
            return;
        }
        float lo[3] = {1e30f, 1e30f, 1e30f};
        float hi[3] = {-1e30f, -1e30f, -1e30f};
        for (int i = first; i < first + n; ++i)
            for (int a = 0; a < 3; ++a)
            {
                lo[a] = std::min(lo[a], centre(order[(size_t)i], a));
                hi[a] = std::max(hi[a], centre(order[(size_t)i], a));
            }
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (hi[a] - lo[a] > hi[axis] - lo[axis])
                axis = a;
        // A stable sort leaves triangles with equal centres in their former order, so the same
        // mesh gives the same groups on each build.
        std::stable_sort(order.begin() + first, order.begin() + first + n,
                         [&](int x, int y) { return centre(x, axis) < centre(y, axis); });
        // Whole partitions on the first side, about half of them.
        int left = (n / partitionTris + 1) / 2 * partitionTris;
        // With 10 triangles and partitions of 4, left is (2 + 1) / 2 * 4 = 4; the other 6 split
        // into 4 and 2, which gives the sizes 4, 4, 2. While n is above the partition size, left
        // is more than 0 and less than n, so both calls get a smaller run.
        self(self, first, left);
        self(self, first + left, n - left);
    };
    split(split, 0, count);
    std::vector<uint16_t> tris;
    for (int tri : order)
        for (int k = 0; k < 3; ++k)
            tris.push_back(mesh->tris[3 * (size_t)tri + k]);
    mesh->tris = tris;
    return sizes;
}

// Places the children of a tree node over the partition nodes given: two halves split at the median
// of their centres along the widest spread, each half a node of its own unless it is one partition.
// Returns the first child's index and the child count.
std::pair<int, int> CMB_PlaceAabbChildren(std::vector<CollisionAabbTree>* trees,
                                          std::vector<CollisionAabbTree> nodes)
{
    int first = (int)trees->size();
    if (nodes.size() <= 2)
    {
        trees->insert(trees->end(), nodes.begin(), nodes.end());
        return {first, (int)nodes.size()};
    }
    float lo[3] = {1e30f, 1e30f, 1e30f};
    float hi[3] = {-1e30f, -1e30f, -1e30f};
    for (const CollisionAabbTree& n : nodes)
        for (int a = 0; a < 3; ++a)
        {
            lo[a] = std::min(lo[a], n.origin[a]);
            hi[a] = std::max(hi[a], n.origin[a]);
        }
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (hi[a] - lo[a] > hi[axis] - lo[axis])
            axis = a;
    std::stable_sort(nodes.begin(), nodes.end(),
                     [axis](const CollisionAabbTree& x, const CollisionAabbTree& y)
                     { return x.origin[axis] < y.origin[axis]; });
    size_t half = nodes.size() / 2;
    std::vector<CollisionAabbTree> parts[2] = {{nodes.begin(), nodes.begin() + (long)half},
                                               {nodes.begin() + (long)half, nodes.end()}};
    // Both siblings get their slots before either subtree is placed, because a parent reaches its
    // children as one run from firstChildIndex. The slots are written by index after the
    // recursion, which may move the array.
    trees->resize(trees->size() + 2);
    for (int c = 0; c < 2; ++c)
    {
        // The copy brings the material along. For a single partition it is already the finished
        // node; a larger part has its bounds and child link replaced below.
        CollisionAabbTree node = parts[c][0];
        if (parts[c].size() > 1)
        {
            float bl[3] = {1e30f, 1e30f, 1e30f};
            float bh[3] = {-1e30f, -1e30f, -1e30f};
            for (const CollisionAabbTree& n : parts[c])
                for (int a = 0; a < 3; ++a)
                {
                    bl[a] = std::min(bl[a], n.origin[a] - n.halfSize[a]);
                    bh[a] = std::max(bh[a], n.origin[a] + n.halfSize[a]);
                }
            for (int a = 0; a < 3; ++a)
            {
                node.origin[a] = (bl[a] + bh[a]) * 0.5f;
                node.halfSize[a] = (bh[a] - bl[a]) * 0.5f;
            }
            std::pair<int, int> children = CMB_PlaceAabbChildren(trees, parts[c]);
            node.u.firstChildIndex = children.first;
            node.childCount = (uint16_t)children.second;
        }
        (*trees)[(size_t)(first + c)] = node;
    }
    return {first, 2};
}

// The transpose undoes the rotation only if the rows of axis have unit length and stand at right
// angles, and the scale must not be zero. The xmodel is pointed at, not copied, so it has to stay
// alive as long as the map is used.
cStaticModel_s CMB_PlaceStaticModel(const CMB_StaticModel& placed)
{
    cStaticModel_s model = {};
    model.xmodel = placed.xmodel;
    memcpy(model.origin, placed.origin, sizeof(model.origin));
    // World to model: the transpose of the rotation, divided by the scale.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            model.invScaledAxis[i][j] = placed.axis[j][i] / placed.scale;
    CMB_StaticModelBounds(placed, model.absmin, model.absmax);
    return model;
}
} // namespace

// Moves all eight corners of each collision surface's box into the world and takes their extremes,
// so for a turned model the bounds can be looser than the shape. A model without collision
// surfaces gets a single point, its origin.
void CMB_StaticModelBounds(const CMB_StaticModel& placed, float* mins, float* maxs)
{
    for (int i = 0; i < 3; ++i)
        mins[i] = maxs[i] = placed.origin[i];
    bool first = true;
    for (int s = 0; s < placed.xmodel->numCollSurfs; ++s)
    {
        const XModelCollSurf_s& surf = placed.xmodel->collSurfs[s];
        // Bit k of corner picks maxs or mins on axis k: corner 5 is binary 101, so it takes maxs
        // x, mins y and maxs z.
        for (int corner = 0; corner < 8; ++corner)
        {
            float local[3];
            for (int k = 0; k < 3; ++k)
                local[k] = (corner >> k & 1 ? surf.maxs[k] : surf.mins[k]) * placed.scale;
            for (int i = 0; i < 3; ++i)
            {
                float w = placed.origin[i] + local[0] * placed.axis[0][i] + local[1] * placed.axis[1][i] +
                          local[2] * placed.axis[2][i];
                // The first corner replaces the starting value outright. Otherwise the origin
                // would always be part of the bounds, even for a shape that lies off to one side
                // of it.
                mins[i] = first || w < mins[i] ? w : mins[i];
                maxs[i] = first || w > maxs[i] ? w : maxs[i];
            }
            first = false;
        }
    }
}

namespace
{
// A turn about +z as a unit quaternion (x, y, z, w).
void CMB_YawQuat(float yawDegrees, float* quat)
{
    // A quaternion holds half the turn, hence pi / 360 in place of pi / 180: 90 degrees gives z
    // and w of about 0.7071.
    const float half = yawDegrees * (3.14159265f / 360.0f);
    quat[0] = 0.0f;
    quat[1] = 0.0f;
    quat[2] = sinf(half);
    quat[3] = cosf(half);
}

void CMB_BuildProps(const CMB_Description& d, CMB_Map& m)
{
    // The placed props are kept in the map because CMB_GivePropAssets later reads their asset
    // names from here.
    m.props = d.props;
    m.constraints = d.constraints;
    if (d.props.empty())
        return;
    // The definition, pose and client arrays get spare slots behind the placed props, while the
    // server arrays have one entry per prop. A spare slot has its four constraint entries set to
    // DYNENT_NO_CONSTRAINT rather than left at zero.
    const size_t slots = d.props.size() + DYNENT_SPARE_MODELS;
    DynEntityDef spare = {};
    std::fill(spare.physConstraints, spare.physConstraints + 4, DYNENT_NO_CONSTRAINT);
    m.propDefs.assign(slots, spare);
    m.propPoses.assign(slots, DynEntityPose{});
    m.propClients.assign(slots, DynEntityClient{});
    m.propClientColls.assign(slots, DynEntityColl{});
    m.propServers.assign(d.props.size(), DynEntityServer{});
    m.propServerColls.assign(d.props.size(), DynEntityColl{});
    for (size_t i = 0; i < d.props.size(); ++i)
    {
        const CMB_Prop& prop = d.props[i];
        DynEntityDef& def = m.propDefs[i];
        def.type = prop.type;
        CMB_YawQuat(prop.yaw, def.pose.quat);
        for (int k = 0; k < 3; ++k)
            def.pose.origin[k] = prop.origin[k];
        def.health = prop.health;
        def.flags = prop.flags;
        def.contents = prop.contents;
        std::copy(prop.constraints, prop.constraints + 4, def.physConstraints);
        // The live pose starts as a copy of the defined one. Its radius comes from the model and
        // so waits for CMB_GivePropAssets.
        m.propPoses[i].pose = def.pose;
    }
}
} // namespace

// The order of steps matters: brushes come before the trees that list them, and the trees of both
// the world and the inline models before the leaf lists get their positions. The returned map
// still has indices in its pointer fields and can't be queried until CMB_Install has run.
std::unique_ptr<CMB_Map> CMB_Build(const CMB_Description& d)
{
    auto map = std::make_unique<CMB_Map>();
    CMB_Map& m = *map;
    m.name = d.name;
    for (const CMB_Material& src : d.materials)
    {
        dmaterial_t mat = {};
        // The record starts zeroed and the last byte is held back, so a name that is too long is
        // cut and still ends in a zero.
        strncpy(mat.material, src.name.c_str(), sizeof(mat.material) - 1);
        mat.surfaceFlags = src.surfaceFlags;
        mat.contentFlags = src.contentFlags;
        m.materials.push_back(mat);
    }
    Builder b{d, m, {}};
    std::vector<int> sidePlanes;
    // The world covers at least 64 units each way from zero and goes 16 beyond its outermost
    // brush: a brush reaching x 512 moves hi to 528. Meshes do not widen it.
    float lo[3] = {-64.0f, -64.0f, -64.0f};
    float hi[3] = {64.0f, 64.0f, 64.0f};
    std::vector<int> world;
    for (const CMB_Brush& src : d.brushes)
    {
        b.AddBrush(src, &sidePlanes);
        world.push_back((int)m.brushes.size() - 1);
        for (int i = 0; i < 3; ++i)
        {
            lo[i] = std::min(lo[i], std::floor(src.mins[i]) - 16.0f);
            hi[i] = std::max(hi[i], std::ceil(src.maxs[i]) + 16.0f);
        }
    }
    // Leaf brush node 0 stays a placeholder: a leaf naming it has no brushes.
    m.leafbrushNodes.push_back(cLeafBrushNode_s{});
    m.leafbrushNodes[0].leafBrushCount = 0;
    b.BuildNodes(world, lo, hi, 0);

    // Meshes: every root first (a leaf lists them as one run), then each root's partition nodes. A mesh
    // larger than one partition has its triangles reordered into compact groups first.
    int terrainContents = 0;
    // A copy, since grouping changes the triangle order and the description is const. The later
    // loops have to read this copy, or their triangle numbers would not match triIndices.
    std::vector<CMB_Mesh> meshes = d.meshes;
    std::vector<std::vector<int>> groups(meshes.size());
    for (size_t k = 0; k < meshes.size(); ++k)
    {
        terrainContents |= d.materials[meshes[k].material].contentFlags;
        // A partition keeps its triangle count in a byte, hence the range from 1 to 255.
        groups[k] = CMB_GroupTriangles(&meshes[k], std::clamp(d.partitionTriangles, 1, 255));
    }
    m.aabbTrees.resize(d.meshes.size());
    for (size_t k = 0; k < meshes.size(); ++k)
    {
        const CMB_Mesh& mesh = meshes[k];
        // All meshes index one shared vertex array with 16 bits, so together they may have at most
        // 65536 vertices. With 81 vertices placed before it, a mesh's vertex 0 becomes 81.
        uint16_t base = (uint16_t)(m.verts.size() / 3);
        m.verts.insert(m.verts.end(), mesh.verts.begin(), mesh.verts.end());
        int firstTri = (int)(m.triIndices.size() / 3);
        for (uint16_t v : mesh.tris)
            m.triIndices.push_back((uint16_t)(base + v));
        int triCount = (int)(mesh.tris.size() / 3);
        CMB_Edges edges(mesh.tris);
        float rootLo[3] = {1e30f, 1e30f, 1e30f};
        float rootHi[3] = {-1e30f, -1e30f, -1e30f};
        CollisionAabbTree& root = m.aabbTrees[k];
        root.materialIndex = (uint16_t)mesh.material;
        std::vector<CollisionAabbTree> partitionNodes;
        // t is the first triangle of group g, counted within the mesh, and the step adds the size
        // of the group just finished.
        for (int g = 0, t = 0; t < triCount; t += groups[k][(size_t)g++])
        {
            CollisionPartition part = {};
            part.triCount = (uint8_t)groups[k][(size_t)g];
            part.firstTri = firstTri + t;
            float pLo[3] = {1e30f, 1e30f, 1e30f};
            float pHi[3] = {-1e30f, -1e30f, -1e30f};
            for (int i = 3 * part.firstTri; i < 3 * (part.firstTri + part.triCount); ++i)
                for (int a = 0; a < 3; ++a)
                {
                    float v = m.verts[3 * m.triIndices[i] + a];
                    pLo[a] = std::min(pLo[a], v);
                    pHi[a] = std::max(pHi[a], v);
                }
            // The partition's borders: the mesh's outer edges among its triangles.
            part.borders = reinterpret_cast<CollisionBorder*>((intptr_t)m.borders.size());
            for (int pt = 0; pt < part.triCount; ++pt)
            {
                // Reads the mesh's own vertex numbers, because edges was made from those; the ones
                // in triIndices are already shifted by base.
                const uint16_t* tri = &mesh.tris[3 * (size_t)(t + pt)];
                for (int e = 0; e < 3; ++e)
                {
                    uint16_t a = tri[(e + 1) % 3];
                    uint16_t c = tri[(e + 2) % 3];
                    auto range = edges.Range(CMB_Edges::Key(a, c));
                    CollisionBorder border = {};
                    // A single use means that no other triangle of this mesh has the edge. An edge
                    // between two partitions is used twice and gets no border. Once a partition
                    // has 255 borders, further ones are left out.
                    if (range.second - range.first == 1 && part.borderCount < 255 &&
                        CMB_MakeBorder(&mesh.verts[3 * a], &mesh.verts[3 * c], &mesh.verts[3 * tri[e]],
                                       &border))
                    {
                        m.borders.push_back(border);
                        ++part.borderCount;
                    }
                }
            }
            CollisionAabbTree node = {};
            for (int a = 0; a < 3; ++a)
            {
                node.origin[a] = (pLo[a] + pHi[a]) * 0.5f;
                node.halfSize[a] = (pHi[a] - pLo[a]) * 0.5f;
                rootLo[a] = std::min(rootLo[a], pLo[a]);
                rootHi[a] = std::max(rootHi[a], pHi[a]);
            }
            node.materialIndex = (uint16_t)mesh.material;
            node.u.partitionIndex = (int)m.partitions.size();
            m.partitions.push_back(part);
            partitionNodes.push_back(node);
        }
        std::pair<int, int> children((int)m.aabbTrees.size(), (int)partitionNodes.size());
        // The flat form puts every partition directly under the root, the other form builds a
        // binary tree. In both the root's children are one run behind the roots.
        if (d.flatMeshTrees)
            m.aabbTrees.insert(m.aabbTrees.end(), partitionNodes.begin(), partitionNodes.end());
        else
            children = CMB_PlaceAabbChildren(&m.aabbTrees, partitionNodes);
        // Fetched again, because adding nodes may have moved the array and the earlier reference
        // root with it.
        CollisionAabbTree& r = m.aabbTrees[k];
        r.u.firstChildIndex = children.first;
        r.childCount = (uint16_t)children.second;
        for (int a = 0; a < 3; ++a)
        {
            r.origin[a] = (rootLo[a] + rootHi[a]) * 0.5f;
            r.halfSize[a] = (rootHi[a] - rootLo[a]) * 0.5f;
        }
    }
    // An edge is walkable ground when every triangle of its mesh that uses it is.
    m.triEdgeIsWalkable.assign(((m.triIndices.size() + 31) >> 5) * 4, 0);
    int meshFirstTri = 0;
    for (const CMB_Mesh& mesh : meshes)
    {
        CMB_Edges edges(mesh.tris);
        for (size_t t = 0; t < mesh.tris.size() / 3; ++t)
            for (int e = 0; e < 3; ++e)
            {
                auto range = edges.Range(
                    CMB_Edges::Key(mesh.tris[3 * t + (e + 1) % 3], mesh.tris[3 * t + (e + 2) % 3]));
                bool walkable = true;
                for (size_t u = range.first; u < range.second; ++u)
                    walkable = walkable &&
                               CMB_IsWalkableFace(mesh.verts, &mesh.tris[3 * (size_t)edges.uses[u].second]);
                // One bit for each edge, numbered across all meshes. The array is rounded up to
                // whole 32-bit words: 33 triangles have 99 edges and take 16 bytes.
                size_t bit = 3 * (meshFirstTri + t) + e;
                if (walkable)
                    m.triEdgeIsWalkable[bit >> 3] |= (uint8_t)(1 << (bit & 7));
            }
        meshFirstTri += (int)(mesh.tris.size() / 3);
    }
    // Each leaf lists every mesh. The roots lie at the front of aabbTrees, so the run starts at 0
    // and is as long as the number of meshes.
    if (!d.meshes.empty())
        for (cLeaf_s& leaf : m.leafs)
        {
            leaf.firstCollAabbIndex = 0;
            leaf.collAabbCount = (uint16_t)d.meshes.size();
            leaf.terrainContents = terrainContents;
        }

    // Submodel 0 is the world itself, and the inline models follow from 1.
    cmodel_t worldModel = {};
    for (int i = 0; i < 3; ++i)
    {
        worldModel.mins[i] = lo[i];
        worldModel.maxs[i] = hi[i];
    }
    worldModel.leaf.cluster = -1;
    m.cmodels.push_back(worldModel);
    for (const std::vector<CMB_Brush>& model : d.models)
    {
        std::vector<int> list;
        float mmin[3] = {1e30f, 1e30f, 1e30f};
        float mmax[3] = {-1e30f, -1e30f, -1e30f};
        for (const CMB_Brush& src : model)
        {
            // These brushes share the arrays with the world's but are not in the node tree, which
            // is already built; they are reached through the model's own leaf.
            b.AddBrush(src, &sidePlanes);
            list.push_back((int)m.brushes.size() - 1);
            for (int i = 0; i < 3; ++i)
            {
                mmin[i] = std::min(mmin[i], src.mins[i]);
                mmax[i] = std::max(mmax[i], src.maxs[i]);
            }
        }
        cmodel_t cmod = {};
        for (int i = 0; i < 3; ++i)
        {
            cmod.mins[i] = mmin[i];
            cmod.maxs[i] = mmax[i];
        }
        // Half the diagonal of the bounds: a model of 8 by 64 by 96 gives sqrt(13376) / 2, about
        // 57.8.
        cmod.radius =
            sqrtf((mmax[0] - mmin[0]) * (mmax[0] - mmin[0]) + (mmax[1] - mmin[1]) * (mmax[1] - mmin[1]) +
                  (mmax[2] - mmin[2]) * (mmax[2] - mmin[2])) *
            0.5f;
        cmod.leaf = b.MakeLeaf(list, mmin, mmax);
        m.cmodels.push_back(cmod);
    }
    for (size_t i = 0; i < m.brushsides.size(); ++i)
        m.brushsides[i].plane = reinterpret_cast<cplane_s*>((intptr_t)sidePlanes[i]);
    // Evens out the lengths, as the array last grew when a leaf node was made. Nodes with a count
    // of 0 or -1 have no list and are passed over.
    b.leafListStart.resize(m.leafbrushNodes.size(), -1);
    for (size_t i = 0; i < m.leafbrushNodes.size(); ++i)
        if (m.leafbrushNodes[i].leafBrushCount > 0)
            m.leafbrushNodes[i].data.leaf.brushes = reinterpret_cast<uint16_t*>((intptr_t)b.leafListStart[i]);

    // One cluster per leaf, every cluster seeing every other.
    m.numClusters = (int)m.leafs.size();
    // One bit per cluster, rounded up to bytes: 10 leaves give rows of 2 bytes and 20 bytes in
    // all.
    m.clusterBytes = (m.numClusters + 7) >> 3;
    m.visibility.assign((size_t)m.numClusters * m.clusterBytes, 0xFF);
    for (size_t i = 0; i < m.leafs.size(); ++i)
        m.leafs[i].cluster = (int16_t)i;

    for (const CMB_StaticModel& placed : d.staticModels)
        m.staticModels.push_back(CMB_PlaceStaticModel(placed));

    m.boxBrush.contents = -1;
    // Points into the map's own string, so the name must not change afterwards.
    m.mapEnts.name = m.name.c_str();
    CMB_BuildProps(d, m);
    return map;
}

namespace
{
// The address holds only while v keeps its buffer, so the map's arrays must not grow once they are
// installed.
template <typename T> T* CMB_At(std::vector<T>& v, intptr_t index)
{
    return v.data() + index;
}
} // namespace

void CMB_Install(CMB_Map* map)
{
    CM_ClearWorldReach();
    CMB_Map& m = *map;
    // The stored indices become pointers once, here; a second install starts from those pointers.
    if (!m.installed)
    {
        m.installed = true;
        for (cNode_t& n : m.nodes)
            n.plane = CMB_At(m.planes, reinterpret_cast<intptr_t>(n.plane));
        for (cbrushside_t& s : m.brushsides)
            s.plane = CMB_At(m.planes, reinterpret_cast<intptr_t>(s.plane));
        for (cbrush_t& b : m.brushes)
        {
            // A brush without cuts stored the position where the next brush's sides begin, or the
            // end of the array. Null keeps it from pointing at sides that are not its own.
            b.sides = b.numsides ? CMB_At(m.brushsides, reinterpret_cast<intptr_t>(b.sides)) : nullptr;
            // The stored index counts corners of three floats, so corner 8 starts at float 24.
            b.verts = b.numverts ? reinterpret_cast<float(*)[3]>(
                                       CMB_At(m.brushVerts, 3 * reinterpret_cast<intptr_t>(b.verts)))
                                 : nullptr;
        }
        // Only nodes with a positive count hold a list; a split node holds its children instead,
        // and those must stay as they are.
        for (cLeafBrushNode_s& n : m.leafbrushNodes)
            if (n.leafBrushCount > 0)
                n.data.leaf.brushes = CMB_At(m.leafbrushes, reinterpret_cast<intptr_t>(n.data.leaf.brushes));
        for (CollisionPartition& p : m.partitions)
            p.borders = p.borderCount ? CMB_At(m.borders, reinterpret_cast<intptr_t>(p.borders)) : nullptr;
    }
    // Starts from an empty record, so a field not set below, such as the prop lists of a map
    // without props, keeps nothing from the map before. The record borrows the arrays, and the map
    // has to outlive its use.
    cm = clipMap_t();
    cm.name = m.name.c_str();
    cm.planeCount = (int)m.planes.size();
    cm.planes = m.planes.data();
    cm.numMaterials = (unsigned)m.materials.size();
    cm.materials = m.materials.data();
    cm.numBrushSides = (unsigned)m.brushsides.size();
    cm.brushsides = m.brushsides.data();
    cm.numNodes = (unsigned)m.nodes.size();
    cm.nodes = m.nodes.data();
    cm.numLeafs = (unsigned)m.leafs.size();
    cm.leafs = m.leafs.data();
    cm.leafbrushNodesCount = (unsigned)m.leafbrushNodes.size();
    cm.leafbrushNodes = m.leafbrushNodes.data();
    cm.numLeafBrushes = (unsigned)m.leafbrushes.size();
    cm.leafbrushes = m.leafbrushes.data();
    cm.numSubModels = (unsigned)m.cmodels.size();
    cm.cmodels = m.cmodels.data();
    cm.numBrushes = (uint16_t)m.brushes.size();
    cm.brushes = m.brushes.data();
    cm.numClusters = m.numClusters;
    cm.clusterBytes = m.clusterBytes;
    cm.visibility = m.visibility.data();
    cm.vised = 1;
    cm.numBrushVerts = (unsigned)(m.brushVerts.size() / 3);
    cm.brushVerts = m.brushVerts.empty() ? nullptr : reinterpret_cast<float(*)[3]>(m.brushVerts.data());
    cm.vertCount = (unsigned)(m.verts.size() / 3);
    cm.verts = reinterpret_cast<float(*)[3]>(m.verts.data());
    cm.triCount = (int)(m.triIndices.size() / 3);
    cm.triIndices = m.triIndices.data();
    cm.triEdgeIsWalkable = m.triEdgeIsWalkable.data();
    cm.borderCount = (int)m.borders.size();
    cm.borders = m.borders.empty() ? nullptr : m.borders.data();
    cm.partitionCount = (int)m.partitions.size();
    cm.partitions = m.partitions.data();
    cm.aabbTreeCount = (int)m.aabbTrees.size();
    cm.aabbTrees = m.aabbTrees.data();
    cm.numStaticModels = (unsigned)m.staticModels.size();
    cm.staticModelList = m.staticModels.empty() ? nullptr : m.staticModels.data();
    cm.mapEnts = &m.mapEnts;
    cm.box_brush = &m.boxBrush;
    cm.box_model.leaf.cluster = -1;
    // Every bit set, so that entity linking leaves the decision to the entity's own contents.
    cm.box_model.leaf.terrainContents = -1;
    cm.checksum = 0x5eed;
    if (!m.propDefs.empty())
    {
        // Counts the placed props only; the spare slots lie past this number.
        const uint16_t placed = (uint16_t)m.props.size();
        cm.originalDynEntCount = placed;
        cm.dynEntCount[DYNENT_COLL_CLIENT_MODEL] = placed;
        cm.dynEntCount[DYNENT_COLL_SERVER_MODEL] = placed;
        cm.dynEntDefList[DYNENT_DRAW_MODEL] = m.propDefs.data();
        cm.dynEntPoseList[DYNENT_DRAW_MODEL] = m.propPoses.data();
        cm.dynEntClientList[DYNENT_DRAW_MODEL] = m.propClients.data();
        cm.dynEntServerList[DYNENT_DRAW_MODEL] = m.propServers.empty() ? nullptr : m.propServers.data();
        cm.dynEntCollList[DYNENT_COLL_CLIENT_MODEL] = m.propClientColls.data();
        cm.dynEntCollList[DYNENT_COLL_SERVER_MODEL] =
            m.propServerColls.empty() ? nullptr : m.propServerColls.data();
    }
    cm.num_constraints = (int)m.constraints.size();
    cm.constraints = m.constraints.empty() ? nullptr : m.constraints.data();
    // Every record lies in the map's arrays; what an earlier loaded map had apart is forgotten.
    CM_NoteRecordsApart(&cm);
}

// Gives every second record (0, 2, 4 and so on) its own copies of what it points at, held in
// apart, while the odd ones go on pointing into the map's arrays. The record must be installed, as
// its pointers are followed, and apart must live as long as the record is used. The map's own
// entries do not change, because each array is copied before it is edited.
void CMB_MoveRecordsApart(clipMap_t* record, CMB_RecordsApart* apart)
{
    CMB_RecordsApart& a = *apart;
    auto planeApart = [&](const cplane_s* plane)
    {
        // The address of the new element is handed out, so a.planes has to be a container whose
        // elements stay put while it grows.
        a.planes.push_back(*plane);
        return &a.planes.back();
    };
    a.nodes.assign(record->nodes, record->nodes + record->numNodes);
    for (size_t i = 0; i < a.nodes.size(); i += 2)
        a.nodes[i].plane = planeApart(a.nodes[i].plane);
    record->nodes = a.nodes.data();
    a.brushes.assign(record->brushes, record->brushes + record->numBrushes);
    for (size_t i = 0; i < a.brushes.size(); i += 2)
    {
        cbrush_t& b = a.brushes[i];
        if (b.numsides)
        {
            // If the outer container grows, the inner vectors may move but their buffers do not,
            // so pointers taken from earlier ones still hold.
            a.sides.emplace_back(b.sides, b.sides + b.numsides);
            for (cbrushside_t& side : a.sides.back())
                side.plane = planeApart(side.plane);
            b.sides = a.sides.back().data();
        }
        if (b.numverts)
        {
            a.corners.emplace_back(&b.verts[0][0], &b.verts[0][0] + 3 * b.numverts);
            b.verts = reinterpret_cast<float(*)[3]>(a.corners.back().data());
        }
        b.baseAdjacentSide = &a.edge;
    }
    record->brushes = a.brushes.data();
    a.brushNodes.assign(record->leafbrushNodes, record->leafbrushNodes + record->leafbrushNodesCount);
    for (size_t i = 0; i < a.brushNodes.size(); i += 2)
    {
        cLeafBrushNode_s& n = a.brushNodes[i];
        // Split nodes and the placeholder have no list to copy.
        if (n.leafBrushCount <= 0)
            continue;
        a.brushLists.emplace_back(n.data.leaf.brushes, n.data.leaf.brushes + n.leafBrushCount);
        n.data.leaf.brushes = a.brushLists.back().data();
    }
    record->leafbrushNodes = a.brushNodes.data();
    a.partitions.assign(record->partitions, record->partitions + record->partitionCount);
    for (size_t i = 0; i < a.partitions.size(); i += 2)
    {
        CollisionPartition& p = a.partitions[i];
        if (!p.borderCount)
            continue;
        a.borders.emplace_back(p.borders, p.borders + p.borderCount);
        p.borders = a.borders.back().data();
    }
    record->partitions = a.partitions.data();
}

// Looks up each prop's assets by name and returns an empty string when all were found. At the
// first missing one it stops with a message, leaving the props before it filled in and those after
// it untouched. The piece lists are cleared first, so a second call builds them anew.
std::string CMB_GivePropAssets(CMB_Map* map, const CMB_PropAssets& assets)
{
    CMB_Map& m = *map;
    m.propPieces.clear();
    m.propPieceLists.clear();
    m.propPieceNames.clear();
    for (size_t i = 0; i < m.props.size(); ++i)
    {
        const CMB_Prop& prop = m.props[i];
        DynEntityDef& def = m.propDefs[i];
        def.xModel = assets.model(prop.model);
        if (!def.xModel)
            return "no model '" + prop.model + "' for prop " + std::to_string(i);
        def.physPreset = assets.preset(prop.preset);
        if (!def.physPreset)
            return "no physics preset '" + prop.preset + "' for prop " + std::to_string(i);
        def.destroyFx = nullptr;
        // An effect is optional: an empty name leaves the pointer null, but a name that finds
        // nothing is an error.
        if (!prop.destroyFx.empty() && !(def.destroyFx = assets.effect(prop.destroyFx)))
            return "no effect '" + prop.destroyFx + "' for prop " + std::to_string(i);
        m.propPoses[i].radius = def.xModel->radius;
        def.destroyPieces = nullptr;
        if (prop.pieces.empty())
            continue;
        std::vector<XModelPiece>& pieces = m.propPieces.emplace_back();
        for (const CMB_PropPiece& p : prop.pieces)
        {
            XModelPiece piece = {assets.model(p.model), {p.offset[0], p.offset[1], p.offset[2]}};
            if (!piece.model)
                return "no model '" + p.model + "' for a piece of prop " + std::to_string(i);
            pieces.push_back(piece);
        }
        // Names and lists each grow by one for a prop that has pieces, so they belong together by
        // position p, not by prop index.
        m.propPieceNames.push_back(prop.model + "_pieces");
        // The data pointer is taken only when pieces is complete, as adding another could move its
        // buffer.
        m.propPieceLists.push_back({nullptr, (int)pieces.size(), pieces.data()});
        def.destroyPieces = &m.propPieceLists.back();
    }
    // Names last: the deque keeps the strings where they are.
    for (size_t p = 0; p < m.propPieceLists.size(); ++p)
        m.propPieceLists[p].name = m.propPieceNames[p].c_str();
    return {};
}

void CMB_AddDoorAndLift(CMB_Description* d)
{
    CMB_Brush door = {};
    door.mins[0] = -4;
    door.mins[1] = -32;
    door.mins[2] = 0;
    door.maxs[0] = 4;
    door.maxs[1] = 32;
    door.maxs[2] = 96;
    door.contents = CONTENTS_SOLID;
    door.material = 1;
    d->models.push_back({door});
    CMB_Brush lift = door;
    lift.mins[0] = -32;
    lift.maxs[0] = 32;
    lift.maxs[2] = 8;
    // The plane meets the top at y 16 (0.6 * 16 + 0.8 * 8 = 16) and the bottom at about y 26.7,
    // which takes a wedge off the +y side.
    lift.cuts.push_back({{0.0f, 0.6f, 0.8f}, 0.6f * 16.0f + 0.8f * 8.0f});
    d->models.push_back({lift});
}

// The same arguments give the same description. The scattered boxes come after the fixed brushes,
// so scatterBoxes changes only the end of the brush list.
CMB_Description CMB_SampleDescription(unsigned seed, int scatterBoxes)
{
    CMB_Description d;
    d.materials.push_back({"concrete", 5 << 20, CONTENTS_SOLID});
    d.materials.push_back({"water", 20 << 20, CONTENTS_WATER});
    auto box = [&](float x0, float y0, float z0, float x1, float y1, float z1, int contents = CONTENTS_SOLID,
                   int material = 1)
    {
        float mins[3] = {x0, y0, z0};
        float maxs[3] = {x1, y1, z1};
        CMB_AddBox(&d, mins, maxs, contents, material);
    };
    box(-512, -512, -16, 512, 512, 0); // floor
    box(-512, -512, 0, -496, 512, 256);
    box(496, -512, 0, 512, 512, 256);
    box(-496, -512, 0, 496, -496, 256);
    box(-496, 496, 0, 496, 512, 256);
    box(-128, -64, 0, -64, 64, 40);
    box(100, 100, 0, 140, 300, 20, CONTENTS_WATER, 2);
    box(200, -200, 0, 232, -168, 96, CONTENTS_SOLID | CONTENTS_PLAYERCLIP);
    float rampMins[3] = {-300, 200, 0};
    float rampMaxs[3] = {-200, 300, 100};
    float rampNormal[3] = {-0.6f, 0.0f, 0.8f};
    // The plane is at floor level at x -300 and rises 3 for every 4, so it reaches 75 at x -200,
    // below the box top of 100.
    CMB_AddSlope(&d, rampMins, rampMaxs, rampNormal, -0.6f * -300.0f, CONTENTS_SOLID, 1);
    float wedgeMins[3] = {300, 300, 0};
    float wedgeMaxs[3] = {400, 400, 64};
    float wedgeNormal[3] = {0.5f, 0.5f, 0.7071f};
    // Puts the plane 40 high over the corner (300, 300); from there it falls and meets the floor
    // along x + y = 656.6.
    CMB_AddSlope(&d, wedgeMins, wedgeMaxs, wedgeNormal, 0.5f * 300 + 0.5f * 300 + 0.7071f * 40,
                 CONTENTS_SOLID, 1);
    float terrain[3] = {-480, 120, 0};
    CMB_AddTerrain(&d, terrain, 8, 40, seed, 1);
    float stairs[3] = {-400, -300, 0};
    CMB_AddStairs(&d, stairs, 8, 16, 8, 64, CONTENTS_SOLID, 1);
    // A reproducible scatter (a small linear congruential sequence).
    unsigned state = seed * 2654435761u + 1;
    auto next = [&]()
    {
        state = state * 1664525u + 1013904223u;
        return (float)((state >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int i = 0; i < scatterBoxes; ++i)
    {
        // Each draw has a statement of its own, because C++ leaves open the order in which
        // arguments are evaluated. x is at most 420 and a box at most 64 wide, so it ends by 484,
        // inside the wall at 496.
        float x = -480 + 900 * next();
        float y = -480 + 900 * next();
        float z = 200 * next();
        float sx = 4 + 60 * next();
        float sy = 4 + 60 * next();
        float sz = 4 + 60 * next();
        box(x, y, z, x + sx, y + sy, z + sz, next() < 0.8f ? CONTENTS_SOLID : CONTENTS_GLASS);
    }
    CMB_AddDoorAndLift(&d);
    return d;
}

// staticModel may be null, which leaves the crates out. Otherwise the description keeps the
// pointer, and the model has to live as long as the description and maps built from it.
CMB_Description CMB_WalkableLevelDescription(XModel* staticModel)
{
    CMB_Description d;
    d.name = "maps/sample_level.d3dbsp";
    int concrete = CMB_AddMaterial(&d, "concrete", 5 << 20, CONTENTS_SOLID);
    int ice = CMB_AddMaterial(&d, "ice", SURF_SLICK | 12 << 20, CONTENTS_SOLID);
    int grass = CMB_AddMaterial(&d, "grass", 10 << 20, CONTENTS_SOLID);
    auto box = [&](float x0, float y0, float z0, float x1, float y1, float z1, int material)
    {
        float mins[3] = {x0, y0, z0};
        float maxs[3] = {x1, y1, z1};
        CMB_AddBox(&d, mins, maxs, CONTENTS_SOLID, material);
    };
    // The floor, with a pit of water from (384, 384) to (640, 640), 128 deep, and the outer walls.
    box(-1024, -1024, -16, 1024, 384, 0, concrete);
    box(-1024, 640, -16, 1024, 1024, 0, concrete);
    box(-1024, 384, -16, 384, 640, 0, concrete);
    box(640, 384, -16, 1024, 640, 0, concrete);
    box(384, 384, -144, 640, 640, -128, concrete);
    box(368, 384, -128, 384, 640, 0, concrete);
    box(640, 384, -128, 656, 640, 0, concrete);
    box(384, 368, -128, 640, 384, 0, concrete);
    box(384, 640, -128, 640, 656, 0, concrete);
    float waterMins[3] = {384, 384, -128};
    // The water ends 8 below the floor, so the pit has a visible rim.
    float waterMaxs[3] = {640, 640, -8};
    CMB_AddWaterVolume(&d, waterMins, waterMaxs);
    box(-1024, -1024, 0, -1008, 1024, 512, concrete);
    box(1008, -1024, 0, 1024, 1024, 512, concrete);
    box(-1008, -1024, 0, 1008, -1008, 512, concrete);
    box(-1008, 1008, 0, 1008, 1024, 512, concrete);
    // Steps of rising height along y = -800: a player steps up 18 and no more.
    const float heights[] = {8, 16, 18, 19, 24, 32, 40, 48, 64};
    for (int i = 0; i < (int)std::size(heights); ++i)
        box(-900.0f + 160 * i, -900, 0, -836.0f + 160 * i, -836, heights[i], concrete);
    // Ramps of rising slope along y = -600, each rising along +x from its low edge: walkable up to a
    // normal of z 0.7 (about 45.6 degrees).
    const float degrees[] = {20, 40, 45, 50, 60};
    for (int i = 0; i < (int)std::size(degrees); ++i)
    {
        float a = degrees[i] * 3.14159265f / 180.0f;
        float x0 = -900.0f + 320 * i;
        // Holds a ramp to 192 long and 160 high. At 20 degrees the length is the limit and it
        // rises about 70; at 60 degrees the height is, and it is about 92 long.
        float length = std::min(192.0f, 160.0f / tanf(a));
        float mins[3] = {x0, -700, 0};
        float maxs[3] = {x0 + length, -572, length * tanf(a)};
        float normal[3] = {-sinf(a), 0, cosf(a)};
        // dist puts the plane through x0 at z 0. The box top equals the plane's height at the far
        // end, so the slope runs the full length without a flat part.
        CMB_AddSlope(&d, mins, maxs, normal, -sinf(a) * x0, CONTENTS_SOLID, concrete);
    }
    // Stairs along y = -400: steps of 8 and of 16, 16 deep, up to a landing.
    float gentle[3] = {-900, -450, 0};
    CMB_AddStairs(&d, gentle, 12, 16, 8, 96, CONTENTS_SOLID, concrete);
    // Joins the last step: 12 steps of 16 end at x -708, and 12 rises of 8 make the height 96. The
    // steep flight gets there with 6 steps of 16, ending at x -304.
    box(-708, -450, 0, -580, -354, 96, concrete);
    float steep[3] = {-400, -450, 0};
    CMB_AddStairs(&d, steep, 6, 16, 16, 96, CONTENTS_SOLID, concrete);
    box(-304, -450, 0, -176, -354, 96, concrete);
    // Ledges to mantle onto along y = -150 (40, 60 and 88 high), and a low wall to mantle over.
    const float ledges[] = {40, 60, 88};
    for (int i = 0; i < (int)std::size(ledges); ++i)
    {
        float mins[3] = {-900.0f + 200 * i, -200, 0};
        float maxs[3] = {-772.0f + 200 * i, -72, ledges[i]};
        CMB_AddLedge(&d, mins, maxs, false);
    }
    float wallMins[3] = {-300, -200, 0};
    float wallMaxs[3] = {-284, -72, 44};
    CMB_AddLedge(&d, wallMins, wallMaxs, true);
    // A ladder wall 320 high whose side facing -y is the ladder.
    float ladderMins[3] = {-900, 100, 0};
    float ladderMaxs[3] = {-836, 132, 320};
    CMB_AddLadderWall(&d, ladderMins, ladderMaxs, 0, 1);
    // A slick patch of ice, two units proud of the floor.
    box(-600, 100, 0, -344, 356, 2, ice);
    // A grass hill of triangles.
    float hill[3] = {-200, 200, 0};
    CMB_AddTerrain(&d, hill, 8, 48, 3, grass);
    // Inline models: a door (model 1) and a lift platform (model 2), in their own frames.
    CMB_Brush door = {};
    door.mins[1] = -32;
    door.maxs[0] = 8;
    door.maxs[1] = 32;
    door.maxs[2] = 112;
    door.mins[0] = -8;
    door.contents = CONTENTS_SOLID;
    door.material = concrete;
    d.models.push_back({door});
    // Starting from the door carries over the contents, the material and the bottom at z 0.
    CMB_Brush lift = door;
    lift.mins[0] = -64;
    lift.maxs[0] = 64;
    lift.mins[1] = -64;
    lift.maxs[1] = 64;
    lift.maxs[2] = 8;
    d.models.push_back({lift});
    // Crates by the start: one as built, one turned a quarter about z, one twice the size.
    if (staticModel)
    {
        // Each row holds x, y, z, a quarter turn (0 or 1) and the scale.
        const float placements[3][5] = {{200, 200, 0, 0, 1}, {260, 200, 0, 1, 1}, {330, 200, 0, 0, 2}};
        for (const float* p : placements)
        {
            CMB_StaticModel placed = {staticModel, {p[0], p[1], p[2]}, {}, p[4]};
            bool turned = p[3] != 0.0f;
            // The rows are the model's axes in the world: when turned, its x axis points along +y
            // and its y axis along -x.
            const float axis[3][3] = {{turned ? 0.0f : 1.0f, turned ? 1.0f : 0.0f, 0},
                                      {turned ? -1.0f : 0.0f, turned ? 0.0f : 1.0f, 0},
                                      {0, 0, 1}};
            memcpy(placed.axis, axis, sizeof(axis));
            d.staticModels.push_back(placed);
        }
    }
    return d;
}
