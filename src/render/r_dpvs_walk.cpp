// The portal walk: from the camera's cell, each visible portal is clipped by the planes under which its
// cell is seen, and the cell behind it is visited under the planes of the portal's visible part. Portals
// wait in a queue ordered by how far in front of the eye they reach, so that a portal seen through several
// nearer portals has collected every visible part of it before it is processed. The same walk from the
// sun's direction, without a frustum, fills the world's cell-caster matrix at load.
#include "render/r_dpvs_walk.h"

#include "core/com_print.h"
#include "core/dvar.h"
#include "core/hull.h"
#include "core/hunk.h"
#include "core/q_math.h"
#include "render/r_cgame.h"
#include "render/r_dpvs.h"
#include "render/r_dpvs_planes.h"
#include "render/r_dvars.h"
#include "render/r_globals.h"
#include "render/r_warning.h"
#include "render/r_workers.h"
#include "render/r_world.h"
#include "render/render.h"

#include "core/call_trace.h"

#include <cstdint>
#include <cstring>

#ifdef BRANDVELL_TEST_HOOKS
// Called with each cell command just before it goes to the workers, on the thread that runs the
// walk. It is null until a test sets it, and IssueCellCmd then skips the call.
void (*r_dpvsCellCmdHook)(WorkerCmdType type, const void* data);
#endif

namespace
{
constexpr int QUEUE_MAX = 256;
// A queued portal holds one buffer, and its points are collected before it is queued. With 256
// portals waiting, the next one therefore fails in R_AllocHullPoints, before R_EnqueuePortal's own
// check is reached.
constexpr int HULL_BUFFER_COUNT = 256;
constexpr int CHOP_MAX_VERTS = 128;
// A winding from the world holds up to 255 vertices (its count is one byte).
constexpr int WINDING_MAX_VERTS = 255;
// The eye this close in front of a portal's plane could see through it at a glancing angle that the
// planes cannot express: the cell behind is entered at once, under the current planes.
constexpr float EYE_ON_PORTAL_DIST = 0.125f;
// The chop's planes are moved this far inward, and a vertex this close to the moved plane is on it.
constexpr float CHOP_EPSILON = 0.001f;
// The near plane sits this far behind the eye.
constexpr float VIEW_PLANE_OFFSET = 0.1f;

using Winding = float (*)[3];
using ConstWinding = const float (*)[3];

// The current view's index, read once per walk for the cell commands.
unsigned int s_viewIndex;

float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The side offsets are derived from the coefficients, so they are set last. Changing coeffs alone
// afterwards would make the box tests pick the wrong corners.
void SetPlane(DpvsPlane* plane, float x, float y, float z, float d)
{
    plane->coeffs[0] = x;
    plane->coeffs[1] = y;
    plane->coeffs[2] = z;
    plane->coeffs[3] = d;
    plane->pad = 0;
    R_SetDpvsPlaneSides(plane);
}

DpvsView& CameraView()
{
    return dpvsGlob.views[scene->dpvs.localClientNum][0];
}

// The view the cell commands fill: the visibility's current one.
unsigned int CurrentViewIndex()
{
    return g_viewIndex;
}

// Pointer difference, so the cell must be an element of the current world's cell array.
int CellIndex(const GfxCell* cell)
{
    return static_cast<int>(cell - rgp.world->cells);
}

// The portal's plane at the eye: a point eye as n . p + d, an eye at infinity as n . dir.
float PlaneAtEye(const DpvsPlane* plane)
{
    const float* o = dpvsGlob.viewOrg;
    return plane->coeffs[0] * o[0] + plane->coeffs[1] * o[1] + plane->coeffs[2] * o[2] +
           plane->coeffs[3] * o[3];
}

// ---- the cell's commands and marks --------------------------------------------------------------------

void IssueCellCmd(WorkerCmdType type, void* data)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (r_dpvsCellCmdHook)
        r_dpvsCellCmdHook(type, data);
#endif
    R_AddWorkerCmd(type, data);
}

// One static command and one dynamic command, the latter issued under three types. A command
// carries a pointer to the planes and not the planes themselves, so the array must keep its
// contents until the command has run.
void R_AddCellSurfacesAndCullGroupsInFrustumDelayed(const GfxCell* cell, const DpvsPlane* planes,
                                                    int planeCount, int frustumPlaneCount)
{
    DpvsStaticCellCmd staticCmd;
    staticCmd.planes = planes;
    staticCmd.cell = cell;
    // The counts fit a byte: the view has at most 6 planes (four sides, near, far) and a portal's
    // cell at most 16.
    staticCmd.planeCount = static_cast<uint8_t>(planeCount);
    staticCmd.frustumPlaneCount = static_cast<uint8_t>(frustumPlaneCount);
    staticCmd.viewIndex = static_cast<uint16_t>(s_viewIndex);
    IssueCellCmd(WRKCMD_DPVS_CELL_STATIC, &staticCmd);

    DpvsDynamicCellCmd dynCmd;
    dynCmd.planes = planes;
    dynCmd.cellIndex = static_cast<unsigned int>(CellIndex(cell));
    dynCmd.planeCount = static_cast<uint8_t>(planeCount);
    dynCmd.frustumPlaneCount = static_cast<uint8_t>(frustumPlaneCount);
    dynCmd.viewIndex = static_cast<uint16_t>(s_viewIndex);
    IssueCellCmd(WRKCMD_DPVS_CELL_DYN_MODEL, &dynCmd);
    IssueCellCmd(WRKCMD_DPVS_CELL_SCENE_ENT, &dynCmd);
    IssueCellCmd(WRKCMD_DPVS_CELL_DYN_BRUSH, &dynCmd);
}

