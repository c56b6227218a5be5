// World traces through the clip map's trees against two peers on the same maps and segments, interleaved
// block of segments by block of segments in each round: every brush and triangle tested directly (the
// brute-force oracle), and Bullet's ray tests and convex sweeps against the same geometry, each in the shape
// Bullet is best given it (below). Prints the minimum, median and maximum over the rounds of each ratio,
// with its goal: none is stated, so the tree no slower than its peer.
//
// Before any timing, every segment is traced by all three and the answers compared: the brute force must
// give the tree's hit, fraction and normal, and Bullet the tree's hit or miss and, where both hit, the same
// stop within the tolerance below. A disagreement fails the benchmark (exit code 1) with the first
// disagreeing segments printed, so a ratio is printed only for the same work. Bullet's convex sweeps
// now and then miss a contact or stop late (about one sweep in a thousand here); where it does, an exact
// first contact computed here decides, the count is printed, and those few sweeps stay in the timing.
//
// The same shapes: the box map keeps only what a world trace for the player sees (no water, which is not
// in the player's mask, no door or lift, which are other models), and Bullet holds exactly those boxes:
// for its convex sweeps each box a static object with a btBoxShape under its bounding-volume broad phase,
// for its ray tests the boxes' faces as one triangle mesh under its bounding-volume tree, which it meets
// exactly and faster than its iterative ray cast meets box shapes. The terrain is one triangle mesh under
// that tree. The capsule of a box trace meets a brush grown by its radius along each side's normal, so
// against boxes the sphere's trace moves a cube of its half size, and Bullet sweeps that cube there and
// a sphere over the terrain.
//
// The same rays: the tree stops 0.125 (its clip epsilon) before a surface, measured along the normal, so
// it counts a segment that ends within that of a surface, or passes that close to a box's edge, as a hit,
// and one that starts in a solid as stopped at once; and a grazing entry that it pulls back farther can
// put a second box's surface first. Bullet sees none of that. The segments are drawn again until none of
// these can happen: see FairAmong and FairOver.
#include "collision/collision.h"
#include "core/threads.h"
#include "ratio_report.h"
#include "tools/cm_builder.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Settable by --segments=N and --rounds=N (the test run of the ci build asks for fewer).
int g_segmentCount = 20000;
int g_rounds = 7;
constexpr float kSphereRadius = 15.0f;

struct Segment
{
    float start[3];
    float end[3];
};

// Three corners a triangle.
using Triangles = std::vector<btVector3>;

// How far from a touching distance (0 for the point, the radius for the sphere) a segment keeps.
constexpr double kClear = 1.0;

using FairTest = std::function<bool(const Segment&)>;

// The part of a triangle nearest a point: a corner, an edge or the face, told apart by the corners'
// coordinates (a corner or an edge that two triangles share is the same feature for both).
struct Feature
{
    int kind = -1; // 0 corner, 1 edge, 2 face
    std::array<double, 9> corners{};
    bool operator==(const Feature& o) const { return kind == o.kind && corners == o.corners; }
};

// A height field's triangles by cell (two a cell, row by row, as the builder lays them), for the distance
// from a point to the nearest of them.
class HeightField
{
  public:
    HeightField(const Triangles& tris, float originX, float originY, int cells, float cellSize, float top)
        : tris_(tris), originX_(originX), originY_(originY), cells_(cells), cellSize_(cellSize), top_(top)
    {
    }

    // The distance from p to the nearest triangle, or cap when none is nearer; the feature nearest.
    double Distance(const btVector3& p, double cap, Feature* feature) const
    {
        double best = cap;
        if (p.z() - top_ >= cap)
            return best;
        auto cell = [&](double at, float origin)
        { return std::clamp((int)std::floor((at - origin) / cellSize_), 0, cells_ - 1); };
        for (int y = cell(p.y() - cap, originY_); y <= cell(p.y() + cap, originY_); ++y)
            for (int x = cell(p.x() - cap, originX_); x <= cell(p.x() + cap, originX_); ++x)
                for (int k = 0; k < 2; ++k)
                {
                    const btVector3* t = &tris_[6 * (size_t)(y * cells_ + x) + 3 * (size_t)k];
                    Feature f;
                    const double d = PointTriangle(p, t, &f);
                    if (d < best)
                    {
                        best = d;
                        if (feature)
                            *feature = f;
                    }
                }
        return best;
    }

