// The world-sector tree: building it, linking and unlinking entities, and the area query.
#include "collision/cm_world.h"

#include "collision/cm_local.h"

#include "anim/xmodel_trace.h"
#include "collision/collision.h"
#include "core/com_print.h"
#include "server/sv_world_data.h"

#include <cstring>

// Keeps a binary tree of sectors over the world's x/y extent, so that area queries and traces skip
// entities far from them. Linking walks down from the root, stops where a box straddles the plane
// or no child exists, then may push list entries one level lower. The contents bits of linked
// things are ORed into the sectors on the way, and the queries prune on those masks. Links are
// 16-bit values in which 0 means none, so sector 0 stays an empty sentinel and sector 1 is the
// root. CM_ClearWorld has to run first, since it sets the bounds, the root plane and the free
// list.
cm_world_t cm_world;

namespace
{
// Pointer subtraction, so ent must be an element of sv.svEntities. The sector lists store this
// number plus one.
int CM_EntityNumber(const svEntity_s* ent)
{
    return (int)(ent - sv.svEntities);
}

// The axis a region splits on: y when its x size is at or below its y size.
uint16_t CM_SplitAxis(const float* mins, const float* maxs)
{
    // Only x and y are compared, so no sector ever splits on z.
    return maxs[0] - mins[0] <= maxs[1] - mins[1] ? 1 : 0;
}

// The child a box linked at a sector goes to, with the region narrowed to its half; -1 when it straddles.
int CM_LinkStep(uint16_t sector, const float* absmin, const float* absmax, float* mins, float* maxs)
{
    const worldTree_s& tree = cm_world.sectors[sector].tree;
    // Both tests are strict, so a box that touches the plane counts as straddling. With dist 100,
    // a box from 120 to 140 gives child 0 and raises mins to 100, while one from 100 to 140 gives
    // -1 and leaves the region alone.
    if (absmin[tree.axis] > tree.dist)
    {
        mins[tree.axis] = tree.dist;
        return 0;
    }
    if (absmax[tree.axis] < tree.dist)
    {
        maxs[tree.axis] = tree.dist;
        return 1;
    }
    return -1;
}

// Joins the entity's current contents with the model contents saved at its last link, matching the
// two sources CM_LinkEntity ORs into the masks.
int CM_EntityLinkContents(const svEntity_s* ent)
{
    return SV_GEntitySharedForSvEntity(ent)->contents | ent->linkcontents;
}
} // namespace

void CM_ClearWorld()
{
    // Clears first, because the bounds written next live in the same struct. Zeroing also leaves
    // the root without a parent, children or list entries.
    memset(&cm_world, 0, sizeof(cm_world));
    CM_ModelBounds(0, cm_world.mins, cm_world.maxs);
    // Free sectors are chained through tree.u, which holds the parent once a sector is in use. The
    // last one gets 0 to end the chain.
    for (int i = 2; i < CM_WORLD_SECTOR_COUNT; ++i)
        cm_world.sectors[i].tree.u = (uint16_t)(i + 1 < CM_WORLD_SECTOR_COUNT ? i + 1 : 0);
    cm_world.freeHead = 2;
    worldTree_s& root = cm_world.sectors[1].tree;
    root.axis = CM_SplitAxis(cm_world.mins, cm_world.maxs);
    root.dist = (cm_world.maxs[root.axis] + cm_world.mins[root.axis]) * 0.5f;
}

// The clear must come first: linking a model starts from the root plane and world bounds that it
// sets up.
void CM_LinkWorld()
{
    CM_ClearWorld();
    CM_LinkAllStaticModels();
}

