// The client's collision world: the sector tree of client entities, their bounds and contents, and the
// traces, area queries and water heights that meet the world first and then the linked entities.
#include "cgame/cg_world.h"

#include "cgame/cg_pose.h"

#include "anim/dobj.h"
#include "bgame/bg_public.h"
#include "cgame/cg_main_services.h"
#include "cgame/cg_predict.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/q_math.h"
#include "game/g_trace.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

// Keeps one tree of sectors per local client, each sector halving its region in x or y, and files
// every linked entity in a sector whose region holds it or whose split plane it crosses. Linking
// walks down from the root, stores the entity's bounds in its node and sorts the sector so that
// entities move down as far as they fit; unlinking gives empty sectors back to a free list. Traces
// run against the world first and then walk the same tree, each hit shortening the fraction that
// later entities must beat. CG_ClearEntityCollWorld has to run before anything is linked.
CgEntCollWorld cgEntCollWorld[CG_MAX_LOCAL_CLIENTS];
// One node per entity number, outside the sectors. The links in the nodes and in a sector's head
// hold the entity number plus 1, so that 0 can mean the end of a list.
CgEntCollNode cgEntCollNodes[CG_MAX_LOCAL_CLIENTS][CG_MAX_ENTITY_NUMBERS];
// Selects the world for the traces and area queries, which take no client number of their own. The
// link and unlink functions are told their client and do not read it, so the two must agree when a
// query is to see what was just linked.
int cgCollWorldLocalClientNum;

namespace
{
// A solid field with this value means that index.brushmodel names a brush model; another non-zero
// value is a box packed into three bytes.
constexpr int BRUSH_MODEL_SOLID = 0xFFFFFF;
constexpr int EF_NONSOLID_BMODEL = 0x1;
constexpr int SURF_TYPE_FLESH = 7;
// Stands in the bone index of a hit that came from a brush or box and not from a skeleton.
constexpr uint16_t NO_BONE = 254;
// Sector 0 is kept out of use, because 0 means none in child, parent and free-list links.
constexpr uint16_t ROOT_SECTOR = 1;
const float kZero[3] = {0.0f, 0.0f, 0.0f};
// Fixed box that line traces test for characters in place of the model's bounds; the larger pair
// below serves ragdolls.
const float actorLocationalMins[3] = {-36.0f, -36.0f, -10.0f};
const float actorLocationalMaxs[3] = {36.0f, 36.0f, 72.0f};
const float actorLocationalMinsBig[3] = {-54.0f, -54.0f, -32.0f};
const float actorLocationalMaxsBig[3] = {54.0f, 54.0f, 72.0f};

bool ValidEntity(int entIndex)
{
    return entIndex >= 0 && entIndex < CG_MAX_ENTITY_NUMBERS;
}

// Does no range check: callers pass a number that is already known to be valid, or one read from a
// list.
CgEntCollNode& Node(int localClientNum, int entIndex)
{
    return cgEntCollNodes[localClientNum][entIndex];
}

// The world and its local client's entities that the traces and area queries use.
CgEntCollWorld& TraceWorld()
{
    return cgEntCollWorld[cgCollWorldLocalClientNum];
}

// The axis a region splits on: y when its x size is not greater than its y size.
uint16_t SplitAxis(const float* mins, const float* maxs)
{
    return maxs[0] - mins[0] <= maxs[1] - mins[1] ? 1 : 0;
}

bool IsCharacterType(int eType)
{
    return eType == ET_PLAYER || eType == ET_PLAYER_CORPSE || eType == ET_ACTOR || eType == ET_ACTOR_CORPSE;
}

// The fourth component travels with the position and is used to give up on segments that start
// beyond the best hit. Each component is read before it is written, so out may be the same array
// as from.
void Lerp4(const float* from, const float* to, float frac, float* out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = from[i] + frac * (to[i] - from[i]);
}

// Serves both to place a local box at an origin and to grow a box by the size of a moving one; out
// may be the same array as base.
void AddBox(const float* base, const float* offset, float* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = base[i] + offset[i];
}

// Touching faces count.
bool BoxesTouch(const float* aMins, const float* aMaxs, const float* bMins, const float* bMaxs)
{
    for (int i = 0; i < 3; ++i)
        if (aMaxs[i] < bMins[i] || aMins[i] > bMaxs[i])
            return false;
    return true;
}

// A sector's list bounds with no entity in them.
void EmptyListBounds(CgEntCollSector& sec)
{
    for (int i = 0; i < 2; ++i)
    {
        // The bounds are inverted, so the first entity taken in replaces them whole, and an empty
        // list fails the overlap test of the area query.
        sec.listMins[i] = FLT_MAX;
        sec.listMaxs[i] = -FLT_MAX;
    }
    sec.listUnmodelled = 0;
}

// Takes in one more entity of the sector's list, with the bounds of its link.
void GrowListBounds(CgEntCollSector& sec, const CgEntCollNode& node)
{
    // Bounds that are not the model's cannot rule an entity out, so such an entity is only
    // counted. A count above 0 makes area queries look through the list whatever its bounds say.
    if (!node.linkedByModel)
    {
        ++sec.listUnmodelled;
        return;
    }
    for (int i = 0; i < 2; ++i)
    {
        sec.listMins[i] = std::min(sec.listMins[i], node.linkMins[i]);
        sec.listMaxs[i] = std::max(sec.listMaxs[i], node.linkMaxs[i]);
    }
}

// After an entity left the list or changed its bounds in place.
void RecomputeListBounds(int localClientNum, uint16_t sector)
{
    CgEntCollSector& sec = cgEntCollWorld[localClientNum].sectors[sector];
    // Bounds can only grow by adding entities, so a smaller box is found by starting empty and
    // going through the whole list again.
    EmptyListBounds(sec);
    for (uint16_t e = sec.entListHead; e; e = Node(localClientNum, e - 1).nextEntInSector)
        GrowListBounds(sec, Node(localClientNum, e - 1));
}

// Takes the entity out of its sector's list; the caller clears the node's sector.
void RemoveFromList(int localClientNum, int entIndex, uint16_t sector)
{
    const uint16_t self = static_cast<uint16_t>(entIndex + 1);
    uint16_t* link = &cgEntCollWorld[localClientNum].sectors[sector].entListHead;
    // link points at the field that refers to the entity, either the sector's head or the previous
    // node's link, so the first entry needs no case of its own. An entity that is not in the list
    // leaves it unchanged.
    while (*link && *link != self)
        link = &Node(localClientNum, *link - 1).nextEntInSector;
    if (*link)
        *link = Node(localClientNum, entIndex).nextEntInSector;
}

// The child on a side, made to split its own region (mins, maxs) when missing; 0 when none can be made.
uint16_t SortChild(int localClientNum, uint16_t sector, int side, const float* mins, const float* maxs)
{
    CgEntCollWorld& world = cgEntCollWorld[localClientNum];
    uint16_t child = world.sectors[sector].tree.child[side];
    if (child)
        return child;
    // Fails when the free list is empty or the region is too small to split; the entity then stays
    // in the parent sector, where it is still found.
    child = CG_AllocEntityCollSector(localClientNum, mins, maxs);
    if (!child)
        return 0;
    world.sectors[sector].tree.child[side] = child;
    // While a sector is in use, tree.u is its parent; while it is free, the same field is the next
    // free sector. The allocation leaves the old free link there, so it must be replaced here.
    world.sectors[child].tree.u = sector;
    return child;
}
} // namespace

