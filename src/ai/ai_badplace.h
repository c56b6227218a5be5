// Bad places: areas AI actors avoid for a while, made by scripts; and the actors' corpses.
#pragma once

#include "game/g_fire.h" // badplace_arc_t

struct gentity_s;

void Path_MakeArcBadPlace(unsigned int name, int duration, int teamflags, const badplace_arc_t* arc);
void Path_MakeBrushBadPlace(unsigned int name, int duration, int teamflags, gentity_s* brush);
void Path_RemoveBadPlace(unsigned int name);
void G_RemoveAllActorCorpses();
// Start, end and per-frame update of the level's bad places.
void Path_InitBadPlaces();
void Path_ShutdownBadPlaces();
void Path_UpdateBadPlaces();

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
