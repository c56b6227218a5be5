// Link connectivity: entities that block paths disconnect the links through them, recording each on the
// entity so that it can be undone; and the per-team bad-place counts on the links that bad places cover.
#include "ai/ai_path.h"

#include "ai/ai_level.h"
#include "collision/sv_world.h"
#include "core/com_print.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game/g_fire.h"
#include "game/g_local.h"
#include "game/g_save_memory.h"
#include "script/scr_error.h"
#include "server/sv_game.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace
{
// Keeps each node's links split in two: those below wLinkCount are connected, the rest up to
// totalLinkCount are disconnected, and a link changes sides when its disconnectCount leaves or
// returns to zero. An entity that cuts links holds a ring of records from
// g_path.pathLinkInfoArray, taken from a free ring that Path_InitLinkInfoArray has to set up
// first; connecting the entity walks its ring and gives the records back. Bad places work apart
// from this: they change per-team counters on the links and move none of them.
constexpr float dist_cutoff = 266.0f;
const float disconnectMins[3] = {-15.0f, -15.0f, 18.0f};
const float disconnectMaxs[3] = {15.0f, 15.0f, 72.0f};
constexpr int DISCONNECT_TRACE_MASK = 0x2820011;
constexpr int MAX_NODES_IN_BRUSH = 512;
constexpr float PATH_PI = 3.14159265358979f;

PathData& Path_Data()
{
    return gameWorldCurrent->path;
}

pathnode_t* Path_Node(unsigned int index)
{
    return &Path_Data().nodes[index];
}

// The arc's shape as every link test reads it.
struct ArcLimits
{
    const badplace_arc_t* arc;
    float planeNormal[2][2];
    float planeDist[2];
    bool narrow;
    bool fullCircle;
    float centroid[2];
    float radiusSq, heightSq, radiusMaxSq, heightMaxSq;
};

// The sector runs counter-clockwise from angle0 to angle1, and both normals point into it: for 0
// to 90 degrees they are (0, 1) and (1, 0), which makes the quadrant x >= 0, y >= 0 the inside.
void Path_ArcLimits(const badplace_arc_t* arc, float width, ArcLimits* l)
{
    // A range of a whole turn or more is the full cylinder, whatever form the width was brought to.
    l->fullCircle = arc->angle1 - arc->angle0 >= 360.0f;
    // A range of 0 to 360 can arrive here normalized to 0, which would put the centroid two thirds
    // of the radius off; with 360 the sine is about zero and the centroid falls on the origin.
    if (l->fullCircle)
        width = 360.0f;
    l->arc = arc;
    float forward[3], right[3];
    YawVectors(arc->angle0, forward, right);
    l->planeNormal[0][0] = -right[0];
    l->planeNormal[0][1] = -right[1];
    YawVectors(arc->angle1, forward, right);
    l->planeNormal[1][0] = right[0];
    l->planeNormal[1][1] = right[1];
    for (int i = 0; i < 2; ++i)
        l->planeDist[i] = l->planeNormal[i][0] * arc->origin[0] + l->planeNormal[i][1] * arc->origin[1];
    // Below 180 degrees the sector is the overlap of its two inner half planes, from 180 up it is
    // their union.
    l->narrow = width < 180.0f;
    // The centroid of a sector, 2 r sin(a) / (3 a) from its apex; a zero-width sector has its limit,
    // two thirds of the radius, in place of the division by zero.
    const float scale = width != 0.0f
                            ? arc->radius * sinf(width * PATH_PI / 360.0f) / width * 240.0f / PATH_PI
                            : arc->radius * 2.0f / 3.0f;
    YawVectors(arc->angle0 + width * 0.5f, forward, right);
    l->centroid[0] = arc->origin[0] + forward[0] * scale;
    l->centroid[1] = arc->origin[1] + forward[1] * scale;
    l->radiusSq = arc->radius * arc->radius;
    l->heightSq = arc->halfheight * arc->halfheight;
    // A node outside the arc can still have a link that reaches in, hence the margins: a radius of
    // 100 takes nodes nearer than 356 units.
    l->radiusMaxSq = (arc->radius + 256.0f) * (arc->radius + 256.0f);
    l->heightMaxSq = (arc->halfheight + 128.0f) * (arc->halfheight + 128.0f);
}

bool Path_BeyondArcLimits(const pathnode_t* n, const ArcLimits& l)
{
    const float* o = l.arc->origin;
    const float px = n->constant.vOrigin[0] - o[0], py = n->constant.vOrigin[1] - o[1];
    const float pz = n->constant.vOrigin[2] - o[2];
    return px * px + py * py >= l.radiusMaxSq || pz * pz >= l.heightMaxSq;
}

float Path_CentroidDistSq(const float* v, const ArcLimits& l)
{
    const float dx = v[0] - l.centroid[0], dy = v[1] - l.centroid[1];
    return dx * dx + dy * dy;
}

bool Path_InnerSide(const float* v, const ArcLimits& l, int plane)
{
    return v[0] * l.planeNormal[plane][0] + v[1] * l.planeNormal[plane][1] - l.planeDist[plane] >= 0.0f;
}

// Whether the link from n to m crosses the arc's volume (and leads toward its centroid).
bool Path_LinkCrossesArc(const pathnode_t* n, const pathnode_t* m, const ArcLimits& l)
{
    const float* a = n->constant.vOrigin;
    const float* b = m->constant.vOrigin;
    // A link that ends farther from the centroid than it starts leads out of the arc and stays
    // uncounted, so the way out of a bad place is not itself bad.
    if (Path_CentroidDistSq(b, l) > Path_CentroidDistSq(a, l))
        return false;
    const float* o = l.arc->origin;
    const float p[3] = {a[0] - o[0], a[1] - o[1], a[2] - o[2]};
    const float q[3] = {b[0] - o[0], b[1] - o[1], b[2] - o[2]};
    const float h = l.arc->halfheight;
    if ((p[2] >= h && q[2] >= h) || (p[2] <= -h && q[2] <= -h))
        return false;
    const float pLenSq = p[0] * p[0] + p[1] * p[1];
    const float qLenSq = q[0] * q[0] + q[1] * q[1];
    // With both ends outside the circle the link may still cut it. Its points are p + t * L, and a
    // distance of one radius gives A t^2 - 2 B t + C = 0. For p = (-200, 0), q = (200, 0) and
    // radius 100, B is 80000, A 160000, C 30000 and root 40000, so the link enters at t0 = 0.25
    // and leaves at t1 = 0.75.
    if (pLenSq > l.radiusSq && qLenSq > l.radiusSq)
    {
        const float L[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float B = -(L[0] * p[0] + L[1] * p[1]);
        // The link does not approach the axis. A vertical link also has B = 0, so A is not zero in
        // the divisions below.
        if (B <= 0.0f)
            return false;
        const float A = L[0] * L[0] + L[1] * L[1];
        const float C = pLenSq - l.radiusSq;
        const float D = B * B - A * C;
        if (D <= 0.0f)
            return false;
        const float root = sqrtf(D);
        const float t0 = (B - root) / A;
        if (t0 >= 1.0f)
            return false;
        const float z0 = p[2] + L[2] * t0;
        // The link enters the circle above or below the slab, so it has to reach the slab before
        // it leaves. With a half height of 50, heights 80 and 60 miss, while 80 and -80 hit
        // because the link passes through the slab in between.
        if (z0 * z0 > l.heightSq)
        {
            const float t1 = (B + root) / A;
            if (t1 >= 1.0f)
                return false;
            const float z1 = p[2] + L[2] * t1;
            if (z1 * z1 > l.heightSq && !(z0 * z1 < 0.0f))
                return false;
        }
    }
    if (l.fullCircle)
        return true;
    // Each edge needs one end on its inner side, and different ends may serve different edges: for
    // the 0 to 90 degree quadrant the link from (-50, 80) to (80, -50) passes and does cross it.
    const bool in0 = Path_InnerSide(a, l, 0) || Path_InnerSide(b, l, 0);
    const bool in1 = Path_InnerSide(a, l, 1) || Path_InnerSide(b, l, 1);
    return l.narrow ? in0 && in1 : in0 || in1;
}

void Path_UpdateArcLinksOfNode(pathnode_t* n, const ArcLimits& l, int teamflags, int delta)
{
    // Disconnected links are counted too, so their counters are right when they are connected
    // again.
    for (int k = 0; k < n->constant.totalLinkCount; ++k)
    {
        pathlink_s* link = &n->constant.Links[k];
        if (Path_LinkCrossesArc(n, Path_Node(link->nodeNum), l))
            Path_UpdateBadPlaceCountForLink(link, teamflags, delta);
    }
}

// The caller has to mark the first node and set its pNextOpen to null. The nodes reached stay
// chained through pNextOpen on every way out, and the caller needs that chain to take the marks
// back. With maxDepth 0 only the first node's links are tested.
void Path_CheckForInwardLinks(pathnode_t* first, int currDepth, int maxDepth, const ArcLimits& l,
                              int teamflags, int delta)
{
    // One level of the breadth-first walk at a time: the walk marks each node once, so it ends after at
    // most as many levels as there are nodes.
    while (first)
    {
        pathnode_t* last = nullptr;
        for (pathnode_t* n = first; n; n = n->transient.pNextOpen)
        {
            if (Path_BeyondArcLimits(n, l))
                return;
            Path_UpdateArcLinksOfNode(n, l, teamflags, delta);
            last = n;
        }
        if (currDepth == maxDepth)
            return;
        const int mark = level.iSearchFrame + 1;
        // New nodes go right after the level's last node, so the level itself stays as it was.
        for (pathnode_t* n = first;; n = n->transient.pNextOpen)
        {
            for (int k = 0; k < n->constant.totalLinkCount; ++k)
            {
                pathnode_t* m = Path_Node(n->constant.Links[k].nodeNum);
                // A mark above the level's frame means already queued, so cycles in the links do
                // not queue a node twice.
                if (m->transient.iSearchFrame > level.iSearchFrame)
                    continue;
                m->transient.iSearchFrame = mark;
                m->transient.pNextOpen = last->transient.pNextOpen;
                last->transient.pNextOpen = m;
            }
            if (n == last)
                break;
        }
        first = last->transient.pNextOpen;
        ++currDepth;
    }
}

void Path_SwapLinks(pathnode_t* node, int a, int b)
{
    std::swap(node->constant.Links[a], node->constant.Links[b]);
}
} // namespace

int Path_IsDynamicBlockingEntity(gentity_s* ent)
{
    return (ent->flags & 0x100) != 0;
}

// Record 0 is never handed out: it heads the ring of free records, and 0 also means no record in
// an entity's disconnectedLinks. A free ring whose head points to itself is therefore empty.
void Path_InitLinkInfoArray()
{
    for (int i = 0; i < PATH_LINK_INFO_COUNT; ++i)
    {
        g_path.pathLinkInfoArray[i].prev = (uint16_t)(i ? i - 1 : PATH_LINK_INFO_COUNT - 1);
        g_path.pathLinkInfoArray[i].next = (uint16_t)(i + 1 < PATH_LINK_INFO_COUNT ? i + 1 : 0);
    }
    g_path.pathLinkInfoArrayInited = 1;
}

void Path_DisconnectPath(pathnode_t* node, pathlink_s* link)
{
    if (!++link->disconnectCount)
        Scr_Error(SCRIPTINSTANCE_SERVER,
                  "too many disconnects on a single path link (overflow on disconnect count)", false);
    if (link->disconnectCount > 1)
        return;
    // The count drops first and is then the index of the last connected link, where the swap puts
    // the cut one. With 5 connected links and link 1 cut, the count becomes 4 and links 1 and 4
    // change places.
    --node->dynamic.wLinkCount;
    Path_SwapLinks(node, (int)(link - node->constant.Links), node->dynamic.wLinkCount);
}

void Path_DisconnectPath(gentity_s* ent, pathnode_t* node, pathlink_s* link)
{
    PathLinkInfo* info = g_path.pathLinkInfoArray;
    const uint16_t r = info[0].next;
    if (!r)
        Com_Error(ERR_DROP, "\x15Max number of disconnected paths exceeded");
    info[0].next = info[r].next;
    info[info[r].next].prev = 0;
    // The record is filled before the plain overload runs, since its swap can leave another link's
    // data behind the link pointer.
    info[r].from = (uint16_t)Path_ConvertNodeToIndex(node);
    info[r].to = link->nodeNum;
    if (!ent->disconnectedLinks)
    {
        ent->disconnectedLinks = r;
        info[r].prev = r;
        info[r].next = r;
    }
    else
    {
        const uint16_t h = ent->disconnectedLinks;
        info[r].prev = h;
        info[r].next = info[h].next;
        info[info[h].next].prev = r;
        info[h].next = r;
    }
    Path_DisconnectPath(node, link);
}

void Path_ConnectPath(pathnode_t* node, pathlink_s* link)
{
    const int index = (int)(link - node->constant.Links);
    // A link with no disconnection left has nothing to undo: counting on would wrap its count to 255.
    // Such a link belongs among the connected ones; one in the disconnected part (the overflowed count
    // of a link with 256 blockers) is moved back there.
    if (!link->disconnectCount)
    {
        if (index >= node->dynamic.wLinkCount)
        {
            Path_SwapLinks(node, index, node->dynamic.wLinkCount);
            ++node->dynamic.wLinkCount;
        }
        return;
    }
    if (--link->disconnectCount)
        return;
    // The reverse order of the disconnection: wLinkCount is now the index of the first
    // disconnected link, so the swap comes before the count grows.
    Path_SwapLinks(node, index, node->dynamic.wLinkCount);
    ++node->dynamic.wLinkCount;
}

void Path_ConnectPath(pathnode_t* node, unsigned int targetNodeNum)
{
    // The search starts at the disconnected part and stops at the first match, because connecting
    // it reorders the links.
    for (int k = node->dynamic.wLinkCount; k < node->constant.totalLinkCount; ++k)
    {
        if (node->constant.Links[k].nodeNum == targetNodeNum)
        {
            Path_ConnectPath(node, &node->constant.Links[k]);
            return;
        }
    }
}

void Path_DisconnectPathsForEntity(gentity_s* ent)
{
    // Undoing the entity's earlier cuts first keeps a repeated call from counting it twice on a
    // link. That call sets flag 0x400, so the flag is cleared after it.
    Path_ConnectPathsForEntity(ent);
    ent->flags &= ~0x400;
    ent->iDisconnectTime = level.time;
    float mins[3], maxs[3];
    for (int k = 0; k < 3; ++k)
    {
        mins[k] = ent->r.absmin[k] - dist_cutoff;
        maxs[k] = ent->r.absmax[k] + dist_cutoff;
    }
    for (unsigned int i = 0; i < g_path.actualNodeCount; ++i)
    {
        pathnode_t* node = Path_Node(i);
        const float* o = node->constant.vOrigin;
        const bool negotiation =
            node->constant.type == NODE_NEGOTIATION_BEGIN || node->constant.type == NODE_NEGOTIATION_END;
        if (!negotiation && (o[0] < mins[0] || o[0] > maxs[0] || o[1] < mins[1] || o[1] > maxs[1] ||
                             o[2] < mins[2] || o[2] > maxs[2]))
            continue;
        // Downward, because a cut swaps link k with the last connected link, which has been tested
        // by then. Counting up would bring an untested link to k and step past it.
        for (int k = node->constant.totalLinkCount - 1; k >= 0; --k)
        {
            pathlink_s* link = &node->constant.Links[k];
            if (SV_SightTraceToEntity(o, disconnectMins, disconnectMaxs,
                                      Path_Node(link->nodeNum)->constant.vOrigin, ent->s.number,
                                      DISCONNECT_TRACE_MASK))
                Path_DisconnectPath(ent, node, link);
        }
    }
}

// Splices the entity's whole ring onto the tail of the free ring, then connects each recorded
// link. With free records 5, 6 behind the head and entity records 3, 4, the free ring becomes 0,
// 5, 6, 3, 4.
void Path_ConnectPathsForEntity(gentity_s* ent)
{
    ent->flags |= 0x400;
    const uint16_t h = ent->disconnectedLinks;
    if (!h)
        return;
    ent->disconnectedLinks = 0;
    PathLinkInfo* info = g_path.pathLinkInfoArray;
    const uint16_t last = info[h].prev;
    const uint16_t freeLast = info[0].prev;
    info[last].next = 0;
    info[freeLast].next = h;
    info[0].prev = last;
    info[h].prev = freeLast;
    // The entity's ring has at most every record, so the walk ends within the array's size.
    uint16_t r = h;
    // The records are free by now but keep from and to, since connecting takes no record. The last
    // one's next is 0, which ends the walk.
    for (int guard = 0; r && guard < PATH_LINK_INFO_COUNT; ++guard, r = info[r].next)
        Path_ConnectPath(Path_Node(info[r].from), info[r].to);
}

// Writes each record as four 16-bit values, high byte first: 258 becomes the bytes 1 and 2.
// Neither a count nor the head index is written, so the reader needs disconnectedLinks set
// beforehand and stops when next returns to it.
void WriteEntityDisconnectedLinks(gentity_s* ent, SaveGame* save)
{
    const uint16_t first = ent->disconnectedLinks;
    if (!first)
        return;
    const PathLinkInfo* info = g_path.pathLinkInfoArray;
    uint16_t r = first;
    for (int guard = 0; guard < PATH_LINK_INFO_COUNT; ++guard)
    {
        const uint16_t fields[4] = {info[r].from, info[r].to, info[r].prev, info[r].next};
        uint8_t bytes[8];
        for (int k = 0; k < 4; ++k)
        {
            bytes[2 * k] = (uint8_t)(fields[k] >> 8);
            bytes[2 * k + 1] = (uint8_t)fields[k];
        }
        SaveMemory_SaveWrite(bytes, sizeof(bytes), save, true);
        r = info[r].next;
        if (r == first)
            return;
    }
}

void ReadEntityDisconnectedLinks(gentity_s* ent, SaveGame* save)
{
    const uint16_t first = ent->disconnectedLinks;
    if (!first)
        return;
    // Every number read names a record of the array, a spawned node and one of its links, and the ring
    // closes within the records there are: anything else is a bad save.
    if (first >= PATH_LINK_INFO_COUNT)
        Com_Error(ERR_DROP, "GAME_ERR_SAVEGAME_BAD");
    PathLinkInfo* info = g_path.pathLinkInfoArray;
    uint16_t r = first;
    for (int guard = 0; guard < PATH_LINK_INFO_COUNT - 1; ++guard)
    {
        uint8_t bytes[8];
        SaveMemory_LoadRead(bytes, sizeof(bytes), save, true);
        uint16_t fields[4];
        for (int k = 0; k < 4; ++k)
            fields[k] = (uint16_t)(bytes[2 * k] << 8 | bytes[2 * k + 1]);
        const uint16_t from = fields[0], to = fields[1], prev = fields[2], next = fields[3];
        if (from >= g_path.actualNodeCount || !prev || prev >= PATH_LINK_INFO_COUNT || !next ||
            next >= PATH_LINK_INFO_COUNT)
            Com_Error(ERR_DROP, "GAME_ERR_SAVEGAME_BAD");
        pathnode_t* node = Path_Node(from);
        pathlink_s* link = nullptr;
        for (int k = node->constant.totalLinkCount - 1; k >= 0 && !link; --k)
            if (node->constant.Links[k].nodeNum == to)
                link = &node->constant.Links[k];
        // At 255 one more would wrap the count to 0, and the link would pass for unblocked.
        if (!link || link->disconnectCount == 255)
            Com_Error(ERR_DROP, "GAME_ERR_SAVEGAME_BAD");
        ++link->disconnectCount;
        // Takes the record out of the ring it is in through its old neighbours, which has to
        // happen before prev and next are overwritten.
        info[info[r].prev].next = info[r].next;
        info[info[r].next].prev = info[r].prev;
        info[r] = {from, to, prev, next};
        r = next;
        if (r == first)
            return;
    }
    Com_Error(ERR_DROP, "GAME_ERR_SAVEGAME_BAD");
}

void Path_AutoDisconnectPaths()
{
    for (int i = 0; i < level.num_entities; ++i)
    {
        gentity_s* ent = &g_entities[i];
        if (ent->r.inuse && (ent->flags & 0x100) && (ent->flags & 0x200))
            Path_DisconnectPathsForEntity(ent);
    }
}

// One bit per team, so teamflags 5 changes teams 0 and 2. Counts are clamped to 0 and 255, so
// adding and removing cancel out only while neither meets a limit.
void Path_UpdateBadPlaceCountForLink(pathlink_s* link, int teamflags, int delta)
{
    for (int team = 0; team < 4; ++team)
    {
        if (!(teamflags & (1 << team)))
            continue;
        int count = link->ubBadPlaceCount[team] + delta;
        count = count < 0 ? 0 : count > 255 ? 255 : count;
        link->ubBadPlaceCount[team] = (uint8_t)count;
    }
}

// The links are found anew on each call, so removing a bad place takes the same arc and teams as
// adding it, with the opposite delta.
void Path_UpdateArcBadPlaceCount(badplace_arc_t* arc, int teamflags, int delta)
{
    float width = arc->angle1 - arc->angle0;
    // An arc across yaw 0, such as 350 to 10, gives -340 and becomes 20.
    if (width < 0.0f)
        width += 360.0f;
    ArcLimits l;
    Path_ArcLimits(arc, width, &l);
    for (unsigned int i = 0; i < g_path.actualNodeCount; ++i)
    {
        pathnode_t* n = Path_Node(i);
        if (!Path_BeyondArcLimits(n, l))
            Path_UpdateArcLinksOfNode(n, l, teamflags, delta);
    }
}

void Path_UpdateLimitedDepthArcBadPlaceCount(badplace_arc_t* arc, int teamflags, int delta, int depth)
{
    const float width = AngleNormalize360(arc->angle1 - arc->angle0);
    ArcLimits l;
    Path_ArcLimits(arc, width, &l);
    pathsort_t nodes[64];
    int count = 0;
    pathnode_t* start =
        Path_NearestNode(arc->origin, nodes, -2, arc->radius, &count, 64, NEAREST_NODE_DONT_DO_HEIGHT_CHECK);
    if (!count)
    {
        // No node near the apex: look again around the centroid with half the radius, and change
        // nothing if that is empty too.
        const float centroid[3] = {l.centroid[0], l.centroid[1], arc->origin[2]};
        start = Path_NearestNode(centroid, nodes, -2, arc->radius * 0.5f, &count, 64,
                                 NEAREST_NODE_DONT_DO_HEIGHT_CHECK);
        if (!count)
            return;
    }
    if (!start)
        start = nodes[0].node;
    static pathnode_t scratch;
    start->transient.pPrevOpen = &scratch;
    // The walk appends behind the last node's pNextOpen, so the chain has to start closed.
    start->transient.pNextOpen = nullptr;
    start->transient.iSearchFrame = level.iSearchFrame + 1;
    Path_CheckForInwardLinks(start, 0, depth, l, teamflags, delta);
    // Left one above the frame, the marks would hide these nodes from another walk in the same
    // frame.
    for (pathnode_t* n = start; n; n = n->transient.pNextOpen)
        n->transient.iSearchFrame = level.iSearchFrame;
}

void Path_UpdateBrushBadPlaceCount(gentity_s* brush, int teamflags, int delta)
{
    static uint8_t marks[PATH_MAX_NODES];
    std::memset(marks, 0, sizeof(marks));
    const float radius = RadiusFromBounds2D(brush->r.mins, brush->r.maxs);
    // The full height serves as the half height, so the cylinder covers the brush wherever between
    // its bottom and top the origin lies.
    const float height = brush->r.maxs[2] - brush->r.mins[2];
    static pathsort_t nodes[MAX_NODES_IN_BRUSH];
    const int count =
        Path_NodesInCylinder(brush->r.currentOrigin, radius, height, nodes, MAX_NODES_IN_BRUSH, -2);
    for (int i = 0; i < count; ++i)
    {
        const float* o = nodes[i].node->constant.vOrigin;
        if (SV_EntityContact(o, o, brush))
            marks[Path_ConvertNodeToIndex(nodes[i].node)] = 1;
    }
    for (unsigned int i = 0; i < g_path.actualNodeCount; ++i)
    {
        // Only links that enter the brush from outside count; those starting at an inside node
        // stay open, so the way out is not bad.
        if (marks[i])
            continue;
        pathnode_t* n = Path_Node(i);
        for (int k = 0; k < n->constant.totalLinkCount; ++k)
            if (marks[n->constant.Links[k].nodeNum])
                Path_UpdateBadPlaceCountForLink(&n->constant.Links[k], teamflags, delta);
    }
}

bool Path_IsNodeInArc(const pathnode_t* node, const float* origin, float radius, float angle0, float angle1,
                      float halfHeight)
{
    return IsPosInsideArc(node->constant.vOrigin, 15.0f, origin, radius, angle0, angle1, halfHeight);
}

bool Path_IsBadPlaceLink(unsigned int fromNodeNum, unsigned int toNodeNum, int team)
{
    // Counters exist for the four team indices only.
    if (team < 0 || team >= 4)
        return false;
    // No link between the two nodes gives false, just as a link without a bad place for the team
    // does.
    const pathnode_t* from = Path_Node(fromNodeNum);
    for (int k = 0; k < from->constant.totalLinkCount; ++k)
        if (from->constant.Links[k].nodeNum == toNodeNum)
            return from->constant.Links[k].ubBadPlaceCount[team] != 0;
    return false;
}