    // The first fraction at which a sphere of radius moving along s touches a triangle (2 when none
    // does), and the feature it touches: stepped by its clearance, which it cannot pass in one step.
    double Contact(const Segment& s, double radius, Feature* feature) const
    {
        const btVector3 a(s.start[0], s.start[1], s.start[2]);
        const btVector3 b(s.end[0], s.end[1], s.end[2]);
        const double length = (b - a).length();
        double t = 0.0;
        while (t <= 1.0)
        {
            const double gap = Distance(a + (b - a) * (btScalar)t, radius + 50.0, feature) - radius;
            if (gap < 1e-4)
                return t;
            t += gap / length;
        }
        return 2.0;
    }

  private:
    // The distance from p to the triangle t[0..2] and its nearest feature (by the Voronoi regions of
    // the closest point), in doubles.
    static double PointTriangle(const btVector3& pf, const btVector3* t, Feature* feature)
    {
        struct V
        {
            double x, y, z;
            V operator-(const V& o) const { return {x - o.x, y - o.y, z - o.z}; }
            V operator+(const V& o) const { return {x + o.x, y + o.y, z + o.z}; }
            V operator*(double k) const { return {x * k, y * k, z * k}; }
            double Dot(const V& o) const { return x * o.x + y * o.y + z * o.z; }
        };
        auto v = [](const btVector3& q) { return V{q.x(), q.y(), q.z()}; };
        const V p = v(pf), a = v(t[0]), b = v(t[1]), c = v(t[2]);
        auto mark = [&](int kind, std::initializer_list<const btVector3*> corners)
        {
            std::vector<std::array<double, 3>> list;
            for (const btVector3* q : corners)
                list.push_back({q->x(), q->y(), q->z()});
            std::sort(list.begin(), list.end());
            feature->kind = kind;
            feature->corners = {};
            for (size_t i = 0; i < list.size(); ++i)
                for (int j = 0; j < 3; ++j)
                    feature->corners[3 * i + (size_t)j] = list[i][(size_t)j];
        };
        auto dist = [&](const V& q) { return std::sqrt((p - q).Dot(p - q)); };
        const V ab = b - a, ac = c - a, ap = p - a;
        const double d1 = ab.Dot(ap), d2 = ac.Dot(ap);
        if (d1 <= 0 && d2 <= 0)
            return mark(0, {&t[0]}), dist(a);
        const V bp = p - b;
        const double d3 = ab.Dot(bp), d4 = ac.Dot(bp);
        if (d3 >= 0 && d4 <= d3)
            return mark(0, {&t[1]}), dist(b);
        const double vc = d1 * d4 - d3 * d2;
        if (vc <= 0 && d1 >= 0 && d3 <= 0)
            return mark(1, {&t[0], &t[1]}), dist(a + ab * (d1 / (d1 - d3)));
        const V cp = p - c;
        const double d5 = ab.Dot(cp), d6 = ac.Dot(cp);
        if (d6 >= 0 && d5 <= d6)
            return mark(0, {&t[2]}), dist(c);
        const double vb = d5 * d2 - d1 * d6;
        if (vb <= 0 && d2 >= 0 && d6 <= 0)
            return mark(1, {&t[0], &t[2]}), dist(a + ac * (d2 / (d2 - d6)));
        const double va = d3 * d6 - d5 * d4;
        if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
            return mark(1, {&t[1], &t[2]}), dist(b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))));
        const double denom = 1.0 / (va + vb + vc);
        return mark(2, {&t[0], &t[1], &t[2]}), dist(a + ab * (vb * denom) + ac * (vc * denom));
    }

    const Triangles& tris_;
    float originX_, originY_;
    int cells_;
    float cellSize_;
    float top_;
};

// Over a height field: the start clear of the surface by more than the sphere's radius, the end away
// from the distances at which the point or the sphere would just touch it, and the sphere's path either
// clear of the surface with a radius kClear larger too, or touching the same face, edge or corner first
// with both radii, so that the clip epsilon (a radius 0.125 larger) cannot change what is touched.
FairTest FairOver(const HeightField& field)
{
    return [&field](const Segment& s)
    {
        const btVector3 a(s.start[0], s.start[1], s.start[2]);
        const btVector3 b(s.end[0], s.end[1], s.end[2]);
        const double cap = kSphereRadius + 2.0 * kClear;
        if (field.Distance(a, cap, nullptr) <= kSphereRadius + kClear)
            return false;
        const double d = field.Distance(b, cap, nullptr);
        if (d <= kClear || std::fabs(d - kSphereRadius) <= kClear)
            return false;
        Feature touched, touchedWider;
        const double contact = field.Contact(s, kSphereRadius, &touched);
        const double wider = field.Contact(s, kSphereRadius + kClear, &touchedWider);
        if (contact > 1.0 && wider > 1.0)
            return true;
        return contact <= 1.0 && wider <= 1.0 && touched == touchedWider;
    };
}