// Takes a sector from the free list and sets its plane halfway along the longer of x and y.
// Returns 0 when the pool is empty or that side is no longer than CM_WORLD_SECTOR_MIN_SIZE, and
// callers then leave the entry where it is. On return tree.u still holds the old free link, so the
// caller must store the parent there.
uint16_t CM_AllocWorldSector(const float* mins, const float* maxs)
{
    if (!cm_world.freeHead)
        return 0;
    uint16_t axis = CM_SplitAxis(mins, maxs);
    if (maxs[axis] - mins[axis] <= CM_WORLD_SECTOR_MIN_SIZE)
        return 0;
    uint16_t sector = cm_world.freeHead;
    worldTree_s& tree = cm_world.sectors[sector].tree;
    cm_world.freeHead = tree.u;
    tree.axis = axis;
    tree.dist = (maxs[axis] + mins[axis]) * 0.5f;
    return sector;
}

// Inserts in ascending entity number and leaves the contents masks to the caller. The entity must
// not be in another list, because its single next link is overwritten.
void CM_AddEntityToNode(svEntity_s* ent, uint16_t sector)
{
    int number = CM_EntityNumber(ent);
    uint16_t* link = &cm_world.sectors[sector].contents.entities;
    // Stops at the first link whose entity is not below this one. Adding entity 5 to the links 3,
    // 8 (entities 2 and 7) stops at 8 and yields 3, 6, 8.
    while (*link && *link - 1 < number)
        link = &sv.svEntities[*link - 1].nextEntityInWorldSector;
    ent->nextEntityInWorldSector = *link;
    *link = (uint16_t)(number + 1);
    ent->worldSector = sector;
}

// Same ordered insert as for entities, with the next link kept in the model's writable part. The
// model's contents must be ORed into the mask separately.
void CM_AddStaticModelToNode(cStaticModel_s* model, uint16_t sector)
{
    int index = (int)(model - cm.staticModelList);
    uint16_t* link = &cm_world.sectors[sector].contents.staticModels;
    while (*link && *link - 1 < index)
        link = &cm.staticModelList[*link - 1].writable.nextModelInWorldSector;
    model->writable.nextModelInWorldSector = *link;
    *link = (uint16_t)(index + 1);
}

namespace
{
// The child on a side, made from the region when missing; 0 when none can be made.
uint16_t CM_SortNodeChild(uint16_t sector, int side, const float* mins, const float* maxs)
{
    uint16_t child = cm_world.sectors[sector].tree.child[side];
    if (child)
        return child;
    child = CM_AllocWorldSector(mins, maxs);
    if (!child)
        return 0;
    // Both directions are needed: queries go down through child, while CM_UnlinkEntity climbs
    // through tree.u.
    cm_world.sectors[sector].tree.child[side] = child;
    cm_world.sectors[child].tree.u = sector;
    return child;
}
} // namespace

// Moves entries that lie wholly on one side of the plane into that side's child, creating the
// child if needed. It goes down one level only and does not recurse, so the tree deepens step by
// step as more links arrive. Straddling entries, and those for which no child can be made, stay
// here.
void CM_SortNode(uint16_t sector, const float* mins, const float* maxs)
{
    worldSector_s& sec = cm_world.sectors[sector];
    uint16_t axis = sec.tree.axis;
    float dist = sec.tree.dist;
    uint16_t* link = &sec.contents.entities;
    while (*link)
    {
        svEntity_s* ent = &sv.svEntities[*link - 1];
        int side = ent->linkmin[axis] > dist ? 0 : ent->linkmax[axis] < dist ? 1 : -1;
        if (side < 0)
        {
            link = &ent->nextEntityInWorldSector;
            continue;
        }
        uint16_t child = CM_SortNodeChild(sector, side, mins, maxs);
        if (!child)
        {
            link = &ent->nextEntityInWorldSector;
            continue;
        }
        *link = ent->nextEntityInWorldSector;
        // The entity has to be out of this list by now, since the insert rewrites its next link.
        // link itself does not advance, because it already holds the following entry.
        CM_AddEntityToNode(ent, child);
        // The insert leaves the mask alone, and without these bits queries would skip the child
        // and miss the entity.
        cm_world.sectors[child].contents.contentsEntities |= CM_EntityLinkContents(ent);
    }
    link = &sec.contents.staticModels;
    while (*link)
    {
        cStaticModel_s* model = &cm.staticModelList[*link - 1];
        int side = model->absmin[axis] > dist ? 0 : model->absmax[axis] < dist ? 1 : -1;
        uint16_t child = side < 0 ? 0 : CM_SortNodeChild(sector, side, mins, maxs);
        if (!child)
        {
            link = &model->writable.nextModelInWorldSector;
            continue;
        }
        *link = model->writable.nextModelInWorldSector;
        CM_AddStaticModelToNode(model, child);
        cm_world.sectors[child].contents.contentsStaticModels |= XModelGetContents(model->xmodel);
    }
}