// ---- the sector tree ---------------------------------------------------------------------------------

void CG_ClearEntityCollWorld(int localClientNum)
{
    CgEntCollWorld& world = cgEntCollWorld[localClientNum];
    // Everything linked is forgotten at once, without unlinking. The zeroes also give the root no
    // parent, no children and an empty list.
    std::memset(&world, 0, sizeof(world));
    std::memset(cgEntCollNodes[localClientNum], 0, sizeof(cgEntCollNodes[localClientNum]));
    CM_ModelBounds(0, world.mins, world.maxs);
    // Chains sectors 2 and up into the free list, the last one ending in 0. Sector 0 means none
    // and sector 1 is the root, so neither may be handed out.
    for (int i = 2; i < CG_COLL_SECTOR_COUNT; ++i)
        world.sectors[i].tree.u = static_cast<uint16_t>(i + 1 < CG_COLL_SECTOR_COUNT ? i + 1 : 0);
    // Zeroed bounds would be a point at the map's origin and not an empty box, hence this pass
    // after the clearing.
    for (CgEntCollSector& sec : world.sectors)
        EmptyListBounds(sec);
    world.freeHead = 2;
    CgEntCollTree& root = world.sectors[ROOT_SECTOR].tree;
    root.axis = SplitAxis(world.mins, world.maxs);
    // The root splits the world through the middle of its longer side: a world from -4096 to 4096
    // in x and from -2048 to 2048 in y is split on x at 0.
    root.dist = 0.5f * (world.mins[root.axis] + world.maxs[root.axis]);
}

// Takes a sector from the free list and sets its split, but does not join it to the tree: the
// caller has to set the parent and the parent's child link. Returns 0, with the free list
// untouched, when it can give none. The children and the entity list are not cleared here; that
// holds because the unlink frees a sector only when both are empty.
uint16_t CG_AllocEntityCollSector(int localClientNum, const float* mins, const float* maxs)
{
    CgEntCollWorld& world = cgEntCollWorld[localClientNum];
    if (!world.freeHead)
        return 0;
    const uint16_t axis = SplitAxis(mins, maxs);
    // SplitAxis picks the longer side, or y when they are equal, so this limit on the longer side
    // also ends the recursion of the sort.
    if (maxs[axis] - mins[axis] <= CG_COLL_SECTOR_MIN_SIZE)
        return 0;
    const uint16_t sector = world.freeHead;
    CgEntCollTree& tree = world.sectors[sector].tree;
    world.freeHead = tree.u;
    tree.axis = axis;
    tree.dist = 0.5f * (mins[axis] + maxs[axis]);
    EmptyListBounds(world.sectors[sector]);
    return sector;
}

// The entity must be in no list, and its node must already hold its bounds and the linkedByModel
// flag, because the list bounds are grown from them at the end.
void CG_AddEntityToCollSector(int localClientNum, int entIndex, uint16_t sectorIndex)
{
    CgEntCollSector& sec = cgEntCollWorld[localClientNum].sectors[sectorIndex];
    uint16_t* link = &sec.entListHead;
    // Lists stay in rising order of entity number. Adding 5 to a list of 3 and 9 steps past 3,
    // stops at the link to 9 and puts 5 between them, so the order of testing within a sector does
    // not depend on the order of linking.
    while (*link && *link - 1 < entIndex)
        link = &Node(localClientNum, *link - 1).nextEntInSector;
    CgEntCollNode& node = Node(localClientNum, entIndex);
    node.nextEntInSector = *link;
    *link = static_cast<uint16_t>(entIndex + 1);
    node.sector = sectorIndex;
    GrowListBounds(sec, node);
}

