// Queries over a caller's list of primitives (brushes and triangle partitions gathered near one place):
// the nearest hit of a segment, pushing a sphere out, whether a segment touches anything, and the
// per-primitive tests under them. They take no contents mask: the gatherers have already filtered.
#include "collision/cm_local.h"
#include "core/q_math.h"
#include "game/g_scr_entry.h"

#include <cmath>

namespace
{
// Swept tests stop this short of a brush face; pushes leave a sphere this clear of a brush face and of
// a triangle.
constexpr float kBrushMargin = 0.125f;
constexpr float kBrushPushClearance = 0.01f;
constexpr float kTrianglePushClearance = 0.001f;
// Below this a determinant counts as parallel.
constexpr float kParallelDet = 0.0001f;

// Each component is read before it is written, so out may be the same array as a or b.
void CM_Mad(const float* a, float s, const float* b, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + s * b[i];
}

// The corners come back as pointers into cm.verts, not copies. Triangle 5, for example, reads
// indices 15, 16 and 17.
void CM_TriangleCorners(int tri, const float** v0, const float** v1, const float** v2)
{
    const uint16_t* indices = &cm.triIndices[3 * tri];
    *v0 = cm.verts[indices[0]];
    *v1 = cm.verts[indices[1]];
    *v2 = cm.verts[indices[2]];
}

// The unit face normal (V0 - V2) x (V0 - V1); a zero vector for a triangle of no area.
void CM_UnitFaceNormal(const float* v0, const float* v1, const float* v2, float* n)
{
    float a[3];
    float b[3];
    CM_Sub(v0, v2, a);
    CM_Sub(v0, v1, b);
    float raw[3];
    CM_Cross(a, b, raw);
    float len = sqrtf(CM_Dot(raw, raw));
    // The zero normal matters to the callers: in trace_sphere_through_partition its dot product
    // with the move is 0, so the facing test skips the triangle.
    for (int i = 0; i < 3; ++i)
        n[i] = len > 0.0f ? raw[i] / len : 0.0f;
}

// Whether the box lo..hi overlaps the segment's box mn..mx (touching counts).
bool CM_BoxesOverlap(const float* lo, const float* hi, const float* mn, const float* mx)
{
    // One separated axis is enough to rule out an overlap, so the loop leaves at the first.
    for (int i = 0; i < 3; ++i)
        if (hi[i] < mn[i] || lo[i] > mx[i])
            return false;
    return true;
}

// The tree stores a centre and half sizes, so they are turned into a lo..hi box first.
bool CM_TreeOverlaps(const CollisionAabbTree* tree, const float* mn, const float* mx)
{
    float lo[3];
    float hi[3];
    for (int i = 0; i < 3; ++i)
    {
        lo[i] = tree->origin[i] - tree->halfSize[i];
        hi[i] = tree->origin[i] + tree->halfSize[i];
    }
    return CM_BoxesOverlap(lo, hi, mn, mx);
}

// The box has no thickness beyond the segment itself. A caller that sweeps a sphere would have to
// widen it by the radius before using it to cull.
void CM_SegmentBox(const float* p0, const float* p1, float* mn, float* mx)
{
    for (int i = 0; i < 3; ++i)
    {
        mn[i] = CM_Min(p0[i], p1[i]);
        mx[i] = CM_Max(p0[i], p1[i]);
    }
}

// Face k of a brush in the order the brush tests use: the axial faces at mins (x, y, z), at maxs, then
// the sides. Gives the outward unit normal and the plane distance.
int CM_BrushFaceCount(const cbrush_t* brush)
{
    return 6 + (int)brush->numsides;
}

void CM_BrushFace(const cbrush_t* brush, int k, float* normal, float* dist)
{
    if (k < 6)
    {
        // The mins faces point down their axis, so their plane distance is the negated bound. Face
        // 4 is axis 1 with normal (0, 1, 0) and distance maxs[1]. Face 1 with mins[1] = -16 has
        // normal (0, -1, 0) and distance 16, which puts a point at y = -20 at 20 - 16 = 4 outside.
        int axis = k % 3;
        float sign = k < 3 ? -1.0f : 1.0f;
        normal[0] = normal[1] = normal[2] = 0.0f;
        normal[axis] = sign;
        *dist = k < 3 ? -brush->mins[axis] : brush->maxs[axis];
        return;
    }
    const cplane_s* plane = brush->sides[k - 6].plane;
    for (int i = 0; i < 3; ++i)
        normal[i] = plane->normal[i];
    *dist = plane->dist;
}

int CM_BrushFaceSurfaceFlags(const cbrush_t* brush, int k)
{
    // The face numbering must match CM_BrushFace: row 0 of axialMaterialNum serves faces 0 to 2,
    // row 1 faces 3 to 5, and later faces carry their own material number.
    unsigned material =
        k < 6 ? (unsigned)brush->axialMaterialNum[k < 3 ? 0 : 1][k % 3] : brush->sides[k - 6].materialNum;
    return cm.materials[material].surfaceFlags;
}

} // namespace