// One bit per cell in whichever set cellBits points to: the camera's visible cells or a row of the
// caster matrix. Cell 37 is bit 5 of word 1.
void R_SetCellVisible(const GfxCell* cell)
{
    const int index = CellIndex(cell);
    dpvsGlob.cellBits[index >> 5] |= 1u << (index & 31);
}

// Follows queuedParent up to the first null, so it marks the chain of portals through which the
// current cell was reached. R_ShouldSkipPortal passes over marked portals, so their links cannot
// change during the visit, and the clearing call walks the same chain as the marking one.
void R_SetAncestorListStatus(GfxPortal* portal, bool isAncestor)
{
    for (; portal; portal = portal->writable.queuedParent)
        portal->writable.isAncestor = isAncestor;
}

// ---- hull buffers -------------------------------------------------------------------------------------

GfxHullPointsPool* R_AllocHullPoints()
{
    GfxHullPointsPool* buffer = dpvsGlob.nextFreeHullPoints;
    if (!buffer)
        Com_Error(ERR_DROP, "more than %i queued portals", QUEUE_MAX);
    dpvsGlob.nextFreeHullPoints = buffer->nextFree;
    return buffer;
}

// The portal must hold a buffer. Setting hullPoints to null is what makes the next
// R_AddVertToPortalHullPoints take a new buffer and restart the count at 0.
void R_FreeHullPoints(GfxPortal* portal)
{
    GfxHullPointsPool* buffer = portal->writable.hullPoints;
    buffer->nextFree = dpvsGlob.nextFreeHullPoints;
    dpvsGlob.nextFreeHullPoints = buffer;
    portal->writable.hullPoints = nullptr;
}

// Collects a visible vertex as two coordinates along the portal's hull axes. The coordinate along
// the normal is dropped, since it is the same for the whole portal, and TakePortalHull restores it
// from the plane. Points from several chops gather in the same buffer until the portal is taken
// from the queue.
void R_AddVertToPortalHullPoints(GfxPortal* portal, const float* v)
{
    GfxPortalWritable& w = portal->writable;
    if (!w.hullPoints)
    {
        w.hullPoints = R_AllocHullPoints();
        w.hullPointCount = 0;
    }
    else if (w.hullPointCount == DPVS_HULL_POINTS)
    {
        // A full buffer is reduced to its convex hull, which drops interior points and leaves the
        // visible area unchanged. Only when every point lies on the hull is there no room for the
        // new one, and the walk ends with an error.
        float hull[DPVS_HULL_POINTS][2];
        const int hullCount = Com_ConvexHull(w.hullPoints->points, DPVS_HULL_POINTS, hull);
        if (hullCount == DPVS_HULL_POINTS)
            Com_Error(ERR_DROP, "More than %i points on a clipped portal's convex hull\n", DPVS_HULL_POINTS);
        std::memcpy(w.hullPoints->points, hull, sizeof(hull[0]) * static_cast<size_t>(hullCount));
        w.hullPointCount = static_cast<uint8_t>(hullCount);
    }
    float* point = w.hullPoints->points[w.hullPointCount];
    point[0] = Dot3(v, portal->hullAxis[0]);
    point[1] = Dot3(v, portal->hullAxis[1]);
    ++w.hullPointCount;
}

// ---- the queue ----------------------------------------------------------------------------------------

void R_EnqueuePortal(GfxPortal* portal)
{
    if (dpvsGlob.queuedCount == QUEUE_MAX)
        Com_Error(ERR_DROP, "More than %i queued portals", QUEUE_MAX);
    portal->writable.isQueued = true;
    // The key is measured on the whole portal, not on its visible part. It therefore stays right
    // when further parts are added to a portal already waiting, and the heap needs no reordering.
    const float dist = R_FurthestPointOnWinding(portal->vertices, portal->vertexCount, &dpvsGlob.viewPlane);
    PortalHeapNode* queue = dpvsGlob.portalQueue;
    int i = dpvsGlob.queuedCount;
    // Sifts a hole up a binary min-heap: entry 6 is compared with entry 2, then with entry 0.
    // Larger parents move down and the new node is written once, at the end.
    while (i > 0)
    {
        const int parent = (i - 1) >> 1;
        if (!(queue[parent].dist > dist))
            break;
        queue[i] = queue[parent];
        i = parent;
    }
    queue[i].portal = portal;
    queue[i].dist = dist;
    ++dpvsGlob.queuedCount;
}