// Pushes entities that lie wholly on one side of the split into that side's child, and then does
// the same in each child that received one. mins and maxs must be the region of this very sector,
// since the children's splits are worked out from them.
void CG_SortEntityCollSector(int localClientNum, uint16_t sectorIndex, const float* mins, const float* maxs)
{
    CgEntCollSector& sec = cgEntCollWorld[localClientNum].sectors[sectorIndex];
    const uint16_t axis = sec.tree.axis;
    const float dist = sec.tree.dist;
    // Each child covers its own half of the region and splits that half: a child made from the whole
    // region would repeat this sector's split and divide nothing.
    float childMins[2][2] = {{mins[0], mins[1]}, {mins[0], mins[1]}};
    float childMaxs[2][2] = {{maxs[0], maxs[1]}, {maxs[0], maxs[1]}};
    // Child 0 is the half above the split and child 1 the half below. A region from 0 to 1024 in x
    // split at 512 gives child 0 the part from 512 to 1024.
    childMins[0][axis] = dist;
    childMaxs[1][axis] = dist;
    bool moved[2] = {false, false};
    uint16_t* link = &sec.entListHead;
    while (*link)
    {
        const int entIndex = *link - 1;
        CgEntCollNode& node = Node(localClientNum, entIndex);
        // Both tests are strict: an entity that only touches the split plane stays here. The
        // traces and area queries count on this when they leave out a child.
        const int side = node.linkMins[axis] > dist ? 0 : node.linkMaxs[axis] < dist ? 1 : -1;
        const uint16_t child =
            side < 0 ? 0 : SortChild(localClientNum, sectorIndex, side, childMins[side], childMaxs[side]);
        if (!child)
        {
            // An entity that stays moves link on to its own field. One that leaves has its
            // successor written into the same field, so link must stand still there or the
            // successor would be skipped.
            link = &node.nextEntInSector;
            continue;
        }
        *link = node.nextEntInSector;
        // Adding overwrites the node's next link, so the entity has to be taken out of this list
        // before.
        CG_AddEntityToCollSector(localClientNum, entIndex, child);
        moved[side] = true;
    }
    // The entities that left may have been the ones that stretched this list's bounds.
    if (moved[0] || moved[1])
        RecomputeListBounds(localClientNum, sectorIndex);
    // What went down goes on down: an entity left above the deepest sector it fits in is tested by
    // every query and trace that passes through the higher one.
    for (int side = 0; side < 2; ++side)
        if (moved[side])
            CG_SortEntityCollSector(localClientNum, sec.tree.child[side], childMins[side], childMaxs[side]);
}

// Does nothing for an entity that is not linked. Otherwise it takes the entity out, shrinks the
// bounds of the list and then gives back each sector that became useless, from here upwards.
void CG_UnlinkEntityColl(int localClientNum, int entIndex)
{
    CgEntCollNode& node = Node(localClientNum, entIndex);
    uint16_t sector = node.sector;
    if (!sector)
        return;
    // The removal reads the node's next link, so the node is cleared only afterwards.
    RemoveFromList(localClientNum, entIndex, sector);
    node.sector = 0;
    node.nextEntInSector = 0;
    node.linkedByModel = false;
    RecomputeListBounds(localClientNum, sector);
    CgEntCollWorld& world = cgEntCollWorld[localClientNum];
    for (;;)
    {
        CgEntCollSector& sec = world.sectors[sector];
        // A sector with entities or children still has a use, and so have all those above it, so
        // the climb ends here.
        if (sec.entListHead || sec.tree.child[0] || sec.tree.child[1])
            break;
        const uint16_t parent = sec.tree.u;
        // Only the root has no parent, so it stays in the tree even when it is empty.
        if (!parent)
            break;
        // The parent was read before, because this line turns the same field into the free-list
        // link.
        sec.tree.u = world.freeHead;
        world.freeHead = sector;
        CgEntCollTree& up = world.sectors[parent].tree;
        // The parent's link must go, or a later walk would enter a sector that may since have been
        // given to another region.
        if (up.child[0] == sector)
            up.child[0] = 0;
        else
            up.child[1] = 0;
        sector = parent;
    }
}

namespace
{
// byModel: the bounds are the model's, which lets area queries pass over the entity by them alone.
void LinkEntityColl(int localClientNum, int entIndex, const float* absMins, const float* absMaxs,
                    bool byModel)
{
    CgEntCollWorld& world = cgEntCollWorld[localClientNum];
    CgEntCollNode& node = Node(localClientNum, entIndex);
    // Runs twice at most: an unlink clears node.sector, so the second pass cannot come to the
    // unlink again.
    for (;;)
    {
        float mins[2] = {world.mins[0], world.mins[1]};
        float maxs[2] = {world.maxs[0], world.maxs[1]};
        uint16_t sector = ROOT_SECTOR;
        bool straddles = false;
        // The region box stays the one of the sector the walk stops in, so that the sort can give each
        // child its half.
        for (;;)
        {
            const CgEntCollTree& tree = world.sectors[sector].tree;
            int side;
            // The same strict tests as in the sort, so that both choose the same side for the same
            // box. A box that meets the split plane stops the walk.
            if (absMins[tree.axis] > tree.dist)
                side = 0;
            else if (absMaxs[tree.axis] < tree.dist)
                side = 1;
            else
            {
                straddles = true;
                break;
            }
            if (!tree.child[side])
                break;
            if (side == 0)
                mins[tree.axis] = tree.dist;
            else
                maxs[tree.axis] = tree.dist;
            sector = tree.child[side];
        }
        // The entity was linked in another sector before. Its bounds are still the old ones here,
        // but the unlink needs only its sector and list links.
        if (node.sector && node.sector != sector)
        {
            // The unlink may free sectors on the path: walk again from the root.
            CG_UnlinkEntityColl(localClientNum, entIndex);
            continue;
        }
        const bool wasLinked = node.sector != 0;
        for (int i = 0; i < 3; ++i)
        {
            node.linkMins[i] = absMins[i];
            node.linkMaxs[i] = absMaxs[i];
        }
        node.linkedByModel = byModel;
        // An entity that stays in its sector keeps its place in the list, and only the bounds need
        // work; adding it again would link the list into a loop.
        if (wasLinked)
            RecomputeListBounds(localClientNum, sector);
        else
            CG_AddEntityToCollSector(localClientNum, entIndex, sector);
        // An entity that was already here and still crosses the split cannot go down, so there is
        // nothing to sort. In the other cases the sort may create the child that the walk found
        // missing.
        if (!(straddles && wasLinked))
            CG_SortEntityCollSector(localClientNum, sector, mins, maxs);
        return;
    }
}
} // namespace

// Bounds given from outside are not taken for the model's, so area queries test such an entity in
// full and do not rule it out by its link bounds.
void CG_LinkEntityColl(int localClientNum, int entIndex, const float* absMins, const float* absMaxs)
{
    LinkEntityColl(localClientNum, entIndex, absMins, absMaxs, false);
}

bool CG_EntityCollLinked(int localClientNum, int entIndex)
{
    return ValidEntity(entIndex) && Node(localClientNum, entIndex).sector != 0;
}

// These are the two sources of bounds that CG_LinkEntity can use: a solid field or a model object.
bool CG_EntityNeedsLinked(int localClientNum, int entIndex)
{
    const centity_s* cent = CG_EntityByNumber(localClientNum, entIndex);
    if (!cent)
        return false;
    return cent->nextState.solid != 0 || Com_GetClientDObj(entIndex, localClientNum) != nullptr;
}