// Whether p lies strictly inside the angle at a corner whose edges are a and b, in the plane of n.
bool is_inside(const float* a, const float* b, const float* n, const float* p)
{
    float ax = CM_Abs(n[0]);
    float ay = CM_Abs(n[1]);
    float az = CM_Abs(n[2]);
    int i1;
    int i2;
    // The test is done in two dimensions by dropping the axis on which the normal is largest. That
    // projection of the triangle has the greatest area, so it can't collapse to a line unless the
    // triangle itself does.
    if (ax > ay)
    {
        i1 = 1;
        i2 = ax > az ? 2 : 0;
    }
    else
    {
        i1 = 0;
        i2 = ay > az ? 2 : 1;
    }
    auto sign = [](float x) { return x > 0.0f ? 1 : (x < 0.0f ? -1 : 0); };
    // Cramer's rule for p = u * a + v * b, where be / den is u and al / den is v. Both must be
    // positive, and comparing signs avoids the division. With a = (1, 0), b = (0, 1) and p =
    // (0.25, 0.5), den is -1, al -0.5 and be -0.25: all negative, so p is inside. A point on an
    // edge gives a zero that doesn't match den's sign.
    float den = b[i1] * a[i2] - b[i2] * a[i1];
    float al = p[i1] * a[i2] - p[i2] * a[i1];
    float be = p[i2] * b[i1] - p[i1] * b[i2];
    return sign(al) == sign(den) && sign(be) == sign(den);
}

// Two corner angles are enough: the one at v0 bounds the edges to v1 and v2, and the one at v2
// adds the edge to v1. A point on an edge counts as outside, and the sphere sweep then hands it to
// its rim test.
bool point_in_triangle(const float* p, const float* v0, const float* v1, const float* v2, const float* n)
{
    float a[3];
    float b[3];
    float rel[3];
    CM_Sub(v1, v0, a);
    CM_Sub(v2, v0, b);
    CM_Sub(p, v0, rel);
    if (!is_inside(a, b, n, rel))
        return false;
    CM_Sub(v1, v2, a);
    CM_Sub(v0, v2, b);
    CM_Sub(p, v2, rel);
    return is_inside(a, b, n, rel);
}

// The nearest point of the triangle to p, found by deciding which corner, edge or face region p
// falls in. p must already lie in the triangle's plane, because the face case returns p itself.
void calc_closest(const float* v0, const float* v1, const float* v2, const float* p, float* out)
{
    float ab[3];
    float ac[3];
    float ap[3];
    float bp[3];
    float cp[3];
    CM_Sub(v1, v0, ab);
    CM_Sub(v2, v0, ac);
    CM_Sub(p, v0, ap);
    CM_Sub(p, v1, bp);
    CM_Sub(p, v2, cp);
    float d1 = CM_Dot(ab, ap);
    float d2 = CM_Dot(ac, ap);
    float d3 = CM_Dot(ab, bp);
    float d4 = CM_Dot(ac, bp);
    float d5 = CM_Dot(ab, cp);
    float d6 = CM_Dot(ac, cp);
    const float* corner = nullptr;
    // The corners go first: each region lies beyond the ends of both edges that meet there, which
    // the edge cases below then need not consider.
    if (d1 <= 0.0f && d2 <= 0.0f)
        corner = v0;
    else if (d3 >= 0.0f && d4 <= d3)
        corner = v1;
    else if (d6 >= 0.0f && d5 <= d6)
        corner = v2;
    if (corner)
    {
        for (int i = 0; i < 3; ++i)
            out[i] = corner[i];
        return;
    }
    // The three products vc, va and vb are p's unscaled barycentric weights, and one that isn't
    // positive puts p on or beyond the edge opposite its corner. For corners (0,0,0), (4,0,0),
    // (0,4,0) and p = (1,-2,0), d1 = 4, d3 = -12 and vc = -128, so the answer is 4/16 along the
    // first edge: (1,0,0). The strict test on the sum keeps an edge of no length from dividing by
    // zero.
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f && d1 - d3 > 0.0f)
    {
        CM_Mad(v0, d1 / (d1 - d3), ab, out);
        return;
    }
    float va = d3 * d6 - d5 * d4;
    float u = d4 - d3;
    float w = d5 - d6;
    if (va <= 0.0f && u >= 0.0f && w >= 0.0f && u + w > 0.0f)
    {
        float bc[3];
        CM_Sub(v2, v1, bc);
        CM_Mad(v1, u / (u + w), bc, out);
        return;
    }
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f && d2 - d6 > 0.0f)
    {
        CM_Mad(v0, d2 / (d2 - d6), ac, out);
        return;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = p[i];
}