// Takes the portal with the smallest key; the queue must not be empty. Since isQueued is cleared
// before the portal's cell is visited, the portal can be queued again if a later cell shows more
// of it.
GfxPortal* R_NextQueuedPortal()
{
    PortalHeapNode* queue = dpvsGlob.portalQueue;
    GfxPortal* portal = queue[0].portal;
    portal->writable.isQueued = false;
    const int count = --dpvsGlob.queuedCount;
    // The last entry fills the hole at the root and sinks below smaller children. When the only
    // entry was taken, count is 0, the loop ends at once and the write to slot 0 lies beyond the
    // count.
    const PortalHeapNode moved = queue[count];
    int i = 0;
    for (;;)
    {
        int child = 2 * i + 1;
        if (child >= count)
            break;
        if (child + 1 < count && queue[child + 1].dist < queue[child].dist)
            ++child;
        if (!(moved.dist > queue[child].dist))
            break;
        queue[i] = queue[child];
        i = child;
    }
    queue[i] = moved;
    return portal;
}

// ---- chopping -----------------------------------------------------------------------------------------

enum ChopSide
{
    CHOP_FRONT,
    CHOP_BACK,
    CHOP_ON,
};

// The part of the winding in front of the plane into out; the input itself when nothing lies behind.
int R_ChopPortalWinding(ConstWinding in, int count, const DpvsPlane* plane, Winding out, ConstWinding* result)
{
    // One entry more than the vertices: the first is repeated at the end so that the closing edge
    // can read i + 1 like any other edge.
    float dists[WINDING_MAX_VERTS + 1];
    ChopSide sides[WINDING_MAX_VERTS + 1];
    bool anyFront = false;
    bool anyBack = false;
    for (int i = 0; i < count; ++i)
    {
        // With the shift and the tolerance together, a true distance below 0 is behind, above
        // 0.002 is in front, and anything between is on the plane. A vertex at 0.0015 gives s =
        // 0.0005 and counts as on.
        const float s = R_DpvsPlaneDist(plane, in[i]) - CHOP_EPSILON;
        dists[i] = s;
        if (s < -CHOP_EPSILON)
        {
            sides[i] = CHOP_BACK;
            anyBack = true;
        }
        else if (s > CHOP_EPSILON)
        {
            sides[i] = CHOP_FRONT;
            anyFront = true;
        }
        else
            sides[i] = CHOP_ON;
    }
    // A winding with no vertex clearly in front is dropped, even one that lies entirely on the
    // plane. The result pointer is then left as it was, so callers must look at the count first.
    if (!anyFront)
        return 0;
    if (!anyBack)
    {
        *result = in;
        return count;
    }
    dists[count] = dists[0];
    sides[count] = sides[0];
    int outCount = 0;
    for (int i = 0; i < count && outCount < CHOP_MAX_VERTS; ++i)
    {
        const float* v = in[i];
        if (sides[i] == CHOP_ON)
        {
            std::memcpy(out[outCount++], v, sizeof(float[3]));
            continue;
        }
        if (sides[i] == CHOP_FRONT)
        {
            std::memcpy(out[outCount++], v, sizeof(float[3]));
            // The front vertex may have taken the last slot; without this test the crossing point
            // below would be written past the end of out.
            if (outCount == CHOP_MAX_VERTS)
                break;
        }
        // Only an edge from front to back or from back to front has a crossing to add. An end that
        // lies on the plane is emitted as a vertex itself, so adding a crossing would double it.
        if (sides[i + 1] == CHOP_ON || sides[i + 1] == sides[i])
            continue;
        const float* next = in[i + 1 == count ? 0 : i + 1];
        // Distances of 3 and -1 give t = 3 / 4, three quarters of the way to the next vertex. The
        // two have opposite signs and each exceeds the tolerance, so the divisor cannot be zero.
        const float t = dists[i] / (dists[i] - dists[i + 1]);
        for (int k = 0; k < 3; ++k)
            out[outCount][k] = v[k] + t * (next[k] - v[k]);
        ++outCount;
    }
    *result = out;
    return outCount;
}

// Two buffers used in turn, because a chop still reads its input, including vertex 0 for the
// closing edge, while it writes its output.
struct ChopBuffers
{
    float verts[2][CHOP_MAX_VERTS][3];
};

// The part of the portal inside the parent plane, the far plane and every plane of the set.
int R_ChopPortal(const GfxPortal* portal, const DpvsPlane* parentPlane, const DpvsPlane* planes,
                 int planeCount, ChopBuffers* buffers, ConstWinding* winding)
{
    // Starts on the portal's own vertices and moves to the buffers only when a plane really cuts.
    // The winding handed back may thus be either, and it is valid only until the buffers are used
    // again.
    ConstWinding w = portal->vertices;
    int count = portal->vertexCount;
    auto chop = [&](const DpvsPlane* plane)
    {
        // Picks the buffer that does not hold the current winding. The portal's own vertices are
        // in neither, so the first cut goes to buffer 0, the second to buffer 1, the third to
        // buffer 0 again.
        Winding out = w == buffers->verts[0] ? buffers->verts[1] : buffers->verts[0];
        count = R_ChopPortalWinding(w, count, plane, out, &w);
        return count != 0;
    };
    if (parentPlane && !chop(parentPlane))
        return 0;
    if (dpvsGlob.farPlane && !chop(dpvsGlob.farPlane))
        return 0;
    for (int i = 0; i < planeCount; ++i)
    {
        if (!chop(&planes[i]))
            return 0;
    }
    *winding = w;
    return count;
}

