// Bad places: areas AI actors avoid for a while, made by scripts and by fire.
#pragma once

#include "game/g_fire.h" // badplace_arc_t

#include <cstdint>

struct gentity_s;
struct actor_s;
struct pathnode_t;

void Path_MakeArcBadPlace(unsigned int name, int duration, int teamflags, const badplace_arc_t* arc);
void Path_MakeBrushBadPlace(unsigned int name, int duration, int teamflags, gentity_s* brush);
void Path_RemoveBadPlace(unsigned int name);
// Whether the point lies in a bad place of any team.
bool Actor_BadPlace_IsPointInAnyBadPlace(float* point);
constexpr int MAX_BADPLACES = 256;
constexpr int BADPLACE_NEVER_ENDS = 0x7FFFFFFF;
constexpr int BADPLACE_PING_MSEC = 250;
// Start, end and per-frame update of the level's bad places.
void Path_InitBadPlaces();
void Path_ShutdownBadPlaces();
void Path_UpdateBadPlaces();

enum badplace_type_t : uint8_t
{
    BADPLACE_FREE = 0,
    BADPLACE_ARC = 1,
    BADPLACE_BRUSH = 2,
    BADPLACE_REALLY_BAD_ARC = 3,
    BADPLACE_LIMITED_DEPTH_ARC = 4,
};

struct badplace_brush_t
{
    gentity_s* volume;
    float radius; // 2D bounding radius of the volume
};

union badplace_parms_t
{
    badplace_arc_t arc;
    badplace_brush_t brush;
};

struct badplace_t
{
    int endtime; // level time of expiry; BADPLACE_NEVER_ENDS for a named place without a duration
    int pingTime;
    uint16_t name; // canonical string; 0 anonymous
    uint8_t type;
    uint8_t teamflags; // bit 1 << team for each team that avoids it
    int depth;
    badplace_parms_t parms;
};

// A really bad place the fire code asked for, made at the next path update.
struct _pendedBadPlace
{
    badplace_parms_t params;
    unsigned int name;
    int duration;
    int teamflags;
    int type;
};

extern badplace_t g_badplaces[MAX_BADPLACES];
extern uint8_t gFreePendingBadPlaces[MAX_BADPLACES];
extern _pendedBadPlace gPendendBadPlaces[MAX_BADPLACES];
extern int gPendedBadPlaceCount;

void Path_InitBadPlaces();
void Path_ShutdownBadPlaces();
void Path_MakeArcBadPlace(unsigned int name, int duration, int teamflags, const badplace_arc_t* arc);
void Path_MakeBrushBadPlace(unsigned int name, int duration, int teamflags, gentity_s* brush);
void Path_MakeBadPlace(unsigned int name, int duration, int teamflags, int type, badplace_parms_t* parms);
void Path_MakeBadPlaceEx(unsigned int name, int duration, int teamflags, int type, badplace_parms_t* parms);
badplace_t* Path_AllocBadPlace(unsigned int name, int duration, badplace_parms_t* parms);
int Path_FindBadPlace(unsigned int name);
void Path_FreeBadPlace(int index);
void Path_RemoveBadPlace(unsigned int name);
void Path_RemoveBadPlace(int index);
// Called when an entity is freed: its brush places leave at once, while its bounds still stand.
void Path_RemoveBadPlaceEntity(gentity_s* ent);
void Path_UpdateBadPlaceCount(badplace_t* place, int delta);
// Every frame from the path update: frees what is marked, makes the queued places, marks the expired.
void Path_UpdateBadPlaces();

// Queries: teams are not considered.
bool Actor_IsInAnyBadPlace(actor_s* self);
bool Actor_BadPlace_IsPointInAnyBadPlace(float* point);
bool Actor_BadPlace_IsNodeInAnyBadPlace(pathnode_t* node);
// The largest radius of the places in use; -1 when there is none.
float Actor_BadPlace_GetMaximumFleeRadius();
