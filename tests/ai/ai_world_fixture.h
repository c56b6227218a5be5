// Actors and sentients placed by hand over the floor world of the script tests: records linked the way the
// actor spawn links them, without the spawn's own work.
#pragma once

#include "ai/actor_local.h"
#include "ai/sentient_local.h"
#include "tests/game/gscr_world_fixture.h"

#include <cstring>

class AiWorldTest : public GScrWorldTest
{
  protected:
    // An actor of the team at the point, with its own sentient (the entity's slot).
    actor_s* MakeActor(int slot, team_t team, float x, float y, float z)
    {
        gentity_s* ent = Spawn("actor_test");
        Place(ent, x, y, z);
        actor_s* actor = &g_actors[slot];
        std::memset(static_cast<void*>(actor), 0, sizeof(*actor));
        actor->inuse = 1;
        actor->ent = ent;
        actor->talkToSpecies = -1;
        actor->sentient = MakeSentient(ent, team);
        ent->actor = actor;
        return actor;
    }
    static sentient_s* MakeSentient(gentity_s* ent, team_t team)
    {
        sentient_s* s = &g_sentients[ent->s.number % MAX_SENTIENTS];
        std::memset(static_cast<void*>(s), 0, sizeof(*s));
        s->inuse = true;
        s->ent = ent;
        s->eTeam = team;
        ent->sentient = s;
        return s;
    }
    static void Place(gentity_s* ent, float x, float y, float z)
    {
        ent->r.currentOrigin[0] = x;
        ent->r.currentOrigin[1] = y;
        ent->r.currentOrigin[2] = z;
    }
    static int Slot(const sentient_s* s) { return static_cast<int>(s - g_sentients); }
};