// Solves p + tau * dir = v0 + alpha * (v1 - v0) + beta * (v2 - v0). It accepts hits from both
// sides of the triangle, so callers that want front faces must cull first. t_out is written on a
// hit and otherwise left alone.
bool trace_point_through_triangle(const float* p, const float* dir, const float* v0, const float* v1,
                                  const float* v2, float t, float* t_out)
{
    float c0[3];
    float c1[3];
    CM_Sub(v1, v0, c0);
    CM_Sub(v2, v0, c1);
    float n[3];
    CM_Cross(c0, c1, n);
    float rs[3] = {-dir[0], -dir[1], -dir[2]};
    float det = CM_Dot(n, rs);
    if (CM_Abs(det) < kParallelDet)
        return false;
    float c2[3];
    CM_Sub(p, v0, c2);
    // Take p = (1,1,5), dir = (0,0,-10) and corners (0,0,0), (4,0,0), (0,4,0). Then det = 160 and
    // tau = 80/160 = 0.5, while alpha and beta below both come to 0.25, giving the point (1,1,0).
    // A hit exactly at either end of the range 0..t is accepted.
    float tau = CM_Dot(n, c2) / det;
    if (tau < 0.0f || tau > t)
        return false;
    float x[3];
    CM_Cross(c2, rs, x);
    float alpha = -CM_Dot(x, c1) / det;
    if (alpha < 0.0f)
        return false;
    float beta = CM_Dot(x, c0) / det;
    // Written as a negated comparison so that a beta that isn't a number is rejected too.
    if (!(beta >= 0.0f) || alpha + beta > 1.0f)
        return false;
    *t_out = tau;
    return true;
}

bool collide_segment_triangle(const float* p, const float* dir, const float* v0, const float* v1,
                              const float* v2)
{
    float t;
    return trace_point_through_triangle(p, dir, v0, v1, v2, 1.0f, &t);
}

// Clips the move against every face pushed out by r, keeping the stretch enter..leave that is
// inside all of them. t is both input and output: it comes in as the nearest hit so far, and is
// lowered if this brush is hit sooner. On a miss t, hitn and sflags stay as they were, so one set
// of results can be carried through a list.
void trace_sphere_through_brush(const float* c, const float* dir, float& t, float r, const cbrush_t* brush,
                                float* hitn, int& sflags)
{
    float c1[3];
    CM_Mad(c, 1.0f, dir, c1);
    float enter = 0.0f;
    float leave = t;
    int lead = -1;
    float normal[3];
    float dist;
    for (int k = 0; k < CM_BrushFaceCount(brush); ++k)
    {
        CM_BrushFace(brush, k, normal, &dist);
        float d1 = CM_Dot(c, normal) - (dist + r);
        float d2 = CM_Dot(c1, normal) - (dist + r);
        if (d1 > 0.0f)
        {
            // Starting outside this face, the move misses if it ends farther out than the margin,
            // or no nearer than it began.
            if (d2 >= CM_Min(d1, kBrushMargin))
                return;
            // With d1 = 10 and d2 = -10 the entry is 9.875 / 20 = 0.49375, a little before the
            // face itself. A start already within the margin gives a negative f, which leaves
            // enter at 0 but still names the face through lead.
            float f = (d1 - kBrushMargin) / (d1 - d2);
            if (f > enter)
            {
                enter = f;
                if (enter >= leave)
                    return;
                lead = k;
            }
            else if (lead < 0)
                lead = k;
        }
        else if (d2 > 0.0f)
        {
            float f = d1 / (d1 - d2);
            if (f < leave)
                leave = f;
            if (enter >= leave)
                return;
        }
    }
    // Every start outside some face sets lead, so none set means the start is inside the brush.
    // There is no face to report, hence the zero normal and no surface flags.
    if (lead < 0)
    {
        hitn[0] = hitn[1] = hitn[2] = 0.0f;
        t = 0.0f;
        sflags = 0;
        return;
    }
    t = enter;
    CM_BrushFace(brush, lead, hitn, &dist);
    sflags = CM_BrushFaceSurfaceFlags(brush, lead);
}