// How the segment meets the box lo - grow .. hi + grow, with every plane it enters through moved
// towards the start by margin and the end counted as touching within margin of such a plane, as the
// traces do with their clip epsilon.
struct SlabAnswer
{
    int hit; // 1 hit, 0 miss, -1 starts inside
    double enter;
    int plane; // the entering plane, 2 * axis + row
};

SlabAnswer SlabHit(const Segment& s, const float* lo, const float* hi, double grow, double margin)
{
    SlabAnswer out = {-1, 0.0, -1};
    double leave = 1.0;
    for (int axis = 0; axis < 3; ++axis)
        for (int row = 0; row < 2; ++row)
        {
            const double sign = row == 0 ? -1.0 : 1.0;
            const double bound = row == 0 ? lo[axis] - grow : hi[axis] + grow;
            const double d1 = sign * (s.start[axis] - bound);
            const double d2 = sign * (s.end[axis] - bound);
            if (d1 > 0.0)
            {
                if (d2 >= std::min(d1, margin))
                    return {0, 0.0, -1};
                const double f = (d1 - margin) / (d1 - d2);
                if (out.plane < 0 || f > out.enter)
                {
                    out.enter = f;
                    out.plane = 2 * axis + row;
                }
            }
            else if (d2 > 0.0)
                leave = std::min(leave, d1 / (d1 - d2));
        }
    if (out.plane >= 0)
        out.hit = out.enter < leave;
    return out;
}

// Among boxes: the segment starts outside every box, and as a point and as the sphere's box (below) it
// meets the same boxes, first the same box through the same side, with no margin and with a margin of
// kClear. Each entering fraction falls linearly with the margin, so the answers are then also the same
// for every margin in between, the clip epsilon among them, and neither it nor Bullet's own margins
// can change which surface stops the segment.
FairTest FairAmong(const std::vector<CMB_Brush>& boxes)
{
    return [&boxes](const Segment& s)
    {
        for (double grow : {0.0, (double)kSphereRadius})
        {
            size_t first[2] = {boxes.size(), boxes.size()};
            double firstEnter[2] = {2.0, 2.0};
            int firstPlane[2] = {-1, -1};
            for (size_t i = 0; i < boxes.size(); ++i)
            {
                const CMB_Brush& b = boxes[i];
                SlabAnswer answers[2];
                for (int m = 0; m < 2; ++m)
                {
                    answers[m] = SlabHit(s, b.mins, b.maxs, grow, m == 0 ? 0.0 : kClear);
                    if (answers[m].hit > 0 && answers[m].enter < firstEnter[m])
                    {
                        first[m] = i;
                        firstEnter[m] = answers[m].enter;
                        firstPlane[m] = answers[m].plane;
                    }
                }
                if (answers[0].hit < 0 || answers[0].hit != answers[1].hit)
                    return false;
            }
            if (first[0] != first[1] || firstPlane[0] != firstPlane[1])
                return false;
        }
        return true;
    };
}

// g_segmentCount fair segments from a fixed seed: start and end drawn from their boxes, the unfair
// ones drawn again.
std::vector<Segment> MakeSegments(unsigned seed, const FairTest& fair, float startLow, float startHigh,
                                  float endLow, float endHigh, int* redrawn)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> across(-500.0f, 500.0f);
    std::uniform_real_distribution<float> startHeight(startLow, startHigh);
    std::uniform_real_distribution<float> endHeight(endLow, endHigh);
    std::vector<Segment> out;
    *redrawn = 0;
    while (out.size() < (size_t)g_segmentCount)
    {
        Segment s;
        s.start[0] = across(rng);
        s.start[1] = across(rng);
        s.start[2] = startHeight(rng);
        s.end[0] = across(rng);
        s.end[1] = across(rng);
        s.end[2] = endHeight(rng);
        if (fair(s))
            out.push_back(s);
        else
            ++*redrawn;
    }
    return out;
}

