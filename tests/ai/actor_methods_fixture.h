// Actors whose script methods run from level text: one actor over the floor world at a time, the stand-ins'
// records emptied.
#pragma once

#include "ai/methods_placeholder.h"
#include "tests/ai/ai_world_fixture.h"

class ActorMethodsTest : public AiWorldTest
{
  protected:
    void SetUp() override
    {
        AiWorldTest::SetUp();
        g_methodsPlaceholder = {};
    }

    // An axis actor at the point (just above the floor by default), facing along +x.
    actor_s* Actor(float x = 0.0f, float y = 0.0f, float z = 1.0f)
    {
        actor_s* actor = MakeActor(0, TEAM_AXIS, x, y, z);
        actor->ent->s.lerp.pos.trBase[0] = x;
        actor->ent->s.lerp.pos.trBase[1] = y;
        actor->ent->s.lerp.pos.trBase[2] = z;
        actor->Physics.iHitEntnum = ENTITYNUM_NONE;
        actor->Physics.iTraceMask = 1;
        return actor;
    }
};