// Takes the entity out of its sector, returns sectors left empty to the free list, then rebuilds
// the entity masks up to the root. Does nothing when the entity is not linked.
void CM_UnlinkEntity(svEntity_s* ent)
{
    uint16_t sector = ent->worldSector;
    if (!sector)
        return;
    uint16_t self = (uint16_t)(CM_EntityNumber(ent) + 1);
    uint16_t* link = &cm_world.sectors[sector].contents.entities;
    while (*link && *link != self)
        link = &sv.svEntities[*link - 1].nextEntityInWorldSector;
    if (*link)
        *link = ent->nextEntityInWorldSector;
    ent->worldSector = 0;
    // Climbs while sectors have no entries and no children. If sector 7 under 4 loses its last
    // entity and 4 still has others, 7 is freed, its slot in 4 is cleared and the climb stops at
    // 4. The root has no parent, so it is never freed.
    for (;;)
    {
        worldSector_s& sec = cm_world.sectors[sector];
        if (sec.contents.entities || sec.contents.staticModels || sec.tree.child[0] || sec.tree.child[1])
            break;
        sec.contents.contentsEntities = 0;
        uint16_t parent = sec.tree.u;
        if (!parent)
            break;
        // tree.u now becomes the free link, which is why the parent was read beforehand.
        sec.tree.u = cm_world.freeHead;
        cm_world.freeHead = sector;
        worldTree_s& up = cm_world.sectors[parent].tree;
        for (int k = 0; k < 2; ++k)
            if (up.child[k] == sector)
                up.child[k] = 0;
        sector = parent;
    }
    // A mask cannot simply drop the entity's bits, as others may share them, so it is rebuilt from
    // both children and the local list. A missing child reads sector 0, whose mask is zero. Going
    // upwards means each parent sees a child mask that is already updated.
    while (sector)
    {
        worldSector_s& sec = cm_world.sectors[sector];
        int contents = cm_world.sectors[sec.tree.child[0]].contents.contentsEntities |
                       cm_world.sectors[sec.tree.child[1]].contents.contentsEntities;
        for (uint16_t e = sec.contents.entities; e; e = sv.svEntities[e - 1].nextEntityInWorldSector)
            contents |= CM_EntityLinkContents(&sv.svEntities[e - 1]);
        sec.contents.contentsEntities = contents;
        sector = sec.tree.u;
    }
}

