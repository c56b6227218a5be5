// What the goal code tells an actor's scripts: a changed goal, the start of a move to a fixed node, a
// taken fixed node, a search that found no path, and the path end's "stop_soon" and "run".
#include "goals_fixture.h"

#include "ai/actor_goal.h"
#include "ai/path_claim.h"

#include <algorithm>
#include <string>

namespace
{
const char* const kWatcher = R"(
main()
{
    self thread watch("goal_changed");
    self thread watch("start_move");
    self thread watch("node_taken");
    self thread watch("bad_path");
    self thread watch("stop_soon");
    self thread watch("run");
}
watch(name)
{
    for (;;)
    {
        self waittill(name, arg);
        record(name, arg);
    }
}
)";

class GoalsNotifyTest : public GoalsTest
{
  protected:
    actor_s* Watched(team_t team, float x, float y)
    {
        actor_s* actor = Actor(team, x, y);
        RunLevel(kWatcher, actor->ent);
        Scr_TestLog().clear();
        return actor;
    }

    // What the watcher recorded once the notified threads ran.
    static std::vector<std::string> Log()
    {
        Scr_RunCurrentThreads(SCRIPTINSTANCE_SERVER);
        std::vector<std::string> log = Scr_TestLog();
        Scr_TestLog().clear();
        return log;
    }
};

TEST_F(GoalsNotifyTest, GoalChangedOncePerChangeOfTheGoalOrTheClaimedNode)
{
    // A node at the first goal: the nearest nodes of (0, 0) and (600, 0) are 300 units off it.
    pathnode_t* cover = Node(NODE_COVER_STAND, 600, 0);
    Connect({Node(NODE_PATHNODE, 0, 0), Node(NODE_PATHNODE, 300, 0), cover});
    actor_s* self = Watched(TEAM_AXIS, 0, 0);
    SetGoal(self, 300, 0, 0, 16);
    Actor_FindPathToGoal(self);
    EXPECT_EQ(Log(), std::vector<std::string>{"goal_changed undefined"});
    Actor_FindPathToGoal(self);
    EXPECT_TRUE(Log().empty());
    // The same goal position, now with a cover node to claim there.
    SetGoal(self, 600, 0, 0, 16);
    self->scriptGoal.node = cover;
    Actor_FindPathToGoal(self);
    EXPECT_EQ(Log(), std::vector<std::string>{"goal_changed undefined"});
    Actor_FindPathToGoal(self);
    EXPECT_TRUE(Log().empty());
}

TEST_F(GoalsNotifyTest, AFixedNodeTakenByAnotherNamesItsHolder)
{
    pathnode_t* node = Node(NODE_COVER_STAND, 0, 0);
    actor_s* self = Watched(TEAM_AXIS, 500, 0);
    actor_s* owner = Actor(TEAM_AXIS, 0, 0);
    Path_ClaimNode(node, owner->sentient);
    self->codeGoal.node = node;
    EXPECT_FALSE(Actor_IsFixedNodeUseable(self));
    EXPECT_EQ(Log(), std::vector<std::string>{"node_taken ent " + std::to_string(owner->ent->s.number)});
}

TEST_F(GoalsNotifyTest, AMoveToAFreeFixedNodeStarts)
{
    pathnode_t* node = Node(NODE_COVER_STAND, 0, 0);
    Link(node, Node(NODE_PATHNODE, 500, 0));
    actor_s* self = Watched(TEAM_AXIS, 500, 0);
    self->fixedNode = true;
    SetGoal(self, 0, 0, 0, 4);
    self->scriptGoal.node = node;
    Actor_FindPathToFixedNode(self);
    // The claim of the node then changes the goal, which ends the commitment again.
    std::vector<std::string> log = Log();
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"goal_changed undefined", "start_move undefined"}));
    EXPECT_FALSE(self->commitToFixedNode);
}

TEST_F(GoalsNotifyTest, AFailedSearchReportsABadPath)
{
    actor_s* self = Watched(TEAM_AXIS, 0, 0);
    self->codeGoal.pos[0] = 1000;
    EXPECT_FALSE(Actor_FindPathToGoalDirect(self));
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("bad_path (", 0), 0u) << log[0];
    EXPECT_TRUE(ConsoleHistoryHolds("couldn't find path to goal."));
    EXPECT_FALSE(Actor_FindPathToGoalDirect(self));
    EXPECT_TRUE(Log().empty()) << "no search while the wait runs";
}

TEST_F(GoalsNotifyTest, StopSoonCarriesTheDistanceAndRunFollowsOnLeaving)
{
    Connect({Node(NODE_PATHNODE, 0, 0), Node(NODE_PATHNODE, 1000, 0)});
    actor_s* self = Watched(TEAM_AXIS, 0, 0);
    const float goal[3] = {1000, 0, 0};
    ASSERT_TRUE(Actor_FindPath(self, goal, 1, 0));
    self->Path.pathEndAnimDistSq = 100 * 100;
    Place(self->ent, 950, 0);
    Actor_PathEndActions(self);
    Actor_PathEndActions(self);
    EXPECT_EQ(Log(), std::vector<std::string>{"stop_soon 50"});
    Place(self->ent, 880, 0);
    Actor_PathEndActions(self);
    Actor_PathEndActions(self);
    EXPECT_EQ(Log(), std::vector<std::string>{"run undefined"});
}
} // namespace
