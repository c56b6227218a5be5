// The planes of the visibility tests.
#include "render/r_dpvs_planes.h"

#include "core/dvar.h"
#include "render/r_dvars.h"

#include <cmath>


const float standardFrustumSidePlanes[4][4] = {
    {-1.0f, 0.0f, 0.0f, 1.0f},
    {1.0f, 0.0f, 0.0f, 1.0f},
    {0.0f, -1.0f, 0.0f, 1.0f},
    {0.0f, 1.0f, 0.0f, 1.0f},
};

namespace
{

// Side planes are pushed this far outward, so that what lies exactly on an edge stays in.
constexpr float SIDE_PLANE_EPSILON = 0.001f;
// A vertex this close to the eye plane, or behind it, has no sound screen position.
constexpr float PROJECT_MIN_W = 0.125f;

float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Cross3(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Divides by the exact length, so that every host gives the same bits; a zero vector stays zero.
void Normalize3(float* v)
{
    const float length = std::sqrt(Dot3(v, v));
    if (length > 0.0f)
    {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

void SetPlane(DpvsPlane* plane, const float* normal, float dist)
{
    plane->coeffs[0] = normal[0];
    plane->coeffs[1] = normal[1];
    plane->coeffs[2] = normal[2];
    plane->coeffs[3] = dist;
    plane->pad = 0;
    R_SetDpvsPlaneSides(plane);
}

// (v, 1) times the row-vector matrix, column col.
float TransformColumn(const float* v, const GfxMatrix* mtx, int col)
{
    return v[0] * mtx->m[0][col] + v[1] * mtx->m[1][col] + v[2] * mtx->m[2][col] + mtx->m[3][col];
}

// The edge planes: through the eye and each edge with a normal, pushed outward a little.
int AddEdgePlanes(DpvsPlane* planes, int count, const float (*winding)[3], const float (*normals)[3])
{
    int planeCount = 0;
    for (int j = 0; j < count; ++j)
    {
        const float* n = normals[j];
        if (n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f)
            continue;
        SetPlane(&planes[planeCount++], n, SIDE_PLANE_EPSILON - Dot3(n, winding[j]));
    }
    return planeCount;
}

} // namespace

void R_SetDpvsPlaneSides(DpvsPlane* plane)
{
    plane->side[0] = plane->coeffs[0] > 0.0f ? 12 : 0;
    plane->side[1] = plane->coeffs[1] > 0.0f ? 16 : 4;
    plane->side[2] = plane->coeffs[2] > 0.0f ? 20 : 8;
}

void R_FrustumClipPlanes(const GfxMatrix* mtx, const float (*sidePlanes)[4], int sidePlaneCount,
                         DpvsPlane* frustumPlanes)
{
    for (int i = 0; i < sidePlaneCount; ++i)
    {
        const float* s = sidePlanes[i];
        DpvsPlane* plane = &frustumPlanes[i];
        for (int j = 0; j < 4; ++j)
            plane->coeffs[j] =
                mtx->m[j][0] * s[0] + mtx->m[j][1] * s[1] + mtx->m[j][2] * s[2] + mtx->m[j][3] * s[3];
        const float length = std::sqrt(Dot3(plane->coeffs, plane->coeffs));
        for (int j = 0; j < 4; ++j)
            plane->coeffs[j] /= length;
        plane->pad = 0;
        R_SetDpvsPlaneSides(plane);
    }
}

void R_GetSidePlaneNormals(const float (*winding)[3], int count, float (*normals)[3])
{
    const float* eye = dpvsGlob.viewOrg;
    for (int j = 0; j < count; ++j)
    {
        const float* a = winding[j];
        const float* b = winding[j + 1 < count ? j + 1 : 0];
        if (dpvsGlob.viewOrgIsDir)
        {
            const float edge[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            Cross3(eye, edge, normals[j]);
        }
        else
        {
            const float toB[3] = {b[0] - eye[0], b[1] - eye[1], b[2] - eye[2]};
            const float toA[3] = {a[0] - eye[0], a[1] - eye[1], a[2] - eye[2]};
            Cross3(toB, toA, normals[j]);
        }
        Normalize3(normals[j]);
    }
}

namespace
{
// The largest of sign x the vertices' distances to the plane, times sign. A convex winding's distances
// rise to one maximum and fall, so the walk starts at whichever end is higher and goes towards the other
// until the distance drops; with sign -1 the same walk finds the nearest point.
float ExtremePointOnWinding(const float (*winding)[3], int count, const DpvsPlane* plane, float sign)
{
    const float first = sign * R_DpvsPlaneDist(plane, winding[0]);
    const float last = sign * R_DpvsPlaneDist(plane, winding[count - 1]);
    float best;
    if (first > last)
    {
        best = first;
        for (int i = 1; i < count; ++i)
        {
            const float d = sign * R_DpvsPlaneDist(plane, winding[i]);
            if (d < best)
                break;
            best = d;
        }
    }
    else
    {
        best = last;
        for (int i = count - 2; i >= 0; --i)
        {
            const float d = sign * R_DpvsPlaneDist(plane, winding[i]);
            if (d < best)
                break;
            best = d;
        }
    }
    return sign * best;
}
} // namespace

float R_FurthestPointOnWinding(const float (*winding)[3], int count, const DpvsPlane* plane)
{
    return ExtremePointOnWinding(winding, count, plane, 1.0f);
}

float R_NearestPointOnWinding(const float (*winding)[3], int count, const DpvsPlane* plane)
{
    return ExtremePointOnWinding(winding, count, plane, -1.0f);
}

void R_ProjectPortal(int count, const float (*winding)[3], float* mins, float* maxs,
                     DpvsClipChildren* clipChildren)
{
    mins[0] = mins[1] = 1.0f;
    maxs[0] = maxs[1] = -1.0f;
    float screen[DPVS_PORTAL_MAX_HULL_POINTS][2];
    const GfxMatrix* mtx = dpvsGlob.viewProjMtx;
    for (int i = 0; i < count; ++i)
    {
        const float w = TransformColumn(winding[i], mtx, 3);
        if (w < PROJECT_MIN_W)
        {
            // The portal reaches the eye plane: it may cover any part of the screen.
            mins[0] = mins[1] = -1.0f;
            maxs[0] = maxs[1] = 1.0f;
            *clipChildren = DPVS_CLIP_CHILDREN;
            return;
        }
        const float x = TransformColumn(winding[i], mtx, 0) / w;
        const float y = TransformColumn(winding[i], mtx, 1) / w;
        screen[i][0] = x;
        screen[i][1] = y;
        if (x < mins[0])
            mins[0] = x;
        if (x > maxs[0])
            maxs[0] = x;
        if (y < mins[1])
            mins[1] = y;
        if (y > maxs[1])
            maxs[1] = y;
    }

    // The screen spans -1..1 on both axes, an area of 4: these are fractions of it.
    const float minClipArea = r_portalMinClipArea->current.value;
    if (0.25f * (maxs[0] - mins[0]) * (maxs[1] - mins[1]) < minClipArea)
    {
        *clipChildren = DPVS_DONT_CLIP_CHILDREN;
        return;
    }
    // Twice the signed area; a winding seen turning clockwise is negative and so never clips.
    float area = 0.0f;
    for (int i = 1; i <= count; ++i)
    {
        const float* p = screen[i % count];
        const float* next = screen[(i + 1) % count];
        const float* prev = screen[i - 1];
        area += p[0] * (next[1] - prev[1]);
    }
    *clipChildren = 0.125f * area < minClipArea ? DPVS_DONT_CLIP_CHILDREN : DPVS_CLIP_CHILDREN;
}

int R_AddBevelPlanes(DpvsPlane* planes, int count, [[maybe_unused]] const float (*winding)[3],
                     const float (*edgeNormals)[3], const float* mins, const float* maxs,
                     DpvsForceBevels forceBevels)
{
    // The screen box's corners on the near clip plane, in the order that turns counter-clockwise on the
    // screen, so that their side planes face inwards like the edge planes.
    const float corners[4][2] = {
        {mins[0], maxs[1]}, {mins[0], mins[1]}, {maxs[0], mins[1]}, {maxs[0], maxs[1]}};
    const GfxMatrix* inv = dpvsGlob.invViewProjMtx;
    float world[4][3];
    for (int i = 0; i < 4; ++i)
    {
        float clip[4];
        for (int k = 0; k < 4; ++k)
            clip[k] = corners[i][0] * inv->m[0][k] + corners[i][1] * inv->m[1][k] + 0.0f * inv->m[2][k] +
                      inv->m[3][k];
        world[i][0] = clip[0] / clip[3];
        world[i][1] = clip[1] / clip[3];
        world[i][2] = clip[2] / clip[3];
    }
    float bevelNormals[4][3];
    R_GetSidePlaneNormals(world, 4, bevelNormals);

    const float parallelCos = r_portalBevels->current.value;
    int planeCount = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (forceBevels == DPVS_DONT_FORCE_BEVELS)
        {
            bool parallel = false;
            for (int j = 0; j < count && !parallel; ++j)
                parallel = Dot3(edgeNormals[j], bevelNormals[i]) > parallelCos;
            if (parallel)
                continue;
        }
        SetPlane(&planes[planeCount++], bevelNormals[i],
                 SIDE_PLANE_EPSILON - Dot3(bevelNormals[i], world[i]));
    }
    return planeCount;
}

int R_PortalClipPlanes(DpvsPlane* planes, int count, const float (*winding)[3],
                       [[maybe_unused]] const GfxCell* cell, DpvsClipChildren* clipChildren)
{
    const bool useEdgePlanes = count <= DPVS_PORTAL_MAX_EDGE_PLANES;
    const bool forceBevels = !useEdgePlanes || r_portalBevelsOnly->current.enabled;
    const bool addBevels = forceBevels || r_portalBevels->current.value > 0.0f;

    float edgeNormals[DPVS_PORTAL_MAX_HULL_POINTS][3];
    R_GetSidePlaneNormals(winding, count, edgeNormals);

    int planeCount = 0;
    if (addBevels)
    {
        float mins[2], maxs[2];
        R_ProjectPortal(count, winding, mins, maxs, clipChildren);
        planeCount += R_AddBevelPlanes(planes, count, winding, edgeNormals, mins, maxs,
                                       forceBevels ? DPVS_FORCE_BEVELS : DPVS_DONT_FORCE_BEVELS);
    }
    else if (r_portalMinClipArea->current.value > 0.0f)
    {
        float mins[2], maxs[2];
        R_ProjectPortal(count, winding, mins, maxs, clipChildren);
    }
    else
    {
        *clipChildren = DPVS_CLIP_CHILDREN;
    }

    if (useEdgePlanes)
        planeCount += AddEdgePlanes(&planes[planeCount], count, winding, edgeNormals);

    // The near plane moves up to the portal's nearest point, never back, so that nothing between the eye
    // and the portal is seen through it.
    if (dpvsGlob.nearPlane)
    {
        DpvsPlane* nearPlane = &planes[planeCount++];
        *nearPlane = *dpvsGlob.nearPlane;
        const float nearest = R_NearestPointOnWinding(winding, count, nearPlane);
        if (nearest > 0.0f)
            nearPlane->coeffs[3] -= nearest;
    }
    if (dpvsGlob.farPlane)
        planes[planeCount++] = *dpvsGlob.farPlane;
    return planeCount;
}

int R_PortalClipPlanesNoFrustum(DpvsPlane* planes, int count, const float (*winding)[3])
{
    float edgeNormals[DPVS_PORTAL_MAX_HULL_POINTS][3];
    R_GetSidePlaneNormals(winding, count, edgeNormals);
    // Past this many edges the cell behind is reached unclipped.
    if (count > DPVS_PORTAL_MAX_EDGE_PLANES)
        return 0;
    return AddEdgePlanes(planes, count, winding, edgeNormals);
}