// Returns false, with no point added, when nothing of the portal is left. Callers queue the portal
// only on true, so every queued portal has a hull buffer.
bool R_ChopPortalAndAddHullPoints(GfxPortal* portal, const DpvsPlane* parentPlane, const DpvsPlane* planes,
                                  int planeCount)
{
    ChopBuffers buffers;
    ConstWinding winding;
    const int count = R_ChopPortal(portal, parentPlane, planes, planeCount, &buffers, &winding);
    for (int i = 0; i < count; ++i)
        R_AddVertToPortalHullPoints(portal, winding[i]);
    return count != 0;
}

// The first cell of the sun's walk has no parent plane and no planes, so there is nothing to chop
// with and its portals are taken whole.
bool R_ChopPortalAndAddHullPointsNoFrustum(GfxPortal* portal, const DpvsPlane* parentPlane,
                                           const DpvsPlane* planes, int planeCount)
{
    if (parentPlane)
        return R_ChopPortalAndAddHullPoints(portal, parentPlane, planes, planeCount);
    for (int i = 0; i < portal->vertexCount; ++i)
        R_AddVertToPortalHullPoints(portal, portal->vertices[i]);
    return portal->vertexCount != 0;
}

// ---- skipping -----------------------------------------------------------------------------------------

bool R_PortalBehindAnyPlane(const GfxPortal* portal, const DpvsPlane* planes, int planeCount)
{
    // A portal counts as behind when no vertex is strictly in front of one same plane; touching
    // the plane is not enough. A portal outside the planes only in combination passes here and is
    // left to the chop.
    for (int i = 0; i < planeCount; ++i)
    {
        bool anyInFront = false;
        for (int v = 0; v < portal->vertexCount && !anyInFront; ++v)
            anyInFront = R_DpvsPlaneDist(&planes[i], portal->vertices[v]) > 0.0f;
        if (!anyInFront)
            return true;
    }
    return false;
}

// The portal's normal points into the cell behind it, as the same plane later clips that cell's
// portals. A positive value at the eye thus means the eye is already on the far side. The vertex
// loops run last because they cost the most.
bool R_ShouldSkipPortal(const GfxPortal* portal, const DpvsPlane* planes, int planeCount)
{
    return portal->writable.isAncestor || PlaneAtEye(&portal->plane) > 0.0f ||
           R_PortalBehindAnyPlane(portal, planes, planeCount);
}

// Queues the portal, or, when it is queued already, keeps the shallower depth and forgets a parent that
// is no longer the only one.
void QueueVisiblePortal(GfxPortal* portal, GfxPortal* parentPortal, int depth)
{
    GfxPortalWritable& w = portal->writable;
    if (!w.isQueued)
    {
        w.recursionDepth = static_cast<uint8_t>(depth);
        w.queuedParent = parentPortal;
        R_EnqueuePortal(portal);
        return;
    }
    if (depth < w.recursionDepth)
        w.recursionDepth = static_cast<uint8_t>(depth);
    // With two ways in, one chain of ancestors would hold for only one of them. A null link ends
    // the chain here, so portals further up are not skipped on account of the other way.
    if (w.queuedParent != parentPortal)
        w.queuedParent = nullptr;
}

// ---- cells without new planes -------------------------------------------------------------------------

struct FurtherCellList
{
    const GfxCell* cells[DPVS_MAX_CELLS];
    int count;
};

bool InList(const FurtherCellList& list, const GfxCell* cell)
{
    for (int i = 0; i < list.count; ++i)
    {
        if (list.cells[i] == cell)
            return true;
    }
    return false;
}

// Floods outward under one unchanged plane set and adds each cell once. The chopped winding serves
// only to show that something of the portal remains, so all levels of the recursion can share the
// same two buffers.
void R_GetFurtherCellList_r(const GfxCell* cell, const DpvsPlane* parentPlane, const DpvsPlane* planes,
                            int planeCount, ChopBuffers* buffers, FurtherCellList* list)
{
    for (int i = 0; i < cell->portalCount; ++i)
    {
        const GfxPortal* portal = &cell->portals[i];
        if (InList(*list, portal->cell) || R_ShouldSkipPortal(portal, planes, planeCount))
            continue;
        ConstWinding winding;
        if (!R_ChopPortal(portal, parentPlane, planes, planeCount, buffers, &winding))
            continue;
        // Every level meets this same test at its next visible portal, so a full list ends the
        // whole search.
        if (list->count == DPVS_MAX_CELLS)
            return;
        list->cells[list->count++] = portal->cell;
        R_GetFurtherCellList_r(portal->cell, parentPlane, planes, planeCount, buffers, list);
    }
}