// Links the entity at its present pose or, if it is linked already, refreshes its bounds and
// sector. It has to be called again after the entity moves, since the tree keeps a copy of the
// bounds. The model's bounds go before the solid field, and an entity with neither is unlinked.
void CG_LinkEntity(int localClientNum, int entIndex)
{
    const centity_s* cent = CG_EntityByNumber(localClientNum, entIndex);
    if (!cent)
        return;
    float mins[3];
    float maxs[3];
    float absMins[3];
    float absMaxs[3];
    const DObj_s* obj = Com_GetClientDObj(entIndex, localClientNum);
    if (obj)
        CG_GetEntityDobjBounds(cent, obj, mins, maxs, absMins, absMaxs);
    else if (cent->nextState.solid)
        CG_GetEntityBModelBounds(cent, mins, maxs, absMins, absMaxs);
    else
    {
        CG_UnlinkEntityColl(localClientNum, entIndex);
        return;
    }
    LinkEntityColl(localClientNum, entIndex, absMins, absMaxs, obj != nullptr);
}

// The range is checked here because CG_UnlinkEntityColl indexes the nodes without a check.
void CG_UnlinkEntity(int localClientNum, int entIndex)
{
    if (ValidEntity(entIndex))
        CG_UnlinkEntityColl(localClientNum, entIndex);
}

// ---- bounds and contents -----------------------------------------------------------------------------

void CG_GetEntityDobjBounds(const centity_s* cent, const DObj_s* dobj, float* mins, float* maxs,
                            float* absMins, float* absMaxs)
{
    DObjGetBounds(dobj, mins, maxs);
    // The box is only shifted to the pose's origin; the pose's angles play no part in this
    // function.
    AddBox(cent->pose.origin, mins, absMins);
    AddBox(cent->pose.origin, maxs, absMaxs);
}

void CG_GetEntityBModelBounds(const centity_s* cent, float* mins, float* maxs, float* absMins, float* absMaxs)
{
    // The low byte is the half width, the next the depth below the origin and the third the height
    // with an offset. For 0x690110 they are 16, 1 and 105, giving a box from -15 to 15 in x and y
    // and from 1 to 72 in z.
    const int solid = cent->nextState.solid;
    if (solid == BRUSH_MODEL_SOLID)
        CM_ModelBounds(static_cast<uint16_t>(cent->nextState.index.brushmodel), mins, maxs);
    else
    {
        // One unit inside the box the server packed.
        const float h = static_cast<float>(solid & 0xFF);
        const float d = static_cast<float>((solid >> 8) & 0xFF);
        const float u = static_cast<float>((solid >> 16) & 0xFF);
        mins[0] = mins[1] = 1.0f - h;
        mins[2] = 2.0f - d;
        maxs[0] = maxs[1] = h - 1.0f;
        maxs[2] = u - 33.0f;
    }
    // A cube of the radius holds the model however it turns.
    const float radius = RadiusFromBounds(mins, maxs);
    // The box from -15, -15, 1 to 15, 15, 72 has a radius of about 75, so its cube reaches 75
    // units each way. This is larger than needed, but it holds at any angle and is used only to
    // file the entity and to rule it out early.
    for (int i = 0; i < 3; ++i)
    {
        absMins[i] = cent->pose.origin[i] - radius;
        absMaxs[i] = cent->pose.origin[i] + radius;
    }
}

// A brush model brings its own contents. A packed box has none, so they follow from the entity's
// type, with solid for the types not listed.
int CG_GetEntityBModelContents(const centity_s* cent)
{
    if (cent->nextState.solid == BRUSH_MODEL_SOLID)
        return CM_ContentsOfModel(static_cast<uint16_t>(cent->nextState.index.brushmodel));
    switch (cent->nextState.eType)
    {
    case ET_ACTOR:
        return CONTENTS_ACTOR;
    case ET_ACTOR_CORPSE:
        return CONTENTS_CORPSE;
    case ET_PLAYER:
        return CONTENTS_BODY;
    default:
        return CONTENTS_SOLID;
    }
}

// Adds to the object's own contents what the entity's type stands for. Actors and their corpses
// return early, so the flesh test below concerns the other types only.
int CG_GetEntityDObjContents(const centity_s* cent, const DObj_s* dobj)
{
    int contents = DObjGetContents(dobj);
    const int eType = cent->nextState.eType;
    if (eType == ET_PLAYER || eType == ET_PLAYER_CORPSE)
        contents |= CONTENTS_BODY;
    else if (eType == ET_ACTOR || eType == ET_ACTOR_CORPSE)
        return contents | CONTENTS_ACTOR;
    if ((cent->nextState.surfType == SURF_TYPE_FLESH && !DObjHasCollmap(dobj)) || cent->pose.isRagdoll)
        contents |= CONTENTS_FLESH;
    return contents;
}

// ---- box traces --------------------------------------------------------------------------------------

