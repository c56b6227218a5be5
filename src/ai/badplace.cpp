// Bad places: the 256 slots, their making, deferred freeing and expiry, the queue of really bad places the
// fire code drops, the periodic announcement to the actors around them and the queries whether a point,
// a node or an actor lies in one.
#include "ai/ai_badplace.h"

#include "ai/actor_badplace_flee.h"
#include "ai/actor_events.h"
#include "ai/actor_local.h"
#include "ai/ai_actor.h"
#include "ai/ai_level.h"
#include "ai/ai_path.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_random.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "server/sv_game.h"

#include <cstring>

// Keeps areas AI should avoid in a fixed slot table whose index links g_badplaces to
// gFreePendingBadPlaces. Making a place fills a slot and adds to the path link counts; leaving
// subtracts the same amount, so type, parameters, team flags and depth must not change in between.
// Removal by name or index and expiry only mark a slot, and Path_UpdateBadPlaces releases it
// later. A freed volume entity or a full table releases a slot at once. Path_RunBadPlaces
// announces live places, while the queries read the table directly, ignoring team flags and marks.
badplace_t g_badplaces[MAX_BADPLACES];
uint8_t gFreePendingBadPlaces[MAX_BADPLACES];
// Only entries below gPendedBadPlaceCount are meaningful. Each is reset when queued, so setting
// the count to zero is enough to empty the queue.
_pendedBadPlace gPendendBadPlaces[MAX_BADPLACES];
int gPendedBadPlaceCount;

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
// Stored in each place made, but only the limited depth arc passes it on to the link count update.
constexpr int BADPLACE_DEPTH = 10;
constexpr float POINT_RADIUS = 15.0f;

// A place left outside the update (its volume entity was freed, or its slot was taken over): the next
// update re-checks the fleeing actors as it does for the places it frees itself.
bool s_leftSinceUpdate;

// These types keep their shape in parms.arc. A further arc type also needs its cases in
// Path_UpdateBadPlaceCount and Path_RunBadPlaces.
bool IsArcType(int type)
{
    return type == BADPLACE_ARC || type == BADPLACE_REALLY_BAD_ARC || type == BADPLACE_LIMITED_DEPTH_ARC;
}

// A named slot owns one string reference, taken in Path_AllocBadPlace. Clearing the name
// afterwards makes a second call harmless.
void ReleaseName(badplace_t* place)
{
    if (place->name)
        SL_RemoveRefToString(SV, place->name);
    place->name = 0;
}

// The place leaves the system now: its link counts go and its slot is free.
void FreeSlotNow(int index)
{
    badplace_t* place = &g_badplaces[index];
    // Must come before the type is cleared: the count update switches on the type, and a free slot
    // would subtract nothing, leaving its links counted as bad.
    Path_UpdateBadPlaceCount(place, -1);
    place->type = BADPLACE_FREE;
    ReleaseName(place);
    // Drops any waiting mark too; otherwise a new place put in this slot would be released by the
    // next update.
    gFreePendingBadPlaces[index] = 0;
}

// The slot a new place takes when all are in use: the really bad place ending first, else slot 0.
int TakeoverSlot()
{
    // Ties keep the lower slot because the comparison is strict: really bad arcs in slots 2, 5 and
    // 9 ending at 5000, 3000 and 3000 give slot 5.
    int best = -1;
    for (int i = 0; i < MAX_BADPLACES; ++i)
    {
        if (g_badplaces[i].type == BADPLACE_REALLY_BAD_ARC &&
            (best < 0 || g_badplaces[i].endtime < g_badplaces[best].endtime))
            best = i;
    }
    return best < 0 ? 0 : best;
}
} // namespace

void Path_InitBadPlaces()
{
    std::memset(g_badplaces, 0, sizeof(g_badplaces));
    std::memset(gFreePendingBadPlaces, 0, sizeof(gFreePendingBadPlaces));
    gPendedBadPlaceCount = 0;
    s_leftSinceUpdate = false;
}

void Path_ShutdownBadPlaces()
{
    // Names go first, since the memset in Path_InitBadPlaces would wipe them without giving their
    // references back.
    for (badplace_t& place : g_badplaces)
        ReleaseName(&place);
    Path_InitBadPlaces();
}

