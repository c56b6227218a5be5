// Walks of the node tree that do not trace: the leaf of a point, the leaves of a box or a moving sphere,
// point contents and visibility rows.
#include "collision/cm_local.h"

#include "core/q_angles.h"

// Descends the map's node tree to find leaves, then reads contents or visibility from what a leaf
// refers to. A child number of zero or more is another node, and a negative one is a leaf stored
// as -1 - leaf. A point follows one child per node, while a box or moving sphere can enter both
// and gathers leaves in a bounded list. Point contents go on from the leaf into its brush tree,
// which has its own layout and split rule. Everything is read from the shared cm record, so a map
// must be loaded first.
int CM_PointLeafnum_r(const float* p, int num)
{
    while (num >= 0)
    {
        const cNode_t* node = &cm.nodes[num];
        float d = CM_PlaneDistance(node->plane, p);
        // A point exactly on the plane goes to child 0.
        num = node->children[d >= 0.0f ? 0 : 1];
    }
    // Undoes the leaf encoding: -1 is leaf 0 and -6 is leaf 5.
    return -1 - num;
}

int CM_PointLeafnum(const float* p)
{
    return CM_PointLeafnum_r(p, 0);
}

void CM_StoreLeafs(leafList_s* ll, int nodenum)
{
    int leafnum = -1 - nodenum;
    // lastLeaf is updated before the room check, so it still advances once the list is full.
    // Leaves with cluster -1 are listed but never become lastLeaf.
    if (cm.leafs[leafnum].cluster != -1)
        ll->lastLeaf = leafnum;
    if (ll->count < ll->maxcount)
        ll->list[ll->count++] = (uint16_t)leafnum;
    else
        ll->overflowed = 1;
}

void CM_BoxLeafnums_r(leafList_s* ll, int nodenum)
{
    for (;;)
    {
        if (nodenum < 0)
        {
            CM_StoreLeafs(ll, nodenum);
            return;
        }
        const cNode_t* node = &cm.nodes[nodenum];
        const cplane_s* plane = node->plane;
        float d1;
        float d2;
        // Signbits above 7 mark a plane whose type names an axis, so the box's own bounds serve as
        // distances.
        if (plane->signbits <= 7)
        {
            d1 = 0.0f;
            d2 = 0.0f;
            for (int i = 0; i < 3; ++i)
            {
                // Picks the box corner furthest along the normal for d1 and the opposite one for
                // d2. For normal (0.6, -0.8, 0) with signbits 2 and a box from 0 to 10 on each
                // axis, d1 is 6 and d2 is -8.
                bool negative = (plane->signbits >> i) & 1;
                d1 += plane->normal[i] * (negative ? ll->bounds[0][i] : ll->bounds[1][i]);
                d2 += plane->normal[i] * (negative ? ll->bounds[1][i] : ll->bounds[0][i]);
            }
        }
        else
        {
            d1 = ll->bounds[1][plane->type];
            d2 = ll->bounds[0][plane->type];
        }
        // With dist 64, a box from 64 to 80 gives side 1 and enters child 0 only. Side 3 straddles
        // the plane and side 0 lies flat in it; both take the two children.
        int side = (d1 > plane->dist ? 1 : 0) + (d2 < plane->dist ? 2 : 0);
        if (side == 1)
            nodenum = node->children[0];
        else if (side == 2)
            nodenum = node->children[1];
        else
        {
            CM_BoxLeafnums_r(ll, node->children[0]);
            nodenum = node->children[1];
        }
    }
}

int CM_BoxLeafnums(const float* mins, const float* maxs, uint16_t* list, int listsize, int* lastLeaf)
{
    leafList_s ll;
    ll.count = 0;
    ll.maxcount = listsize;
    ll.overflowed = 0;
    ll.list = list;
    for (int i = 0; i < 3; ++i)
    {
        ll.bounds[0][i] = mins[i];
        ll.bounds[1][i] = maxs[i];
    }
    // Stays 0 for the caller when no leaf reached has a cluster.
    ll.lastLeaf = 0;
    CM_BoxLeafnums_r(&ll, 0);
    *lastLeaf = ll.lastLeaf;
    return ll.count;
}

