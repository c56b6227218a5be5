// Bad places: making, deferred freeing and expiry of cylinders, arcs and brushes, their per-team link
// counts, the queue of really bad places, the announcements, the slot takeover and the queries.
#include "combat_fixture.h"
#include "path_search_fixture.h"

#include "ai/ai_level.h"
#include "ai/ai_path.h"
#include "core/q_math.h"
#include "server/sv_game.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{
// At each spot a bad place is made in these tests, a node 200 units off the x axis leads by a one-way
// link to a node at the spot; the places far apart never reach each other's links.
constexpr float kSpots[] = {0.0f, 100.0f, 500.0f, 900.0f};

class CombatBadPlaceTest : public CombatTest
{
  protected:
    void SetUp() override
    {
        CombatTest::SetUp();
        savedPath_ = gameWorldCurrent->path;
        for (float x : kSpots)
        {
            const int outside = graph_.Add(x, 200.0f);
            const int inside = graph_.Add(x, 0.0f, 1.0f);
            graph_.LinkOneWay(outside, inside);
        }
        graph_.Install();
        const int count = static_cast<int>(graph_.nodes.size());
        base_.resize(count);
        leaf_.resize(count);
        for (int i = 0; i < count; ++i)
        {
            const pathnode_t& n = graph_.nodes[i];
            std::copy(n.constant.vOrigin, n.constant.vOrigin + 3, base_[i].vOrigin);
            base_[i].type = 1u << n.constant.type;
            leaf_[i] = static_cast<uint16_t>(i);
        }
        tree_.axis = -1;
        tree_.u.s.nodeCount = count;
        tree_.u.s.nodes = leaf_.data();
        gameWorldCurrent->path.basenodes = base_.data();
        gameWorldCurrent->path.nodeTree = &tree_;
        gameWorldCurrent->path.nodeTreeCount = 1;
    }
    void TearDown() override
    {
        CombatTest::TearDown();
        gameWorldCurrent->path = savedPath_;
        g_path.actualNodeCount = 0;
    }

    static badplace_arc_t Cylinder(float x, float y, float radius = 64.0f)
    {
        return badplace_arc_t{{x, y, 0.0f}, radius, 36.0f, 0.0f, 360.0f};
    }
    static int Used()
    {
        int count = 0;
        for (const badplace_t& place : g_badplaces)
            count += place.type != BADPLACE_FREE;
        return count;
    }
    // The per-team counts summed over every link of the graph: one link lies in each place.
    std::array<int, 4> Links()
    {
        std::array<int, 4> links{};
        for (const std::vector<pathlink_s>& node : graph_.links)
            for (const pathlink_s& link : node)
                for (int t = 0; t < 4; ++t)
                    links[t] += link.ubBadPlaceCount[t];
        return links;
    }
    static void Frame()
    {
        Path_RunBadPlaces();
        Path_UpdateBadPlaces();
    }
    unsigned int Name(const char* s) { return SL_GetString(s, 0, SV); }

    // A brush volume: a trigger-like entity with a box.
    gentity_s* Brush(float x, float y, float half)
    {
        gentity_s* ent = G_Spawn();
        for (int i = 0; i < 2; ++i)
        {
            ent->r.mins[i] = -half;
            ent->r.maxs[i] = half;
        }
        ent->r.mins[2] = 0.0f;
        ent->r.maxs[2] = 100.0f;
        ent->r.contents = 0x40000000; // a trigger's contents
        const float origin[3] = {x, y, 0.0f};
        G_SetOrigin(ent, origin);
        SV_LinkEntity(ent);
        return ent;
    }

    // An actor of the team walking the link into the spot's node, on to a point past it (axis paths are
    // never cut).
    actor_s* WalkingInto(int spot, team_t team)
    {
        actor_s* actor = Actor(kSpots[spot], 300.0f, 0.0f, team);
        path_t& path = actor->Path;
        path.wPathLen = 3;
        path.wOrigPathLen = 3;
        path.pts[2].iNodeNum = 2 * spot;
        path.pts[1].iNodeNum = 2 * spot + 1;
        path.pts[0].iNodeNum = -1;
        return actor;
    }