// Reserves a slot with only its name and end time filled in; the type stays cleared until
// Path_MakeBadPlaceEx sets it. Returns null only for an unnamed place without a positive duration.
badplace_t* Path_AllocBadPlace(unsigned int name, int duration, badplace_parms_t* parms)
{
    (void)parms;
    // The scripts give an unnamed place the empty name.
    if (name && !SL_ConvertToString(name, SV)[0])
        name = 0;
    // Every place of the same name is replaced, so a name made three times in a frame leaves one.
    if (name)
    {
        // The old places are only marked, so they keep their slots and link counts until the next
        // update, and the new place normally goes into a different slot.
        for (int i = 0; i < MAX_BADPLACES; ++i)
            if (g_badplaces[i].type != BADPLACE_FREE && g_badplaces[i].name == name)
                Path_FreeBadPlace(i);
    }
    // A duration past the int range would wrap the end time into the past: it lasts as long as an int can.
    const int64_t end = static_cast<int64_t>(level.time) + duration;
    // At level time 10000 a duration of 3000 ends at 13000.
    int endtime = end < BADPLACE_NEVER_ENDS ? static_cast<int>(end) : BADPLACE_NEVER_ENDS;
    if (duration <= 0)
    {
        // Without a name Path_FindBadPlace could never find the place again, so an endless one
        // could not be removed by name.
        if (!name)
        {
            Scr_Error(SV, "anonymous bad places must have a duration", false);
            return nullptr;
        }
        endtime = BADPLACE_NEVER_ENDS;
    }
    else if (duration < BADPLACE_PING_MSEC)
    {
        // Only a warning: the place is still made. Path_RunBadPlaces tests the end time before the
        // ping interval, so such a place expires without a periodic announcement.
        Com_Printf(18,
                   "WARNING: A badplace was created with duration [%.2f second], which is less than the ping "
                   "time [%.2f second]\n",
                   static_cast<double>(duration) / 1000.0, static_cast<double>(BADPLACE_PING_MSEC) / 1000.0);
    }

    int index = -1;
    for (int i = 0; i < MAX_BADPLACES; ++i)
    {
        if (g_badplaces[i].type == BADPLACE_FREE)
        {
            index = i;
            break;
        }
    }
    if (index < 0)
    {
        index = TakeoverSlot();
        FreeSlotNow(index);
        s_leftSinceUpdate = true;
    }
    badplace_t* place = &g_badplaces[index];
    std::memset(place, 0, sizeof(*place));
    if (name)
        SL_AddRefToString(name, SV);
    place->name = static_cast<uint16_t>(name);
    place->endtime = endtime;
    return place;
}

// Makes the place without telling the actors, so that a caller making several can notify them once
// at the end.
void Path_MakeBadPlaceEx(unsigned int name, int duration, int teamflags, int type, badplace_parms_t* parms)
{
    if (!ai_enableBadPlaces->current.enabled)
        return;
    badplace_t* place = Path_AllocBadPlace(name, duration, parms);
    if (!place)
        return;
    place->teamflags = static_cast<uint8_t>(teamflags);
    place->type = static_cast<uint8_t>(type);
    place->parms = *parms;
    place->pingTime = level.time;
    place->depth = BADPLACE_DEPTH;
    // Comes last because it reads the type, parameters, team flags and depth set above.
    Path_UpdateBadPlaceCount(place, 1);
}

void Path_MakeBadPlace(unsigned int name, int duration, int teamflags, int type, badplace_parms_t* parms)
{
    if (!ai_enableBadPlaces->current.enabled)
        return;
    Path_MakeBadPlaceEx(name, duration, teamflags, type, parms);
    Actor_BadPlacesChanged();
}

void Path_MakeArcBadPlace(unsigned int name, int duration, int teamflags, const badplace_arc_t* arc)
{
    badplace_parms_t parms{};
    parms.arc = *arc;
    Path_MakeBadPlace(name, duration, teamflags, BADPLACE_ARC, &parms);
}

void Path_MakeBrushBadPlace(unsigned int name, int duration, int teamflags, gentity_s* volume)
{
    volume->flags |= FL_BADPLACE_VOLUME;
    badplace_parms_t parms{};
    parms.brush.volume = volume;
    // A flat radius taken from the volume's bounds. It serves the announcement and the flee
    // radius; the contact tests use the volume itself.
    parms.brush.radius = RadiusFromBounds2D(volume->r.mins, volume->r.maxs);
    Path_MakeBadPlace(name, duration, teamflags, BADPLACE_BRUSH, &parms);
}

void Path_MakeLimitedDepthArcBadPlace(unsigned int name, int duration, int teamflags, badplace_arc_t* arc)
{
    badplace_parms_t parms{};
    parms.arc = *arc;
    Path_MakeBadPlace(name, duration, teamflags, BADPLACE_LIMITED_DEPTH_ARC, &parms);
}