void CM_SphereTrace(const float* p1In, const float* p2, float radius, int nodenum, leaves_t* leaves)
{
    // A copy, because the loop moves the start forward as it passes planes.
    float p1[3] = {p1In[0], p1In[1], p1In[2]};
    for (;;)
    {
        if (nodenum < 0)
        {
            // Once the list is full, further leaves are dropped without a sign to the caller.
            if (leaves->count < leaves->max_count)
                leaves->list[leaves->count++] = -1 - nodenum;
            return;
        }
        const cNode_t* node = &cm.nodes[nodenum];
        float t1 = CM_PlaneDistance(node->plane, p1);
        float t2 = CM_PlaneDistance(node->plane, p2);
        if ((t1 < t2 ? t1 : t2) >= radius)
        {
            nodenum = node->children[0];
            continue;
        }
        if ((t1 > t2 ? t1 : t2) <= -radius)
        {
            nodenum = node->children[1];
            continue;
        }
        float frac;
        float frac2;
        int side;
        float diff = t2 - t1;
        float absDiff = diff < 0.0f ? -diff : diff;
        if (absDiff > CM_PARALLEL_LIMIT)
        {
            float inv = 1.0f / absDiff;
            // s is the distance to the plane along the direction of travel. With t1 30, t2 -10 and
            // radius 5, frac is 35/40 = 0.875 and frac2 is 25/40 = 0.625: the two pieces overlap
            // while the sphere straddles the plane.
            float s = t2 >= t1 ? -t1 : t1;
            frac = inv * (s + radius);
            frac2 = inv * (s - radius);
            side = t2 >= t1 ? 1 : 0;
        }
        else
        {
            side = 0;
            frac = 1.0f;
            frac2 = 0.0f;
        }
        // The two culls above keep frac from falling below 0 and frac2 from rising above 1, so
        // each needs a clamp at one end only.
        if (frac > 1.0f)
            frac = 1.0f;
        float mid[3];
        for (int i = 0; i < 3; ++i)
            mid[i] = p1[i] + frac * (p2[i] - p1[i]);
        // The near piece must be walked before p1 moves, which also lists leaves in order along
        // the path.
        CM_SphereTrace(p1, mid, radius, node->children[side], leaves);
        if (frac2 < 0.0f)
            frac2 = 0.0f;
        for (int i = 0; i < 3; ++i)
            p1[i] = p1[i] + frac2 * (p2[i] - p1[i]);
        nodenum = node->children[1 - side];
    }
}

int CM_PointContentsLeafBrushNode_r(const float* p, const cLeafBrushNode_s* node)
{
    int contents = 0;
    for (;;)
    {
        // A positive count is a brush list and ends the walk; zero only splits; a negative count
        // splits and also has a subtree at the next node that applies to both sides.
        if (node->leafBrushCount > 0)
        {
            for (int i = 0; i < node->leafBrushCount; ++i)
            {
                const cbrush_t* brush = &cm.brushes[node->data.leaf.brushes[i]];
                bool inside = true;
                // Faces count as inside, here and for the side planes below.
                for (int k = 0; k < 3 && inside; ++k)
                    inside = !(p[k] < brush->mins[k] || p[k] > brush->maxs[k]);
                for (unsigned s = 0; s < brush->numsides && inside; ++s)
                {
                    const cplane_s* plane = brush->sides[s].plane;
                    inside = !(CM_Dot(p, plane->normal) > plane->dist);
                }
                if (inside)
                    contents |= brush->contents;
            }
            return contents;
        }
        if (node->leafBrushCount < 0)
            contents |= CM_PointContentsLeafBrushNode_r(p, node + 1);
        const cLeafBrushNodeChildren_t& children = node->data.children;
        // Offsets are relative to this node. Unlike in the node tree, a point on the split goes to
        // child 1.
        node += p[node->axis] <= children.dist ? children.childOffset[1] : children.childOffset[0];
    }
}

int CM_PointContents(const float* p, unsigned int model)
{
    const cLeaf_s* leaf;
    // Model 0 is the world, whose leaf must be searched for; other models carry their single leaf.
    if (model)
        leaf = &CM_ClipHandleToModel(model)->leaf;
    else
        leaf = &cm.leafs[CM_PointLeafnum(p)];
    if (!leaf->leafBrushNode)
        return 0;
    // Here a point on the leaf's bounds is outside, although a brush would accept it on a face.
    for (int i = 0; i < 3; ++i)
        if (p[i] <= leaf->mins[i] || p[i] >= leaf->maxs[i])
            return 0;
    return CM_PointContentsLeafBrushNode_r(p, &cm.leafbrushNodes[leaf->leafBrushNode]);
}

int CM_TransformedPointContents(const float* p, unsigned int model, const float* origin, const float* angles)
{
    float local[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
    if (angles[0] != 0.0f || angles[1] != 0.0f || angles[2] != 0.0f)
    {
        float axis[3][3];
        AnglesToAxis(angles, axis);
        // All three products need the unrotated offset, and local is overwritten as they are made.
        float v[3] = {local[0], local[1], local[2]};
        for (int i = 0; i < 3; ++i)
            local[i] = CM_Dot(v, axis[i]);
    }
    return CM_PointContents(local, model);
}

int CM_LeafCluster(int leafnum)
{
    return cm.leafs[leafnum].cluster;
}

const uint8_t* CM_ClusterPVS(int cluster)
{
    // Each cluster has a row of clusterBytes: with 32 bytes, cluster 3 starts at byte 96. Without
    // vised, every cluster shares the row at the start.
    if (cm.vised)
        return cm.visibility + (int64_t)cluster * cm.clusterBytes;
    return cm.visibility;
}