// Places the entity by the given box, or unlinks it when its clip model has no brush or terrain
// contents. An entity that stays in its sector is not removed and inserted again; only its saved
// box and contents are refreshed.
void CM_LinkEntity(svEntity_s* ent, const float* absmin, const float* absmax, unsigned int clipHandle)
{
    const cmodel_t* cmod = CM_ClipHandleToModel(clipHandle);
    int contents = cmod->leaf.brushContents | cmod->leaf.terrainContents;
    if (!contents)
    {
        CM_UnlinkEntity(ent);
        return;
    }
    const entityShared_t* shared = SV_GEntitySharedForSvEntity(ent);
    // Runs at most twice. Unlinking may free sectors on the path just walked and rebuild masks
    // without the bits just added, so the descent starts over; by then worldSector is 0 and the
    // unlink branch cannot be taken again.
    for (;;)
    {
        float mins[3];
        float maxs[3];
        memcpy(mins, cm_world.mins, sizeof(mins));
        memcpy(maxs, cm_world.maxs, sizeof(maxs));
        uint16_t sector = 1;
        for (;;)
        {
            worldSector_s& sec = cm_world.sectors[sector];
            sec.contents.contentsEntities |= shared->contents | contents;
            int side = CM_LinkStep(sector, absmin, absmax, mins, maxs);
            if (side < 0)
            {
                // The second test asks whether any old contents bit has vanished. Going from 3 to
                // 1 loses bit 2, which ORing cannot remove from the masks, so that case needs an
                // unlink. Gained bits were already added on the way down.
                if (ent->worldSector == sector && !(ent->linkcontents & ~contents))
                {
                    ent->linkcontents = contents;
                    memcpy(ent->linkmin, absmin, sizeof(ent->linkmin));
                    memcpy(ent->linkmax, absmax, sizeof(ent->linkmax));
                    return;
                }
                break;
            }
            if (!sec.tree.child[side])
                break;
            sector = sec.tree.child[side];
        }
        if (ent->worldSector && (ent->worldSector != sector || (ent->linkcontents & ~contents)))
        {
            CM_UnlinkEntity(ent);
            continue;
        }
        if (!ent->worldSector)
            CM_AddEntityToNode(ent, sector);
        // The box and contents must be stored before CM_SortNode, which reads them to choose a
        // side and to fill the child's mask.
        ent->linkcontents = contents;
        memcpy(ent->linkmin, absmin, sizeof(ent->linkmin));
        memcpy(ent->linkmax, absmax, sizeof(ent->linkmax));
        CM_SortNode(sector, mins, maxs);
        return;
    }
}

// Descends like CM_LinkEntity but without any check for an earlier link, so a model must be linked
// once per cleared tree.
void CM_LinkStaticModel(cStaticModel_s* model)
{
    int contents = XModelGetContents(model->xmodel);
    float mins[3];
    float maxs[3];
    memcpy(mins, cm_world.mins, sizeof(mins));
    memcpy(maxs, cm_world.maxs, sizeof(maxs));
    uint16_t sector = 1;
    for (;;)
    {
        worldSector_s& sec = cm_world.sectors[sector];
        sec.contents.contentsStaticModels |= contents;
        int side = CM_LinkStep(sector, model->absmin, model->absmax, mins, maxs);
        if (side < 0 || !sec.tree.child[side])
            break;
        sector = sec.tree.child[side];
    }
    CM_AddStaticModelToNode(model, sector);
    CM_SortNode(sector, mins, maxs);
}

void CM_LinkAllStaticModels()
{
    // Models without contents are left out, as no contents mask could ever match them.
    for (unsigned i = 0; i < cm.numStaticModels; ++i)
        if (XModelGetContents(cm.staticModelList[i].xmodel))
            CM_LinkStaticModel(&cm.staticModelList[i]);
}

void CM_GetWorldBounds(float* mins, float* maxs)
{
    memcpy(mins, cm_world.mins, sizeof(cm_world.mins));
    memcpy(maxs, cm_world.maxs, sizeof(cm_world.maxs));
}