void CG_ClipMoveToEntity(moveclip_t* clip, int entIndex, trace_t* results)
{
    // Client-only entities are never in a moving box's way.
    if (entIndex < 0 || entIndex >= CG_MAX_ENTITIES)
        return;
    // The caller gives no client number; the selected client decides both the entity and its
    // object.
    const int localClientNum = cgCollWorldLocalClientNum;
    const centity_s* cent = &cg_entitiesArray[localClientNum][entIndex];
    if (cent->nextState.lerp.eFlags & EF_NONSOLID_BMODEL)
        return;
    const DObj_s* obj = Com_GetClientDObj(entIndex, localClientNum);
    float mins[3];
    float maxs[3];
    float absMins[3];
    float absMaxs[3];
    unsigned int handle;
    const float* angles;
    // The model is used only where BG_ClipMoveToDobj accepts the entity state. Otherwise an entity
    // that has an object is still tested by its solid field, if it has one.
    if (obj && BG_ClipMoveToDobj(&cent->nextState))
    {
        if (!DObjHasCollmap(obj) || !DObjHasContents(obj, clip->contentmask))
            return;
        CG_GetEntityDobjBounds(cent, obj, mins, maxs, absMins, absMaxs);
        // Growing the target by the size of the mover lets the mover be tested as a line through
        // its centre. A target from 84 to 116 and a mover of half width 15 give a box from 69 to
        // 131.
        AddBox(absMins, clip->mins, absMins);
        AddBox(absMaxs, clip->maxs, absMaxs);
        // A true result means that the line misses the box or reaches it no sooner than the best
        // hit so far, so the dearer trace below can be left out.
        if (CM_TraceBox(&clip->extents, absMins, absMaxs, results->fraction))
            return;
        handle = CM_TempBrushModel(DObjGetCollmap(obj));
        angles = cent->pose.angles;
    }
    else if (cent->nextState.solid)
    {
        const int contents = CG_GetEntityBModelContents(cent);
        if (!(contents & clip->contentmask))
            return;
        CG_GetEntityBModelBounds(cent, mins, maxs, absMins, absMaxs);
        AddBox(absMins, clip->mins, absMins);
        AddBox(absMaxs, clip->maxs, absMaxs);
        if (CM_TraceBox(&clip->extents, absMins, absMaxs, results->fraction))
            return;
        if (cent->nextState.solid == BRUSH_MODEL_SOLID)
        {
            handle = static_cast<uint16_t>(cent->nextState.index.brushmodel);
            angles = cent->pose.angles;
        }
        else
        {
            // A packed box does not turn with its entity, hence the zero angles beside it; brush
            // models and collision maps use the pose's angles.
            handle = CM_TempBoxModel(mins, maxs, contents);
            angles = kZero;
        }
    }
    else
        return;
    // results may already hold a hit on the world or another entity. Only a fraction that dropped
    // shows that this entity is the nearer one, and only then may its number be written.
    const float oldFraction = results->fraction;
    CM_TransformedBoxTrace(results, clip->extents.start.xyz(), clip->extents.end.xyz(), clip->mins,
                           clip->maxs, handle, clip->contentmask, cent->pose.origin, angles);
    if (results->fraction < oldFraction)
    {
        results->modelIndex = 0;
        results->partName = 0;
        results->partGroup = 0;
        results->boneIndex = NO_BONE;
        results->hitType = TRACE_HITTYPE_ENTITY;
        results->hitId = static_cast<uint16_t>(entIndex);
    }
}

namespace
{
void ClipMoveToEntities_r(moveclip_t* clip, uint16_t sector, const float* p1In, const float* p2,
                          trace_t* results)
{
    // Entities of a sector are tested before its children. The loop follows one child without
    // recursion, and only a segment that needs both children makes a recursive call.
    const CgEntCollWorld& world = TraceWorld();
    // A copy, because the loop moves the start forward. The fourth component never exceeds the
    // true trace fraction at that point, which is what the early exit below needs.
    float p1[4] = {p1In[0], p1In[1], p1In[2], p1In[3]};
    while (sector)
    {
        const CgEntCollSector& sec = world.sectors[sector];
        for (uint16_t e = sec.entListHead; e;)
        {
            const int entIndex = e - 1;
            // The next link is read before the entity is tested, so the walk does not depend on
            // the node afterwards.
            e = cgEntCollNodes[cgCollWorldLocalClientNum][entIndex].nextEntInSector;
            if (entIndex == clip->passEntityNum)
                continue;
            CG_ClipMoveToEntity(clip, entIndex, results);
            // Nothing can be nearer than a hit at the very start, so the rest of the tree is left
            // out.
            if (results->allsolid || results->fraction == 0.0f)
                return;
        }
        const uint16_t axis = sec.tree.axis;
        // Half the mover's size plus one unit. The centre line must stay this far from the split
        // plane before the child on the other side can be left out.
        const float offset = clip->outerSize[axis];
        const float t1 = p1[axis] - sec.tree.dist;
        const float t2 = p2[axis] - sec.tree.dist;
        if ((t1 < t2 ? t1 : t2) >= offset)
        {
            sector = sec.tree.child[0];
            continue;
        }
        if ((t1 > t2 ? t1 : t2) <= -offset)
        {
            sector = sec.tree.child[1];
            continue;
        }
        // The best hit lies before the start of this segment, so nothing further along it can be
        // nearer.
        if (results->fraction <= p1[3])
            return;
        int side;
        float frac;
        float frac2;
        if (t1 == t2)
        {
            // The line runs along the split plane within the mover's reach, so both children get
            // the whole segment.
            side = 0;
            frac = 1.0f;
            frac2 = 0.0f;
        }
        else
        {
            const float inv = 1.0f / (t2 > t1 ? t2 - t1 : t1 - t2);
            float t;
            if (t2 >= t1)
            {
                side = 1;
                t = -t1;
            }
            else
            {
                side = 0;
                t = t1;
            }
            // The two parts overlap by the mover's width. With t1 = 100, t2 = -100 and an offset
            // of 20, frac is 0.6 and frac2 is 0.4: the near child gets the first 0.6 of the
            // segment and the far child everything from 0.4 on.
            frac = inv * (t + offset);
            frac2 = inv * (t - offset);
            // A segment that starts or ends within the mover's reach of the plane would give
            // values outside 0 to 1; they are held to the segment's ends.
            if (frac > 1.0f)
                frac = 1.0f;
            if (frac2 < 0.0f)
                frac2 = 0.0f;
        }
        float mid[4];
        Lerp4(p1, p2, frac, mid);
        // The near child goes first, so that a hit in it can end the work before the far child is
        // entered.
        ClipMoveToEntities_r(clip, sec.tree.child[side], p1, mid, results);
        if (results->fraction == 0.0f)
            return;
        // Overwrites the start, so mid had to be worked out before this.
        Lerp4(p1, p2, frac2, p1);
        sector = sec.tree.child[1 - side];
    }
}
} // namespace

void CG_ClipMoveToEntities(moveclip_t* clip, trace_t* results)
{
    const float p1[4] = {clip->extents.start[0], clip->extents.start[1], clip->extents.start[2], 0.0f};
    // Positions run to the full end while the fourth component runs only to the world's fraction.
    // With a world hit at 0.5 the halfway point carries 0.25, below its true fraction, so the
    // early exit may come late but never drops a nearer hit.
    const float p2[4] = {clip->extents.end[0], clip->extents.end[1], clip->extents.end[2], results->fraction};
    ClipMoveToEntities_r(clip, ROOT_SECTOR, p1, p2, results);
}