void trace_point_through_brush(const float* p, const float* dir, float& t, const cbrush_t* brush, float* hitn,
                               int& sflags)
{
    trace_sphere_through_brush(p, dir, t, 0.0f, brush, hitn, sflags);
}

// Finds the nearest front-facing hit by letting t shrink: each triangle is tested against the best
// fraction so far. The surface flags are left to the caller, since a partition alone doesn't give
// the material.
void trace_point_through_partition(const float* p, const float* dir, float& t,
                                   const CollisionPartition* partition, float* hitn, int& hint)
{
    for (int k = 0; k < partition->triCount; ++k)
    {
        int tri = partition->firstTri + k;
        const float* v0;
        const float* v1;
        const float* v2;
        CM_TriangleCorners(tri, &v0, &v1, &v2);
        float a[3];
        float b[3];
        CM_Sub(v0, v2, a);
        CM_Sub(v0, v1, b);
        float n[3];
        CM_Cross(a, b, n);
        // Just the sign is needed, so n isn't normalised until a hit is certain. Triangles facing
        // along the move, or with no area, are skipped.
        if (CM_Dot(dir, n) >= 0.0f)
            continue;
        if (trace_point_through_triangle(p, dir, v0, v1, v2, t, &t))
        {
            Vec3NormalizeTo(n, hitn);
            // Triangles are numbered after the brushes so that one integer names either: with 100
            // brushes, triangle 7 becomes 107.
            hint = cm.numBrushes + tri;
        }
    }
}

// n must be of unit length, as it is used to measure distances. The face is tried first and then
// the rim; t is a fraction of the whole dir on input and output, and changes on a hit alone.
bool trace_sphere_through_triangle(const float* c0, const float* dir, float& t, float r, const float* v0,
                                   const float* v1, const float* v2, const float* n)
{
    float base = CM_Dot(n, v0);
    auto dist = [&](const float* x) { return CM_Dot(n, x) - base; };
    float c1[3];
    CM_Mad(c0, t, dir, c1);
    float d0 = dist(c0);
    float d1 = dist(c1);
    // No hit if the sphere starts wholly behind the plane or ends the remaining move wholly in
    // front of it.
    if (d0 <= -r || d1 >= r)
        return false;
    float proj[3];
    if (d0 > 0.0f)
    {
        float ft;
        if (d0 > r)
        {
            // p0 is the point of the sphere that meets the plane first. With r = 8, a centre 20 in
            // front and a move of 40 straight at the plane, e0 is 12 and ft is 12/40 = 0.3, where
            // the centre is 8 away.
            float p0[3];
            float p1[3];
            CM_Mad(c0, -r, n, p0);
            CM_Mad(p0, 1.0f, dir, p1);
            float e0 = dist(p0);
            ft = e0 / (e0 - dist(p1));
            CM_Mad(p0, ft, dir, proj);
        }
        else
        {
            // The sphere already cuts the plane, so contact is at the start and the centre is
            // dropped straight onto the plane.
            ft = 0.0f;
            CM_Mad(c0, -d0, n, proj);
        }
        if (point_in_triangle(proj, v0, v1, v2, n))
        {
            t = ft;
            return true;
        }
    }
    else
        CM_Mad(c0, -d0, n, proj);
    // The edges and corners: the sphere against the point of the triangle's rim nearest the contact.
    float rdir[3] = {-t * dir[0], -t * dir[1], -t * dir[2]};
    float nd2 = CM_Dot(rdir, rdir);
    float q[3];
    calc_closest(v0, v1, v2, proj, q);
    float w[3];
    CM_Sub(q, c0, w);
    float b = CM_Dot(rdir, w);
    // The discriminant for the centre coming within r of q. A zero move makes rdir, b and
    // therefore disc zero, so it returns here and the division by nd2 below isn't reached.
    float disc = b * b + nd2 * (r * r - CM_Dot(w, w));
    if (disc <= 0.0f)
        return false;
    float root = sqrtf(disc);
    float root1 = -b - root;
    float root2 = -b + root;
    // An entry after the whole remaining move is no hit; entries are found over the whole move.
    if (root2 < 0.0f || root1 > nd2)
        return false;
    // The roots are scaled by nd2, and s is a fraction of the remaining move rather than of dir.
    // With t = 0.5, a dir of length 40, r = 4 and a corner 14 straight ahead, nd2 is 400, root1 is
    // 200 and s is 0.5, so t becomes 0.25: 10 units on, 4 short of the corner. A negative s means
    // the sphere overlaps the point already.
    float s = root1 / nd2;
    t = s > 0.0f ? t * s : 0.0f;
    return true;
}

