// Bad places and corpses, with the least behaviour until the AI builds them: a script's bad place is only
// kept as the last request, removing one and clearing the corpses only count.
#include "ai/ai_badplace.h"

BadPlaceRequest g_badPlaceRequest;

void Path_MakeArcBadPlace(unsigned int name, int duration, int teamflags, const badplace_arc_t* arc)
{
    BadPlaceRequest& r = g_badPlaceRequest;
    ++r.calls;
    r.name = name;
    r.duration = duration;
    r.teamflags = teamflags;
    r.arc = *arc;
    r.brush = nullptr;
}

void Path_MakeBrushBadPlace(unsigned int name, int duration, int teamflags, gentity_s* brush)
{
    BadPlaceRequest& r = g_badPlaceRequest;
    ++r.calls;
    r.name = name;
    r.duration = duration;
    r.teamflags = teamflags;
    r.brush = brush;
}

void Path_RemoveBadPlace(unsigned int name)
{
    ++g_badPlaceRequest.removes;
    g_badPlaceRequest.name = name;
}

void G_RemoveAllActorCorpses()
{
    ++g_badPlaceRequest.corpseClears;
}
