// The planes of the visibility tests: the plane record with its box-corner offsets, the box, sphere and
// point tests on it, the camera's frustum planes and the planes under which the cell behind a portal is
// seen.
#pragma once

#include "render/r_backend_data.h" // GfxMatrix
#include "render/r_dpvs.h"         // dpvsGlob
#include "render/r_utils.h"        // DpvsPlane

#include <cstddef>

static_assert(sizeof(DpvsPlane) == 20, "the plane record is stored in world data as 20 bytes");
static_assert(offsetof(DpvsPlane, side) == 16 && offsetof(DpvsPlane, pad) == 19, "plane record layout");

struct GfxCell;

enum DpvsClipChildren
{
    DPVS_DONT_CLIP_CHILDREN = 0,
    DPVS_CLIP_CHILDREN = 1,
};

enum DpvsForceBevels
{
    DPVS_DONT_FORCE_BEVELS = 0,
    DPVS_FORCE_BEVELS = 1,
};

// Clip-space right, left, top and bottom: x <= w, x >= -w, y <= w, y >= -w.
extern const float standardFrustumSidePlanes[4][4];

// The most side planes the cell behind a portal gets, and the most a winding's edge planes may be.
constexpr int DPVS_PORTAL_MAX_PLANES = 16;
constexpr int DPVS_PORTAL_MAX_EDGE_PLANES = 10;
// The most points a hull winding handed to the portal planes may have.
constexpr int DPVS_PORTAL_MAX_HULL_POINTS = 64;

// Sets the box-corner offsets from the coefficients: for each axis the byte offset, in a box of six
// floats (mins then maxs), of the coordinate furthest along the normal; -0.0 and +0.0 pick the min.
void R_SetDpvsPlaneSides(DpvsPlane* plane);

// A box of six floats (mins x, y, z, maxs x, y, z) read at a side offset.
inline float R_DpvsBoxCoord(const float* box, unsigned char side)
{
    return box[side >> 2];
}

// The box lies outside when its corner furthest along the normal is on or behind the plane.
inline bool R_DpvsBoxOutsidePlane(const float* box, const DpvsPlane* plane)
{
    const float* c = plane->coeffs;
    return c[3] + c[0] * R_DpvsBoxCoord(box, plane->side[0]) + c[1] * R_DpvsBoxCoord(box, plane->side[1]) +
               c[2] * R_DpvsBoxCoord(box, plane->side[2]) <=
           0.0f;
}

inline bool R_DpvsBoxOutsidePlanes(const float* box, const DpvsPlane* planes, int planeCount)
{
    for (int i = 0; i < planeCount; ++i)
    {
        if (R_DpvsBoxOutsidePlane(box, &planes[i]))
            return true;
    }
    return false;
}

// The box lies wholly inside when even its corner nearest along the normal is on or in front.
inline bool R_DpvsBoxInsidePlane(const float* box, const DpvsPlane* plane)
{
    const float* c = plane->coeffs;
    return c[3] + c[0] * R_DpvsBoxCoord(box, static_cast<unsigned char>(12 - plane->side[0])) +
               c[1] * R_DpvsBoxCoord(box, static_cast<unsigned char>(20 - plane->side[1])) +
               c[2] * R_DpvsBoxCoord(box, static_cast<unsigned char>(28 - plane->side[2])) >=
           0.0f;
}

// The sphere lies outside when it does not reach past the plane.
inline bool R_DpvsSphereOutsidePlane(const float* centre, float radius, const DpvsPlane* plane)
{
    const float* c = plane->coeffs;
    return radius + (c[0] * centre[0] + c[1] * centre[1] + c[2] * centre[2]) + c[3] <= 0.0f;
}

// The point lies outside when it is less than cutoff in front of some plane.
inline bool R_DpvsPointOutsidePlanes(const float* point, float cutoff, const DpvsPlane* planes,
                                     int planeCount)
{
    for (int i = 0; i < planeCount; ++i)
    {
        const float* c = planes[i].coeffs;
        if (c[0] * point[0] + c[1] * point[1] + c[2] * point[2] + c[3] < cutoff)
            return true;
    }
    return false;
}

// n . p + d.
inline float R_DpvsPlaneDist(const DpvsPlane* plane, const float* p)
{
    const float* c = plane->coeffs;
    return c[0] * p[0] + c[1] * p[1] + c[2] * p[2] + c[3];
}

// One normalized world plane, inside positive, per clip-space side plane of the row-vector matrix.
void R_FrustumClipPlanes(const GfxMatrix* mtx, const float (*sidePlanes)[4], int sidePlaneCount,
                         DpvsPlane* frustumPlanes);
// One unit normal per winding edge (vertex j to j + 1, the last back to 0), through the eye or, for an eye
// at infinity, along its direction; a degenerate edge gives a zero normal. Inward for a winding that
// turns counter-clockwise as the eye sees it.
void R_GetSidePlaneNormals(const float (*winding)[3], int count, float (*normals)[3]);
// The largest and the smallest signed distance of a convex winding (count >= 1) to the plane; the walk
// along the winding stops at the first step that goes the wrong way.
float R_FurthestPointOnWinding(const float (*winding)[3], int count, const DpvsPlane* plane);
float R_NearestPointOnWinding(const float (*winding)[3], int count, const DpvsPlane* plane);
// The portal's screen box in normalized device x and y (count <= DPVS_PORTAL_MAX_HULL_POINTS) and whether
// it is large enough on the screen to clip the cells behind it.
void R_ProjectPortal(int count, const float (*winding)[3], float* mins, float* maxs,
                     DpvsClipChildren* clipChildren);
// The planes through the eye and the edges of the screen box, less those (unless forced) nearly parallel
// to an edge plane of the winding; returns how many were written.
int R_AddBevelPlanes(DpvsPlane* planes, int count, const float (*winding)[3], const float (*edgeNormals)[3],
                     const float* mins, const float* maxs, DpvsForceBevels forceBevels);
// The planes for the cell behind a portal whose visible hull is the winding (1 <= count <= 64): bevels,
// edge planes (for up to 10 points), the near plane pushed up to the portal and the far plane, each when
// there is one; at most DPVS_PORTAL_MAX_PLANES. The cell is not read.
int R_PortalClipPlanes(DpvsPlane* planes, int count, const float (*winding)[3], const GfxCell* cell,
                       DpvsClipChildren* clipChildren);
// The sun's walk: the edge planes only, none for a winding of more than 10 points.
int R_PortalClipPlanesNoFrustum(DpvsPlane* planes, int count, const float (*winding)[3]);