void R_VisitAllFurtherCells(const GfxCell* cell, const DpvsPlane* parentPlane, const DpvsPlane* planes,
                            int planeCount, int frustumPlaneCount)
{
    ChopBuffers buffers;
    FurtherCellList list;
    list.count = 0;
    R_GetFurtherCellList_r(cell, parentPlane, planes, planeCount, &buffers, &list);
    for (int i = 0; i < list.count; ++i)
    {
        R_AddCellSurfacesAndCullGroupsInFrustumDelayed(list.cells[i], planes, planeCount, frustumPlaneCount);
        R_SetCellVisible(list.cells[i]);
    }
}

// ---- the walk -----------------------------------------------------------------------------------------

void R_VisitPortalsForCell(const GfxCell* cell, GfxPortal* parentPortal, const DpvsPlane* parentPlane,
                           const DpvsPlane* planes, int planeCount, int frustumPlaneCount, int depth,
                           DpvsClipChildren clipChildren)
{
    R_AddCellSurfacesAndCullGroupsInFrustumDelayed(cell, planes, planeCount, frustumPlaneCount);
    R_SetCellVisible(cell);
    R_SetAncestorListStatus(parentPortal, true);
    // The portal behind this visit is too small to earn further planes. All cells that can still
    // be reached are taken now under the current set, and no portal is queued from here.
    if (clipChildren == DPVS_DONT_CLIP_CHILDREN)
    {
        R_VisitAllFurtherCells(cell, parentPlane, planes, planeCount, frustumPlaneCount);
        R_SetAncestorListStatus(parentPortal, false);
        return;
    }
    for (int i = 0; i < cell->portalCount; ++i)
    {
        GfxPortal* portal = &cell->portals[i];
        if (R_ShouldSkipPortal(portal, planes, planeCount))
            continue;
        // R_ShouldSkipPortal has already removed positive values, so this covers an eye from 0 to
        // just under 0.125 short of the portal's plane. Such a portal is either entered at once or
        // passed over; it never reaches the queue.
        if (PlaneAtEye(&portal->plane) > -EYE_ON_PORTAL_DIST)
        {
            int axis1;
            int axis2;
            Vec3ProjectionCoords(portal->plane.coeffs, &axis1, &axis2);
            if (ProjectedWindingContainsCoplanarPoint(portal->vertices, portal->vertexCount, axis1, axis2,
                                                      dpvsGlob.viewOrg))
            {
                // The link may be left from an earlier queueing. Cutting it makes the nested visit
                // mark and clear this portal alone; otherwise its clearing call could unmark
                // ancestors that the outer visit still needs.
                portal->writable.queuedParent = nullptr;
                R_VisitPortalsForCell(portal->cell, portal, &portal->plane, planes, planeCount,
                                      frustumPlaneCount, depth + 1, clipChildren);
            }
            continue;
        }
        if (!R_ChopPortalAndAddHullPoints(portal, parentPlane, planes, planeCount))
            continue;
        // The stored depth is that of the cell in front, and R_VisitPortals adds 1 for the cell
        // behind: the camera cell's portals wait with depth 0 and their cells are visited at depth
        // 1.
        QueueVisiblePortal(portal, parentPortal, depth);
    }
    R_SetAncestorListStatus(parentPortal, false);
}

// The sun's form of the visit only sets cell bits: no worker commands are issued, and every
// visible portal is queued, without the cases for a near eye or a small portal.
void R_VisitPortalsForCellNoFrustum(const GfxCell* cell, GfxPortal* parentPortal,
                                    const DpvsPlane* parentPlane, const DpvsPlane* planes, int planeCount,
                                    int depth)
{
    R_SetCellVisible(cell);
    R_SetAncestorListStatus(parentPortal, true);
    for (int i = 0; i < cell->portalCount; ++i)
    {
        GfxPortal* portal = &cell->portals[i];
        if (R_ShouldSkipPortal(portal, planes, planeCount))
            continue;
        if (!R_ChopPortalAndAddHullPointsNoFrustum(portal, parentPlane, planes, planeCount))
            continue;
        QueueVisiblePortal(portal, parentPortal, depth);
    }
    R_SetAncestorListStatus(parentPortal, false);
}