// Copies the arc into the queue, and the place takes effect at the next Path_UpdateBadPlaces. When
// the queue is full the request is dropped silently.
void Path_MakeReallyBadPlace(unsigned int name, int duration, int teamflags, const badplace_arc_t* arc)
{
    if (gPendedBadPlaceCount >= MAX_BADPLACES)
        return;
    _pendedBadPlace& pended = gPendendBadPlaces[gPendedBadPlaceCount++];
    pended = {};
    pended.params.arc = *arc;
    pended.name = name;
    pended.duration = duration;
    pended.teamflags = teamflags;
    pended.type = BADPLACE_REALLY_BAD_ARC;
}

int Path_FindBadPlace(unsigned int name)
{
    if (!name)
        return -1; // anonymous places are found by no name
    // A place already marked for freeing has been replaced or removed: the name designates its successor.
    for (int i = 0; i < MAX_BADPLACES; ++i)
    {
        if (g_badplaces[i].type != BADPLACE_FREE && g_badplaces[i].name == name && !gFreePendingBadPlaces[i])
            return i;
    }
    return -1;
}

void Path_FreeBadPlace(int index)
{
    if (index < 0 || index >= MAX_BADPLACES)
        return;
    // Only a mark: the type, name and link counts stay, so the queries still find the place until
    // Path_UpdateBadPlaces releases it.
    gFreePendingBadPlaces[index] = 1;
}

void Path_RemoveBadPlace(unsigned int name)
{
    // The argument's type picks the overload: unsigned is a name, int is a slot index. An unknown
    // name gives -1, which marks nothing, though the fleeing actors are still updated.
    Path_RemoveBadPlace(Path_FindBadPlace(name));
}

void Path_RemoveBadPlace(int index)
{
    Path_FreeBadPlace(index);
    Actor_BadPlace_UpdateFleeingActors();
}

void Path_RemoveBadPlaceEntity(gentity_s* ent)
{
    // The entity is cleared once freed: its places leave now, while the links it covers can still be
    // found from its bounds, and none is left with a freed entity as its volume.
    for (int i = 0; i < MAX_BADPLACES; ++i)
    {
        if (g_badplaces[i].type == BADPLACE_BRUSH && g_badplaces[i].parms.brush.volume == ent)
        {
            FreeSlotNow(i);
            s_leftSinceUpdate = true;
        }
    }
}

void Path_UpdateBadPlaceCount(badplace_t* place, int delta)
{
    switch (place->type)
    {
    case BADPLACE_ARC:
    case BADPLACE_REALLY_BAD_ARC:
        Path_UpdateArcBadPlaceCount(&place->parms.arc, place->teamflags, delta);
        break;
    case BADPLACE_BRUSH:
        Path_UpdateBrushBadPlaceCount(place->parms.brush.volume, place->teamflags, delta);
        break;
    case BADPLACE_LIMITED_DEPTH_ARC:
        Path_UpdateLimitedDepthArcBadPlaceCount(&place->parms.arc, place->teamflags, delta, place->depth);
        break;
    default:
        break;
    }
}

void Path_UpdateBadPlaces()
{
    // Read and cleared before the queue is emptied, because a takeover there sets it again and
    // that must carry over to the next call.
    bool freed = s_leftSinceUpdate;
    s_leftSinceUpdate = false;
    for (int i = 0; i < MAX_BADPLACES; ++i)
    {
        if (!gFreePendingBadPlaces[i])
            continue;
        // A mark on a slot that is already free releases nothing.
        if (g_badplaces[i].type != BADPLACE_FREE)
        {
            FreeSlotNow(i);
            freed = true;
        }
    }
    // Has to precede the queue: places made below may mark older ones of the same name, and those
    // marks must last until the next call.
    std::memset(gFreePendingBadPlaces, 0, sizeof(gFreePendingBadPlaces));

    if (gPendedBadPlaceCount > 0)
    {
        for (int i = 0; i < gPendedBadPlaceCount; ++i)
        {
            _pendedBadPlace& pended = gPendendBadPlaces[i];
            Path_MakeBadPlaceEx(pended.name, pended.duration, pended.teamflags, pended.type, &pended.params);
        }
        Actor_BadPlacesChanged();
        gPendedBadPlaceCount = 0;
    }

    // Places marked here are released by the next call, not this one. The test is strict, so an
    // end time of 5000 is marked here only after 5000, while Path_RunBadPlaces marks it at 5000
    // already.
    for (int i = 0; i < MAX_BADPLACES; ++i)
    {
        if (g_badplaces[i].type != BADPLACE_FREE && g_badplaces[i].endtime < level.time)
            gFreePendingBadPlaces[i] = 1;
    }
    if (freed)
        Actor_BadPlace_UpdateFleeingActors();
}