// ---- line traces -------------------------------------------------------------------------------------

void CG_PointTraceToEntity(pointtrace_t* clip, int entIndex, trace_t* results)
{
    const int localClientNum = cgCollWorldLocalClientNum;
    const IgnoreEntParams* ignore = clip->ignoreEntParams;
    // The self and parent rules count only when a base entity is named.
    if (ignore && ignore->baseEntity != CG_ENTNUM_NONE)
    {
        if (ignore->ignoreSelf && entIndex == ignore->baseEntity)
            return;
        if (ignore->ignoreParent && entIndex == ignore->parentEntity)
            return;
    }
    const centity_s* cent = CG_EntityByNumber(localClientNum, entIndex);
    if (!cent)
        return;
    // Only a locational trace looks at the model. For other traces the entity must have a solid
    // field, or it is passed over.
    DObj_s* obj = clip->bLocational ? Com_GetClientDObj(entIndex, localClientNum) : nullptr;
    if (!obj && !cent->nextState.solid)
        return;
    const float oldFraction = results->fraction;
    int contents;
    if (obj)
    {
        const bool hasCollmap = DObjHasCollmap(obj);
        // Characters are traced bone by bone against a fixed box and with contents of their own;
        // other models are traced by their geometry. Flesh surfaces without a collision map and
        // ragdolls count as characters too.
        const bool character = IsCharacterType(cent->nextState.eType) ||
                               (cent->nextState.surfType == SURF_TYPE_FLESH && !hasCollmap) ||
                               cent->pose.isRagdoll;
        contents = DObjGetContents(obj);
        float mins[3];
        float maxs[3];
        float absMins[3];
        float absMaxs[3];
        CG_GetEntityDobjBounds(cent, obj, mins, maxs, absMins, absMaxs);
        if (character)
        {
            // Replaces the object's contents and model bounds outright. For an actor at height 100
            // the box runs from 90 to 172, and for a ragdoll from 68 to 172.
            contents = CONTENTS_ACTOR;
            AddBox(cent->pose.origin, cent->pose.isRagdoll ? actorLocationalMinsBig : actorLocationalMins,
                   absMins);
            AddBox(cent->pose.origin, cent->pose.isRagdoll ? actorLocationalMaxsBig : actorLocationalMaxs,
                   absMaxs);
        }
        else if (!contents && !hasCollmap)
            contents = CONTENTS_CLIPSHOT;
        if (!(contents & clip->contentmask))
            return;
        if (CM_TraceBox(&clip->extents, absMins, absMaxs, results->fraction))
            return;
        // The skeleton lies in the world shifted by the view offset.
        const float* viewOffset = cgArray[localClientNum].refdef.viewOffset;
        float start[3];
        float end[3];
        for (int i = 0; i < 3; ++i)
        {
            start[i] = clip->extents.start[i] - viewOffset[i];
            end[i] = clip->extents.end[i] - viewOffset[i];
        }
        int partBits[4];
        DObjTrace_s local = {};
        // Starting from the best fraction so far keeps the skeleton trace from reporting a hit
        // that lies further away.
        local.fraction = results->fraction;
        local.localBoneIndex = NO_BONE;
        if (character)
        {
            // The order matters: first the bones that this line needs are picked, then they are
            // posed, and only then are they traced. If the pose cannot be had, the entity counts
            // as not hit.
            DObjTracelinePartBits(obj, partBits);
            if (!CG_DObjCalcPose(&cent->pose, obj, partBits))
                return;
            DObjTraceline(obj, start, end, clip->priorityMap, &local);
        }
        else
        {
            DObjGeomTracelinePartBits(obj, clip->contentmask, partBits);
            if (!CG_DObjCalcPose(&cent->pose, obj, partBits))
                return;
            DObjGeomTraceline(obj, start, end, clip->contentmask, &local);
        }
        if (!(local.fraction < results->fraction))
            return;
        results->fraction = local.fraction;
        results->surfaceFlags = local.surfaceflags;
        results->modelIndex = local.modelIndex;
        results->partName = local.partName;
        results->partGroup = local.partGroup;
        results->boneIndex = static_cast<uint16_t>(local.localBoneIndex);
        for (int i = 0; i < 3; ++i)
            results->normal[i] = local.normal[i];
        // A normal with a z of 0.7 belongs to a slope of about 45.6 degrees; anything steeper is
        // not walkable.
        results->walkable = results->normal[2] >= 0.7f;
    }
    else
    {
        const bool brush = cent->nextState.solid == BRUSH_MODEL_SOLID;
        // In line traces the flag lets only brush models through; the box path applies it to every
        // entity.
        if (brush && (cent->nextState.lerp.eFlags & EF_NONSOLID_BMODEL))
            return;
        contents = CG_GetEntityBModelContents(cent);
        if (!(contents & clip->contentmask))
            return;
        float mins[3];
        float maxs[3];
        float absMins[3];
        float absMaxs[3];
        CG_GetEntityBModelBounds(cent, mins, maxs, absMins, absMaxs);
        if (CM_TraceBox(&clip->extents, absMins, absMaxs, results->fraction))
            return;
        const unsigned int handle = brush ? static_cast<uint16_t>(cent->nextState.index.brushmodel)
                                          : CM_TempBoxModel(mins, maxs, contents);
        // Zero mins and maxs turn the box trace into a line trace.
        CM_TransformedBoxTrace(results, clip->extents.start.xyz(), clip->extents.end.xyz(), kZero, kZero,
                               handle, clip->contentmask, cent->pose.origin,
                               brush ? cent->pose.angles : kZero);
        if (!(results->fraction < oldFraction))
            return;
        results->modelIndex = 0;
        results->partName = 0;
        results->partGroup = 0;
        results->boneIndex = NO_BONE;
    }
    // Reached only when this entity gave a nearer hit, by either path, so the entity's number
    // never covers a hit that belongs to something else.
    results->hitType = TRACE_HITTYPE_ENTITY;
    results->hitId = static_cast<uint16_t>(entIndex);
    results->contents = contents;
    results->material = nullptr;
}