// The walk's scratch: the hull buffers on their free list, and the queue. An error that unwinds the walk
// leaves no portal queued, marked as an ancestor or holding a buffer of the released scratch, so that the
// next walk starts clean.
class WalkScratch
{
  public:
    WalkScratch()
        : scratch_(
              static_cast<int>(sizeof(GfxHullPointsPool) * HULL_BUFFER_COUNT + alignof(GfxHullPointsPool)))
    {
        // Another large local held by the caller may leave the buffer only 4-byte aligned.
        const uintptr_t raw = reinterpret_cast<uintptr_t>(scratch_.GetBuf());
        const uintptr_t align = alignof(GfxHullPointsPool);
        // Rounds up to the next multiple of the alignment, a power of two: 20 with alignment 8
        // becomes (20 + 7) & ~7 = 24. The extra alignment bytes in the requested size pay for the
        // shift.
        GfxHullPointsPool* buffers = reinterpret_cast<GfxHullPointsPool*>((raw + align - 1) & ~(align - 1));
        for (int i = 0; i < HULL_BUFFER_COUNT - 1; ++i)
            buffers[i].nextFree = &buffers[i + 1];
        buffers[HULL_BUFFER_COUNT - 1].nextFree = nullptr;
        dpvsGlob.nextFreeHullPoints = buffers;
        dpvsGlob.portalQueue = queue_;
        dpvsGlob.queuedCount = 0;
    }
    ~WalkScratch()
    {
        // A walk that reached Finish has emptied its queue and given back every buffer, so the
        // sweep over all portals is needed only after an early exit.
        if (!finished_)
        {
            const GfxWorld* world = rgp.world;
            for (int c = 0; c < world->dpvsPlanes.cellCount; ++c)
            {
                for (int p = 0; p < world->cells[c].portalCount; ++p)
                {
                    GfxPortalWritable& w = world->cells[c].portals[p].writable;
                    w.isQueued = false;
                    w.isAncestor = false;
                    w.hullPoints = nullptr;
                    w.hullPointCount = 0;
                }
            }
        }
        dpvsGlob.queuedCount = 0;
        dpvsGlob.portalQueue = nullptr;
        dpvsGlob.nextFreeHullPoints = nullptr;
    }
    // dpvsGlob points into this object's own queue and buffers while it lives, so a copy would
    // have nothing pointing at it and its destructor would clear the original's pointers.
    WalkScratch(const WalkScratch&) = delete;
    WalkScratch& operator=(const WalkScratch&) = delete;
    void Finish() { finished_ = true; }

  private:
    LargeLocal scratch_;
    PortalHeapNode queue_[QUEUE_MAX];
    bool finished_ = false;
};

// The portal's collected points, as their convex hull, back on the portal's plane; the count of points.
// The hull comes clockwise in hull coordinates; the edge planes face inward for a winding that turns
// counter-clockwise as the eye sees it, which it does when the hull axes turn towards the cell behind, so
// for axes that turn the other way the hull is laid down in reverse.
int TakePortalHull(GfxPortal* portal, float (*vertices)[3])
{
    float hull[DPVS_HULL_POINTS][2];
    const int hullCount =
        Com_ConvexHull(portal->writable.hullPoints->points, portal->writable.hullPointCount, hull);
    // Freed before the cell behind is visited, so that the portals found there can use the buffer.
    R_FreeHullPoints(portal);
    const float* n = portal->plane.coeffs;
    const float* a0 = portal->hullAxis[0];
    const float* a1 = portal->hullAxis[1];
    // The normal dotted with the cross product of the two axes; its sign tells which way the axes
    // turn.
    const float turn = n[0] * (a0[1] * a1[2] - a0[2] * a1[1]) + n[1] * (a0[2] * a1[0] - a0[0] * a1[2]) +
                       n[2] * (a0[0] * a1[1] - a0[1] * a1[0]);
    const float d = portal->plane.coeffs[3];
    for (int i = 0; i < hullCount; ++i)
    {
        const float* h = hull[turn < 0.0f ? hullCount - 1 - i : i];
        // -d * n is the point of the plane nearest the origin: for n = (1, 0, 0) and d = -5 it is
        // (5, 0, 0). The two hull coordinates then step along the axes. This needs a unit normal
        // and perpendicular unit axes lying in the plane.
        for (int k = 0; k < 3; ++k)
            vertices[i][k] = -d * n[k] + h[0] * a0[k] + h[1] * a1[k];
    }
    return hullCount;
}

void DrainQueue()
{
    while (dpvsGlob.queuedCount > 0)
        R_FreeHullPoints(R_NextQueuedPortal());
}