// The solid boxes and stairs that a world trace for the player sees, and nothing else, so that Bullet's
// triangles are exactly the traced brushes' faces: no sloped or cut brushes, no meshes, no water (not in
// the player's mask) and no door or lift (other models than the world).
CMB_Description BoxMap()
{
    CMB_Description d = CMB_SampleDescription(9, 300);
    std::vector<CMB_Brush> boxes;
    for (const CMB_Brush& b : d.brushes)
        if (b.cuts.empty() && (b.contents & MASK_PLAYERSOLID))
            boxes.push_back(b);
    d.brushes = boxes;
    d.meshes.clear();
    d.models.clear();
    return d;
}

Triangles BoxTriangles(const std::vector<CMB_Brush>& brushes)
{
    Triangles out;
    for (const CMB_Brush& b : brushes)
    {
        btVector3 c[8];
        for (int k = 0; k < 8; ++k)
            c[k] = btVector3(k & 1 ? b.maxs[0] : b.mins[0], k & 2 ? b.maxs[1] : b.mins[1],
                             k & 4 ? b.maxs[2] : b.mins[2]);
        static const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                        {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
        for (const int* f : faces)
            for (int k : {f[0], f[1], f[2], f[0], f[2], f[3]})
                out.push_back(c[k]);
    }
    return out;
}

Triangles MeshTriangles(const CMB_Description& d)
{
    Triangles out;
    for (const CMB_Mesh& mesh : d.meshes)
        for (uint16_t v : mesh.tris)
            out.push_back(btVector3(mesh.verts[3 * v], mesh.verts[3 * v + 1], mesh.verts[3 * v + 2]));
    return out;
}

// Bullet's copy of a map, each shape as Bullet is best given it: a box as a static object of its own with a
// btBoxShape under its bounding-volume broad phase, a terrain as one bounding-volume-tree triangle mesh.
struct BulletWorld
{
    btTriangleMesh mesh;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    btCollisionObject object;
    std::vector<std::unique_ptr<btBoxShape>> boxShapes;
    std::vector<std::unique_ptr<btCollisionObject>> boxObjects;
    btDefaultCollisionConfiguration config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    btDbvtBroadphase broadphase;
    std::unique_ptr<btCollisionWorld> world;
    btSphereShape sphere{kSphereRadius};
    btBoxShape cube{btVector3(kSphereRadius, kSphereRadius, kSphereRadius)};
    btConvexShape* swept;

    BulletWorld() : swept(&cube)
    {
        dispatcher = std::make_unique<btCollisionDispatcher>(&config);
        world = std::make_unique<btCollisionWorld>(dispatcher.get(), &broadphase, &config);
    }

    // The triangles, sweeping the sphere.
    explicit BulletWorld(const Triangles& tris) : BulletWorld()
    {
        swept = &sphere;
        for (size_t i = 0; i + 2 < tris.size(); i += 3)
            mesh.addTriangle(tris[i], tris[i + 1], tris[i + 2]);
        shape = std::make_unique<btBvhTriangleMeshShape>(&mesh, true);
        object.setCollisionShape(shape.get());
        world->addCollisionObject(&object);
        world->updateAabbs();
    }

    // The boxes, sweeping the cube.
    explicit BulletWorld(const std::vector<CMB_Brush>& boxes) : BulletWorld()
    {
        for (const CMB_Brush& b : boxes)
        {
            boxShapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f * (b.maxs[0] - b.mins[0]),
                                                                       0.5f * (b.maxs[1] - b.mins[1]),
                                                                       0.5f * (b.maxs[2] - b.mins[2]))));
            boxObjects.push_back(std::make_unique<btCollisionObject>());
            btTransform at;
            at.setIdentity();
            at.setOrigin(btVector3(0.5f * (b.maxs[0] + b.mins[0]), 0.5f * (b.maxs[1] + b.mins[1]),
                                   0.5f * (b.maxs[2] + b.mins[2])));
            boxObjects.back()->setWorldTransform(at);
            boxObjects.back()->setCollisionShape(boxShapes.back().get());
            world->addCollisionObject(boxObjects.back().get());
        }
        world->updateAabbs();
    }

    ~BulletWorld()
    {
        for (auto& o : boxObjects)
            world->removeCollisionObject(o.get());
        if (shape)
            world->removeCollisionObject(&object);
    }
};

using Clock = std::chrono::steady_clock;