    // What the last announcements told the actor (an actor pings with its full awareness), cleared.
    static ai_badplace_t Heard(actor_s* actor)
    {
        const ai_badplace_t heard = actor->aiBadPlace;
        actor->aiBadPlace = AI_BADPLACE_NONE;
        return heard;
    }

    PathTestGraph graph_;
    std::vector<pathbasenode_t> base_;
    std::vector<uint16_t> leaf_;
    pathnode_tree_t tree_{};
    PathData savedPath_{};
};

TEST_F(CombatBadPlaceTest, ACylinderCountsOnItsTeamsUntilTheUpdateAfterItsRemoval)
{
    const badplace_arc_t arc = Cylinder(100, 0);
    const unsigned int name = Name("pit");
    actor_s* walker = WalkingInto(1, TEAM_NEUTRAL);
    Path_MakeArcBadPlace(name, 0, (1 << TEAM_AXIS) | (1 << TEAM_NEUTRAL), &arc);
    EXPECT_EQ(Used(), 1);
    EXPECT_EQ(Links(), (std::array<int, 4>{0, 1, 0, 1})) << "only the flagged teams";
    EXPECT_EQ(g_badplaces[0].endtime, BADPLACE_NEVER_ENDS) << "a named place without a duration";
    EXPECT_EQ(g_badplaces[0].depth, 10);
    EXPECT_LT(walker->Path.wPathLen, 3) << "paths are cut at a link the new place covers";
    float inside[3] = {120, 0, 10};
    float outside[3] = {300, 0, 10};
    EXPECT_TRUE(Actor_BadPlace_IsPointInAnyBadPlace(inside));
    EXPECT_FALSE(Actor_BadPlace_IsPointInAnyBadPlace(outside));
    EXPECT_EQ(Actor_BadPlace_GetMaximumFleeRadius(), 64.0f);

    // Removed: it still counts and answers until the next update.
    Path_RemoveBadPlace(name);
    EXPECT_EQ(Path_FindBadPlace(name), -1);
    EXPECT_TRUE(Actor_BadPlace_IsPointInAnyBadPlace(inside));
    EXPECT_EQ(Links(), (std::array<int, 4>{0, 1, 0, 1}));
    Path_UpdateBadPlaces();
    EXPECT_EQ(Used(), 0);
    EXPECT_EQ(Links(), (std::array<int, 4>{}));
    EXPECT_FALSE(Actor_BadPlace_IsPointInAnyBadPlace(inside));
    EXPECT_EQ(Actor_BadPlace_GetMaximumFleeRadius(), -1.0f);
}

TEST_F(CombatBadPlaceTest, ANameMadeTwiceInAFrameLeavesTheSecond)
{
    const unsigned int name = Name("fan");
    for (float x : {100.0f, 500.0f, 900.0f})
    {
        const badplace_arc_t arc = Cylinder(x, 0);
        Path_MakeArcBadPlace(name, 2000, 14, &arc);
    }
    EXPECT_EQ(Used(), 3) << "all exist until the update";
    EXPECT_EQ(Links()[1], 3);
    EXPECT_EQ(g_badplaces[Path_FindBadPlace(name)].parms.arc.origin[0], 900.0f);
    Path_UpdateBadPlaces();
    EXPECT_EQ(Used(), 1);
    EXPECT_EQ(Links(), (std::array<int, 4>{0, 1, 1, 1}));
    EXPECT_EQ(g_badplaces[Path_FindBadPlace(name)].parms.arc.origin[0], 900.0f);
    // Removing by name now takes the survivor.
    Path_RemoveBadPlace(name);
    Path_UpdateBadPlaces();
    EXPECT_EQ(Used(), 0);
    EXPECT_EQ(Links(), (std::array<int, 4>{}));
}