void R_VisitPortals(const GfxCell* cell, const DpvsPlane* parentPlane, const DpvsPlane* planes,
                    int planeCount)
{
    WalkScratch scratch;
    int fill = 0;
    int iterations = 0;
    R_VisitPortalsForCell(cell, nullptr, parentPlane, planes, planeCount, planeCount, 0, DPVS_CLIP_CHILDREN);
    while (dpvsGlob.queuedCount > 0)
    {
        GfxPortal* portal = R_NextQueuedPortal();
        float vertices[DPVS_HULL_POINTS][3];
        const int hullCount = TakePortalHull(portal, vertices);
        if (!hullCount)
            continue;
        // A limit of 3 lets two portals through and stops at the third, whose buffer is already
        // free; the rest are drained. Counting starts at 1, so a limit of 0 is never met and means
        // no limit.
        if (++iterations == r_portalWalkLimit->current.integer)
        {
            DrainQueue();
            break;
        }
        // Room for a full set is required beforehand, because R_PortalClipPlanes writes straight
        // into the array and its count is known only afterwards.
        if (fill + DPVS_PORTAL_MAX_PLANES > DPVS_CHILD_PLANES)
        {
            R_WarnOncePerFrame(R_WARN_CHILD_PLANES_FULL);
            fill = 0;
        }
        DpvsPlane* childPlanes = &dpvsGlob.childPlanes[fill];
        DpvsClipChildren clipChildren;
        const int childCount =
            R_PortalClipPlanes(childPlanes, hullCount, vertices, portal->cell, &clipChildren);
        fill += childCount;
        // Portals below the minimum depth are clipped however small they are: with a minimum of 2,
        // those stored with depth 0 and 1.
        if (portal->writable.recursionDepth < r_portalMinRecurseDepth->current.integer)
            clipChildren = DPVS_CLIP_CHILDREN;
        // The portal's own plane becomes the parent plane, so only what lies beyond the portal
        // counts. The frustum plane count is 0 here, whereas the camera's cell passes its whole
        // set as frustum planes.
        R_VisitPortalsForCell(portal->cell, portal, &portal->plane, childPlanes, childCount, 0,
                              portal->writable.recursionDepth + 1, clipChildren);
    }
    scratch.Finish();
}

void R_VisitPortalsNoFrustum(const GfxCell* cell)
{
    WalkScratch scratch;
    R_VisitPortalsForCellNoFrustum(cell, nullptr, nullptr, nullptr, 0, 0);
    while (dpvsGlob.queuedCount > 0)
    {
        GfxPortal* portal = R_NextQueuedPortal();
        float vertices[DPVS_HULL_POINTS][3];
        const int hullCount = TakePortalHull(portal, vertices);
        if (!hullCount)
            continue;
        // Used up before the next portal is taken, so every portal's planes start at the first entry.
        const int childCount = R_PortalClipPlanesNoFrustum(dpvsGlob.childPlanes, hullCount, vertices);
        R_VisitPortalsForCellNoFrustum(portal->cell, portal, &portal->plane, dpvsGlob.childPlanes, childCount,
                                       portal->writable.recursionDepth + 1);
    }
    scratch.Finish();
}

void R_AddWorldSurfacesPortalWalk(int cameraCellIndex)
{
    const GfxWorld* world = rgp.world;
    const int cellCount = world->dpvsPlanes.cellCount;
    // Whole words are cleared, rounded up: 33 cells need (33 + 31) >> 5 = 2. This comes before the
    // early returns, so a skipped walk leaves no cell visible from the view before.
    std::memset(dpvsGlob.cellVisibleBits, 0, sizeof(uint32_t) * static_cast<size_t>((cellCount + 31) >> 5));
    dpvsGlob.cellBits = dpvsGlob.cellVisibleBits;
    if (r_skipPvs->current.enabled)
        return;
    s_viewIndex = CurrentViewIndex();
    DpvsView& view = CameraView();
    // A negative index means the camera is in no cell. There is no portal to start from, so every
    // cell is taken under the full frustum.
    if (cameraCellIndex < 0)
    {
        for (int c = 0; c < cellCount; ++c)
        {
            R_AddCellSurfacesAndCullGroupsInFrustumDelayed(&world->cells[c], view.frustumPlanes,
                                                           view.frustumPlaneCount, view.frustumPlaneCount);
            R_SetCellVisible(&world->cells[c]);
        }
        return;
    }
    const GfxCell* cameraCell = &world->cells[cameraCellIndex];
    if (r_singleCell->current.enabled)
    {
        // This also makes R_AddWorldSurfacesDpvs leave out its sky pass, which runs only when
        // there is a far plane.
        dpvsGlob.farPlane = nullptr;
        R_AddCellSurfacesAndCullGroupsInFrustumDelayed(cameraCell, view.frustumPlanes, view.frustumPlaneCount,
                                                       view.frustumPlaneCount);
        R_SetCellVisible(cameraCell);
        return;
    }
    R_VisitPortals(cameraCell, &dpvsGlob.viewPlane, view.frustumPlanes, view.frustumPlaneCount);
}
} // namespace

void R_SetupDpvsForPoint(const GfxViewParms* viewParms)
{
    const float* origin = viewParms->origin;
    const float* forward = viewParms->axis[0];
    for (int i = 0; i < 3; ++i)
        dpvsGlob.viewOrg[i] = origin[i];
    dpvsGlob.viewOrg[3] = 1.0f;
    dpvsGlob.viewOrgIsDir = 0;
    const float forwardDist = Dot3(forward, origin);
    // The eye itself measures forwardDist + 0.1 - forwardDist = 0.1, just inside, so surfaces
    // right at the eye are kept.
    SetPlane(&dpvsGlob.viewPlane, forward[0], forward[1], forward[2], VIEW_PLANE_OFFSET - forwardDist);
    dpvsGlob.nearPlane = &dpvsGlob.viewPlane;
    const float farDist = R_GetFarPlaneDist();
    if (farDist > 0.0f)
    {
        // The view direction reversed, so the value falls with depth: with a far distance of 1000,
        // a point 400 ahead measures 600 and one 1000 ahead measures 0.
        SetPlane(&dpvsGlob.fogPlane, -forward[0], -forward[1], -forward[2], farDist + forwardDist);
        dpvsGlob.farPlane = &dpvsGlob.fogPlane;
    }
    else
        dpvsGlob.farPlane = nullptr;
}

