// Bad places: areas AI actors avoid for a while, made by scripts; and the actors' corpses.
#pragma once

#include "game/g_fire.h" // badplace_arc_t

#include <cstdint>

struct gentity_s;

void Path_MakeArcBadPlace(unsigned int name, int duration, int teamflags, const badplace_arc_t* arc);
void Path_MakeBrushBadPlace(unsigned int name, int duration, int teamflags, gentity_s* brush);
void Path_RemoveBadPlace(unsigned int name);
void G_RemoveAllActorCorpses();

// What the stand-ins were last asked, until the bad places and corpses are built.
struct BadPlaceRequest
{
    int calls;
    unsigned int name;
    int duration;
    int teamflags;
    badplace_arc_t arc;
    gentity_s* brush;
    int removes;
    int corpseClears;
};
extern BadPlaceRequest g_badPlaceRequest;

// ---- the bad-place record ----
constexpr int MAX_BADPLACES = 256;
constexpr int BADPLACE_TYPE_BRUSH = 2; // types: 0 free slot, 1 arc, 2 brush, 3 really bad arc, 4 limited arc
constexpr int BADPLACE_TYPE_LAST = 4;

struct badplace_brush_t
{
    gentity_s* volume;
    float radius; // 2D bounding radius
};

union badplace_parms_t
{
    badplace_arc_t arc;
    badplace_brush_t brush;
};

struct badplace_t
{
    int endtime;   // level time; 0x7FFFFFFF = never
    int pingTime;  // level time of the last broadcast
    uint16_t name; // script string; 0 = anonymous
    uint8_t type;
    uint8_t teamflags; // bit (1 << team) for each team that avoids it
    int depth;
    badplace_parms_t parms;
};

extern badplace_t g_badplaces[MAX_BADPLACES];
// Adds delta to the bad-place counts of the path links the place covers.
void Path_UpdateBadPlaceCount(badplace_t* badplace, int delta);
