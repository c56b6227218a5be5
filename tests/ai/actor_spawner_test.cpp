// Actor spawners: their set-up from the map entry, the drop to the floor at game start, the spawn of actors
// with its refusals, and whether the player could see an actor standing at a point.
#include "ai/ai_level.h"
#include "ai/ai_spawn.h"
#include "tests/ai/ai_world_fixture.h"

#include "core/dvar.h"
#include "game/g_dvars.h"
#include "game/g_entity.h"
#include "game/g_scr_entity.h"
#include "game_script/scr_const.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

namespace
{
class ActorSpawnerTest : public AiWorldTest
{
  protected:
    void SetUp() override
    {
        AiWorldTest::SetUp();
        level.fFogOpaqueDistSqrd = FLT_MAX;
        level.loading = LOADING_DONE;
        if (!Dvar_FindVar("developer"))
            Dvar_RegisterInt("developer", 1, 0, 2, 0, "");
        Dvar_SetIntByName("developer", 1);
    }

    // A spawner at the point, set up as the map's spawn does, with the map entry's keys.
    gentity_s* Spawner(float x, float y, float z, int count, std::vector<std::pair<std::string, std::string>> keys = {})
    {
        gentity_s* ent = Spawn("actor_test", "spawner");
        Place(ent, x, y, z);
        G_SetOrigin(ent, ent->r.currentOrigin);
        ent->spawnflags = 1;
        ent->count = count;
        keys_ = std::move(keys);
        level.spawnVar.numSpawnVars = int(keys_.size());
        for (size_t i = 0; i < keys_.size(); ++i)
        {
            level.spawnVar.spawnVars[i][0] = keys_[i].first.data();
            level.spawnVar.spawnVars[i][1] = keys_[i].second.data();
        }
        EXPECT_EQ(SP_actor_spawner(ent), 1);
        level.spawnVar.numSpawnVars = 0;
        return ent;
    }

    std::vector<std::pair<std::string, std::string>> keys_;
};

TEST_F(ActorSpawnerTest, SetUpMakesAnInvisibleNonSolidSpawner)
{
    gentity_s* s = Spawner(0, 0, 0, 0);
    EXPECT_EQ(s->s.eType, ET_ACTOR_SPAWNER);
    EXPECT_EQ(s->r.contents, 0);
    EXPECT_EQ(s->clipmask, 0);
    EXPECT_EQ(s->r.svFlags, 1);
    EXPECT_EQ(s->spawner.timestamp, -1);
    EXPECT_EQ(s->spawner.team, 0);
    struct Case
    {
        int count;
        std::vector<std::pair<std::string, std::string>> keys;
        int expected;
    };
    const std::vector<Case> cases = {
        {0, {}, 1},
        {0, {{"classname", "actor_test"}}, 1},
        {0, {{"COUNT", "0"}}, 0},
        {3, {{"count", "3"}}, 3},
        {-1, {{"count", "-1"}}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Spawner(0, 0, 0, c.count, c.keys)->count, c.expected) << c.count;
}
} // namespace