// The far plane must stay last, as the sky pass removes it by passing one plane fewer. The array
// needs room for two more: 4 side planes become 6, or 5 without a far plane.
int R_AddNearAndFarClipPlanes(DpvsPlane* planes, int planeCount)
{
    planes[planeCount++] = *dpvsGlob.nearPlane;
    if (dpvsGlob.farPlane)
        planes[planeCount++] = *dpvsGlob.farPlane;
    return planeCount;
}

void R_SetupWorldSurfacesDpvs(const GfxViewParms* viewParms)
{
    COM_TRACE_CALL();
    DpvsView& view = CameraView();
    view.renderFxFlagsCull = 0;
    // Pointers into viewParms are kept, so it must outlive every use of these matrices.
    dpvsGlob.viewProjMtx = &viewParms->viewProjectionMatrix;
    dpvsGlob.invViewProjMtx = &viewParms->inverseViewProjectionMatrix;
    dpvsGlob.projMtx = &viewParms->projectionMatrix;
    R_FrustumClipPlanes(&viewParms->viewProjectionMatrix, standardFrustumSidePlanes, 4, view.frustumPlanes);
    // Must come before the near and far planes are added, since it sets the two pointers they are
    // copied from.
    R_SetupDpvsForPoint(viewParms);
    view.frustumPlaneCount = R_AddNearAndFarClipPlanes(view.frustumPlanes, 4);
}

// Copies the coefficients of the four side planes only, so it has to run after
// R_SetupWorldSurfacesDpvs has filled them for this view.
void R_SetViewFrustumPlanes(GfxViewInfo* viewInfo)
{
    COM_TRACE_CALL();
    const DpvsView& view = CameraView();
    for (int i = 0; i < 4; ++i)
        std::memcpy(viewInfo->frustumPlanes[i], view.frustumPlanes[i].coeffs,
                    sizeof(viewInfo->frustumPlanes[i]));
}

void R_AddWorldSurfacesDpvs(const GfxViewParms*, int cameraCellIndex)
{
    COM_TRACE_CALL();
    R_AddWorldSurfacesPortalWalk(cameraCellIndex);
    if (dpvsGlob.farPlane)
    {
        const DpvsView& view = CameraView();
        // One plane fewer leaves out the far plane at the end of the list, so sky beyond the far
        // distance is still marked.
        R_AddSkySurfacesDpvs(view.frustumPlanes, view.frustumPlaneCount - 1);
    }
}

// A nonzero r_zfar overrides the cull distance. A result of 0 or less, including a negative
// r_zfar, gives no far plane at all.
float R_GetFarPlaneDist()
{
    const float zfar = r_zfar->current.value;
    return zfar != 0.0f ? zfar : dpvsGlob.cullDist;
}

void R_SetCullDist(float dist)
{
    dpvsGlob.cullDist = dist > 0.0f ? dist : 0.0f;
}

void R_GenerateShadowMapCasterCells()
{
    COM_TRACE_CALL();
    GfxWorld* world = rgp.world;
    const int cellCount = world->dpvsPlanes.cellCount;
    // Each cell has a row of whole words: 70 cells take (70 + 31) >> 5 = 3 words a row and 210 in
    // all. The matrix is cleared before the test for a sun, so without one it is all zero.
    const size_t rowWords = static_cast<size_t>((cellCount + 31) >> 5);
    std::memset(world->cellCasterBits, 0, sizeof(uint32_t) * rowWords * static_cast<size_t>(cellCount));
    if (!world->sunPrimaryLightIndex)
        return;
    const float* dir = world->sunLight->dir;
    for (int i = 0; i < 3; ++i)
        dpvsGlob.viewOrg[i] = -dir[i];
    // A fourth component of 0 drops the plane's d, so position no longer matters: a portal is
    // followed when its normal does not point against dir.
    dpvsGlob.viewOrg[3] = 0.0f;
    dpvsGlob.viewOrgIsDir = 1;
    dpvsGlob.nearPlane = nullptr;
    dpvsGlob.farPlane = nullptr;
    // The queue's keys: how far along the sun's light a portal reaches, one fixed order for every cell.
    SetPlane(&dpvsGlob.viewPlane, dir[0], dir[1], dir[2], 0.0f);
    for (int i = 0; i < cellCount; ++i)
    {
        // Sends R_SetCellVisible to row i, which then holds the cells reached from cell i along
        // the light, with cell i itself always among them.
        dpvsGlob.cellBits = &world->cellCasterBits[rowWords * static_cast<size_t>(i)];
        R_VisitPortalsNoFrustum(&world->cells[i]);
    }
}