TEST_F(CombatBadPlaceTest, LifetimeAnnouncementsAndExpiry)
{
    const badplace_arc_t arc = Cylinder(0, 0);
    const int start = level.time;
    actor_s* ally = Actor(10, 0, 0, TEAM_ALLIES);
    actor_s* axis = Actor(-10, 0, 0, TEAM_AXIS);
    int heard = 0;
    Path_MakeArcBadPlace(0, 600, 1 << TEAM_ALLIES, &arc);
    struct Step
    {
        int dt;
        int arcEvents;
        bool used;
    };
    // Announced every 250 ms; at its end time the run pass marks it, the update then frees it.
    for (const Step& s : {Step{100, 0, true}, Step{250, 1, true}, Step{499, 1, true}, Step{500, 2, true},
                          Step{600, 2, false}})
    {
        level.time = start + s.dt;
        Frame();
        const ai_badplace_t told = Heard(ally);
        heard += told != AI_BADPLACE_NONE;
        EXPECT_NE(told, AI_BADPLACE_REALLYBAD) << s.dt;
        EXPECT_EQ(heard, s.arcEvents) << s.dt;
        EXPECT_EQ(Used() == 1, s.used) << s.dt;
        EXPECT_EQ(Heard(axis), AI_BADPLACE_NONE) << "only the place's teams hear it";
    }
    EXPECT_EQ(Links(), (std::array<int, 4>{}));

    // Shorter than the ping: lives its 100 ms and is never announced.
    Path_MakeArcBadPlace(0, 100, 14, &arc);
    level.time += 100;
    Frame();
    EXPECT_EQ(Used(), 0);
    EXPECT_EQ(Heard(ally), AI_BADPLACE_NONE);

    // A duration past the end of the int range lasts as long as an int can, rather than wrapping into
    // the past.
    Path_MakeArcBadPlace(0, 0x7FFFFFFF, 14, &arc);
    EXPECT_EQ(g_badplaces[0].endtime, BADPLACE_NEVER_ENDS);
    level.time += 1000;
    Frame();
    EXPECT_EQ(Used(), 1);
}

TEST_F(CombatBadPlaceTest, EachTypeIsAnnouncedWithItsOwnEvent)
{
    badplace_arc_t arc = Cylinder(0, 0);
    gentity_s* brush = Brush(500, 0, 40);
    actor_s* inArc = Actor(10, 0, 0);
    actor_s* inBrush = Actor(500, 0, 1);
    // The limited-depth arc's event is one the actors do not answer (it only shapes the links).
    Path_MakeLimitedDepthArcBadPlace(0, 1000, 14, &arc);
    level.time += 250;
    Frame();
    EXPECT_EQ(Heard(inArc), AI_BADPLACE_NONE);
    Path_InitBadPlaces();
    Path_MakeReallyBadPlace(0, 7000, 14, &arc);
    Path_UpdateBadPlaces();
    level.time += 250;
    Frame();
    EXPECT_EQ(Heard(inArc), AI_BADPLACE_REALLYBAD);
    EXPECT_EQ(Heard(inBrush), AI_BADPLACE_NONE);
    Path_InitBadPlaces();
    Path_MakeArcBadPlace(0, 1000, 14, &arc);
    level.time += 250;
    Frame();
    EXPECT_EQ(Heard(inArc), AI_BADPLACE_NORMAL);
    Path_InitBadPlaces();
    Path_MakeBrushBadPlace(0, 1000, 14, brush);
    level.time += 250;
    Frame();
    EXPECT_EQ(Heard(inBrush), AI_BADPLACE_NORMAL);
    EXPECT_EQ(Heard(inArc), AI_BADPLACE_NONE);
}

