// The server game's services for world fire with the least behaviour until AI exist: bad places are
// only kept.
#include "game/g_fire.h"

badplace_arc_t g_lastBadPlace;
int g_badPlaceCount;

void Path_MakeReallyBadPlace(int name, int duration, int teamflags, const badplace_arc_t* arc)
{
    g_lastBadPlace = *arc;
    ++g_badPlaceCount;
}
