// Actors whose script methods run from level text: one actor over the floor world at a time, and an
// animation tree for the one whose goal weights a test reads.
#pragma once

#include "tests/ai/actor_anim_tree.h"
#include "tests/ai/ai_world_fixture.h"

class ActorMethodsTest : public AiWorldTest
{
  protected:
    void TearDown() override
    {
        anim_.Release();
        AiWorldTest::TearDown();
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

    ActorAnimTree anim_;
};