void Path_RunBadPlaces()
{
    bool expired = false;
    for (int i = 0; i < MAX_BADPLACES; ++i)
    {
        badplace_t& place = g_badplaces[i];
        if (place.type == BADPLACE_FREE)
            continue;
        if (level.time >= place.endtime)
        {
            Path_FreeBadPlace(i);
            expired = true;
            continue;
        }
        // Counted from creation or the last announcement, so the first one comes a full interval
        // after the place is made.
        if (level.time - place.pingTime < BADPLACE_PING_MSEC)
            continue;
        const badplace_arc_t& arc = place.parms.arc;
        switch (place.type)
        {
        case BADPLACE_ARC:
            Actor_BroadcastArcEvent(nullptr, AI_EV_BADPLACE_ARC, place.teamflags, arc.origin, arc.radius,
                                    arc.angle0, arc.angle1, arc.halfheight);
            break;
        case BADPLACE_REALLY_BAD_ARC:
            Actor_BroadcastArcEvent(nullptr, AI_EV_REALLY_BADPLACE_ARC, place.teamflags, arc.origin,
                                    arc.radius, arc.angle0, arc.angle1, arc.halfheight);
            break;
        case BADPLACE_LIMITED_DEPTH_ARC:
            Actor_BroadcastArcEvent(nullptr, AI_EV_BADPLACE_LIMITED_ARC, place.teamflags, arc.origin,
                                    arc.radius, arc.angle0, arc.angle1, arc.halfheight);
            break;
        case BADPLACE_BRUSH:
            Actor_BroadcastVolumeEvent(nullptr, AI_EV_BADPLACE_VOLUME, place.teamflags,
                                       place.parms.brush.volume, place.parms.brush.radius);
            break;
        default:
            break;
        }
        place.pingTime = level.time;
    }
    if (expired)
        Actor_BadPlace_UpdateFleeingActors();
}

bool Actor_IsInAnyBadPlace(actor_s* self)
{
    // A random roll decides whether the actor notices at all, so false does not prove it is
    // outside and repeated calls may differ. With awareness 0.5 the limit is 16383.5, and a roll
    // of 20000 returns false untested.
    if (static_cast<float>(G_rand()) > 32767.0f * self->badPlaceAwareness)
        return false;
    for (badplace_t& place : g_badplaces)
    {
        if (IsArcType(place.type))
        {
            const badplace_arc_t& arc = place.parms.arc;
            if (Actor_IsInsideArc(self, arc.origin, arc.radius, arc.angle0, arc.angle1, arc.halfheight))
                return true;
        }
        else if (place.type == BADPLACE_BRUSH)
        {
            if (SV_EntityContact(self->ent->r.absmin, self->ent->r.absmax, place.parms.brush.volume))
                return true;
        }
    }
    return false;
}

// Arcs are tested with a margin of POINT_RADIUS around the point, brush volumes with a box of no
// size at the point itself.
bool Actor_BadPlace_IsPointInAnyBadPlace(float* point)
{
    for (badplace_t& place : g_badplaces)
    {
        if (IsArcType(place.type))
        {
            const badplace_arc_t& arc = place.parms.arc;
            if (IsPosInsideArc(point, POINT_RADIUS, arc.origin, arc.radius, arc.angle0, arc.angle1,
                               arc.halfheight))
                return true;
        }
        else if (place.type == BADPLACE_BRUSH)
        {
            if (SV_EntityContact(point, point, place.parms.brush.volume))
                return true;
        }
    }
    return false;
}

// The node's origin stands in for the node in the volume test, with no margin.
bool Actor_BadPlace_IsNodeInAnyBadPlace(pathnode_t* node)
{
    for (badplace_t& place : g_badplaces)
    {
        if (IsArcType(place.type))
        {
            const badplace_arc_t& arc = place.parms.arc;
            if (Path_IsNodeInArc(node, arc.origin, arc.radius, arc.angle0, arc.angle1, arc.halfheight))
                return true;
        }
        else if (place.type == BADPLACE_BRUSH)
        {
            if (SV_EntityContact(node->constant.vOrigin, node->constant.vOrigin, place.parms.brush.volume))
                return true;
        }
    }
    return false;
}

// Returns -1 when no place exists, so callers must allow for a negative radius. Arcs of 128 and
// 300 give 300.
float Actor_BadPlace_GetMaximumFleeRadius()
{
    float best = -1.0f;
    for (const badplace_t& place : g_badplaces)
    {
        float radius;
        if (IsArcType(place.type))
            radius = place.parms.arc.radius;
        else if (place.type == BADPLACE_BRUSH)
            radius = place.parms.brush.radius;
        else
            continue;
        if (radius > best)
            best = radius;
    }
    return best;
}
