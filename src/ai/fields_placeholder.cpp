// Least behaviour of the actor pool, goals and senses that the actor fields and spawners call, until they
// are built: the species names are the two canonical strings; the drop to the floor sweeps the actor box
// down as the actor spawn does; a finished spawn, the anim script start and the sight and threat updates
// do nothing; goal radius and height are stored with their lower bounds (4 and 80).
#include "ai/fields_placeholder.h"

#include "game/g_entity.h"
#include "game/g_trace.h"
#include "game_script/scr_const.h"

#include <algorithm>

const unsigned short* const g_AISpeciesNames[MAX_AI_SPECIES] = {&scr_const.human, &scr_const.dog};

int Actor_droptofloor(gentity_s* ent)
{
    static const float mins[3] = {-15.0f, -15.0f, 0.0f};
    static const float maxs[3] = {15.0f, 15.0f, 72.0f};
    const float start[3] = {ent->r.currentOrigin[0], ent->r.currentOrigin[1], ent->r.currentOrigin[2] + 1.0f};
    const float end[3] = {start[0], start[1], start[2] - 128.0f};
    trace_t trace;
    G_TraceCapsule(&trace, start, mins, maxs, end, ENTITYNUM_NONE, MASK_PLAYERSOLID, nullptr, 0);
    if (trace.startsolid)
    {
        G_SetOrigin(ent, start);
        return 1;
    }
    float dest[3];
    for (int i = 0; i < 3; ++i)
        dest[i] = start[i] + trace.fraction * (end[i] - start[i]);
    G_SetOrigin(ent, dest);
    return 0;
}

void Actor_FinishSpawning(actor_s* self) {}

void Actor_InitAnimScript(actor_s* self) {}

void Actor_SetGoalRadius(actor_goal_s* goal, float radius)
{
    goal->radius = std::max(radius, 4.0f);
}

void Actor_SetGoalHeight(actor_goal_s* goal, float height)
{
    goal->height = std::max(height, 80.0f);
}

void Actor_UpdateSight(actor_s* self) {}

void Actor_UpdateThreat(actor_s* self) {}