void trace_sphere_through_partition(const float* c, const float* dir, float& t, float r,
                                    const CollisionAabbTree* tree, float* hitn, int& sflags)
{
    float u[3];
    Vec3NormalizeTo(dir, u);
    const CollisionPartition* partition = &cm.partitions[tree->u.partitionIndex];
    bool hit = false;
    for (int k = 0; k < partition->triCount; ++k)
    {
        const float* v0;
        const float* v1;
        const float* v2;
        CM_TriangleCorners(partition->firstTri + k, &v0, &v1, &v2);
        float n[3];
        CM_UnitFaceNormal(v0, v1, v2, n);
        if (CM_Dot(u, n) >= 0.0f)
            continue;
        if (trace_sphere_through_triangle(c, dir, t, r, v0, v1, v2, n))
        {
            for (int i = 0; i < 3; ++i)
                hitn[i] = n[i];
            hit = true;
        }
    }
    // One material covers the whole tree, so the flags are set once after the loop, and left alone
    // without a hit.
    if (hit)
        sflags = cm.materials[tree->materialIndex].surfaceFlags;
}

// Pushes the sphere out through the face it has sunk into least. out is written on a hit alone and
// may be the same array as c.
bool collide_sphere_brush(const float* c, float r, const cbrush_t* brush, float* out)
{
    float mid[3];
    float ext[3];
    float rel[3];
    float pen[3];
    for (int i = 0; i < 3; ++i)
    {
        mid[i] = (brush->maxs[i] + brush->mins[i]) * 0.5f;
        ext[i] = (brush->maxs[i] - brush->mins[i]) * 0.5f + r;
        rel[i] = c[i] - mid[i];
        // pen is how far the centre lies inside the box grown by r, measured to the nearer face on
        // each axis. For a box of -16..16, r = 8 and a centre at (20, 0, 0) it is 4, 24 and 24, so
        // x is chosen and the centre goes to 24.01.
        pen[i] = ext[i] - CM_Abs(rel[i]);
    }
    if (pen[0] < 0.0f || pen[1] < 0.0f)
        return false;
    int axis = 0;
    float best = pen[0];
    if (pen[1] < best)
    {
        best = pen[1];
        axis = 1;
    }
    if (pen[2] < 0.0f)
        return false;
    if (pen[2] < best)
    {
        best = pen[2];
        axis = 2;
    }
    const cplane_s* chosen = nullptr;
    for (unsigned s = 0; s < brush->numsides; ++s)
    {
        const cplane_s* plane = brush->sides[s].plane;
        // A side replaces the axial choice if it needs a strictly shorter push; being outside any
        // one side means no contact.
        float p = plane->dist + r - CM_Dot(c, plane->normal);
        if (p < 0.0f)
            return false;
        if (p < best)
        {
            best = p;
            chosen = plane;
        }
    }
    float in[3] = {c[0], c[1], c[2]};
    if (chosen)
    {
        CM_Mad(in, best + kBrushPushClearance, chosen->normal, out);
        return true;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = in[i];
    float push = ext[axis] + kBrushPushClearance;
    out[axis] = rel[axis] >= 0.0f ? mid[axis] + push : mid[axis] - push;
    return true;
}

// Works with the corners relative to the centre, so the centre is the origin in all the dot
// products. pd is negative while the centre is in front of the face. out may be the same array as
// c and is written on a hit alone.
bool collide_sphere_triangle(const float* c, float r, const float* v0, const float* v1, const float* v2,
                             const float* n, float* out)
{
    float a[3];
    float b[3];
    float e[3];
    CM_Sub(v0, c, a);
    float pd = CM_Dot(a, n);
    if (pd > r || pd < -r)
        return false;
    CM_Sub(v1, c, b);
    CM_Sub(v2, c, e);
    float aa = CM_Dot(a, a);
    float ab = CM_Dot(a, b);
    float ae = CM_Dot(a, e);
    float bb = CM_Dot(b, b);
    float be = CM_Dot(b, e);
    float ee = CM_Dot(e, e);
    float h[3];
    // The feature nearest the centre, relative to it: a corner, an edge's foot, or the face.
    auto edge = [&](const float* x, const float* y, float xx, float xy, float yy, float cond, float* foot)
    {
        // These weights give the foot of the perpendicular from the centre onto the line x-y. Both
        // must not be negative for the foot to lie between the ends, and cond checks that the
        // third corner is on the far side of the foot, so that the edge really is the nearest
        // part.
        float wx = yy - xy;
        float wy = xx - xy;
        if (!(yy >= xy && xx >= xy && cond >= xx * yy - xy * xy) || wx + wy <= 0.0f)
            return false;
        for (int i = 0; i < 3; ++i)
            foot[i] = (wx * x[i] + wy * y[i]) / (wx + wy);
        return true;
    };
    const float* corner = nullptr;
    // A corner is nearest when neither of the other two lies back towards the centre from it.
    if (ab >= aa && ae >= aa)
        corner = a;
    else if (ab >= bb && be >= bb)
        corner = b;
    else if (ae >= ee && be >= ee)
        corner = e;
    if (corner)
    {
        for (int i = 0; i < 3; ++i)
            h[i] = corner[i];
    }
    else if (!edge(a, b, aa, ab, bb, ae * (bb - ab) + be * (aa - ab), h) &&
             !edge(a, e, aa, ae, ee, ab * (ee - ae) + be * (aa - ae), h) &&
             !edge(b, e, bb, be, ee, ab * (ee - be) + ae * (bb - be), h))
    {
        float in[3] = {c[0], c[1], c[2]};
        // Moves the centre to the front side at r plus the clearance: with r = 8 and pd = -5 it
        // moves 3.001 along n and ends 8.001 from the plane.
        CM_Mad(in, r + pd + kTrianglePushClearance, n, out);
        return true;
    }
    float hh = CM_Dot(h, h);
    // Rim contacts count just for a centre in front of the plane, and the lower bound keeps the
    // division by len away from zero.
    if (hh <= 0.0001f || hh > r * r || pd >= 0.0f)
        return false;
    float len = sqrtf(hh);
    float in[3] = {c[0], c[1], c[2]};
    CM_Mad(in, -(r - len + kTrianglePushClearance) / len, h, out);
    return true;
}

// The faces are used as they are, with no margin. A segment wholly inside the brush counts as
// touching, while one that starts on a face and heads outward doesn't.
bool collide_segment_brush(const float* p0, const float* p1, const cbrush_t* brush)
{
    float enter = 0.0f;
    float leave = 1.0f;
    float normal[3];
    float dist;
    for (int k = 0; k < CM_BrushFaceCount(brush); ++k)
    {
        CM_BrushFace(brush, k, normal, &dist);
        float d1 = CM_Dot(p0, normal) - dist;
        float d2 = CM_Dot(p1, normal) - dist;
        if (d1 > 0.0f && d2 > 0.0f)
            return false;
        if (d1 > 0.0f)
        {
            enter = CM_Max(enter, d1 / (d1 - d2));
            if (enter >= leave)
                return false;
        }
        else if (d2 > 0.0f)
        {
            leave = CM_Min(leave, d1 / (d1 - d2));
            if (enter >= leave)
                return false;
        }
    }
    return true;
}

// trace->fraction serves as the running limit, so each primitive can only bring the hit nearer.
// index_hint ends as a brush index, as cm.numBrushes plus a triangle number, or as -1 for no hit.
void trace_point_vs_env(trace_t* trace, const float* start, const float* end, const col_prim_t* prims,
                        int nprims, int& index_hint)
{
    float dir[3];
    CM_Sub(end, start, dir);
    float mn[3];
    float mx[3];
    CM_SegmentBox(start, end, mn, mx);
    trace->fraction = 1.0f;
    index_hint = -1;
    for (int i = 0; i < nprims; ++i)
    {
        float old = trace->fraction;
        if (prims[i].type == 0)
        {
            const CollisionAabbTree* tree = prims[i].tree;
            if (!CM_TreeOverlaps(tree, mn, mx))
                continue;
            trace_point_through_partition(start, dir, trace->fraction, &cm.partitions[tree->u.partitionIndex],
                                          trace->normal.xyz(), index_hint);
            if (trace->fraction < old)
                trace->surfaceFlags = cm.materials[tree->materialIndex].surfaceFlags;
            continue;
        }
        const cbrush_t* brush = prims[i].brush;
        if (!CM_BoxesOverlap(brush->mins, brush->maxs, mn, mx))
            continue;
        trace_point_through_brush(start, dir, trace->fraction, brush, trace->normal.xyz(),
                                  trace->surfaceFlags);
        // The subtraction gives an index just for a brush that is an element of cm.brushes.
        if (trace->fraction < old)
            index_hint = (int)(brush - cm.brushes);
    }
    if (trace->fraction < 1.0f)
    {
        trace->hitType = TRACE_HITTYPE_ENTITY;
        trace->hitId = ENTITYNUM_WORLD;
    }
    else
    {
        trace->hitType = TRACE_HITTYPE_NONE;
        trace->hitId = 0;
    }
}

// A single pass in which each push starts from where the previous one left the sphere, so the
// result depends on the order of the list. new_center is written even when nothing was touched.
int collide_sphere(const float* center, float radius, float* new_center, const col_prim_t* prims, int nprims)
{
    float at[3] = {center[0], center[1], center[2]};
    int hit = 0;
    for (int i = 0; i < nprims; ++i)
    {
        if (prims[i].type == 0)
        {
            const CollisionPartition* partition = &cm.partitions[prims[i].tree->u.partitionIndex];
            for (int k = 0; k < partition->triCount; ++k)
            {
                const float* v0;
                const float* v1;
                const float* v2;
                CM_TriangleCorners(partition->firstTri + k, &v0, &v1, &v2);
                float n[3];
                CM_UnitFaceNormal(v0, v1, v2, n);
                // at is both input and output here, which is why the two push functions copy the
                // centre before writing.
                hit |= collide_sphere_triangle(at, radius, v0, v1, v2, n, at);
            }
        }
        else
            hit |= collide_sphere_brush(at, radius, prims[i].brush, at);
    }
    for (int i = 0; i < 3; ++i)
        new_center[i] = at[i];
    return hit;
}

// Stops at the first contact, whichever it is. Triangles block from both sides, unlike in
// trace_point_vs_env.
bool collide_segment(const float* p0, const float* p1, const col_prim_t* prims, int nprims)
{
    float d[3];
    CM_Sub(p1, p0, d);
    float mn[3];
    float mx[3];
    CM_SegmentBox(p0, p1, mn, mx);
    for (int i = 0; i < nprims; ++i)
    {
        if (prims[i].type != 0)
        {
            // Brushes get no box test beforehand because their first six faces are the box.
            if (collide_segment_brush(p0, p1, prims[i].brush))
                return true;
            continue;
        }
        const CollisionAabbTree* tree = prims[i].tree;
        if (!CM_TreeOverlaps(tree, mn, mx))
            continue;
        const CollisionPartition* partition = &cm.partitions[tree->u.partitionIndex];
        for (int k = 0; k < partition->triCount; ++k)
        {
            const float* v0;
            const float* v1;
            const float* v2;
            CM_TriangleCorners(partition->firstTri + k, &v0, &v1, &v2);
            if (collide_segment_triangle(p0, d, v0, v1, v2))
                return true;
        }
    }
    return false;
}

// Tests one brush, the first of the model's leaf, moved by trans without rotation. A point on the
// bounding box counts as outside, but one on a side plane counts as inside.
bool CM_TestPointInBrushModel(const float* point, int model, const float* trans)
{
    const cmodel_t* cmod = CM_ClipHandleToModel((unsigned)model);
    const cbrush_t* brush = CM_LeafFirstBrush(&cmod->leaf);
    if (!brush)
        return false;
    float q[3];
    CM_Sub(point, trans, q);
    for (int i = 0; i < 3; ++i)
        if (q[i] >= brush->maxs[i] || q[i] <= brush->mins[i])
            return false;
    for (unsigned s = 0; s < brush->numsides; ++s)
    {
        const cplane_s* plane = brush->sides[s].plane;
        if (CM_Dot(q, plane->normal) > plane->dist)
            return false;
    }
    return true;
}