namespace
{
void PointTraceToEntities_r(pointtrace_t* clip, uint16_t sector, const float* p1In, const float* p2In,
                            trace_t* results)
{
    const CgEntCollWorld& world = TraceWorld();
    // The start is copied because the loop moves it to the crossing point once the near child is
    // done.
    float p1[4] = {p1In[0], p1In[1], p1In[2], p1In[3]};
    const float* p2 = p2In;
    const int baseEntity = clip->ignoreEntParams ? clip->ignoreEntParams->baseEntity : CG_ENTNUM_NONE;
    while (sector)
    {
        const CgEntCollSector& sec = world.sectors[sector];
        for (uint16_t e = sec.entListHead; e;)
        {
            const int entIndex = e - 1;
            e = cgEntCollNodes[cgCollWorldLocalClientNum][entIndex].nextEntInSector;
            if (entIndex == baseEntity)
                continue;
            CG_PointTraceToEntity(clip, entIndex, results);
            if (results->fraction == 0.0f)
                return;
        }
        const uint16_t axis = sec.tree.axis;
        const float t1 = p1[axis] - sec.tree.dist;
        const float t2 = p2[axis] - sec.tree.dist;
        // Both ends are on one side, or one of them is on the plane. One child is enough then:
        // entities that touch the plane are kept in this sector and have been tested above.
        if (t1 * t2 >= 0.0f)
        {
            sector = sec.tree.child[(t1 < t2 ? t1 : t2) >= 0.0f ? 0 : 1];
            continue;
        }
        if (results->fraction <= p1[3])
            return;
        // With t1 = 30 and t2 = -10 the line crosses after 0.75 of the segment. The signs differ
        // here, so the divisor cannot be 0.
        const float frac = t1 / (t1 - t2);
        float mid[4];
        Lerp4(p1, p2, frac, mid);
        // The side of the start, which is visited first: an end at or above the plane means that
        // the start is below it.
        const int side = t2 >= 0.0f ? 1 : 0;
        PointTraceToEntities_r(clip, sec.tree.child[side], p1, mid, results);
        if (results->fraction == 0.0f)
            return;
        // A line has no width, so the far part begins exactly where the near part ended, with no
        // overlap.
        std::memcpy(p1, mid, sizeof(p1));
        sector = sec.tree.child[1 - side];
    }
}
} // namespace

void CG_PointTraceToEntities(pointtrace_t* clip, trace_t* results)
{
    const float p1[4] = {clip->extents.start[0], clip->extents.start[1], clip->extents.start[2], 0.0f};
    const float p2[4] = {clip->extents.end[0], clip->extents.end[1], clip->extents.end[2], results->fraction};
    // The world's result must be in results before this call, since its fraction is the limit that
    // every entity has to beat.
    PointTraceToEntities_r(clip, ROOT_SECTOR, p1, p2, results);
}

// ---- the trace entry points --------------------------------------------------------------------------

void CG_Trace(trace_t* results, const float* start, const float* mins, const float* maxs, const float* end,
              int passEntityNum, int contentMask, bool locational, bool staticModels, bool,
              const col_prim_t* prims, int nprims, const IgnoreEntParams* ignoreEntParams)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (pm_traceHook)
    {
        pm_traceHook(results, start, mins, maxs, end, passEntityNum, contentMask, prims, nprims);
        return;
    }
#endif
    // The world comes first because its hit shortens the trace for the entities and fills in
    // results, which the later steps only improve on.
    CM_BoxTrace(results, start, end, mins, maxs, 0, contentMask, prims, nprims);
    if (results->fraction != 1.0f)
    {
        results->hitType = TRACE_HITTYPE_ENTITY;
        results->hitId = CG_ENTNUM_WORLD;
    }
    else
    {
        results->hitType = TRACE_HITTYPE_NONE;
        results->hitId = 0;
    }
    // Blocked at the very start: no entity could be hit sooner, so the world stays the answer.
    if (results->fraction == 0.0f)
        return;
    // Equal mins and maxs mean a line, which takes the path below with models, static models and
    // ignore parameters. A box with any size takes this one.
    if (maxs[0] - mins[0] + (maxs[1] - mins[1]) + (maxs[2] - mins[2]) != 0.0f)
    {
        moveclip_t clip;
        float from[3];
        float to[3];
        for (int i = 0; i < 3; ++i)
        {
            // The box is made symmetric and the path is moved to its centre. A z range from 0 to
            // 72 becomes -36 to 36 on a path raised by 36, with an outer size of 37.
            const float half = 0.5f * (maxs[i] - mins[i]);
            const float centre = 0.5f * (mins[i] + maxs[i]);
            clip.mins[i] = -half;
            clip.maxs[i] = half;
            clip.outerSize[i] = half + 1.0f;
            from[i] = start[i] + centre;
            to[i] = end[i] + centre;
        }
        clip.extents.start = hybrid_vector(from);
        clip.extents.end = hybrid_vector(to);
        CM_CalcTraceExtents(&clip.extents);
        // A box passes over this one entity; the ignore parameters are read only by the line path.
        clip.passEntityNum = passEntityNum;
        clip.passOwnerNum = -1;
        clip.contentmask = contentMask;
        CG_ClipMoveToEntities(&clip, results);
        // Runs after the entities and works on the same results, so their nearest hit is already
        // in place.
        DynEntCl_ClipMoveTrace(&clip, results);
        return;
    }
    if (staticModels)
    {
        CM_PointTraceStaticModels(results, start, end, contentMask);
        if (results->fraction == 0.0f)
            return;
    }
    // Stands in when the caller gives no ignore parameters; if it gives some, passEntityNum has no
    // effect on a line. clip keeps a pointer to this variable, so it has to live until the trace
    // below is done.
    IgnoreEntParams local = {passEntityNum, -1, true, false, false, false};
    pointtrace_t clip;
    clip.extents.start = hybrid_vector(start);
    clip.extents.end = hybrid_vector(end);
    CM_CalcTraceExtents(&clip.extents);
    clip.ignoreEntParams = ignoreEntParams ? ignoreEntParams : &local;
    clip.contentmask = contentMask;
    clip.bLocational = locational;
    clip.priorityMap = bulletPriorityMap;
    CG_PointTraceToEntities(&clip, results);
}