// The segments from first up to end, one call each; the time taken.
template <typename F> double TimeSegments(const Segment* first, const Segment* end, F&& f)
{
    auto t0 = Clock::now();
    float sum = 0.0f;
    for (const Segment* s = first; s != end; ++s)
        sum += f(*s);
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A round times every case over all the segments, taking the cases in turn over one block of segments
// at a time, so that a change of the machine's load within the round falls on every case alike.
constexpr size_t kBlockSegments = 500;

template <typename... F> void TimeRound(const std::vector<Segment>& segs, double* times, F&&... cases)
{
    for (size_t at = 0; at < segs.size(); at += kBlockSegments)
    {
        const Segment* first = segs.data() + at;
        const Segment* end = segs.data() + std::min(segs.size(), at + kBlockSegments);
        int k = 0;
        ((times[k++] += TimeSegments(first, end, cases)), ...);
    }
}

trace_t TreeTraceFull(const Segment& s, const float* half)
{
    float mins[3] = {-half[0], -half[1], -half[2]};
    trace_t tr;
    CM_BoxTrace(&tr, s.start, s.end, mins, half, 0, MASK_PLAYERSOLID);
    return tr;
}

float TreeTrace(const Segment& s, const float* half)
{
    return TreeTraceFull(s, half).fraction;
}

trace_t BruteTraceFull(const Segment& s, const float* half)
{
    float mins[3] = {-half[0], -half[1], -half[2]};
    traceWork_t tw;
    CM_BuildTraceWork(&tw, s.start, s.end, mins, half, MASK_PLAYERSOLID);
    tw.isPoint = tw.size[2] + (tw.size[0] + tw.size[1]) == 0.0f;
    tw.radiusOffset[0] = tw.radius;
    tw.radiusOffset[1] = tw.radius;
    tw.radiusOffset[2] = tw.radius + tw.offsetZ;
    trace_t tr = trace_t();
    tr.fraction = 1.0f;
    for (unsigned b = 0; b < cm.numBrushes; ++b)
        if (cm.brushes[b].contents & MASK_PLAYERSOLID)
            CM_TraceThroughBrush(&tw, &cm.brushes[b], &tr);
    for (int t = 0; t < cm.triCount; ++t)
    {
        if (tw.isPoint)
            CM_TracePointThroughTriangle(&tw, &cm.triIndices[3 * t], &tr);
        else
            CM_TraceSphereThroughTriangle(&tw, t, &tr);
    }
    return tr;
}

float BruteTrace(const Segment& s, const float* half)
{
    return BruteTraceFull(s, half).fraction;
}

// One side's answer for a segment: whether it stopped, where, and the normal of what stopped it.
struct Answer
{
    bool hit;
    float fraction;
    btVector3 normal;
};

Answer Of(const trace_t& tr)
{
    return {tr.fraction < 1.0f, tr.fraction, btVector3(tr.normal[0], tr.normal[1], tr.normal[2])};
}

Answer BulletRay(const BulletWorld& bullet, const Segment& s)
{
    btCollisionWorld::ClosestRayResultCallback cb(btVector3(s.start[0], s.start[1], s.start[2]),
                                                  btVector3(s.end[0], s.end[1], s.end[2]));
    bullet.world->rayTest(cb.m_rayFromWorld, cb.m_rayToWorld, cb);
    return {cb.hasHit(), cb.hasHit() ? (float)cb.m_closestHitFraction : 1.0f, cb.m_hitNormalWorld};
}

Answer BulletSweep(const BulletWorld& bullet, const Segment& s)
{
    btTransform from;
    btTransform to;
    from.setIdentity();
    to.setIdentity();
    from.setOrigin(btVector3(s.start[0], s.start[1], s.start[2]));
    to.setOrigin(btVector3(s.end[0], s.end[1], s.end[2]));
    btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
    bullet.world->convexSweepTest(bullet.swept, from, to, cb);
    return {cb.hasHit(), cb.hasHit() ? (float)cb.m_closestHitFraction : 1.0f, cb.m_hitNormalWorld};
}

// The traces stop short of a surface by their clip epsilon, measured along the surface's normal; Bullet
// stops on it. Where both hit, Bullet's stop must lie beyond the tree's by 0 to that epsilon along the
// normal (0 where the tree leaves no margin: a point against triangles), give or take a slack: for rays
// the rounding of single-precision coordinates up to 500 (a few 1e-5; 0.002 leaves room); for sweeps
// Bullet's iterative convex cast, which ends anywhere from on the contact to a little over a tenth of
// a unit before it (measured here: its stops lie 0.003 to 0.145 beyond the tree's), so 0.02 past the
// epsilon either way. A sweep where Bullet is farther off than that is checked against the exact first
// contact instead, and passes only when the tree has it.
constexpr float kClipEpsilon = 0.125f;
constexpr double kRaySlack = 0.002;
constexpr double kSweepSlack = 0.02;

// The brute force runs the same brush and triangle code as the tree: the same answer, bit for bit
// in the fraction, is expected; the slack only absorbs a different order of equal candidates.
constexpr double kBruteSlack = 1e-6;

// Compares the answers of every segment and prints a line for each kind; the first disagreements are
// printed with their segment, so that each can be traced again by hand.
class Agreement
{
  public:
    explicit Agreement(const char* what) : what_(what) {}

    void Brute(const Segment& s, const Answer& tree, const Answer& brute)
    {
        ++segments_;
        hits_ += tree.hit;
        const bool same = tree.hit == brute.hit &&
                          (!tree.hit || (std::fabs((double)tree.fraction - brute.fraction) <= kBruteSlack &&
                                         tree.normal.dot(brute.normal) > 0.999f));
        if (tree.hit && brute.hit)
            worst_ = std::max(worst_, std::fabs((double)tree.fraction - brute.fraction));
        if (!same)
            Fail(s, tree, brute);
    }

    // An exact first contact for a segment (1 when there is none), for the sweeps, where Bullet is
    // not always right: when the peer disagrees, the tree must agree with it.
    using Reference = std::function<double(const Segment&)>;

    void Peer(const Segment& s, const Answer& tree, const Answer& peer, double slack,
              const Reference& reference = nullptr)
    {
        ++segments_;
        hits_ += tree.hit;
        if (Same(s, tree, peer, slack, peer.normal))
            return;
        if (reference)
        {
            const double exact = reference(s);
            const Answer truth = {exact < 1.0, (float)exact, tree.normal};
            if (Same(s, tree, truth, slack, tree.normal))
            {
                ++peerWrong_;
                return;
            }
        }
        Fail(s, tree, peer);
    }

    bool Print() const
    {
        std::printf("  %-40s %d segments, %d hits, %d disagree", what_, segments_, hits_, failures_);
        if (peerWrong_)
            std::printf(", Bullet wrong on %d (the exact contact is the tree's)", peerWrong_);
        if (worst_ >= 0.0)
            std::printf(" (largest fraction difference %.3g)\n", worst_);
        else if (high_ >= low_)
            std::printf(" (peer's stop beyond the tree's by %.4f to %.4f along the normal)\n", low_, high_);
        else
            std::printf("\n");
        return failures_ == 0;
    }

  private:
    // Whether other stops where the tree does, beyond it by the clip epsilon along normal.
    bool Same(const Segment& s, const Answer& tree, const Answer& other, double slack,
              const btVector3& normal)
    {
        if (tree.hit != other.hit)
            return false;
        if (!tree.hit)
            return true;
        const btVector3 delta(s.end[0] - s.start[0], s.end[1] - s.start[1], s.end[2] - s.start[2]);
        const double gap = ((double)other.fraction - tree.fraction) * std::fabs(delta.dot(normal));
        const bool same = gap >= -slack && gap <= kClipEpsilon + slack;
        if (same)
        {
            low_ = std::min(low_, gap);
            high_ = std::max(high_, gap);
        }
        return same;
    }

    void Fail(const Segment& s, const Answer& tree, const Answer& other)
    {
        if (failures_++ < 5)
            std::printf("  %s disagree: (%.9g, %.9g, %.9g) -> (%.9g, %.9g, %.9g): tree %s %.9g normal (%.3f, "
                        "%.3f, %.3f), other %s %.9g normal (%.3f, %.3f, %.3f)\n",
                        what_, s.start[0], s.start[1], s.start[2], s.end[0], s.end[1], s.end[2],
                        tree.hit ? "hit" : "miss", tree.fraction, tree.normal.x(), tree.normal.y(),
                        tree.normal.z(), other.hit ? "hit" : "miss", other.fraction, other.normal.x(),
                        other.normal.y(), other.normal.z());
    }

    const char* what_;
    int segments_ = 0;
    int hits_ = 0;
    int failures_ = 0;
    int peerWrong_ = 0;
    double worst_ = -1.0;
    double low_ = 1e30;
    double high_ = -1e30;
};

// A height field of 40 x 40 cells (3,200 triangles) and nothing else; its heights rise up to half a
// cell over its base.
constexpr float kTerrainOrigin[3] = {-500, -500, 0};
constexpr int kTerrainCells = 40;
constexpr float kTerrainCellSize = 25;

CMB_Description TerrainMap()
{
    CMB_Description d;
    CMB_AddTerrain(&d, kTerrainOrigin, kTerrainCells, kTerrainCellSize, 11, 0);
    return d;
}

// No goal is stated for the traces: the goal is the tree no slower than its peer, a speed-up of 1 or more.
void PrintRatios(const char* what, const std::vector<double>& ratios)
{
    bench::PrintSpread(what, bench::SpreadOf(ratios), "at least 1");
}

// Times the tree traces against the brute force and Bullet on one map, round by round, once every
// segment's answers agree; false when they do not.
bool RunSection(const char* title, const CMB_Description& d, const BulletWorld& rayWorld,
                const BulletWorld& sweepWorld, const std::vector<Segment>& segs, int redrawn,
                const Agreement::Reference& sweepReference)
{
    std::unique_ptr<CMB_Map> map = CMB_Build(d);
    CMB_Install(map.get());
    CM_ValidateMap();
    static TraceThreadInfo info;
    static cbrush_t boxBrush;
    static cmodel_t boxModel;
    static PhysGeomList* geoms;
    static std::vector<int> partitionMarks;
    boxBrush = *cm.box_brush;
    boxModel = cm.box_model;
    partitionMarks.assign((size_t)cm.partitionCount + 1, 0);
    info = TraceThreadInfo();
    info.box_brush = &boxBrush;
    info.box_model = &boxModel;
    info.geoms = &geoms;
    info.checkcount.partitions = partitionMarks.data();
    Sys_SetValue(THREAD_VALUE_TRACE, &info);
    const bool sweepSphere = sweepWorld.swept == &sweepWorld.sphere;
    const float point[3] = {0, 0, 0};
    const float sphere[3] = {kSphereRadius, kSphereRadius, kSphereRadius};

    std::printf("\n%s: %d brushes, %d triangles, %d segments (%d drawn again for touching or starting in a "
                "solid)\n",
                title, cm.numBrushes, cm.triCount, (int)segs.size(), redrawn);
    // The cases must give the same answers, or the timing compares different work.
    Agreement rayBruteCheck("point traces / brute force");
    Agreement rayBulletCheck("point traces / Bullet ray tests");
    Agreement sweepBruteCheck("sphere traces / brute force");
    Agreement sweepBulletCheck(sweepSphere ? "sphere traces / Bullet sphere sweeps"
                                           : "sphere traces / Bullet cube sweeps");
    for (const Segment& s : segs)
    {
        const Answer ray = Of(TreeTraceFull(s, point));
        rayBruteCheck.Brute(s, ray, Of(BruteTraceFull(s, point)));
        rayBulletCheck.Peer(s, ray, BulletRay(rayWorld, s), kRaySlack);
        const Answer sweep = Of(TreeTraceFull(s, sphere));
        sweepBruteCheck.Brute(s, sweep, Of(BruteTraceFull(s, sphere)));
        sweepBulletCheck.Peer(s, sweep, BulletSweep(sweepWorld, s), kSweepSlack, sweepReference);
    }
    bool agree = rayBruteCheck.Print();
    agree = rayBulletCheck.Print() && agree;
    agree = sweepBruteCheck.Print() && agree;
    agree = sweepBulletCheck.Print() && agree;
    if (!agree)
    {
        std::printf("the answers differ: no ratio is printed for %s\n", title);
        CM_Shutdown();
        return false;
    }

    std::vector<double> rayBrute;
    std::vector<double> rayBullet;
    std::vector<double> sweepBrute;
    std::vector<double> sweepBullet;
    auto bulletRay = [&](const Segment& s) { return BulletRay(rayWorld, s).fraction; };
    auto bulletSweep = [&](const Segment& s) { return BulletSweep(sweepWorld, s).fraction; };
    for (int round = 0; round < g_rounds; ++round)
    {
        double ray[3] = {0.0, 0.0, 0.0}; // tree, brute force, Bullet
        TimeRound(
            segs, ray, [&](const Segment& s) { return TreeTrace(s, point); },
            [&](const Segment& s) { return BruteTrace(s, point); }, bulletRay);
        double sweep[3] = {0.0, 0.0, 0.0};
        TimeRound(
            segs, sweep, [&](const Segment& s) { return TreeTrace(s, sphere); },
            [&](const Segment& s) { return BruteTrace(s, sphere); }, bulletSweep);
        rayBrute.push_back(ray[1] / ray[0]);
        rayBullet.push_back(ray[2] / ray[0]);
        sweepBrute.push_back(sweep[1] / sweep[0]);
        sweepBullet.push_back(sweep[2] / sweep[0]);
        if (round == 0)
            std::printf(
                "round 0: point traces %.0f/s, sphere traces %.0f/s (Bullet rays %.0f/s, sweeps %.0f/s)\n",
                segs.size() / ray[0], segs.size() / sweep[0], segs.size() / ray[2], segs.size() / sweep[2]);
    }
    std::printf("speed-up of the tree traces (peer time / tree time), over the rounds:\n");
    PrintRatios("point traces vs every brush and triangle", rayBrute);
    PrintRatios("point traces vs Bullet ray tests", rayBullet);
    PrintRatios("sphere traces vs every brush and triangle", sweepBrute);
    PrintRatios(sweepSphere ? "sphere traces vs Bullet sphere sweeps" : "sphere traces vs Bullet cube sweeps",
                sweepBullet);
    CM_Shutdown();
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    // The program's own arguments; the library reads its flags from the same list.
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "--segments=", 11) == 0 && std::atoi(argv[i] + 11) > 0)
            g_segmentCount = std::atoi(argv[i] + 11);
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0 && std::atoi(argv[i] + 9) > 0)
            g_rounds = std::atoi(argv[i] + 9);
        else if (std::strncmp(argv[i], "--benchmark_", 12) != 0)
        {
            std::printf("unknown argument %s\n", argv[i]);
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    OSInit();
    Sys_InitMainThread();
    bool agree = true;

    CMB_Description boxes = BoxMap();
    int redrawn = 0;
    std::vector<Segment> boxSegs =
        MakeSegments(3, FairAmong(boxes.brushes), 5.0f, 250.0f, 5.0f, 250.0f, &redrawn);
    // A swept capsule meets a brush grown by its radius along each side's normal, so against these boxes
    // the sphere's trace moves a cube of the same half size, and Bullet sweeps that cube. Bullet's sweeps
    // against its boxes are iterative casts, which now and then miss or stop late; the exact first contact
    // of the cube decides those: the nearest entry into a box grown by its half size.
    const Agreement::Reference cubeContact = [&boxes](const Segment& s)
    {
        double first = 1.0;
        for (const CMB_Brush& b : boxes.brushes)
        {
            const SlabAnswer a = SlabHit(s, b.mins, b.maxs, kSphereRadius, 0.0);
            if (a.hit > 0)
                first = std::min(first, a.enter);
        }
        return first;
    };
    {
        // Bullet at its best for each: its rays against the boxes' faces under its tree (exact, and faster
        // than its iterative ray cast against box shapes: 680,000 rays a second here against 420,000, with
        // some in a thousand of the latter wrong), its cube sweeps against the boxes as box shapes (some
        // eight times faster than against their faces).
        const BulletWorld faces(BoxTriangles(boxes.brushes));
        const BulletWorld solids(boxes.brushes);
        agree = RunSection("boxes and stairs", boxes, faces, solids, boxSegs, redrawn, cubeContact) && agree;
    }

    // Over the terrain: from above it to anywhere from just under it to high over it. The height field
    // rises at most 12.5 over its base, so no start is under it. Against triangles the capsule is a
    // sphere, and Bullet sweeps a sphere.
    CMB_Description terrain = TerrainMap();
    const Triangles terrainTris = MeshTriangles(terrain);
    const HeightField field(terrainTris, kTerrainOrigin[0], kTerrainOrigin[1], kTerrainCells,
                            kTerrainCellSize, kTerrainOrigin[2] + kTerrainCellSize * 0.5f);
    std::vector<Segment> terrainSegs =
        MakeSegments(5, FairOver(field), 40.0f, 250.0f, -20.0f, 250.0f, &redrawn);
    // The exact first contact of the sphere.
    const Agreement::Reference sphereContact = [&field](const Segment& s)
    {
        Feature touched;
        return std::min(1.0, field.Contact(s, kSphereRadius, &touched));
    };
    {
        const BulletWorld bullet(terrainTris);
        agree = RunSection("terrain", terrain, bullet, bullet, terrainSegs, redrawn, sphereContact) && agree;
    }
    benchmark::Shutdown();
    return agree ? 0 : 1;
}