TEST_F(CombatBadPlaceTest, ABrushLeavesWithItsEntity)
{
    gentity_s* brush = Brush(500, 0, 40);
    Path_MakeBrushBadPlace(Name("door"), 0, 1 << TEAM_AXIS, brush);
    EXPECT_TRUE(brush->flags & FL_BADPLACE_VOLUME);
    EXPECT_FLOAT_EQ(Actor_BadPlace_GetMaximumFleeRadius(), RadiusFromBounds2D(brush->r.mins, brush->r.maxs));
    float inside[3] = {510, 10, 50};
    float outside[3] = {600, 0, 50};
    EXPECT_TRUE(Actor_BadPlace_IsPointInAnyBadPlace(inside));
    EXPECT_FALSE(Actor_BadPlace_IsPointInAnyBadPlace(outside));
    actor_s* in = Actor(500, 0, 0);
    actor_s* out = Actor(800, 0, 0);
    EXPECT_TRUE(Actor_IsInAnyBadPlace(in));
    EXPECT_FALSE(Actor_IsInAnyBadPlace(out));
    EXPECT_EQ(Links(), (std::array<int, 4>{0, 1, 0, 0}));

    // The place leaves with the entity, its links counted off while the entity still has its bounds;
    // the fleeing actors are re-checked at the next update.
    in->eState[0] = AIS_BADPLACE_FLEE;
    in->aiBadPlace = AI_BADPLACE_NORMAL;
    G_FreeEntity(brush);
    EXPECT_EQ(Used(), 0);
    EXPECT_EQ(Links(), (std::array<int, 4>{}));
    EXPECT_EQ(in->aiBadPlace, AI_BADPLACE_NORMAL);
    Path_UpdateBadPlaces();
    EXPECT_EQ(Used(), 0);
    EXPECT_EQ(Links(), (std::array<int, 4>{}));
    EXPECT_EQ(in->aiBadPlace, AI_BADPLACE_NONE);
}

TEST_F(CombatBadPlaceTest, QueuedReallyBadPlacesAreMadeAtTheNextUpdate)
{
    const badplace_arc_t arc = Cylinder(0, 0, 96);
    actor_s* walker = WalkingInto(0, TEAM_ALLIES);
    for (int i = 0; i < MAX_BADPLACES + 5; ++i)
        Path_MakeReallyBadPlace(0, 7000, 14, &arc);
    EXPECT_EQ(gPendedBadPlaceCount, MAX_BADPLACES) << "the extra requests are dropped";
    EXPECT_EQ(Used(), 0);
    EXPECT_EQ(walker->Path.wPathLen, 3);
    Path_UpdateBadPlaces();
    EXPECT_EQ(gPendedBadPlaceCount, 0);
    EXPECT_EQ(Used(), MAX_BADPLACES);
    EXPECT_EQ(g_badplaces[7].type, BADPLACE_REALLY_BAD_ARC);
    EXPECT_LT(walker->Path.wPathLen, 3) << "paths are cut once the queue is made";
    // One link lies in all of them, and a link's count saturates at 255.
    EXPECT_EQ(Links(), (std::array<int, 4>{0, 255, 255, 255}));
}

TEST_F(CombatBadPlaceTest, DisabledBadPlacesAreNeitherMadeNorQueuedIn)
{
    Dvar_SetBool(ai_enableBadPlaces, false);
    const badplace_arc_t arc = Cylinder(0, 0);
    Path_MakeArcBadPlace(Name("a"), 1000, 14, &arc);
    Path_MakeReallyBadPlace(0, 7000, 14, &arc);
    Path_UpdateBadPlaces();
    EXPECT_EQ(Used(), 0);
    EXPECT_EQ(Links(), (std::array<int, 4>{}));
}