// Zero mins and maxs choose the line path of CG_Trace, here with models tested by bone or geometry
// and static models included.
void CG_LocationalTrace(trace_t* results, const float* start, const float* end, int passEntityNum,
                        int contentMask, bool flag)
{
    CG_Trace(results, start, kZero, kZero, end, passEntityNum, contentMask, true, true, flag, nullptr, 0,
             nullptr);
}

void CG_TraceCapsule(trace_t* results, const float* start, const float* mins, const float* maxs,
                     const float* end, int passEntityNum, int contentMask, const col_prim_t* prims,
                     int nprims)
{
    CG_TraceCapsuleIgnore(results, start, mins, maxs, end, passEntityNum, contentMask, prims, nprims,
                          nullptr);
}

// Asks for neither locational tests nor static models, so a call with a box of no size meets only
// entities with a solid field.
void CG_TraceCapsuleIgnore(trace_t* results, const float* start, const float* mins, const float* maxs,
                           const float* end, int passEntityNum, int contentMask, const col_prim_t* prims,
                           int nprims, const IgnoreEntParams* ignoreEntParams)
{
    CG_Trace(results, start, mins, maxs, end, passEntityNum, contentMask, false, false, false, prims, nprims,
             ignoreEntParams);
}

// ---- water and areas ---------------------------------------------------------------------------------

float CG_GetWaterHeight(const float* pos)
{
    // The higher of the simulated surface and the water found in the collision world wins. With a
    // simulated height of 38 and a water surface at 40 the answer is 40.
    float height = R_WaterSimulationGetHeightGlobal(pos);
    // The search starts above the position so that a surface over a wading or submerged point can
    // be met on the way down.
    const float start[3] = {pos[0], pos[1], pos[2] + 150.0f};
    const float end[3] = {pos[0], pos[1], pos[2] - 1000.0f};
    float hit[3];
    // hit is read only after the trace has reported one; without a hit the simulated height
    // stands.
    if (CM_TracePointDown(start, end, CONTENTS_WATER, SURF_TYPE_MASK, hit, nullptr) && hit[2] > height)
        height = hit[2];
    return height;
}

// Needs a model object: an entity that has only a solid field is never in an area. One shared
// contents bit is enough to match.
bool CG_EntityInArea(int entIndex, const float* mins, const float* maxs, int contentMask)
{
    const int localClientNum = cgCollWorldLocalClientNum;
    const DObj_s* obj = Com_GetClientDObj(entIndex, localClientNum);
    const centity_s* cent = CG_EntityByNumber(localClientNum, entIndex);
    if (!obj || !cent)
        return false;
    // The box first: it rules out most of a sector's entities for the least work.
    float boxMins[3];
    float boxMaxs[3];
    float absMins[3];
    float absMaxs[3];
    CG_GetEntityDobjBounds(cent, obj, boxMins, boxMaxs, absMins, absMaxs);
    if (!BoxesTouch(absMins, absMaxs, mins, maxs))
        return false;
    return (CG_GetEntityDObjContents(cent, obj) & contentMask) != 0;
}

namespace
{
struct CEntityAreaParms
{
    const float* mins;
    const float* maxs;
    int contentMask;
    // Owned by the caller, with room for maxCount entries; count is the number written so far.
    int* list;
    int maxCount;
    int count;
};

void AreaEntities_r(CEntityAreaParms* parms, uint16_t sector)
{
    const CgEntCollWorld& world = TraceWorld();
    while (sector)
    {
        const CgEntCollSector& sec = world.sectors[sector];
        // A list whose bounds miss the box holds nothing to find, unless it has entities without them.
        const bool listTouches =
            sec.listUnmodelled || (sec.listMaxs[0] >= parms->mins[0] && sec.listMins[0] <= parms->maxs[0] &&
                                   sec.listMaxs[1] >= parms->mins[1] && sec.listMins[1] <= parms->maxs[1]);
        // Leaving out the list does not leave out the children, which have bounds of their own and
        // are still visited below.
        for (uint16_t e = listTouches ? sec.entListHead : 0; e;)
        {
            const int entIndex = e - 1;
            const CgEntCollNode& node = cgEntCollNodes[cgCollWorldLocalClientNum][entIndex];
            e = node.nextEntInSector;
            // The model's bounds kept at the link rule out most of a sector's entities without reaching
            // them or their objects; the few that touch are tested in full.
            if (node.linkedByModel && !BoxesTouch(node.linkMins, node.linkMaxs, parms->mins, parms->maxs))
                continue;
            if (!CG_EntityInArea(entIndex, parms->mins, parms->maxs, parms->contentMask))
                continue;
            // Checked before the write, so the list cannot overrun, even with a maxCount of 0.
            // Outer levels of the recursion may go on, but they stop at this same check at their
            // next match.
            if (parms->count == parms->maxCount)
                return;
            parms->list[parms->count++] = entIndex;
        }
        const uint16_t axis = sec.tree.axis;
        const float dist = sec.tree.dist;
        // Child 0 holds only entities strictly above the plane, so a box that ends on the plane
        // need not enter it. With the split at 512, a box from 500 to 520 visits both children and
        // one from 500 to 512 only child 1.
        if (parms->maxs[axis] > dist)
        {
            if (parms->mins[axis] < dist)
                AreaEntities_r(parms, sec.tree.child[0]);
            sector = parms->mins[axis] < dist ? sec.tree.child[1] : sec.tree.child[0];
        }
        else
        {
            // The box lies flat in the plane. Entities that touch the plane are in this sector's
            // own list, so neither child can add one.
            if (parms->mins[axis] >= dist)
                return;
            sector = sec.tree.child[1];
        }
    }
}
} // namespace

// Fills list with the numbers of matching entities of the selected client and returns how many
// there are, at most maxCount. They come in the order of the tree walk, so they are sorted by
// number only within one sector.
int CG_AreaEntities(const float* mins, const float* maxs, int* list, int maxCount, int contentMask)
{
    CEntityAreaParms parms = {mins, maxs, contentMask, list, maxCount, 0};
    AreaEntities_r(&parms, ROOT_SECTOR);
    return parms.count;
}