namespace
{
// One instance is shared by the whole recursion, so count runs on across sectors.
struct areaParms_t
{
    const float* mins;
    const float* maxs;
    int* list;
    int count;
    int maxcount;
    int contentmask;
};

void CM_AreaEntities_r(areaParms_t* ap, uint16_t sector)
{
    const worldSector_s& sec = cm_world.sectors[sector];
    // Also ends the recursion: a missing child is sector 0, whose mask is zero.
    if (!(sec.contents.contentsEntities & ap->contentmask))
        return;
    for (uint16_t e = sec.contents.entities; e; e = sv.svEntities[e - 1].nextEntityInWorldSector)
    {
        const entityShared_t* shared = SV_GEntitySharedForSvEntity(&sv.svEntities[e - 1]);
        if (!(shared->contents & ap->contentmask))
            continue;
        bool overlaps = true;
        // Uses the entity's current bounds, not the box saved at link time. Boxes that merely
        // touch count as overlapping.
        for (int i = 0; i < 3; ++i)
            overlaps = overlaps && shared->absmin[i] <= ap->maxs[i] && shared->absmax[i] >= ap->mins[i];
        if (!overlaps)
            continue;
        // Reached only when a further match turns up after the list is full, so exactly maxcount
        // matches print nothing. The return leaves this sector alone; callers up the recursion
        // carry on, but count cannot grow past maxcount.
        if (ap->count == ap->maxcount)
        {
            Com_DPrintf(16, "CM_AreaEntities: MAXCOUNT\n");
            return;
        }
        ap->list[ap->count++] = e - 1;
    }
    uint16_t axis = sec.tree.axis;
    float dist = sec.tree.dist;
    // Children hold only boxes strictly off the plane, so a query that just touches it needs one
    // side. With dist 100, a query from 100 to 150 visits child 0 only.
    if (ap->maxs[axis] > dist)
    {
        if (ap->mins[axis] < dist)
        {
            CM_AreaEntities_r(ap, sec.tree.child[0]);
            CM_AreaEntities_r(ap, sec.tree.child[1]);
        }
        else
            CM_AreaEntities_r(ap, sec.tree.child[0]);
    }
    else if (ap->mins[axis] < dist)
        CM_AreaEntities_r(ap, sec.tree.child[1]);
}
} // namespace

// Writes entity numbers to list, at most maxcount of them, and returns how many were written.
int CM_AreaEntities(const float* mins, const float* maxs, int* list, int maxcount, int contentmask)
{
    areaParms_t ap = {mins, maxs, list, 0, maxcount, contentmask};
    CM_AreaEntities_r(&ap, 1);
    return ap.count;
}