TEST_F(CombatBadPlaceTest, WhenAllSlotsAreUsedTheEarliestReallyBadPlaceGivesItsSlot)
{
    const badplace_arc_t arc = Cylinder(0, 0);
    for (int i = 0; i < MAX_BADPLACES; ++i)
    {
        if (i == 40 || i == 41 || i == 42)
        {
            Path_MakeReallyBadPlace(0, i == 41 ? 3000 : 5000, 1 << TEAM_AXIS, &arc);
            Path_UpdateBadPlaces();
        }
        else
            Path_MakeArcBadPlace(0, 10000, 1 << TEAM_ALLIES, &arc);
    }
    ASSERT_EQ(Used(), MAX_BADPLACES);
    EXPECT_EQ(g_badplaces[41].type, BADPLACE_REALLY_BAD_ARC);
    const std::array<int, 4> before = Links();
    EXPECT_EQ(before[1], 3);

    Path_MakeArcBadPlace(Name("late"), 10000, 1 << TEAM_ALLIES, &arc);
    EXPECT_EQ(Path_FindBadPlace(Name("late")), 41);
    EXPECT_EQ(Links(), (std::array<int, 4>{0, 2, before[2] + 1, 0})) << "the old place left at once";

    // Without a really bad place: slot 0, even when it was marked for freeing, and the new place keeps it.
    // (Clearing the slots leaves the link counts, as a level's start does with fresh links.)
    Path_InitBadPlaces();
    for (std::vector<pathlink_s>& node : graph_.links)
        for (pathlink_s& link : node)
            std::fill(std::begin(link.ubBadPlaceCount), std::end(link.ubBadPlaceCount), uint8_t{0});
    for (int i = 0; i < MAX_BADPLACES; ++i)
        Path_MakeArcBadPlace(i == 0 ? Name("first") : 0, 10000, 1 << TEAM_ALLIES, &arc);
    Path_RemoveBadPlace(Name("first"));
    Path_MakeArcBadPlace(Name("second"), 10000, 1 << TEAM_AXIS, &arc);
    EXPECT_EQ(Path_FindBadPlace(Name("second")), 0);
    Path_UpdateBadPlaces();
    EXPECT_EQ(Path_FindBadPlace(Name("second")), 0) << "the old mark does not free the new place";
    // The 256th allies place found the link's count saturated and added nothing, so the one taken off
    // leaves 254.
    EXPECT_EQ(Links(), (std::array<int, 4>{0, 1, 254, 0}));

    // Everything leaves: every count made is taken back.
    level.time += 20000;
    Frame();
    Frame();
    EXPECT_EQ(Used(), 0);
    EXPECT_EQ(Links(), (std::array<int, 4>{}));
}

TEST_F(CombatBadPlaceTest, AnActorNoticesAPlaceAsOftenAsItsAwarenessSays)
{
    const badplace_arc_t arc = Cylinder(0, 0);
    Path_MakeArcBadPlace(0, 1000, 14, &arc);
    actor_s* actor = Actor(10, 0, 0);
    for (float awareness : {1.0f, 0.5f, 0.0f})
    {
        actor->badPlaceAwareness = awareness;
        for (unsigned int seed : {3u, 17u, 256u, 4099u, 65537u})
        {
            G_srand(seed);
            const bool expected = static_cast<float>(G_rand()) <= 32767.0f * awareness;
            G_srand(seed);
            EXPECT_EQ(Actor_IsInAnyBadPlace(actor), expected) << awareness << " " << seed;
            if (awareness == 1.0f)
            {
                EXPECT_TRUE(expected);
            }
        }
    }
}

TEST_F(CombatBadPlaceTest, AnonymousPlacesNeedADuration)
{
    const std::vector<int> f = LoadBodies({"    badplace_cylinder(\"\", 0, (1, 2, 3), 64, 72);\n",
                                           "    badplace_cylinder(\"named\", 0, (1, 2, 3), 64, 72);\n"});
    EXPECT_EQ(RunBody(&g_entities[0], f[0]),
              std::vector<std::string>{"anonymous bad places must have a duration"});
    EXPECT_EQ(Used(), 0);
    EXPECT_EQ(Links(), (std::array<int, 4>{}));
    EXPECT_TRUE(RunBody(&g_entities[0], f[1]).empty());
    EXPECT_EQ(Used(), 1);
}

TEST_F(CombatBadPlaceTest, ANodeInsideAPlace)
{
    const badplace_arc_t arc = Cylinder(0, 0);
    Path_MakeArcBadPlace(0, 1000, 14, &arc);
    pathnode_t node{};
    node.constant.vOrigin[0] = 30.0f;
    EXPECT_TRUE(Actor_BadPlace_IsNodeInAnyBadPlace(&node));
    node.constant.vOrigin[0] = 100.0f;
    EXPECT_FALSE(Actor_BadPlace_IsNodeInAnyBadPlace(&node));
}
} // namespace