namespace
{
// How a moving box's piece splits at a sector: the start's side up to frac, the other from frac2.
void CM_WorldSplit(float t1, float t2, float offset, int* side, float* frac, float* frac2)
{
    // No movement along this axis: both sides get the whole piece, and the division below is
    // avoided.
    if (t2 - t1 == 0.0f)
    {
        *side = 0;
        *frac = 1.0f;
        *frac2 = 0.0f;
        return;
    }
    // With t1 10, t2 -10 and offset 2, side is 0, frac is 12/20 = 0.6 and frac2 is 8/20 = 0.4. The
    // pieces overlap because the box touches both sides while within offset of the plane. Near an
    // end the values can leave 0 to 1, so callers clamp them.
    float inv = 1.0f / (t2 - t1 < 0.0f ? t1 - t2 : t2 - t1);
    float s = t2 >= t1 ? -t1 : t1;
    *frac2 = inv * (s - offset);
    *frac = inv * (s + offset);
    *side = t2 >= t1 ? 1 : 0;
}

// Recurses into the side the piece starts on and loops for the other. The fourth component of each
// point is the trace fraction there, interpolated along with the position.
void CM_ClipMoveToEntities_r(moveclip_t* clip, uint16_t sector, const float* p1In, const float* p2,
                             trace_t* trace)
{
    float p1[4] = {p1In[0], p1In[1], p1In[2], p1In[3]};
    while (sector)
    {
        const worldSector_s& sec = cm_world.sectors[sector];
        if (!(sec.contents.contentsEntities & clip->contentmask))
            return;
        for (uint16_t e = sec.contents.entities; e;)
        {
            svEntity_s* ent = &sv.svEntities[e - 1];
            // The next link is read before the call, so the walk does not depend on ent
            // afterwards.
            e = ent->nextEntityInWorldSector;
            if (ent->linkcontents & clip->contentmask)
                SV_ClipMoveToEntity(clip, ent, trace);
        }
        uint16_t axis = sec.tree.axis;
        float offset = clip->outerSize[axis];
        float t1 = p1[axis] - sec.tree.dist;
        float t2 = p2[axis] - sec.tree.dist;
        // The plane is widened by the moving box's size on this axis. With offset 16, distances 20
        // and 40 need only child 0, while 10 and 40 need both children.
        if (CM_Min(t1, t2) >= offset)
        {
            sector = sec.tree.child[0];
            continue;
        }
        if (CM_Max(t1, t2) <= -offset)
        {
            sector = sec.tree.child[1];
            continue;
        }
        // A hit at or before this piece's start has already been found, so nothing further along
        // can be nearer.
        if (trace->fraction <= p1[3])
            return;
        int side;
        float frac;
        float frac2;
        CM_WorldSplit(t1, t2, offset, &side, &frac, &frac2);
        float mid[4];
        CM_Lerp(p1, p2, CM_Min(frac, 1.0f), mid, 4);
        CM_ClipMoveToEntities_r(clip, sec.tree.child[side], p1, mid, trace);
        // Overwrites p1 in place, so it must follow the near-side recursion that still reads the
        // old start.
        CM_Lerp(p1, p2, CM_Max(frac2, 0.0f), p1, 4);
        sector = sec.tree.child[1 - side];
    }
}

// Same walk as CM_ClipMoveToEntities_r, but the first nonzero result ends it, so no fraction is
// carried.
int CM_ClipSightTraceToEntities_r(sightclip_t* clip, uint16_t sector, const float* p1In, const float* p2)
{
    float p1[3] = {p1In[0], p1In[1], p1In[2]};
    while (sector)
    {
        const worldSector_s& sec = cm_world.sectors[sector];
        if (!(sec.contents.contentsEntities & clip->contentmask))
            return 0;
        for (uint16_t e = sec.contents.entities; e;)
        {
            svEntity_s* ent = &sv.svEntities[e - 1];
            e = ent->nextEntityInWorldSector;
            int hit = SV_ClipSightToEntity(clip, ent);
            if (hit)
                return hit;
        }
        uint16_t axis = sec.tree.axis;
        float offset = clip->outerSize[axis];
        float t1 = p1[axis] - sec.tree.dist;
        float t2 = p2[axis] - sec.tree.dist;
        if (CM_Min(t1, t2) >= offset)
        {
            sector = sec.tree.child[0];
            continue;
        }
        if (CM_Max(t1, t2) <= -offset)
        {
            sector = sec.tree.child[1];
            continue;
        }
        int side;
        float frac;
        float frac2;
        CM_WorldSplit(t1, t2, offset, &side, &frac, &frac2);
        float mid[3];
        CM_Lerp(p1, p2, CM_Min(frac, 1.0f), mid, 3);
        int hit = CM_ClipSightTraceToEntities_r(clip, sec.tree.child[side], p1, mid);
        if (hit)
            return hit;
        CM_Lerp(p1, p2, CM_Max(frac2, 0.0f), p1, 3);
        sector = sec.tree.child[1 - side];
    }
    return 0;
}

void CM_PointTraceToEntities_r(pointtrace_t* clip, uint16_t sector, const float* p1In, const float* p2In,
                               trace_t* trace)
{
    float p1[4] = {p1In[0], p1In[1], p1In[2], p1In[3]};
    float p2[4] = {p2In[0], p2In[1], p2In[2], p2In[3]};
    while (sector)
    {
        const worldSector_s& sec = cm_world.sectors[sector];
        if (!(sec.contents.contentsEntities & clip->contentmask))
            return;
        for (uint16_t e = sec.contents.entities; e;)
        {
            svEntity_s* ent = &sv.svEntities[e - 1];
            e = ent->nextEntityInWorldSector;
            SV_PointTraceToEntity(clip, ent, trace);
        }
        uint16_t axis = sec.tree.axis;
        float t1 = p1[axis] - sec.tree.dist;
        float t2 = p2[axis] - sec.tree.dist;
        // True also when an end lies exactly on the plane, so past this point the distances have
        // opposite signs and t1 - t2 cannot be zero.
        if (t1 * t2 >= 0.0f)
        {
            sector = sec.tree.child[CM_Min(t1, t2) >= 0.0f ? 0 : 1];
            continue;
        }
        if (trace->fraction <= p1[3])
            return;
        // For t1 30 and t2 -10 this is 30/40 = 0.75. A point has no width, so the two pieces meet
        // at mid without overlapping.
        float frac = t1 / (t1 - t2);
        float mid[4];
        CM_Lerp(p1, p2, frac, mid, 4);
        int side = t2 >= 0.0f ? 1 : 0;
        CM_PointTraceToEntities_r(clip, sec.tree.child[side], p1, mid, trace);
        memcpy(p1, mid, sizeof(p1));
        sector = sec.tree.child[1 - side];
    }
}

// Searches the children before this sector's own entities, near side first, and returns the first
// nonzero result.
int CM_PointSightTraceToEntities_r(sightpointtrace_t* clip, uint16_t sector, const float* p1, const float* p2)
{
    if (!sector)
        return 0;
    const worldSector_s& sec = cm_world.sectors[sector];
    if (!(sec.contents.contentsEntities & clip->contentmask))
        return 0;
    uint16_t axis = sec.tree.axis;
    float t1 = p1[axis] - sec.tree.dist;
    float t2 = p2[axis] - sec.tree.dist;
    int hit;
    if (t1 * t2 >= 0.0f)
        hit = CM_PointSightTraceToEntities_r(clip, sec.tree.child[CM_Min(t1, t2) >= 0.0f ? 0 : 1], p1, p2);
    else
    {
        float mid[3];
        CM_Lerp(p1, p2, t1 / (t1 - t2), mid, 3);
        int side = t2 >= 0.0f ? 1 : 0;
        hit = CM_PointSightTraceToEntities_r(clip, sec.tree.child[side], p1, mid);
        if (!hit)
            hit = CM_PointSightTraceToEntities_r(clip, sec.tree.child[1 - side], mid, p2);
    }
    if (hit)
        return hit;
    for (uint16_t e = sec.contents.entities; e;)
    {
        svEntity_s* ent = &sv.svEntities[e - 1];
        e = ent->nextEntityInWorldSector;
        hit = SV_PointSightTraceToEntity(clip, ent);
        if (hit)
            return hit;
    }
    return 0;
}
} // namespace

void CM_ClipMoveToEntities(moveclip_t* clip, trace_t* trace)
{
    float p1[4] = {clip->extents.start[0], clip->extents.start[1], clip->extents.start[2], 0.0f};
    // The end point carries the fraction held on entry, so pieces are measured against hits found
    // before this call.
    float p2[4] = {clip->extents.end[0], clip->extents.end[1], clip->extents.end[2], trace->fraction};
    CM_ClipMoveToEntities_r(clip, 1, p1, p2, trace);
}

int CM_ClipSightTraceToEntities(sightclip_t* clip)
{
    return CM_ClipSightTraceToEntities_r(clip, 1, clip->start, clip->end);
}

void CM_PointTraceToEntities(pointtrace_t* clip, trace_t* trace)
{
    float p1[4] = {clip->extents.start[0], clip->extents.start[1], clip->extents.start[2], 0.0f};
    float p2[4] = {clip->extents.end[0], clip->extents.end[1], clip->extents.end[2], trace->fraction};
    CM_PointTraceToEntities_r(clip, 1, p1, p2, trace);
}

int CM_PointSightTraceToEntities(sightpointtrace_t* clip)
{
    return CM_PointSightTraceToEntities_r(clip, 1, clip->start, clip->end);
}
